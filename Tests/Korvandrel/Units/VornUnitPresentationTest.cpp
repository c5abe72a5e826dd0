// The small presentation routines of a unit: how deep its meshes sink, where a thrown corpse's body
// hangs, the selection ring's look by relation and size, the side emblems and a structure's flag.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"

using VornUnitPresentation = FVornTestWorld;

// The deeper of the two depths wins and they are never added up. A trench counts 40, so water of
// 25 in a trench gives 40, not 65, while water of 60 gives 60 with or without the trench.
TEST_F(VornUnitPresentation, MeshesSinkIntoWaterOrATrenchWhicheverIsDeeper)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	// An empty mesh object and a flag set by hand are enough here, because the test reads only
	// where the component is placed.
	Unit->GetMesh()->SetSkeletalMesh(NewObject<USkeletalMesh>(Unit));
	Unit->bUsesSkeletalBody = true;
	struct FCase
	{
		bool bTrench;
		float Water;
		double Sink;
	};
	for (const FCase& Case : {FCase{true, 25.f, 40.0}, FCase{false, 60.f, 60.0}, FCase{true, 60.f, 60.0}, FCase{false, 0.f, 0.0}})
	{
		// One unit runs through all four cases, so each placement has to start again from
		// MeshOffset. The last case, dry and out of the trench, would show any sink left over from
		// the 60 before it.
		Unit->bInTrenchShown = Case.bTrench;
		Unit->WaterSink = Case.Water;
		Unit->UpdateMeshPlacement();
		EXPECT_NEAR(Unit->GetMesh()->GetRelativeLocation().Z, Unit->Visuals.MeshOffset.Z - Case.Sink, 1e-6)
			<< "trench " << Case.bTrench << ", water " << Case.Water;
	}
}

TEST_F(VornUnitPresentation, AThrownCorpseHangsInTheCapsulesFrame)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	Unit->GetMesh()->SetSkeletalMesh(NewObject<USkeletalMesh>(Unit));
	Unit->bUsesSkeletalBody = true;
	// The turn comes before the placement, because the world offset is brought into the actor's
	// frame when UpdateMeshPlacement runs.
	Unit->SetActorRotation(FRotator(0.0, 90.0, 0.0));
	// Thrown 100 units along world X: for a unit facing +Y that is to its right, -Y in its own frame.
	Unit->CorpseMeshOffset = FVector(100.0, 0.0, 0.0);
	Unit->UpdateMeshPlacement();
	// Taking MeshOffset away leaves only the corpse's share. At yaw 90 forward is (0, 1, 0) and
	// right is (-1, 0, 0), so (100, 0, 0) becomes X 0, Y -100; left unturned it would read X 100,
	// Y 0.
	const FVector Relative = Unit->GetMesh()->GetRelativeLocation() - Unit->Visuals.MeshOffset;
	EXPECT_NEAR(Relative.X, 0.0, 1e-6);
	EXPECT_NEAR(Relative.Y, -100.0, 1e-6);
}

TEST_F(VornUnitPresentation, AStaticModelStandsAtTheCapsulesFeet)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep);
	Unit->StaticModelMesh = NewObject<UStaticMesh>(Unit);
	Unit->bUsesStaticModel = true;
	Unit->Visuals.bStaticModelAtFeet = true;
	// This call already places the model; the first check runs before any UpdateMeshPlacement.
	Unit->ApplyStaticModelMesh();
	const double HalfHeight = Unit->GetCapsuleComponent()->GetUnscaledCapsuleHalfHeight();
	EXPECT_NEAR(Unit->PlaceholderMesh->GetRelativeLocation().Z, -HalfHeight, 1e-6);
	// The water adds to the drop to the feet: with a half height of 90 the model would go from -90
	// to -120.
	Unit->WaterSink = 30.f;
	Unit->UpdateMeshPlacement();
	EXPECT_NEAR(Unit->PlaceholderMesh->GetRelativeLocation().Z, -HalfHeight - 30.0, 1e-6);
	// Without the flag the model hangs from the capsule's centre, and only the 30 of water still
	// set above remains.
	Unit->Visuals.bStaticModelAtFeet = false;
	Unit->UpdateMeshPlacement();
	EXPECT_NEAR(Unit->PlaceholderMesh->GetRelativeLocation().Z, -30.0, 1e-6);
}

TEST_F(VornUnitPresentation, SelectionRingTakesTheRelationsColourAndTheCapsulesSize)
{
	AVornPlayerController* Viewer = AddPlayer("Olhador", EVornTeam::West);
	AVornPlayerState* Me = Viewer->GetVornPlayerState();
	struct FCase
	{
		EVornTeam Team;
		bool bOwn;
		bool bCommandable;
		float Radius;
		FLinearColor Colour;
		double Diameter;
	};
	// Relations are seen from the West viewer: own, ally, East, Neutral, no side, and last an own
	// unit that can be commanded, whose colour replaces the own one. The diameter does not grow in
	// proportion to the radius: 20 gives 140, 50 gives 190.
	const FCase Cases[] = {
		{EVornTeam::West, true, false, 20.f, FLinearColor(0.25f, 0.6f, 1.f, 1.f), 140.0},
		{EVornTeam::West, false, false, 50.f, FLinearColor(0.2f, 0.9f, 0.3f, 1.f), 190.0},
		{EVornTeam::East, false, false, 20.f, FLinearColor(1.f, 0.25f, 0.2f, 1.f), 140.0},
		{EVornTeam::Neutral, false, false, 20.f, FLinearColor(1.f, 0.25f, 0.2f, 1.f), 140.0},
		{EVornTeam::None, false, false, 20.f, FLinearColor(1.f, 0.85f, 0.2f, 1.f), 140.0},
		{EVornTeam::West, true, true, 20.f, FLinearColor(1.f, 0.7f, 0.15f, 1.f), 140.0},
	};
	for (const FCase& Case : Cases)
	{
		AVornUnitBase* Unit = SpawnUnit(Case.Team, EVornUnitKind::SquadSoldier, FVector::ZeroVector, Case.bOwn ? Me : nullptr);
		// The radius has to be in place before the ring is updated, as the ring takes its size
		// from the capsule.
		Unit->GetCapsuleComponent()->SetCapsuleRadius(Case.Radius);
		Unit->SetSelected(true, Case.bCommandable);
		Unit->UpdateSelectionRing();
		const UMaterialInstanceDynamic* Material = Unit->SelectionRingMaterial.Get();
		ASSERT_NE(Material, nullptr);
		EXPECT_EQ(Material->K2_GetVectorParameterValue(FName("Color")), Case.Colour) << Unit->GetName();
		// Only a ring on a commandable unit pulses.
		EXPECT_FLOAT_EQ(Material->K2_GetScalarParameterValue(FName("Pulse")), Case.bCommandable ? 2.5f : 0.f);
		// A scale of 1 stands for 100 units, so a diameter of 140 is a scale of 1.4.
		EXPECT_NEAR(Unit->SelectionRing->GetComponentScale().X, Case.Diameter * 0.01, 1e-6) << Unit->GetName();
		EXPECT_TRUE(Unit->SelectionRing->IsVisible());
	}
}

// Valid indices run from 0 to 3. An index past the end, or a side without emblems even at a valid
// index, gives an empty path and not another side's picture.
TEST(VornTeamEmblems, EachSideHasFourAndOtherSidesNone)
{
	EXPECT_EQ(VornUnitUtil::GetTeamEmblemPath(EVornTeam::West, 0), "/Game/UI/Emblems/T_Emblem_West.T_Emblem_West");
	EXPECT_EQ(VornUnitUtil::GetTeamEmblemPath(EVornTeam::East, 2), "/Game/UI/Emblems/T_EmblemWhite_East.T_EmblemWhite_East");
	EXPECT_EQ(VornUnitUtil::GetTeamEmblemPath(EVornTeam::East, 3), "/Game/UI/Emblems/T_TeamBanner_East.T_TeamBanner_East");
	EXPECT_EQ(VornUnitUtil::GetTeamEmblemPath(EVornTeam::Neutral, 1), "");
	EXPECT_EQ(VornUnitUtil::GetTeamEmblemPath(EVornTeam::West, 4), "");
}

TEST_F(VornUnitPresentation, ANeutralFlagShowsPlainClothInTheNeutralColour)
{
	// The class argument makes the spawned unit a structure; the cast gives null for anything
	// else, and the check below stops the test before it is used.
	AVornStructure* Bunker = Cast<AVornStructure>(SpawnUnit(EVornTeam::Neutral, EVornUnitKind::Structure, FVector::ZeroVector, nullptr,
		FUnitSetup(), AVornStructure::StaticClass()));
	ASSERT_NE(Bunker, nullptr);
	// The material is made by hand and must be set before UpdateFlag, which writes the colour and
	// the emblem's strength into it.
	Bunker->FlagMaterial = UMaterialInstanceDynamic::Create(NewObject<UMaterialInterface>(Bunker), Bunker);
	Bunker->UpdateFlag();
	EXPECT_EQ(Bunker->FlagMaterial->K2_GetVectorParameterValue(FName("Color")), VornTeamUtil::GetTeamColor(EVornTeam::Neutral));
	EXPECT_FLOAT_EQ(Bunker->FlagMaterial->K2_GetScalarParameterValue(FName("EmblemaForca")), 0.f);
}

TEST_F(VornUnitPresentation, TheMuzzleIsAtTheFartherEndOfTheRiflesLongestSide)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	struct FCase
	{
		FVector Origin;
		FVector Extent;
		FVector Axis;
		FVector Muzzle;
	};
	// The muzzle is the bounds' origin moved along the longest axis by its half size, toward the
	// end farther from the mesh's own zero. In the second case Y runs from -55 to 15, so the axis
	// is -Y and the muzzle lies at -55, keeping the origin's X of 1. When both ends are equally
	// far, as in the last case, the positive one is taken.
	const FCase Cases[] = {
		{FVector(10, 0, 2), FVector(40, 3, 5), FVector(1, 0, 0), FVector(50, 0, 2)},
		{FVector(1, -20, 0), FVector(4, 35, 6), FVector(0, -1, 0), FVector(1, -55, 0)},
		// A tie between X and Y is X's.
		{FVector(0, 0, 0), FVector(30, 30, 2), FVector(1, 0, 0), FVector(30, 0, 0)},
	};
	for (const FCase& Case : Cases)
	{
		UStaticMesh* Rifle = NewObject<UStaticMesh>(Unit);
		Rifle->BoundsOrigin = Case.Origin;
		Rifle->BoxExtent = Case.Extent;
		Unit->SetMuzzleFromBounds(*Rifle);
		EXPECT_EQ(Unit->MuzzleAxis, Case.Axis) << Case.Extent.ToString();
		EXPECT_EQ(Unit->MuzzleOffset, Case.Muzzle) << Case.Extent.ToString();
	}
}
