// Cost of the collision scene as the unit count grows: one sphere overlap among many units, and a frame
// of many characters walking on the terrain among each other.
#include "Engine/Assets/Landscape.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/Character.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/World/World.h"

#include <benchmark/benchmark.h>

namespace
{
	// Times two uses of the collision scene on a hilly landscape: sphere queries around units that
	// stand still, and whole frames of characters walking to random goals. Both build the terrain
	// with MakeBattlefield first, because SpawnUnits reads its heights to place the units. Each
	// benchmark draws positions and goals from its own fixed-seed stream, so the order of the
	// draws decides the layout.
	constexpr float FrameSeconds = 1.f / 30.f;
	// A battlefield of 16,000 x 16,000 units with gentle hills.
	constexpr double HalfExtent = 8000.0;

	UWorld* MakeBattlefield()
	{
		UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, "CollisionBenchmarkWorld");
		FHeightField Field;
		Field.CellSize = 250.0;
		// 65 height samples a side enclose 64 cells, and 64 x 250 = 16,000, twice HalfExtent.
		// Change the three together or the terrain no longer matches the spawn area.
		Field.Columns = Field.Rows = 65;
		Field.Origin = FVector(-HalfExtent, -HalfExtent, 0);
		Field.DefaultMaterial = FName("Dirt");
		Field.Heights.resize(static_cast<size_t>(Field.Columns) * Field.Rows);
		// Heights are stored row by row, so row 1, column 2 is entry 1 x 65 + 2 = 67. They stay
		// within 60 units of zero.
		for (int32 Row = 0; Row < Field.Rows; ++Row)
			for (int32 Column = 0; Column < Field.Columns; ++Column)
				Field.Heights[static_cast<size_t>(Row) * Field.Columns + Column] = static_cast<float>(60.0 * std::sin(Column * 0.3) * std::cos(Row * 0.2));
		FActorSpawnParameters Parameters;
		// Construction is deferred so that the landscape already has its height field when
		// FinishSpawning completes it.
		Parameters.bDeferConstruction = true;
		ALandscape* Landscape = World->SpawnActor<ALandscape>(FTransform::Identity, Parameters);
		Landscape->SetHeightField(std::move(Field));
		Landscape->FinishSpawning(FTransform::Identity);
		World->BeginPlay();
		return World;
	}

	TArray<ACharacter*> SpawnUnits(UWorld* World, int32 Count, FRandomStream& Stream)
	{
		const ALandscape* Landscape = ALandscape::FindLandscape(World);
		TArray<ACharacter*> Units;
		for (int32 I = 0; I < Count; ++I)
		{
			// The margin of 500 keeps units within 7,500 of the centre on both axes, away from the
			// terrain's edge. Spacing is not checked, so units may start overlapped.
			const double X = Stream.FRandRange(-HalfExtent + 500, HalfExtent - 500), Y = Stream.FRandRange(-HalfExtent + 500, HalfExtent - 500);
			// With a half height of 90, the capsule's bottom starts 2 units above the ground.
			ACharacter* Unit = World->SpawnActor<ACharacter>(FVector(X, Y, Landscape->GetHeightAt(X, Y) + 92.0));
			Unit->GetCapsuleComponent()->SetCapsuleSize(40.f, 90.f);
			Units.push_back(Unit);
		}
		return Units;
	}

	// One overlap of radius 1,000 among 1,000 units, the way a unit looks for enemies around it.
	void BM_CollisionOverlapRadius1000Among1000Units(benchmark::State& State)
	{
		UWorld* World = MakeBattlefield();
		FRandomStream Stream(11);
		const TArray<ACharacter*> Units = SpawnUnits(World, static_cast<int32>(State.range(0)), Stream);
		World->Tick(FrameSeconds);
		TArray<FOverlapResult> Overlaps;
		int64 Found = 0;
		size_t Next = 0;
		for (auto _ : State)
		{
			// Each query moves on to the next unit, so crowded and sparse spots both count. The
			// modulo needs at least one unit.
			const FVector Centre = Units[Next++ % Units.size()]->GetActorLocation();
			World->OverlapMultiByObjectType(Overlaps, Centre, FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn), FCollisionShape::MakeSphere(1000));
			Found += static_cast<int64>(Overlaps.size());
		}
		// Average hits per query. By density, 1,000 units on 15,000 x 15,000 give roughly 14 in a
		// circle of radius 1,000.
		State.counters["UnitsFound"] = benchmark::Counter(static_cast<double>(Found), benchmark::Counter::kAvgIterations);
		World->DestroyWorld();
	}
	BENCHMARK(BM_CollisionOverlapRadius1000Among1000Units)->Arg(1000)->Unit(benchmark::kMicrosecond);

	// One world frame in which every character walks toward its own goal across the hills.
	void BM_CollisionFrameOfWalkingCharacters(benchmark::State& State)
	{
		UWorld* World = MakeBattlefield();
		FRandomStream Stream(12);
		const TArray<ACharacter*> Units = SpawnUnits(World, static_cast<int32>(State.range(0)), Stream);
		TArray<FVector> Goals;
		for (size_t I = 0; I < Units.size(); ++I)
			Goals.emplace_back(Stream.FRandRange(-HalfExtent + 500, HalfExtent - 500), Stream.FRandRange(-HalfExtent + 500, HalfExtent - 500), 0.0);
		for (auto _ : State)
		{
			for (size_t I = 0; I < Units.size(); ++I)
			{
				FVector ToGoal = Goals[I] - Units[I]->GetActorLocation();
				// Goals lie at height 0 while units stand on hills, so only the horizontal
				// direction counts.
				ToGoal.Z = 0.0;
				// 600 units a second is 20 a frame, so a walker cannot step over the 200 unit
				// radius. The new goal steers from the next frame on, as ToGoal is already
				// computed.
				if (ToGoal.Size2D() < 200.0)
					Goals[I] = FVector(Stream.FRandRange(-HalfExtent + 500, HalfExtent - 500), Stream.FRandRange(-HalfExtent + 500, HalfExtent - 500), 0.0);
				Units[I]->GetCharacterMovement()->RequestDirectMove(ToGoal.GetSafeNormal() * 600.0, false);
			}
			World->Tick(FrameSeconds);
		}
		State.SetItemsProcessed(State.iterations() * static_cast<int64>(Units.size()));
		World->DestroyWorld();
	}
	BENCHMARK(BM_CollisionFrameOfWalkingCharacters)->Arg(300)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
