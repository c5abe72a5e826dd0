// What drawing machines show of the structures from the content they find: the command post's dome
// through its stages and hits, its radar and gun, the barracks' alternating models and the operator
// creep's drone. Headless, each is the component and material state a renderer would draw.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/AssetsTestContent.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornBunkerGunner.h"
#include "Korvandrel/Units/VornDefenseTank.h"
#include "Korvandrel/Units/VornLaneCreepDroneOperator.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	// The assets these tests can find, keyed by package path; the tests load one by that path plus
	// its object name, as in SM_Flag.SM_Flag. SM_Flag and SM_DroneRecon carry a material slot
	// because their team colour goes through a material. SM_Flag also serves as the crew gun mesh
	// in the recoil test.
	constexpr const char* StructureManifest = R"({"Assets": {
		"/Engine/BasicShapes/Plane": "StaticMesh",
		"/Engine/BasicShapes/Cube": "StaticMesh",
		"/Engine/BasicShapes/Cylinder": "StaticMesh",
		"/Engine/BasicShapes/Sphere": "StaticMesh",
		"/Game/FX/M_EscudoPosto": "MaterialInterface",
		"/Game/Tests/Props/M_Team": "MaterialInterface",
		"/Game/LowPoly/Meshes/SM_CommandPost_Radar": "StaticMesh",
		"/Game/LowPoly/Meshes/SM_CommandPost_Gun": "StaticMesh",
		"/Game/LowPoly/Meshes/SM_Barracks": "StaticMesh",
		"/Game/LowPoly/Meshes/SM_DefenseTank_Turret": "StaticMesh",
		"/Game/LowPoly/Meshes/SM_Barracks_B": "StaticMesh",
		"/Game/Tests/Props/SM_Flag": {"Class": "StaticMesh", "Properties": {
			"MaterialSlots": [{"SlotName": "Cloth", "Material": "/Game/Tests/Props/M_Team.M_Team"}]}},
		"/Game/LowPoly/Meshes/SM_DroneRecon": {"Class": "StaticMesh", "Properties": {
			"MaterialSlots": [{"SlotName": "Team", "Material": "/Game/Tests/Props/M_Team.M_Team"}]}}
	}})";

	// Written before the world exists, so every unit finds it at begin play.
	struct FStructureContent
	{
		// Content is declared below the constructor but is a member, so it is already built when
		// this body writes the manifest.
		FStructureContent() { Content.Write(FAssetManager::ManifestFileName, StructureManifest); }
		FAssetsTestContent Content{"VornStructureLooks"};
	};
}

// Fixture for the look tests. Bases are built in the order listed, so FStructureContent has
// written the manifest before FVornTestWorld is constructed or sets up, and it is torn down after
// it. Swapping the two bases would break that order.
class VornStructureLook : public FStructureContent, public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		// Switched off before any unit is spawned, so that vision does not decide what is shown or
		// aimed at.
		Settings()->bFogOfWarEnabled = false;
	}

	// Spawns a unit of exactly class T, taking its UnitKind from the class defaults; passing
	// T::StaticClass() is what makes the static_casts valid. Setup runs inside the spawn, which is
	// where a test sets values such as Tier that must be in place early.
	template <class T> T* Spawn(EVornTeam Team, const FVector& Location, const std::function<void(T&)>& Setup = {})
	{
		return static_cast<T*>(SpawnUnit(Team, GetDefault<T>()->UnitKind, Location, nullptr,
			[&Setup](AVornUnitBase& Unit) {
				// Calling an empty std::function throws, and Setup is empty by default.
				if (Setup) Setup(static_cast<T&>(Unit));
			},
			T::StaticClass()));
	}

	// Kills through ReceiveDamage instead of destroying the actor, so the reactions to a death
	// that the tests look at take place.
	static void Kill(AVornUnitBase* Unit)
	{
		FVornDamageInfo Blow;
		Blow.Amount = 1e6f;
		Blow.Type = EVornDamageType::Pure;
		Unit->ReceiveDamage(Blow);
	}

	// Reads one scalar from the dome's material instance. ShieldMaterial is not checked for null,
	// so the post must have found its material at spawn.
	static float Scalar(const AVornAncient* Post, const char* Name) { return Post->ShieldMaterial->K2_GetScalarParameterValue(FName(Name)); }
};

// Two tier 4 structures guard the post and ShieldStage follows the number still alive: 2 is whole,
// 1 is cracked, 0 is burst. Each Advance(0.25) gives the post time to notice a change before the
// stage is read.
TEST_F(VornStructureLook, DomeIsWholeCrackedThenBurstsAndVanishes)
{
	AVornAncient* Post = Spawn<AVornAncient>(EVornTeam::West, FVector::ZeroVector);
	Post->OrderComponent->bAutoAttack = false;
	AVornStructure* First = Spawn<AVornStructure>(EVornTeam::West, FVector(1500, 0, 0), [](AVornStructure& S) { S.Tier = 4; });
	AVornStructure* Second = Spawn<AVornStructure>(EVornTeam::West, FVector(-1500, 0, 0), [](AVornStructure& S) { S.Tier = 4; });
	ASSERT_TRUE(Post->bShieldReady);
	EXPECT_FLOAT_EQ(Scalar(Post, "Radius"), 290.f);
	EXPECT_FLOAT_EQ(Scalar(Post, "Height"), 780.f);
	EXPECT_FLOAT_EQ(Scalar(Post, "Intensity"), 2.4f);
	// Radius, Height and Intensity are set at spawn, but the dome stays hidden until the post has
	// updated its stage.
	EXPECT_FALSE(Post->ShieldMesh->GetVisibleFlag());
	Advance(0.25);
	EXPECT_EQ(Post->ShieldStage, 2);
	EXPECT_TRUE(Post->ShieldMesh->GetVisibleFlag());
	EXPECT_FLOAT_EQ(Scalar(Post, "Rachado"), 0.f);
	// The scale is size times 0.02, or 1/50, so a mesh reaching 50 units from its centre is
	// stretched to 290 sideways (scale 5.8) and 780 upwards (scale 15.6).
	EXPECT_EQ(Post->ShieldMesh->GetRelativeScale3D(), FVector(0.02 * 290.0, 0.02 * 290.0, 0.02 * 780.0));
	// Sparks mark the loss of a stage. Appearing whole is not a loss, so the count must still be
	// 0.
	EXPECT_EQ(Post->SparkBursts, 0);

	Kill(First);
	Advance(0.25);
	EXPECT_EQ(Post->ShieldStage, 1);
	EXPECT_TRUE(Post->ShieldMesh->GetVisibleFlag());
	EXPECT_FLOAT_EQ(Scalar(Post, "Rachado"), 1.f);
	EXPECT_EQ(Post->LastSparkCount, 5);

	Kill(Second);
	Advance(0.25);
	EXPECT_EQ(Post->ShieldStage, 0);
	EXPECT_EQ(Post->LastSparkCount, 8);
	// A start time of 0 or more means a burst is running; the last line of this test expects it to
	// be negative again once the burst is over.
	EXPECT_GE(Post->ShieldBreakStartTime, 0.f);
	EXPECT_TRUE(Post->ShieldMesh->GetVisibleFlag()) << "the dome shows its burst first";
	// At most 0.625 s have passed since the second kill, so the burst is still under way: its
	// material parameter has risen and the scale exceeds the resting 5.8. Half a second later it
	// must be finished and hidden.
	Advance(0.375);
	EXPECT_GT(Scalar(Post, "Quebra"), 0.f);
	EXPECT_GT(Post->ShieldMesh->GetRelativeScale3D().X, 0.02 * 290.0) << "it grows as it bursts";
	Advance(0.5);
	EXPECT_FALSE(Post->ShieldMesh->GetVisibleFlag());
	EXPECT_LT(Post->ShieldBreakStartTime, 0.f);
}

// Covers where a shot lands on the dome and how impacts share the two material slots HitA and
// HitB. One tier 4 structure is enough, since stage 1 already shows the dome.
TEST_F(VornStructureLook, ShotsRippleOnTheDomeInTwoSlots)
{
	AVornAncient* Post = Spawn<AVornAncient>(EVornTeam::East, FVector::ZeroVector);
	Post->OrderComponent->bAutoAttack = false;
	Spawn<AVornStructure>(EVornTeam::East, FVector(1500, 0, 0), [](AVornStructure& S) { S.Tier = 4; });
	Advance(0.25);
	ASSERT_TRUE(Post->ShieldMesh->GetVisibleFlag());

	// From outside the dome a shot lands on its surface, facing the shooter.
	const FVector Shooter(2000, 0, 0);
	const FVector Impact = Post->GetShotImpactPoint(Shooter);
	// Heights count from the dome's foot, 260 below the actor's location. The impact must lie
	// between 78 and 312 above it, a tenth to four tenths of 780; the 1e-3 allows for rounding.
	const double Height = Impact.Z - (Post->GetActorLocation().Z - 260.0);
	EXPECT_GE(Height, 0.1 * 780.0 - 1e-3);
	EXPECT_LE(Height, 0.4 * 780.0 + 1e-3);
	EXPECT_GT(Impact.X, 0.0);
	EXPECT_LE(FVector::Dist2D(Impact, Post->GetActorLocation()), 290.0 + 1e-3);
	// From inside, the building's own impact points.
	const FVector Inside = Post->GetShotImpactPoint(FVector(100, 0, 0));
	EXPECT_LE(FVector::Dist2D(Inside, Post->GetActorLocation()), 220.0 + 1e-3);

	// Taken after the dome has appeared, so the checks below count just the bursts these impacts
	// cause.
	const int32 Bursts = Post->SparkBursts;
	EXPECT_TRUE(Post->HandleShotImpactFX(FVector(280, 0, 300), FVector(-1, 0, 0)));
	EXPECT_TRUE(Post->HandleShotImpactFX(FVector(0, 280, 300), FVector(0, -1, 0)));
	EXPECT_EQ(Post->ShieldMaterial->K2_GetVectorParameterValue("HitA"), FLinearColor(280.f, 0.f, 300.f, 1.f));
	EXPECT_EQ(Post->ShieldMaterial->K2_GetVectorParameterValue("HitB"), FLinearColor(0.f, 280.f, 300.f, 1.f));
	// Both impacts came at the same moment. The second still wrote its ripple to HitB, but the
	// spark limit held back its burst.
	EXPECT_EQ(Post->SparkBursts, Bursts + 1) << "at most one spark per 0.12 s";
	// Just over the 0.12 s limit, so the third impact sparks again. Its ripple goes back to HitA,
	// replacing the oldest one.
	Advance(0.125);
	EXPECT_TRUE(Post->HandleShotImpactFX(FVector(0, -280, 300), FVector(0, 1, 0)));
	EXPECT_EQ(Post->ShieldMaterial->K2_GetVectorParameterValue("HitA"), FLinearColor(0.f, -280.f, 300.f, 1.f));
	EXPECT_EQ(Post->SparkBursts, Bursts + 2);
}

TEST_F(VornStructureLook, RadarSpinsAndTheGunTurnsAtItsRate)
{
	AVornAncient* Post = Spawn<AVornAncient>(EVornTeam::West, FVector::ZeroVector);
	Post->OrderComponent->bAutoAttack = false;
	ASSERT_NE(Post->RadarMesh->GetStaticMesh(), nullptr);
	ASSERT_NE(Post->GunMesh->GetStaticMesh(), nullptr);
	// The gun's mount is 160 ahead of the centre and 30 above the foot, which lies 260 below the
	// actor: a relative Z of -230.
	EXPECT_EQ(Post->GunMesh->GetRelativeLocation(), FVector(160.0, 0.0, 30.0 - 260.0));
	const float Start = Post->RadarYaw;
	Advance(1.0);
	// Adding 360 before the fmod keeps the difference positive when the yaw wraps: from 340 to 22
	// gives -318 + 360 = 42.
	EXPECT_NEAR(std::fmod(Post->RadarYaw - Start + 360.f, 360.f), 42.f, 1e-3);

	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(0, 600, 0));
	Enemy->GetCharacterMovement()->DisableMovement();
	// Setting AimTarget and WindupFXTime by hand imitates an attack windup, which the gun needs
	// before it turns to a target.
	Post->AimTarget = Enemy;
	Post->WindupFXTime = static_cast<float>(Now());
	Advance(0.25);
	// 260 × 0.25 = 65. The enemy bears 90 degrees from the post's centre and about 105 from the
	// gun's mount, so the gun is still short of its aim but near enough for the next shot to snap
	// it.
	EXPECT_NEAR(Post->GunYaw, 65.f, 1.f) << "260 degrees per second";
	// A shot snaps the gun when within 90 degrees and kicks it back 6 units.
	Post->OnWeaponFired(Enemy);
	EXPECT_NEAR(Post->GunYaw, Post->GetGunAimYaw(), 1e-3);
	const FVector Kicked = Post->GunMesh->GetRelativeLocation();
	// Dist2D leaves out the height, so the mount can be compared without its Z of -230.
	EXPECT_NEAR(FVector::Dist2D(Kicked, FVector(160.0, 0.0, 0.0)), 6.0, 1e-3);
	Advance(0.125);
	EXPECT_NEAR(FVector::Dist2D(Post->GunMesh->GetRelativeLocation(), FVector(160.0, 0.0, 0.0)), 0.0, 1e-3);
}

// The barracks of one side and lane take turns between two models by position. The expected
// results fit an order by X and then by Y: First (500, -300), Second (500, 200), Third (2000, 0).
TEST_F(VornStructureLook, BarracksOfALaneAlternateTheirModels)
{
	// Placed together, as a map places them, and begun play in an order unlike their positions.
	TArray<std::pair<AVornBarracks*, FTransform>> Placed;
	auto Barracks = [&](EVornTeam Team, const FVector& At, const char* Lane) {
		const FTransform Transform(FRotator::ZeroRotator, At);
		// Deferred spawning leaves time to set lane and team before begin play. It also lets all
		// five exist before the first FinishSpawning, so each can find its neighbours whatever the
		// order of begin play.
		AVornBarracks* B = World->SpawnActorDeferred<AVornBarracks>(AVornBarracks::StaticClass(), Transform, nullptr, nullptr,
			ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		B->LaneName = FName(Lane);
		B->SetTeam(Team);
		Placed.push_back({B, Transform});
		return B;
	};
	// Created and finished before First, so numbering by spawn order would give the two the wrong
	// models.
	AVornBarracks* Second = Barracks(EVornTeam::West, FVector(500, 200, 0), "Top");
	AVornBarracks* First = Barracks(EVornTeam::West, FVector(500, -300, 0), "Top");
	AVornBarracks* Third = Barracks(EVornTeam::West, FVector(2000, 0, 0), "Top");
	// This one and OtherSide have a smaller X than First, so counting either of them among West's
	// Top barracks would shift the alternation.
	AVornBarracks* OtherLane = Barracks(EVornTeam::West, FVector(0, 3000, 0), "Bot");
	AVornBarracks* OtherSide = Barracks(EVornTeam::East, FVector(-1000, 0, 0), "Top");
	for (const auto& [B, Transform] : Placed) B->FinishSpawning(Transform);
	const auto Model = [](const AVornBarracks* B) { return B->Visuals.StaticModel.ToString(); };
	EXPECT_EQ(Model(First), "/Game/LowPoly/Meshes/SM_Barracks.SM_Barracks");
	EXPECT_EQ(Model(Second), "/Game/LowPoly/Meshes/SM_Barracks_B.SM_Barracks_B");
	EXPECT_EQ(Model(Third), "/Game/LowPoly/Meshes/SM_Barracks.SM_Barracks") << "the third of the lane";
	EXPECT_EQ(Model(OtherLane), "/Game/LowPoly/Meshes/SM_Barracks.SM_Barracks");
	EXPECT_EQ(Model(OtherSide), "/Game/LowPoly/Meshes/SM_Barracks.SM_Barracks");
	EXPECT_FALSE(First->OrderComponent->bAutoAttack) << "an unarmed barracks never picks targets";
}

// Follows the drone through its hover and its end. The expected sway is worked out from the
// operator's own DronePhase, so the test does not depend on where the phase starts.
TEST_F(VornStructureLook, OperatorDroneSwaysAndBurstsOnceWhenHeDies)
{
	AVornLaneCreepDroneOperator* Operator = Spawn<AVornLaneCreepDroneOperator>(EVornTeam::East, FVector::ZeroVector);
	Operator->OrderComponent->bAutoAttack = false;
	Operator->GetCharacterMovement()->DisableMovement();
	ASSERT_NE(Operator->DroneMesh->GetStaticMesh(), nullptr);
	EXPECT_TRUE(Operator->VisionComponent->bFlying);
	Advance(0.5);
	const FVector Sway = Operator->DroneMesh->GetRelativeLocation();
	EXPECT_DOUBLE_EQ(Sway.X, 110.0);
	// The sideways swing runs at half the phase and the bobbing at the full phase, so the drone
	// bobs twice for each swing. X stays fixed at 110.
	EXPECT_NEAR(Sway.Y, std::sin(0.5 * Operator->DronePhase) * 25.0, 1e-3);
	EXPECT_NEAR(Sway.Z, 150.0 + std::sin(Operator->DronePhase) * 8.0, 1e-3);
	Kill(Operator);
	Advance(0.125);
	EXPECT_TRUE(Operator->bDroneDestroyed);
	EXPECT_FALSE(Operator->DroneMesh->GetVisibleFlag());
	// The phase drives the sway, so a phase that stands still for half a second shows that the
	// motion has stopped.
	const float Phase = Operator->DronePhase;
	Advance(0.5);
	EXPECT_FLOAT_EQ(Operator->DronePhase, Phase) << "a dead operator's drone no longer sways";
}

TEST_F(VornStructureLook, FlagShowsItsSideAndFacesTheCamera)
{
	AVornStructure* Bunker = Spawn<AVornStructure>(EVornTeam::East, FVector::ZeroVector);
	UStaticMesh* Flag = Cast<UStaticMesh>(FSoftObjectLoader::Load(FSoftObjectPath("/Game/Tests/Props/SM_Flag.SM_Flag"), UStaticMesh::StaticClass()));
	ASSERT_NE(Flag, nullptr);
	Bunker->FlagMesh->SetStaticMesh(Flag);
	// The material instance is made from slot 0 of the mesh, so the mesh must be set first.
	// UpdateFlag is then called directly instead of waiting for a tick.
	Bunker->FlagMaterial = Bunker->FlagMesh->CreateDynamicMaterialInstance(0);
	Bunker->UpdateFlag();
	EXPECT_EQ(Bunker->FlagMaterial->K2_GetVectorParameterValue("Color"), VornTeamUtil::GetTeamColor(EVornTeam::East));
	EXPECT_NEAR(Bunker->FlagMesh->GetRelativeRotation().Yaw, 90.0, 1e-6) << "no local camera: the view yaw is 0";
	// A change of side recolours it.
	Bunker->SetTeam(EVornTeam::West);
	Bunker->UpdateFlag();
	EXPECT_EQ(Bunker->FlagMaterial->K2_GetVectorParameterValue("Color"), VornTeamUtil::GetTeamColor(EVornTeam::West));
}

TEST_F(VornStructureLook, CrewGunKicksBackAndRestsAtTheFront)
{
	AVornStructure* Bunker = Spawn<AVornStructure>(EVornTeam::West, FVector::ZeroVector);
	Bunker->OrderComponent->bAutoAttack = false;
	// The crew gun of a bunker model, placed by hand: the shipped content has no bunker art.
	Bunker->CrewGunMesh->SetStaticMesh(
		Cast<UStaticMesh>(FSoftObjectLoader::Load(FSoftObjectPath("/Game/Tests/Props/SM_Flag.SM_Flag"), UStaticMesh::StaticClass())));
	// The mesh was put in after the spawn, so the test also has to mark the gun as ready.
	Bunker->bCrewGunReady = true;
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(0, 500, 0));
	Enemy->GetCharacterMovement()->DisableMovement();
	Bunker->AimTarget = Enemy;
	Bunker->WindupFXTime = static_cast<float>(Now());
	Bunker->OnWeaponFired(Enemy);
	// The gun starts at yaw 0 and the enemy stands at exactly 90 degrees, so this also shows that
	// the limit itself still snaps.
	EXPECT_NEAR(Bunker->CrewGunYaw, 90.f, 1e-3) << "within 90 degrees the gun snaps to its aim";
	// The crew gun's origin sits at the bunker's foot, 200 below the actor's location; recoil
	// moves it sideways by 5 and leaves this height alone.
	const double H = 200.0;
	EXPECT_NEAR(FVector::Dist2D(Bunker->CrewGunMesh->GetRelativeLocation(), FVector::ZeroVector), 5.0, 1e-3);
	EXPECT_NEAR(Bunker->CrewGunMesh->GetRelativeLocation().Z, -H, 1e-6);
	// The muzzle is the point (176, 0, 142) in the gun's own space. With the gun at yaw 90 its
	// forward offset lies along Y, so that is the axis compared.
	EXPECT_NEAR(Bunker->GetMuzzleLocation().Y, Bunker->CrewGunMesh->GetComponentTransform().TransformPosition(FVector(176, 0, 142)).Y, 1e-6);
	Advance(0.125);
	EXPECT_NEAR(FVector::Dist2D(Bunker->CrewGunMesh->GetRelativeLocation(), FVector::ZeroVector), 0.0, 1e-3) << "back after 0.1 s";
	// 5 s after the last shot it turns back to the front, at 240 degrees per second.
	Advance(4.875);
	// 0.125 + 4.875 makes exactly 5 s since the shot, the last moment at which the gun still holds
	// its aim.
	EXPECT_NEAR(Bunker->CrewGunYaw, 90.f, 1e-3);
	Advance(0.25);
	EXPECT_NEAR(Bunker->CrewGunYaw, 90.f - 240.f * 0.25f, 1e-3);
	Advance(0.25);
	// A full step would be 60 degrees but just 30 remain, so the gun must stop at 0 and not swing
	// past.
	EXPECT_NEAR(Bunker->CrewGunYaw, 0.f, 1e-3);
	// A silent gun keeps its yaw.
	Bunker->CrewGunYaw = 45.f;
	// With the gunner dead the aim equals the current yaw, so the gun stays at 45 instead of
	// turning back to the front.
	Bunker->Gunner->Die(nullptr);
	Advance(0.125);
	EXPECT_NEAR(Bunker->GetCrewGunAimYaw(), 45.f, 1e-3);
}

// Checks both sides of the turret's 70 degree snap limit with targets at 60 and 80 degrees. The
// recoil of 14 is expected in both cases, since it does not depend on the snap.
TEST_F(VornStructureLook, TankTurretSnapsWithinSeventyDegreesElseTurns)
{
	struct FCase
	{
		double TargetYaw;
		bool bSnaps;
	} Cases[] = {{60.0, true}, {80.0, false}};
	double X = 0.0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.TargetYaw);
		AVornDefenseTank* Tank = Spawn<AVornDefenseTank>(EVornTeam::West, FVector(X, 0, 0));
		// Tanks stand 5000 apart and each enemy 600 from its own tank, which keeps the first pair
		// out of the second case.
		X += 5000.0;
		Tank->OrderComponent->bAutoAttack = false;
		ASSERT_NE(Tank->TurretMesh->GetStaticMesh(), nullptr);
		const double Radians = Case.TargetYaw * 3.14159265358979323846 / 180.0;
		AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, Tank->GetActorLocation() + FVector(std::cos(Radians), std::sin(Radians), 0) * 600.0);
		Enemy->GetCharacterMovement()->DisableMovement();
		Tank->AimTarget = Enemy;
		Tank->WindupFXTime = static_cast<float>(Now());
		Tank->OnWeaponFired(Enemy);
		EXPECT_NEAR(Tank->TurretYaw, Case.bSnaps ? Case.TargetYaw : 0.0, 1e-3);
		EXPECT_NEAR(FVector::Dist2D(Tank->TurretMesh->GetRelativeLocation(), FVector::ZeroVector), 14.0, 1e-3);
		Advance(0.125);
		if (!Case.bSnaps)
		{
			// 110 × 0.125 = 13.75 degrees, far short of 80, so the turret is still turning at its
			// full rate.
			EXPECT_NEAR(Tank->TurretYaw, 110.0 * 0.125, 1e-3) << "110 degrees per second";
		}
		Advance(0.25);
		EXPECT_NEAR(FVector::Dist2D(Tank->TurretMesh->GetRelativeLocation(), FVector::ZeroVector), 0.0, 1e-3);
	}
}
