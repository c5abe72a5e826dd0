/*
 * Keeps the match's shared numbers on the server and answers questions about them on every
 * machine. The setters in the server section return at once without authority, so clients get
 * these fields by replication, while the kill event handler fills a separate local log wherever it
 * runs. The clock is never ticked: StartMatchClock stores one start time, and match time, clock
 * text and day or night are worked out from it on each call. Per-team numbers live in West and
 * East pairs, which the adders and plain getters reach through one helper.
 */
#include "Korvandrel/Core/VornGameState.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

VORN_IMPLEMENT_CLASS(AVornGameState)

namespace
{
	// West's field or East's; null for every other side.
	template <class T> T* TeamField(EVornTeam Team, T& West, T& East)
	{
		if (Team == EVornTeam::West) return &West;
		if (Team == EVornTeam::East) return &East;
		return nullptr;
	}

	// The side's value; zero for every other side.
	template <class T> T TeamValue(EVornTeam Team, const T& West, const T& East)
	{
		const T* Field = TeamField(Team, West, East);
		return Field ? *Field : T();
	}
}

// The order here is the stream's layout, so both ends must agree on it. A field added to the
// struct but not listed here would reach the other machines with its default value.
void FVornKillEvent::Serialize(FArchive& Ar)
{
	Ar << Kind;
	Ar << Killer;
	Ar << Victim;
	Ar << Assisters;
	Ar << KillerTeam << VictimTeam << KillerLabel << VictimLabel << Gold << ShutdownGold << FirstBloodGold << MultiKill << KillerStreak
	   << EndedStreak << bFirstBlood << bAce << bCreditByDamage << bLaneVeteran << bAllBarracksDown;
}

AVornGameState::AVornGameState() = default;

// A field declared as replicated in the header reaches clients only if it is listed here.
// KillEvents, its id counter and the snow cache stay out because each machine builds its own.
void AVornGameState::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornGameState, MatchStartServerTime);
	DOREPLIFETIME(AVornGameState, PreparationSeconds);
	DOREPLIFETIME(AVornGameState, Phase);
	DOREPLIFETIME(AVornGameState, bRaining);
	DOREPLIFETIME(AVornGameState, WinnerTeam);
	DOREPLIFETIME(AVornGameState, bEndedByAbandon);
	DOREPLIFETIME(AVornGameState, AbandonTeam);
	DOREPLIFETIME(AVornGameState, AbandonDeadlineServerTime);
	DOREPLIFETIME(AVornGameState, WestKills);
	DOREPLIFETIME(AVornGameState, EastKills);
	DOREPLIFETIME(AVornGameState, WestNetWorth);
	DOREPLIFETIME(AVornGameState, EastNetWorth);
	DOREPLIFETIME(AVornGameState, WestMorale);
	DOREPLIFETIME(AVornGameState, EastMorale);
	DOREPLIFETIME(AVornGameState, WestIntelCaptures);
	DOREPLIFETIME(AVornGameState, EastIntelCaptures);
}

void AVornGameState::BeginPlay()
{
	Super::BeginPlay();
	if (!HasAuthority()) return;
	// Clients skip this and hold the header's 500 until the server's values arrive.
	WestMorale = EastMorale = UVornGameSettings::Get()->StartingMorale;
}

// ---- Reading ------------------------------------------------------------------------------------------

float AVornGameState::GetMatchTime() const
{
	if (MatchStartServerTime < 0.0) return -PreparationSeconds;
	// The subtraction runs in double and only the small difference is narrowed to float, which
	// keeps precision when the server clock is large. With 90 s of preparation, 30 s after the
	// start gives -60 and 150 s after it gives 60.
	return static_cast<float>(GetServerWorldTimeSeconds() - MatchStartServerTime) - PreparationSeconds;
}

FString AVornGameState::GetClockString() const
{
	const float Time = GetMatchTime();
	// The sign is removed before flooring, so both halves round towards zero: -89.5 becomes
	// "-1:29" and 75.9 becomes "1:15".
	const int64 Whole = static_cast<int64>(std::floor(std::fabs(Time)));
	return Printf("%s%d:%02d", Time < 0.f ? "-" : "", static_cast<int32>(Whole / 60), static_cast<int32>(Whole % 60));
}

int32 AVornGameState::GetKills(EVornTeam Team) const
{
	return TeamValue(Team, WestKills, EastKills);
}

int32 AVornGameState::GetNetWorth(EVornTeam Team) const
{
	return TeamValue(Team, WestNetWorth, EastNetWorth);
}

int32 AVornGameState::GetIntelCaptures(EVornTeam Team) const
{
	return TeamValue(Team, WestIntelCaptures, EastIntelCaptures);
}

float AVornGameState::GetMorale(EVornTeam Team) const
{
	return TeamValue(Team, WestMorale, EastMorale);
}

float AVornGameState::GetTrenchBuildBonus(EVornTeam Team) const
{
	int32 Deficit = 0;
	if (Team == EVornTeam::West)
		Deficit = EastNetWorth - WestNetWorth;
	else if (Team == EVornTeam::East)
		Deficit = WestNetWorth - EastNetWorth;
	else
		return 1.f;
	// Tested from the highest step down, with strict bounds: a side behind by exactly 4000 gets
	// 1.25, by 4001 gets 1.5. A side that leads has a negative deficit and falls through to 1.
	if (Deficit > 8000) return 1.75f;
	if (Deficit > 4000) return 1.5f;
	if (Deficit > 1500) return 1.25f;
	return 1.f;
}

bool AVornGameState::IsNight() const
{
	const float Time = GetMatchTime();
	// The preparation counts as day.
	if (Time < 0.f) return false;
	// The floor of one second keeps a zero or negative setting from breaking the division below.
	const float Cycle = std::max(UVornGameSettings::Get()->DayNightCycleSeconds, 1.f);
	// Even counts are days, odd ones nights. With a cycle of 300 s, time 299 gives 0 (day), 300
	// gives 1 (night) and 600 gives 2 (day again).
	const int64 Count = static_cast<int64>(std::floor(Time / Cycle));
	return Count % 2 == 1;
}

bool AVornGameState::ComputeSnowMap() const
{
	const UWorld* World = GetWorld();
	// The cache stays untouched here, so a later call with a world can still find the real answer.
	if (!World) return false;
	const FString MapName = UWorld::RemovePIEPrefix(World->GetMapName());
	bool bSnow = false;
	for (const FString& Entry : UVornGameSettings::Get()->SnowMaps)
		if (strcasecmp(Entry.c_str(), MapName.c_str()) == 0) bSnow = true;
	SnowMapCache = bSnow ? 1 : -1;
	return bSnow;
}

bool AVornGameState::IsSnowMap() const
{
	// A "no" is stored as -1 rather than 0, so that answer is remembered too and the settings list
	// is not scanned again.
	if (SnowMapCache != 0) return SnowMapCache > 0;
	return ComputeSnowMap();
}

float AVornGameState::GetAbandonSecondsLeft() const
{
	// The team, not the deadline, tells whether a countdown is on.
	if (AbandonTeam == EVornTeam::None) return 0.f;
	return std::max(0.f, static_cast<float>(AbandonDeadlineServerTime - GetServerWorldTimeSeconds()));
}

// ---- Server -------------------------------------------------------------------------------------------

void AVornGameState::SetPhase(EVornMatchPhase NewPhase)
{
	// Setting the current phase again is silent, so server listeners hear real changes only. The
	// field is stored before the broadcast, so a listener calling GetPhase already sees the new
	// phase.
	if (!HasAuthority() || NewPhase == Phase) return;
	Phase = NewPhase;
	OnPhaseChanged.Broadcast(NewPhase);
}

// The client half of SetPhase: Phase already holds the received value, so only the broadcast is
// left to do.
void AVornGameState::OnRep_Phase()
{
	OnPhaseChanged.Broadcast(Phase);
}

void AVornGameState::SetWinner(EVornTeam Team)
{
	if (!HasAuthority()) return;
	// Stores the side only; moving the phase to its end is left to the caller.
	WinnerTeam = Team;
}

void AVornGameState::StartMatchClock(float PrepSeconds)
{
	if (!HasAuthority()) return;
	// The negated test also catches NaN, for which every ordered comparison is false; a plain
	// "less than 0" would let it into the clock. Zero is accepted and means no preparation.
	if (!(PrepSeconds >= 0.f)) PrepSeconds = UVornGameSettings::Get()->PreparationSeconds;
	PreparationSeconds = PrepSeconds;
	MatchStartServerTime = GetServerWorldTimeSeconds();
	// Phase starts out as Preparation, so on a fresh match this call changes nothing and
	// broadcasts nothing.
	SetPhase(EVornMatchPhase::Preparation);
}

void AVornGameState::SetRaining(bool bNewRaining)
{
	if (!HasAuthority() || bNewRaining == bRaining) return;
	bRaining = bNewRaining;
	const bool bSnow = IsSnowMap();
	const char* Text = bSnow ? (bRaining ? "comecou a nevar" : "parou de nevar") : (bRaining ? "comecou a chover" : "parou de chover");
	VORN_LOG(LogVorn, Log, "Clima: %s", Text);
}

void AVornGameState::SetAbandon(EVornTeam Team, float DeadlineServerTime)
{
	if (!HasAuthority()) return;
	// Compared with the stored deadline, not the last one offered, so a slow drift is still sent
	// once it adds up to more than half a second. For the same team and a stored 100, 100.4 is
	// ignored and 101 is kept.
	if (Team == AbandonTeam && std::fabs(DeadlineServerTime - AbandonDeadlineServerTime) <= 0.5f) return;
	AbandonTeam = Team;
	AbandonDeadlineServerTime = DeadlineServerTime;
	ForceNetUpdate();
}

void AVornGameState::RecomputeNetWorth()
{
	if (!HasAuthority()) return;
	// Rebuilt from zero on each call, so a player who left the list or changed side stops counting
	// without further bookkeeping.
	WestNetWorth = EastNetWorth = 0;
	for (const TObjectPtr<APlayerState>& Entry : PlayerArray)
	{
		const AVornPlayerState* Player = Cast<AVornPlayerState>(Entry.Get());
		if (!Player) continue;
		if (int32* Field = TeamField(Player->GetTeam(), WestNetWorth, EastNetWorth)) *Field += Player->GetNetWorth();
	}
}

void AVornGameState::AddKill(EVornTeam KillerTeam)
{
	if (!HasAuthority()) return;
	if (int32* Field = TeamField(KillerTeam, WestKills, EastKills)) *Field += 1;
}

void AVornGameState::AddIntelCapture(EVornTeam Team)
{
	if (!HasAuthority()) return;
	if (int32* Field = TeamField(Team, WestIntelCaptures, EastIntelCaptures)) *Field += 1;
}

void AVornGameState::AddMorale(EVornTeam Team, float Delta)
{
	if (!HasAuthority()) return;
	if (float* Field = TeamField(Team, WestMorale, EastMorale)) *Field = std::max(0.f, *Field + Delta);
}

// ---- Announcements ------------------------------------------------------------------------------------

void AVornGameState::MulticastKillEvent_Implementation(const FVornKillEvent& Event)
{
	FVornKillEventEntry Entry;
	Entry.Event = Event;
	const UWorld* World = GetWorld();
	Entry.Time = World ? static_cast<float>(World->GetRealTimeSeconds()) : 0.f;
	// Ids keep rising when old entries are dropped, so a reader can tell new entries from seen
	// ones although their positions shift.
	Entry.Id = NextKillEventId++;
	KillEvents.push_back(std::move(Entry));
	if (KillEvents.size() > static_cast<size_t>(MaxKillEvents))
		KillEvents.erase(KillEvents.begin(), KillEvents.end() - MaxKillEvents);
}

AVornGameState* AVornGameState::Get(const UObject* WorldContext)
{
	return Cast<AVornGameState>(AGameStateBase::FindForWorld(WorldContext ? WorldContext->GetWorld() : nullptr));
}

double AVornGameState::GetServerTime(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return 0.0;
	if (const AGameStateBase* GameState = AGameStateBase::FindForWorld(World)) return GameState->GetServerWorldTimeSeconds();
	return World->GetTimeSeconds();
}
