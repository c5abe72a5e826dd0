// How deaths look on a machine that renders: the side of the fall, the ragdoll, the dropped weapon, the
// corpse that dissolves or is thrown, destroyed buildings and blood. Read from the headless state of the
// body's components and from the world's effect record.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/AssetsTestContent.h"
#include "Engine/Assets/BlockingVolume.h"
#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/PhysicsAsset.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

#include <cmath>

namespace
{
	constexpr float FallSeconds = 1.5f;
	const FLinearColor BloodColour(0.95f, 0.07f, 0.05f, 1.f);
}

class VornDeathPresentation : public FVornTestWorld
{
protected:
	UVornTracerSubsystem* Effects() const { return UVornTracerSubsystem::Get(World); }

	// A soldier with a skeletal body (bones for the chest and hips, a ragdoll asset), four death falls of
	// FallSeconds and a rifle in its hand, standing at Location (its feet at Location.Z - 90) facing +X.
	AVornUnitBase* SpawnSoldier(const FVector& Location, bool bLying, EVornUnitKind Kind = EVornUnitKind::SquadSoldier)
	{
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, Kind, Location);
		USkeletalMesh* Mesh = NewObject<USkeletalMesh>(Unit);
		Mesh->Bones = {FMeshSocket("pelvis", FVector(0.0, 0.0, 95.0)), FMeshSocket("spine_03", FVector(0.0, 0.0, 140.0))};
		Mesh->PhysicsAsset = NewObject<UPhysicsAsset>(Mesh);
		Mesh->MaterialSlots.push_back(FMeshMaterialSlot("Body", NewObject<UMaterialInterface>(Mesh)));
		USkeletalMeshComponent* Body = Unit->GetMesh();
		Body->SetSkeletalMesh(Mesh);
		Body->SetRelativeLocationAndRotation(Unit->Visuals.MeshOffset, Unit->Visuals.MeshRotation);
		Unit->bUsesSkeletalBody = true;
		Unit->Visuals.bDeathAnimLying = bLying;
		for (const char* Name : {"MM_Death_Front", "MM_Death_Back", "MM_Death_Left", "MM_Death_Right"})
		{
			UAnimSequence* Fall = NewObject<UAnimSequence>(Unit, nullptr, Name);
			Fall->SequenceLength = FallSeconds;
			Unit->DeathAnimations.push_back(Fall);
		}
		UStaticMesh* Rifle = NewObject<UStaticMesh>(Unit);
		Rifle->BoxExtent = FVector(40.0, 4.0, 10.0);
		UStaticMeshComponent* Weapon = NewObject<UStaticMeshComponent>(Unit, nullptr, "WeaponMesh");
		Weapon->SetStaticMesh(Rifle);
		Weapon->RegisterComponent();
		Weapon->AttachToComponent(Body, FAttachmentTransformRules::KeepRelativeTransform, Unit->Visuals.WeaponSocket);
		Weapon->SetRelativeLocation(FVector(0.0, 30.0, 120.0));
		Unit->WeaponMeshComponent = Weapon;
		return Unit;
	}

	static void Kill(AVornUnitBase* Unit, const FVector& Origin, EVornDamageType Type = EVornDamageType::Pure, float AreaRadius = 0.f)
	{
		FVornDamageInfo Info;
		Info.Amount = 99999.f;
		Info.Type = Type;
		Info.Origin = Origin;
		Info.AreaRadius = AreaRadius;
		Unit->ReceiveDamage(Info);
	}

	static int32 FallIndex(const AVornUnitBase* Unit)
	{
		const UAnimSequence* Playing = Unit->GetMesh()->GetAnimation();
		for (size_t Index = 0; Index < Unit->DeathAnimations.size(); ++Index)
			if (Unit->DeathAnimations[Index].Get() == Playing) return static_cast<int32>(Index);
		return -1;
	}

	// Blood particles and decals in the record (particles are plain puffs headless, in blood colour).
	int32 CountBlood() const
	{
		int32 Count = 0;
		for (const FVornFXRecord& Record : Effects()->GetRecords())
			if ((Record.Kind == FName("SmokePuff") && Record.Colour.Equals(BloodColour)) || Record.Kind == FName("BloodPool") ||
				Record.Kind == FName("BloodDecal") || Record.Kind == FName("BloodDrop"))
				++Count;
		return Count;
	}
	int32 CountBloodPuffs() const
	{
		int32 Count = 0;
		for (const FVornFXRecord& Record : Effects()->GetRecords())
			if (Record.Kind == FName("SmokePuff") && Record.Colour.Equals(BloodColour)) ++Count;
		return Count;
	}
};

TEST_F(VornDeathPresentation, TheFallFollowsTheSideOfTheBlow)
{
	struct FCase
	{
		const char* What;
		FVector BlowFrom; // relative to the victim, which faces +X
		bool bRecentShot; // the blow came as a shot just now; else only as the death blow's origin
		int32 Index;
		FVector Fall;
	};
	const FCase Cases[] = {
		{"shot from the front", FVector(600, 0, 0), true, 0, FVector(-1, 0, 0)},
		{"shot from behind", FVector(-600, 0, 0), true, 1, FVector(1, 0, 0)},
		{"shot from the left", FVector(100, -600, 0), true, 2, FVector(0, 1, 0)},
		{"shot from the right", FVector(0, 600, 0), true, 3, FVector(0, -1, 0)},
		{"blast on the left", FVector(0, -300, 0), false, 2, FVector(0, 1, 0)},
	};
	for (const FCase& C : Cases)
	{
		AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), false);
		ASSERT_EQ(Soldier->GetActorRightVector().Y, 1.0) << "the unit's right is +Y at yaw 0";
		const FVector From = Soldier->GetActorLocation() + C.BlowFrom;
		if (C.bRecentShot)
		{
			Soldier->LastShotOrigin = From;
			Soldier->LastShotTime = static_cast<float>(Now());
		}
		Kill(Soldier, From);
		EXPECT_EQ(FallIndex(Soldier), C.Index) << C.What;
		EXPECT_TRUE(Soldier->FallDirection.Equals(C.Fall, 1e-9)) << C.What << " " << Soldier->FallDirection.ToString();
		EXPECT_FALSE(Soldier->GetMesh()->IsLooping()) << C.What;
		EXPECT_EQ(Soldier->GetMesh()->VisibilityBasedAnimTickOption, EVisibilityBasedAnimTickOption::AlwaysTickPoseAndRefreshBones) << C.What;
		Soldier->Destroy();
	}

	// The developer override picks the fall by name, whatever the side of the blow.
	AVornUnitBase::SetForcedDeathAnimation("Death_Ri");
	AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), false);
	Kill(Soldier, FVector(600, 0, 90));
	AVornUnitBase::SetForcedDeathAnimation("");
	EXPECT_EQ(Soldier->GetMesh()->GetAnimation(), Soldier->DeathAnimations[3].Get());
	EXPECT_TRUE(Soldier->FallDirection.Equals(FVector(-1, 0, 0), 1e-9)) << "the fall still goes away from the blow";
}

TEST_F(VornDeathPresentation, WithoutAKnownBlowTheFallIsFrontOrBackAtRandom)
{
	// A fogged attacker leaves the death blow at the victim's own feet and no shot was seen.
	const auto FallsFor = [this](int32 Seed) {
		FVornFXRand::Seed(Seed);
		TArray<int32> Falls;
		for (int32 Index = 0; Index < 24; ++Index)
		{
			AVornUnitBase* Soldier = SpawnSoldier(FVector(300.0 * Index, 0, 90), false);
			Kill(Soldier, Soldier->GetActorLocation());
			Falls.push_back(FallIndex(Soldier));
			Soldier->Destroy();
		}
		return Falls;
	};
	const TArray<int32> Falls = FallsFor(41);
	int32 Front = 0;
	for (const int32 Fall : Falls)
	{
		EXPECT_TRUE(Fall == 0 || Fall == 1) << Fall;
		Front += Fall == 0 ? 1 : 0;
	}
	EXPECT_GT(Front, 0);
	EXPECT_LT(Front, 24);
	EXPECT_EQ(FallsFor(41), Falls) << "the presentation stream repeats from its seed";
}

TEST_F(VornDeathPresentation, AStandingFallDropsTheWeaponThenGoesLimp)
{
	FVornFXRand::Seed(5);
	AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), false);
	UStaticMeshComponent* Weapon = Soldier->WeaponMeshComponent.Get();
	USkeletalMeshComponent* Body = Soldier->GetMesh();
	const FVector InHand = Weapon->GetComponentLocation();
	Soldier->LastShotOrigin = FVector(800, 0, 90);
	Soldier->LastShotTime = static_cast<float>(Now());
	Kill(Soldier, Soldier->LastShotOrigin);
	ASSERT_EQ(FallIndex(Soldier), 0);

	// The hand lets go at 0.6 of the fall.
	Advance(0.875);
	EXPECT_FALSE(Soldier->bWeaponDropped);
	Advance(0.125);
	ASSERT_TRUE(Soldier->bWeaponDropped);
	EXPECT_EQ(Weapon->GetAttachParent(), nullptr);
	EXPECT_TRUE(Soldier->WeaponDropFrom.Equals(InHand, 1e-6));
	// It lands 10 to 35 along the fall (backwards, away from the shooter) and 25 to 50 to one side, on its
	// flat side on the ground under the feet (no terrain here): the thin Y axis points up.
	const FVector Travel = Soldier->WeaponDropTo - InHand;
	EXPECT_GE(-Travel.X, 10.0 - 1e-6);
	EXPECT_LE(-Travel.X, 35.0 + 1e-6);
	EXPECT_GE(std::fabs(Travel.Y), 25.0 - 1e-6);
	EXPECT_LE(std::fabs(Travel.Y), 50.0 + 1e-6);
	EXPECT_NEAR(Soldier->WeaponDropTo.Z, 4.0, 1e-6);
	EXPECT_TRUE(Soldier->WeaponDropToRotation.Quaternion().RotateVector(FVector(0, 1, 0)).Equals(FVector(0, 0, 1), 1e-6));

	// Halfway through its 0.45 s fall it has slid half the way and dropped a quarter of the height.
	const float Started = Soldier->WeaponDropStartTime;
	Soldier->WeaponDropStartTime = static_cast<float>(Now()) - 0.225f;
	Soldier->WeaponDropStep();
	const FVector Mid = Weapon->GetComponentLocation();
	EXPECT_NEAR(Mid.X, (InHand.X + Soldier->WeaponDropTo.X) / 2.0, 1e-4);
	EXPECT_NEAR(Mid.Z, InHand.Z + (Soldier->WeaponDropTo.Z - InHand.Z) * 0.25, 1e-4);
	EXPECT_TRUE(Soldier->bWeaponFalling);
	Soldier->WeaponDropStartTime = Started;
	Advance(0.5);
	EXPECT_FALSE(Soldier->bWeaponFalling);
	EXPECT_TRUE(Weapon->GetComponentLocation().Equals(Soldier->WeaponDropTo, 1e-6));
	EXPECT_TRUE(Weapon->GetComponentQuat().Equals(Soldier->WeaponDropToRotation.Quaternion(), 1e-6));

	// At 0.8 of the fall (1.2 s) the body goes limp, settling the way it fell.
	EXPECT_TRUE(Soldier->bRagdoll);
	EXPECT_TRUE(Body->IsSimulatingPhysics());
	EXPECT_EQ(Body->GetCollisionProfileName(), FName("Ragdoll"));
	EXPECT_TRUE(Body->GetPhysicsLinearVelocity().Equals(FVector(-25, 0, -20), 1e-9));
	EXPECT_TRUE(Body->GetPhysicsLinearVelocity("spine_03").Equals(FVector(-105, 0, -50), 1e-9));
	EXPECT_TRUE(Log.Contains("termina em ragdoll"));

	// A revive puts everything back.
	Soldier->Revive(FVector(0, 0, 90), 1.f);
	EXPECT_FALSE(Soldier->bRagdoll);
	EXPECT_FALSE(Body->IsSimulatingPhysics());
	EXPECT_FALSE(Body->IsCollisionEnabled());
	EXPECT_FALSE(Soldier->bWeaponDropped);
	EXPECT_EQ(Weapon->GetAttachParent(), Body);
	EXPECT_EQ(Weapon->GetAttachSocketName(), Soldier->Visuals.WeaponSocket);
	EXPECT_EQ(Body->GetRelativeLocation(), Soldier->Visuals.MeshOffset);
	EXPECT_EQ(Body->VisibilityBasedAnimTickOption, EVisibilityBasedAnimTickOption::OnlyTickPoseWhenRendered);
	EXPECT_TRUE(Log.Contains("de volta na mao"));
}

TEST_F(VornDeathPresentation, ALyingFallBleedsRestsAndLosesItsShadow)
{
	AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), true);
	USkeletalMeshComponent* Body = Soldier->GetMesh();
	Kill(Soldier, FVector(0, 0, 90));
	EXPECT_EQ(CountBloodPuffs(), 3) << "three jets of the fall at full effects";
	const FVornFXRecord* Jet = Effects()->FindLatest("BloodDecal");
	ASSERT_NE(Jet, nullptr);
	EXPECT_EQ(Jet->Value, 30.f) << "a soldier's blood stays 30 s";
	EXPECT_EQ(Effects()->CountRecords("SoundGore"), 1);
	EXPECT_EQ(Effects()->CountRecords("BloodPool"), 0);

	// The hand lets go 0.36 s in; the fall ends after its length, leaving a pool under hips and chest.
	Advance(0.375);
	EXPECT_TRUE(Soldier->bWeaponDropped);
	Advance(FallSeconds);
	EXPECT_FALSE(Soldier->bRagdoll) << "a lying death never goes limp";
	const FVornFXRecord* Pool = Effects()->FindLatest("BloodPool");
	ASSERT_NE(Pool, nullptr);
	EXPECT_TRUE(Pool->Location.Equals(Body->GetComponentTransform().TransformPosition(FVector(0, 0, 117.5)), 1e-6));
	EXPECT_GE(Pool->Size, 110.f);
	EXPECT_LE(Pool->Size, 150.f);
	EXPECT_EQ(Pool->End.Y, 3.5) << "grows over BloodPoolGrowSeconds";
	EXPECT_TRUE(Soldier->bCorpseShadowsOff);
	EXPECT_TRUE(Body->bNoSkeletonUpdate);
	EXPECT_FALSE(Body->GetCastShadow());
	EXPECT_FALSE(Soldier->WeaponMeshComponent->GetCastShadow());

	Soldier->Revive(FVector(0, 0, 90), 1.f);
	EXPECT_FALSE(Soldier->bCorpseShadowsOff);
	EXPECT_FALSE(Body->bNoSkeletonUpdate);
	EXPECT_TRUE(Body->GetCastShadow());
}

TEST_F(VornDeathPresentation, ALateJoinerSeesTheCorpseAtRest)
{
	// The unit died 8 s before this machine saw it: longer ago than its fall lasts.
	AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), true);
	Soldier->DeathAgeAtBeginPlay = 8.f;
	Kill(Soldier, FVector(-500, 0, 90), EVornDamageType::Explosive, 600.f);
	USkeletalMeshComponent* Body = Soldier->GetMesh();
	EXPECT_EQ(Body->GetPosition(), FallSeconds);
	EXPECT_TRUE(Soldier->bWeaponDropped);
	EXPECT_FALSE(Soldier->bWeaponFalling);
	EXPECT_TRUE(Soldier->WeaponMeshComponent->GetComponentLocation().Equals(Soldier->WeaponDropTo, 1e-6)) << "already on the ground";
	EXPECT_EQ(CountBlood(), 0) << "no spray for a fall nobody saw";
	EXPECT_EQ(Soldier->CorpseThrowStartTime, -1.f) << "nor a throw by the blast";
	Advance(0.375);
	EXPECT_TRUE(Soldier->bCorpseShadowsOff);
	EXPECT_EQ(Effects()->CountRecords("BloodPool"), 0);
	EXPECT_TRUE(Log.Contains("ja_caido=1"));
}

TEST_F(VornDeathPresentation, CreepCorpsesDissolveBeforeTheyAreRemoved)
{
	AVornUnitBase* Creep = SpawnSoldier(FVector(0, 0, 90), false, EVornUnitKind::LaneCreep);
	Creep->Visuals.bRagdollOnDeath = false;
	const double Died = Now();
	Kill(Creep, Creep->GetActorLocation());
	Advance(8.5);
	EXPECT_FALSE(Creep->bDissolving);
	// 10 - 1.4 = 8.6 s after the death, seen on the next frame.
	Advance(0.125);
	ASSERT_TRUE(Creep->bDissolving);
	EXPECT_NEAR(Creep->DissolveStartTime, Died + 8.6, 0.125);
	Advance(1.0);
	EXPECT_GT(Creep->DissolveAmount, 0.5f);
	EXPECT_LT(Creep->DissolveAmount, 1.f);
	Advance(0.25);
	EXPECT_EQ(Creep->DissolveAmount, 1.f) << "fully gone 1.2 s later, before the corpse is removed at 10 s";
	float Dissolve = 0.f;
	const auto* Material = Cast<UMaterialInstanceDynamic>(Creep->GetMesh()->GetMaterial(0));
	ASSERT_NE(Material, nullptr);
	ASSERT_TRUE(Material->GetScalarParameterValue("Dissolve", Dissolve));
	EXPECT_EQ(Dissolve, 1.f);
	EXPECT_EQ(Creep->PlaceholderMesh->GetMaterial(0), nullptr) << "the hidden placeholder is left alone";
	EXPECT_TRUE(Log.Contains("desfeito"));
}

TEST_F(VornDeathPresentation, ABlastThrowsTheCorpseUnlessAWallStandsBehind)
{
	// The blast goes off at the victim's feet, just in front of it: the body flies backwards (-X).
	for (int32 Seed = 1; Seed <= 12; ++Seed)
	{
		FVornFXRand::Seed(Seed);
		AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), true);
		Kill(Soldier, FVector(0.5, 0, 90), EVornDamageType::Explosive, 300.f);
		ASSERT_EQ(Soldier->DeathBlow.NearCenter, 255);
		ASSERT_GE(Soldier->CorpseThrowStartTime, 0.f) << Seed;
		const double Distance = Soldier->CorpseThrowOffset.Size();
		EXPECT_GE(Distance, 0.85 * 150.0 - 1e-3) << Seed;
		EXPECT_LE(Distance, 1.1 * 150.0 + 1e-3) << Seed;
		EXPECT_LT(Soldier->CorpseThrowOffset.X, 0.0);
		if (Seed == 1)
		{
			Advance(0.125);
			EXPECT_GT(Soldier->CorpseMeshOffset.Z, 0.0) << "the body flies in an arc";
			Advance(0.25);
			EXPECT_EQ(Soldier->CorpseThrowStartTime, -1.f);
			EXPECT_TRUE(Soldier->CorpseMeshOffset.Equals(Soldier->CorpseThrowOffset, 1e-9));
			EXPECT_TRUE(Soldier->GetMesh()->GetRelativeLocation().Equals(Soldier->Visuals.MeshOffset + Soldier->CorpseThrowOffset, 1e-9));
		}
		Soldier->Destroy();
	}

	ABlockingVolume* Wall = World->SpawnActor<ABlockingVolume>(FTransform(FVector(-60, 0, 90)));
	Wall->BoxExtent = FVector(20, 300, 300);
	AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), true);
	Kill(Soldier, FVector(0.5, 0, 90), EVornDamageType::Explosive, 300.f);
	EXPECT_EQ(Soldier->CorpseThrowStartTime, -1.f) << "a wall 40 behind leaves no room";
	EXPECT_TRUE(Soldier->CorpseMeshOffset.IsZero());

	// A bullet throws nobody.
	AVornUnitBase* Shot = SpawnSoldier(FVector(0, 2000, 90), true);
	Kill(Shot, FVector(0.5, 2000, 90), EVornDamageType::Bullet);
	EXPECT_EQ(Shot->CorpseThrowStartTime, -1.f);
}

TEST_F(VornDeathPresentation, ViolenceOffShowsNoBlood)
{
	for (const bool bViolence : {true, false})
	{
		VornInterfaceOptions::SetViolence(bViolence);
		Effects()->ClearRecords();
		AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), true);
		Soldier->SpawnBloodFX(0, FVector(500, 0, 90));
		// A badly wounded soldier on the move leaves drops.
		Soldier->Attributes->SetHealth(Soldier->Attributes->GetMaxHealth() * 0.2f);
		Soldier->BloodDropStep();
		Soldier->SetActorLocation(FVector(100, 0, 90));
		Soldier->BloodDropStep();
		Kill(Soldier, FVector(500, 0, 90));
		Advance(2.0);
		if (bViolence)
		{
			EXPECT_EQ(Effects()->CountRecords("BloodDrop"), 1);
			EXPECT_EQ(Effects()->CountRecords("BloodPool"), 1);
			EXPECT_EQ(Effects()->CountRecords("BloodDecal"), 1);
			EXPECT_EQ(CountBloodPuffs(), 2 + 3) << "a strong mist and the jets of the fall";
		}
		else
		{
			EXPECT_EQ(CountBlood(), 0);
		}
		Soldier->Destroy();
	}
	VornInterfaceOptions::SetViolence(true);
}

TEST_F(VornDeathPresentation, OnlyBadlyWoundedLivingSoldiersAndCommandersLeaveDrops)
{
	struct Case
	{
		EVornUnitKind Kind;
		float HealthFraction;
		bool bDead;
		int32 Drops;
	};
	const Case Cases[] = {
		{EVornUnitKind::SquadSoldier, 0.2f, false, 1},
		{EVornUnitKind::Commander, 0.2f, false, 1},
		{EVornUnitKind::SquadSoldier, 0.9f, false, 0},
		{EVornUnitKind::LaneCreep, 0.2f, false, 0},
		{EVornUnitKind::SquadSoldier, 0.2f, true, 0},
	};
	for (const Case& C : Cases)
	{
		Effects()->ClearRecords();
		AVornUnitBase* Unit = SpawnSoldier(FVector(0, 0, 90), true, C.Kind);
		Unit->Attributes->SetHealth(Unit->Attributes->GetMaxHealth() * C.HealthFraction);
		if (C.bDead) Kill(Unit, FVector(500, 0, 90));
		Unit->BloodDropStep();
		Unit->SetActorLocation(FVector(100, 0, 90));
		Unit->BloodDropStep();
		EXPECT_EQ(Effects()->CountRecords("BloodDrop"), C.Drops) << static_cast<int>(C.Kind) << " at " << C.HealthFraction << (C.bDead ? " dead" : "");
		Unit->Destroy();
	}
}

TEST_F(VornDeathPresentation, ASoldiersOwnFramesLeaveItsDropsAndLetGoOfTheAnchorWithoutABody)
{
	// A frame skips the blood step for a unit with neither a skeletal body nor an anchor: a bleeding
	// soldier on the move still leaves its drop, and one that loses its body still lets go of its anchor.
	AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), true);
	Soldier->Attributes->SetHealth(Soldier->Attributes->GetMaxHealth() * 0.2f);
	Advance(0.125);
	EXPECT_TRUE(Soldier->bBloodDropAnchored);
	Soldier->SetActorLocation(FVector(100, 0, 90));
	Advance(0.125);
	EXPECT_EQ(Effects()->CountRecords("BloodDrop"), 1);

	Soldier->bUsesSkeletalBody = false;
	Advance(0.125);
	EXPECT_FALSE(Soldier->bBloodDropAnchored);
}

TEST_F(VornDeathPresentation, BloodMistsAreSpacedAndShareOneBudget)
{
	AVornUnitBase* Commander = SpawnSoldier(FVector(0, 0, 90), true, EVornUnitKind::Commander);
	const FVector Point(0, 0, 120);
	Commander->SpawnBloodMist(Point, FVector(1, 0, 0), false, false);
	Commander->SpawnBloodMist(Point, FVector(1, 0, 0), false, false);
	EXPECT_EQ(Log.Count("Sangue: nevoa em"), 1) << "one mist per unit every 0.25 s";
	Advance(0.25);
	Commander->SpawnBloodMist(Point, FVector(1, 0, 0), false, false);
	EXPECT_EQ(Log.Count("Sangue: nevoa em"), 2);
	Advance(2.0);
	Log.Clear();

	// Twelve tokens: troops need 0.3 x 12 + 1 = 4.6 of them, so eight troop mists at once leave four,
	// which forced mists may still spend one by one.
	TArray<AVornUnitBase*> Troops;
	for (int32 Index = 0; Index < 14; ++Index) Troops.push_back(SpawnSoldier(FVector(0, 200.0 * (Index + 1), 90), true));
	for (AVornUnitBase* Troop : Troops) Troop->SpawnBloodMist(Troop->GetActorLocation(), FVector(1, 0, 0), true, false);
	EXPECT_EQ(Log.Count("Sangue: nevoa em"), 8);
	for (AVornUnitBase* Troop : Troops) Troop->SpawnBloodFX(0, FVector::ZeroVector);
	EXPECT_EQ(Log.Count("Sangue: nevoa em"), 12);
	// A second later the budget is full again.
	Advance(1.0);
	Log.Clear();
	for (AVornUnitBase* Troop : Troops) Troop->SpawnBloodMist(Troop->GetActorLocation(), FVector(1, 0, 0), true, false);
	EXPECT_EQ(Log.Count("Sangue: nevoa em"), 8);
}

TEST_F(VornDeathPresentation, HitsOnSoldiersBleedButNotOnBuildings)
{
	AVornUnitBase* Shooter = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(800, 0, 90));
	AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), true);
	AVornUnitBase* Turret = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(0, 800, 90));
	Shooter->PlayShotImpact(Soldier, FVector(0, 0, 120), FVector(-1, 0, 0), true);
	EXPECT_EQ(CountBloodPuffs(), 2) << "a special shot leaves a strong mist";
	Shooter->PlayShotImpact(Turret, FVector(0, 800, 120), FVector(0, -1, 0), true);
	EXPECT_EQ(CountBloodPuffs(), 2);
	Shooter->Stats.AttackDamageType = EVornDamageType::Explosive;
	Advance(0.5);
	Shooter->PlayShotImpact(Soldier, FVector(0, 0, 120), FVector(-1, 0, 0), true);
	EXPECT_EQ(CountBloodPuffs(), 2) << "explosions make no mist";
}

TEST_F(VornDeathPresentation, DestroyedBuildingsExplodeTheSameWayEverywhere)
{
	const FVector Place(1234, -567, 90);
	const auto Destroy = [this, &Place]() {
		AVornUnitBase* Turret = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, Place);
		Effects()->ClearRecords();
		FVornFXRand::Seed(static_cast<int32>(Now() * 1000.0)); // the presentation stream must not matter
		const double Start = Now();
		Turret->PlayStructureDestruction();
		EXPECT_EQ(Turret->LocalDeathTime, static_cast<float>(Start));
		Advance(1.0);
		TArray<std::pair<FVector, float>> Blasts;
		for (const FVornFXRecord& Record : Effects()->GetRecords())
			if (Record.Kind == FName("Explosion")) Blasts.push_back({Record.Location, Record.Time - static_cast<float>(Start)});
		TArray<FVornFXRecord> Marks;
		for (const FVornFXRecord& Record : Effects()->GetRecords())
			if (Record.Kind == FName("BlastMark")) Marks.push_back(Record);
		Turret->Destroy();
		return std::make_pair(Blasts, Marks);
	};
	const auto [First, FirstMarks] = Destroy();
	const auto [Second, SecondMarks] = Destroy();
	ASSERT_EQ(First.size(), 3u);
	EXPECT_EQ(First, Second);
	// A capsule of radius 40: the big blast of 200 with a bomb mark of 260, an incendiary mark of 40,
	// then two blasts within 24 of the centre and 80 above it, 0.3 s apart.
	EXPECT_EQ(First[0].first, Place);
	ASSERT_EQ(FirstMarks.size(), 2u);
	EXPECT_EQ(FirstMarks[0].Size, 260.f);
	EXPECT_EQ(FirstMarks[0].Value, static_cast<float>(EVornBlastMark::Bomb));
	EXPECT_EQ(FirstMarks[1].Size, 40.f);
	EXPECT_EQ(FirstMarks[1].Value, static_cast<float>(EVornBlastMark::Incendiary));
	EXPECT_EQ(FirstMarks[0].End, SecondMarks[0].End) << "same seed";
	for (size_t Index = 1; Index < 3; ++Index)
	{
		const FVector Offset = First[Index].first - Place;
		EXPECT_LE(std::fabs(Offset.X), 24.0);
		EXPECT_LE(std::fabs(Offset.Y), 24.0);
		EXPECT_GE(Offset.Z, 0.0);
		EXPECT_LE(Offset.Z, 80.0);
		EXPECT_GE(First[Index].second, 0.3f * Index - 0.01f);
		EXPECT_LE(First[Index].second, 0.3f * Index + 0.15f + 0.125f);
	}
}

TEST_F(VornDeathPresentation, ADedicatedServerShowsNoDeath)
{
	CreateTestWorld(NM_DedicatedServer);
	AVornUnitBase* Soldier = SpawnSoldier(FVector(0, 0, 90), true, EVornUnitKind::LaneCreep);
	Kill(Soldier, FVector(500, 0, 90), EVornDamageType::Explosive, 600.f);
	Advance(3.0);
	EXPECT_TRUE(Soldier->bIsDead);
	EXPECT_EQ(Soldier->GetMesh()->GetAnimation(), nullptr);
	EXPECT_FALSE(Soldier->bWeaponDropped);
	EXPECT_FALSE(Soldier->bRagdoll);
	EXPECT_EQ(Soldier->CorpseThrowStartTime, -1.f);
	EXPECT_FALSE(World->GetTimerManager().TimerExists(Soldier->DissolveTimerHandle));
	EXPECT_FALSE(Log.Contains("Morte:"));
}

// Prop meshes resolve without a world; each name is looked up once per run, so these names are this
// test's own.
TEST(VornUnitUtilTest, PropMeshesPreferTheForestArtWhenItExists)
{
	FAssetsTestContent Content("VornPropMeshes");
	Content.Write("AssetManifest.json", R"({"Assets": {"/Game/Art/MilitaryForest/Meshes/SM_CorpseTestTree": "StaticMesh"}})");
	ASSERT_TRUE(UVornGameSettings::Get()->bUseMilitaryForestModels);

	EXPECT_EQ(VornUnitUtil::ResolveMeshPath("SM_CorpseTestTree"), "/Game/Art/MilitaryForest/Meshes/SM_CorpseTestTree.SM_CorpseTestTree");
	EXPECT_NE(VornUnitUtil::LoadPropMesh("SM_CorpseTestTree"), nullptr);
	// The forest package is missing: the low-poly path, and the mesh loads as nothing without a warning.
	EXPECT_EQ(VornUnitUtil::ResolveMeshPath("SM_CorpseTestRock"), "/Game/LowPoly/Meshes/SM_CorpseTestRock.SM_CorpseTestRock");
	EXPECT_EQ(VornUnitUtil::LoadPropMesh("SM_CorpseTestRock"), nullptr);
	EXPECT_TRUE(Content.Warnings().empty()) << Content.WarningsText();
	// Cached by name, whatever its letter case, even once the content changed.
	Content.Write("AssetManifest.json", R"({"Assets": {}})");
	FAssetManager::ResetCache();
	EXPECT_EQ(VornUnitUtil::ResolveMeshPath("sm_corpsetesttree"), "/Game/Art/MilitaryForest/Meshes/SM_CorpseTestTree.SM_CorpseTestTree");
	EXPECT_EQ(VornUnitUtil::GetMeshAssetPath("SM_CORPSETESTROCK").ToString(), "/Game/LowPoly/Meshes/SM_CorpseTestRock.SM_CorpseTestRock");
	EXPECT_EQ(VornUnitUtil::ResolveMeshPath(""), "");
}
