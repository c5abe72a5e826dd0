// The body a unit builds from its look record when it begins play: the seeded build and gear of the pack
// soldier, the commander's outfit per side, and the rifle poses; read from the headless components.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/Units/VornSoldierLook.h"
#include "Korvandrel/Units/VornSquadSoldier.h"
#include "Korvandrel/Units/VornUniformMaterials.h"
#include "Korvandrel/VornGameSettings.h"

#include <map>
#include <set>

class VornUnitLook : public FVornTestWorld
{
protected:
	// Content for the test: every asset asked for exists, one object per path, named by its asset.
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		// The lambda holds this fixture and reads World at each call, so it must not stay
		// installed after the test.
		FSoftObjectLoader::SetLoader([this](const FSoftObjectPath& Path, UClass* Class) -> UObject* {
			// Checked before the cache, so a name added to Missing between two spawns also hides
			// an asset that was handed out earlier.
			if (Missing.count(Path.GetAssetName())) return nullptr;
			// operator[] adds a null entry for a new path, and the reference lets the next line
			// fill it in place. Asking for the same path again gives the same object.
			UObject*& Asset = Assets[Path.ToString()];
			if (!Asset) Asset = NewObjectOfClass(World, Class, FName(Path.GetAssetName()));
			return Asset;
		});
	}
	void TearDown() override
	{
		// Comes before the base class takes the world down, because the loader from SetUp still
		// points at this fixture and its World.
		FAssetManager::Install();
		FVornTestWorld::TearDown();
	}

	AVornUnitBase* Spawn(UClass* Class, EVornTeam Team, int32 Seed)
	{
		// The seed goes in through the setup callback because the body is built from it when the
		// unit begins play; set on the returned unit, it would come too late.
		return SpawnUnit(Team, EVornUnitKind::SquadSoldier, FVector::ZeroVector, nullptr, [Seed](AVornUnitBase& Unit) { Unit.VisualSeed = Seed; },
			Class);
	}

	static TArray<FString> GearNames(const AVornUnitBase* Unit)
	{
		// The names keep the order of the attachments, so comparing two lists checks the order of
		// the gear as well as its content.
		TArray<FString> Names;
		for (const auto& Gear : Unit->AttachmentMeshes) Names.push_back(Gear->GetSkeletalMeshAsset()->GetName());
		return Names;
	}

	std::map<FString, UObject*> Assets;
	std::set<FString> Missing;
};

TEST_F(VornUnitLook, ASoldierBuildsTheSameBodyFromTheSameSeed)
{
	for (const int32 Seed : {1, 4242, 99999})
	{
		SCOPED_TRACE(Seed);
		AVornUnitBase* A = Spawn(AVornSquadSoldier::StaticClass(), EVornTeam::West, Seed);
		AVornUnitBase* B = Spawn(AVornSquadSoldier::StaticClass(), EVornTeam::West, Seed);
		// The expected scale and gear come from the same util functions and seed, so the test ties
		// the unit to them and holds no sizes or mesh lists of its own.
		const float Scale = VornUnitUtil::GetSoldierBodyScale(A->Visuals, Seed);
		EXPECT_FLOAT_EQ(static_cast<float>(A->GetMesh()->GetRelativeScale3D().X), Scale);
		EXPECT_EQ(A->GetMesh()->GetRelativeScale3D(), B->GetMesh()->GetRelativeScale3D());

		TArray<FString> Expected;
		for (const FSoftObjectPath& Path : VornUnitUtil::GetSoldierGearPaths(A->Visuals, Seed, A->GetUniformIndex()))
			Expected.push_back(Path.GetAssetName());
		EXPECT_EQ(GearNames(A), Expected);
		EXPECT_EQ(GearNames(A), GearNames(B)) << "same seed, same gear";
		for (const auto& Gear : A->AttachmentMeshes)
		{
			EXPECT_EQ(Gear->GetLeaderPoseComponent(), A->GetMesh()) << "gear follows the body's pose";
			EXPECT_EQ(Gear->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
			EXPECT_FALSE(Gear->GetCastShadow());
		}
		ASSERT_TRUE(A->WeaponMeshComponent);
		EXPECT_EQ(A->IdleAnimation->GetName(), "MM_Idle_Retargeted");
	}
}

TEST_F(VornUnitLook, AChangeOfSideRebuildsTheUniform)
{
	AVornUnitBase* Unit = Spawn(AVornSquadSoldier::StaticClass(), EVornTeam::West, 777);
	const int32 West = Unit->GetUniformIndex();
	ASSERT_GE(West, 0);
	ASSERT_LE(West, 1);
	Unit->Team = EVornTeam::East;
	Unit->ApplyTeamColors();
	const TArray<FString> Gear = GearNames(Unit);
	// Each uniform part and each attachment of the soldier makes one gear mesh, less one for
	// uniform 3. West gear left on the unit would push the count too high.
	ASSERT_EQ(Gear.size(), VornUnitUtil::GetUniformPartList(Unit->GetUniformIndex()).Parts.size() + Unit->Visuals.Attachments.size()
		- (Unit->GetUniformIndex() == 3 ? 1 : 0)) << "petroleo drops the soldier's own helmet";
}

TEST_F(VornUnitLook, ACommanderWearsTheOutfitOfItsSide)
{
	AVornUnitBase* Sniper = Spawn(AVornCommanderSniper::StaticClass(), EVornTeam::West, 5);
	const FVornCommanderLook& Look = Sniper->Visuals.CommanderLook;
	EXPECT_EQ(Sniper->Visuals.BodyMesh.ToString(), Look.BodyMesh.ToString()) << "the military look replaced the pack soldier";
	EXPECT_TRUE(Sniper->Visuals.Attachments.empty());
	EXPECT_FLOAT_EQ(Sniper->Visuals.WalkAnimSpeed, 304.f) << "the rifle gaits exist";
	EXPECT_EQ(Sniper->GetMesh()->GetSkeletalMeshAsset()->GetName(), "SK_Military_Head2");
	// Parts[0] is worn as the body mesh itself, so attachment 0 matches Parts[1] and the list is
	// one shorter than the outfit.
	ASSERT_EQ(Sniper->AttachmentMeshes.size(), Look.West.Parts.size() - 1) << "the head is the body";
	for (size_t Index = 0; Index < Sniper->AttachmentMeshes.size(); ++Index)
	{
		const USkeletalMeshComponent* Gear = Sniper->AttachmentMeshes[Index].Get();
		EXPECT_EQ(Gear->GetCastShadow(), Look.West.Parts[Index + 1].bCastShadow);
		EXPECT_EQ(Gear->ComponentHasTag(FName("VornSombra")), Gear->GetCastShadow());
	}
	EXPECT_EQ(Sniper->WeaponMeshComponent->GetMaterial(0)->GetName(), "MI_Cmd_Rifle3_skin2");

	// The same unit changes side, with no new spawn: the West parts have to go before the East
	// ones are counted, or the total would be the sum of both.
	Sniper->Team = EVornTeam::East;
	Sniper->ApplyTeamColors();
	EXPECT_EQ(Sniper->GetMesh()->GetSkeletalMeshAsset()->GetName(), "SK_Military_Head1") << "the East sniper wears Head1";
	EXPECT_EQ(Sniper->AttachmentMeshes.size(), Look.East.Parts.size() - 1);
	EXPECT_EQ(Sniper->WeaponMeshComponent->GetMaterial(0)->GetName(), "MI_Cmd_Rifle3_skin1");
}

TEST_F(VornUnitLook, WithoutTheMilitaryPackACommanderStaysThePackSoldier)
{
	// Two ways to the same fallback: first the setting is off with every asset present, then the
	// setting is on but the mesh that the West sniper wears can't be loaded. The log line is
	// checked for the second.
	for (const bool bSettingOff : {true, false})
	{
		SCOPED_TRACE(bSettingOff);
		Settings()->bMilitaryCommanders = !bSettingOff;
		Missing.clear();
		if (!bSettingOff) Missing.insert("SK_Military_Head2");
		AVornUnitBase* Sniper = Spawn(AVornCommanderSniper::StaticClass(), EVornTeam::West, 5);
		EXPECT_EQ(Sniper->GetMesh()->GetSkeletalMeshAsset()->GetName(), "SK_US_Soldier_Base");
		EXPECT_TRUE(Sniper->Visuals.bTeamUniform);
		EXPECT_GT(Sniper->AttachmentMeshes.size(), 4u) << "uniform gear and its own";
		if (!bSettingOff) { EXPECT_TRUE(Log.Contains("modelo do pack militar nao encontrado")); }
	}
}

TEST_F(VornUnitLook, ADedicatedServerBuildsNoGear)
{
	// Takes the place of the world made in SetUp. It has to come before the spawn, because the
	// unit decides on its gear as it begins play.
	CreateTestWorld(NM_DedicatedServer);
	// Seed 0 means none given, and the server then picks one, so the check below expects another
	// value.
	AVornUnitBase* Unit = Spawn(AVornSquadSoldier::StaticClass(), EVornTeam::West, 0);
	EXPECT_NE(Unit->VisualSeed, 0) << "the seed is still set for the clients";
	EXPECT_TRUE(Unit->AttachmentMeshes.empty());
}

TEST_F(VornUnitLook, RiflePosesAreNamedAndNeverDeathFalls)
{
	AVornUnitBase* Unit = Spawn(AVornSquadSoldier::StaticClass(), EVornTeam::West, 3);
	// The second row is in lower case and has no "Rifle" in it, so more than one kind of name is
	// accepted. The last row stops one letter short of "Rifle" and is not.
	const struct
	{
		const char* Name;
		bool bRifle;
	} Cases[] = {{"MM_Rifle_Aim", true}, {"mm_pose_kneel_loop", true}, {"MM_Idle", false}, {"MM_Rifl", false}};
	for (const auto& C : Cases) EXPECT_EQ(Unit->IsRiflePose(NewObject<UAnimSequence>(Unit, nullptr, FName(C.Name))), C.bRifle) << C.Name;
	EXPECT_FALSE(Unit->IsRiflePose(nullptr));
	UAnimSequence* Fall = NewObject<UAnimSequence>(Unit, nullptr, FName("MM_Rifle_Fall"));
	// By its name this resembles the accepted "MM_Rifle_Aim"; its place in DeathAnimations is what
	// rules it out.
	Unit->DeathAnimations[1] = Fall;
	EXPECT_FALSE(Unit->IsRiflePose(Fall));
	EXPECT_EQ(Unit->GetAimAnimPath(), "/Game/US_Soldier/Animation/MM_Rifle_Aim_Retargeted.MM_Rifle_Aim_Retargeted");
}

namespace
{
	// A body whose slots hold pack materials of these names; "M_Top_Fabric" declares a colour parameter.
	USkeletalMesh* PackBody(UObject* Outer, std::initializer_list<const char*> Names)
	{
		USkeletalMesh* Mesh = NewObject<USkeletalMesh>(Outer);
		for (const char* Name : Names)
		{
			UMaterialInterface* Material = NewObject<UMaterialInterface>(Outer, nullptr, FName(Name));
			// M_Glove is the one name left without "Tinta", which gives the tests a material that
			// can't be coloured.
			if (FString(Name) != "M_Glove") Material->VectorParameterDefaults[FName("Tinta")] = FLinearColor(1, 1, 1, 1);
			Mesh->MaterialSlots.push_back(FMeshMaterialSlot(FName(Name), Material));
		}
		return Mesh;
	}

	// The prefix tells a dynamic instance from the plain material it was made from: a recoloured
	// helmet reads "dyn:M_Helmet", a restored one "M_Helmet". A slot without a material gives an
	// empty string.
	FString SlotName(USkeletalMeshComponent* Body, int32 Slot)
	{
		const UMaterialInterface* Material = Body->GetMaterial(Slot);
		if (const auto* Dynamic = Cast<UMaterialInstanceDynamic>(Material)) return "dyn:" + Dynamic->GetParent()->GetName();
		return Material ? Material->GetName() : FString();
	}
}

TEST_F(VornUnitLook, TeamUniformsRecolourThePackMaterials)
{
	AVornUnitBase* Unit = Spawn(AVornSquadSoldier::StaticClass(), EVornTeam::West, 11);
	USkeletalMeshComponent* Body = Unit->GetMesh();
	Body->SetSkeletalMesh(PackBody(Unit, {"M_Top_Fabric", "M_Helmet", "MI_Glass_Black", "M_Body_Armor", "M_Shoe"}));
	const struct
	{
		int32 Uniform;
		TArray<FString> Slots;
	} Cases[] = {
		{1, {"MI_Camo_A", "MI_Camo_A", "MI_Glass_Orange", "MI_Camo_A", "M_Shoe"}},
		{2, {"MI_Camo_B", "dyn:M_Helmet", "MI_Glass_Black", "dyn:M_Body_Armor", "M_Shoe"}},
		{3, {"MI_Camo_C", "M_Helmet", "MI_Glass_Black", "dyn:M_Body_Armor", "M_Shoe"}},
		{0, {"M_Top_Fabric", "M_Helmet", "MI_Glass_Black", "M_Body_Armor", "M_Shoe"}}, // deserto drops what the others set
	};
	// The rows run on one body in table order, so each also checks that the row before is undone:
	// after uniform 1 the goggles go from orange back to MI_Glass_Black, and after uniform 2 the
	// helmet goes from a dynamic instance back to M_Helmet.
	for (const auto& C : Cases)
	{
		SCOPED_TRACE(C.Uniform);
		Unit->ApplyTeamUniformVariant(Body, C.Uniform);
		for (int32 Slot = 0; Slot < static_cast<int32>(C.Slots.size()); ++Slot) EXPECT_EQ(SlotName(Body, Slot), C.Slots[Slot]) << Slot;
	}
	Unit->ApplyTeamUniformVariant(Body, 2);
	EXPECT_EQ(Cast<UMaterialInstanceDynamic>(Body->GetMaterial(1))->K2_GetVectorParameterValue("Param"), FLinearColor(0.035f, 0.035f, 0.038f, 1.f));
}

TEST_F(VornUnitLook, TheRandomLookJittersTheSideColoursFromTheSeed)
{
	// Seed 0 gives the plain look even with the random look switched on; a Leather of -1 means
	// none is chosen.
	const FVornRandomUniformLook Plain = VornUnitUtil::MakeRandomUniformLook(EVornTeam::West, 0, true);
	EXPECT_EQ(Plain.Uniform, VornTeamUtil::GetUniformColor(EVornTeam::West));
	EXPECT_FLOAT_EQ(Plain.CamoScale, 5.f);
	EXPECT_FALSE(Plain.bTopCamo || Plain.bBottomCamo || Plain.bHelmetCamo || Plain.bOrangeGoggles);
	EXPECT_EQ(Plain.Leather, -1);
	EXPECT_EQ(VornUnitUtil::MakeRandomUniformLook(EVornTeam::West, 99, false).Uniform, Plain.Uniform) << "no random look, no jitter";
	EXPECT_FLOAT_EQ(VornUnitUtil::MakeRandomUniformLook(EVornTeam::Neutral, 5, true).CamoDesaturation, 0.35f);
	EXPECT_FLOAT_EQ(VornUnitUtil::MakeRandomUniformLook(EVornTeam::East, 5, true).CamoDesaturation, 0.85f);

	std::set<float> Brightness;
	int32 Top = 0, Bottom = 0, Leather = 0;
	// Starts at 1 because seed 0 is the look without jitter.
	for (int32 Seed = 1; Seed <= 300; ++Seed)
	{
		const FVornRandomUniformLook Look = VornUnitUtil::MakeRandomUniformLook(EVornTeam::West, Seed, true);
		EXPECT_EQ(Look.Uniform, VornUnitUtil::MakeRandomUniformLook(EVornTeam::West, Seed, true).Uniform) << "same seed, same colours";
		EXPECT_GE(Look.Brightness, 0.82f);
		EXPECT_LT(Look.Brightness, 1.18f);
		EXPECT_FALSE(Look.bTopCamo && Look.bBottomCamo);
		Brightness.insert(Look.Brightness);
		Top += Look.bTopCamo;
		Bottom += Look.bBottomCamo;
		Leather += Look.Leather >= 0;
	}
	EXPECT_GT(Brightness.size(), 250u);
	// Out of 300 seeds, 120 is 40 percent, 90 is 30 percent and 200 is two thirds. The bounds are
	// wide, 80 to 160 for the top, and since equal seeds give equal looks the counts don't change
	// from run to run.
	EXPECT_NEAR(Top, 120, 40);
	EXPECT_NEAR(Bottom, 90, 40);
	EXPECT_NEAR(Leather, 200, 45);
}

TEST_F(VornUnitLook, TheRandomLookColoursOnlyTheSlotsItNames)
{
	// Set before the spawn, which already builds the body. With team uniforms off, the side's own
	// colours go onto the materials instead of a uniform variant.
	Settings()->bTeamUniforms = false;
	AVornUnitBase* Unit = Spawn(AVornSquadSoldier::StaticClass(), EVornTeam::East, 0);
	// Begin play replaces a seed of 0 with one of its own, so it is put back before the colours
	// are applied.
	Unit->VisualSeed = 0; // unjittered: the side's colours as they are
	USkeletalMeshComponent* Body = Unit->GetMesh();
	Body->SetSkeletalMesh(PackBody(Unit, {"M_Top_Fabric", "M_Pouch", "M_Glove", "M_Eyes"}));
	// M_Glove is listed but has no colour parameter; M_Eyes has the parameter but is not listed.
	// Each keeps its material for a different reason.
	Unit->Visuals.AccentMaterials = {FName("M_Pouch"), FName("M_Glove")};
	Unit->ApplyUniformMaterials(Body);
	EXPECT_EQ(Cast<UMaterialInstanceDynamic>(Body->GetMaterial(0))->K2_GetVectorParameterValue("Tinta"), VornTeamUtil::GetUniformColor(EVornTeam::East));
	EXPECT_EQ(Cast<UMaterialInstanceDynamic>(Body->GetMaterial(1))->K2_GetVectorParameterValue("Tinta"),
		VornTeamUtil::GetUniformAccentColor(EVornTeam::East));
	EXPECT_EQ(SlotName(Body, 2), "M_Glove") << "a material without a colour parameter keeps its look";
	EXPECT_EQ(SlotName(Body, 3), "M_Eyes") << "a name in neither list is left alone";
}
