// A unit's movement on its ground: the movement set-up, the terrain speed of mud, rain, boots and water,
// commanders passing through their own troops, the smoothed facing and its lock while aiming, sinking
// into water and its splash, the turn statistics, and a client that tries to move its own unit.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/WaterBody.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Map/VornPhysicalMaterial.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCharacterMovement.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornConsoleObjects.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"
#include "Korvandrel/VornTestWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Where a standing unit's capsule centre is on level ground at height 0.
	constexpr double StandZ = 92.0;

	// The arena: level ground from -4000 to 4000, named surfaces in the north, a pond in the north-west;
	// the middle names no surface at all.
	const FVector DirtSpot(0, -2000, StandZ);
	const FVector MudSpot(500, 2500, StandZ);
	const FVector DeepMudSpot(2000, 2500, StandZ);
	const FVector GravelSpot(3500, 2500, StandZ);
	const FVector BareSpot(0, 0, StandZ);
	const FVector PondCentre(-2000, 2500, StandZ);
	// The pond spans x -2500..-1500 and y 2000..3000, its surface at height 30.
	constexpr double PondWestShore = -2500.0;
	constexpr double PondSurface = 30.0;

	ALandscape* SpawnArenaGround(UWorld* World)
	{
		FHeightField Field;
		Field.Origin = FVector(-4000.0, -4000.0, 0.0);
		Field.CellSize = 200.0;
		Field.Columns = 41;
		Field.Rows = 41;
		Field.Heights.assign(static_cast<size_t>(Field.Columns) * Field.Rows, 0.f);
		auto Region = [](const char* Name, double MinX, double MinY, double MaxX, double MaxY) {
			FHeightFieldMaterialRegion R;
			R.Material = FName(Name);
			R.MinX = MinX;
			R.MinY = MinY;
			R.MaxX = MaxX;
			R.MaxY = MaxY;
			return R;
		};
		Field.Regions = {Region("Dirt", -4000, -4000, 4000, -1000), Region("Mud", 0, 2000, 1000, 3000), Region("DeepMud", 1500, 2000, 2500, 3000),
			// A surface the game has no material asset for.
			Region("Gravel", 3000, 2000, 3900, 3000)};
		FActorSpawnParameters Deferred;
		Deferred.bDeferConstruction = true;
		ALandscape* Landscape = World->SpawnActor<ALandscape>(FTransform::Identity, Deferred);
		Landscape->SetHeightField(std::move(Field));
		Landscape->FinishSpawning(FTransform::Identity);
		World->SpawnActor<AWaterBody>(FTransform(FRotator::ZeroRotator, FVector(PondCentre.X, PondCentre.Y, PondSurface), FVector(10, 10, 1)));
		return Landscape;
	}

	UVornCharacterMovement* MovementOf(const AVornUnitBase* Unit)
	{
		return Cast<UVornCharacterMovement>(Unit->GetCharacterMovement());
	}

	double Yaw(const AVornUnitBase* Unit)
	{
		return Unit->GetActorRotation().Yaw;
	}

	void KillOutright(AVornUnitBase* Unit)
	{
		FVornDamageInfo Blow;
		Blow.Amount = 1e7f;
		Blow.Type = EVornDamageType::Pure;
		Unit->ReceiveDamage(Blow);
	}

	bool Ignores(const AVornUnitBase* Unit, const AActor* Other)
	{
		const auto& List = Unit->GetCapsuleComponent()->GetMoveIgnoreActors();
		return std::any_of(List.begin(), List.end(), [Other](const TWeakObjectPtr<AActor>& A) { return A.Get() == Other; });
	}
}

class VornUnitMovement : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		SpawnArenaGround(World);
	}

	AVornUnitBase* Spawn(EVornTeam Team, EVornUnitKind Kind, const FVector& Location)
	{
		return SpawnUnit(Team, Kind, Location);
	}

	// A straight walk (no navigation mesh needed) driven by the unit's own AI controller.
	void WalkTo(AVornUnitBase* Unit, const FVector& Goal)
	{
		AAIController* Controller = Unit->GetController<AAIController>();
		ASSERT_NE(Controller, nullptr);
		Controller->MoveToLocation(Goal, 5.f, false, false);
	}

	void Stop(AVornUnitBase* Unit)
	{
		if (AAIController* Controller = Unit->GetController<AAIController>()) Controller->StopMovement();
	}

	static void SetTag(const AVornUnitBase* Unit, FGameplayTag Tag, bool bOn)
	{
		Unit->AbilitySystem->SetLooseGameplayTagCount(Tag, bOn ? 1 : 0);
	}

	int32 Splashes() const
	{
		const UVornTracerSubsystem* Effects = UVornTracerSubsystem::Get(World);
		return Effects ? Effects->CountRecords("ImpactBurst") : -1;
	}
};

TEST_F(VornUnitMovement, UnitsWalkWithTheServerDrivenMovementAndItsSpeedFollowsEveryFactor)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, BareSpot);
	UVornCharacterMovement* Movement = MovementOf(Unit);
	ASSERT_NE(Movement, nullptr);
	EXPECT_FLOAT_EQ(Unit->GetCapsuleComponent()->GetUnscaledCapsuleRadius(), 40.f);
	EXPECT_FLOAT_EQ(Unit->GetCapsuleComponent()->GetUnscaledCapsuleHalfHeight(), 90.f);
	EXPECT_TRUE(Movement->bOrientRotationToMovement);
	EXPECT_FALSE(Movement->bUseControllerDesiredRotation);
	EXPECT_EQ(Movement->RotationRate, FRotator(0.0, Unit->Stats.TurnRate, 0.0));
	EXPECT_FLOAT_EQ(Movement->MaxAcceleration, 4096.f);
	EXPECT_FLOAT_EQ(Movement->BrakingDecelerationWalking, 4096.f);
	EXPECT_NE(Unit->GetController<AAIController>(), nullptr);
	EXPECT_FLOAT_EQ(Movement->MaxWalkSpeed, Unit->Stats.MoveSpeed);

	// Squad scale, ground and the attribute multiply; flying ignores the ground.
	Unit->SetMoveSpeedScale(0.5f);
	EXPECT_FLOAT_EQ(Movement->MaxWalkSpeed, 0.5f * Unit->Stats.MoveSpeed);
	Unit->TerrainSpeedFactor = 0.8f;
	Unit->AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetMoveSpeedAttribute(), 400.f);
	EXPECT_FLOAT_EQ(Movement->MaxWalkSpeed, 400.f * 0.5f * 0.8f);
	EXPECT_FLOAT_EQ(Movement->MaxFlySpeed, 400.f * 0.5f);
}

TEST_F(VornUnitMovement, GroundRainAndBootsSetTheSpeedFactor)
{
	struct FCase
	{
		const char* Name;
		FVector Spot;
		bool bRain;
		bool bTacticalBoots;
		bool bMudBoots;
		float Factor;
	};
	const FCase Cases[] = {
		{"dirt", DirtSpot, false, false, false, 1.f},
		{"mud", MudSpot, false, false, false, 0.9f},
		{"mud in rain", MudSpot, true, false, false, 0.75f},
		{"mud, tactical boots", MudSpot, false, true, false, 1.f},
		{"mud in rain, tactical boots", MudSpot, true, true, false, 0.75f},
		{"mud in rain, both boots", MudSpot, true, true, true, 0.875f},
		{"mud, mud boots", MudSpot, false, false, true, 0.95f},
		{"deep mud, tactical boots", DeepMudSpot, false, true, false, 0.75f},
		{"deep mud, mud boots", DeepMudSpot, false, false, true, 0.875f},
		{"water", PondCentre, false, false, false, 0.7f},
		{"water in rain, both boots", PondCentre, true, true, true, 0.7f},
		{"surface without a terrain kind", GravelSpot, true, false, false, 1.f},
		{"no physical material", BareSpot, true, false, false, 1.f},
	};
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, BareSpot);
	const float BaseSpeed = Unit->GetMoveSpeed();
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		GameState->SetRaining(C.bRain);
		SetTag(Unit, TAG_Item_TacticalBoots, C.bTacticalBoots);
		SetTag(Unit, TAG_Item_MudBoots, C.bMudBoots);
		Unit->SetActorLocation(C.Spot);
		// The server's tick looks at the ground every 0.25 s.
		Advance(0.25);
		EXPECT_FLOAT_EQ(Unit->TerrainSpeedFactor, C.Factor);
		EXPECT_FLOAT_EQ(Unit->GetCharacterMovement()->MaxWalkSpeed, BaseSpeed * C.Factor);
		EXPECT_FLOAT_EQ(Unit->GetCharacterMovement()->MaxFlySpeed, BaseSpeed);
	}

	// The map's surface names found the game's own materials, and water bodies carry one too.
	FHitResult Hit;
	FCollisionQueryParams Params(FName("TerrainSpeed"));
	Params.bReturnPhysicalMaterial = true;
	for (const auto& [Spot, Terrain] : {std::pair{MudSpot, EVornTerrain::Mud}, std::pair{PondCentre, EVornTerrain::Water}})
	{
		ASSERT_TRUE(World->LineTraceSingleByObjectType(Hit, Spot, Spot - FVector(0, 0, 300), FCollisionObjectQueryParams(ECC_WorldStatic), Params));
		const UVornPhysicalMaterial* Material = Cast<UVornPhysicalMaterial>(Hit.GetPhysMaterial());
		ASSERT_NE(Material, nullptr);
		EXPECT_EQ(Material->Terrain, Terrain);
	}
}

TEST_F(VornUnitMovement, AStandingUnitKeepsItsGroundOnlyWhileNothingStaticChangesUnderIt)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, MudSpot);
	UCollisionScene* Scene = UCollisionScene::Get(World);
	ASSERT_NE(Scene, nullptr);
	Advance(1.0);
	const FVector Standing = Unit->GetActorLocation();
	// The factor the server's check kept, and the one a check that forgets the kept ground finds.
	auto ExpectKeptMatchesFresh = [&](float Expected) {
		SCOPED_TRACE(Expected);
		Advance(0.25);
		ASSERT_EQ(Unit->GetActorLocation(), Standing) << "the unit must stand still for its ground to be kept";
		const float Kept = Unit->TerrainSpeedFactor;
		Unit->KeptGround = {};
		Unit->UpdateTerrainSpeed();
		EXPECT_FLOAT_EQ(Kept, Unit->TerrainSpeedFactor);
		EXPECT_FLOAT_EQ(Kept, Expected);
	};
	ExpectKeptMatchesFresh(0.9f);
	// Units walking about move nothing static: the kept ground stays good.
	AVornUnitBase* Walker = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, BareSpot);
	const uint64 Revision = Scene->GetStaticRevision();
	WalkTo(Walker, DirtSpot);
	Advance(0.5);
	EXPECT_NE(Walker->GetActorLocation().Y, BareSpot.Y);
	EXPECT_EQ(Scene->GetStaticRevision(), Revision);

	// Water laid over the mud, then switched off, then taken away again.
	AWaterBody* Flood = World->SpawnActor<AWaterBody>(FTransform(FRotator::ZeroRotator, FVector(MudSpot.X, MudSpot.Y, PondSurface), FVector(4, 4, 1)));
	ExpectKeptMatchesFresh(0.7f);
	Flood->SetActorEnableCollision(false);
	ExpectKeptMatchesFresh(0.9f);
	Flood->SetActorEnableCollision(true);
	ExpectKeptMatchesFresh(0.7f);
	Flood->SetActorLocation(FVector(MudSpot.X + 2000.0, MudSpot.Y - 4000.0, PondSurface));
	Scene->RefreshActorGeometry(Flood);
	ExpectKeptMatchesFresh(0.9f);

	// The surface's material replaced, then the whole field: the mud there becomes deep mud.
	UVornPhysicalMaterial* Swamp = NewObject<UVornPhysicalMaterial>(nullptr, nullptr, FName("PM_Swamp"));
	Swamp->Terrain = EVornTerrain::Water;
	Scene->SetPhysicalMaterial(FName("Mud"), Swamp);
	ExpectKeptMatchesFresh(0.7f);
	ALandscape* Ground = ALandscape::FindLandscape(World);
	ASSERT_NE(Ground, nullptr);
	FHeightField Field = Ground->GetHeightField();
	for (FHeightFieldMaterialRegion& Region : Field.Regions)
		if (Region.Material == FName("Mud")) Region.Material = FName("DeepMud");
	Ground->SetHeightField(std::move(Field));
	ExpectKeptMatchesFresh(0.75f);
}

TEST_F(VornUnitMovement, AUnitMovingAboutMeetsTheGroundAFreshTraceMeets)
{
	// The arena with a slope in the dirt, falling toward the east from x 0 to 2000 and level again beyond,
	// so that a check from high up reaches the ground in one part of a cell and not in another; its
	// material regions end on cell edges and in the middle of cells.
	ALandscape* Ground = ALandscape::FindLandscape(World);
	ASSERT_NE(Ground, nullptr);
	FHeightField Field = Ground->GetHeightField();
	for (int32 Row = 5; Row <= 15; ++Row)
		for (int32 Column = 20; Column <= 30; ++Column) Field.Heights[static_cast<size_t>(Row) * Field.Columns + Column] = static_cast<float>(30 - Column) * 20.f;
	Ground->SetHeightField(std::move(Field));
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, DirtSpot);
	Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, DirtSpot + FVector(150, 0, 0));
	FCollisionQueryParams Params(FName("FreshGround"));
	Params.bReturnPhysicalMaterial = true;
	Params.AddIgnoredActor(Unit);
	const auto Fresh = [&](const FVector& Spot) {
		FHitResult Hit;
		const bool bHit = World->LineTraceSingleByObjectType(Hit, Spot + FVector(0, 0, 50), Spot - FVector(0, 0, 300), FCollisionObjectQueryParams(ECC_WorldStatic), Params);
		return bHit ? Cast<UVornPhysicalMaterial>(Hit.GetPhysMaterial()) : nullptr;
	};
	// Places near the edges that matter: of cells, of material regions, of the pond and of a crate of
	// water laid down and moved during the walk, at heights from under the ground to above the reach of
	// the check.
	const double Edges[] = {-4000, -3000, -2500, -2000, -1500, -1000, 0, 1000, 1500, 2000, 2500, 3000, 3900, 4000};
	AWaterBody* Puddle = nullptr;
	FRandomStream Random(20261220);
	FVector Spot = DirtSpot;
	for (int32 Step = 0; Step < 6000; ++Step)
	{
		if (Step % 500 == 250)
		{
			const FVector Where(Spot.X + Random.FRandRange(-150.f, 150.f), Spot.Y + Random.FRandRange(-150.f, 150.f), PondSurface);
			if (!Puddle)
				Puddle = World->SpawnActor<AWaterBody>(FTransform(FRotator::ZeroRotator, Where, FVector(1, 1, 1)));
			else
			{
				Puddle->SetActorLocation(Where);
				UCollisionScene::Get(World)->RefreshActorGeometry(Puddle);
			}
		}
		const int32 Kind = Random.RandRange(0, 9);
		if (Kind == 0)
			Spot = FVector(Random.FRandRange(-4300.f, 4300.f), Random.FRandRange(-4300.f, 4300.f), StandZ);
		else if (Kind == 1)
			Spot = FVector(Edges[Random.RandRange(0, 13)] + Random.FRandRange(-3.f, 3.f), Edges[Random.RandRange(0, 13)] + Random.FRandRange(-3.f, 3.f), StandZ);
		else if (Kind == 2)
			Spot.Z = Ground->GetHeightAt(Spot.X, Spot.Y) + StandZ + Random.FRandRange(-120.f, 280.f);
		else
			Spot += FVector(Random.FRandRange(-40.f, 40.f), Random.FRandRange(-40.f, 40.f), Kind == 3 ? Random.FRandRange(-2.f, 2.f) : 0.f);
		Unit->SetActorLocation(Spot);
		const FVector From = Unit->GetActorLocation();
		const UVornPhysicalMaterial* Found = Unit->FindGroundMaterial();
		ASSERT_EQ(Found, Fresh(From)) << "step " << Step << " at " << From.X << ", " << From.Y << ", " << From.Z;
	}
}

TEST_F(VornUnitMovement, AUnitWalkingIntoMudReallySlowsDown)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(-600, 2500, StandZ));
	const float BaseSpeed = Unit->GetMoveSpeed();
	WalkTo(Unit, FVector(900, 2500, StandZ));
	Advance(1.0, 1.f / 32.f);
	EXPECT_LT(Unit->GetActorLocation().X, 0.0);
	EXPECT_NEAR(Unit->GetVelocity().Size2D(), BaseSpeed, 1.0) << "full speed on bare ground";
	Advance(3.0, 1.f / 32.f);
	ASSERT_GT(Unit->GetActorLocation().X, 200.0);
	EXPECT_NEAR(Unit->GetVelocity().Size2D(), 0.9 * BaseSpeed, 1.0);
}

TEST_F(VornUnitMovement, CommanderPassesThroughItsOwnTroopsWithinReach)
{
	const FVector Base(0, -1500, StandZ);
	AVornUnitBase* Commander = Spawn(EVornTeam::West, EVornUnitKind::Commander, Base);
	AVornUnitBase* Soldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, Base + FVector(200, 0, 0));
	AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, Base + FVector(0, 300, 0));
	AVornUnitBase* Enemy = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, Base + FVector(-200, 0, 0));
	AVornUnitBase* Sideless = Spawn(EVornTeam::None, EVornUnitKind::LaneCreep, Base + FVector(0, -200, 0));
	AVornUnitBase* OtherCommander = Spawn(EVornTeam::West, EVornUnitKind::Commander, Base + FVector(150, 150, 0));
	AVornUnitBase* Fallen = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, Base + FVector(-150, -150, 0));
	Fallen->bIsDead = true;
	Advance(0.25);

	UVornCharacterMovement* Movement = MovementOf(Commander);
	EXPECT_EQ(Movement->YieldingAllies.size(), 2u);
	for (const AVornUnitBase* Ally : {Soldier, Creep})
	{
		EXPECT_TRUE(Ignores(Commander, Ally));
		EXPECT_TRUE(Ignores(Ally, Commander));
	}
	for (const AVornUnitBase* Other : {Enemy, Sideless, OtherCommander, Fallen})
	{
		EXPECT_FALSE(Ignores(Commander, Other));
		EXPECT_FALSE(Ignores(Other, Commander));
	}
	EXPECT_TRUE(MovementOf(OtherCommander)->YieldingAllies.size() == 2u) << "each commander has its own exemptions";

	// Out of the 450 sphere (the soldier's capsule outside it) the exemption ends at the next refresh, at
	// most 0.2 s later.
	Soldier->SetActorLocation(Base + FVector(500, 0, 0));
	Advance(0.21, 1.f / 64.f);
	EXPECT_FALSE(Ignores(Commander, Soldier));
	EXPECT_FALSE(Ignores(Soldier, Commander));
	EXPECT_TRUE(Ignores(Commander, Creep));
	Soldier->SetActorLocation(Base + FVector(440, 0, 0));
	Advance(0.21, 1.f / 64.f);
	EXPECT_TRUE(Ignores(Commander, Soldier));

	// Off in the settings (or once the commander is dead) nobody gives way.
	Settings()->bCommanderMovePriority = false;
	Advance(0.21, 1.f / 64.f);
	EXPECT_TRUE(Movement->YieldingAllies.empty());
	EXPECT_FALSE(Ignores(Commander, Soldier));
	EXPECT_FALSE(Ignores(Creep, Commander));
	Settings()->bCommanderMovePriority = true;
	Advance(0.21, 1.f / 64.f);
	EXPECT_EQ(Movement->YieldingAllies.size(), 2u);
	Commander->bIsDead = true;
	Advance(0.21, 1.f / 64.f);
	EXPECT_TRUE(Movement->YieldingAllies.empty());
	EXPECT_FALSE(Ignores(Soldier, Commander));
}

TEST_F(VornUnitMovement, CommanderWalksThroughItsSoldierButBumpsIntoAnEnemy)
{
	AVornUnitBase* Commander = Spawn(EVornTeam::West, EVornUnitKind::Commander, FVector(-1000, 500, StandZ));
	AVornUnitBase* Soldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(-500, 500, StandZ));
	// The walk comes straight from the controller: an idle commander that fought the enemy in reach would
	// stop for it.
	Commander->GetOrderComponent()->bAutoAttack = false;
	WalkTo(Commander, FVector(0, 500, StandZ));
	double MaxSideways = 0.0;
	for (int32 Frame = 0; Frame < 128; ++Frame)
	{
		Advance(1.0 / 32.0, 1.f / 32.f);
		MaxSideways = std::max(MaxSideways, std::fabs(Commander->GetActorLocation().Y - 500.0));
	}
	EXPECT_NEAR(Commander->GetActorLocation().X, 0.0, 10.0);
	EXPECT_LT(MaxSideways, 1.0) << "straight through its own soldier";
	EXPECT_NEAR(Soldier->GetActorLocation().X, -500.0, 1.0);
	EXPECT_EQ(MovementOf(Commander)->GetRecentImpactActor(10.f), nullptr);

	AVornUnitBase* Enemy = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(500, 500, StandZ));
	WalkTo(Commander, FVector(1000, 500, StandZ));
	bool bBumped = false;
	for (int32 Frame = 0; Frame < 96 && !bBumped; ++Frame)
	{
		Advance(1.0 / 32.0, 1.f / 32.f);
		bBumped = MovementOf(Commander)->GetRecentImpactActor(0.5f) == Enemy;
	}
	EXPECT_TRUE(bBumped);
	Stop(Commander);
	Advance(1.0, 1.f / 32.f);
	EXPECT_EQ(MovementOf(Commander)->GetRecentImpactActor(0.5f), nullptr) << "an old bump is forgotten";
	EXPECT_EQ(MovementOf(Commander)->LastImpactActor.Get(), Enemy);
}

TEST_F(VornUnitMovement, SmallBendsOfThePathKeepTheFacing)
{
	struct FCase
	{
		double PathYaw;
		double MinYaw;
		double MaxYaw;
	};
	// Within the 6 degree deadband the unit does not turn at all; beyond it, it turns until the rest is
	// inside the deadband.
	const FCase Cases[] = {{4.0, 0.0, 0.0}, {-5.0, 0.0, 0.0}, {30.0, 24.0, 30.0}, {-60.0, -60.0, -54.0}};
	double Y = -600.0;
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.PathYaw);
		AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(-1500, Y, StandZ));
		Y += 300.0;
		const double Radians = C.PathYaw * 3.14159265358979323846 / 180.0;
		WalkTo(Unit, Unit->GetActorLocation() + FVector(std::cos(Radians), std::sin(Radians), 0.0) * 1200.0);
		Advance(1.5, 1.f / 32.f);
		EXPECT_GT(Unit->GetVelocity().Size2D(), 100.0);
		EXPECT_GE(Yaw(Unit), C.MinYaw - 1e-6);
		EXPECT_LE(Yaw(Unit), C.MaxYaw + 1e-6);
		Unit->Destroy();
	}
}

TEST_F(VornUnitMovement, TurnTowardKeepsTheMovementFromTurningTheUnitForAMoment)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, BareSpot);
	UVornCharacterMovement* Movement = MovementOf(Unit);
	Advance(0.25);
	EXPECT_FLOAT_EQ(Movement->RotationLockUntil, -1.f);

	// Aiming north for a moment while the path leads south.
	Unit->TurnToward(BareSpot + FVector(0, 500, 0), 0.f, 0.f);
	EXPECT_FLOAT_EQ(Movement->RotationLockUntil, static_cast<float>(Now()) + 0.15f);
	WalkTo(Unit, BareSpot - FVector(0, 1000, 0));
	Advance(0.125, 1.f / 64.f);
	EXPECT_GT(Unit->GetVelocity().Size2D(), 100.0);
	EXPECT_DOUBLE_EQ(Yaw(Unit), 0.0) << "locked";
	Advance(0.5, 1.f / 64.f);
	EXPECT_NEAR(Yaw(Unit), -90.0, 6.0);

	// A longer lock is never shortened.
	Movement->RotationLockUntil = static_cast<float>(Now()) + 5.f;
	Unit->TurnToward(Unit->GetActorLocation() + FVector(0, 500, 0), 0.f, 0.f);
	EXPECT_FLOAT_EQ(Movement->RotationLockUntil, static_cast<float>(Now()) + 5.f);
}

// An upright unit is turned as a yaw; a unit tilted ever so slightly takes the general turn (through
// rotators and quaternions). Both must end at the same facing, across the half turn and limited by the
// turn rate or not, whether the walk turns them or they aim.
TEST_F(VornUnitMovement, TheUprightTurnAgreesWithTheGeneralTurn)
{
	struct FCase
	{
		double StartYaw;
		double WantedYaw;
	};
	const FCase Cases[] = {{0.0, 90.0}, {170.0, -150.0}, {-175.0, 175.0}, {-30.0, -170.0}, {45.0, 60.0}};
	double Y = -1200.0;
	auto SpawnFacing = [this, &Y](double StartYaw, double Pitch) {
		AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(-1500, Y, StandZ));
		Y += 300.0;
		Unit->SetActorRotation(FRotator(Pitch, StartYaw, 0.0));
		return Unit;
	};
	auto Along = [](const AVornUnitBase* Unit, double YawDegrees) {
		const double Radians = YawDegrees * 3.14159265358979323846 / 180.0;
		return Unit->GetActorLocation() + FVector(std::cos(Radians), std::sin(Radians), 0.0) * 1200.0;
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.WantedYaw);
		// Turned by the walk, frame by frame until both face the way they go.
		AVornUnitBase* Upright = SpawnFacing(C.StartYaw, 0.0);
		AVornUnitBase* Tilted = SpawnFacing(C.StartYaw, 1e-6);
		ASSERT_NE(Tilted->GetActorRotation().Pitch, 0.0);
		WalkTo(Upright, Along(Upright, C.WantedYaw));
		WalkTo(Tilted, Along(Tilted, C.WantedYaw));
		bool bTiltedTurned = false;
		for (int32 Frame = 0; Frame < 48 && !bTiltedTurned; ++Frame)
		{
			Advance(1.0 / 32.0, 1.f / 32.f);
			bTiltedTurned = Tilted->GetActorRotation().Pitch == 0.0;
			EXPECT_NEAR(FMath::UnwindDegrees(Yaw(Upright) - Yaw(Tilted)), 0.0, 1e-9) << "frame " << Frame;
		}
		EXPECT_TRUE(bTiltedTurned) << "the general turn stands the unit upright";
		EXPECT_GT(std::fabs(FMath::UnwindDegrees(Yaw(Upright) - C.StartYaw)), 6.0) << "the walk turned them";
		Upright->Destroy();
		Tilted->Destroy();

		// Aimed at a point, a step at a time.
		Upright = SpawnFacing(C.StartYaw, 0.0);
		Tilted = SpawnFacing(C.StartYaw, 1e-6);
		for (int32 Step = 0; Step < 4; ++Step)
		{
			const bool bUprightFaces = Upright->TurnToward(Along(Upright, C.WantedYaw), 0.1f, 1.f);
			EXPECT_EQ(Tilted->TurnToward(Along(Tilted, C.WantedYaw), 0.1f, 1.f), bUprightFaces);
			EXPECT_NEAR(FMath::UnwindDegrees(Yaw(Upright) - Yaw(Tilted)), 0.0, 1e-9) << "step " << Step;
		}
		EXPECT_NEAR(FMath::UnwindDegrees(Yaw(Upright) - C.WantedYaw), 0.0, 1e-6);
		Upright->Destroy();
		Tilted->Destroy();
	}
}

TEST_F(VornUnitMovement, TeleportedIntoWaterTheUnitSinksAtOnceWithoutASplash)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, BareSpot);
	Advance(0.5);
	EXPECT_FLOAT_EQ(Unit->WaterSinkTarget, 0.f);
	const float Depth = Settings()->WaterSinkDepth * Settings()->WaterVehicleSinkFraction;

	Unit->SetActorLocation(PondCentre);
	Advance(0.25);
	EXPECT_FLOAT_EQ(Unit->WaterSinkTarget, Depth);
	EXPECT_FLOAT_EQ(Unit->WaterSink, Depth) << "no easing after a teleport";
	EXPECT_NEAR(Unit->WaterSurfaceZ, PondSurface + 0.4, 1e-3);
	EXPECT_EQ(Splashes(), 0);
	// Without its material the ripple stays off; the sinking does not need it.
	EXPECT_EQ(Unit->WaterRipple.Get(), nullptr);

	// Put back on dry ground, it is straight back up.
	Unit->SetActorLocation(PondCentre + FVector(0, -760, 0));
	Advance(0.25);
	EXPECT_FLOAT_EQ(Unit->WaterSink, 0.f);
}

TEST_F(VornUnitMovement, WalkingIntoWaterSplashesOnceAndSinksGradually)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(PondWestShore - 300, PondCentre.Y, StandZ));
	Advance(0.25);
	WalkTo(Unit, PondCentre);
	float SinkSeen = 0.f;
	bool bEased = false;
	for (int32 Frame = 0; Frame < 128; ++Frame)
	{
		Advance(1.0 / 32.0, 1.f / 32.f);
		if (Unit->WaterSink > 0.f && Unit->WaterSink < Unit->WaterSinkTarget - 0.1f) bEased = true;
		SinkSeen = std::max(SinkSeen, Unit->WaterSink);
	}
	EXPECT_TRUE(bEased) << "walking in eases the body down";
	ASSERT_EQ(Splashes(), 1);
	const FVornFXRecord* Splash = UVornTracerSubsystem::Get(World)->FindLatest("ImpactBurst");
	EXPECT_FLOAT_EQ(Splash->Size, 1.6f) << "a unit without its skeletal body splashes bigger";
	EXPECT_NEAR(Splash->Location.Z, PondSurface + 0.4, 1e-3);
	EXPECT_GT(Splash->Location.X, PondWestShore);
	EXPECT_FLOAT_EQ(SinkSeen, Settings()->WaterSinkDepth * Settings()->WaterVehicleSinkFraction);

	// Walking out makes no splash; the body rises as it leaves.
	WalkTo(Unit, FVector(PondWestShore - 200, PondCentre.Y, StandZ));
	Advance(4.0, 1.f / 32.f);
	EXPECT_FLOAT_EQ(Unit->WaterSinkTarget, 0.f);
	EXPECT_FLOAT_EQ(Unit->WaterSink, 0.f);
	EXPECT_EQ(Splashes(), 1);
}

TEST_F(VornUnitMovement, AWaterRippleStepCalledIdleChangesNothing)
{
	// Frames skip the ripple step while the unit says it is idle; at the edges of that answer the step,
	// called anyway, must leave the sink and the ripple as they were.
	struct FCase
	{
		const char* Name;
		float Sink;
		float Target;
		float Ripple;
		bool bIdle;
	};
	const FCase Cases[] = {
		{"dry", 0.f, 0.f, 0.f, true},
		{"sink within a hair of its target", 0.54f, 0.5f, 0.f, true},
		{"target at the ripple's threshold", 1.f, 1.f, 0.f, true},
		{"ripple at minus zero", 0.f, 0.f, -0.f, true},
		{"sink on its way", 0.f, 0.5f, 0.f, false},
		{"deep enough for a ripple", 12.f, 12.f, 0.f, false},
		{"ripple fading out", 0.f, 0.f, 0.3f, false},
	};
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, PondCentre);
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		Unit->WaterSink = C.Sink;
		Unit->WaterSinkTarget = C.Target;
		Unit->RippleStrength = C.Ripple;
		EXPECT_EQ(Unit->IsWaterRippleIdle(), C.bIdle);
		Unit->UpdateWaterRipple(0.1f);
		if (C.bIdle)
		{
			EXPECT_TRUE(Unit->WaterSink == C.Sink && Unit->RippleStrength == C.Ripple);
		}
	}
}

TEST_F(VornUnitMovement, WaterDepthDependsOnBodyShoreAndKind)
{
	struct FCase
	{
		const char* Name;
		EVornUnitKind Kind;
		FVector Spot;
		bool bSkeletal;
		bool bDead;
		bool bAerial;
		float Sink;
	};
	const float Full = Settings()->WaterSinkDepth;
	const float Vehicle = Full * Settings()->WaterVehicleSinkFraction;
	// 85 inside the west shore is half of the 170 ramp: the smooth step gives half the depth.
	const FVector NearShore(PondWestShore + 85.0, PondCentre.Y, StandZ);
	const FCase Cases[] = {
		{"soldier", EVornUnitKind::SquadSoldier, PondCentre, true, false, false, Full},
		{"model without a body", EVornUnitKind::SquadSoldier, PondCentre, false, false, false, Vehicle},
		{"half way down the shore", EVornUnitKind::SquadSoldier, NearShore, true, false, false, 0.5f * Full},
		{"corpse", EVornUnitKind::SquadSoldier, PondCentre, true, true, false, Settings()->WaterCorpseSink},
		{"drone", EVornUnitKind::Drone, PondCentre, true, false, false, 0.f},
		{"aerial sight", EVornUnitKind::LaneCreep, PondCentre, true, false, true, 0.f},
		{"structure", EVornUnitKind::Structure, PondCentre, true, false, false, 0.f},
		{"dry ground", EVornUnitKind::SquadSoldier, BareSpot, true, false, false, 0.f},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		AVornUnitBase* Unit = Spawn(EVornTeam::West, C.Kind, C.Spot);
		Unit->bUsesSkeletalBody = C.bSkeletal;
		Unit->bIsDead = C.bDead;
		Unit->GetVision()->bFlying = C.bAerial;
		Unit->UpdateWaterDepth();
		EXPECT_NEAR(Unit->WaterSinkTarget, C.Sink, 1e-3);
		Unit->Destroy();
	}
}

TEST_F(VornUnitMovement, TurnStatisticsCountQuickReversalsAndSummariseEveryMinute)
{
	AVornUnitBase::ResetTurnStats();
	const int32 Saved = CVarVornGiroStats.GetValueOnGameThread();
	CVarVornGiroStats->Set(1);
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, DirtSpot);
	AVornUnitBase* Tower = Spawn(EVornTeam::West, EVornUnitKind::Structure, DirtSpot + FVector(500, 0, 0));
	Advance(0.125);

	// Eight quick turns to alternate sides: the first is a turn, the seven after it reversals.
	for (int32 Step = 0; Step < 8; ++Step)
	{
		Unit->SetFacingYaw(Step % 2 == 0 ? 20.f : -20.f);
		Tower->SetActorRotation(FRotator(0.0, Step % 2 == 0 ? 90.0 : -90.0, 0.0));
		Advance(0.125);
	}
	EXPECT_EQ(Log.Count("Giro: "), 7);
	const FString Line = Log.Find("Giro: ");
	EXPECT_NE(Line.find(Unit->GetName() + " LaneCreep d=-40 vel=0"), FString::npos) << Line;
	EXPECT_NE(Line.find(" ordem=" + VornEnumText::GetOrderTypeText(EVornOrderType::None) + " pos=(0, -2000)"), FString::npos) << Line;

	// Slow swings (0.5 s apart) and wiggles below 10 degrees are not reversals.
	Advance(0.5);
	for (int32 Step = 0; Step < 4; ++Step)
	{
		Unit->SetFacingYaw(Step % 2 == 0 ? 20.f : -20.f);
		Advance(0.5);
	}
	for (int32 Step = 0; Step < 8; ++Step)
	{
		Unit->SetFacingYaw(Step % 2 == 0 ? -16.f : -24.f);
		Advance(0.125);
	}
	EXPECT_EQ(Log.Count("Giro: "), 7);
	EXPECT_EQ(Log.Count("Giro (resumo"), 0);

	// A minute after the first look the summary names each kind seen; buildings are not watched.
	Advance(60.0 - Now() + 0.25);
	ASSERT_EQ(Log.Count("Giro (resumo"), 1);
	const FString Summary = Log.Find("Giro (resumo");
	EXPECT_NE(Summary.find("): LaneCreep inversoes=7 (andando 0, mirando 0) unidade-min=1.0 por unidade-min=7.0"), FString::npos) << Summary;
	EXPECT_EQ(Summary.find("Structure"), FString::npos);

	// A new map (its clock behind the last call) starts an empty table and waits a minute again.
	CreateTestWorld(NM_Standalone);
	SpawnArenaGround(World);
	Log.Clear();
	Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, DirtSpot);
	Advance(59.5);
	EXPECT_EQ(Log.Count("Giro (resumo"), 0);
	Advance(1.0);
	ASSERT_EQ(Log.Count("Giro (resumo"), 1);
	EXPECT_NE(Log.Find("Giro (resumo").find("SquadSoldier inversoes=0 (andando 0, mirando 0)"), FString::npos);
	EXPECT_EQ(Log.Find("Giro (resumo").find("LaneCreep"), FString::npos);
	CVarVornGiroStats->Set(Saved);
}

// ---------------------------------------------------------------------------------------------------
// Over the network
// ---------------------------------------------------------------------------------------------------

namespace
{
	class FTempLogSink : public FLogSink
	{
	public:
		FTempLogSink() { FLog::AddSink(this); }
		~FTempLogSink() override { FLog::RemoveSink(this); }
		void Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message) override
		{
			if (&Category == &LogTemp && Verbosity == ELogVerbosity::Warning) Lines.push_back(Message);
		}
		TArray<FString> Lines;
	};
}

TEST(VornUnitMovementNet, AClientMovingItsOwnUnitChangesNothingOnTheServer)
{
	FVornNetSessionSettings SessionSettings;
	SessionSettings.GameModeClass = AVornGameMode::StaticClass();
	FVornNetSession Session(SessionSettings);
	ASSERT_TRUE(Session.IsReady());
	SpawnArenaGround(Session.GetServerWorld());

	APlayerController* ServerController = Session.GetServerController(0);
	AVornUnitBase* Unit = Session.SpawnServerActor<AVornUnitBase>(BareSpot, ServerController);
	Unit->bAlwaysRelevant = true;
	Unit->UnitKind = EVornUnitKind::Commander;
	Unit->SetTeam(EVornTeam::West);
	Unit->SetOwningPlayerState(ServerController->GetPlayerState<AVornPlayerState>());
	ASSERT_TRUE(Session.TickUntil([&] { return Session.FindClientActor<AVornUnitBase>(0, Unit) != nullptr; }, 2.f));
	AVornUnitBase* ClientUnit = Session.FindClientActor<AVornUnitBase>(0, Unit);
	ASSERT_NE(Session.GetServerDriver()->GetOwningConnection(Unit), nullptr) << "the unit belongs to the client's player";
	// The client's copy is the AI's, so an honest client never sends a move for it; a tampered one claims
	// the copy as its own and its moves really go out.
	ClientUnit->SetOwner(Session.GetClientController(0));
	Session.Tick(0.5f);
	const FVector Before = Unit->GetActorLocation();

	const bool bReportedBefore = UVornCharacterMovement::HasReportedClientMove();
	FTempLogSink Warnings;
	for (int32 Move = 0; Move < 5; ++Move)
	{
		FCharacterNetworkMoveData Data;
		Data.TimeStamp = 1.f + Move;
		Data.Acceleration = FVector(4096, 0, 0);
		Data.Location = Before + FVector(500.0 * (Move + 1), 0, 0);
		ClientUnit->ServerMovePacked(Data);
		Session.Tick(0.1f);
	}
	EXPECT_TRUE(UVornCharacterMovement::HasReportedClientMove());
	EXPECT_TRUE(Unit->GetActorLocation().Equals(Before, 0.5)) << "the server alone moves its units";
	EXPECT_NEAR(Unit->GetVelocity().Size(), 0.0, 1e-6);
	const size_t Expected = bReportedBefore ? 0u : 1u;
	ASSERT_EQ(Warnings.Lines.size(), Expected) << "one warning per run";
	if (Expected == 1u) { EXPECT_EQ(Warnings.Lines[0], "Movimento enviado por cliente ignorado (" + Unit->GetName() + ")"); }
}

// Death switches off the dead unit's order and walking ticks; revive brings back the same ones, so the
// unit walks again. A commander keeps its walking tick (it runs the right-of-way clock of its troops).
TEST_F(VornUnitMovement, DeathPausesTheOrderAndWalkingTicksAndReviveResumesThem)
{
	struct Case
	{
		EVornUnitKind Kind;
		bool bWalkingTickWhileDead;
	};
	const Case Cases[] = {{EVornUnitKind::LaneCreep, false}, {EVornUnitKind::SquadSoldier, false}, {EVornUnitKind::Commander, true}};
	double Y = 1500.0;
	for (const Case& C : Cases)
	{
		const FVector Start(-600, Y, StandZ);
		Y += 300.0;
		AVornUnitBase* Unit = Spawn(EVornTeam::West, C.Kind, Start);
		Advance(0.25, 1.f / 32.f);
		UVornOrderComponent* Orders = Unit->GetOrderComponent();
		ASSERT_TRUE(Orders->IsComponentTickEnabled());
		ASSERT_TRUE(MovementOf(Unit)->IsComponentTickEnabled());

		KillOutright(Unit);
		ASSERT_TRUE(Unit->bIsDead);
		EXPECT_FALSE(Orders->IsComponentTickEnabled());
		EXPECT_EQ(MovementOf(Unit)->IsComponentTickEnabled(), C.bWalkingTickWhileDead);
		Advance(1.0, 1.f / 32.f);

		Unit->Revive(Start, 1.f);
		EXPECT_TRUE(Orders->IsComponentTickEnabled());
		EXPECT_TRUE(MovementOf(Unit)->IsComponentTickEnabled());
		WalkTo(Unit, Start + FVector(1000, 0, 0));
		Advance(1.0, 1.f / 32.f);
		EXPECT_GT(Unit->GetActorLocation().X, Start.X + 150.0) << "walks again after the revive";
	}
}

// A structure never walks: its revive leaves the walking tick off.
TEST_F(VornUnitMovement, ReviveLeavesAStructuresWalkingTickOff)
{
	AVornUnitBase* Bunker =
		SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(-600, 1500, StandZ), nullptr, FUnitSetup(), AVornStructure::StaticClass());
	ASSERT_NE(Cast<AVornStructure>(Bunker), nullptr);
	ASSERT_FALSE(MovementOf(Bunker)->IsComponentTickEnabled());
	KillOutright(Bunker);
	ASSERT_TRUE(Bunker->bIsDead);
	Bunker->Revive(Bunker->GetActorLocation(), 1.f);
	EXPECT_FALSE(MovementOf(Bunker)->IsComponentTickEnabled());
}
