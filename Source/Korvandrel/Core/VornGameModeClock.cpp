// AVornGameMode: the match by time. The clock start, the 1 s match tick (automatic exit, recycling of a
// dedicated server, abandonment, phases, passive gold, net worth, runes, air-support radios on a
// schedule, rain) and the server commands a setting schedules at start-up.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Console.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornLobbySubsystem.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornRune.h"
#include "Korvandrel/Map/VornRuneSpawner.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
	// "5:00" for 300 s: minutes and seconds, rounded up to whole seconds.
	FString MinutesAndSeconds(float Seconds)
	{
		// Negative input counts as 0, and rounding up keeps a countdown from showing 0:00 while
		// time is left: 90.2 s becomes 91 and prints as "1:31".
		const int32 Whole = static_cast<int32>(std::ceil(std::max(Seconds, 0.f)));
		return Printf("%d:%02d", Whole / 60, Whole % 60);
	}

	// Every value but West maps to West, None included, so callers pass a real side.
	// CheckAbandonment does.
	EVornTeam OtherTeam(EVornTeam Team)
	{
		return Team == EVornTeam::West ? EVornTeam::East : EVornTeam::West;
	}
}

bool AVornGameMode::IsRecycling()
{
	// Read from the command line on the first call and kept for the life of the process.
	static const bool bRecycle = FParse::Param(FCommandLine::Get(), "VornRecycle");
	return bRecycle;
}

// MatchTick calls this first on every tick. Once the clock runs it returns at once; until then
// each call compares the players present with the number needed and logs the wait.
void AVornGameMode::TryStartMatchClock()
{
	AVornGameState* State = GetGameState<AVornGameState>();
	if (!bAutoStartMatch || !State || State->IsMatchClockRunning()) return;
	UVornLobbySubsystem* Lobby = UVornLobbySubsystem::Get(this);
	// The larger of the two numbers wins: a lobby expecting 6 with a minimum of 2 waits for 6.
	// Without a lobby only the setting counts.
	const int32 Needed = std::max(Lobby ? Lobby->ExpectedPlayers : 0, UVornGameSettings::Get()->MinPlayersToStart);
	const int32 Humans = GetNumPlayers();
	const UWorld* World = GetWorld();
	// A room whose players do not all arrive starts anyway after 90 s with somebody in it.
	const bool bStart = Humans >= Needed || (Humans > 0 && World && World->GetTimeSeconds() >= 90.0);
	// The 90 s are world time, not time spent waiting: if the first player joins at 120 s, the
	// clock starts on the next tick however many are expected.
	if (!bStart)
	{
		VORN_LOG(LogVorn, Log, "Aguardando jogadores: %d de %d", Humans, Needed);
		return;
	}
	// This start uses up the expected number, so a later call falls back to the setting unless the
	// lobby is given a new one.
	if (Lobby) Lobby->ExpectedPlayers = 0;
	State->StartMatchClock(-1.f);
	VORN_LOG(LogVorn, Log, "Relogio da partida iniciado com %d jogador(es)", Humans);
}

// The order matters. The exits come first because they must also work before the clock starts and
// after the match has ended; everything from the abandonment check down runs only while the clock
// is running and the phase is not Ended.
void AVornGameMode::MatchTick()
{
	TryStartMatchClock();
	const UWorld* World = GetWorld();
	if (!World) return;
	const float Now = static_cast<float>(World->GetTimeSeconds());
	const UVornGameSettings* GameSettings = UVornGameSettings::Get();

	// A setting of 0 or less turns the automatic exit off. The limit is compared with world time,
	// so waiting for players counts too.
	if (GameSettings->DebugAutoQuitSeconds > 0.f && Now >= GameSettings->DebugAutoQuitSeconds && World->IsDedicatedServer())
	{
		VORN_LOG(LogVorn, Log, "Servidor: saida automatica apos %.0f s", GameSettings->DebugAutoQuitSeconds);
		FPlatformMisc::RequestExit(false, "VornAutoQuit");
		return;
	}

	AVornGameState* State = GetGameState<AVornGameState>();
	// Two independent waits, each holding the world time at which its condition was first seen, or
	// -1 while it does not hold. This block stands above the return for an ended match, which
	// would otherwise keep the 60 s wait from ever running out.
	if (World->IsDedicatedServer() && IsRecycling())
	{
		if (State && State->GetPhase() == EVornMatchPhase::Ended)
		{
			// Stored only on the first tick of the state. Writing it on every tick would keep the
			// elapsed time at 0.
			if (MatchEndedSince < 0.f) MatchEndedSince = Now;
		}
		else
			MatchEndedSince = -1.f;
		if (GetNumPlayers() == 0)
		{
			// This also starts on a server nobody has joined yet, so an unused room exits after
			// 300 s as well.
			if (ServerEmptySince < 0.f) ServerEmptySince = Now;
		}
		else
			ServerEmptySince = -1.f;
		// Players get 60 s after the end before the process exits: an end seen at 1200 s leads to
		// the exit on the first tick past 1260 s.
		const bool bEnded = MatchEndedSince >= 0.f && Now - MatchEndedSince > 60.f;
		if (bEnded || (ServerEmptySince >= 0.f && Now - ServerEmptySince > 300.f))
		{
			VORN_LOG(LogVorn, Log, "Servidor: partida %s; reiniciando na sala", bEnded ? "encerrada" : "sem jogadores");
			FPlatformMisc::RequestExit(false, "VornRecycle");
			return;
		}
	}

	if (!State || State->GetPhase() == EVornMatchPhase::Ended || !State->IsMatchClockRunning()) return;
	CheckAbandonment();
	// CheckAbandonment may just have ended the match through EndMatch. Without this second test
	// SetPhase below would replace Ended with a playing phase.
	if (State->GetPhase() == EVornMatchPhase::Ended) return;

	const float T = State->GetMatchTime();
	++TickCount;
	// Match time can be below 0 ahead of the real start; no phase is set and no gold is paid until
	// it reaches 0.
	if (T >= 0.f)
	{
		// The latest phase is tested first, because a time past the late start is also past the
		// mid start.
		State->SetPhase(T >= GameSettings->LateGameStartSeconds ? EVornMatchPhase::LateGame
			: T >= GameSettings->MidGameStartSeconds            ? EVornMatchPhase::MidGame
																: EVornMatchPhase::Laning);
		// Whole gold only; the fraction waits for the next second (1.5 pays 1 and 2 by turns).
		PassiveGoldRemainder += GameSettings->PassiveGoldPerSecond;
		// At 0.4 gold a second, two ticks pay nothing, the third reaches 1.2, pays 1 and carries
		// 0.2 on. The rate is added once per call, so the payout is right only while this runs
		// once a second.
		const int32 Whole = static_cast<int32>(std::floor(PassiveGoldRemainder));
		if (Whole > 0)
		{
			PassiveGoldRemainder -= static_cast<float>(Whole);
			for (const TObjectPtr<APlayerState>& Entry : State->PlayerArray)
				if (AVornPlayerState* Player = Cast<AVornPlayerState>(Entry.Get())) Player->AddGold(Whole, true);
		}
	}
	// Every tenth tick. TickCount advances only while the match clock runs.
	if (TickCount % 10 == 0) State->RecomputeNetWorth();
	TickRunes(T);

	if (AirstrikeMode == EVornAirstrikeMode::Frequent)
	{
		const float First = GameSettings->AirstrikeFrequentFirstSeconds;
		// Rounds due by now, the one at First included. With a first round at 300 s and one every
		// 120 s, T = 545 gives floor(245 / 120) + 1 = 3. The interval divides, so it must be above
		// 0.
		const int32 Due = T < First ? 0 : static_cast<int32>(std::floor((T - First) / GameSettings->AirstrikeFrequentSeconds)) + 1;
		if (Due > FrequentRadiosGiven)
		{
			// Rounds missed in a stall are not repeated.
			FrequentRadiosGiven = Due;
			GiveAirstrikeRadioToTeam(EVornTeam::West, static_cast<int32>(EVornAirstrikeMode::Frequent), nullptr);
			GiveAirstrikeRadioToTeam(EVornTeam::East, static_cast<int32>(EVornAirstrikeMode::Frequent), nullptr);
		}
	}

	// Both rain starts are rolled once per match, first rain in front. Only the front entry is
	// compared with the clock, so the list has to stay in time order.
	if (!bRainPlanned)
	{
		RainStartTimes.push_back(GameSettings->FirstRainMinSeconds
			+ FVornRand::Roll() * (GameSettings->FirstRainMaxSeconds - GameSettings->FirstRainMinSeconds));
		RainStartTimes.push_back(GameSettings->SecondRainMinSeconds
			+ FVornRand::Roll() * (GameSettings->SecondRainMaxSeconds - GameSettings->SecondRainMinSeconds));
		bRainPlanned = true;
	}
	// A start that falls due during rain stays in the list and is taken on a later tick, after
	// this rain has stopped.
	if (State->IsRaining())
	{
		if (T >= RainEndMatchTime) State->SetRaining(false);
	}
	else if (!RainStartTimes.empty() && T >= RainStartTimes.front())
	{
		// Removed as it is used, so that one entry starts one rain.
		RainStartTimes.erase(RainStartTimes.begin());
		RainEndMatchTime = T + GameSettings->RainDurationSeconds;
		State->SetRaining(true);
	}
}

// Measures how long a side that once had players has had none, and ends the match for the other
// side when that reaches AbandonSeconds. A setting of 0 or less, or a standalone game, turns it
// off.
void AVornGameMode::CheckAbandonment()
{
	AVornGameState* State = GetGameState<AVornGameState>();
	const UWorld* World = GetWorld();
	const float A = UVornGameSettings::Get()->AbandonSeconds;
	if (!State || !World || A <= 0.f || World->IsStandalone()) return;

	// Connected humans per side; bots have no player controller, departed players none either.
	int32 Connected[2] = {0, 0};
	for (TActorIterator<AVornPlayerController> It(World); It; ++It)
	{
		const AVornPlayerState* Player = It->GetVornPlayerState();
		if (!Player) continue;
		if (Player->GetTeam() == EVornTeam::West) ++Connected[0];
		if (Player->GetTeam() == EVornTeam::East) ++Connected[1];
	}

	const float Now = static_cast<float>(World->GetTimeSeconds());
	EVornTeam Candidate = EVornTeam::None;
	float Deadline = 0.f;
	for (int32 Side = 0; Side < 2; ++Side)
	{
		const EVornTeam Team = Side == 0 ? EVornTeam::West : EVornTeam::East;
		const FString Name = VornTeamUtil::GetTeamDisplayName(Team);
		if (Connected[Side] > 0)
		{
			// Announced only if a count was running; otherwise the message would go out on every
			// tick with players present.
			if (TeamEmptySince[Side] >= 0.f)
			{
				VORN_LOG(LogVorn, Log, "Abandono: time %s voltou depois de %.0f s; contagem cancelada", Name.c_str(), Now - TeamEmptySince[Side]);
				BroadcastSystemMessage(Printf("Time %s voltou: contagem de abandono cancelada.", Name.c_str()), nullptr);
			}
			TeamHadPlayers[Side] = true;
			TeamEmptySince[Side] = -1.f;
			TeamAbandonWarned[Side] = false;
			continue;
		}
		// A side that never joined, or an empty server, does not lose by abandonment.
		if (!TeamHadPlayers[Side] || Connected[1 - Side] == 0)
		{
			// The count is forgotten, not paused. With a limit of 300 s, if West has been empty
			// for 200 s when East empties too, West gets a full 300 s again once East is back.
			TeamEmptySince[Side] = -1.f;
			TeamAbandonWarned[Side] = false;
			continue;
		}
		if (TeamEmptySince[Side] < 0.f)
		{
			TeamEmptySince[Side] = Now;
			VORN_LOG(LogVorn, Log, "Abandono: time %s sem jogadores conectados; perde em %.0f s se ninguem voltar", Name.c_str(), A);
			BroadcastSystemMessage(Printf("Time %s sem jogadores conectados: perde por abandono em %s se ninguem voltar.", Name.c_str(),
				MinutesAndSeconds(A).c_str()), nullptr);
		}
		// With a limit of 300 s and a side empty since 1000 s, Remaining is 50 at 1250 s, which is
		// when the one-minute warning is already out.
		const float Remaining = A - (Now - TeamEmptySince[Side]);
		if (Remaining > 0.f)
		{
			// With a limit of 90 s or less this warning would follow the first notice within 30 s,
			// so it is left out. The flag keeps it to one per count.
			if (Remaining <= 60.f && A > 90.f && !TeamAbandonWarned[Side])
			{
				TeamAbandonWarned[Side] = true;
				BroadcastSystemMessage(Printf("Time %s perde por abandono em 1 minuto.", Name.c_str()), nullptr);
			}
			// At most one side can be the candidate: a count goes on only while the other side has
			// players, and that side took the first branch.
			Candidate = Team;
			Deadline = TeamEmptySince[Side] + A;
			continue;
		}
		const EVornTeam Winner = OtherTeam(Team);
		VORN_LOG(LogVorn, Log, "Abandono: time %s ficou %.0f s sem jogadores; vitoria do time %s", Name.c_str(), A,
			VornTeamUtil::GetTeamDisplayName(Winner).c_str());
		BroadcastSystemMessage(Printf("Time %s abandonou a partida.", Name.c_str()), nullptr);
		// The countdown is cleared and the abandonment flag set before EndMatch, whose log line
		// asks the game state whether the match ended that way.
		State->SetAbandon(EVornTeam::None, 0.f);
		State->bEndedByAbandon = true;
		EndMatch(Winner);
		return;
	}
	// Passes None and 0 when no side is counting down, which removes an earlier countdown.
	State->SetAbandon(Candidate, Deadline);
}

// Bounty spawners fire on minutes divisible by 3, the others on even minutes: minute 4 serves only
// the others, minute 6 both. The last minute served is kept for each kind, because this runs many
// times within one minute.
void AVornGameMode::TickRunes(float MatchTime)
{
	if (MatchTime < 0.f) return;
	const int32 Minute = static_cast<int32>(std::floor(MatchTime / 60.f));
	const bool bEven = Minute % 2 == 0 && Minute != LastEvenRuneMinute;
	const bool bThird = Minute % 3 == 0 && Minute != LastThirdRuneMinute;
	if (bEven) LastEvenRuneMinute = Minute;
	if (bThird) LastThirdRuneMinute = Minute;
	if (!bEven && !bThird) return;
	// A spawner's new rune replaces the one still lying there.
	for (TActorIterator<AVornRuneSpawner> It(GetWorld()); It; ++It)
		if (It->bBounty ? bThird : bEven) It->SpawnRune();
}

// Splits the setting at '|' into commands with an optional "@seconds" in front: "@5 A | @2 B" runs
// B at 2 s and A at 5 s of world time. Blank pieces are dropped.
void AVornGameMode::ScheduleStartupCommands()
{
	const FString& Setting = UVornGameSettings::Get()->DebugServerStartupCommand;
	if (Setting.empty()) return;
	size_t Start = 0;
	// Start may equal the size after a trailing '|'; that last piece is empty and skipped, and End
	// + 1 then ends the loop.
	while (Start <= Setting.size())
	{
		size_t End = Setting.find('|', Start);
		if (End == FString::npos) End = Setting.size();
		const FString Chunk = StringUtil::Trim(std::string_view(Setting).substr(Start, End - Start));
		Start = End + 1;
		if (Chunk.empty()) continue;
		FVornScheduledCommand Scheduled;
		Scheduled.Command = Chunk;
		const size_t Space = Chunk.find_first_of(" \t");
		if (Chunk[0] == '@' && Space != FString::npos)
		{
			// "@5 command": the number up to the first blank, the command after it.
			Scheduled.Seconds = std::strtof(Chunk.substr(1, Space - 1).c_str(), nullptr);
			// Text that is not a number already gives 0. A NaN would break the ordering of the
			// sort below, and infinity would never come due.
			if (!std::isfinite(Scheduled.Seconds)) Scheduled.Seconds = 0.f;
			Scheduled.Command = StringUtil::Trim(std::string_view(Chunk).substr(Space + 1));
		}
		if (!Scheduled.Command.empty()) ScheduledCommands.push_back(std::move(Scheduled));
	}
	// Stable, so commands with equal times run in the order written. RunScheduledCommands looks
	// only at the front and needs the earliest there.
	std::stable_sort(ScheduledCommands.begin(), ScheduledCommands.end(),
		[](const FVornScheduledCommand& A, const FVornScheduledCommand& B) { return A.Seconds < B.Seconds; });
	if (ScheduledCommands.empty()) return;
	VORN_LOG(LogVorn, Log, "Servidor: %d comando(s) agendado(s) pelo DebugServerStartupCommand", static_cast<int32>(ScheduledCommands.size()));
	// Checked ten times a second, so a command can run about 0.1 s after its time.
	GetWorldTimerManager().SetTimer(ScheduledCommandTimer, this, &AVornGameMode::RunScheduledCommands, 0.1f, true);
}

void AVornGameMode::RunScheduledCommands()
{
	UWorld* World = GetWorld();
	if (!World) return;
	// A command can destroy this game mode. The weak pointer is tested after each one, before any
	// member is touched.
	const TWeakObjectPtr<AVornGameMode> Self(this);
	while (!ScheduledCommands.empty() && World->GetTimeSeconds() >= ScheduledCommands.front().Seconds)
	{
		// Copied and removed before it is executed: a reference to the front would dangle after
		// the erase, and the list is already up to date if the command destroys this object.
		const FVornScheduledCommand Next = ScheduledCommands.front();
		ScheduledCommands.erase(ScheduledCommands.begin());
		VORN_LOG(LogVorn, Log, "Servidor: comando @%.1f: %s", Next.Seconds, Next.Command.c_str());
		if (!FConsoleManager::Get().Execute(Next.Command, World))
			VORN_LOG(LogVorn, Warning, "Servidor: comando desconhecido: %s", Next.Command.c_str());
		// The command may have ended the map or the process.
		if (!Self.IsValid() || IsActorBeingDestroyed() || World->IsTearingDown() || FPlatformMisc::IsExitRequested()) return;
	}
	// The timer repeats until it is cleared here, once the last command has run.
	if (ScheduledCommands.empty()) GetWorldTimerManager().ClearTimer(ScheduledCommandTimer);
}
