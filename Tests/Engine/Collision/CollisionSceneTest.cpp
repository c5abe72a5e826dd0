// The collision scene on the test arena: terrain and its physical materials, overlaps and sweeps against
// shapes, channels and object types, starts inside, bad input, and shapes that move.
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Assets/AssetsTestContent.h"
#include "Engine/Assets/WaterBody.h"
#include "Engine/Collision/CollisionGeometry.h"
#include "Engine/Collision/CollisionSceneTypes.h"
#include "Engine/Collision/ConvexPrimitive.h"
#include "Engine/Collision/PhysicalMaterial.h"
#include "Engine/Core/RandomStream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The game's kind of ground material, as its own subclass.
class UCollisionTestGroundMaterial : public UPhysicalMaterial
{
	VORN_CLASS(UCollisionTestGroundMaterial, UPhysicalMaterial)
};
VORN_IMPLEMENT_CLASS(UCollisionTestGroundMaterial)

namespace
{
	const FVector Up(0, 0, 1);

	FCollisionQueryParams GroundParams()
	{
		FCollisionQueryParams Params(FName("TerrainSpeed"));
		Params.bReturnPhysicalMaterial = true;
		return Params;
	}

	TArray<const UPrimitiveComponent*> ComponentsOf(const TArray<FOverlapResult>& Overlaps)
	{
		TArray<const UPrimitiveComponent*> Result;
		for (const FOverlapResult& Overlap : Overlaps) Result.push_back(Overlap.GetComponent());
		std::sort(Result.begin(), Result.end());
		return Result;
	}

	// Heights for every vertex of the arena's grid, drawn between Low and High.
	TArray<float> RandomArenaHeights(FRandomStream& Stream, double Low, double High)
	{
		TArray<float> Heights(17 * 17);
		for (float& H : Heights) H = static_cast<float>(Stream.FRandRange(Low, High));
		return Heights;
	}

	AActor* FindActor(UWorld* World, const char* Name)
	{
		for (AActor* Actor : World->GetActorListForIteration())
			if (Actor && Actor->GetFName() == FName(Name)) return Actor;
		return nullptr;
	}
}

using CollisionTrace = FCollisionTestWorld;
using CollisionOverlap = FCollisionTestWorld;
using CollisionSweep = FCollisionTestWorld;
using CollisionChannels = FCollisionTestWorld;
using CollisionBadInput = FCollisionTestWorld;
using CollisionGrid = FCollisionTestWorld;

TEST_F(CollisionTrace, GroundTracesReportThePhysicalMaterialOfThePlaceHit)
{
	MakeArena();
	// A pond of 400 x 400 at height 20 over the dirt, and the game's own material for mud.
	AWaterBody* Water = World->SpawnActor<AWaterBody>(FTransform(FRotator::ZeroRotator, FVector(1500, -1500, 20), FVector(4, 4, 1)));
	ASSERT_TRUE(Water);
	UCollisionTestGroundMaterial* Mud = NewObject<UCollisionTestGroundMaterial>(nullptr, nullptr, FName("PM_Mud"));
	Scene->SetPhysicalMaterial(FName("Mud"), Mud);

	struct FCase
	{
		double X, Y;
		const char* Material;
		double Z;
		bool bWater;
	};
	const FCase Cases[] = {
		{1000, -300, "Dirt", 0, false},
		{0, 1000, "PM_Mud", 0, false},
		// The mud patch's edges belong to it.
		{-500, 750, "PM_Mud", 0, false},
		{500, 1500, "PM_Mud", 0, false},
		{501, 1000, "Dirt", 0, false},
		{1500, -1500, "Water", 20, true},
		{1699, -1301, "Water", 20, true},
		{1705, -1500, "Dirt", 0, false},
	};
	for (const FCase& C : Cases)
	{
		FHitResult Hit;
		ASSERT_TRUE(World->LineTraceSingleByObjectType(Hit, FVector(C.X, C.Y, 150), FVector(C.X, C.Y, -300),
			FCollisionObjectQueryParams(ECC_WorldStatic), GroundParams()))
			<< C.X << ", " << C.Y;
		EXPECT_TRUE(Hit.bBlockingHit);
		EXPECT_NEAR(Hit.ImpactPoint.Z, C.Z, 1e-6) << C.X << ", " << C.Y;
		EXPECT_TRUE(Hit.ImpactNormal.Equals(Up, 1e-9));
		ASSERT_TRUE(Hit.GetPhysMaterial()) << C.X << ", " << C.Y;
		EXPECT_EQ(Hit.GetPhysMaterial()->GetFName(), FName(C.Material)) << C.X << ", " << C.Y;
		EXPECT_EQ(Hit.GetActor(), C.bWater ? static_cast<AActor*>(Water) : static_cast<AActor*>(GetLandscape()));
		EXPECT_EQ(Hit.GetComponent(), nullptr);
		EXPECT_NEAR(Hit.Distance, 150 - C.Z, 1e-4);
	}
	FHitResult Hit;
	ASSERT_TRUE(World->LineTraceSingleByObjectType(Hit, FVector(0, 1000, 150), FVector(0, 1000, -300), FCollisionObjectQueryParams(ECC_WorldStatic), GroundParams()));
	EXPECT_EQ(Hit.GetPhysMaterial(), Mud);
	// The terrain cell is the hit's item: column 8, row 12 of the 16 x 16 cells.
	EXPECT_EQ(Hit.Item, 12 * 16 + 8);

	// Only asked-for materials are returned; pawns wade through water; nothing off the map or from below.
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, FVector(1500, -1500, 150), FVector(1500, -1500, -300), ECC_Pawn));
	EXPECT_EQ(Hit.GetActor(), GetLandscape());
	EXPECT_EQ(Hit.GetPhysMaterial(), nullptr);
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, FVector(3000, 0, 150), FVector(3000, 0, -300), ECC_Visibility));
	EXPECT_FALSE(World->LineTraceTestByChannel(FVector(1000, -1000, -100), FVector(1000, -1000, 100), ECC_Visibility));
	Mud->MarkAsGarbage();
}

TEST(CollisionMaterials, MapSurfaceNamesFindTheirPhysicalMaterialAssets)
{
	FAssetsTestContent Content("CollisionMaterials");
	Content.Write("PhysicalMaterials/PM_Mud.json",
		R"({"Class": "CollisionTestGroundMaterial", "Properties": {"SurfaceType": "SurfaceType3", "Friction": 0.4}})");
	Content.Write("Maps/L_Ground.json", R"({"Terrain": {"Origin": [0, 0, 0], "CellSize": 100, "Columns": 3, "Rows": 3, "Material": "Gravel",
		"Regions": [{"Material": "Mud", "Min": [0, 0], "Max": [100, 200]}]}})");
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("CollisionMaterialsWorld"));
	ASSERT_TRUE(FMapLoader::LoadMap(World, "L_Ground"));
	auto MaterialAt = [&](double X, double Y) -> UPhysicalMaterial* {
		FHitResult Hit;
		if (!World->LineTraceSingleByChannel(Hit, FVector(X, Y, 100), FVector(X, Y, -100), ECC_Visibility, GroundParams())) return nullptr;
		return Hit.GetPhysMaterial();
	};
	UPhysicalMaterial* Mud = MaterialAt(50, 50);
	ASSERT_TRUE(Cast<UCollisionTestGroundMaterial>(Mud));
	EXPECT_EQ(Mud->SurfaceType, SurfaceType3);
	EXPECT_FLOAT_EQ(Mud->Friction, 0.4f);
	EXPECT_EQ(MaterialAt(50, 150), Mud);
	// A name without an asset still gives a material of that name, the same one every time.
	UPhysicalMaterial* Gravel = MaterialAt(150, 50);
	ASSERT_TRUE(Gravel);
	EXPECT_EQ(Gravel->GetClass(), UPhysicalMaterial::StaticClass());
	EXPECT_EQ(Gravel->GetFName(), FName("Gravel"));
	EXPECT_EQ(MaterialAt(180, 180), Gravel);
	EXPECT_EQ(UPhysicalMaterial::DetermineSurfaceType(Gravel), SurfaceType_Default);
	World->DestroyWorld();
}

TEST_F(CollisionTrace, LinesMeetUnevenTerrainOnTheHeightFieldsTriangles)
{
	MakeArena();
	FRandomStream Stream(7);
	SetTerrainHeights(RandomArenaHeights(Stream, -150.0, 250.0));
	const FHeightField& Field = GetLandscape()->GetHeightField();

	for (int32 I = 0; I < 200; ++I)
	{
		const FVector Start(Stream.FRandRange(-1990.0, 1990.0), Stream.FRandRange(-1990.0, 1990.0), 600.0);
		// Straight down and slanting rays alike.
		const FVector End = I % 2 == 0 ? FVector(Start.X, Start.Y, -600.0)
										 : FVector(std::clamp(Start.X + Stream.FRandRange(-800.0, 800.0), -1999.0, 1999.0),
											   std::clamp(Start.Y + Stream.FRandRange(-800.0, 800.0), -1999.0, 1999.0), -600.0);
		FHitResult Hit;
		ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility)) << I;
		EXPECT_NEAR(Hit.ImpactPoint.Z, Field.GetHeightAt(Hit.ImpactPoint.X, Hit.ImpactPoint.Y), 1e-6) << I;
		EXPECT_TRUE(Hit.ImpactNormal.Equals(Field.GetNormalAt(Hit.ImpactPoint.X, Hit.ImpactPoint.Y), 1e-3) ||
			// Exactly on a crease the neighbouring triangle may answer.
			std::fabs(Hit.ImpactPoint.X - Hit.ImpactPoint.Y - (Field.Origin.X - Field.Origin.Y)) < 1e-3)
			<< I;
		// The first crossing: every point of the ray before the hit is above the ground.
		for (int32 S = 1; S < 40; ++S)
		{
			const FVector P = Start + (Hit.ImpactPoint - Start) * (S / 40.0);
			ASSERT_GT(P.Z, Field.GetHeightAt(P.X, P.Y) - 1e-6) << I << " sample " << S;
		}
	}
}

TEST_F(CollisionOverlap, FindsExactlyTheShapesTheQueryTouches)
{
	MakeArena();
	USphereComponent* A = AddSphere(FVector(1000, 0, 100), 50);
	UCapsuleComponent* B = AddCapsule(FVector(1300, 0, 92), 40, 90);
	UBoxComponent* C = AddBox(FVector(1000, 400, 50), FVector(50, 50, 50));
	UBoxComponent* D = AddBox(FVector(1400, 400, 50), FVector(200, 20, 50), FRotator(0, 45, 0));
	USphereComponent* E = AddSphere(FVector(1000, 0, 600), 30);
	const double Diagonal = 100 * std::sqrt(0.5);

	struct FCase
	{
		const char* What;
		FCollisionShape Shape;
		FVector Position;
		FRotator Rotation;
		TArray<const UPrimitiveComponent*> Expected;
	};
	const FCase Cases[] = {
		{"sphere near A only", FCollisionShape::MakeSphere(120), FVector(1100, 0, 100), FRotator::ZeroRotator, {A}},
		{"sphere reaching the capsule", FCollisionShape::MakeSphere(170), FVector(1100, 0, 100), FRotator::ZeroRotator, {A, B}},
		{"tall thin capsule through A and E", FCollisionShape::MakeCapsule(10, 400), FVector(1000, 0, 400), FRotator::ZeroRotator, {A, E}},
		{"box into C", FCollisionShape::MakeBox(FVector(10)), FVector(1000, 345, 50), FRotator::ZeroRotator, {C}},
		{"box short of C", FCollisionShape::MakeBox(FVector(10)), FVector(1000, 330, 50), FRotator::ZeroRotator, {}},
		{"along the turned box", FCollisionShape::MakeSphere(5), FVector(1400 + Diagonal, 400 + Diagonal, 50), FRotator::ZeroRotator, {D}},
		{"beside the turned box", FCollisionShape::MakeSphere(5), FVector(1400 + Diagonal, 400 - Diagonal, 50), FRotator::ZeroRotator, {}},
		{"turned query box reaching C", FCollisionShape::MakeBox(FVector(100, 5, 5)), FVector(1000, 300, 50), FRotator(0, 90, 0), {C}},
		{"unturned query box missing C", FCollisionShape::MakeBox(FVector(100, 5, 5)), FVector(1000, 300, 50), FRotator::ZeroRotator, {}},
	};
	for (const FCase& Case : Cases)
	{
		TArray<FOverlapResult> Overlaps;
		World->OverlapMultiByObjectType(Overlaps, Case.Position, Case.Rotation.Quaternion(),
			FCollisionObjectQueryParams(FCollisionObjectQueryParams::AllDynamicObjects), Case.Shape);
		TArray<const UPrimitiveComponent*> Expected = Case.Expected;
		std::sort(Expected.begin(), Expected.end());
		EXPECT_EQ(ComponentsOf(Overlaps), Expected) << Case.What;
		for (const FOverlapResult& Overlap : Overlaps)
		{
			EXPECT_TRUE(Overlap.bBlockingHit) << Case.What;
			EXPECT_EQ(Overlap.GetActor(), Overlap.GetComponent()->GetOwner());
		}
	}

	// Map geometry: the block in the middle and the ground, as actors.
	AActor* Obstacle = FindActor(World, "Obstacle");
	ASSERT_TRUE(Obstacle);
	struct FStaticCase
	{
		FVector Position;
		AActor* Expected;
	};
	const FStaticCase StaticCases[] = {
		{FVector(0, 0, 400), nullptr},
		{FVector(0, 0, 330), Obstacle},
		{FVector(240, 0, 150), Obstacle},
		{FVector(1000, -1000, 30), GetLandscape()},
		{FVector(1000, -1000, 60), nullptr},
		// Deep under the ground is inside it.
		{FVector(1000, -1000, -500), GetLandscape()},
	};
	for (const FStaticCase& Case : StaticCases)
	{
		TArray<FOverlapResult> Overlaps;
		const bool bBlocked = World->OverlapMultiByChannel(Overlaps, Case.Position, FQuat::Identity, ECC_WorldStatic, FCollisionShape::MakeSphere(50));
		EXPECT_EQ(bBlocked, Case.Expected != nullptr) << Case.Position.ToString();
		ASSERT_EQ(Overlaps.size(), Case.Expected ? 1u : 0u) << Case.Position.ToString();
		if (Case.Expected)
		{
			EXPECT_EQ(Overlaps[0].GetActor(), Case.Expected);
		}
	}
}

TEST_F(CollisionOverlap, GathersByBoundsListWhatTheBoxMeetsOfTheKindsAskedAndFollowMoves)
{
	MakeArena();
	USphereComponent* A = AddSphere(FVector(1000, 0, 100), 50);
	UCapsuleComponent* B = AddCapsule(FVector(1300, 0, 92), 40, 90);
	UBoxComponent* C = AddBox(FVector(1000, 400, 50), FVector(50, 50, 50));
	const FCollisionObjectQueryParams Dynamic(FCollisionObjectQueryParams::AllDynamicObjects);
	auto Gather = [&](const FBox& Region, const FCollisionObjectQueryParams& Kinds) {
		TArray<AActor*> Actors;
		Scene->GatherActorsByBounds(Region, FCollisionQuery::ByObjectType(Kinds, FCollisionShape(), FQuat::Identity, FCollisionQueryParams::DefaultQueryParam),
			Actors);
		std::sort(Actors.begin(), Actors.end());
		return Actors;
	};
	auto Sorted = [](TArray<AActor*> Actors) {
		std::sort(Actors.begin(), Actors.end());
		return Actors;
	};
	// The box's corner meets the capsule's bounds but not the capsule: bounds are all that is asked.
	const FBox NearAB(FVector(1040, -45, 0), FVector(1262, -36, 300));
	EXPECT_EQ(Gather(NearAB, Dynamic), Sorted({A->GetOwner(), B->GetOwner()}));
	EXPECT_TRUE(Gather(NearAB, FCollisionObjectQueryParams(ECC_WorldStatic)).empty()) << "only the kinds asked for";
	EXPECT_EQ(Gather(FBox(FVector(900, 300, 0), FVector(1100, 500, 100)), Dynamic), TArray<AActor*>{C->GetOwner()});

	A->SetWorldLocation(FVector(3000, 3000, 100));
	EXPECT_EQ(Gather(NearAB, Dynamic), TArray<AActor*>{B->GetOwner()}) << "a body that moved away is gone from its old place";
	EXPECT_EQ(Gather(FBox(FVector(2990, 2990, 90), FVector(3010, 3010, 110)), Dynamic), TArray<AActor*>{A->GetOwner()});
}

TEST_F(CollisionOverlap, SpheresAroundAStandingCapsuleGetTheAnswerOfTheFullTest)
{
	// Searches for units around a point take a short way for spheres against standing capsules; near
	// the surface, beside the core, over the caps and straight above or below, it must agree with the
	// full closest-point test, down to spheres a hair inside or outside.
	MakeArena();
	const FVector Centre(1500, -1500, 300);
	constexpr float CapsuleRadius = 40.f, CapsuleHalfHeight = 90.f;
	UCapsuleComponent* Capsule = AddCapsule(Centre, CapsuleRadius, CapsuleHalfHeight);
	const FConvexPrimitive Body = FConvexPrimitive::FromShape(Capsule->GetCollisionShape(), Centre, FQuat::Identity);
	FRandomStream Stream(11);
	int32 NumOverlapping = 0;
	constexpr int32 NumSpheres = 3000;
	for (int32 I = 0; I < NumSpheres; ++I)
	{
		const float Radius = Stream.FRandRange(5.f, 300.f);
		// A point of the core, then out in a random direction to about the touching distance.
		const double CoreZ = Centre.Z + Stream.FRandRange(-60.f, 60.f) * (I % 3 == 0 ? 2.0 : 1.0);
		const FVector Direction = FVector(Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f)).GetSafeNormal();
		if (Direction.IsZero()) continue;
		const double Offsets[] = {-3.0, -0.02, -0.004, 0.0, 0.004, 0.02, 3.0};
		const double Reach = Radius + CapsuleRadius + Offsets[I % 7];
		const FVector Position = FVector(Centre.X, Centre.Y, CoreZ) + Direction * Reach;
		const FCollisionShape Sphere = FCollisionShape::MakeSphere(Radius);
		const bool bExpected = FCollisionGeometry::Overlap(FConvexPrimitive::FromShape(Sphere, Position, FQuat::Identity), Body);
		TArray<FOverlapResult> Overlaps;
		World->OverlapMultiByObjectType(Overlaps, Position, FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn), Sphere);
		EXPECT_EQ(ComponentsOf(Overlaps), bExpected ? TArray<const UPrimitiveComponent*>{Capsule} : TArray<const UPrimitiveComponent*>{})
			<< "sphere " << I << " of radius " << Radius << " at " << Position.ToString();
		NumOverlapping += bExpected ? 1 : 0;
	}
	// Both answers came up often.
	EXPECT_GT(NumOverlapping, NumSpheres / 10);
	EXPECT_LT(NumOverlapping, NumSpheres * 9 / 10);
}

TEST_F(CollisionSweep, SweepsStopAtTheFirstBlockAndListTheTouchesBeforeIt)
{
	MakeArena();
	UBoxComponent* Wall = AddBox(FVector(0, 600, 100), FVector(50));
	USphereComponent* Before = AddSphere(FVector(-500, 600, 100), 30, FName("OverlapAllDynamic"));
	AddSphere(FVector(500, 600, 100), 30, FName("OverlapAllDynamic"));

	FHitResult Hit;
	const FVector Start(-1000, 600, 100), End(1000, 600, 100);
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, Start, End, FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(20)));
	EXPECT_EQ(Hit.GetComponent(), Wall);
	EXPECT_NEAR(Hit.Time, 930.0 / 2000.0, 1e-4);
	EXPECT_NEAR(Hit.Location.X, -70, 1e-2);
	EXPECT_NEAR(Hit.ImpactPoint.X, -50, 1e-2);
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(-1, 0, 0), 1e-3));
	EXPECT_FALSE(Hit.bStartPenetrating);

	TArray<FHitResult> Hits;
	ASSERT_TRUE(World->SweepMultiByChannel(Hits, Start, End, FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(20)));
	ASSERT_EQ(Hits.size(), 2u);
	EXPECT_EQ(Hits[0].GetComponent(), Before);
	EXPECT_FALSE(Hits[0].bBlockingHit);
	EXPECT_NEAR(Hits[0].Location.X, -550, 1e-2);
	EXPECT_EQ(Hits[1].GetComponent(), Wall);
	EXPECT_TRUE(Hits[1].bBlockingHit);

	// Capsule against capsule: contact at the sum of the radii.
	UCapsuleComponent* Unit = AddCapsule(FVector(0, -600, 92), 40, 90);
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, FVector(-1000, -600, 92), FVector(1000, -600, 92), FQuat::Identity, ECC_Pawn,
		FCollisionShape::MakeCapsule(40, 90)));
	EXPECT_EQ(Hit.GetComponent(), Unit);
	EXPECT_NEAR(Hit.Location.X, -80, 1e-2);

	// A box against the arena's block; the cursor's channel sees through the block.
	AActor* Obstacle = FindActor(World, "Obstacle");
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, FVector(-1000, 0, 100), FVector(0, 0, 100), FQuat::Identity, ECC_Pawn,
		FCollisionShape::MakeBox(FVector(50))));
	EXPECT_EQ(Hit.GetActor(), Obstacle);
	EXPECT_NEAR(Hit.Location.X, -250, 1e-2);
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(-1, 0, 0), 1e-6));
	EXPECT_FALSE(World->SweepTestByChannel(FVector(-1000, 0, 100), FVector(0, 0, 100), FQuat::Identity, ECC_Visibility,
		FCollisionShape::MakeBox(FVector(50))));

	// By object type a multi sweep lists everything along the way, each as a block.
	ASSERT_TRUE(World->SweepMultiByObjectType(Hits, Start, End, FQuat::Identity, FCollisionObjectQueryParams(ECC_WorldDynamic), FCollisionShape::MakeSphere(20)));
	EXPECT_EQ(Hits.size(), 3u);
	EXPECT_EQ(FHitResult::GetNumBlockingHits(Hits), 3);
}

// A sweep judged clear is placed without the full sweep, so the judgement may only ever say "clear" where
// the trace finds nothing: random capsule sweeps over bumpy ground among shapes, then a neighbour beside
// the path and on it, a shape moving into a clear path and the ground rising under it.
TEST_F(CollisionSweep, AClearSweepIsOneTheTraceFindsNothingOn)
{
	MakeArena();
	FRandomStream Stream(11);
	TArray<float> Heights = RandomArenaHeights(Stream, -20.0, 20.0);
	SetTerrainHeights(Heights);
	for (int32 I = 0; I < 40; ++I)
	{
		const FVector Place(Stream.FRandRange(-1800.0, 1800.0), Stream.FRandRange(-1800.0, 1800.0), Stream.FRandRange(20.0, 120.0));
		if (I % 3 == 0)
			AddBox(Place, FVector(Stream.FRandRange(20.0, 80.0)), FRotator(0, Stream.FRandRange(0.0, 90.0), 0));
		else
			AddCapsule(Place, 40, 90);
	}
	const FCollisionQueryParams Params(FName("ClearSweep"));
	const FCollisionQuery Query = FCollisionQuery::ByChannel(ECC_Pawn, FCollisionShape::MakeCapsule(40, 90), FQuat::Identity, Params,
		FCollisionResponseParams());
	TArray<FHitResult> Hits;
	int32 NumClear = 0;
	constexpr int32 NumSweeps = 2000;
	for (int32 I = 0; I < NumSweeps; ++I)
	{
		const FVector Start(Stream.FRandRange(-1900.0, 1900.0), Stream.FRandRange(-1900.0, 1900.0), Stream.FRandRange(100.0, 260.0));
		const FVector End = Start + FVector(Stream.FRandRange(-60.0, 60.0), Stream.FRandRange(-60.0, 60.0), Stream.FRandRange(-20.0, 5.0));
		if (!Scene->IsSweepClear(Start, End, Query)) continue;
		++NumClear;
		ASSERT_FALSE(Scene->Trace(UCollisionScene::EQueryMode::Single, Hits, Start, End, Query)) << I;
	}
	// Both answers come up often enough for the comparison to mean something.
	EXPECT_GT(NumClear, NumSweeps / 5);
	EXPECT_LT(NumClear, NumSweeps * 9 / 10);

	const FVector Start(-1500, 1500, 200), End(-1400, 1500, 200);
	ASSERT_TRUE(Scene->IsSweepClear(Start, End, Query));
	// A neighbour whose box meets the swept box: clear while the two capsules stay apart, not once
	// they would touch.
	UCapsuleComponent* Neighbour = AddCapsule(FVector(-1330, 1570, 200), 40, 90);
	EXPECT_TRUE(Scene->IsSweepClear(Start, End, Query));
	EXPECT_FALSE(Scene->Trace(UCollisionScene::EQueryMode::Single, Hits, Start, End, Query));
	Neighbour->SetWorldLocation(FVector(-1350, 1540, 200));
	EXPECT_FALSE(Scene->IsSweepClear(Start, End, Query));
	EXPECT_TRUE(Scene->Trace(UCollisionScene::EQueryMode::Single, Hits, Start, End, Query));
	Neighbour->SetWorldLocation(FVector(1500, 1500, 200));
	UCapsuleComponent* Mover = AddCapsule(FVector(1500, -1500, 200), 40, 90);
	ASSERT_TRUE(Scene->IsSweepClear(Start, End, Query));
	{
		// As inside a character's move, where nothing else brings the scene up to date.
		const UCollisionScene::FScopedOverlapUpdateDeferral Defer(World);
		Mover->SetWorldLocation(FVector(-1450, 1500, 200));
		EXPECT_FALSE(Scene->IsSweepClear(Start, End, Query));
		EXPECT_TRUE(Scene->Trace(UCollisionScene::EQueryMode::Single, Hits, Start, End, Query));
		Mover->SetWorldLocation(FVector(1500, -1500, 200));
	}
	ASSERT_TRUE(Scene->IsSweepClear(Start, End, Query));
	// Ground raised into the capsule's path.
	for (float& H : Heights) H += 150.f;
	SetTerrainHeights(Heights);
	EXPECT_FALSE(Scene->IsSweepClear(Start, End, Query));
	EXPECT_TRUE(Scene->Trace(UCollisionScene::EQueryMode::Single, Hits, Start, End, Query));
}

// A check straight down from the end of a clear move that kept its proof (a walking character's floor
// check right after its step) is answered from what the move's check showed only where the full check
// finds it clear, whatever lies under and beside the capsule (a low block under its feet or rim, a
// sheet on the ground, a neighbour apart or a hair apart, ground rising a little) and whatever changed
// since the move (a block put there, a neighbour come closer, turned solid or leaning, the ground); and
// never for another query. Told from the bodies and the ground without the query, it is clear only where
// the full check is too.
TEST_F(CollisionSweep, ACheckDownFromAClearMoveIsAnsweredOnlyWhereTheFullCheckIsClear)
{
	const FVector Spot(1200, -1200, 92);
	const FVector Step(30, 10, 0);
	const FVector End = Spot + Step;
	struct FCase
	{
		const char* Name;
		// Sets the scene up before the move, and changes it after (either may be empty).
		std::function<void()> Before, After;
		// Whether the move's proof answers, and what the full check answers.
		bool bShown, bClear;
		// Whether the bodies alone show it clear (IsDropClearOfBodies), where that is not the full check's
		// answer (the ground rising into it, or a body it does not block on).
		std::optional<bool> bBodiesClear = std::nullopt;
	};
	UCapsuleComponent* Neighbour = nullptr;
	auto Raise = [this](int32 Column, int32 Row, float Height) {
		TArray<float> Heights(17 * 17, 0.f);
		Heights[Row * 17 + Column] = Height;
		SetTerrainHeights(Heights);
	};
	const FCase Cases[] = {
		{"open ground", nullptr, nullptr, true, true},
		{"a unit a little apart", [&] { AddCapsule(End + FVector(57, 57, 0), 40, 90); }, nullptr, true, true},
		{"a unit a hair apart", [&] { AddCapsule(End + FVector(56.572, 56.572, 0), 40, 90); }, nullptr, false, false},
		{"a low block under its feet", [&] { AddBox(FVector(End.X, End.Y, 1.0), FVector(10, 10, 0.9)); }, nullptr, false, false},
		{"a low block under its rim", [&] { AddBox(End + FVector(35, 0, 1.0 - End.Z), FVector(10, 10, 0.9)); }, nullptr, false, false},
		{"a low block beside it", [&] { AddBox(End + FVector(60, 0, 1.0 - End.Z), FVector(10, 10, 0.9)); }, nullptr, true, true},
		{"a sheet lower than the band", [&] { AddBox(FVector(End.X, End.Y, 0.015), FVector(20, 20, 0.015)); }, nullptr, false, true},
		{"ground rising a little under it", [&] { Raise(13, 3, 1.f); }, nullptr, false, false, true},
		{"a trigger under its feet", [&] { AddBox(FVector(End.X, End.Y, 1.0), FVector(10, 10, 0.9), FRotator::ZeroRotator, FName("OverlapAllDynamic")); }, nullptr,
			true, true, false},
		{"a block put under it since", nullptr, [&] { AddBox(FVector(End.X, End.Y, 1.0), FVector(10, 10, 0.9)); }, false, false},
		{"a unit come closer since", [&] { Neighbour = AddCapsule(End + FVector(300, 0, 0), 40, 90); },
			[&] { Neighbour->SetWorldLocation(End + FVector(48, 48, 0)); }, false, false},
		{"a unit turned solid since", [&] { Neighbour = AddCapsule(End + FVector(48, 48, 0), 40, 90, FName("OverlapAllDynamic")); },
			[&] { Neighbour->SetCollisionProfileName(FName("Pawn")); }, false, false},
		{"a unit apart leaning since", [&] { Neighbour = AddCapsule(End + FVector(57, 57, 0), 40, 90); },
			[&] { Neighbour->SetWorldRotation(FRotator(30, 0, 0)); }, false, false},
		{"the ground changed since", nullptr, [&] { Raise(13, 3, 1.f); }, false, false, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		MakeArena();
		// A capsule standing two units over the ground, as a walking character does.
		UCapsuleComponent* Walker = AddCapsule(Spot, 40, 90);
		if (Case.Before) Case.Before();
		// As inside a character's move, where the overlaps wait for its end.
		const UCollisionScene::FScopedOverlapUpdateDeferral Defer(World);
		Walker->MoveComponent(Step, Walker->GetComponentQuat(), true);
		ASSERT_EQ(Walker->GetComponentLocation(), End);
		if (Case.After) Case.After();

		// The floor check's: a shorter capsule, down to just above the ground.
		const AActor& Owner = *Walker->GetOwner();
		const ECollisionChannel Channel = Walker->GetCollisionObjectType();
		const FCollisionResponseContainer& Responses = Walker->GetCollisionResponseToChannels();
		const FVector Down = End - FVector(0, 0, 6.95);
		const uint64 ShownBefore = Scene->GetNumClearMoveAnswers();
		const bool bShown = Scene->IsDropClearAfterMove(End, Down, 40, 85, Channel, Responses, Owner);
		EXPECT_EQ(Scene->GetNumClearMoveAnswers() - ShownBefore, bShown ? 1u : 0u);
		EXPECT_EQ(bShown, Case.bShown);
		// Nor for another query: a wider shape, another channel, other responses, another actor's.
		FCollisionResponseContainer Others = Responses;
		Others.SetResponse(ECC_Camera, Others.GetResponse(ECC_Camera) == ECR_Block ? ECR_Ignore : ECR_Block);
		EXPECT_FALSE(Scene->IsDropClearAfterMove(End, Down, 40.5, 85, Channel, Responses, Owner));
		EXPECT_FALSE(Scene->IsDropClearAfterMove(End, Down, 40, 85, ECC_Camera, Responses, Owner));
		EXPECT_FALSE(Scene->IsDropClearAfterMove(End, Down, 40, 85, Channel, Others, Owner));
		EXPECT_FALSE(Scene->IsDropClearAfterMove(End, Down, 40, 85, Channel, Responses, *GetLandscape()));
		// Nor from somewhere else, or down too far.
		EXPECT_FALSE(Scene->IsDropClearAfterMove(End + FVector(1, 0, 0), Down + FVector(1, 0, 0), 40, 85, Channel, Responses, Owner));
		EXPECT_FALSE(Scene->IsDropClearAfterMove(End, Down - FVector(0, 0, 6), 40, 85, Channel, Responses, Owner));

		FCollisionQueryParams Params(FName("Floor"));
		Params.AddIgnoredActor(&Owner);
		const FCollisionQuery Query =
			FCollisionQuery::ByChannel(Channel, FCollisionShape::MakeCapsule(40, 85), FQuat::Identity, Params, FCollisionResponseParams(Responses));
		EXPECT_EQ(Scene->IsSweepClear(End, Down, Query), Case.bClear);
		const bool bBodiesClear = Scene->IsDropClearOfBodies(End, Down, 40, 85, Owner.GetUniqueID());
		EXPECT_EQ(bBodiesClear, Case.bBodiesClear.value_or(Case.bClear));
		// With the ground looked at too, clear only where the full check is: wherever both the bodies alone
		// and the full check are. A capsule too thin to sweep is refused as the full check refuses it, and
		// both answer for a drop straight down alone.
		EXPECT_EQ(Scene->IsDropClear(End, Down, 40, 85, Owner.GetUniqueID()), bBodiesClear && Case.bClear);
		EXPECT_FALSE(Scene->IsDropClear(End, Down, 1.e-5, 85, Owner.GetUniqueID()));
		EXPECT_FALSE(Scene->IsDropClear(End, Down + FVector(0, 0.5, 0), 40, 85, Owner.GetUniqueID()));
		EXPECT_FALSE(Scene->IsDropClearOfBodies(End, Down + FVector(0.5, 0, 0), 40, 85, Owner.GetUniqueID()));
		FHitResult Hit;
		if (Case.bClear)
		{
			EXPECT_FALSE(Scene->TraceSingle(Hit, End, Down, Query));
		}
		TearDown();
	}
}

// A query passes over the body of the actor it ignores first (a character's own capsule, met by every
// sweep of its moves and floor checks) before anything else of it is read: ignoring that actor second,
// or its capsule alone, gives the same answers to moves along, into a neighbour and down onto the
// ground, while a query ignoring nothing starts inside the capsule.
TEST_F(CollisionSweep, AnIgnoredOwnCapsuleIsPassedOverHoweverItIsIgnored)
{
	MakeArena();
	UCapsuleComponent* Walker = AddCapsule(FVector(-1500, 1500, 200), 40, 90);
	AddCapsule(FVector(-1420, 1530, 200), 40, 90);
	UCapsuleComponent* Far = AddCapsule(FVector(1500, -1500, 200), 40, 90);
	enum class EIgnore : uint8
	{
		WalkerFirst,
		WalkerSecond,
		WalkerCapsule,
		Nothing,
	};
	const FVector Start = Walker->GetComponentLocation();
	const FVector Ends[] = {Start + FVector(60, 20, 0), Start + FVector(-60, -20, 0), Start - FVector(0, 0, 150), Start + FVector(0, 0, 30)};
	TArray<FHitResult> Hits;
	for (const FVector& End : Ends)
	{
		std::string Answers[4];
		for (const EIgnore Ignore : {EIgnore::WalkerFirst, EIgnore::WalkerSecond, EIgnore::WalkerCapsule, EIgnore::Nothing})
		{
			FCollisionQueryParams Params(FName("OwnCapsule"));
			if (Ignore == EIgnore::WalkerFirst) Params.AddIgnoredActor(Walker->GetOwner());
			if (Ignore == EIgnore::WalkerSecond)
			{
				Params.AddIgnoredActor(Far->GetOwner());
				Params.AddIgnoredActor(Walker->GetOwner());
			}
			if (Ignore == EIgnore::WalkerCapsule) Params.AddIgnoredComponent(Walker);
			const FCollisionQuery Query = FCollisionQuery::ByChannel(ECC_Pawn, FCollisionShape::MakeCapsule(40, 90), FQuat::Identity, Params,
				FCollisionResponseParams());
			std::string& Answer = Answers[static_cast<int32>(Ignore)];
			Answer = Scene->IsSweepClear(Start, End, Query) ? "clear" : "maybe";
			FHitResult Hit;
			const bool bBlocked = Scene->TraceSingle(Hit, Start, End, Query);
			Answer += std::string(bBlocked ? " blocked by " : " open ") + (Hit.GetActor() ? Hit.GetActor()->GetName() : "none") + " at " +
				std::to_string(std::bit_cast<uint32>(Hit.Time)) + " " +
				Hit.Location.ToString() + (Hit.bStartPenetrating ? " inside" : "");
			Scene->Trace(UCollisionScene::EQueryMode::Multi, Hits, Start, End, Query);
			Answer += " hits " + std::to_string(Hits.size());
		}
		EXPECT_EQ(Answers[0], Answers[1]) << End.ToString();
		EXPECT_EQ(Answers[0], Answers[2]) << End.ToString();
		EXPECT_NE(Answers[0], Answers[3]) << End.ToString();
		EXPECT_NE(Answers[3].find("inside"), std::string::npos) << Answers[3];
	}
}

TEST_F(CollisionSweep, StartingInsideReportsTheWayOutAndHowDeep)
{
	MakeArena();
	UBoxComponent* Box = AddBox(FVector(1000, 1000, 100), FVector(100));
	FHitResult Hit;
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, FVector(1080, 1000, 100), FVector(1580, 1000, 100), FQuat::Identity, ECC_WorldDynamic,
		FCollisionShape::MakeSphere(50)));
	EXPECT_EQ(Hit.GetComponent(), Box);
	EXPECT_TRUE(Hit.bStartPenetrating);
	EXPECT_EQ(Hit.Time, 0.f);
	EXPECT_TRUE(Hit.Normal.Equals(FVector(1, 0, 0), 1e-6));
	EXPECT_NEAR(Hit.PenetrationDepth, 70, 1e-3);

	// Without initial overlaps the same sweep leaves the box unhindered.
	FCollisionQueryParams NoInitial(FName("Leave"));
	NoInitial.bFindInitialOverlaps = false;
	EXPECT_FALSE(World->SweepSingleByChannel(Hit, FVector(1080, 1000, 100), FVector(1580, 1000, 100), FQuat::Identity, ECC_WorldDynamic,
		FCollisionShape::MakeSphere(50), NoInitial));

	// A line starting inside faces back along itself; a shape under the ground is pushed up.
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, FVector(1000, 1000, 100), FVector(1500, 1000, 100), ECC_WorldDynamic));
	EXPECT_TRUE(Hit.bStartPenetrating);
	EXPECT_TRUE(Hit.Normal.Equals(FVector(-1, 0, 0), 1e-9));
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, FVector(1000, -1000, -200), FVector(1200, -1000, -200), FQuat::Identity, ECC_Pawn,
		FCollisionShape::MakeSphere(30)));
	EXPECT_EQ(Hit.GetActor(), GetLandscape());
	EXPECT_TRUE(Hit.bStartPenetrating);
	EXPECT_TRUE(Hit.Normal.Equals(Up, 1e-9));
	EXPECT_NEAR(Hit.PenetrationDepth, 230, 1e-3);

	// A move out of a penetration is let through; a move further in is not.
	UCapsuleComponent* Unit = AddCapsule(FVector(1000, 1130, 100), 40, 90);
	AActor* Mover = Unit->GetOwner();
	EXPECT_FALSE(Mover->SetActorLocation(FVector(1000, 1100, 100), true, &Hit));
	EXPECT_TRUE(Hit.bStartPenetrating);
	EXPECT_TRUE(Mover->GetActorLocation().Equals(FVector(1000, 1130, 100)));
	EXPECT_TRUE(Mover->SetActorLocation(FVector(1000, 1300, 100), true, &Hit));
	EXPECT_FALSE(Hit.bBlockingHit);
	EXPECT_TRUE(Mover->GetActorLocation().Equals(FVector(1000, 1300, 100)));
}

TEST_F(CollisionChannels, ResponsesObjectTypesAndIgnoredActorsDecideWhatIsMet)
{
	MakeArena();
	UCapsuleComponent* Unit = AddCapsule(FVector(1000, -1000, 92), 40, 90);
	AActor* UnitActor = Unit->GetOwner();
	const FVector Start(800, -1000, 92), End(1200, -1000, 92);
	FHitResult Hit;
	TArray<FHitResult> Hits;

	// Pawns let the visibility channel through until told to block it.
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility));
	Unit->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility));
	EXPECT_EQ(Hit.GetComponent(), Unit);
	EXPECT_EQ(Hit.GetActor(), UnitActor);
	EXPECT_NEAR(Hit.ImpactPoint.X, 960, 1e-3);

	struct FCase
	{
		const char* What;
		std::function<bool()> Query;
		bool bExpected;
	};
	FCollisionQueryParams Ignoring(FName("Ignore"), false, UnitActor);
	FCollisionQueryParams IgnoringComponent(FName("IgnoreComponent"));
	IgnoringComponent.AddIgnoredComponent(Unit);
	FCollisionResponseParams NoPawns;
	NoPawns.CollisionResponse.SetResponse(ECC_Pawn, ECR_Ignore);
	const FCase Cases[] = {
		{"ignored actor", [&] { return World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility, Ignoring); }, false},
		{"ignored component", [&] { return World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility, IgnoringComponent); }, false},
		{"query ignoring pawns", [&] { return World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility, FCollisionQueryParams::DefaultQueryParam, NoPawns); }, false},
		{"pawn objects", [&] { return World->LineTraceSingleByObjectType(Hit, Start, End, FCollisionObjectQueryParams(ECC_Pawn)); }, true},
		{"static objects", [&] { return World->LineTraceSingleByObjectType(Hit, Start, End, FCollisionObjectQueryParams(ECC_WorldStatic)); }, false},
		{"camera channel", [&] { return World->LineTraceTestByChannel(Start, End, ECC_Camera); }, true},
		{"game channel", [&] { return World->LineTraceTestByChannel(Start, End, ECC_GameTraceChannel3); }, true},
	};
	for (const FCase& Case : Cases) EXPECT_EQ(Case.Query(), Case.bExpected) << Case.What;

	// An overlap response: a touch in multi traces, nothing for single ones.
	Unit->SetCollisionResponseToChannel(ECC_Visibility, ECR_Overlap);
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility));
	EXPECT_FALSE(World->LineTraceMultiByChannel(Hits, Start, End, ECC_Visibility));
	ASSERT_EQ(Hits.size(), 1u);
	EXPECT_FALSE(Hits[0].bBlockingHit);
	FCollisionQueryParams NoTouches(FName("NoTouches"));
	NoTouches.bIgnoreTouches = true;
	World->LineTraceMultiByChannel(Hits, Start, End, ECC_Visibility, NoTouches);
	EXPECT_TRUE(Hits.empty());

	// Collision switches: query-only is met, physics-only and off are not, nor an actor without collision.
	Unit->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
	const std::pair<ECollisionEnabled::Type, bool> Switches[] = {{ECollisionEnabled::QueryOnly, true}, {ECollisionEnabled::PhysicsOnly, false},
		{ECollisionEnabled::NoCollision, false}, {ECollisionEnabled::QueryAndPhysics, true}};
	for (const auto& [Enabled, bMet] : Switches)
	{
		Unit->SetCollisionEnabled(Enabled);
		EXPECT_EQ(World->LineTraceTestByChannel(Start, End, ECC_Visibility), bMet) << static_cast<int>(Enabled);
	}
	UnitActor->SetActorEnableCollision(false);
	EXPECT_FALSE(World->LineTraceTestByChannel(Start, End, ECC_Visibility));
	UnitActor->SetActorEnableCollision(true);

	// Profiles set the whole setup.
	Unit->SetCollisionProfileName(FName("NoCollision"));
	EXPECT_FALSE(Unit->IsCollisionEnabled());
	Unit->SetCollisionProfileName(FName("Pawn"));
	EXPECT_EQ(Unit->GetCollisionObjectType(), ECC_Pawn);
	EXPECT_EQ(Unit->GetCollisionResponseToChannel(ECC_Visibility), ECR_Ignore);
	EXPECT_EQ(Unit->GetCollisionResponseToChannel(ECC_WorldStatic), ECR_Block);
}

// A body that has only moved keeps the collision settings it copied: a setting changed in the same
// frame as a move, before it or after it, is still met with the move.
TEST_F(CollisionChannels, SettingsChangedAlongsideAMoveAreMetWithIt)
{
	MakeArena();
	struct FCase
	{
		const char* What;
		std::function<void(UCapsuleComponent&)> Change;
		bool bMetAfter;
	};
	const FCase Cases[] = {
		{"response", [](UCapsuleComponent& Unit) { Unit.SetCollisionResponseToChannel(ECC_Visibility, ECR_Ignore); }, false},
		{"object type", [](UCapsuleComponent& Unit) { Unit.SetCollisionObjectType(ECC_WorldDynamic); }, false},
		{"collision switch", [](UCapsuleComponent& Unit) { Unit.SetCollisionEnabled(ECollisionEnabled::PhysicsOnly); }, false},
		{"actor's switch", [](UCapsuleComponent& Unit) { Unit.GetOwner()->SetActorEnableCollision(false); }, false},
		{"nothing", [](UCapsuleComponent&) {}, true},
	};
	FCollisionObjectQueryParams Pawns(ECC_Pawn);
	FCollisionQueryParams Params;
	FHitResult Hit;
	double Y = -1000;
	for (const FCase& Case : Cases)
		for (const bool bChangeFirst : {true, false})
		{
			Y += 300;
			UCapsuleComponent* Unit = AddCapsule(FVector(1000, Y, 92), 40, 90);
			Unit->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
			const FVector Start(800, Y + 100, 92), End(1200, Y + 100, 92);
			// Seen where it stands, so that its body is up to date before the frame's changes.
			ASSERT_FALSE(World->LineTraceTestByChannel(Start, End, ECC_Visibility)) << Case.What;
			{
				UCollisionScene::FScopedOverlapUpdateDeferral Deferral(World);
				if (bChangeFirst) Case.Change(*Unit);
				Unit->GetOwner()->SetActorLocation(FVector(1000, Y + 100, 92));
				if (!bChangeFirst) Case.Change(*Unit);
			}
			const bool bByChannel = World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility);
			const bool bByType = World->LineTraceSingleByObjectType(Hit, Start, End, Pawns, Params);
			EXPECT_EQ(bByChannel && bByType, Case.bMetAfter) << Case.What << (bChangeFirst ? ", changed first" : ", moved first");
			if (Case.bMetAfter)
			{
				EXPECT_NEAR(Hit.ImpactPoint.X, 960, 1e-3) << Case.What;
			}
		}
}

TEST_F(CollisionBadInput, MeetsNothingAndNeverFails)
{
	MakeArena();
	AddSphere(FVector(1000, 0, 100), 50);
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const double Inf = std::numeric_limits<double>::infinity();
	FHitResult Hit;
	TArray<FHitResult> Hits;
	TArray<FOverlapResult> Overlaps;
	const FVector At(1000, 0, 100);
	struct FCase
	{
		const char* What;
		std::function<bool()> Query;
	};
	const FCase Cases[] = {
		{"zero radius sweep", [&] { return World->SweepSingleByChannel(Hit, At - FVector(200, 0, 0), At, FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(0)); }},
		{"negative radius overlap", [&] { return World->OverlapMultiByChannel(Overlaps, At, FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(-10)); }},
		{"negative capsule", [&] { return World->OverlapAnyTestByChannel(At, FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeCapsule(-5, 50)); }},
		{"negative box", [&] { return World->OverlapAnyTestByChannel(At, FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeBox(FVector(10, -1, 10))); }},
		{"line as an overlap", [&] { return World->OverlapAnyTestByChannel(At, FQuat::Identity, ECC_WorldDynamic, FCollisionShape::LineShape); }},
		{"NaN start", [&] { return World->LineTraceSingleByChannel(Hit, FVector(NaN, 0, 100), At, ECC_WorldDynamic); }},
		{"infinite end", [&] { return World->LineTraceMultiByChannel(Hits, At, FVector(Inf, 0, 0), ECC_WorldDynamic); }},
		{"NaN overlap position", [&] { return World->OverlapAnyTestByChannel(FVector(0, NaN, 0), FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(50)); }},
		{"NaN rotation", [&] { return World->SweepTestByChannel(At - FVector(200, 0, 0), At, FQuat(NaN, 0, 0, 1), ECC_WorldDynamic, FCollisionShape::MakeBox(FVector(10))); }},
		{"NaN radius", [&] { return World->OverlapAnyTestByChannel(At, FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(static_cast<float>(NaN))); }},
		{"empty object filter", [&] { return World->OverlapMultiByObjectType(Overlaps, At, FQuat::Identity, FCollisionObjectQueryParams(), FCollisionShape::MakeSphere(50)); }},
		{"empty object filter trace", [&] { return World->LineTraceSingleByObjectType(Hit, At - FVector(200, 0, 0), At, FCollisionObjectQueryParams()); }},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_FALSE(Case.Query()) << Case.What;
		EXPECT_TRUE(Overlaps.empty()) << Case.What;
		EXPECT_TRUE(Hits.empty()) << Case.What;
		EXPECT_FALSE(Hit.bBlockingHit) << Case.What;
	}
	// The same sphere query with a real radius does find it.
	EXPECT_TRUE(World->OverlapAnyTestByChannel(At, FQuat::Identity, ECC_WorldDynamic, FCollisionShape::MakeSphere(10)));
}

TEST_F(CollisionGrid, ShapesAreFoundWhereTheyAreAfterMovingAndGoneOnceDestroyed)
{
	MakeArena();
	USphereComponent* Sphere = AddSphere(FVector(0, -1500, 100), 40);
	AActor* Owner = Sphere->GetOwner();
	auto FoundAt = [&](const FVector& Where) {
		return World->OverlapAnyTestByObjectType(Where, FQuat::Identity, FCollisionObjectQueryParams(ECC_WorldDynamic), FCollisionShape::MakeSphere(10));
	};
	EXPECT_TRUE(FoundAt(FVector(0, -1500, 100)));
	// Many moves between two queries, across many cells, through the actor and directly.
	for (int32 Step = 1; Step <= 20; ++Step) Owner->SetActorLocation(FVector(Step * 700.0, -1500, 100));
	EXPECT_FALSE(FoundAt(FVector(0, -1500, 100)));
	EXPECT_TRUE(FoundAt(FVector(14000, -1500, 100)));
	Sphere->SetWorldLocation(FVector(-3000, 2500, 100));
	EXPECT_TRUE(FoundAt(FVector(-3000, 2500, 100)));
	Sphere->SetSphereRadius(300);
	EXPECT_TRUE(FoundAt(FVector(-3000, 2780, 100)));
	const int32 Bodies = Scene->GetNumBodies();
	Owner->Destroy();
	EXPECT_FALSE(FoundAt(FVector(-3000, 2500, 100)));
	EXPECT_EQ(Scene->GetNumBodies(), Bodies - 1);

	// A long line walks the cells it crosses and meets every shape along it, in order.
	const double Along[] = {15000, -1500, 9000, 0, 3000};
	for (const double X : Along) AddSphere(FVector(X, -1800 + X * 0.01, 100), 20);
	TArray<FHitResult> Hits;
	ASSERT_TRUE(World->LineTraceMultiByObjectType(Hits, FVector(-4000, -1840, 100), FVector(20000, -1600, 100), FCollisionObjectQueryParams(ECC_WorldDynamic)));
	ASSERT_EQ(Hits.size(), 5u);
	for (size_t I = 1; I < Hits.size(); ++I) EXPECT_LT(Hits[I - 1].ImpactPoint.X, Hits[I].ImpactPoint.X);

	// A unit told to ignore another walks through it; the other still blocks everyone else.
	UCapsuleComponent* Commander = AddCapsule(FVector(-1000, -1500, 92), 40, 90);
	UCapsuleComponent* Soldier = AddCapsule(FVector(-800, -1500, 92), 40, 90);
	FHitResult Hit;
	EXPECT_TRUE(Commander->GetOwner()->SetActorLocation(FVector(-600, -1500, 92), true, &Hit));
	EXPECT_EQ(Hit.GetComponent(), Soldier);
	EXPECT_NEAR(Commander->GetComponentLocation().X, -880.1, 1e-3);
	Commander->IgnoreActorWhenMoving(Soldier->GetOwner(), true);
	EXPECT_TRUE(Commander->GetOwner()->SetActorLocation(FVector(-600, -1500, 92), true, &Hit));
	EXPECT_FALSE(Hit.bBlockingHit);
	EXPECT_NEAR(Commander->GetComponentLocation().X, -600, 1e-9);
	Commander->IgnoreActorWhenMoving(Soldier->GetOwner(), false);
	EXPECT_TRUE(Commander->GetMoveIgnoreActors().empty());
}

// A shape turned in place is met as it now stands: a box or a leaning capsule has a new solid, a standing
// capsule or a sphere keeps its own (the scene keeps it through the turn), and a move after the turns
// takes it along. Everywhere around each, the scene's answer is the shape's own.
TEST_F(CollisionGrid, ShapesTurnedInPlaceAreMetAsTheyNowStand)
{
	MakeArena();
	struct FCase
	{
		const char* Name;
		UPrimitiveComponent* Shape;
		FRotator Turns[3];
	};
	const FCase Cases[] = {
		{"long box", AddBox(FVector(0, -2000, 100), FVector(200, 20, 50)), {FRotator(0, 90, 0), FRotator(0, 45, 0), FRotator(30, 45, 0)}},
		{"leaning capsule", AddCapsule(FVector(1500, -2000, 200), 30, 120), {FRotator(0, 60, 0), FRotator(60, 60, 0), FRotator(60, 150, 0)}},
		{"standing capsule", AddCapsule(FVector(3000, -2000, 200), 30, 120), {FRotator(0, 60, 0), FRotator(0, -170, 0), FRotator(0, 10, 0)}},
		{"sphere", AddSphere(FVector(4500, -2000, 100), 60), {FRotator(0, 60, 0), FRotator(40, 10, 20), FRotator(0, 0, 0)}},
	};
	FCollisionObjectQueryParams Types(ECC_WorldDynamic);
	Types.AddObjectTypesToQuery(ECC_Pawn);
	const FCollisionShape Probe = FCollisionShape::MakeSphere(4);
	FRandomStream Stream(7);
	auto ExpectMetAsItStands = [&](const FCase& Case, const char* When) {
		const FVector Centre = Case.Shape->GetComponentLocation();
		int32 NumInside = 0;
		for (int32 I = 0; I < 300; ++I)
		{
			const FVector Where = Centre + FVector(Stream.FRandRange(-220.f, 220.f), Stream.FRandRange(-220.f, 220.f), Stream.FRandRange(-150.f, 150.f));
			const bool bOwn = Case.Shape->OverlapComponent(Where, FQuat::Identity, Probe);
			NumInside += bOwn;
			EXPECT_EQ(World->OverlapAnyTestByObjectType(Where, FQuat::Identity, Types, Probe), bOwn) << Case.Name << " " << When << " at " << I;
		}
		EXPECT_GT(NumInside, 0) << Case.Name << " " << When;
	};
	for (const FCase& Case : Cases)
	{
		ExpectMetAsItStands(Case, "before turning");
		for (const FRotator& Turn : Case.Turns)
		{
			Case.Shape->SetWorldRotation(Turn);
			ExpectMetAsItStands(Case, "turned");
		}
		Case.Shape->SetWorldLocation(Case.Shape->GetComponentLocation() + FVector(0, 700, 0));
		ExpectMetAsItStands(Case, "moved after turning");
	}
}

// Units sweeping in turn each pass through themselves alone: what one move was told to ignore is never
// carried into the next unit's move, and a unit's own body never stops it.
TEST_F(CollisionGrid, UnitsSweepingInTurnPassThroughThemselvesAlone)
{
	MakeArena();
	UCapsuleComponent* A = AddCapsule(FVector(-1000, 1500, 92), 40, 90);
	UCapsuleComponent* B = AddCapsule(FVector(-700, 1500, 92), 40, 90);
	UCapsuleComponent* C = AddCapsule(FVector(-400, 1500, 92), 40, 90);
	C->IgnoreActorWhenMoving(B->GetOwner(), true);
	struct FStep
	{
		UCapsuleComponent* Mover;
		double DeltaX;
		UCapsuleComponent* Blocker;
	};
	const FStep Steps[] = {
		{A, -50, nullptr},  // open ground behind it
		{B, -300, A},       // into A
		{A, -50, nullptr},  // A again, right after B's move
		{C, -150, nullptr}, // open ground
		{B, 350, C},        // into C, right after C's move that ignored B
		{A, 500, B},        // into B, after B's move
		{C, -300, A},       // through B, which it ignores, into A, which it does not
		{C, 50, nullptr},   // the same unit twice running, out of B
	};
	int32 StepIndex = 0;
	for (const FStep& Step : Steps)
	{
		const FVector Start = Step.Mover->GetComponentLocation();
		FHitResult Hit;
		Step.Mover->GetOwner()->SetActorLocation(Start + FVector(Step.DeltaX, 0, 0), true, &Hit);
		EXPECT_EQ(Hit.GetComponent(), Step.Blocker) << "step " << StepIndex;
		if (!Step.Blocker)
		{
			EXPECT_EQ(Step.Mover->GetComponentLocation().X, Start.X + Step.DeltaX) << "step " << StepIndex;
		}
		++StepIndex;
	}
}

// Shapes and queries far beyond any map (a unit thrown to 2e12) land in the grid's edge cells: they are
// still found where they are, and a line from there to the arena ends and meets what lies on it.
TEST_F(CollisionGrid, ShapesAndQueriesFarBeyondTheMapStayBoundedAndCorrect)
{
	MakeArena();
	const double Far[] = {2e12, -3e15, 1e305};
	for (const double X : Far) AddSphere(FVector(X, 0, 100), 50);
	USphereComponent* Near = AddSphere(FVector(1000, 0, 100), 50);
	const FCollisionObjectQueryParams Dynamic(ECC_WorldDynamic);
	for (const double X : Far)
	{
		SCOPED_TRACE(X);
		TArray<FOverlapResult> Overlaps;
		EXPECT_TRUE(World->OverlapMultiByObjectType(Overlaps, FVector(X, 0, 100), FQuat::Identity, Dynamic, FCollisionShape::MakeSphere(10)));
		EXPECT_EQ(Overlaps.size(), 1u);
		// Beside it, in the same edge cell, nothing.
		EXPECT_FALSE(World->OverlapAnyTestByObjectType(FVector(X, 5000, 100), FQuat::Identity, Dynamic, FCollisionShape::MakeSphere(10)));
		FHitResult Hit;
		ASSERT_TRUE(World->LineTraceSingleByObjectType(Hit, FVector(X > 0 ? 1e6 : -1e6, 0, 100), FVector(1000, 0, 100), Dynamic));
		EXPECT_EQ(Hit.GetComponent(), Near);
	}
	// A line from far away back to the arena ends, on the near sphere.
	TArray<FHitResult> Hits;
	World->LineTraceMultiByObjectType(Hits, FVector(2e12 - 100, 0, 100), FVector(0, 0, 100), Dynamic);
	ASSERT_FALSE(Hits.empty());
	EXPECT_EQ(Hits.back().GetComponent(), Near);
}

// Bodies strung out along a row far wider than the grid's window of cells by index, arriving from the far
// end: the first ones land where the window cannot reach, and the window grows over them as the row comes
// nearer. Every one of them is still found where it is.
TEST_F(CollisionGrid, BodiesBeyondTheCellWindowAreFoundOnceItGrowsOverThem)
{
	MakeArena();
	const double Cell = Scene->GetCellSize();
	TArray<FVector> Places;
	for (int32 Column = 4000; Column >= 0; Column -= 1) Places.push_back(FVector((Column + 0.5) * Cell, 0.5 * Cell, 100));
	for (const FVector& Place : Places) AddSphere(Place, 10);
	const FCollisionObjectQueryParams Dynamic(ECC_WorldDynamic);
	int32 Missed = 0;
	for (const FVector& Place : Places)
		if (!World->OverlapAnyTestByObjectType(Place, FQuat::Identity, Dynamic, FCollisionShape::MakeSphere(5))) ++Missed;
	EXPECT_EQ(Missed, 0);
}

namespace
{
	// The grid as gathers have always read it: each cell lists its bodies in the order they came (one
	// leaving is replaced by the last), and a gather walks the region's cells by column, then row,
	// handing back each body that meets the region at the first cell where it is met.
	struct FGridOrderModel
	{
		double CellSize = 0.0;
		std::map<std::pair<int64, int64>, std::vector<int32>> Cells;
		std::vector<std::array<int64, 4>> Rects;
		std::vector<FBox> Bounds;

		int64 Coord(double V) const { return static_cast<int64>(std::floor(V / CellSize)); }
		void Remove(int32 Body)
		{
			const std::array<int64, 4>& R = Rects[Body];
			for (int64 X = R[0]; X <= R[2]; ++X)
				for (int64 Y = R[1]; Y <= R[3]; ++Y)
				{
					std::vector<int32>& List = Cells[{X, Y}];
					const auto It = std::find(List.begin(), List.end(), Body);
					ASSERT_NE(It, List.end());
					*It = List.back();
					List.pop_back();
				}
			Rects[Body] = {0, 0, -1, -1};
		}
		void Place(int32 Body, const FBox& Box)
		{
			if (Body >= static_cast<int32>(Rects.size()))
			{
				Rects.resize(Body + 1, {0, 0, -1, -1});
				Bounds.resize(Body + 1);
			}
			Bounds[Body] = Box;
			const std::array<int64, 4> Rect = {Coord(Box.Min.X), Coord(Box.Min.Y), Coord(Box.Max.X), Coord(Box.Max.Y)};
			if (Rect == Rects[Body]) return;
			Remove(Body);
			Rects[Body] = Rect;
			for (int64 X = Rect[0]; X <= Rect[2]; ++X)
				for (int64 Y = Rect[1]; Y <= Rect[3]; ++Y) Cells[{X, Y}].push_back(Body);
		}
		std::vector<int32> Gather(const FBox& Region) const
		{
			std::vector<int32> Result;
			for (int64 X = Coord(Region.Min.X); X <= Coord(Region.Max.X); ++X)
				for (int64 Y = Coord(Region.Min.Y); Y <= Coord(Region.Max.Y); ++Y)
				{
					const auto It = Cells.find({X, Y});
					if (It == Cells.end()) continue;
					for (const int32 Body : It->second)
						if (Bounds[Body].Intersect(Region) && std::find(Result.begin(), Result.end(), Body) == Result.end()) Result.push_back(Body);
				}
			return Result;
		}
	};
}

// Query results come in the grid's order (and fights depend on it): bodies moving within and across
// cells, growing over many cells, leaving and arriving, are handed back as the plain cell walk hands them,
// in cells holding a few bodies and in crowded ones (dozens each, asked about in small regions).
TEST_F(CollisionGrid, GathersHandBackBodiesInTheOrderOfTheCellWalk)
{
	MakeArena();
	struct FCrowd
	{
		const char* Name;
		FVector Origin;
		double Side;
		int32 NumBodies;
		float LargeShare;
		int32 MinQueryRadius, MaxQueryRadius;
	};
	// Off the map, away from its block and from each other: each crowd's spheres are all the grid holds there.
	const FCrowd Crowds[] = {
		{"spread", FVector(60000, 60000, 100), 4000, 80, 0.15f, 30, 400},
		{"crowded", FVector(80000, 60000, 100), 1100, 180, 0.03f, 15, 120},
		// More than 64 bodies to a cell.
		{"packed", FVector(100000, 60250, 100), 600, 220, 0.02f, 10, 90},
	};
	for (const FCrowd& Crowd : Crowds)
	{
		SCOPED_TRACE(Crowd.Name);
		FGridOrderModel Model;
		Model.CellSize = Scene->GetCellSize();
		const FVector Origin = Crowd.Origin;
		const double Side = Crowd.Side;
		FRandomStream Stream(23);
		auto RandomPlace = [&] { return Origin + FVector(Stream.FRandRange(0, Side), Stream.FRandRange(0, Side), Stream.FRandRange(-50, 50)); };
		// Most spheres unit sized, a few covering up to sixteen cells.
		auto RandomRadius = [&] {
			return static_cast<float>(Stream.RandBool(Crowd.LargeShare) ? Stream.RandRange(200, 700) : Stream.RandRange(20, 90));
		};
		TArray<USphereComponent*> Spheres;
		auto BoundsOf = [](const USphereComponent* Sphere) {
			return FBox(Sphere->GetComponentLocation(), Sphere->GetComponentLocation()).ExpandBy(Sphere->GetScaledSphereRadius());
		};
		auto Spawn = [&](int32 Body) {
			const FVector Where = RandomPlace();
			ACollisionTestActor* Actor = World->SpawnActor<ACollisionTestActor>(Where, FRotator::ZeroRotator);
			USphereComponent* Sphere = NewObject<USphereComponent>(Actor, nullptr, FName("Shape"));
			Actor->SetRootComponent(Sphere);
			Sphere->SetSphereRadius(RandomRadius());
			Sphere->SetWorldLocation(Where);
			Sphere->SetCollisionProfileName(FName("BlockAllDynamic"));
			Sphere->RegisterComponent();
			if (Body == static_cast<int32>(Spheres.size())) Spheres.push_back(Sphere);
			Spheres[Body] = Sphere;
			Model.Place(Body, BoundsOf(Sphere));
		};
		for (int32 Body = 0; Body < Crowd.NumBodies; ++Body) Spawn(Body);

		const FCollisionObjectQueryParams Dynamic(ECC_WorldDynamic);
		int32 Compared = 0;
		for (int32 Round = 0; Round < 60; ++Round)
		{
			// A few bodies move (each once, in the order the scene re-bins them): mostly a step, some a jump,
			// some change size; now and then one leaves and another arrives.
			TArray<int32> Order(Spheres.size());
			for (int32 I = 0; I < static_cast<int32>(Order.size()); ++I) Order[I] = I;
			for (int32 I = static_cast<int32>(Order.size()) - 1; I > 0; --I) std::swap(Order[I], Order[Stream.RandRange(0, I)]);
			const int32 Moves = Stream.RandRange(1, 25);
			for (int32 I = 0; I < Moves; ++I)
			{
				const int32 Body = Order[I];
				USphereComponent* Sphere = Spheres[Body];
				const int32 Kind = Stream.RandRange(0, 9);
				if (Kind < 6)
					Sphere->SetWorldLocation(Sphere->GetComponentLocation() + FVector(Stream.FRandRange(-60, 60), Stream.FRandRange(-60, 60), 0));
				else if (Kind < 8)
					Sphere->SetWorldLocation(RandomPlace());
				else
					Sphere->SetSphereRadius(RandomRadius());
				Model.Place(Body, BoundsOf(Sphere));
			}
			if (Round % 7 == 3)
			{
				const int32 Body = Order[Moves];
				Spheres[Body]->GetOwner()->Destroy();
				Model.Remove(Body);
				Spawn(Body);
			}
			for (int32 Query = 0; Query < 15; ++Query)
			{
				const FVector Where = RandomPlace();
				const float Radius = static_cast<float>(Stream.RandRange(Crowd.MinQueryRadius, Crowd.MaxQueryRadius));
				TArray<FOverlapResult> Overlaps;
				World->OverlapMultiByObjectType(Overlaps, Where, FQuat::Identity, Dynamic, FCollisionShape::MakeSphere(Radius));
				TArray<int32> Found;
				for (const FOverlapResult& Overlap : Overlaps)
				{
					const auto It = std::find(Spheres.begin(), Spheres.end(), Overlap.GetComponent());
					ASSERT_NE(It, Spheres.end());
					Found.push_back(static_cast<int32>(It - Spheres.begin()));
				}
				// The model's gather, less what the exact test turns away, in the model's order.
				TArray<int32> Expected;
				for (const int32 Body : Model.Gather(FBox(Where, Where).ExpandBy(Radius)))
				{
					const double Apart = FVector::Dist(Where, Spheres[Body]->GetComponentLocation()) - Radius - Spheres[Body]->GetScaledSphereRadius();
					const bool bFound = std::find(Found.begin(), Found.end(), Body) != Found.end();
					EXPECT_TRUE(bFound || Apart >= -0.5) << "body " << Body;
					if (bFound) Expected.push_back(Body);
				}
				ASSERT_EQ(Found, Expected) << "round " << Round << " query " << Query;
				Compared += Found.size() > 1 ? 1 : 0;
			}
			// Gathers by bounds alone, with one side of the region on a body's opposite side, or one step
			// of the last digit short of or beyond it: met exactly when the boxes touch.
			for (int32 Query = 0; Query < 10; ++Query)
			{
				const FBox Near = BoundsOf(Spheres[Stream.RandRange(0, static_cast<int32>(Spheres.size()) - 1)]);
				const FVector Center = Near.GetCenter() + FVector(Stream.FRandRange(-150, 150), Stream.FRandRange(-150, 150), 0);
				const FVector Extent(Stream.FRandRange(5, 150), Stream.FRandRange(5, 150), 300);
				FBox Region(Center - Extent, Center + Extent);
				const bool bAlongX = Stream.RandBool(0.5f), bLowSide = Stream.RandBool(0.5f);
				const double Inf = std::numeric_limits<double>::infinity();
				double Edge = bLowSide ? (bAlongX ? Near.Max.X : Near.Max.Y) : (bAlongX ? Near.Min.X : Near.Min.Y);
				const int32 Steps = Stream.RandRange(-1, 1);
				if (Steps != 0) Edge = std::nextafter(Edge, Steps > 0 ? Inf : -Inf);
				double& Side = bLowSide ? (bAlongX ? Region.Min.X : Region.Min.Y) : (bAlongX ? Region.Max.X : Region.Max.Y);
				Side = Edge;
				if (Region.Min.X > Region.Max.X || Region.Min.Y > Region.Max.Y) continue;
				TArray<AActor*> Actors;
				Scene->GatherActorsByBounds(
					Region, FCollisionQuery::ByObjectType(Dynamic, FCollisionShape(), FQuat::Identity, FCollisionQueryParams::DefaultQueryParam), Actors);
				TArray<int32> Found;
				for (const AActor* Actor : Actors)
				{
					const auto It = std::find_if(Spheres.begin(), Spheres.end(), [Actor](const USphereComponent* S) { return S->GetOwner() == Actor; });
					ASSERT_NE(It, Spheres.end());
					Found.push_back(static_cast<int32>(It - Spheres.begin()));
				}
				ASSERT_EQ(Found, Model.Gather(Region)) << "round " << Round << " bounds query " << Query;
			}
		}
		// Enough answers held several bodies for their order to have been tested.
		EXPECT_GT(Compared, 200);
	}
}

TEST_F(CollisionTrace, FloorChecksMeetFlatGroundAndARaisedCornerWhereTheyStand)
{
	// A flat field answers every floor check from its one height; a field with one vertex raised must not,
	// nor may a field that was flat once and has been replaced.
	MakeArena();
	constexpr float Flat = 40.f, Peak = 140.f;
	constexpr int32 PeakColumn = 12, PeakRow = 11;
	constexpr float Radius = 30.f, HalfHeight = 60.f;
	struct Case
	{
		bool bRaised;
		double CellsAway; // from the raised vertex, along X
		double ExpectedGround;
	};
	const Case Cases[] = {
		{false, 0.0, Flat},
		{true, 0.0, Peak},
		{true, 3.0, Flat},
		{false, 0.0, Flat},
	};
	for (const Case& C : Cases)
	{
		TArray<float> Heights(17 * 17, Flat);
		if (C.bRaised) Heights[PeakRow * 17 + PeakColumn] = Peak;
		SetTerrainHeights(Heights);
		const FHeightField& Field = GetLandscape()->GetHeightField();
		const double X = Field.Origin.X + (PeakColumn + C.CellsAway) * Field.CellSize, Y = Field.Origin.Y + PeakRow * Field.CellSize;
		const FVector Start(X, Y, 600.0), End(X, Y, -600.0);
		FHitResult Hit;
		ASSERT_TRUE(World->SweepSingleByChannel(Hit, Start, End, FQuat::Identity, ECC_Pawn, FCollisionShape::MakeCapsule(Radius, HalfHeight)))
			<< C.bRaised << " " << C.CellsAway;
		EXPECT_NEAR(Hit.Location.Z, C.ExpectedGround + HalfHeight, 1e-2) << C.bRaised << " " << C.CellsAway;
		EXPECT_NEAR(Hit.ImpactPoint.Z, C.ExpectedGround, 1e-2) << C.bRaised << " " << C.CellsAway;
		ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility)) << C.bRaised << " " << C.CellsAway;
		EXPECT_NEAR(Hit.ImpactPoint.Z, C.ExpectedGround, 1e-6) << C.bRaised << " " << C.CellsAway;
	}
}

TEST_F(CollisionTrace, AFieldSetWithoutTellingTheSceneIsReadAsItIsNow)
{
	// A new field of the same size may hold its heights where the old one's were: the scene must still
	// read the field the landscape holds now. Taking the field out and setting it again keeps its buffer,
	// so the new heights sit exactly where the scene last read the old ones.
	MakeArena();
	ALandscape* Landscape = GetLandscape();
	constexpr int32 PeakColumn = 12, PeakRow = 11;
	struct Case
	{
		float Ground;
		bool bRaised; // only the vertex under the checks is at Ground, the rest at 40
	};
	for (const Case& C : {Case{40.f, false}, Case{140.f, true}, Case{65.f, false}, Case{90.f, true}})
	{
		FHeightField Field = std::move(const_cast<FHeightField&>(Landscape->GetHeightField()));
		const float* Buffer = Field.Heights.data();
		std::fill(Field.Heights.begin(), Field.Heights.end(), C.bRaised ? 40.f : C.Ground);
		Field.Heights[PeakRow * Field.Columns + PeakColumn] = C.Ground;
		Landscape->SetHeightField(std::move(Field));
		const FHeightField& Now = Landscape->GetHeightField();
		ASSERT_EQ(Now.Heights.data(), Buffer);
		const double X = Now.Origin.X + PeakColumn * Now.CellSize, Y = Now.Origin.Y + PeakRow * Now.CellSize;
		const FVector Start(X, Y, 600.0), End(X, Y, -600.0);
		FHitResult Hit;
		ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility)) << C.Ground;
		EXPECT_NEAR(Hit.ImpactPoint.Z, C.Ground, 1e-6) << C.Ground;
		ASSERT_TRUE(World->SweepSingleByChannel(Hit, Start, End, FQuat::Identity, ECC_Pawn, FCollisionShape::MakeCapsule(30.f, 60.f))) << C.Ground;
		EXPECT_NEAR(Hit.ImpactPoint.Z, C.Ground, 1e-2) << C.Ground;
	}
}

TEST_F(CollisionSweep, CapsulesComingDownOntoAFlatFieldMeetItAsOnLevelGroundOfAnUnevenOne)
{
	// A flat field's sweeps take its one height without working out the cells; the same patch of level
	// ground in a field raised elsewhere is swept cell by cell. Both must give the same hit, whether the
	// capsule comes down from above, starts on the ground, has sunk into it or has its centre below it.
	MakeArena();
	constexpr float Flat = 40.f;
	constexpr float Radius = 30.f, HalfHeight = 60.f;
	const double StartHeights[] = {600.0, Flat + HalfHeight, Flat + HalfHeight - 10.0, Flat - 5.0};
	auto Sweep = [&](bool bRaisedFarAway, double StartZ) {
		TArray<float> Heights(17 * 17, Flat);
		if (bRaisedFarAway) Heights[1 * 17 + 1] = Flat + 100.f;
		SetTerrainHeights(Heights);
		const FVector Start(1130.0, -870.0, StartZ), End(1130.0, -870.0, StartZ - 800.0);
		FHitResult Hit;
		FCollisionQueryParams Params(FName("FlatField"));
		Params.bFindInitialOverlaps = true;
		World->SweepSingleByChannel(Hit, Start, End, FQuat::Identity, ECC_Pawn, FCollisionShape::MakeCapsule(Radius, HalfHeight), Params);
		return Hit;
	};
	for (const double StartZ : StartHeights)
	{
		const FHitResult OnFlat = Sweep(false, StartZ);
		const FHitResult OnUneven = Sweep(true, StartZ);
		ASSERT_TRUE(OnFlat.bBlockingHit) << StartZ;
		EXPECT_EQ(OnFlat.bBlockingHit, OnUneven.bBlockingHit) << StartZ;
		EXPECT_EQ(OnFlat.bStartPenetrating, OnUneven.bStartPenetrating) << StartZ;
		EXPECT_EQ(OnFlat.Time, OnUneven.Time) << StartZ;
		EXPECT_EQ(OnFlat.Location, OnUneven.Location) << StartZ;
		EXPECT_EQ(OnFlat.ImpactPoint, OnUneven.ImpactPoint) << StartZ;
		EXPECT_EQ(OnFlat.ImpactNormal, OnUneven.ImpactNormal) << StartZ;
		EXPECT_EQ(OnFlat.PenetrationDepth, OnUneven.PenetrationDepth) << StartZ;
		EXPECT_EQ(OnFlat.Item, OnUneven.Item) << StartZ;
	}
}

// Where each grid column begins: the least coordinate the scene bins there, for every cell size, next to
// zero (where the quotient runs out of digits long before the coordinate does) and at the grid's ends.
TEST(CollisionGridCells, EachColumnStartsAtTheLeastCoordinateBinnedThere)
{
	const double Inf = std::numeric_limits<double>::infinity();
	const double CellSizes[] = {UCollisionScene::DefaultCellSize, 333.3, 1.0000001, 7.77e12, 1.e300};
	const int32 Cells[] = {0, 1, -1, 2, -2, 1234, -98765, MaxGridCoord - 1, MaxGridCoord, -MaxGridCoord + 1};
	for (const double Size : CellSizes)
		for (const int32 Cell : Cells)
		{
			const double Start = CellStart(Cell, Size);
			ASSERT_FALSE(std::isnan(Start)) << Size << " " << Cell;
			EXPECT_GE(GridCoord(Start, Size), Cell) << Size << " " << Cell;
			EXPECT_LT(GridCoord(std::nextafter(Start, -Inf), Size), Cell) << Size << " " << Cell;
		}
	EXPECT_EQ(CellStart(-MaxGridCoord, 500.0), -Inf);
	EXPECT_EQ(CellStart(MaxGridCoord + 1, 500.0), Inf);
}

// A body stepped by the last digit back and forth across the edge of its cells, on either side and along
// either axis, next to zero too, is binned in exactly the cells its bounds now cover: found by a gather at
// each corner, and in no cell beyond them.
TEST_F(CollisionGrid, BodiesSteppedAcrossACellEdgeByTheLastDigitAreBinnedInTheirNewCells)
{
	MakeArena();
	const double Size = Scene->GetCellSize();
	const double Inf = std::numeric_limits<double>::infinity();
	const FCollisionQuery Query =
		FCollisionQuery::ByObjectType(FCollisionObjectQueryParams(ECC_WorldDynamic), FCollisionShape(), FQuat::Identity, FCollisionQueryParams::DefaultQueryParam);
	auto FoundAt = [&](const FVector& Corner, const AActor* Actor) {
		TArray<AActor*> Actors;
		Scene->GatherActorsByBounds(FBox(Corner, Corner), Query, Actors);
		return std::find(Actors.begin(), Actors.end(), Actor) != Actors.end();
	};
	const int32 Cells[] = {0, 1, -1, 9, -13};
	const float Radii[] = {0.f, 40.f};
	int32 Case = 0;
	for (const int32 Cell : Cells)
		for (const float Radius : Radii)
			for (const bool bAlongY : {false, true})
				for (const bool bLowSide : {true, false})
				{
					SCOPED_TRACE(testing::Message() << "cell " << Cell << " radius " << Radius << (bAlongY ? " along Y" : " along X") << (bLowSide ? " low" : " high"));
					// Off the map, each case in cells of its own, the other coordinate in the middle of a cell.
					const double Edge = CellStart(Cell, Size);
					const double Across = bLowSide ? Edge + Radius : Edge - Radius;
					const double Other = 60000.0 + Size * (4 * Case++ + 0.5);
					auto At = [&](double Coordinate) { return bAlongY ? FVector(Other, Coordinate, 100) : FVector(Coordinate, Other, 100); };
					FoundAt(At(Across), nullptr);
					const int32 CellsBefore = Scene->GetNumOccupiedCells();
					USphereComponent* Sphere = AddSphere(At(Across), Radius);
					double Coordinate = Across;
					for (int32 Step = 0; Step < 4; ++Step) Coordinate = std::nextafter(Coordinate, -Inf);
					for (int32 Step = 0; Step < 16; ++Step)
					{
						// Up by the last digit past the edge, then back down past it again.
						Coordinate = std::nextafter(Coordinate, Step < 8 ? Inf : -Inf);
						Sphere->SetWorldLocation(At(Coordinate));
						const FBox Bounds = FConvexPrimitive::FromShape(Sphere->GetCollisionShape(), At(Coordinate), FQuat::Identity).GetBounds();
						EXPECT_TRUE(FoundAt(Bounds.Min, Sphere->GetOwner())) << "step " << Step;
						EXPECT_TRUE(FoundAt(Bounds.Max, Sphere->GetOwner())) << "step " << Step;
						const int32 Covered = (GridCoord(Bounds.Max.X, Size) - GridCoord(Bounds.Min.X, Size) + 1) * (GridCoord(Bounds.Max.Y, Size) - GridCoord(Bounds.Min.Y, Size) + 1);
						EXPECT_EQ(Scene->GetNumOccupiedCells(), CellsBefore + Covered) << "step " << Step;
					}
					Sphere->GetOwner()->Destroy();
				}
}

// A body moved or scaled out of every finite place leaves the grid and is met nowhere, however often it
// moves while away with the same shape; brought back, it is binned and met where it stands again.
TEST_F(CollisionGrid, BodiesMovedOrScaledBeyondFiniteNumbersAreMetAgainOnceBack)
{
	MakeArena();
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const double Inf = std::numeric_limits<double>::infinity();
	const FVector Home(2000, 2000, 100);
	auto FoundAt = [&](const FVector& Where) {
		return World->OverlapAnyTestByObjectType(Where, FQuat::Identity, FCollisionObjectQueryParams(ECC_WorldDynamic), FCollisionShape::MakeSphere(10));
	};
	struct FCase
	{
		const char* What;
		FVector Away;
		double Scale;
	};
	const FCase Cases[] = {
		{"no number for a place", FVector(NaN, 0, 100), 1.0},
		{"an infinite place", FVector(0, -Inf, 100), 1.0},
		{"an infinite scale", FVector::ZeroVector, Inf},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		const int32 CellsBefore = Scene->GetNumOccupiedCells();
		USphereComponent* Sphere = AddSphere(Home, 40);
		ASSERT_TRUE(FoundAt(Home));
		const int32 CellsWith = Scene->GetNumOccupiedCells();
		for (int32 Step = 0; Step < 3; ++Step)
		{
			const FVector Offset(Step * 100.0, 0, 0);
			if (Case.Scale == 1.0)
				Sphere->SetWorldLocation(Case.Away + Offset);
			else
			{
				Sphere->SetRelativeScale3D(FVector(Case.Scale));
				Sphere->SetWorldLocation(Home + Offset);
			}
			EXPECT_FALSE(FoundAt(Home + Offset)) << "step " << Step;
			EXPECT_EQ(Scene->GetNumOccupiedCells(), CellsBefore) << "step " << Step;
		}
		Sphere->SetRelativeScale3D(FVector(1.0));
		Sphere->SetWorldLocation(Home + FVector(0, 100, 0));
		EXPECT_TRUE(FoundAt(Home + FVector(0, 100, 0)));
		EXPECT_FALSE(FoundAt(Home));
		Sphere->SetWorldLocation(Home);
		EXPECT_TRUE(FoundAt(Home + FVector(0, 45, 0)));
		EXPECT_EQ(Scene->GetNumOccupiedCells(), CellsWith);
		Sphere->GetOwner()->Destroy();
	}
}
