#pragma once
// The id by which both ends of a connection name one replicated object (an actor, one of its replicated
// components or another subobject it registered). The server hands them out; 0 is no object.
#include "Engine/Core/CoreTypes.h"

#include <functional>

struct FNetworkGUID
{
	uint32 Value = 0;

	constexpr FNetworkGUID() = default;
	constexpr explicit FNetworkGUID(uint32 InValue) : Value(InValue) {}
	constexpr bool IsValid() const { return Value != 0; }
	constexpr bool operator==(const FNetworkGUID& O) const { return Value == O.Value; }
	constexpr bool operator!=(const FNetworkGUID& O) const { return Value != O.Value; }
	constexpr bool operator<(const FNetworkGUID& O) const { return Value < O.Value; }
};

template <> struct std::hash<FNetworkGUID>
{
	size_t operator()(const FNetworkGUID& G) const noexcept { return std::hash<uint32>()(G.Value); }
};
