#pragma once
// Interned names: cheap to copy and compare, compared without regard to ASCII letter case; the spelling
// first seen is the one shown. The empty text and "None" (any case) are the empty name. The table is
// process-wide and thread-safe; names are never removed.
//
// A name is a base from the table plus a number, so that generated names ("PlayerController_1234") share
// one table entry however many there are. Number 0 means none; otherwise the text is the base, "_" and
// Number - 1 ("PlayerController_1234" is "PlayerController" with number 1235). Only a suffix that reads
// back the same way is split off: "_01" keeps its zero and stays part of the base, so every text comes
// back exactly as written.
#include "Engine/Core/CoreTypes.h"

#include <functional>

class FName
{
public:
	// The largest number a name carries (its text suffix is one less).
	static constexpr uint32 MaxNumber = 0x7FFFFFFFu;

	FName() = default; // NAME_None
	FName(const char* Text);
	FName(std::string_view Text);
	FName(const FString& Text) : FName(std::string_view(Text)) {}
	// The base text as it stands (never split) with a number; number 0 is the same as FName(Base).
	FName(std::string_view Base, uint32 InNumber);

	bool IsNone() const { return Index == 0 && Number == 0; }
	bool IsValid() const { return !IsNone(); }
	// The shown spelling; "None" for the empty name.
	FString ToString() const;
	// The whole text with its number; "" for the empty name.
	FString GetPlainString() const;
	// The base alone, without the number ("" for the empty name). The reference stays valid for good.
	const FString& GetPlainNameString() const;
	uint32 GetComparisonIndex() const { return Index; }
	uint32 GetNumber() const { return Number; }

	bool operator==(const FName& O) const { return Index == O.Index && Number == O.Number; }
	bool operator!=(const FName& O) const { return !(*this == O); }
	// Orders by text (case-insensitive) so sorted listings read alphabetically.
	bool LexicalLess(const FName& O) const;
	// A fast order for sorted containers: by table entry, then by number.
	bool operator<(const FName& O) const { return Index != O.Index ? Index < O.Index : Number < O.Number; }

	// Distinct bases in the table (the empty name's included): what the names of the process cost.
	static uint32 GetNumNameEntries();

private:
	uint32 Index = 0;
	uint32 Number = 0;
};

inline const FName NAME_None;

template <> struct std::hash<FName>
{
	size_t operator()(const FName& N) const noexcept
	{
		return std::hash<uint64>()((static_cast<uint64>(N.GetNumber()) << 32) | N.GetComparisonIndex());
	}
};
