#pragma once
// The game's tuning table: every gameplay constant, presentation parameter and asset reference, read
// through the class default object where a value is used. Nothing writes it while the game runs; the
// section [/Script/Korvandrel.VornGameSettings] of Config/DefaultGame.ini overrides any default at start.
#include "Engine/Framework/DeveloperSettings.h"
#include "Korvandrel/VornTypes.h"

#include <iterator>

class FConfigFile;

// How one unit state is shown: a looping aura system, or flames.
struct FVornStatusFXEntry
{
	FName Tag;              // the state tag that turns the effect on
	FSoftObjectPath System; // the aura system
	float Height = 0.f;     // 0 the unit's feet, 0.5 its middle, 1 its top
	float Scale = 1.f;      // for flames: flame size / 40
	float RepeatSeconds = 0.f; // restart period while the state lasts; 0 restarts only when it ended
	bool bFlames = false;

	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("Tag", Tag);
		Visit("System", System);
		Visit("Height", Height);
		Visit("Scale", Scale);
		Visit("RepeatSeconds", RepeatSeconds);
		Visit("bFlames", bFlames);
	}
};

class UVornGameSettings : public UDeveloperSettings
{
	VORN_CLASS(UVornGameSettings, UDeveloperSettings)

public:
	static constexpr const char* ConfigSection = "/Script/Korvandrel.VornGameSettings";
	// Content folder under "/Game/" that holds the bought Niagara effects pack.
	static constexpr const char* EffectsPackFolder = "EffectsPack";

	UVornGameSettings();

	// The class default object; the only way the game reads the table (keep no copy).
	static const UVornGameSettings* Get();

	FName GetCategoryName() const override;
	// The class default object reads the game configuration ("Game": Config/DefaultGame.ini).
	void PostInitProperties() override;

	// Every key of the section overrides its field; bad values keep the field and warn once (file:line,
	// key), keys that name no field warn too.
	void LoadFromConfig(const FConfigFile& File);

	// Bounty for ending a kill streak: 0 below ShutdownMinStreak, then ShutdownBaseGold plus
	// ShutdownGoldPerKill per kill above the minimum, at most ShutdownMaxGold.
	int32 GetShutdownGold(int32 KillStreak) const;
	// The style field of a concrete mark kind; null for None, Auto (resolve it first) and anything else.
	const FVornBlastMarkStyle* GetBlastMarkStyle(EVornBlastMark Kind) const;

	// A status row; FolderAndName "Lightning/NS_AuraFX_Lightning" names a system of the effects pack,
	// an empty one leaves the row without a system.
	static FVornStatusFXEntry MakeStatusFXEntry(FName Tag, std::string_view FolderAndName, float Height, float Scale,
		float RepeatSeconds, bool bFlames = false);
	// "/Game/<pack>/Niagara/Water/NS_AuraFX_Water.NS_AuraFX_Water" for "Water/NS_AuraFX_Water".
	static FSoftObjectPath MakeEffectsPackPath(std::string_view FolderAndName);

	// Every setting by name and field, in declared order.
	template <class V> void VisitSettings(V&& Visit)
	{
#define VORN_SETTING(Type, Name, ...) Visit(#Name, Name);
#include "Korvandrel/VornGameSettingsTable.inl"
#undef VORN_SETTING
	}

	static constexpr const char* SettingNames[] = {
#define VORN_SETTING(Type, Name, ...) #Name,
#include "Korvandrel/VornGameSettingsTable.inl"
#undef VORN_SETTING
	};
	static constexpr int32 SettingCount = static_cast<int32>(std::size(SettingNames));

#define VORN_SETTING(Type, Name, ...) Type Name{__VA_ARGS__};
#include "Korvandrel/VornGameSettingsTable.inl"
#undef VORN_SETTING
};
