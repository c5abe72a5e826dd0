// A character standing still keeps the floor it found while nothing around its feet changes; these
// change the floor under a standing unit in every way the scene knows and expect the unit to notice,
// and check after each frame that the floor it holds is the one a fresh floor check finds. Last, the
// scene's footprint of a region that such a kept floor is checked against.
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Collision/CollisionProfile.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Framework/Pawn.h"

#include <cmath>
#include <functional>
#include <initializer_list>

// An upright capsule (radius 34, half height 88) walking with the plain character movement.
class AStandingFloorWalker : public APawn
{
	VORN_CLASS(AStandingFloorWalker, APawn)

public:
	AStandingFloorWalker() { Movement = MakeTestWalkerBody<UCharacterMovementComponent>(*this); }
	TObjectPtr<UCharacterMovementComponent> Movement;
};
VORN_IMPLEMENT_CLASS(AStandingFloorWalker)

namespace
{
	constexpr float Frame = 1.f / 30.f;
	// Capsule half height plus the floating gap kept above the floor.
	constexpr double StandingHeight = 88.0 + 2.15;
	// A platform away from the arena's block: 400 x 400, its top at Z = 200.
	const FVector PlatformCentre(1000, 1000, 100);
	const FVector PlatformExtent(200, 200, 100);
	constexpr double PlatformTop = 200.0;
	// The axis of upright footprints and the region about it, in the middle of one of the scene's grid
	// cells (500 across, this one from -1500 to -1000 both ways).
	const FVector Axis(-1250, -1250, 100);
	const FBox UprightRegion(FVector(-1310, -1310, -60), FVector(-1190, -1190, 200));
}

class CharacterStandingFloor : public FCollisionTestWorld
{
protected:
	AStandingFloorWalker* SpawnWalker(const FVector& Location)
	{
		AStandingFloorWalker* Walker = World->SpawnActor<AStandingFloorWalker>(Location, FRotator::ZeroRotator);
		EXPECT_TRUE(Walker);
		return Walker;
	}

	// A standing unit holds exactly the floor a fresh check at its place finds.
	static void ExpectFreshFloor(const AStandingFloorWalker* Walker, const char* Where)
	{
		const UCharacterMovementComponent* Movement = Walker->Movement;
		FFindFloorResult Fresh;
		UCharacterMovementComponent::bAnswerFloorFromGroundAlone = false;
		Movement->FindFloor(Walker->GetActorLocation(), Fresh, false);
		UCharacterMovementComponent::bAnswerFloorFromGroundAlone = true;
		const FFindFloorResult& Held = Movement->CurrentFloor;
		EXPECT_EQ(Held.IsWalkableFloor(), Fresh.IsWalkableFloor()) << Where;
		EXPECT_EQ(Held.bLineTrace, Fresh.bLineTrace) << Where;
		EXPECT_EQ(Held.FloorDist, Fresh.FloorDist) << Where;
		EXPECT_EQ(Held.HitResult.GetComponent(), Fresh.HitResult.GetComponent()) << Where;
		EXPECT_EQ(Held.HitResult.GetActor(), Fresh.HitResult.GetActor()) << Where;
		EXPECT_TRUE(Held.HitResult.ImpactPoint == Fresh.HitResult.ImpactPoint) << Where;
	}

	// Frames with no move asked for; every frame the unit's floor is checked against a fresh one while
	// it walks and stands still.
	void Stand(AStandingFloorWalker* Walker, float Seconds, const char* Where)
	{
		const int32 Frames = static_cast<int32>(Seconds / Frame + 0.5f);
		for (int32 I = 0; I < Frames; ++I)
		{
			const FVector Before = Walker->GetActorLocation();
			World->Tick(Frame);
			if (Walker->Movement->IsMovingOnGround() && Walker->GetActorLocation() == Before) ExpectFreshFloor(Walker, Where);
		}
	}

	// A unit standing on the platform, its floor found and kept for a while.
	AStandingFloorWalker* StandOnPlatform(UBoxComponent*& OutPlatform)
	{
		OutPlatform = AddBox(PlatformCentre, PlatformExtent);
		AStandingFloorWalker* Walker = SpawnWalker(FVector(PlatformCentre.X, PlatformCentre.Y, PlatformTop + StandingHeight));
		Stand(Walker, 0.5f, "settling");
		EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Walking);
		EXPECT_NEAR(Walker->GetActorLocation().Z, PlatformTop + StandingHeight, 0.3);
		EXPECT_EQ(Walker->Movement->CurrentFloor.HitResult.GetComponent(), OutPlatform);
		return Walker;
	}

	struct FFootprintCase
	{
		const char* Name;
		std::function<void()> Change;
		bool bNoticed;
	};
	// Makes each change in turn and expects the footprint of floor checks down Axis (a capsule of radius 34,
	// half height 88) to change exactly where the case says it is noticed.
	void ExpectUprightFootprintNotices(std::initializer_list<FFootprintCase> Cases)
	{
		const FCollisionQueryParams Params(FName("Footprint"), false);
		const FCollisionQuery Query = FCollisionQuery::ByChannel(ECC_Pawn, FCollisionShape::MakeCapsule(34.f, 88.f), FQuat::Identity, Params,
			FCollisionResponseParams(FCollisionResponseContainer(ECR_Block)));
		auto Footprint = [&] {
			TArray<uint64> Out;
			Scene->ComputeQueryFootprint(UprightRegion, Query, Out, &Axis);
			return Out;
		};
		TArray<uint64> Before = Footprint();
		for (const FFootprintCase& Case : Cases)
		{
			Case.Change();
			const TArray<uint64> After = Footprint();
			EXPECT_EQ(After != Before, Case.bNoticed) << Case.Name;
			Before = After;
		}
	}
};

TEST_F(CharacterStandingFloor, FallsWhenTheFloorItStandsOnGoesAwayOrStopsBlocking)
{
	struct FCase
	{
		const char* Name;
		std::function<void(UBoxComponent*)> TakeAway;
	};
	const FCase Cases[] = {
		{"destroyed", [](UBoxComponent* Platform) { Platform->GetOwner()->Destroy(); }},
		{"collision off", [](UBoxComponent* Platform) { Platform->SetCollisionEnabled(ECollisionEnabled::NoCollision); }},
		{"ignores pawns", [](UBoxComponent* Platform) { Platform->SetCollisionResponseToChannel(ECC_Pawn, ECR_Ignore); }},
		{"overlaps pawns", [](UBoxComponent* Platform) { Platform->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap); }},
		{"moved aside", [](UBoxComponent* Platform) { Platform->SetWorldLocation(PlatformCentre + FVector(600, 0, 0)); }},
		{"sunk out of reach", [](UBoxComponent* Platform) { Platform->SetWorldLocation(PlatformCentre - FVector(0, 0, 250)); }},
	};
	for (const FCase& Case : Cases)
	{
		MakeArena();
		UBoxComponent* Platform = nullptr;
		AStandingFloorWalker* Walker = StandOnPlatform(Platform);
		Case.TakeAway(Platform);
		World->Tick(Frame);
		EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Falling) << Case.Name;
		Stand(Walker, 2.f, Case.Name);
		EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Walking) << Case.Name;
		EXPECT_NEAR(Walker->GetActorLocation().Z, StandingHeight, 0.3) << Case.Name;
		TearDown();
	}
}

TEST_F(CharacterStandingFloor, FollowsItsFloorUpAndDownWithinReach)
{
	MakeArena();
	UBoxComponent* Platform = nullptr;
	AStandingFloorWalker* Walker = StandOnPlatform(Platform);
	for (const double Shift : {20.0, -35.0, 10.0})
	{
		Platform->SetWorldLocation(Platform->GetComponentLocation() + FVector(0, 0, Shift));
		const double Top = Platform->GetComponentLocation().Z + PlatformExtent.Z;
		Stand(Walker, 1.f, "shifted");
		EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Walking) << Shift;
		EXPECT_NEAR(Walker->GetActorLocation().Z, Top + StandingHeight, 0.3) << Shift;
		EXPECT_EQ(Walker->Movement->CurrentFloor.HitResult.GetComponent(), Platform) << Shift;
	}
}

TEST_F(CharacterStandingFloor, StandsOnWhatAppearsOrRisesUnderIt)
{
	MakeArena();
	AStandingFloorWalker* Walker = SpawnWalker(FVector(-1500, -1500, StandingHeight));
	Stand(Walker, 0.5f, "on the ground");
	ASSERT_NEAR(Walker->GetActorLocation().Z, StandingHeight, 0.3);
	EXPECT_EQ(Walker->Movement->CurrentFloor.HitResult.GetActor(), GetLandscape());

	// A slab slid in under its feet (its top 10 above the ground) is the new floor.
	UBoxComponent* Slab = AddBox(FVector(-1500, -1500, 0), FVector(100, 100, 10));
	Stand(Walker, 0.5f, "slab");
	EXPECT_NEAR(Walker->GetActorLocation().Z, 10 + StandingHeight, 0.3);
	EXPECT_EQ(Walker->Movement->CurrentFloor.HitResult.GetComponent(), Slab);
	Slab->GetOwner()->Destroy();
	Stand(Walker, 1.f, "slab gone");
	EXPECT_NEAR(Walker->GetActorLocation().Z, StandingHeight, 0.3);

	// The ground itself rising by 30 under it.
	TArray<float> Heights(GetLandscape()->GetHeightField().Heights.size(), 30.f);
	SetTerrainHeights(Heights);
	Stand(Walker, 0.5f, "raised ground");
	EXPECT_NEAR(Walker->GetActorLocation().Z, 30 + StandingHeight, 0.3);
	EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Walking);
}

TEST_F(CharacterStandingFloor, KeepsItsFloorWhenOthersComeOntoItsSpot)
{
	MakeArena();
	const FVector Spot(-1500, 1500, StandingHeight);
	AStandingFloorWalker* Stander = SpawnWalker(Spot);
	Stand(Stander, 0.5f, "alone");
	const FVector Settled = Stander->GetActorLocation();
	const FFindFloorResult Floor = Stander->Movement->CurrentFloor;
	ASSERT_TRUE(Floor.IsWalkableFloor());

	// Another unit walks into it and keeps pressing; a trigger volume is dropped over its feet.
	AStandingFloorWalker* Other = SpawnWalker(Spot + FVector(-400, 0, 0));
	AddBox(Spot - FVector(0, 0, 80), FVector(60, 60, 30), FRotator::ZeroRotator, UCollisionProfile::OverlapAll_ProfileName);
	for (int32 I = 0; I < 60; ++I)
	{
		Other->Movement->RequestDirectMove(FVector(400, 0, 0), false);
		World->Tick(Frame);
		ASSERT_TRUE(Stander->GetActorLocation() == Settled) << I;
		ASSERT_EQ(Stander->Movement->MovementMode, MOVE_Walking) << I;
		ExpectFreshFloor(Stander, "pressed");
	}
	EXPECT_GT(Other->GetActorLocation().X, Spot.X - 100);
	EXPECT_EQ(Stander->Movement->CurrentFloor.HitResult.GetActor(), Floor.HitResult.GetActor());
	EXPECT_EQ(Stander->Movement->CurrentFloor.FloorDist, Floor.FloorDist);
}

// The scene's footprint of a region: unchanged while nothing there changes (whatever happens elsewhere),
// changed by anything a query there could meet differently.
TEST_F(CharacterStandingFloor, QueryFootprintChangesOnlyWithWhatTheRegionHolds)
{
	MakeArena();
	UBoxComponent* Inside = AddBox(FVector(-1500, -1500, 20), FVector(50, 50, 20));
	UBoxComponent* Far = AddBox(FVector(1500, 1500, 20), FVector(50, 50, 20));
	UBoxComponent* Near = AddBox(FVector(-1300, -1500, 20), FVector(50, 50, 20));
	const FBox Region(FVector(-1560, -1560, -60), FVector(-1440, -1440, 200));
	const FCollisionQueryParams Params(FName("Footprint"), false);
	const FCollisionQuery Query = FCollisionQuery::ByChannel(ECC_Pawn, FCollisionShape::MakeCapsule(34.f, 88.f), FQuat::Identity, Params,
		FCollisionResponseParams(FCollisionResponseContainer(ECR_Block)));
	auto Footprint = [&] {
		TArray<uint64> Out;
		Scene->ComputeQueryFootprint(Region, Query, Out);
		return Out;
	};
	TArray<uint64> Before = Footprint();
	EXPECT_EQ(Footprint(), Before);

	// Elsewhere: a far box moving, a near one turning about its own axis while staying out of the region.
	Far->SetWorldLocation(FVector(1400, 1500, 20));
	Near->SetWorldLocation(FVector(-1310, -1500, 20));
	EXPECT_EQ(Footprint(), Before);

	struct FCase
	{
		const char* Name;
		std::function<void()> Change;
	};
	const FCase Cases[] = {
		{"moved", [&] { Inside->SetWorldLocation(FVector(-1500, -1500, 25)); }},
		{"resized", [&] { Inside->SetBoxExtent(FVector(50, 50, 21)); }},
		{"turned", [&] { Inside->SetWorldRotation(FRotator(0, 30, 0)); }},
		{"collision off", [&] { Inside->SetCollisionEnabled(ECollisionEnabled::NoCollision); }},
		{"collision on", [&] { Inside->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics); }},
		{"response", [&] { Inside->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap); }},
		{"neighbour enters", [&] { Near->SetWorldLocation(FVector(-1420, -1500, 20)); }},
		{"new body", [&] { AddBox(FVector(-1500, -1450, 10), FVector(5, 5, 5)); }},
		{"destroyed", [&] { Inside->GetOwner()->Destroy(); }},
		{"terrain", [&] { SetTerrainHeights(TArray<float>(GetLandscape()->GetHeightField().Heights.size(), 5.f)); }},
		// Taken out and set again, the field keeps its buffer: only its count of fields set tells it apart.
		{"flat terrain raised under it, the scene not told", [&] {
			 FHeightField Field = std::move(const_cast<FHeightField&>(GetLandscape()->GetHeightField()));
			 Field.Heights[2 * 17 + 2] = 6.f;
			 GetLandscape()->SetHeightField(std::move(Field));
		 }},
		{"terrain flat again", [&] { SetTerrainHeights(TArray<float>(GetLandscape()->GetHeightField().Heights.size(), 5.f)); }},
	};
	for (const FCase& Case : Cases)
	{
		Case.Change();
		const TArray<uint64> After = Footprint();
		EXPECT_NE(After, Before) << Case.Name;
		Before = After;
	}
}

// For floor checks (straight down an upright axis), round bodies beside the axis but clear of the
// query's reach are listed without their shape: they may walk about there unnoticed, and are noticed
// as soon as they come within reach, as any box is wherever it moves.
TEST_F(CharacterStandingFloor, UprightFootprintPassesOverRoundBodiesClearOfItsReach)
{
	MakeArena();
	// Reach of a radius-34 query beside a radius-20 body: 54 and a little; moving about keeps every body in its cells.
	UCapsuleComponent* Walker = AddCapsule(Axis + FVector(70, 0, 0), 20.f, 60.f);
	USphereComponent* Ball = AddSphere(Axis + FVector(0, -70, -70), 20.f);
	UBoxComponent* Crate = AddBox(Axis + FVector(-70, 40, -80), FVector(15, 15, 15));
	ExpectUprightFootprintNotices({
		{"walker steps about clear of reach", [&] { Walker->SetWorldLocation(Axis + FVector(60, 20, 5)); }, false},
		{"walker turns", [&] { Walker->SetWorldRotation(FRotator(0, 70, 0)); }, false},
		{"ball rolls clear of reach", [&] { Ball->SetWorldLocation(Axis + FVector(-30, -55, -70)); }, false},
		{"walker within reach", [&] { Walker->SetWorldLocation(Axis + FVector(53, 0, 5)); }, true},
		{"walker clear again", [&] { Walker->SetWorldLocation(Axis + FVector(58, 0, 5)); }, true},
		{"ball under the axis", [&] { Ball->SetWorldLocation(Axis + FVector(0, -10, -70)); }, true},
		{"crate moves beside", [&] { Crate->SetWorldLocation(Axis + FVector(-70, 45, -80)); }, true},
		{"walker leans", [&] { Walker->SetWorldRotation(FRotator(20, 70, 0)); }, true},
	});
}

TEST_F(CharacterStandingFloor, KeepsItsFloorWhileOthersWalkBesideItAndStandsOnWhatComesUnderIt)
{
	MakeArena();
	AStandingFloorWalker* Stander = SpawnWalker(FVector(-1500, 1500, StandingHeight));
	Stand(Stander, 0.5f, "alone");
	const FVector Settled = Stander->GetActorLocation();
	// Another capsule walks round it, just clear of touching, every frame a fresh floor check agreeing.
	UCapsuleComponent* Passer = AddCapsule(Settled + FVector(60, 0, 0), 25.f, 80.f);
	for (int32 I = 0; I < 30; ++I)
	{
		const double Angle = I * 0.2;
		Passer->SetWorldLocation(Settled + FVector(std::cos(Angle) * 60.0, std::sin(Angle) * 60.0, 0.0));
		Stand(Stander, Frame, "walked round");
		ASSERT_TRUE(Stander->GetActorLocation() == Settled) << I;
	}
	// A low ball pushed in under its feet is met and stood on.
	USphereComponent* Ball = AddSphere(Settled + FVector(70, 0, -StandingHeight), 12.f);
	Stand(Stander, 0.2f, "ball beside");
	EXPECT_TRUE(Stander->GetActorLocation() == Settled);
	Ball->SetWorldLocation(FVector(Settled.X, Settled.Y, 0.0));
	Stand(Stander, 0.5f, "ball under");
	EXPECT_EQ(Stander->Movement->CurrentFloor.HitResult.GetComponent(), Ball);
	EXPECT_GT(Stander->GetActorLocation().Z, Settled.Z + 5.0);
}

// Where at most one body in the region could answer, the order of the bodies in its cells cannot change
// an answer: a body coming into those cells or leaving them away from the region goes unnoticed. Where
// two could, it is noticed (a trace keeps the first listed of contacts met at one moment).
TEST_F(CharacterStandingFloor, UprightFootprintNoticesTheCellsOrderOnlyWhereTwoBodiesCouldAnswer)
{
	MakeArena();
	UBoxComponent* Slab = AddBox(Axis - FVector(0, 0, 95), FVector(40, 40, 5));
	UBoxComponent* Crate = nullptr;
	UBoxComponent* Ledge = nullptr;
	const FVector CrateInCell(-1050, -1050, 20), CrateOutOfCell(-900, -1050, 20);
	ExpectUprightFootprintNotices({
		{"a crate comes into the cell away from the region", [&] { Crate = AddBox(CrateInCell, FVector(20, 20, 20)); }, false},
		{"the crate leaves the cell", [&] { Crate->SetWorldLocation(CrateOutOfCell); }, false},
		{"the crate comes back", [&] { Crate->SetWorldLocation(CrateInCell); }, false},
		{"a ledge within the region: two bodies answer", [&] { Ledge = AddBox(Axis + FVector(30, 0, 40), FVector(5, 5, 5)); }, true},
		{"the crate leaves the cell beside two", [&] { Crate->SetWorldLocation(CrateOutOfCell); }, true},
		{"the crate comes back beside two", [&] { Crate->SetWorldLocation(CrateInCell); }, true},
		{"the ledge stops answering", [&] { Ledge->SetCollisionResponseToChannel(ECC_Pawn, ECR_Ignore); }, true},
		{"the crate leaves the cell beside one", [&] { Crate->SetWorldLocation(CrateOutOfCell); }, false},
		// Taken away and made again in the same place, the slab may take the place the old one left.
		{"the slab replaced by one alike", [&] {
			 Slab->GetOwner()->Destroy();
			 World->Tick(Frame);
			 Slab = AddBox(Axis - FVector(0, 0, 95), FVector(40, 40, 5));
		 }, true},
		{"the crate comes back beside the new slab", [&] { Crate->SetWorldLocation(CrateInCell); }, false},
		{"the slab moved", [&] { Slab->SetWorldLocation(Axis - FVector(0, 0, 90)); }, true},
	});
}

TEST_F(CharacterStandingFloor, KeepsItsFloorWhileBodiesComeAndGoInItsCellAwayFromIt)
{
	MakeArena();
	// In the middle of one of the scene's grid cells, alone there, on the flat ground.
	AStandingFloorWalker* Stander = SpawnWalker(FVector(-1250, 1250, StandingHeight));
	Stand(Stander, 0.5f, "alone");
	const FVector Settled = Stander->GetActorLocation();
	ASSERT_TRUE(Stander->Movement->CurrentFloor.IsWalkableFloor());

	// A crate put down in the cell's far corner, taken out of the cell, back and away: each frame the
	// floor is kept (the ground is not asked again) and is the one a fresh check finds.
	UBoxComponent* Crate = nullptr;
	const std::function<void()> Changes[] = {
		[&] { Crate = AddBox(FVector(-1050, 1450, 20), FVector(20, 20, 20)); },
		[&] { Crate->SetWorldLocation(FVector(-900, 1450, 20)); },
		[&] { Crate->SetWorldLocation(FVector(-1050, 1450, 20)); },
		[&] { Crate->GetOwner()->Destroy(); },
	};
	for (const std::function<void()>& Change : Changes)
	{
		Change();
		const uint64 Asked = Scene->GetNumFlatFieldAnswers();
		World->Tick(Frame);
		EXPECT_EQ(Scene->GetNumFlatFieldAnswers(), Asked);
		ASSERT_TRUE(Stander->GetActorLocation() == Settled);
		ExpectFreshFloor(Stander, "crate about the cell");
	}

	// A crate coming into the cell as a slab slides in under its feet: the slab is stood on.
	Crate = AddBox(FVector(-1050, 1450, 20), FVector(20, 20, 20));
	UBoxComponent* Slab = AddBox(FVector(-1250, 1250, 0), FVector(100, 100, 10));
	Stand(Stander, 0.5f, "slab");
	EXPECT_NEAR(Stander->GetActorLocation().Z, 10 + StandingHeight, 0.3);
	EXPECT_EQ(Stander->Movement->CurrentFloor.HitResult.GetComponent(), Slab);
	// Standing on the slab alone, the crate leaving the cell leaves that floor as it is.
	const FVector OnSlab = Stander->GetActorLocation();
	Crate->SetWorldLocation(FVector(-900, 1450, 20));
	Stand(Stander, 0.2f, "crate gone beside the slab");
	EXPECT_TRUE(Stander->GetActorLocation() == OnSlab);
	EXPECT_EQ(Stander->Movement->CurrentFloor.HitResult.GetComponent(), Slab);
}

// On open ground with nothing but round bodies standing clear of its reach about its feet, a standing
// unit keeps the ground's floor without listing what is about; anything else coming within reach, or
// the ground itself changing, has the floor looked for again. Every frame the floor held is the one a
// fresh check finds.
TEST_F(CharacterStandingFloor, KeepsTheGroundsFloorWhileNothingElseComesWithinReach)
{
	// Reach of the radius-34 floor checks beside a radius-25 capsule or a radius-10 ball: 0.06 beyond
	// touching.
	constexpr double CapsuleClear = 34.0 + 25.0 + 0.06;
	constexpr double BallClear = 34.0 + 10.0 + 0.06;
	struct FCase
	{
		const char* Name;
		std::function<void(const FVector&)> Change;
		bool bGroundAlone;
	};
	const FCase Cases[] = {
		{"a neighbour a hair clear of reach", [this](const FVector& At) { AddCapsule(At + FVector(CapsuleClear + 0.02, 0, 0), 25.f, 80.f); }, true},
		{"a neighbour a hair within reach", [this](const FVector& At) { AddCapsule(At + FVector(0, CapsuleClear - 0.02, 0), 25.f, 80.f); }, false},
		{"a low ball a hair clear of its feet", [this](const FVector& At) { AddSphere(FVector(At.X - BallClear - 0.02, At.Y, 10), 10.f); }, true},
		{"a low ball a hair within reach", [this](const FVector& At) { AddSphere(FVector(At.X - BallClear + 0.02, At.Y, 10), 10.f); }, false},
		{"a ball rolled under its feet", [this](const FVector& At) { AddSphere(FVector(At.X + 5, At.Y, 12), 12.f); }, false},
		{"a sheet slid under it", [this](const FVector& At) { AddBox(FVector(At.X, At.Y, 0.5), FVector(60, 60, 0.5)); }, false},
		{"a step under its edge", [this](const FVector& At) { AddBox(FVector(At.X + 50, At.Y, 10), FVector(20, 20, 10)); }, false},
		{"a crate half a unit beside it, not round", [this](const FVector& At) { AddBox(FVector(At.X, At.Y - 54.5, 20), FVector(20, 20, 20)); }, false},
		{"the ground tilted into a slope", [this](const FVector&) {
			 const FHeightField& Field = GetLandscape()->GetHeightField();
			 TArray<float> Heights(Field.Heights.size());
			 for (size_t I = 0; I < Heights.size(); ++I) Heights[I] = static_cast<float>(I % Field.Columns) * 12.f;
			 SetTerrainHeights(Heights);
		 }, true},
	};
	for (const FCase& Case : Cases)
	{
		MakeArena();
		AStandingFloorWalker* Stander = SpawnWalker(FVector(-1250, 1250, StandingHeight));
		Stand(Stander, 0.5f, "alone");
		const uint64 Before = Stander->Movement->GetNumGroundAloneFloors();
		ASSERT_GT(Before, 0u) << Case.Name;
		Case.Change(Stander->GetActorLocation());
		Stand(Stander, 0.5f, Case.Name);
		EXPECT_EQ(Stander->Movement->MovementMode, MOVE_Walking) << Case.Name;
		// The first frame after a change looks again; the ground alone answers the frames after.
		EXPECT_EQ(Stander->Movement->GetNumGroundAloneFloors() > Before + 1, Case.bGroundAlone) << Case.Name;
		TearDown();
	}
}

// A unit walking into another and held where it stands finds, step after step, the floor kept at that
// place as a standing unit does, and still the one a fresh check finds; a sheet slid under its feet
// while it presses on is stood on.
TEST_F(CharacterStandingFloor, APressedUnitKeepsItsFloorWhereItIsHeldAsAFreshCheckFindsIt)
{
	MakeArena();
	const FVector Spot(-1250, 1250, StandingHeight);
	AStandingFloorWalker* Stander = SpawnWalker(Spot);
	AStandingFloorWalker* Presser = SpawnWalker(Spot + FVector(-200, 0, 0));
	auto Press = [&](int32 Frames, const char* Where) {
		int32 Held = 0;
		for (int32 I = 0; I < Frames; ++I)
		{
			const FVector Before = Presser->GetActorLocation();
			Presser->Movement->RequestDirectMove(FVector(400, 0, 0), false);
			World->Tick(Frame);
			ASSERT_EQ(Presser->Movement->MovementMode, MOVE_Walking) << Where;
			if (Presser->GetActorLocation() != Before) continue;
			++Held;
			ExpectFreshFloor(Presser, Where);
		}
		EXPECT_GT(Held, Frames / 2) << Where;
	};
	Press(45, "pressing");
	EXPECT_GT(Presser->Movement->GetNumGroundAloneFloors(), 10u);
	EXPECT_LT(Presser->GetActorLocation().X, Spot.X - 68.0);

	const FVector Feet = Presser->GetActorLocation();
	UBoxComponent* Sheet = AddBox(FVector(Feet.X, Feet.Y, 0.5), FVector(20, 20, 0.5));
	Press(15, "a sheet under it");
	EXPECT_EQ(Presser->Movement->CurrentFloor.HitResult.GetComponent(), Sheet);
	EXPECT_TRUE(Stander->GetActorLocation() == Spot || Stander->Movement->IsMovingOnGround());
}
