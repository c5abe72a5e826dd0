/*
 * Samples the running match on two tickers and turns it into a status file and one JSON record per
 * match. The heartbeat tick keeps no state, while the record tick opens a record when it first
 * sees the match clock running, refreshes its figures on later ticks and closes it through
 * WriteMatchRecord. RecordWorld and bRecordOpen tie the open record to its world, and
 * LastRecordedWorld keeps a finished match from being recorded again. Deinitialize stops the
 * tickers first and then closes whatever is still open.
 */
#include "Korvandrel/Core/VornServerSubsystem.h"

#include "Engine/Core/Config.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornRoomAccess.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Korvandrel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

VORN_IMPLEMENT_CLASS(UVornServerSubsystem)

namespace
{
	int64 UtcNowMilliseconds()
	{
		using namespace std::chrono;
		return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
	}

	FString FormatUtc(int64 UnixMilliseconds, const char* Format)
	{
		// Drops the fraction of a second; FormatIsoTime adds the milliseconds back itself.
		const std::time_t Seconds = static_cast<std::time_t>(UnixMilliseconds / 1000);
		std::tm Utc{};
		gmtime_r(&Seconds, &Utc);
		char Buffer[64] = {};
		std::strftime(Buffer, sizeof(Buffer), Format, &Utc);
		return Buffer;
	}

	FString ProjectVersion()
	{
		FString Version;
		FConfigCache::Get("Game").GetString("/Script/EngineSettings.GeneralProjectSettings", "ProjectVersion", Version);
		// A value configured with quotes, such as "1.2", is reduced to its bare text 1.2.
		std::erase_if(Version, [](char C) { return C == '\\' || C == '"'; });
		return Version;
	}

	// Humans and bots among the listed player states; only-spectators count as neither.
	void CountPlayers(const AGameStateBase& State, int32& OutHumans, int32& OutBots)
	{
		OutHumans = OutBots = 0;
		for (const TObjectPtr<APlayerState>& Entry : State.PlayerArray)
		{
			const APlayerState* Player = Entry.Get();
			if (!Player || Player->IsOnlyASpectator()) continue;
			(Player->IsABot() ? OutBots : OutHumans) += 1;
		}
	}
}

UVornServerSubsystem* UVornServerSubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	const UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	return Instance ? Instance->GetSubsystem<UVornServerSubsystem>() : nullptr;
}

void UVornServerSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	HeartbeatPath = FPlatformMisc::GetEnvironmentVariable("VORN_HEARTBEAT");
	MatchDir = FPlatformMisc::GetEnvironmentVariable("VORN_MATCH_DIR");
	FTSTicker& Ticker = FTSTicker::GetCoreTicker();
	if (!HeartbeatPath.empty())
		HeartbeatTicker = Ticker.AddTicker([this](float Delta) { return TickHeartbeat(Delta); }, TickSeconds);
	if (!MatchDir.empty())
		RecordTicker = Ticker.AddTicker([this](float Delta) { return TickMatchRecord(Delta); }, TickSeconds);
}

void UVornServerSubsystem::Deinitialize()
{
	// The ticker callbacks capture this, so they have to be gone before the subsystem is.
	FTSTicker::GetCoreTicker().RemoveTicker(HeartbeatTicker);
	FTSTicker::GetCoreTicker().RemoveTicker(RecordTicker);
	HeartbeatTicker.Reset();
	RecordTicker.Reset();
	WriteMatchRecord("abandonada");
	Super::Deinitialize();
}

UWorld* UVornServerSubsystem::GetActiveServerWorld() const
{
	UWorld* World = GetWorld();
	// Both ticks rely on this test: a null result means there is nothing to report at the moment,
	// not that reporting should stop.
	if (!World || !World->IsDedicatedServer() || !World->HasBegunPlay() || !AGameModeBase::FindForWorld(World)) return nullptr;
	return World;
}

FString UVornServerSubsystem::MakeHeartbeatText(int32 Players, const FString& Phase, float FrameMilliseconds)
{
	nlohmann::ordered_json Beat;
	Beat["players"] = Players;
	Beat["phase"] = Phase;
	// Two decimals, as a number.
	Beat["frame_ms"] = std::round(static_cast<double>(FrameMilliseconds) * 100.0) / 100.0;
	// The indent of -1 keeps the JSON on one line, and invalid UTF-8 is replaced instead of
	// throwing.
	return Beat.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool UVornServerSubsystem::TickHeartbeat(float /*DeltaSeconds*/)
{
	UWorld* World = GetActiveServerWorld();
	// Returning true keeps the ticker alive, so the heartbeat starts without further action once a
	// world qualifies.
	if (!World) return true;
	const AGameModeBase* GameMode = AGameModeBase::FindForWorld(World);
	const AVornGameState* State = AVornGameState::Get(World);
	// The pre-match room reports "lobby" once it has its own game state.
	const FString Phase = State && State->GetPhase() == EVornMatchPhase::Ended ? "ended" : "match";
	// The frame time is the world's latest delta, not an average: 0.01667 s is passed as 16.67 ms.
	const FString Text = MakeHeartbeatText(GameMode ? GameMode->GetNumPlayers() : 0, Phase, World->GetDeltaSeconds() * 1000.f);
	// A failed write keeps the previous heartbeat; the next tick tries again.
	FFileHelper::SaveStringToFile(Text, HeartbeatPath);
	return true;
}

bool UVornServerSubsystem::TickMatchRecord(float /*DeltaSeconds*/)
{
	// The map changed or the world is gone before the match ended.
	UWorld* Recorded = RecordWorld.Get();
	// Comes before the active-world test because that test returns early when the next world does
	// not qualify, which would leave the old record open. The figures written are those of the
	// last tick.
	if (bRecordOpen && (!Recorded || Recorded != GetWorld())) WriteMatchRecord("abandonada");

	UWorld* World = GetActiveServerWorld();
	// After its record is written a world is skipped, so the ticks that still follow the end of a
	// match do not open a second record.
	if (!World || World == LastRecordedWorld.Get()) return true;
	const AVornGameMode* GameMode = AVornGameMode::Get(World);
	const AVornGameState* State = AVornGameState::Get(World);
	if (!GameMode || !State || !State->IsMatchClockRunning()) return true;

	int32 Humans = 0, BotCount = 0;
	CountPlayers(*State, Humans, BotCount);
	if (!bRecordOpen)
	{
		// Clears what the previous record left behind. RecordCount and LastRecordedWorld are kept,
		// as they span records.
		HumansNow = HumansMax = BotsMax = 0;
		MatchSeconds = 0.f;
		KillsWest = KillsEast = 0;
		RecordPlayers.clear();
		RecordWorld = World;
		// The start is the moment a tick first sees the clock running, so it can trail the real
		// start by about one tick interval, while MatchSeconds comes from the match clock itself.
		RecordStart = UtcNowMilliseconds();
		RecordMap = UWorld::RemovePIEPrefix(World->GetMapName());
		// The class is looked up by name, so this code needs no header for it; when it is not
		// found, the mode is decided by the tests below.
		const UClass* OffensiveClass = UClass::FindClass("AVornOffensiveGameMode");
		if (OffensiveClass && GameMode->GetClass()->IsChildOf(OffensiveClass))
			RecordMode = "Ofensiva";
		else if (Cast<AVornTutorialGameMode>(GameMode))
			RecordMode = "Tutorial";
		else
			RecordMode = "Principal";
		RecordDifficulty = AVornBotController::GetDifficultyDisplayName(GameMode->BotDifficulty);
		HumansAtStart = Humans;
		bRecordOpen = true;
	}
	HumansNow = Humans;
	// Peaks are taken from the sampled ticks, so someone who joins and leaves between two ticks is
	// not counted.
	HumansMax = std::max(HumansMax, Humans);
	BotsMax = std::max(BotsMax, BotCount);
	MatchSeconds = std::max(State->GetMatchTime(), 0.f);
	UpdateRecordFigures(*State);

	// Tested after the figures are refreshed, so the record written below holds the values of the
	// ended match rather than those of the previous tick.
	if (State->GetPhase() != EVornMatchPhase::Ended) return true;
	const EVornTeam Winner = State->GetWinnerTeam();
	FString Result = Winner == EVornTeam::West ? "vitoria_oeste" : Winner == EVornTeam::East ? "vitoria_leste" : "sem_vencedor";
	// Only a win gets the suffix, as in "vitoria_oeste_abandono"; "sem_vencedor" stays bare. This
	// differs from "abandonada", which marks a record closed before its match was seen to end.
	if (State->WasEndedByAbandon() && (Winner == EVornTeam::West || Winner == EVornTeam::East)) Result += "_abandono";
	WriteMatchRecord(Result);
	return true;
}

void UVornServerSubsystem::UpdateRecordFigures(const AVornGameState& State)
{
	KillsWest = State.GetKills(EVornTeam::West);
	KillsEast = State.GetKills(EVornTeam::East);
	for (const TObjectPtr<APlayerState>& Entry : State.PlayerArray)
	{
		const AVornPlayerState* Player = Cast<AVornPlayerState>(Entry.Get());
		if (!Player || Player->IsOnlyASpectator()) continue;
		// Entries are matched by player id and never removed here, which is how someone who left
		// stays in the record. A new id is appended, so the list keeps the order in which players
		// were first seen.
		auto Found = std::find_if(RecordPlayers.begin(), RecordPlayers.end(),
			[Player](const FVornRecordPlayer& Known) { return Known.PlayerId == Player->GetPlayerId(); });
		FVornRecordPlayer& Figures = Found != RecordPlayers.end() ? *Found : RecordPlayers.emplace_back();
		Figures.PlayerId = Player->GetPlayerId();
		Figures.Name = Player->GetPlayerName();
		Figures.Team = Player->GetTeam();
		Figures.bBot = Player->IsABot();
		Figures.Level = Player->GetPlayerLevel();
		Figures.Gold = Player->GetGold();
		Figures.NetWorth = Player->GetNetWorth();
		Figures.Kills = Player->Kills;
		Figures.Deaths = Player->Deaths;
		Figures.Assists = Player->Assists;
	}
}

FString UVornServerSubsystem::FormatIsoTime(int64 UnixMilliseconds)
{
	// The milliseconds are padded to three digits: 1005 gives "1970-01-01T00:00:01.005Z".
	return FormatUtc(UnixMilliseconds, "%Y-%m-%dT%H:%M:%S") + Printf(".%03dZ", static_cast<int32>(UnixMilliseconds % 1000));
}

FString UVornServerSubsystem::MakeRecordText(const FString& Result, const FString& EndTime) const
{
	// The ordered JSON type writes the keys in the order they are set here.
	nlohmann::ordered_json Record;
	Record["v"] = 1;
	Record["versao"] = ProjectVersion();
	// Only whether the access code is empty matters; its text does not go into the record.
	Record["sala"] = FPlatformMisc::GetEnvironmentVariable(VornOnline::RoomAccessVariable).empty() ? "fixa" : "online";
	Record["inicio"] = FormatIsoTime(RecordStart);
	Record["fim"] = EndTime;
	// Rounds to the nearest second, halves upward: 754.5 becomes 755 and 754.4 becomes 754.
	Record["duracao_s"] = static_cast<int32>(std::floor(MatchSeconds + 0.5f));
	Record["mapa"] = RecordMap;
	Record["modo"] = RecordMode;
	Record["dificuldade"] = RecordDifficulty;
	Record["humanos_inicio"] = HumansAtStart;
	Record["humanos_max"] = HumansMax;
	Record["humanos_fim"] = HumansNow;
	Record["bots"] = BotsMax;
	Record["resultado"] = Result;
	Record["abates_oeste"] = KillsWest;
	Record["abates_leste"] = KillsEast;
	nlohmann::ordered_json Players = nlohmann::ordered_json::array();
	for (const FVornRecordPlayer& Figures : RecordPlayers)
	{
		nlohmann::ordered_json Player;
		Player["nome"] = Figures.Name;
		Player["time"] = VornTeamUtil::GetTeamDisplayName(Figures.Team);
		Player["bot"] = Figures.bBot;
		Player["nivel"] = Figures.Level;
		Player["ouro"] = Figures.Gold;
		Player["patrimonio"] = Figures.NetWorth;
		Player["abates"] = Figures.Kills;
		Player["mortes"] = Figures.Deaths;
		Player["assistencias"] = Figures.Assists;
		Players.push_back(std::move(Player));
	}
	Record["jogadores"] = std::move(Players);
	// Texts that are not valid UTF-8 are written with replacement characters rather than failing.
	return Record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void UVornServerSubsystem::WriteMatchRecord(const FString& Result)
{
	if (!bRecordOpen) return;
	// The record is closed before the file is saved, so a failed save is logged and not tried
	// again.
	LastRecordedWorld = RecordWorld;
	bRecordOpen = false;
	// One clock reading serves both the end time in the body and the file name, so the two agree.
	const int64 Now = UtcNowMilliseconds();
	const FString Body = MakeRecordText(Result, FormatIsoTime(Now));
	++RecordCount;
	// The process id and the counter keep names apart when records are written within the same
	// second, by this server or by another sharing the folder. The counter also rises when the
	// save fails.
	const FString Path = FPaths::Combine(MatchDir,
		Printf("%s-%u-%d.json", FormatUtc(Now, "%Y%m%d-%H%M%S").c_str(), FPlatformMisc::GetCurrentProcessId(), RecordCount));
	if (!FFileHelper::SaveStringToFile(Body, Path))
	{
		VORN_LOG(LogVorn, Warning, "Historico: nao foi possivel gravar %s", Path.c_str());
		return;
	}
	VORN_LOG(LogVorn, Log, "Historico: partida gravada (%s, %d humano(s) no maximo, %d bot(s), %.0f s, %s)", RecordMap.c_str(), HumansMax,
		BotsMax, MatchSeconds, Result.c_str());
}
