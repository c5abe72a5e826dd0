// The looks that follow a unit's health, life and team, read from the headless state of its components
// and from the world's effect record.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/ConfigValue.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

// These tests write a unit's state by hand, call the matching update method, and read the result
// from its components or from the effect records. That keeps the clock still unless a test
// advances it.
class VornUnitVisuals : public FVornTestWorld
{
protected:
	// Looked up on each call, because a test may replace the world. It is null on a dedicated
	// server.
	UVornTracerSubsystem* Effects() const { return UVornTracerSubsystem::Get(World); }

	void SetHealthFraction(AVornUnitBase* Unit, float Fraction)
	{
		// Writes to the attribute set directly; the visuals under test read the health from there
		// on their next update.
		Unit->Attributes->SetHealth(Unit->Attributes->GetMaxHealth() * Fraction);
	}

	// A soldier with a skeletal body, gait animations of 1 s and a rifle that points along its facing.
	AVornUnitBase* SpawnBodied(EVornTeam Team = EVornTeam::West)
	{
		AVornUnitBase* Unit = SpawnUnit(Team, EVornUnitKind::SquadSoldier);
		USkeletalMesh* Mesh = NewObject<USkeletalMesh>(Unit);
		// The slot name matters: the uniform test refers to it by the same text.
		Mesh->MaterialSlots.push_back(FMeshMaterialSlot("Uniforme", NewObject<UMaterialInterface>(Mesh)));
		USkeletalMeshComponent* Body = Unit->GetMesh();
		Body->SetSkeletalMesh(Mesh);
		// Puts the body at the offset and rotation the look describes, which the aim test uses as
		// its resting pose.
		Body->SetRelativeLocationAndRotation(Unit->Visuals.MeshOffset, Unit->Visuals.MeshRotation);
		Unit->bUsesSkeletalBody = true;
		// Goes through the addresses of the four fields, so each gets a clip of its own and the
		// aim test can tell which one is playing.
		for (TObjectPtr<UAnimSequence>* Slot : {&Unit->IdleAnimation, &Unit->WalkAnimation, &Unit->RunAnimation, &Unit->AimAnimation})
		{
			UAnimSequence* Animation = NewObject<UAnimSequence>(Unit);
			Animation->SequenceLength = 1.f;
			*Slot = Animation;
		}
		UStaticMeshComponent* Weapon = NewObject<UStaticMeshComponent>(Unit, nullptr, "WeaponMesh");
		Weapon->SetStaticMesh(NewObject<UStaticMesh>(Unit));
		Weapon->RegisterComponent();
		// The weapon hangs on the body, so it turns along when the body is turned to aim.
		Weapon->AttachToComponent(Body, FAttachmentTransformRules::KeepRelativeTransform, Unit->Visuals.WeaponSocket);
		// The body mesh is turned -90 in yaw; the rifle's grip turns it back to the unit's facing.
		Weapon->SetRelativeRotation(FRotator(0.0, 90.0, 0.0));
		Unit->WeaponMeshComponent = Weapon;
		return Unit;
	}

	// Burns Seconds of fires in steps of 1/8 s on one frame of the world clock.
	void Burn(AVornUnitBase* Unit, float Seconds)
	{
		// An eighth is exact in binary, so 2 s make exactly 16 steps, with no extra one from
		// rounding.
		for (float Done = 0.f; Done < Seconds; Done += 0.125f) Unit->UpdateDamageFires(0.125f);
	}
};

TEST_F(VornUnitVisuals, DamageFiresFollowHealth)
{
	struct FCase
	{
		float Fraction;
		int32 PlumesIn2s; // 2 s / smoke interval, rounded down
		int32 Flames;
	};
	// 0.59 and 0.61 lie on either side of the 0.6 below which a structure smokes. Further damage
	// makes the smoke denser and lights first one flame, then two.
	const FCase Cases[] = {{0.59f, 3, 0}, {0.29f, 6, 1}, {0.14f, 6, 2}, {0.61f, 0, 0}};
	for (const FCase& C : Cases)
	{
		AVornUnitBase* Turret = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure);
		ASSERT_NE(Effects(), nullptr);
		// The records belong to the world and not to the turret, so the counts of the row before
		// must go first.
		Effects()->ClearRecords();
		SetHealthFraction(Turret, C.Fraction);
		Burn(Turret, 2.f);
		EXPECT_EQ(Effects()->CountRecords("SmokePlume"), C.PlumesIn2s) << C.Fraction;
		// The world clock stood still, so every burning point started exactly one flame.
		EXPECT_EQ(Effects()->CountRecords("Flame"), C.Flames) << C.Fraction;
		// A burning structure has three points from the start, even while no flame is lit: lower
		// health lights more of the existing points.
		EXPECT_EQ(Turret->FirePoints.size(), C.Fraction < 0.6f ? 3u : 0u);
		Turret->Destroy();
	}
}

TEST_F(VornUnitVisuals, DeadBuildingsBurnTwelveSeconds)
{
	AVornUnitBase* Turret = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure);
	// Sets only the two fields the fires go by, the dead flag and the moment of death, instead of
	// running a full death.
	Turret->bIsDead = true;
	Turret->LocalDeathTime = static_cast<float>(Now());
	Turret->UpdateDamageFires(0.125f);
	EXPECT_EQ(Effects()->CountRecords("Flame"), 3) << "a ruin burns on every point";
	// Half a second past the limit. The fires may also have run during this time, so the records
	// are cleared before the count that must stay at zero.
	Advance(12.5);
	Effects()->ClearRecords();
	Burn(Turret, 2.f);
	EXPECT_EQ(Effects()->CountRecords("SmokePlume"), 0);
	EXPECT_EQ(Effects()->CountRecords("Flame"), 0);
}

TEST_F(VornUnitVisuals, LifeStateLooks)
{
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
	Creep->Badge = EVornUnitBadge::CoordinatedAssault;
	Creep->bIsDead = true;
	// Called by hand because the flag was set directly. One call has to flatten and lower the
	// cylinder, drop the badge, hide the ring and play the death sound once.
	Creep->RefreshLifeStateVisuals();
	EXPECT_EQ(Creep->PlaceholderMesh->GetRelativeScale3D(), FVector(1.2, 1.2, 0.15));
	EXPECT_EQ(Creep->PlaceholderMesh->GetRelativeLocation(), FVector(0, 0, -80));
	EXPECT_EQ(Creep->Badge, EVornUnitBadge::None);
	EXPECT_FALSE(Creep->SelectionRing->GetVisibleFlag());
	EXPECT_EQ(Effects()->CountRecords("SoundDeath"), 1);

	Creep->bIsDead = false;
	// Selected before the refresh, so the ring has a reason to show again once the unit is alive.
	Creep->SetSelected(true, true);
	Creep->RefreshLifeStateVisuals();
	EXPECT_EQ(Creep->PlaceholderMesh->GetRelativeScale3D(), FVector(0.8, 0.8, 1.8));
	EXPECT_EQ(Creep->PlaceholderMesh->GetRelativeLocation(), FVector::ZeroVector);
	EXPECT_TRUE(Creep->SelectionRing->GetVisibleFlag());

	// A dead building without a destroyed model keeps its model, flattened to a fifth of its height.
	AVornUnitBase* Bunker = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure);
	// Marks the body as a model, so the dead look starts from the model's own scale and not from
	// the flat cylinder the creep got.
	Bunker->bUsesStaticModel = true;
	Bunker->Visuals.StaticModelScale = FVector(2, 2, 3);
	Bunker->bIsDead = true;
	Bunker->RefreshLifeStateVisuals();
	// The comparison is exact, and 3 times 0.2 in double precision is 0.6000000000000001, so the
	// literal has to carry that last digit.
	EXPECT_EQ(Bunker->PlaceholderMesh->GetRelativeScale3D(), FVector(2, 2, 0.6000000000000001));
}

TEST_F(VornUnitVisuals, TeamColoursOnThePlaceholder)
{
	// Scale is the brightness relative to the team colour: the commander wears it in full, the
	// lane creep at 0.65.
	struct FCase
	{
		EVornTeam Team;
		EVornUnitKind Kind;
		float Scale;
	};
	for (const FCase& C : {FCase{EVornTeam::West, EVornUnitKind::Commander, 1.f}, FCase{EVornTeam::East, EVornUnitKind::LaneCreep, 0.65f}})
	{
		AVornUnitBase* Unit = SpawnUnit(C.Team, C.Kind);
		// The headless cylinder comes without a material; give it the one content would.
		Unit->PlaceholderMesh->SetMaterial(0, NewObject<UMaterialInterface>(Unit));
		// Needs the base material set above, since the colour goes into an instance made from it
		// and not into the shared material.
		Unit->ApplyTeamColors();
		ASSERT_NE(Unit->PlaceholderMaterial.Get(), nullptr);
		FLinearColor Colour;
		ASSERT_TRUE(Unit->PlaceholderMaterial->GetVectorParameterValue("Color", Colour));
		EXPECT_EQ(Colour, VornTeamUtil::GetTeamColor(C.Team) * C.Scale);
	}
}

TEST_F(VornUnitVisuals, DedicatedServerShowsNothing)
{
	// Replaces the world made by the fixture's setup, so the units below have to be spawned after
	// this line.
	CreateTestWorld(NM_DedicatedServer);
	EXPECT_EQ(UVornTracerSubsystem::Get(World), nullptr);
	AVornUnitBase* Turret = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure);
	// 0.1 is far below the 0.6 at which fires start in the other worlds, so the missing fire
	// points are due to the server.
	SetHealthFraction(Turret, 0.1f);
	Burn(Turret, 1.f);
	EXPECT_TRUE(Turret->FirePoints.empty());
	Turret->ApplyTeamColors();
	EXPECT_EQ(Turret->PlaceholderMaterial.Get(), nullptr);
}

TEST_F(VornUnitVisuals, TheGaitFollowsTheSpeed)
{
	struct FCase
	{
		FVector Velocity;
		EVornAnimState State;
		float Rate;
	};
	// Walk reference 215, run reference 500; the unit faces +X.
	const FCase Cases[] = {
		{FVector(20, 0, 0), EVornAnimState::Idle, 1.f},
		{FVector(100, 0, 0), EVornAnimState::Walk, 100.f / 215.f},
		{FVector(-100, 0, 0), EVornAnimState::Walk, -100.f / 215.f},
		{FVector(600, 0, 0), EVornAnimState::Run, 1.2f},
		{FVector(0, 250, 0), EVornAnimState::Walk, 250.f / 215.f},
	};
	// A new unit for each row, because the state depends on the one before: a unit coming from a
	// run would not drop to a walk at the same speed.
	for (const FCase& C : Cases)
	{
		AVornUnitBase* Unit = SpawnBodied();
		// Stands in for real movement; the gait is chosen from this value.
		Unit->CachedVelocity = C.Velocity;
		Unit->UpdateAnimState(0.f);
		EXPECT_EQ(Unit->CurrentAnimState, C.State) << C.Velocity.ToString();
		// The rate is speed over the reference of the chosen gait: 600 / 500 = 1.2 for the run.
		// Walking backwards makes it negative, so the clip plays in reverse, while a sidestep at
		// 250 stays positive at about 1.16.
		EXPECT_NEAR(Unit->GetMesh()->GetPlayRate(), C.Rate, 1e-5) << C.Velocity.ToString();
		EXPECT_TRUE(Unit->GetMesh()->IsLooping());
		Unit->Destroy();
	}

	// Slowing from a run keeps running down to 0.7 of the walk reference.
	AVornUnitBase* Unit = SpawnBodied();
	Unit->CachedVelocity = FVector(600, 0, 0);
	Unit->UpdateAnimState(0.f);
	// 0.7 times 215 is 150.5, so 160 keeps the run and 140 below ends it. The gap keeps a unit
	// from flickering between the two gaits near one speed.
	Unit->CachedVelocity = FVector(160, 0, 0);
	Unit->UpdateAnimState(0.f);
	EXPECT_EQ(Unit->CurrentAnimState, EVornAnimState::Run);
	Unit->CachedVelocity = FVector(140, 0, 0);
	Unit->UpdateAnimState(0.f);
	EXPECT_EQ(Unit->CurrentAnimState, EVornAnimState::Walk);
	// A server unit winding up its attack holds the aim pose.
	Unit->CachedVelocity = FVector::ZeroVector;
	Unit->AttackPhase = EVornAttackPhase::Windup;
	Unit->UpdateAnimState(0.f);
	EXPECT_EQ(Unit->CurrentAnimState, EVornAnimState::Aim);
	EXPECT_EQ(Unit->GetMesh()->GetAnimation(), Unit->AimAnimation.Get());
	Unit->AttackPhase = EVornAttackPhase::Idle;
}

TEST_F(VornUnitVisuals, TheBodyTurnsToItsAimTarget)
{
	AVornUnitBase* Unit = SpawnBodied();
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(500, 500, 0));
	USkeletalMeshComponent* Body = Unit->GetMesh();
	Unit->AimTarget = Enemy;
	// Set together with the aim, to show that sinking moves the body down without disturbing its
	// turn.
	Unit->WaterSink = 20.f;
	Unit->AttackPhase = EVornAttackPhase::Windup;
	// The body turns only in the aim state, so the state has to be updated before UpdateBodyAim is
	// called.
	Unit->UpdateAnimState(0.f);
	ASSERT_EQ(Unit->CurrentAnimState, EVornAnimState::Aim);

	// The enemy stands 45 degrees to the side: the body turns at most 30, at 300 degrees a second.
	Unit->UpdateBodyAim(0.05f);
	// 300 degrees a second for 0.05 s make 15.
	EXPECT_NEAR(Unit->BodyAimOffset, 15.f, 1e-4);
	EXPECT_NEAR(Unit->WeaponAimCorrection, 0.f, 1e-4) << "this rifle points where the body faces";
	// Five steps of 15 would come to 75, past the enemy at 45; the limit stops the turn at 30.
	for (int32 Step = 0; Step < 4; ++Step) Unit->UpdateBodyAim(0.05f);
	EXPECT_NEAR(Unit->BodyAimOffset, 30.f, 1e-4);
	// The turn is added to the yaw the mesh already has, so the resting rotation is kept.
	EXPECT_NEAR(Body->GetRelativeRotation().Yaw, Unit->Visuals.MeshRotation.Yaw + 30.0, 1e-4);
	EXPECT_EQ(Body->GetRelativeLocation(), Unit->Visuals.MeshOffset - FVector(0, 0, 20)) << "sunk in the water";

	// Without the aim pose it turns back at half the speed; in a trench it sits 40 lower.
	Unit->AttackPhase = EVornAttackPhase::Idle;
	// Without this the unit would still count as aiming and would not turn back.
	Unit->UpdateAnimState(0.f);
	// Cleared so that the trench alone accounts for the height checked below.
	Unit->WaterSink = 0.f;
	Unit->bInTrenchShown = true;
	Unit->UpdateBodyAim(0.1f);
	// Half the speed is 150 degrees a second, so 0.1 s takes 15 off the 30.
	EXPECT_NEAR(Unit->BodyAimOffset, 15.f, 1e-4);
	EXPECT_EQ(Body->GetRelativeLocation(), Unit->Visuals.MeshOffset - FVector(0, 0, 40));
}

TEST_F(VornUnitVisuals, UniformsFollowTheTeam)
{
	Settings()->bTeamUniforms = true;
	AVornUnitBase* Unit = SpawnBodied(EVornTeam::West);
	Unit->Visuals.bTeamUniform = true;
	Unit->Visuals.UniformMaterials = {"Uniforme"};
	// The setting, the flag and the slot names must be in place before this call, which picks the
	// uniform.
	Unit->AssembleGearParts();
	const int32 WestIndex = Unit->AppliedUniformIndex;
	EXPECT_TRUE(WestIndex == 0 || WestIndex == 1);
	Unit->SetTeam(EVornTeam::East);
	// West uses the numbers 0 and 1, so East lands on 2 or 3. Adding 2 keeps the variant of the
	// unit and changes only the side.
	EXPECT_EQ(Unit->AppliedUniformIndex, WestIndex + 2) << "the gear was rebuilt for the other side";
	EXPECT_EQ(Cast<UMaterialInstanceDynamic>(Unit->GetMesh()->GetMaterial(0)), nullptr) << "no uniform recolours a slot it does not name";
}

TEST_F(VornUnitVisuals, AShotPlaysTheFirePoseThenHoldsTheAim)
{
	AVornUnitBase* Unit = SpawnBodied();
	UAnimSequence* Fire = NewObject<UAnimSequence>(Unit);
	// Half a second, so the two advances below fall once inside the clip and once past its end.
	Fire->SequenceLength = 0.5f;
	Unit->FireAnimation = Fire;
	Unit->UpdateAnimState(0.f);
	ASSERT_EQ(Unit->CurrentAnimState, EVornAnimState::Idle);

	Unit->PlayFireAnimation();
	EXPECT_EQ(Unit->CurrentAnimState, EVornAnimState::Fire);
	EXPECT_EQ(Unit->GetMesh()->GetAnimation(), Fire);
	// The gaits loop, but a shot is played once.
	EXPECT_FALSE(Unit->GetMesh()->IsLooping());
	Advance(0.25);
	Unit->UpdateAnimState(0.f);
	EXPECT_EQ(Unit->CurrentAnimState, EVornAnimState::Fire) << "the pose plays on";
	// 0.75 s after the shot the clip of 0.5 s is over, and the unit goes to the aim instead of
	// straight back to idle.
	Advance(0.5);
	Unit->UpdateAnimState(0.f);
	EXPECT_EQ(Unit->CurrentAnimState, EVornAnimState::Aim) << "held after the shot";
	// Brings the time since the shot to 2.75 s, past the hold of 2.5 s.
	Advance(2.0);
	Unit->UpdateAnimState(0.f);
	EXPECT_EQ(Unit->CurrentAnimState, EVornAnimState::Idle) << "2.5 s after the shot";

	// Moving: no fire pose, but the aim is held once it stands.
	Unit->CachedVelocity = FVector(100, 0, 0);
	Unit->UpdateAnimState(0.f);
	// The walk is not interrupted, but the shot is still remembered, which is why standing still
	// right after it gives the aim.
	Unit->PlayFireAnimation();
	EXPECT_EQ(Unit->CurrentAnimState, EVornAnimState::Walk);
	Unit->CachedVelocity = FVector::ZeroVector;
	Unit->UpdateAnimState(0.f);
	EXPECT_EQ(Unit->CurrentAnimState, EVornAnimState::Aim);
}

TEST_F(VornUnitVisuals, FirePointsAndImpactsFollowTheModelBounds)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure);
	UStaticMesh* Model = NewObject<UStaticMesh>(Unit);
	Model->BoundsOrigin = FVector(0, 0, 100);
	Model->BoxExtent = FVector(200, 100, 100);
	UStaticMeshComponent* Placeholder = Unit->PlaceholderMesh.Get();
	Placeholder->SetStaticMesh(Model);
	// At a scale of 1 the model's extents are also its size in the world, so the numbers below can
	// be compared directly.
	Placeholder->SetRelativeScale3D(FVector(1, 1, 1));
	FVector Origin, HalfExtent;
	ASSERT_TRUE(Unit->GetPlaceholderBounds(Origin, HalfExtent));
	EXPECT_EQ(HalfExtent, FVector(200, 100, 100));

	SetHealthFraction(Unit, 0.2f);
	// The fire points are chosen while the fires burn, so the list has to be read after this.
	Burn(Unit, 0.5f);
	ASSERT_EQ(Unit->FirePoints.size(), 3u);
	for (const FVector& Point : Unit->FirePoints)
	{
		// The points keep to 0.4 of the half extents, so up to 80 from the centre along X and 40
		// along Y.
		EXPECT_LE(std::abs(Point.X - Origin.X), 0.4 * 200 + 1e-6) << "within the model's bounds, not a 50-unit cylinder";
		EXPECT_LE(std::abs(Point.Y - Origin.Y), 0.4 * 100 + 1e-6);
		EXPECT_NEAR(Point.Z, Origin.Z + 80.0, 1e-6);
	}

	// A model decides how high shots land, clamped between 60 above the feet and 200 above the capsule.
	Unit->bUsesStaticModel = true;
	// The height of the feet, 90 below the unit's centre. The capsule reaches 180 above it.
	const double Bottom = Unit->GetActorLocation().Z - 90.0;
	struct Case
	{
		double ModelTop;
		double Top;
	};
	// A model top of 1000 is cut to 200 above the capsule, which is 380 above the feet. A top of
	// -80 is only 10 above the feet and is raised to 60.
	const Case Cases[] = {{1000.0, Bottom + 180.0 + 200.0}, {-80.0, Bottom + 60.0}};
	for (const Case& C : Cases)
	{
		// The model's half height is 100 and its component may sit off the unit's centre; taking
		// both away puts the top exactly ModelTop above the centre.
		Model->BoundsOrigin = FVector(0, 0, C.ModelTop - 100.0 - (Placeholder->GetComponentLocation().Z - Unit->GetActorLocation().Z));
		// The height varies from shot to shot, so many are drawn and only the limits are checked:
		// 0.2 to 0.85 of the height, or 76 to 323 above the feet for the tall model and 12 to 51
		// for the low one.
		for (int32 Shot = 0; Shot < 50; ++Shot)
		{
			const double Z = Unit->GetShotImpactPoint(FVector(-1000, 0, 0)).Z;
			EXPECT_GE(Z, Bottom + 0.2 * (C.Top - Bottom) - 1e-3) << C.ModelTop;
			EXPECT_LE(Z, Bottom + 0.85 * (C.Top - Bottom) + 1e-3) << C.ModelTop;
		}
	}
}

TEST_F(VornUnitVisuals, OutlineStencilOnTheMeshesThatCarryIt)
{
	AVornUnitBase* Unit = SpawnBodied();
	UStaticMeshComponent* Glass = AddSeeThroughMesh(Unit);

	// One call has to reach the body and the weapon attached to it, and skip the glass.
	Unit->SetOutlineStencil(3, false);
	EXPECT_EQ(Unit->GetMesh()->GetCustomDepthStencilValue(), 3);
	EXPECT_TRUE(Unit->GetMesh()->GetRenderCustomDepth());
	EXPECT_EQ(Unit->WeaponMeshComponent->GetCustomDepthStencilValue(), 3);
	EXPECT_EQ(Glass->GetCustomDepthStencilValue(), 0) << "see-through meshes carry no outline";
	EXPECT_FALSE(Glass->GetRenderCustomDepth());
	// A stencil of 0 switches the extra depth pass off again instead of drawing an outline with
	// value 0.
	Unit->SetOutlineStencil(0, false);
	EXPECT_FALSE(Unit->GetMesh()->GetRenderCustomDepth());
}

// A unit keeps two clocks: the life time starts again with a revive, while the existing time runs
// on from the spawn.
TEST_F(VornUnitVisuals, ExistingTimeOutlivesARevive)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
	// Gives the first life a length that shows. No time passes after the revive, so the new life
	// is near 0 while the existing time keeps these 3 s.
	Advance(3.0);
	Unit->Die(nullptr);
	Unit->Revive(FVector::ZeroVector, 1.f);
	EXPECT_LT(Unit->GetLifeSeconds(), 0.5f) << "a revive starts a new life";
	EXPECT_GE(Unit->GetExistedSeconds(), 3.f) << "but the unit has existed all along";
}

TEST_F(VornUnitVisuals, LookRecordsReadFromText)
{
	FVornUnitVisuals Visuals;
	FString Error;
	// Covers a number, a list and records nested three deep. The rotation is written as pitch, yaw
	// and roll and read back below through the transform.
	const char* Text = "(MeshScale=1.06,Attachments=(\"/Game/US_Soldier/SkeletalMesh/SK_Belt.SK_Belt\"),"
					   "CommanderLook=(bSupportHandIK=true,SupportHandCurl=35,SupportHandGrip=(Translation=(X=12,Y=-3,Z=4)),"
					   "WeaponOffset=(Rotation=(Pitch=0,Yaw=90,Roll=0)),AnimFolder=\"/Game/Military/Anims\"))";
	ASSERT_TRUE(ConfigValue::Parse(Text, Visuals, Error)) << Error;
	EXPECT_FLOAT_EQ(Visuals.MeshScale, 1.06f);
	ASSERT_EQ(Visuals.Attachments.size(), 1u);
	EXPECT_TRUE(Visuals.CommanderLook.bSupportHandIK);
	EXPECT_FLOAT_EQ(Visuals.CommanderLook.SupportHandCurl, 35.f);
	EXPECT_EQ(Visuals.CommanderLook.SupportHandGrip.GetLocation(), FVector(12, -3, 4));
	EXPECT_NEAR(Visuals.CommanderLook.WeaponOffset.GetRotation().Rotator().Yaw, 90.0, 1e-6);
	EXPECT_EQ(Visuals.CommanderLook.AnimFolder, "/Game/Military/Anims");

	// The text written back reads as the same record, and the archive form round-trips too.
	FVornUnitVisuals Again;
	// Comparing field by field also covers what the checks above do not name, such as the path of
	// the attachment.
	ASSERT_TRUE(ConfigValue::Parse(ConfigValue::ToString(Visuals), Again, Error)) << Error;
	EXPECT_TRUE(PropertyIdentical(Visuals, Again));
	// An unknown field is an error even inside nested records, so a misspelt name is reported and
	// not skipped.
	EXPECT_FALSE(ConfigValue::Parse("(CommanderLook=(WeaponOffset=(Spin=3)))", Again, Error));

	// Class defaults are set by field name, as maps and data do.
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	const FProperty* Field = FPropertyRegistry::FindProperty(AVornUnitBase::StaticClass(), FName("Visuals"));
	ASSERT_NE(Field, nullptr);
	// Goes by the registered name and writes into this one unit, using the same text form as the
	// parser above.
	ASSERT_TRUE(Field->SetFromText(Unit, "(MeshScale=1.5)", Error)) << Error;
	EXPECT_FLOAT_EQ(Unit->Visuals.MeshScale, 1.5f);
}

