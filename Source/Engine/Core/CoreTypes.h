#pragma once
// Basic types of the layer. Strings are UTF-8 std::string; containers are the standard ones.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

using FString = std::string;
// Texts shown to players: plain UTF-8 strings, the game has one language.
using FText = std::string;

template <class T> using TArray = std::vector<T>;
template <class K, class V> using TMap = std::unordered_map<K, V>;
template <class K, class V> using TSortedMap = std::map<K, V>;
template <class T> using TSet = std::unordered_set<T>;

#define INDEX_NONE (-1)
