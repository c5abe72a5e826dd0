#pragma once
#include "Engine/Core/CoreTypes.h"

// The player's interface options that game code reads every frame, kept in memory once read.
namespace VornInterfaceOptions
{
	// The deploy glow of units entering play (on by default).
	bool GetDeployFX();
	void SetDeployFX(bool bOn);
	// Blood at all (on by default).
	bool GetViolence();
	void SetViolence(bool bOn);

	// Camera shake: 0 off, 1 half, 2 full (the default); clamped to 0..2.
	int32 GetCameraShakeLevel();
	void SetCameraShakeLevel(int32 Level);
	// Saved in the player's settings file, section "/Script/Korvandrel.VornInterfaceOptions".
	// Quick cast: 0 off, 1 on the key's press, 2 on its release; read once, clamped to 0..2.
	int GetQuickCast();
	void SetQuickCast(int Mode);
	// The large minimap (off by default).
	bool GetMinimapLarge();
	void SetMinimapLarge(bool bLarge);
	// The tutorial parts done: bit n for part n + 1; only the low three bits are kept.
	int32 GetTutorialProgress();
	void SetTutorialProgress(int32 Progress);
	// The chat's word filter (on by default): the chat panel shows the filtered text while it is on.
	bool GetChatFilter();
	void SetChatFilter(bool bOn);
	// The names the player ignores in the chat, across matches: read once, each trimmed and cut to
	// MaxIgnoredNameLength characters, no two equal ignoring case, at most MaxIgnoredPlayers.
	constexpr int32 MaxIgnoredPlayers = 100;
	constexpr int32 MaxIgnoredNameLength = 40;
	const TArray<FString>& GetIgnoredPlayers();
	// Keeps and saves the list as given.
	void SetIgnoredPlayers(const TArray<FString>& Names);
	// Tests: the next read goes back to the file.
	void ForgetCachedOptions();
}
