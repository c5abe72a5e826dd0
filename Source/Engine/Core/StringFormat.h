#pragma once
// printf-style formatting into FString, and the small string helpers the game needs.
#include "Engine/Core/CoreTypes.h"

#include <cstdarg>

FString Printf(const char* Format, ...) __attribute__((format(printf, 1, 2)));
FString VPrintf(const char* Format, va_list Args);

namespace StringUtil
{
	bool EqualsIgnoreCase(std::string_view A, std::string_view B);
	bool StartsWithIgnoreCase(std::string_view Text, std::string_view Prefix);
	bool EndsWithIgnoreCase(std::string_view Text, std::string_view Suffix);
	// Whether Part stands anywhere in Text, letter case ignored (an empty Part always does).
	bool ContainsIgnoreCase(std::string_view Text, std::string_view Part);
	// The first of Names equal to Name, letter case ignored, or Names.end().
	TArray<FString>::const_iterator FindIgnoreCase(const TArray<FString>& Names, std::string_view Name);
	FString ToLower(std::string_view Text);
	FString ToUpper(std::string_view Text);
	FString Trim(std::string_view Text);
	// Splits on Separator; with bCullEmpty, empty chunks are dropped. Chunks are not trimmed.
	TArray<FString> Split(std::string_view Text, char Separator, bool bCullEmpty = false);
	// Splits on runs of spaces and tabs; double-quoted chunks keep their spaces (quotes removed).
	TArray<FString> Tokenize(std::string_view Text);
	FString Join(const TArray<FString>& Parts, std::string_view Separator);
	// Strict number parsing: the whole text (surrounding spaces allowed) must be the number.
	bool ParseInt(std::string_view Text, int64& Out);
	bool ParseDouble(std::string_view Text, double& Out);
	// Accepts true/false, yes/no, on/off, 1/0 in any letter case.
	bool ParseBool(std::string_view Text, bool& Out);
	// Shortest text that reads back as the same float ("1.5", "90", "0.792").
	FString SanitizeFloat(double Value);
}
