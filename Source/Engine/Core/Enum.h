#pragma once
// Reflected enumerations: declared with VORN_ENUM, they know their value names, so configuration,
// console commands and logs can name them. Values run from 0 in declared order.
#include "Engine/Core/CoreTypes.h"

#include <optional>
#include <type_traits>

class FEnumInfo
{
public:
	FEnumInfo(const char* InEnumName, const char* CommaSeparatedNames);
	const FString& GetEnumName() const { return EnumName; }
	int32 Num() const { return static_cast<int32>(Names.size()); }
	// The value name ("West"), or "" for a value outside the enumeration.
	const FString& GetNameByValue(int64 Value) const;
	// Exact name match first, then letter case ignored; "EVornTeam::West" is accepted too.
	std::optional<int64> GetValueByName(std::string_view Name) const;

private:
	FString EnumName;
	TArray<FString> Names;
};

template <class E> struct TEnumReflection; // specialised by VORN_ENUM

template <class E> concept CReflectedEnum = requires { TEnumReflection<E>::Get(); };

template <CReflectedEnum E> const FEnumInfo& StaticEnum() { return TEnumReflection<E>::Get(); }
template <CReflectedEnum E> const FString& EnumToString(E Value)
{
	return TEnumReflection<E>::Get().GetNameByValue(static_cast<int64>(Value));
}
template <CReflectedEnum E> bool EnumFromString(std::string_view Text, E& Out)
{
	const std::optional<int64> V = TEnumReflection<E>::Get().GetValueByName(Text);
	if (!V) return false;
	Out = static_cast<E>(*V);
	return true;
}

// Declares `enum class Name : Underlying { values... }` with its reflection. Use at namespace scope.
#define VORN_ENUM(Name, Underlying, ...)                                         \
	enum class Name : Underlying { __VA_ARGS__ };                                \
	template <> struct TEnumReflection<Name>                                     \
	{                                                                            \
		static const FEnumInfo& Get()                                            \
		{                                                                        \
			static const FEnumInfo Info(#Name, #__VA_ARGS__);                    \
			return Info;                                                         \
		}                                                                        \
	};
