/*
 * Fills the settings object from the configuration and answers small questions about its values.
 * The class default object loads the section once its properties are initialised, and callers then
 * reach that one object through Get. The remaining functions compute from loaded fields or build
 * effect rows and asset paths without changing the settings.
 */
#include "Korvandrel/VornGameSettings.h"

#include "Engine/Core/Config.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UVornGameSettings)

UVornGameSettings::UVornGameSettings()
{
	CategoryName = "Game";
	SectionName = "Korvandrel";
	ModuleName = "Korvandrel";
}

const UVornGameSettings* UVornGameSettings::Get()
{
	return GetDefault<UVornGameSettings>();
}

FName UVornGameSettings::GetCategoryName() const
{
	return FName("Game");
}

void UVornGameSettings::PostInitProperties()
{
	Super::PostInitProperties();
	// Only the class default object reads the file; another instance stops here.
	if (!HasAnyFlags(RF_ClassDefaultObject)) return;
	LoadFromConfig(FConfigCache::Get("Game"));
}

void UVornGameSettings::LoadFromConfig(const FConfigFile& File)
{
	FConfigSectionReader Reader(File, ConfigSection);
	// One generic lambda serves every field type, so a setting added to the table is loaded with
	// no change here.
	VisitSettings([&Reader](const char* Name, auto& Field) { Reader.Read(Name, Field); });
	// Has to follow the visit, since a key can be called unknown only after every field name has
	// been tried.
	Reader.WarnUnknownKeys();
}

int32 UVornGameSettings::GetShutdownGold(int32 KillStreak) const
{
	// With a minimum of 3, base 100, 50 per kill and a cap of 500, a streak of 2 gives 0, 5 gives
	// 200 and 20 gives 950, cut to 500.
	if (KillStreak < ShutdownMinStreak) return 0;
	// Wide arithmetic: a long streak times the per-kill bounty must not wrap below the cap.
	const int64 Gold = int64(ShutdownBaseGold) + (int64(KillStreak) - ShutdownMinStreak) * ShutdownGoldPerKill;
	return static_cast<int32>(std::min<int64>(ShutdownMaxGold, Gold));
}

// The result points into this object and is not a copy, so it lives only as long as the settings
// do.
const FVornBlastMarkStyle* UVornGameSettings::GetBlastMarkStyle(EVornBlastMark Kind) const
{
	switch (Kind)
	{
	case EVornBlastMark::Grenade: return &BlastMarkGrenade;
	case EVornBlastMark::Bomb: return &BlastMarkBomb;
	case EVornBlastMark::Kamikaze: return &BlastMarkKamikaze;
	case EVornBlastMark::Incendiary: return &BlastMarkIncendiary;
	case EVornBlastMark::Mine: return &BlastMarkMine;
	default: return nullptr;
	}
}

FSoftObjectPath UVornGameSettings::MakeEffectsPackPath(std::string_view FolderAndName)
{
	const size_t Slash = FolderAndName.rfind('/');
	// Without a slash the whole text serves as both path and system name.
	const std::string_view SystemName = Slash == std::string_view::npos ? FolderAndName : FolderAndName.substr(Slash + 1);
	// A string_view need not end in a null, so each length is passed explicitly.
	return FSoftObjectPath(Printf("/Game/%s/Niagara/%.*s.%.*s", EffectsPackFolder, int(FolderAndName.size()),
		FolderAndName.data(), int(SystemName.size()), SystemName.data()));
}

FVornStatusFXEntry UVornGameSettings::MakeStatusFXEntry(FName Tag, std::string_view FolderAndName, float Height,
	float Scale, float RepeatSeconds, bool bFlames)
{
	FVornStatusFXEntry Entry;
	Entry.Tag = Tag;
	if (!FolderAndName.empty()) Entry.System = MakeEffectsPackPath(FolderAndName);
	Entry.Height = Height;
	Entry.Scale = Scale;
	Entry.RepeatSeconds = RepeatSeconds;
	Entry.bFlames = bFlames;
	return Entry;
}
