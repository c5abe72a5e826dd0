// The lane waves: the paced schedule and its siege units checked against a simple model of the rules,
// the wave's make-up, levels from match time and fallen barracks, the speed bonus, the block and queue
// placement, and the unpaced rules.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Map/VornLaneSpawner.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornLaneCreep.h"
#include "Korvandrel/Units/VornLaneCreepDroneOperator.h"
#include "Korvandrel/Units/VornLaneCreepRanged.h"
#include "Korvandrel/Units/VornLaneCreepSiege.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <cstdio>

namespace
{
	// Runs a lane spawner in a test world and judges it by two kinds of evidence. The scheduled
	// tests start the match clock, advance it, and turn the verbose log back into FWaveLine
	// records through ReadWaves, to compare with a model or a formula. The others mostly call
	// SpawnWave by hand and look at the queue, the units that came out or the spots chosen for
	// them. Settings on the spawner must be changed before the clock advances or a wave is
	// spawned.
	struct FWaveLine
	{
		// Counts from 1, as the log does, so wave N sits at N - 1 in the arrays.
		int32 Index = 0;
		int32 Seconds = 0;
		int32 Level = 0;
		bool bSiege = false;
	};

	// The waves the verbose log reported, in order.
	TArray<FWaveLine> ReadWaves(const FVornTestLogSink& Log, int32 Count)
	{
		TArray<FWaveLine> Waves;
		// Count is only an upper limit: reading ends at the first wave number absent from the log,
		// so a gap shortens the list and fails the size check in the caller.
		for (int32 Index = 1; Index <= Count; ++Index)
		{
			// The text after the number keeps "onda 1" from also matching "onda 19".
			const FString Line = Log.Find(Printf("Lane Estrada (Oeste): onda %d aos ", Index));
			// This check must come before the parsing, which offsets into the line by the position
			// of " aos ".
			if (Line.empty()) break;
			FWaveLine Wave;
			int32 Minutes = 0, Seconds = 0;
			// For " aos 9:00, nivel 4" this yields 9, 0 and 4, and the time becomes 9 * 60 + 0 =
			// 540 s.
			std::sscanf(Line.c_str() + Line.find(" aos "), " aos %d:%d, nivel %d", &Minutes, &Seconds, &Wave.Level);
			Wave.Index = Index;
			Wave.Seconds = Minutes * 60 + Seconds;
			Wave.bSiege = Line.find(" com blindado") != FString::npos;
			Waves.push_back(Wave);
		}
		return Waves;
	}
}

class VornLaneSpawner : public FVornTestWorld
{
protected:
	AVornLaneSpawner* AddSpawner(const FVector& Location = FVector::ZeroVector)
	{
		// Both waypoints lie along +X, which fixes the lane's forward direction for the placement
		// checks.
		AVornLaneSpawner* Spawner = World->SpawnActor<AVornLaneSpawner>(Location);
		Spawner->Waypoints = {FVector(3000.0, 0.0, 0.0), FVector(6000.0, 0.0, 0.0)};
		return Spawner;
	}

	AVornBarracks* AddBarracks(EVornTeam Team, FName Lane)
	{
		const FTransform Where(FVector(-5000.0, 0.0, 0.0));
		// Spawning is deferred so that the side and lane name are already set when FinishSpawning
		// completes the actor.
		AVornBarracks* Barracks = World->SpawnActorDeferred<AVornBarracks>(AVornBarracks::StaticClass(), Where);
		Barracks->SetTeam(Team);
		Barracks->LaneName = Lane;
		Barracks->FinishSpawning(Where);
		return Barracks;
	}
};

TEST_F(VornLaneSpawner, PacedWavesAndSiegeUnitsFollowTheSchedule)
{
	AVornLaneSpawner* Spawner = AddSpawner();
	// Only siege units come out, so the long run stays light.
	Spawner->MeleePerWave = 0;
	Spawner->RangedPerWave = 0;
	Spawner->DroneOperatorClass = nullptr;
	GameState->StartMatchClock(0.f);
	Advance(1900.0, 0.5f);

	// The model: the interval chosen by the scheduled time; a siege unit in the first wave from 300 s,
	// then every 3rd wave, every 2nd from 840 s, every wave from 1500 s.
	TArray<FWaveLine> Expected;
	// -1 means no siege unit has come yet; from then on it counts the waves since the last one.
	int32 Counter = -1;
	// The step depends on the time of the wave just modelled: 30 s up to the wave at 840 s, then
	// 25 s (865, 890, ... 1815), then 20 s up to 1895 s.
	for (float T = 0.f; T <= 1900.f; T += T >= 1800.f ? 20.f : T >= 840.f ? 25.f : 30.f)
	{
		FWaveLine Wave;
		Wave.Index = static_cast<int32>(Expected.size()) + 1;
		Wave.Seconds = static_cast<int32>(T);
		// One level per full 180 s: a wave at 540 s has level 1 + 3 = 4. The cap of 30 is not
		// reached in this run, whose last wave has level 11.
		Wave.Level = std::min(1 + static_cast<int32>(T / 180.f), 30);
		if (T >= 300.f)
		{
			if (Counter == -1)
				Wave.bSiege = true, Counter = 0;
			else if (++Counter >= (T >= 1500.f ? 1 : T >= 840.f ? 2 : 3))
				Wave.bSiege = true, Counter = 0;
		}
		Expected.push_back(Wave);
	}
	// The limit of 200 is well above the 72 waves the model gives, so surplus waves would show up
	// in the size comparison.
	const TArray<FWaveLine> Waves = ReadWaves(Log, 200);
	ASSERT_EQ(Waves.size(), Expected.size());
	for (size_t Index = 0; Index < Waves.size(); ++Index)
	{
		EXPECT_EQ(Waves[Index].Seconds, Expected[Index].Seconds) << "wave " << Index + 1;
		EXPECT_EQ(Waves[Index].bSiege, Expected[Index].bSiege) << "wave " << Index + 1;
		EXPECT_EQ(Waves[Index].Level, Expected[Index].Level) << "wave " << Index + 1;
	}
	// Spot checks of the published numbers.
	EXPECT_EQ(Waves[10].Seconds, 300);
	EXPECT_TRUE(Waves[10].bSiege) << "wave 11 at 300 s brings the first siege unit";
	EXPECT_EQ(Waves[29].Seconds, 865);
	EXPECT_TRUE(Log.Contains("onda 19 aos 9:00, nivel 4 (tempo +3, veteranas +0)"));
	EXPECT_TRUE(Log.Contains("velocidade +100"));
}

TEST_F(VornLaneSpawner, AWaveQueuesMeleeThenSiegeThenRangedThenTheDroneOperator)
{
	AVornLaneSpawner* Spawner = AddSpawner();
	// The waves are called by hand without starting the match clock, so they are of level 1 and
	// hold no siege unit.
	Spawner->SpawnWave();
	Spawner->SpawnWave();
	Spawner->SpawnWave();
	const TArray<FVornQueuedCreep>& Queue = Spawner->GetSpawnQueue();
	// Each wave queues three melee creeps and one ranged; the third adds a drone operator. The
	// third wave therefore fills places 8 to 12, with the operator last.
	ASSERT_EQ(Queue.size(), 4u + 4u + 5u);
	EXPECT_EQ(Queue[0].CreepClass.Get(), AVornLaneCreep::StaticClass());
	EXPECT_EQ(Queue[3].CreepClass.Get(), AVornLaneCreepRanged::StaticClass());
	EXPECT_EQ(Queue[12].CreepClass.Get(), AVornLaneCreepDroneOperator::StaticClass()) << "every third wave";
	EXPECT_EQ(Queue[12].WaveIndex, 3);
	EXPECT_EQ(Queue[0].Level, 1);

	// The queue lets one creep out per stagger, each walking the lane.
	Advance(0.25);
	int32 Creeps = 0;
	for (TActorIterator<AVornUnitBase> It(World); It; ++It) ++Creeps;
	EXPECT_EQ(Creeps, 1);
	// This makes 1.25 s in all: past the second creep at about 0.792 s but short of the third at
	// about 1.584 s.
	Advance(1.0);
	Creeps = 0;
	for (TActorIterator<AVornUnitBase> It(World); It; ++It)
	{
		++Creeps;
		EXPECT_EQ(It->GetTeam(), EVornTeam::West);
	}
	EXPECT_EQ(Creeps, 2) << "0.792 s apart";
}

TEST_F(VornLaneSpawner, FallenEnemyBarracksMakeVeterans)
{
	AVornLaneSpawner* Spawner = AddSpawner();
	Spawner->MeleePerWave = 1;
	Spawner->RangedPerWave = 0;
	EXPECT_EQ(AVornLaneSpawner::CountBarracks(World, EVornTeam::East, FName()), 0);
	Spawner->SpawnWave();
	EXPECT_EQ(Spawner->GetSpawnQueue().back().Level, 1) << "no enemy barracks: no veterans";

	// The spawner is West's, so these East barracks are the enemy ones whose fall raises its
	// levels.
	AVornBarracks* Road = AddBarracks(EVornTeam::East, "Estrada");
	AVornBarracks* Top = AddBarracks(EVornTeam::East, "Topo");
	GameState->StartMatchClock(0.f);
	// 200 s holds one full 180 s step, the single time level in the sums below.
	Advance(200.0, 0.5f);
	Road->Die(nullptr);
	Spawner->SpawnWave();
	const FVornQueuedCreep Lane = Spawner->GetSpawnQueue().back();
	EXPECT_EQ(Lane.Level, 6) << "1 + one time level + 4 for the lane";
	EXPECT_TRUE(Lane.bVeteran);
	EXPECT_EQ(Lane.TimeLevels, 1);
	EXPECT_EQ(AVornLaneSpawner::CountBarracks(World, EVornTeam::East, "Estrada"), 1) << "dead barracks still count";

	// With the other lane's barracks down as well, the veteran bonus is 8 and the level 10.
	Top->Die(nullptr);
	Spawner->SpawnWave();
	EXPECT_EQ(Spawner->GetSpawnQueue().back().Level, 1 + 1 + 8);
}

TEST_F(VornLaneSpawner, WithoutStaggerAWaveStandsInRowsOfThree)
{
	// Without a stagger the whole wave stands in the world when SpawnWave returns, so the places
	// are read without advancing time.
	Settings()->WaveSpawnStaggerSeconds = 0.f;
	AVornLaneSpawner* Spawner = AddSpawner();
	// Six melee creeps and the one ranged make seven, filling rows of three, three and one.
	Spawner->MeleePerWave = 6;
	Spawner->DroneOperatorClass = nullptr;
	Spawner->SpawnWave();
	TArray<FVector> Places;
	for (TActorIterator<AVornUnitBase> It(World); It; ++It) Places.push_back(It->GetActorLocation());
	ASSERT_EQ(Places.size(), 7u);
	// Forward is +X toward the first waypoint, right is +Y.
	EXPECT_NEAR(Places[0].Y, -130.0, 1.0);
	EXPECT_NEAR(Places[2].Y, 130.0, 1.0);
	EXPECT_NEAR(Places[3].X, -130.0, 1.0);
	// Creep 6 opens the third row: 6 / 3 = 2 rows back at 130 each gives X -260, and the first
	// column gives Y -130.
	EXPECT_NEAR(Places[6].X, -260.0, 1.0);
	EXPECT_NEAR(Places[6].Y, -130.0, 1.0);
	EXPECT_TRUE(Log.Contains("em bloco"));
}

TEST_F(VornLaneSpawner, AQueuedCreepTakesTheFirstFreeSpot)
{
	AVornLaneSpawner* Spawner = AddSpawner();
	const FVector Forward(1.0, 0.0, 0.0);
	// On free ground the spot is the spawner's own position, raised by 100.
	EXPECT_NEAR(Spawner->FindQueuedSpawnLocation(Forward).Z, 100.0, 1e-6);
	// These two block the spawner's own spot and the first one to its right, which pushes the
	// search to the left side.
	SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(0.0, 0.0, 0.0));
	SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(0.0, 130.0, 0.0));
	const FVector Spot = Spawner->FindQueuedSpawnLocation(Forward);
	EXPECT_NEAR(Spot.X, 0.0, 1e-6);
	EXPECT_NEAR(Spot.Y, -130.0, 1e-6) << "(0, -1) is the first offset clear of both";

	// Together with the two units above, these six occupy every offset the search tries.
	for (const FVector& Taken : {FVector(0.0, -130.0, 0.0), FVector(-130.0, 0.0, 0.0), FVector(-130.0, 130.0, 0.0), FVector(-130.0, -130.0, 0.0),
			 FVector(0.0, 260.0, 0.0), FVector(0.0, -260.0, 0.0)})
		SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, Taken);
	// The search returns a spot even when all are blocked, so a crowded lane does not hold the
	// queue back.
	const FVector Crowded = Spawner->FindQueuedSpawnLocation(Forward);
	EXPECT_NEAR(Crowded.X, 0.0, 1e-6);
	EXPECT_NEAR(Crowded.Y, 0.0, 1e-6) << "with every offset taken it comes out at the spawner";
}

TEST_F(VornLaneSpawner, UnpacedWavesComeEvery30SecondsWithASiegeUnitEvery300)
{
	Settings()->bQivWavePacing = false;
	AVornLaneSpawner* Spawner = AddSpawner();
	Spawner->MeleePerWave = 0;
	Spawner->RangedPerWave = 0;
	Spawner->DroneOperatorClass = nullptr;
	GameState->StartMatchClock(0.f);
	Advance(1000.0, 0.5f);
	const TArray<FWaveLine> Waves = ReadWaves(Log, 100);
	// Waves at 0, 30, ... 990 s make 34 within the 1000 s.
	ASSERT_EQ(Waves.size(), 34u);
	for (const FWaveLine& Wave : Waves)
	{
		EXPECT_EQ(Wave.Seconds, (Wave.Index - 1) * 30);
		EXPECT_EQ(Wave.Level, 1) << "no time levels";
		// Siege units fall on 300, 600 and 900 s, which are waves 11, 21 and 31.
		EXPECT_EQ(Wave.bSiege, Wave.Seconds >= 300 && Wave.Seconds % 300 == 0) << Wave.Seconds;
	}
	// At this time the paced schedule would already be down to 20 s.
	EXPECT_EQ(Spawner->GetWaveInterval(1900.f), 30.f);
}
