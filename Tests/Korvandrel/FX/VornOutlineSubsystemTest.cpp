// Who carries which outline stencil value, and what the outline material and volume are told, frame by
// frame on a machine that draws.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/PostProcessVolume.h"
#include "Engine/Core/Console.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornOutlineSubsystem.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornConsoleObjects.h"
#include "Korvandrel/VornGameSettings.h"

// Drives the outline subsystem by hand in a test world with one West player as the viewer. A test
// changes an input (hover target, console variable, setting or the viewer's side), calls Frame(),
// then reads the stencil values from the units and the parameters and weight from the material and
// volume. The stencil is a relation, 1 own, 2 same side, 3 enemy, 4 neutral, with 8 added under
// hover. The body-part test skips the subsystem and sets a stencil on the unit directly.
class VornOutlines : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		// The base set-up comes first because the player and the subsystem are both taken from its
		// World.
		FVornTestWorld::SetUp();
		Viewer = AddPlayer("Olhador", EVornTeam::West);
		Outlines = UVornOutlineSubsystem::Get(World);
		ASSERT_NE(Outlines, nullptr);
	}

	void TearDown() override
	{
		// Console variables live in a process-wide manager and outlast the test world, so each
		// goes back to its default here. Otherwise side outlines switched on by one test would
		// still be on in the next.
		for (const char* Name : {"vorn.Outline.Hover", "vorn.Outline.Team", "vorn.Outline.Ink", "vorn.Outline.TeamParts"})
			FConsoleManager::Get().FindVariable(Name)->Set(FConsoleManager::Get().FindVariable(Name)->GetDefaultString());
		FVornTestWorld::TearDown();
	}

	static void SetVariable(const char* Name, int32 Value) { FConsoleManager::Get().FindVariable(Name)->Set(Value); }

	// Ticks the subsystem alone, so a change made by a test shows in the stencils without the rest
	// of the world having to run.
	void Frame() { Outlines->Tick(1.f / 30.f); }

	AVornPlayerController* Viewer = nullptr;
	UVornOutlineSubsystem* Outlines = nullptr;
};

TEST_F(VornOutlines, HoverCarriesTheRelationPlusEightAndEveryoneElseNothing)
{
	// Passing the viewer's player state as owner is what makes this unit "own" (1) and not merely
	// of the same side (2).
	AVornUnitBase* Own = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(0, 0, 0), Viewer->GetVornPlayerState());
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(500, 0, 0));
	Frame();
	EXPECT_EQ(Own->GetOutlineStencil(), 0);
	ASSERT_NE(Outlines->GetMaterial(), nullptr) << "the hover outline is on by default, so the material loads";
	EXPECT_EQ(Outlines->GetMaterial()->K2_GetVectorParameterValue(FName("ColorOwn")), FLinearColor(0.08f, 0.38f, 1.f, 1.f));

	Outlines->SetHoverTarget(Enemy);
	Frame();
	// Enemy is 3 and hover adds 8, so the stencil reads 11. The own unit stays at 0 because side
	// outlines are not switched on here.
	EXPECT_EQ(Enemy->GetOutlineStencil(), 3 + 8);
	EXPECT_EQ(Own->GetOutlineStencil(), 0);
	EXPECT_FLOAT_EQ(Outlines->GetMaterial()->K2_GetScalarParameterValue(FName("HoverOn")), 1.f);
	ASSERT_NE(Outlines->GetVolume(), nullptr);
	EXPECT_TRUE(Outlines->GetVolume()->bUnbound);
	EXPECT_FLOAT_EQ(Outlines->GetVolume()->GetBlendableWeight(Outlines->GetMaterial()), 1.f);

	Outlines->SetHoverTarget(Own);
	Frame();
	EXPECT_EQ(Own->GetOutlineStencil(), 1 + 8);
	EXPECT_EQ(Enemy->GetOutlineStencil(), 0) << "the unit left behind loses its hover";

	Outlines->SetHoverTarget(nullptr);
	Frame();
	EXPECT_EQ(Own->GetOutlineStencil(), 0);
	EXPECT_FLOAT_EQ(Outlines->GetVolume()->GetBlendableWeight(Outlines->GetMaterial()), 0.f) << "kept in the list at weight 0";
}

TEST_F(VornOutlines, SideOutlinesFollowTheRelationAndLeaveStructuresOut)
{
	// Expected holds while structures are left out, WithStructures once the setting lets them in.
	// Only the last two rows differ: the East structure goes from 0 to 3, the West ancient from 0
	// to 2.
	struct FCase
	{
		EVornTeam Team;
		EVornUnitKind Kind;
		bool bOwn;
		int32 Expected;
		int32 WithStructures;
	};
	const FCase Cases[] = {
		{EVornTeam::West, EVornUnitKind::Commander, true, 1, 1},
		{EVornTeam::West, EVornUnitKind::LaneCreep, false, 2, 2},
		{EVornTeam::East, EVornUnitKind::SquadSoldier, false, 3, 3},
		{EVornTeam::Neutral, EVornUnitKind::Neutral, false, 4, 4},
		{EVornTeam::East, EVornUnitKind::Structure, false, 0, 3},
		{EVornTeam::West, EVornUnitKind::Ancient, false, 0, 2},
	};
	TArray<AVornUnitBase*> Units;
	double X = 0.0;
	// The units stand 400 apart along X, from 400 to 2400, in the order of the cases, so one index
	// serves both arrays below. Without an owner the West creep counts as an ally, 2.
	for (const FCase& Case : Cases)
		Units.push_back(SpawnUnit(Case.Team, Case.Kind, FVector(X += 400.0, 0, 0), Case.bOwn ? Viewer->GetVornPlayerState() : nullptr));
	SetVariable("vorn.Outline.Team", 1);
	Frame();
	EXPECT_TRUE(Outlines->IsTeamColouringActive());
	for (size_t Index = 0; Index < Units.size(); ++Index) EXPECT_EQ(Units[Index]->GetOutlineStencil(), Cases[Index].Expected) << "case " << Index;

	// The setting takes effect at the next tick; the units need not be spawned again.
	Settings()->bTeamOutlineStructures = true;
	Frame();
	for (size_t Index = 0; Index < Units.size(); ++Index) EXPECT_EQ(Units[Index]->GetOutlineStencil(), Cases[Index].WithStructures) << "case " << Index;

	// A viewer without a side outlines nothing.
	Viewer->GetVornPlayerState()->SetTeam(EVornTeam::None);
	// Relations are measured from the viewer's side, so with none even the neutral unit drops from
	// 4 to 0.
	Frame();
	for (AVornUnitBase* Unit : Units) EXPECT_EQ(Unit->GetOutlineStencil(), 0);
}

TEST_F(VornOutlines, BodyOnlySideOutlinesSkipUntaggedGearButHoverTakesEveryOpaquePart)
{
	// SetOutlineStencil is called on the unit itself, so no Frame() is needed between a call and
	// its checks.
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(300, 0, 0));
	Unit->bUsesSkeletalBody = true;
	Unit->bCommanderLookApplied = true;
	// Adds one piece of gear to the unit's attachments. A null Tag leaves it untagged, which is
	// the case that body-only outlines skip.
	const auto AddGear = [Unit](const char* Tag) {
		USkeletalMeshComponent* Gear = NewObject<USkeletalMeshComponent>(Unit);
		Gear->RegisterComponent();
		if (Tag) Gear->ComponentTags.push_back(FName(Tag));
		Unit->AttachmentMeshes.push_back(Gear);
		return Gear;
	};
	USkeletalMeshComponent* Shadowed = AddGear("VornSombra");
	USkeletalMeshComponent* Plain = AddGear(nullptr);
	UStaticMeshComponent* Glass = AddSeeThroughMesh(Unit);

	// At 1 a side outline keeps to the body mesh and the gear tagged as part of it; the plain gear
	// stays at 0.
	SetVariable("vorn.Outline.TeamParts", 1);
	Unit->SetOutlineStencil(3, false);
	EXPECT_EQ(Unit->GetMesh()->GetCustomDepthStencilValue(), 3);
	EXPECT_EQ(Shadowed->GetCustomDepthStencilValue(), 3);
	EXPECT_EQ(Plain->GetCustomDepthStencilValue(), 0);
	EXPECT_EQ(Unit->PlaceholderMesh->GetCustomDepthStencilValue(), 0) << "the stand-in of a unit with a body is never outlined";
	EXPECT_EQ(Unit->SelectionRing->GetCustomDepthStencilValue(), 0);
	EXPECT_EQ(Glass->GetCustomDepthStencilValue(), 0);

	// The variable is still 1, yet 11 reaches the untagged gear: the hover part of the value lifts
	// the body-only limit.
	Unit->SetOutlineStencil(3 + 8, false);
	EXPECT_EQ(Plain->GetCustomDepthStencilValue(), 11);
	EXPECT_TRUE(Plain->GetRenderCustomDepth());
	EXPECT_EQ(Glass->GetCustomDepthStencilValue(), 0) << "a mesh all see-through never carries an outline";

	// A stencil of 0 also takes the parts out of the custom depth pass, beyond clearing their
	// value.
	Unit->SetOutlineStencil(0, false);
	EXPECT_FALSE(Unit->GetMesh()->GetRenderCustomDepth());
	EXPECT_FALSE(Shadowed->GetRenderCustomDepth());
}

TEST_F(VornOutlines, ParamOverrideLastsUntilTheNameAloneRemovesIt)
{
	// One tick has to run first, since the material is fetched from the subsystem right after it.
	Frame();
	UMaterialInstanceDynamic* Material = Outlines->GetMaterial();
	ASSERT_NE(Material, nullptr);
	EXPECT_FLOAT_EQ(Material->K2_GetScalarParameterValue(FName("InkDarkness")), 0.25f);
	// The override reaches the live material at once; no Frame() runs between the command and the
	// check.
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.Outline.Param InkDarkness 0.5", World));
	EXPECT_FLOAT_EQ(Material->K2_GetScalarParameterValue(FName("InkDarkness")), 0.5f);
	EXPECT_TRUE(Log.Contains("Contornos: parametro InkDarkness = 0.5000"));
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.Outline.Param InkDarkness", World));
	EXPECT_FLOAT_EQ(Material->K2_GetScalarParameterValue(FName("InkDarkness")), 0.25f);
	EXPECT_TRUE(Log.Contains("Contornos: parametro InkDarkness volta ao ini"));

	Log.Clear();
	// A value that is not a number prints the usage line and leaves the parameter at 0.25. Execute
	// still returns true, so its result does not tell whether the argument was accepted.
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.Outline.Param InkDarkness muito", World));
	EXPECT_TRUE(Log.Contains("Uso: vorn.Outline.Param <Nome> [valor]"));
	EXPECT_FLOAT_EQ(Material->K2_GetScalarParameterValue(FName("InkDarkness")), 0.25f);

	// One enemy creep in view of the side outlines gives exactly one unit with value 3, the "3:1"
	// looked for below.
	SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(500, 0, 0));
	SetVariable("vorn.Outline.Team", 1);
	Frame();
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.Outline.Info", World));
	const FString Info = Log.Find("Contornos: mundo");
	EXPECT_NE(Info.find("quem olha Oeste (jogador local)"), FString::npos) << Info;
	EXPECT_NE(Info.find("marcadas (valor:quantas) 3:1"), FString::npos) << Info;
}

TEST_F(VornOutlines, AForcedOutlineHoldsUntilItsEndTime)
{
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(500, 0, 0));
	Viewer->ForcedOutlineUnit = Enemy;
	// The end time is on the world's clock. The force has 1 s to run, so the 1.5 s advance below
	// passes it by half a second.
	Viewer->ForcedOutlineEndTime = static_cast<float>(Now()) + 1.f;
	// The controller hands the forced unit to the subsystem as if it were hovered, hence 3 + 8
	// although the test sets no hover target. The stencil itself changes only in the Frame() after
	// it.
	Viewer->UpdateHoverOutline();
	Frame();
	EXPECT_EQ(Enemy->GetOutlineStencil(), 3 + 8);

	Advance(1.5);
	Viewer->UpdateHoverOutline();
	Frame();
	EXPECT_EQ(Viewer->ForcedOutlineUnit.Get(), nullptr) << "an expired force is forgotten";
	EXPECT_EQ(Enemy->GetOutlineStencil(), 0);
}
