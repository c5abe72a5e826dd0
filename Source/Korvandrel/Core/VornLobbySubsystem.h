#pragma once
// What the pre-match room hands to the match on the same server, kept by the game instance across the
// map travel: every room player's team and commander by resume token, the tokens already admitted to
// the match, the host's own choice and the number of players the match waits for. Resume tokens are
// secrets: they are looked up with constant-time comparisons (letter case ignored) and never logged.
#include "Engine/World/GameInstanceSubsystem.h"
#include "Korvandrel/VornTypes.h"

struct FVornLobbyHandOff
{
	EVornTeam Team = EVornTeam::None;
	FName Commander;
};

class UVornLobbySubsystem : public UGameInstanceSubsystem
{
	VORN_CLASS(UVornLobbySubsystem, UGameInstanceSubsystem)

public:
	// The subsystem of the context's game instance; null without one.
	static UVornLobbySubsystem* Get(const UObject* WorldContext);

	// ---- Room hand-off -----------------------------------------------------------------------------------
	// Replaces the seats (the room start empties the admitted tokens with them).
	void SetHandOffChoices(const TArray<std::pair<FString, FVornLobbyHandOff>>& Seats);
	// The seat of a token, or null.
	const FVornLobbyHandOff* FindHandOff(std::string_view Token) const;
	bool IsTokenAdmitted(std::string_view Token) const;
	// A token admits a fresh join only once.
	void AddAdmittedToken(const FString& Token);

	// The host's own choice and the room's player count.
	void SetLocalLobbyChoice(EVornTeam Team, FName Commander, int32 InExpectedPlayers);
	// The stored local choice, once; false when none is stored.
	bool ConsumeResumeChoice(EVornTeam& OutTeam, FName& OutCommander);
	// No local choice and no players to wait for.
	void ClearLocalLobbyChoice();

	// Players in the room when it started; the match clock start sets it back to 0.
	int32 ExpectedPlayers = 0;

	// ---- Master volume: 0 to 1, saved as "MasterVolume" of "/Script/Korvandrel.VornAudioOptions" ----------
	// A client process starts from the saved volume.
	void Initialize(FSubsystemCollectionBase& Collection) override;
	float MasterVolume = 1.f;
	// Rounds the volume to a tenth, clamps it to 0..1, saves and flushes it and applies it to the world of
	// the context (the main audio device without one).
	void SetMasterVolume(float Volume, const UObject* WorldContext = nullptr);
	// The world's audio device, or the main device without a world, plays at the master volume; nothing
	// for a world without a device (a dedicated server).
	void ApplyMasterVolume(const UWorld* World) const;

	// Set once a match controller applied the volume or the title screen went on: the menu shows the
	// title screen only before that.
	bool bTitleScreenPassed = false;

private:
	TArray<std::pair<FString, FVornLobbyHandOff>> HandOffChoices;
	TArray<FString> AdmittedResumeTokens;
	bool bHasLocalChoice = false;
	EVornTeam LocalTeam = EVornTeam::West;
	FName LocalCommander;
};
