/*
 * Holds the interface options in file-level variables and mirrors five of them in the user
 * settings file. For those five, an empty optional means "not read yet": the first getter call
 * reads the file, tidies the value and fills the optional, and later calls answer from memory.
 * Their setters fill the optional, then write and flush. Deploy effect, violence and camera shake
 * live in memory alone and start from their defaults in each process.
 */
#include "Korvandrel/Core/VornInterfaceOptions.h"

#include "Engine/Core/Config.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Render/Utf8.h"
#include "Korvandrel/Korvandrel.h"

#include <algorithm>
#include <optional>
#include <string>

namespace
{
	bool bDeployFXOption = true;
	bool bViolenceOption = true;
	int32 CameraShakeLevelOption = 2;

	const char* const SettingsFile = "GameUserSettings";
	const char* const Section = "/Script/Korvandrel.VornInterfaceOptions";

	std::optional<int> QuickCastOption;
	std::optional<bool> MinimapLargeOption;
	std::optional<int32> TutorialProgressOption;
	std::optional<bool> ChatFilterOption;
	std::optional<TArray<FString>> IgnoredPlayersOption;

	int ReadInt(const char* Key, int Default)
	{
		FString Text;
		if (!FConfigCache::Get(SettingsFile).GetString(Section, Key, Text)) return Default;
		// std::stoi throws both for text that does not start with a number and for one too large
		// for an int, and either gives Default. Trailing text is ignored, so "2abc" reads as 2.
		try
		{
			return std::stoi(Text);
		}
		catch (const std::exception&)
		{
			return Default;
		}
	}

	// Options are written and flushed at once, so a crash keeps the choice.
	void Save(const char* Key, const FString& Value)
	{
		FConfigCache::Get(SettingsFile).SetString(Section, Key, Value);
		FConfigCache::Flush(SettingsFile);
	}
}

bool VornInterfaceOptions::GetDeployFX() { return bDeployFXOption; }
void VornInterfaceOptions::SetDeployFX(bool bOn) { bDeployFXOption = bOn; }
bool VornInterfaceOptions::GetViolence() { return bViolenceOption; }
void VornInterfaceOptions::SetViolence(bool bOn) { bViolenceOption = bOn; }
int32 VornInterfaceOptions::GetCameraShakeLevel() { return CameraShakeLevelOption; }
void VornInterfaceOptions::SetCameraShakeLevel(int32 Level) { CameraShakeLevelOption = Level < 0 ? 0 : (Level > 2 ? 2 : Level); }

int VornInterfaceOptions::GetQuickCast()
{
	// The file can hold any number, so the range is enforced on reading as well: 7 becomes 2 and
	// -1 becomes 0.
	if (!QuickCastOption) QuickCastOption = std::clamp(ReadInt("QuickCast", 0), 0, 2);
	return *QuickCastOption;
}

void VornInterfaceOptions::SetQuickCast(int Mode)
{
	QuickCastOption = std::clamp(Mode, 0, 2);
	Save("QuickCast", std::to_string(*QuickCastOption));
	VORN_LOG(LogVorn, Log, "Interface: lancamento de habilidade %d", *QuickCastOption);
}

bool VornInterfaceOptions::GetMinimapLarge()
{
	if (!MinimapLargeOption)
	{
		FString Text;
		// These three spellings alone mean on; a missing key or other text, "TRUE" included, reads
		// as off.
		MinimapLargeOption = FConfigCache::Get(SettingsFile).GetString(Section, "MinimapLarge", Text) && (Text == "True" || Text == "true" || Text == "1");
	}
	return *MinimapLargeOption;
}

void VornInterfaceOptions::SetMinimapLarge(bool bLarge)
{
	MinimapLargeOption = bLarge;
	Save("MinimapLarge", bLarge ? "True" : "False");
	VORN_LOG(LogVorn, Log, "Interface: minimapa %s", bLarge ? "grande" : "compacto");
}

int32 VornInterfaceOptions::GetTutorialProgress()
{
	// The mask drops higher bits: 13 (binary 1101) becomes 5, which is parts 1 and 3.
	if (!TutorialProgressOption) TutorialProgressOption = ReadInt("TutorialProgress", 0) & 7;
	return *TutorialProgressOption;
}

void VornInterfaceOptions::SetTutorialProgress(int32 Progress)
{
	// The argument replaces the whole set. Passing 4 alone forgets parts 1 and 2, so a caller
	// adding a part must include the bits already set.
	TutorialProgressOption = Progress & 7;
	const int32 Bits = *TutorialProgressOption;
	Save("TutorialProgress", std::to_string(Bits));
	VORN_LOG(LogVorn, Log, "Interface: progresso do tutorial %d (partes concluidas: %s%s%s)", Bits, (Bits & 1) ? "1 " : "", (Bits & 2) ? "2 " : "",
		(Bits & 4) ? "3" : "");
}

void VornInterfaceOptions::ForgetCachedOptions()
{
	// The memory-only options keep their values. A reference obtained from GetIgnoredPlayers must
	// not be used after this, because the list it refers to is destroyed.
	QuickCastOption.reset();
	MinimapLargeOption.reset();
	TutorialProgressOption.reset();
	ChatFilterOption.reset();
	IgnoredPlayersOption.reset();
}

bool VornInterfaceOptions::GetChatFilter()
{
	// Unreadable text falls back to 1, so only a stored number of zero or less turns the filter
	// off.
	if (!ChatFilterOption) ChatFilterOption = ReadInt("ChatFilter", 1) > 0;
	return *ChatFilterOption;
}

void VornInterfaceOptions::SetChatFilter(bool bOn)
{
	ChatFilterOption = bOn;
	Save("ChatFilter", bOn ? "1" : "0");
	VORN_LOG(LogVorn, Log, "Interface: %s %d", "ChatFilter", bOn ? 1 : 0);
}

const TArray<FString>& VornInterfaceOptions::GetIgnoredPlayers()
{
	if (IgnoredPlayersOption) return *IgnoredPlayersOption;
	TArray<FString> Names;
	for (const FString& Entry : FConfigCache::Get(SettingsFile).GetArray(Section, "IgnoredPlayers"))
	{
		// Cut before the repeat check: two long names equal in their kept part are one entry.
		const FString Name = Utf8::Left(StringUtil::Trim(Entry), MaxIgnoredNameLength);
		// The first spelling of a name wins, and blank entries vanish after trimming.
		if (Name.empty() || StringUtil::FindIgnoreCase(Names, Name) != Names.end()) continue;
		Names.push_back(Name);
	}
	// Cutting after the clean-up means blanks and repeats use up no places: 120 entries with 30
	// repeats keep all 90 names.
	if (Names.size() > size_t(MaxIgnoredPlayers)) Names.resize(size_t(MaxIgnoredPlayers));
	IgnoredPlayersOption = std::move(Names);
	return *IgnoredPlayersOption;
}

void VornInterfaceOptions::SetIgnoredPlayers(const TArray<FString>& Names)
{
	// Trimming, the repeat check and the limit belong to the file read, so until the cache is
	// dropped the getter returns exactly this list.
	IgnoredPlayersOption = Names;
	FConfigCache::Get(SettingsFile).SetArray(Section, "IgnoredPlayers", Names);
	FConfigCache::Flush(SettingsFile);
}
