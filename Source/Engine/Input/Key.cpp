/*
 * Translates between key names and table indices. Building a key from a name scans the table row
 * by row, while a key's name and flags are read directly at its index.
 */
#include "Engine/Input/Key.h"

#include "Engine/Core/StringFormat.h"

namespace
{
	struct FKeyDetails
	{
		const char* Name;
		uint8 Flags;
	};

	// Expanded from the same list as EKeyIndex, so row N describes index N; row 0 belongs to the
	// invalid key.
	constexpr FKeyDetails KeyTable[] = {
		{"None", KF_None},
#define VORN_KEY_DETAILS(Name, Flags) {#Name, uint8(Flags)},
		VORN_KEY_LIST(VORN_KEY_DETAILS)
#undef VORN_KEY_DETAILS
	};
	static_assert(sizeof(KeyTable) / sizeof(KeyTable[0]) == KeyIndex_Count);

	uint16 FindKeyIndex(std::string_view Name)
	{
		if (Name.empty()) return KeyIndex_Invalid;
		// Row 0 is skipped, so the text "None" gives the invalid index just as an unknown name
		// does.
		for (uint16 I = 1; I < KeyIndex_Count; ++I)
			if (StringUtil::EqualsIgnoreCase(Name, KeyTable[I].Name)) return I;
		return KeyIndex_Invalid;
	}
}

FKey::FKey(const char* Name) : Index(Name ? FindKeyIndex(Name) : uint16(KeyIndex_Invalid)) {}
FKey::FKey(std::string_view Name) : Index(FindKeyIndex(Name)) {}
FKey::FKey(FName Name) : Index(Name.IsNone() ? uint16(KeyIndex_Invalid) : FindKeyIndex(Name.GetPlainString())) {}

FName FKey::GetFName() const
{
	return IsValid() ? FName(KeyTable[Index].Name) : NAME_None;
}

uint8 FKey::GetFlags() const
{
	return IsValid() ? KeyTable[Index].Flags : uint8(KF_None);
}

TArray<FKey> EKeys::GetAllKeys()
{
	TArray<FKey> Keys;
	for (uint16 I = 1; I < KeyIndex_Count; ++I) Keys.push_back(FKey(EKeyIndex(I)));
	return Keys;
}
