#pragma once
// What a dedicated server tells the hosting side that started it, through two kinds of files:
//   VORN_HEARTBEAT   a one-line JSON status rewritten every 5 s: connected players, phase, frame time
//   VORN_MATCH_DIR   one JSON record per match that started its clock, written when it ends (at once,
//                    from the end of the match), when the world goes away ("abandonada") or at exit;
//                    after the fixed fields it gives the kills of each side and every player's figures
// Both are written to a temporary file and renamed into place, so a reader never sees half a file. Only
// a dedicated-server world that has begun play is reported; listen servers and clients write nothing.
#include "Engine/Core/Ticker.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/GameInstanceSubsystem.h"
#include "Korvandrel/VornTypes.h"

class AVornGameState;
class UWorld;

// One player's figures as the match record gives them, the last seen while the player was in the match.
struct FVornRecordPlayer
{
	int32 PlayerId = 0;
	FString Name;
	EVornTeam Team = EVornTeam::None;
	bool bBot = false;
	int32 Level = 1;
	int32 Gold = 0;
	int32 NetWorth = 0;
	int32 Kills = 0;
	int32 Deaths = 0;
	int32 Assists = 0;
};

class UVornServerSubsystem : public UGameInstanceSubsystem
{
	VORN_CLASS(UVornServerSubsystem, UGameInstanceSubsystem)

public:
	static constexpr float TickSeconds = 5.f;

	// The subsystem of the context's game instance; null without one.
	static UVornServerSubsystem* Get(const UObject* WorldContext);

	// Reads VORN_HEARTBEAT and VORN_MATCH_DIR once and starts the tickers of those that are set.
	void Initialize(FSubsystemCollectionBase& Collection) override;
	// Stops the tickers; an open record is written as "abandonada".
	void Deinitialize() override;

	// Rewrites the heartbeat file. Always true (the ticker goes on).
	bool TickHeartbeat(float DeltaSeconds);
	// Opens, updates and, once the phase is Ended, writes the record of the current match; the end of a
	// match calls it with 0 so the record does not wait for the ticker. Always true.
	bool TickMatchRecord(float DeltaSeconds);
	// Writes and closes the open record with its result; nothing without an open record.
	void WriteMatchRecord(const FString& Result);

	// Takes the sides' kills and every player's figures from the match as it stands; a player who left
	// keeps the figures last taken.
	void UpdateRecordFigures(const AVornGameState& State);
	const TArray<FVornRecordPlayer>& GetRecordPlayers() const { return RecordPlayers; }

	const FString& GetHeartbeatPath() const { return HeartbeatPath; }
	const FString& GetMatchDir() const { return MatchDir; }
	bool IsRecordOpen() const { return bRecordOpen; }
	int32 GetRecordCount() const { return RecordCount; }

	// The heartbeat line and the record body.
	static FString MakeHeartbeatText(int32 Players, const FString& Phase, float FrameMilliseconds);
	FString MakeRecordText(const FString& Result, const FString& EndTime) const;
	// "2026-12-19T05:40:23.123Z".
	static FString FormatIsoTime(int64 UnixMilliseconds);

private:
	// The current world when it is a dedicated server with an authority game mode that has begun play.
	UWorld* GetActiveServerWorld() const;

	FTSTickerDelegateHandle HeartbeatTicker;
	FString HeartbeatPath;
	FTSTickerDelegateHandle RecordTicker;
	FString MatchDir;
	TWeakObjectPtr<UWorld> RecordWorld;
	// UTC, milliseconds since 1970.
	int64 RecordStart = 0;
	FString RecordMap;
	FString RecordMode;
	FString RecordDifficulty;
	int32 HumansAtStart = 0;
	int32 HumansMax = 0;
	int32 HumansNow = 0;
	int32 BotsMax = 0;
	float MatchSeconds = 0.f;
	int32 KillsWest = 0;
	int32 KillsEast = 0;
	TArray<FVornRecordPlayer> RecordPlayers;
	bool bRecordOpen = false;
	TWeakObjectPtr<UWorld> LastRecordedWorld;
	int32 RecordCount = 0;
};
