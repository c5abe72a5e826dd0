#pragma once
// Text forms of configuration values: numbers, bools, strings, names, enums, vectors, colours, asset
// paths, arrays "(a,b)" and records "(Field=Value,...)". A record type takes part by offering
//   template <class V> void VisitConfigFields(V&& Visit) { Visit("Field", Field); ... }
#include "Engine/Core/Enum.h"
#include "Engine/Core/Math.h"
#include "Engine/Core/Name.h"
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/Core/StringFormat.h"

#include <algorithm>
#include <concepts>
#include <type_traits>

namespace ConfigValue
{
	template <class T> struct TIsVector : std::false_type {};
	template <class T, class A> struct TIsVector<std::vector<T, A>> : std::true_type {};
	template <class T> concept CArray = TIsVector<std::remove_cvref_t<T>>::value;

	template <class T> concept CRecord = requires(T& Value) {
		Value.VisitConfigFields([](const char*, auto&) {});
	};

	// Types with a text form of their own (asset paths, soft references, tags) offer
	//   bool ImportConfigText(std::string_view Text, FString& Error);  FString ExportConfigText() const;
	template <class T> concept CCustomText = requires(T& V, const T& C, std::string_view S, FString& E) {
		{ V.ImportConfigText(S, E) } -> std::same_as<bool>;
		{ C.ExportConfigText() } -> std::convertible_to<FString>;
	};

	// Every template overload is declared first so that nested records and arrays find each other.
	template <CCustomText T> bool Parse(std::string_view Text, T& Out, FString& Error);
	template <CReflectedEnum E> bool Parse(std::string_view Text, E& Out, FString& Error);
	template <CRecord T> bool Parse(std::string_view Text, T& Out, FString& Error);
	template <CArray T> bool Parse(std::string_view Text, T& Out, FString& Error);
	template <CCustomText T> FString ToString(const T& V);
	template <CReflectedEnum E> FString ToString(E V);
	template <CRecord T> FString ToString(const T& V);
	template <CArray T> FString ToString(const T& V);

	bool Parse(std::string_view Text, bool& Out, FString& Error);
	bool Parse(std::string_view Text, int32& Out, FString& Error);
	bool Parse(std::string_view Text, uint8& Out, FString& Error);
	bool Parse(std::string_view Text, float& Out, FString& Error);
	bool Parse(std::string_view Text, double& Out, FString& Error);
	bool Parse(std::string_view Text, FString& Out, FString& Error); // quotes removed, \" and \\ unescaped
	bool Parse(std::string_view Text, FName& Out, FString& Error);
	bool Parse(std::string_view Text, FVector& Out, FString& Error);   // (X=..,Y=..,Z=..)
	bool Parse(std::string_view Text, FVector2D& Out, FString& Error); // (X=..,Y=..)
	bool Parse(std::string_view Text, FRotator& Out, FString& Error);  // (Pitch=..,Yaw=..,Roll=..)
	bool Parse(std::string_view Text, FLinearColor& Out, FString& Error);
	bool Parse(std::string_view Text, FColor& Out, FString& Error);
	// (Rotation=(Pitch=..,Yaw=..,Roll=..),Translation=(X=..,..),Scale3D=(X=..,..)); absent parts keep theirs.
	bool Parse(std::string_view Text, FTransform& Out, FString& Error);

	// Text forms for writing and for listings.
	FString ToString(bool V);
	FString ToString(int32 V);
	FString ToString(uint8 V);
	FString ToString(float V);
	FString ToString(double V);
	FString ToString(const FString& V); // quoted when it holds spaces, commas, quotes or parentheses
	FString ToString(const FName& V);
	FString ToString(const FVector& V);
	FString ToString(const FVector2D& V);
	FString ToString(const FRotator& V);
	FString ToString(const FLinearColor& V);
	FString ToString(const FColor& V);
	FString ToString(const FTransform& V);

	// Splits "(A=1,B=(X=1),C="a,b")" into its top-level "key=value" or plain chunks. False when the
	// parentheses or quotes do not balance.
	bool SplitParenthesised(std::string_view Text, TArray<FString>& OutChunks);
	// Splits "Key=Value" at the first '=' outside quotes; false when there is none.
	bool SplitKeyValue(std::string_view Chunk, FString& OutKey, FString& OutValue);

	// Whether a type has a text form; arrays have one when their elements do (the array overloads
	// accept any std::vector, so they cannot answer this themselves).
	template <class T> struct THasTextForm : std::bool_constant<requires(T& V, FString& E) { Parse(std::string_view(), V, E); }> {};
	template <class T, class A> struct THasTextForm<std::vector<T, A>> : THasTextForm<T> {};

	template <CCustomText T> bool Parse(std::string_view Text, T& Out, FString& Error) { return Out.ImportConfigText(Text, Error); }
	template <CCustomText T> FString ToString(const T& V) { return V.ExportConfigText(); }

	template <CReflectedEnum E> bool Parse(std::string_view Text, E& Out, FString& Error)
	{
		const FString Trimmed = StringUtil::Trim(Text);
		if (EnumFromString(Trimmed, Out)) return true;
		Error = Printf("'%s' is not a value of %s", Trimmed.c_str(), StaticEnum<E>().GetEnumName().c_str());
		return false;
	}

	template <CRecord T> bool Parse(std::string_view Text, T& Out, FString& Error)
	{
		TArray<FString> Chunks;
		if (!SplitParenthesised(Text, Chunks)) { Error = "unbalanced parentheses or quotes"; return false; }
		T Result = Out; // fields not named keep their current values
		for (const FString& Chunk : Chunks)
		{
			FString Key, Value;
			if (!SplitKeyValue(Chunk, Key, Value)) { Error = Printf("'%s' is not Field=Value", Chunk.c_str()); return false; }
			bool bFound = false, bOk = true;
			Result.VisitConfigFields([&](const char* FieldName, auto& Field) {
				if (bFound || !StringUtil::EqualsIgnoreCase(FieldName, Key)) return;
				bFound = true;
				bOk = Parse(Value, Field, Error);
			});
			if (!bFound) { Error = Printf("unknown field '%s'", Key.c_str()); return false; }
			if (!bOk) return false;
		}
		Out = std::move(Result);
		return true;
	}

	// A whole array written as one value: "(a,b,c)".
	template <CArray T> bool Parse(std::string_view Text, T& Out, FString& Error)
	{
		TArray<FString> Chunks;
		if (!SplitParenthesised(Text, Chunks)) { Error = "unbalanced parentheses or quotes"; return false; }
		T Result;
		for (const FString& Chunk : Chunks)
		{
			typename T::value_type Element{};
			if (!Parse(Chunk, Element, Error)) return false;
			Result.push_back(std::move(Element));
		}
		Out = std::move(Result);
		return true;
	}

	template <class T> void RemoveElement(std::vector<T>& Array, const T& Element)
	{
		if constexpr (requires { Element == Element; })
			Array.erase(std::remove(Array.begin(), Array.end(), Element), Array.end());
	}

	template <CReflectedEnum E> FString ToString(E V) { return EnumToString(V); }
	template <CRecord T> FString ToString(const T& V)
	{
		TArray<FString> Chunks;
		const_cast<T&>(V).VisitConfigFields([&](const char* Name, auto& Field) { Chunks.push_back(FString(Name) + "=" + ToString(Field)); });
		return "(" + StringUtil::Join(Chunks, ",") + ")";
	}
	template <CArray T> FString ToString(const T& V)
	{
		TArray<FString> Chunks;
		for (const auto& E : V) Chunks.push_back(ToString(E));
		return "(" + StringUtil::Join(Chunks, ",") + ")";
	}
}
