#pragma once
// JSON content files (data assets, maps, the asset manifest) read safely, and JSON values turned into the
// text forms of configuration values, so that a field declared on a class is set from JSON the same way
// it is set from an ini line.
#include "Engine/Core/CoreTypes.h"

#include <nlohmann/json_fwd.hpp>

class UClass;
class UObject;
struct FVector;
struct FRotator;

namespace JsonText
{
	// Deeper nesting than this is refused: no content file needs it, and readers recurse.
	constexpr int32 MaxDepth = 64;
	// Content files above this size are refused before they are read.
	constexpr int64 MaxFileBytes = 64ll * 1024 * 1024;

	// Parses Text; on failure Out is untouched and OutError says why (position included).
	bool Parse(std::string_view Text, nlohmann::json& Out, FString& OutError);
	// Reads and parses a file; OutError says "not found", "could not be read", "too large" or the parse error.
	bool LoadFile(const FString& Path, nlohmann::json& Out, FString& OutError);

	// The text form of a JSON value: numbers and bools as text, strings as they read in an ini file
	// (quoted when they hold spaces, commas, quotes or parentheses), objects as "(Key=Value,...)",
	// arrays as "(a,b)", null as "".
	FString ToConfigText(const nlohmann::json& Value);

	// Sets every field named in Properties (a JSON object) through the class's declared fields. Each
	// problem (unknown field, bad value, an object or array given for a text field, a number outside the
	// field's range) is appended as one text naming the field and the value, and the field keeps the value
	// it had; the other fields are still set. Returns the number of problems added.
	int32 SetObjectFields(UObject* Object, const nlohmann::json& Properties, TArray<FString>& OutProblems);

	// The numbers that make sense for a field of Class and its subclasses: Path is a declared field
	// ("Health") or a field of a record inside one ("Stats.MaxHealth"). Content that sets a value outside
	// Min..Max (or not a number) is a problem of SetObjectFields, and the value the field had stays.
	void SetFieldRange(const UClass* Class, std::string_view Path, double Min, double Max);

	// Vectors as [X, Y, Z] or {"X": .., "Y": .., "Z": ..} (missing fields keep Out's values); a single
	// number N is (N, N, N) when bAllowUniform.
	bool ReadVector(const nlohmann::json& Value, FVector& Out, FString& OutError, bool bAllowUniform = false);
	// Rotators as [Pitch, Yaw, Roll] or {"Pitch": .., "Yaw": .., "Roll": ..}; a single number is the yaw.
	bool ReadRotator(const nlohmann::json& Value, FRotator& Out, FString& OutError);
	// A finite number.
	bool ReadNumber(const nlohmann::json& Value, double& Out, FString& OutError);
	// A short description of a value for messages ("a string", "an array").
	const char* DescribeType(const nlohmann::json& Value);
}
