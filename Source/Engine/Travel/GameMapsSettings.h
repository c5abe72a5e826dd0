#pragma once
// Which maps and game modes a run opens by default: [/Script/EngineSettings.GameMapsSettings] of the
// engine configuration (Config/DefaultEngine.ini).
#include "Engine/Core/CoreTypes.h"

struct FGameModeClassAlias
{
	FString Name;
	FString GameMode;
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("Name", Name);
		Visit("GameMode", GameMode);
	}
	bool operator==(const FGameModeClassAlias&) const = default;
};

struct FGameMapsSettings
{
	static constexpr const char* SectionName = "/Script/EngineSettings.GameMapsSettings";

	FString GameDefaultMap = "/Game/Maps/L_Menu";
	FString ServerDefaultMap = "/Game/Maps/L_Sandbox";
	FString GlobalDefaultGameMode = "/Script/Engine.GameModeBase";
	FString GameInstanceClass = "/Script/Engine.GameInstance";
	TArray<FGameModeClassAlias> GameModeClassAliases;

	// Read from the engine configuration each time (the file is cached by the configuration layer).
	static FGameMapsSettings Load();
	// The default map of this process: the server's on a dedicated server, else the game's.
	const FString& GetDefaultMap() const;
	// The game mode class name an alias stands for (letter case ignored); "" when none does.
	FString FindAlias(std::string_view Name) const;
};
