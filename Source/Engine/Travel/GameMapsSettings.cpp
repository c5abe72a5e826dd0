/*
 * Reads the default maps, classes and aliases from the engine configuration and answers which map
 * or class applies.
 */
#include "Engine/Travel/GameMapsSettings.h"

#include "Engine/Core/Config.h"
#include "Engine/Core/CoreGlobals.h"

FGameMapsSettings FGameMapsSettings::Load()
{
	FGameMapsSettings Settings;
	FConfigSectionReader Reader(FConfigCache::Get("Engine"), SectionName);
	Reader.Read("GameDefaultMap", Settings.GameDefaultMap);
	Reader.Read("ServerDefaultMap", Settings.ServerDefaultMap);
	Reader.Read("GlobalDefaultGameMode", Settings.GlobalDefaultGameMode);
	Reader.Read("GameInstanceClass", Settings.GameInstanceClass);
	Reader.Read("GameModeClassAliases", Settings.GameModeClassAliases);
	return Settings;
}

const FString& FGameMapsSettings::GetDefaultMap() const
{
	// The reference points into this object, so a caller holding only Load()'s temporary must copy
	// the string, as BrowseToInitialURL does.
	return IsRunningDedicatedServer() ? ServerDefaultMap : GameDefaultMap;
}

FString FGameMapsSettings::FindAlias(std::string_view Name) const
{
	// The first match wins; a later entry with the same name is ignored.
	for (const FGameModeClassAlias& Alias : GameModeClassAliases)
		if (StringUtil::EqualsIgnoreCase(Alias.Name, Name)) return Alias.GameMode;
	return FString();
}
