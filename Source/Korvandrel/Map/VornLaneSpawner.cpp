/*
 * Runs a wave clock and a release queue in one server tick. When match time reaches the next
 * scheduled wave, SpawnWave picks the creeps and fixes their level and bonuses, then either queues
 * them or, with no stagger set, places them all at once in rows. Tick lets out at most one queued
 * creep per call, on world time rather than match time. Both paths end in SpawnWaveCreep, which
 * spawns the unit, applies its bonuses and issues the route. BeginPlay must run first, since it
 * enables the tick and resets the schedules.
 */
#include "Korvandrel/Map/VornLaneSpawner.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornLaneCreep.h"
#include "Korvandrel/Units/VornLaneCreepDroneOperator.h"
#include "Korvandrel/Units/VornLaneCreepRanged.h"
#include "Korvandrel/Units/VornLaneCreepSiege.h"
#include "Korvandrel/Units/VornStructureQueries.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornLaneSpawner)

VORN_BEGIN_PROPERTIES(AVornLaneSpawner)
	VORN_PROPERTY(Team);
	VORN_PROPERTY(LaneName);
	VORN_PROPERTY(Waypoints);
	VORN_PROPERTY(MeleeClass);
	VORN_PROPERTY(RangedClass);
	VORN_PROPERTY(DroneOperatorClass);
	VORN_PROPERTY(SiegeClass);
	VORN_PROPERTY(MeleePerWave);
	VORN_PROPERTY(RangedPerWave);
	VORN_PROPERTY(bEnabled);
	VORN_PROPERTY(bQivPacing);
	VORN_PROPERTY(SpawnSpread);
VORN_END_PROPERTIES()

namespace
{
	// Offsets of a queued creep in units of the spread, along (forward, right), tried in this order.
	constexpr int32 QueueOffsets[][2] = {{0, 0}, {0, 1}, {0, -1}, {-1, 0}, {-1, 1}, {-1, -1}, {0, 2}, {0, -2}};
	// Added to each spawn location, queued or in rows, so creeps appear above the spawner's own
	// height.
	const FVector SpawnLift(0.0, 0.0, 100.0);

	// False for null too, so it guards both the spawning and the class name in the log.
	bool IsUnitClass(UClass* Class)
	{
		return Class && Class->IsChildOf(AVornUnitBase::StaticClass());
	}

	FString ClockText(float Seconds)
	{
		// Rounds down before splitting: 125.7 s becomes 125 and prints as 2:05.
		const int32 Whole = static_cast<int32>(std::floor(Seconds));
		return Printf("%d:%02d", Whole / 60, Whole % 60);
	}
}

AVornLaneSpawner::AVornLaneSpawner()
{
	Root = CreateDefaultSubobject<USceneComponent>(FName("Root"));
	SetRootComponent(Root.Get());
	PrimaryActorTick.bCanEverTick = true;
	// BeginPlay turns the tick on where the actor has authority, so clients never run the wave
	// logic.
	PrimaryActorTick.bStartWithTickEnabled = false;
	PrimaryActorTick.TickInterval = 0.1f;
	MeleeClass = AVornLaneCreep::StaticClass();
	RangedClass = AVornLaneCreepRanged::StaticClass();
	DroneOperatorClass = AVornLaneCreepDroneOperator::StaticClass();
	SiegeClass = AVornLaneCreepSiege::StaticClass();
}

void AVornLaneSpawner::BeginPlay()
{
	Super::BeginPlay();
	SetActorTickEnabled(HasAuthority());
	// Zero makes the first wave due on the first tick with a running match clock.
	NextWaveMatchTime = 0.f;
	NextSiegeMatchTime = UVornGameSettings::Get()->SiegeIntervalSeconds;
	SiegeWaveCounter = -1;
	SpawnQueue.clear();
}

bool AVornLaneSpawner::IsPaced() const
{
	return bQivPacing && UVornGameSettings::Get()->bQivWavePacing;
}

float AVornLaneSpawner::GetWaveInterval(float MatchTime) const
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	if (!IsPaced()) return Settings->WaveIntervalSeconds;
	// The late threshold is tested first because a late match time passes the middle one as well.
	if (MatchTime >= Settings->WaveIntervalLateStartSeconds) return Settings->WaveIntervalLateSeconds;
	if (MatchTime >= Settings->WaveIntervalMidStartSeconds) return Settings->WaveIntervalMidSeconds;
	return Settings->WaveIntervalSeconds;
}

float AVornLaneSpawner::GetClampedMatchTime() const
{
	const AVornGameState* GameState = AVornGameState::Get(this);
	if (!GameState || !GameState->IsMatchClockRunning()) return 0.f;
	return std::max(GameState->GetMatchTime(), 0.f);
}

TArray<FVector> AVornLaneSpawner::GetWorldWaypoints() const
{
	const USceneComponent* RootComponent = GetRootComponent();
	// Without a root there is no transform to apply, and the points come back as they were placed.
	if (!RootComponent) return Waypoints;
	const FTransform Transform = RootComponent->GetComponentTransform();
	TArray<FVector> Result;
	Result.reserve(Waypoints.size());
	for (const FVector& Point : Waypoints) Result.push_back(Transform.TransformPosition(Point));
	return Result;
}

FVector AVornLaneSpawner::GetSpawnForward() const
{
	const USceneComponent* RootComponent = GetRootComponent();
	const FVector Origin = RootComponent ? RootComponent->GetComponentLocation() : GetActorLocation();
	const TArray<FVector> Route = GetWorldWaypoints();
	if (Route.empty()) return RootComponent ? RootComponent->GetForwardVector() : GetActorForwardVector();
	FVector Delta = Route.front() - Origin;
	// Flattened so that a waypoint on higher or lower ground does not tilt the spawn rows or
	// shorten their spacing.
	Delta.Z = 0.0;
	return Delta.GetSafeNormal();
}

// Counting dead barracks too lets GetVeteranBonus tell a side whose barracks fell from one that
// had none.
int32 AVornLaneSpawner::CountBarracks(const UObject* WorldContext, EVornTeam InTeam, FName Lane)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return 0;
	int32 Count = 0;
	for (TActorIterator<AVornBarracks> It(World); It; ++It)
		if (It->GetTeam() == InTeam && (Lane.IsNone() || It->LaneName == Lane)) ++Count;
	return Count;
}

int32 AVornLaneSpawner::GetVeteranBonus() const
{
	const EVornTeam Enemy = VornTeamUtil::GetOpposingTeam(Team);
	if (Enemy == EVornTeam::None) return 0;
	const UWorld* World = GetWorld();
	// The whole side is tested before the lane, because a side with no live barracks would also
	// pass the lane test and earn only 4. The two bonuses do not add up.
	if (CountBarracks(this, Enemy, FName()) > 0 && VornUnitUtil::CountLiveBarracks(World, Enemy, FName()) == 0) return 8;
	if (CountBarracks(this, Enemy, LaneName) > 0 && VornUnitUtil::CountLiveBarracks(World, Enemy, LaneName) == 0) return 4;
	return 0;
}

void AVornLaneSpawner::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!HasAuthority()) return;
	const AVornGameState* GameState = AVornGameState::Get(this);
	if (GameState && GameState->GetPhase() == EVornMatchPhase::Ended)
	{
		// Creeps still waiting when the match ends are dropped, not released.
		SpawnQueue.clear();
		return;
	}
	if (bEnabled && GameState && GameState->IsMatchClockRunning() && GameState->GetMatchTime() >= NextWaveMatchTime)
	{
		const float Scheduled = NextWaveMatchTime;
		SpawnWave();
		// Counts from the scheduled time, not from the tick that noticed it, so delays do not pile
		// up. With a 30 s interval, a wave due at 60 but started at 60.08 still puts the next at
		// 90.
		NextWaveMatchTime = Scheduled + GetWaveInterval(Scheduled);
	}

	const UWorld* World = GetWorld();
	const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	if (SpawnQueue.empty() || Now < NextQueuedSpawnTime) return;
	// Copied, since erasing the front element would leave a reference to it invalid.
	const FVornQueuedCreep Creep = SpawnQueue.front();
	SpawnQueue.erase(SpawnQueue.begin());
	SpawnWaveCreep(Creep, FindQueuedSpawnLocation(GetSpawnForward()), GetWorldWaypoints());
	// Keeps the rhythm of the stagger without a burst after a hitch. With 0.5 s, a creep due at
	// 10.0 that leaves at 10.07 puts the next at 10.5; if it leaves at 12.0, the next is due at
	// 12.0 instead of in the past.
	NextQueuedSpawnTime = std::max(NextQueuedSpawnTime + UVornGameSettings::Get()->WaveSpawnStaggerSeconds, Now);
	VORN_LOG(LogVorn, VeryVerbose, "Onda: lane %s (%s) onda %d, saiu %s; faltam %d na fila", LaneName.ToString().c_str(),
		VornTeamUtil::GetTeamDisplayName(Team).c_str(), Creep.WaveIndex, IsUnitClass(Creep.CreepClass) ? Creep.CreepClass->GetName().c_str() : "None",
		static_cast<int32>(SpawnQueue.size()));
}

// Leaves NextWaveMatchTime alone, so a direct call adds an extra wave without moving the schedule.
// It still raises WaveIndex and advances the siege count.
void AVornLaneSpawner::SpawnWave()
{
	if (!HasAuthority()) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const float T = GetClampedMatchTime();
	const bool bPaced = IsPaced();
	WaveIndex += 1;

	bool bSiege = false;
	// With no valid siege class, neither the counter nor the unpaced siege time moves.
	if (IsUnitClass(SiegeClass))
	{
		if (bPaced)
		{
			// The small tolerance accepts a match time that float rounding left just under the
			// threshold.
			if (T + 0.0001f >= Settings->SiegeFirstSeconds)
			{
				// The first wave at or after a positive SiegeFirstSeconds brings a siege unit at
				// once. With 0 this branch is skipped and the first one waits a full period: with
				// a period of 3, it comes in the third wave.
				if (Settings->SiegeFirstSeconds > 0.f && SiegeWaveCounter == -1)
				{
					bSiege = true;
					SiegeWaveCounter = 0;
				}
				else
				{
					SiegeWaveCounter = std::max(SiegeWaveCounter, 0) + 1;
					// The period follows match time, latest stage first. A setting of 0 or less
					// counts as 1, a siege unit in every wave.
					const int32 Period = std::max(T >= Settings->SiegeEveryWaveStartSeconds ? 1
							: T >= Settings->SiegeMidStartSeconds                            ? Settings->SiegeEveryNWavesMid
																							 : Settings->SiegeEveryNWaves,
						1);
					// At least, not equal, because the period can shrink between waves: a count of
					// 3 must still trigger when the period has just dropped from 5 to 2.
					if (SiegeWaveCounter >= Period)
					{
						bSiege = true;
						SiegeWaveCounter = 0;
					}
				}
			}
		}
		else if (T >= NextSiegeMatchTime)
		{
			bSiege = true;
			// Moves one interval on from the scheduled time, so a late wave does not push back
			// later siege units.
			NextSiegeMatchTime += Settings->SiegeIntervalSeconds;
		}
	}
	// The test for a positive setting comes before the modulo, which would otherwise divide by
	// zero. WaveIndex is already raised, so the first wave counts as 1 and a setting of 3 picks
	// waves 3, 6, 9.
	const bool bDroneOperator =
		IsUnitClass(DroneOperatorClass) && Settings->DroneOperatorEveryNWaves > 0 && WaveIndex % Settings->DroneOperatorEveryNWaves == 0;

	// List order is both the release order of the queue and the fill order of the rows: melee in
	// front, then siege, ranged and drone operator.
	TArray<TSubclassOf<AVornUnitBase>> List;
	for (int32 Index = 0; Index < MeleePerWave; ++Index) List.push_back(MeleeClass);
	if (bSiege) List.push_back(SiegeClass);
	for (int32 Index = 0; Index < RangedPerWave; ++Index) List.push_back(RangedClass);
	if (bDroneOperator) List.push_back(DroneOperatorClass);
	// Unset or unsuitable classes go now, so they use up no stagger slot and leave no gap in a
	// row.
	std::erase_if(List, [](const TSubclassOf<AVornUnitBase>& Class) { return !IsUnitClass(Class); });

	const int32 Veteran = GetVeteranBonus();
	const int32 TimeBonus =
		bPaced && Settings->CreepLevelEverySeconds > 0.f && T > 0.f ? static_cast<int32>(std::floor(T / Settings->CreepLevelEverySeconds)) : 0;
	// The outer maximum keeps the level at 1 or more even if MaxLevel is set lower.
	const int32 Level = std::max(std::min(1 + TimeBonus + Veteran, Settings->MaxLevel), 1);
	float SpeedBonus = 0.f;
	if (bPaced && T >= Settings->CreepSpeedBonusStartSeconds && Settings->CreepSpeedBonusMaxSteps > 0)
	{
		// The first step counts from the start time itself. With a start of 600 and steps of 60 s,
		// 725 gives floor(125 / 60) + 1 = 3 steps.
		const int32 Steps = static_cast<int32>(std::floor((T - Settings->CreepSpeedBonusStartSeconds) / std::max(Settings->CreepSpeedBonusStepSeconds, 1.f))) + 1;
		SpeedBonus = static_cast<float>(std::min(Steps, Settings->CreepSpeedBonusMaxSteps)) * Settings->CreepSpeedBonusPerStep;
	}
	FVornQueuedCreep Entry;
	Entry.Level = Level;
	Entry.SpeedBonus = SpeedBonus;
	Entry.bVeteran = Veteran > 0;
	// Taken from the capped level, so the cap eats time levels before veteran ones. With a cap of
	// 10, 6 time levels and 8 veteran levels make 15, cut to 10, which leaves 1 time level.
	Entry.TimeLevels = std::max(0, Level - Veteran - 1);
	Entry.WaveIndex = WaveIndex;

	const float Stagger = Settings->WaveSpawnStaggerSeconds;
	if (Stagger > 0.f)
	{
		// Only an empty queue restarts the timer. If the last wave is still coming out, the new
		// one lines up behind it and the stagger carries on.
		if (SpawnQueue.empty()) NextQueuedSpawnTime = GetWorld() ? static_cast<float>(GetWorld()->GetTimeSeconds()) : 0.f;
		for (const TSubclassOf<AVornUnitBase>& Class : List)
		{
			Entry.CreepClass = Class;
			SpawnQueue.push_back(Entry);
		}
	}
	else
	{
		// Rows of three across the lane, the first at the spawner, further rows behind it.
		const USceneComponent* RootComponent = GetRootComponent();
		const FVector Origin = RootComponent ? RootComponent->GetComponentLocation() : GetActorLocation();
		const FVector Forward = GetSpawnForward();
		const FVector Right = FVector(-Forward.Y, Forward.X, 0.0).GetSafeNormal();
		const TArray<FVector> Route = GetWorldWaypoints();
		for (int32 Index = 0; Index < static_cast<int32>(List.size()); ++Index)
		{
			Entry.CreepClass = List[Index];
			// Index 4 gives column 0 and row 1: straight behind the spawner by one spread.
			const FVector Location = Origin + Right * (static_cast<double>(Index % 3 - 1) * SpawnSpread) -
				Forward * (static_cast<double>(Index / 3) * SpawnSpread) + SpawnLift;
			SpawnWaveCreep(Entry, Location, Route);
		}
	}

	const FString Placement = Stagger > 0.f ? Printf("em fila de %.2f s", Stagger) : FString("em bloco");
	VORN_LOG(LogVorn, Verbose,
		"Lane %s (%s): onda %d aos %s, nivel %d (tempo +%d, veteranas +%d), %d tropa(s)%s%s, velocidade +%.0f, %s; proxima em %.0f s",
		LaneName.ToString().c_str(), VornTeamUtil::GetTeamDisplayName(Team).c_str(), WaveIndex, ClockText(T).c_str(), Level, TimeBonus,
		Veteran, static_cast<int32>(List.size()), bSiege ? " com blindado" : "", bDroneOperator ? " com operador de drone" : "", SpeedBonus,
		Placement.c_str(), GetWaveInterval(T));
}

FVector AVornLaneSpawner::FindQueuedSpawnLocation(const FVector& Forward) const
{
	const USceneComponent* RootComponent = GetRootComponent();
	const FVector Origin = RootComponent ? RootComponent->GetComponentLocation() : GetActorLocation();
	const FVector Right = FVector::CrossProduct(FVector(0.0, 0.0, 1.0), Forward).GetSafeNormal();
	TArray<FVector> Taken;
	if (const UWorld* World = GetWorld())
		for (TActorIterator<AVornUnitBase> It(World); It; ++It)
		{
			const AVornUnitBase* Unit = *It;
			if (!Unit->IsAlive() || Unit->IsStructure()) continue;
			// The farthest offset is 2 spreads out and blocking reaches 0.6 more, so units beyond
			// 3 spreads cannot matter. Units of both sides count.
			if (FVector::Dist2D(Unit->GetActorLocation(), Origin) <= 3.0 * SpawnSpread) Taken.push_back(Unit->GetActorLocation());
		}
	for (const auto& Offset : QueueOffsets)
	{
		const FVector Candidate = Origin + Forward * (static_cast<double>(Offset[0]) * SpawnSpread) +
			Right * (static_cast<double>(Offset[1]) * SpawnSpread) + SpawnLift;
		// At a spread of 130 a spot is blocked within 78 units, so a creep standing on the
		// neighbouring spot, 130 away, does not block it.
		const bool bFree = std::none_of(Taken.begin(), Taken.end(),
			[&](const FVector& Other) { return FVector::Dist2D(Other, Candidate) < 0.6 * SpawnSpread; });
		if (bFree) return Candidate;
	}
	// With all eight spots taken the creep still comes out at the spawner, so a crowd cannot stall
	// the queue.
	return Origin + SpawnLift;
}

// A creep that fails to spawn is not put back in the queue.
void AVornLaneSpawner::SpawnWaveCreep(const FVornQueuedCreep& Creep, const FVector& Location, const TArray<FVector>& Route)
{
	if (!AVornGameMode::Get(this) || !IsUnitClass(Creep.CreepClass)) return;
	FRotator Rotation = GetActorRotation();
	if (!Route.empty())
	{
		FVector Facing = Route.front() - Location;
		Facing.Z = 0.0;
		// Only the yaw is used, so the creep stands upright. Directly over the waypoint there is
		// no direction to take, and the spawner's rotation stays.
		if (!Facing.IsNearlyZero()) Rotation = FRotator(0.0, Facing.Rotation().Yaw, 0.0);
	}
	AVornUnitBase* Unit = AVornGameMode::SpawnUnit(this, Creep.CreepClass, FTransform(Rotation, Location), Team, nullptr, Creep.Level);
	UVornOrderComponent* Orders = Unit ? Unit->GetOrderComponent() : nullptr;
	if (!Orders) return;
	if (Creep.SpeedBonus > 0.f) Unit->AddBonusMoveSpeed(Creep.SpeedBonus);
	if (Creep.TimeLevels > 0)
	{
		const float Scale = std::clamp(UVornGameSettings::Get()->CreepTimeLevelDamageScale, 0.f, 1.f);
		// Scale is at most 1, so this bonus is zero or negative and takes back part of the damage
		// from time levels. With 4 levels, 5 damage per level and a scale of 0.4 it adds 4 * 5 *
		// -0.6 = -12. Veteran levels are not reduced.
		Unit->AddBonusAttackDamage(static_cast<float>(Creep.TimeLevels) * Unit->Stats.DamagePerLevel * (Scale - 1.f));
	}
	if (Creep.bVeteran)
		VORN_LOG(LogVorn, Verbose, "Tropa veterana %s (%s, lane %s) nivel %d: vida %.0f, dano %.0f, armadura %.2f, ouro %d, XP %.0f",
			Unit->GetName().c_str(), VornTeamUtil::GetTeamDisplayName(Team).c_str(), LaneName.ToString().c_str(), Creep.Level,
			Unit->GetMaxHealth(), Unit->GetAttackDamage(), Unit->GetArmor(), Unit->GetGoldBounty(), Unit->GetXPBounty());
	else
		VORN_LOG(LogVorn, VeryVerbose, "Tropa %s (%s, lane %s) nivel %d: vida %.0f, dano %.0f, velocidade %.0f", Unit->GetName().c_str(),
			VornTeamUtil::GetTeamDisplayName(Team).c_str(), LaneName.ToString().c_str(), Creep.Level, Unit->GetMaxHealth(),
			Unit->GetAttackDamage(), Unit->Stats.MoveSpeed);

	// The first waypoint is issued unqueued and the rest queued, so that the route is walked in
	// order. An empty route issues no order.
	bool bQueue = false;
	for (const FVector& Point : Route)
	{
		FVornOrder Order;
		Order.Type = EVornOrderType::AttackMove;
		Order.TargetLocation = Point;
		Orders->IssueOrder(Order, bQueue);
		bQueue = true;
	}
}
