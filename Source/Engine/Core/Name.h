#pragma once
// Interned names: cheap to copy and compare, compared without regard to ASCII letter case; the spelling
// first seen is the one shown. The empty text and "None" (any case) are the empty name. The table is
// process-wide and thread-safe; names are never removed.
#include "Engine/Core/CoreTypes.h"

#include <functional>

class FName
{
public:
	FName() = default; // NAME_None
	FName(const char* Text);
	FName(std::string_view Text);
	FName(const FString& Text) : FName(std::string_view(Text)) {}

	bool IsNone() const { return Index == 0; }
	bool IsValid() const { return Index != 0; }
	// The shown spelling; "None" for the empty name.
	FString ToString() const;
	const FString& GetPlainString() const; // "" for the empty name
	uint32 GetComparisonIndex() const { return Index; }

	bool operator==(const FName& O) const { return Index == O.Index; }
	bool operator!=(const FName& O) const { return Index != O.Index; }
	// Orders by text (case-insensitive) so sorted listings read alphabetically.
	bool LexicalLess(const FName& O) const;
	bool operator<(const FName& O) const { return Index < O.Index; }

private:
	uint32 Index = 0;
};

inline const FName NAME_None;

template <> struct std::hash<FName>
{
	size_t operator()(const FName& N) const noexcept { return std::hash<uint32>()(N.GetComparisonIndex()); }
};
