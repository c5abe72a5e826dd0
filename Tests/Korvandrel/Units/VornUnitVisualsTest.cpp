// The looks that follow a unit's health, life and team, read from the headless state of its components
// and from the world's effect record.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Units/VornUnitBase.h"

class VornUnitVisuals : public FVornTestWorld
{
protected:
	UVornTracerSubsystem* Effects() const { return UVornTracerSubsystem::Get(World); }

	void SetHealthFraction(AVornUnitBase* Unit, float Fraction)
	{
		Unit->Attributes->SetHealth(Unit->Attributes->GetMaxHealth() * Fraction);
	}

	// Burns Seconds of fires in steps of 1/8 s on one frame of the world clock.
	void Burn(AVornUnitBase* Unit, float Seconds)
	{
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
	const FCase Cases[] = {{0.59f, 3, 0}, {0.29f, 6, 1}, {0.14f, 6, 2}, {0.61f, 0, 0}};
	for (const FCase& C : Cases)
	{
		AVornUnitBase* Turret = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure);
		ASSERT_NE(Effects(), nullptr);
		Effects()->ClearRecords();
		SetHealthFraction(Turret, C.Fraction);
		Burn(Turret, 2.f);
		EXPECT_EQ(Effects()->CountRecords("SmokePlume"), C.PlumesIn2s) << C.Fraction;
		// The world clock stood still, so every burning point started exactly one flame.
		EXPECT_EQ(Effects()->CountRecords("Flame"), C.Flames) << C.Fraction;
		EXPECT_EQ(Turret->FirePoints.size(), C.Fraction < 0.6f ? 3u : 0u);
		Turret->Destroy();
	}
}

TEST_F(VornUnitVisuals, DeadBuildingsBurnTwelveSeconds)
{
	AVornUnitBase* Turret = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure);
	Turret->bIsDead = true;
	Turret->LocalDeathTime = static_cast<float>(Now());
	Turret->UpdateDamageFires(0.125f);
	EXPECT_EQ(Effects()->CountRecords("Flame"), 3) << "a ruin burns on every point";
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
	Creep->RefreshLifeStateVisuals();
	EXPECT_EQ(Creep->PlaceholderMesh->GetRelativeScale3D(), FVector(1.2, 1.2, 0.15));
	EXPECT_EQ(Creep->PlaceholderMesh->GetRelativeLocation(), FVector(0, 0, -80));
	EXPECT_EQ(Creep->Badge, EVornUnitBadge::None);
	EXPECT_FALSE(Creep->SelectionRing->GetVisibleFlag());
	EXPECT_EQ(Effects()->CountRecords("SoundDeath"), 1);

	Creep->bIsDead = false;
	Creep->SetSelected(true, true);
	Creep->RefreshLifeStateVisuals();
	EXPECT_EQ(Creep->PlaceholderMesh->GetRelativeScale3D(), FVector(0.8, 0.8, 1.8));
	EXPECT_EQ(Creep->PlaceholderMesh->GetRelativeLocation(), FVector::ZeroVector);
	EXPECT_TRUE(Creep->SelectionRing->GetVisibleFlag());

	// A dead building without a destroyed model keeps its model, flattened to a fifth of its height.
	AVornUnitBase* Bunker = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure);
	Bunker->bUsesStaticModel = true;
	Bunker->Visuals.StaticModelScale = FVector(2, 2, 3);
	Bunker->bIsDead = true;
	Bunker->RefreshLifeStateVisuals();
	EXPECT_EQ(Bunker->PlaceholderMesh->GetRelativeScale3D(), FVector(2, 2, 0.6000000000000001));
}

TEST_F(VornUnitVisuals, TeamColoursOnThePlaceholder)
{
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
		Unit->ApplyTeamColors();
		ASSERT_NE(Unit->PlaceholderMaterial.Get(), nullptr);
		FLinearColor Colour;
		ASSERT_TRUE(Unit->PlaceholderMaterial->GetVectorParameterValue("Color", Colour));
		EXPECT_EQ(Colour, VornTeamUtil::GetTeamColor(C.Team) * C.Scale);
	}
}

TEST_F(VornUnitVisuals, DedicatedServerShowsNothing)
{
	CreateTestWorld(NM_DedicatedServer);
	EXPECT_EQ(UVornTracerSubsystem::Get(World), nullptr);
	AVornUnitBase* Turret = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure);
	SetHealthFraction(Turret, 0.1f);
	Burn(Turret, 1.f);
	EXPECT_TRUE(Turret->FirePoints.empty());
	Turret->ApplyTeamColors();
	EXPECT_EQ(Turret->PlaceholderMaterial.Get(), nullptr);
}
