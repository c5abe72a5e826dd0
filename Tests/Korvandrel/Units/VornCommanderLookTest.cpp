// The commander outfits: per class and side the parts, their materials and shadows, the rifle and the
// support-hand grip; and the commander classes' defaults carrying them.
#include <gtest/gtest.h>

#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/Units/VornCommanderDroneOperator.h"
#include "Korvandrel/Units/VornCommanderEngineer.h"
#include "Korvandrel/Units/VornCommanderLook.h"
#include "Korvandrel/Units/VornCommanderMedic.h"
#include "Korvandrel/Units/VornCommanderSniper.h"

namespace
{
	// Compares by asset name alone, which keeps the tables short. The folder is not checked this
	// way, so some tests below also compare a full path.
	template <class T> FString Asset(const TSoftObjectPtr<T>& Ptr) { return Ptr.ToSoftObjectPath().GetAssetName(); }
}

TEST(VornCommanderLook, EachClassWearsItsOutfits)
{
	// The names vary in case on purpose of the lookup: "sniper" and "MEDIC" must find their
	// outfits too. "Bombeiro" is no known class and expects the same values as the Assault row,
	// which is the fallback. The sniper is the only row whose body differs between the sides.
	const struct Case
	{
		const char* Name;
		const char* Body;
		const char* Rifle;
		const char* WestRifle;
		const char* EastRifle;
		size_t WestParts, EastParts;
		const char* WestBody;
		const char* EastBody;
	} Cases[] = {
		{"Assault", "SK_Military_Head1", "SM_Cmd_Rifle1", "MI_Cmd_Rifle1_skin2", "MI_Cmd_Rifle1_skin4", 9, 9, "SK_Military_Head1", "SK_Military_Head1"},
		{"Drones", "SK_Military_Head1", "SM_Cmd_Rifle2", "MI_Cmd_Rifle2_skin3", "MI_Cmd_Rifle2_skin2", 8, 8, "SK_Military_Head1", "SK_Military_Head1"},
		{"sniper", "SK_Military_Head2", "SM_Cmd_Rifle3", "MI_Cmd_Rifle3_skin2", "MI_Cmd_Rifle3_skin1", 8, 8, "SK_Military_Head2", "SK_Military_Head1"},
		{"Engineer", "SK_Military_Gasmask1", "SM_Cmd_Rifle1", "MI_Cmd_Rifle1_skin1", "MI_Cmd_Rifle1_skin3", 10, 10, "SK_Military_Gasmask1",
			"SK_Military_Gasmask1"},
		{"MEDIC", "SK_Military_Head2", "SM_Cmd_Rifle2", "MI_Cmd_Rifle2_skin1", "MI_Cmd_Rifle2_skin1", 7, 7, "SK_Military_Head2", "SK_Military_Head2"},
		{"Bombeiro", "SK_Military_Head1", "SM_Cmd_Rifle1", "MI_Cmd_Rifle1_skin2", "MI_Cmd_Rifle1_skin4", 9, 9, "SK_Military_Head1", "SK_Military_Head1"},
	};
	for (const Case& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		FVornCommanderLook Look;
		VornUnitUtil::BuildCommanderLook(Look, C.Name);
		// The look's own body equals the West body in every row; the East body can differ and is
		// checked separately below.
		EXPECT_EQ(Asset(Look.BodyMesh), C.Body);
		EXPECT_EQ(Asset(Look.WeaponMesh), C.Rifle);
		EXPECT_EQ(Asset(Look.West.WeaponMaterial), C.WestRifle);
		EXPECT_EQ(Asset(Look.East.WeaponMaterial), C.EastRifle);
		EXPECT_EQ(Look.West.Parts.size(), C.WestParts);
		EXPECT_EQ(Look.East.Parts.size(), C.EastParts);
		EXPECT_EQ(Asset(Look.West.BodyMesh), C.WestBody) << "an outfit's body is its first part";
		EXPECT_EQ(Asset(Look.East.BodyMesh), C.EastBody);
		EXPECT_EQ(Look.AnimFolder, "/Game/Art/Commanders/Animation");
		EXPECT_EQ(Look.BoundsPhysicsAsset.ToString(), "/Game/Military/Mesh/UE5_Manny_skeleton/Test_PhysicsAsset.Test_PhysicsAsset");
		EXPECT_EQ(Look.WeaponSocket, FName("hand_r"));
		EXPECT_EQ(Look.WeaponOffset.GetLocation(), FVector(-7.012, 2.049, 0.0));
		// The yaw is compared with a tolerance because it is converted back from a quaternion,
		// while the location is stored as given and can be compared exactly.
		EXPECT_NEAR(Look.WeaponOffset.GetRotation().Rotator().Yaw, 90.0, 1e-6);
		EXPECT_TRUE(Look.bSupportHandIK);
		EXPECT_FLOAT_EQ(Look.SupportHandCurl, 35.f);
	}
}

TEST(VornCommanderLook, PartsNameTheirMeshSlotsAndMaterials)
{
	// One number and one skin name give all three names: the mesh ends in Shirt3, the slot is
	// Shirt_3 with an underscore, and the material is MI_Cmd_Shirt3_Skin1.
	const FVornOutfitPart Shirt = VornUnitUtil::MakeShirtPart(3, "Skin1");
	EXPECT_EQ(Shirt.Mesh.ToString(), "/Game/Military/Mesh/UE5_Manny_skeleton/SK_Military_Shirt3.SK_Military_Shirt3");
	ASSERT_EQ(Shirt.Materials.size(), 1u);
	EXPECT_EQ(Shirt.Materials[0].Slot, FName("Shirt_3"));
	EXPECT_EQ(Shirt.Materials[0].Material.ToString(), "/Game/Art/Commanders/Materials/MI_Cmd_Shirt3_Skin1.MI_Cmd_Shirt3_Skin1");

	// Materials are listed in slot order, and the skin text is used with its case unchanged, as
	// "skin2" shows. The name does not always follow the mesh: Cap2 wears a Cap1 material. The
	// three vest rows show the shadow rule: the bare belt casts none, while another vest mesh, or
	// the belt with pouches, does. A null pouch skin also leaves out the second material.
	const struct
	{
		FVornOutfitPart Part;
		const char* Mesh;
		TArray<const char*> Materials;
		bool bShadow;
	} Cases[] = {
		{VornUnitUtil::MakeHead2Part(), "SK_Military_Head2", {"MI_Cmd_Head2", "MI_Cmd_Eyes1"}, true},
		{VornUnitUtil::MakeCapPart("Cap2", "Skin4"), "SK_Military_Cap2", {"MI_Cmd_Cap1_Skin4"}, false},
		{VornUnitUtil::MakeBootsPart(2, "Skin1"), "SK_Military_Boots2", {"MI_Cmd_Boots2_Skin1"}, false},
		{VornUnitUtil::MakeHandsPart("Skin2", "Male_Hands1"), "SK_Military_Male_Hands1", {"MI_Cmd_Hands1_Skin2"}, false},
		{VornUnitUtil::MakeGlovedHandsPart("skin2", "Skin1"), "SK_Military_Male_Arms1_Gloves1", {"MI_Cmd_Gloves1_skin2", "MI_Cmd_Hands1_Skin1"}, false},
		{VornUnitUtil::MakeVestPart("Vest1_Belt", "Skin3", nullptr), "SK_Military_Vest1_Belt", {"MI_Cmd_Vest1_Skin3"}, false},
		{VornUnitUtil::MakeVestPart("Vest1_3", "Skin3", nullptr), "SK_Military_Vest1_3", {"MI_Cmd_Vest1_Skin3"}, true},
		{VornUnitUtil::MakeVestPart("Vest1_Belt", "Skin3", "Skin1"), "SK_Military_Vest1_Belt", {"MI_Cmd_Vest1_Skin3", "MI_Cmd_Pouches1_Skin1"}, true},
	};
	for (const auto& C : Cases)
	{
		SCOPED_TRACE(C.Mesh);
		EXPECT_EQ(Asset(C.Part.Mesh), C.Mesh);
		EXPECT_EQ(C.Part.bCastShadow, C.bShadow);
		// Fatal, since the loop below indexes both lists by the expected length.
		ASSERT_EQ(C.Part.Materials.size(), C.Materials.size());
		for (size_t Index = 0; Index < C.Materials.size(); ++Index) EXPECT_EQ(Asset(C.Part.Materials[Index].Material), C.Materials[Index]);
	}

	const TArray<FVornOutfitPart> Mask = VornUnitUtil::MakeGasmaskParts("Skin3");
	// The order of the three parts matters to the checks below: the first casts a shadow, and the
	// last is the right filter, which does not.
	ASSERT_EQ(Mask.size(), 3u);
	EXPECT_TRUE(Mask[0].bCastShadow);
	EXPECT_FALSE(Mask[2].bCastShadow);
	EXPECT_EQ(Asset(Mask[2].Mesh), "SK_Military_Gasmask1_Filter_R");
	EXPECT_EQ(Asset(Mask[1].Materials[0].Material), "MI_Cmd_Gasmask1_Skin3");
}

TEST(VornCommanderLook, TheSupportHandGripOfEachRifle)
{
	// The rifles share X and Y and differ only in height. Number 7 is no listed rifle and gets the
	// grip of rifle 1.
	for (const auto& [Rifle, Z] : {std::pair{1, 10.173}, std::pair{2, 10.773}, std::pair{3, 9.173}, std::pair{7, 10.173}})
	{
		const FTransform Grip = VornUnitUtil::GetCommanderRifleOffset(Rifle);
		EXPECT_EQ(Grip.GetLocation(), FVector(4.698, 24.076, Z)) << Rifle;
		const FQuat Q = Grip.GetRotation();
		// Turns the quaternion so that its W is negative, like the expected one. With W at 0.23886
		// the sign is -1 and all four components flip; without this step an equal rotation could
		// fail.
		const double Sign = Q.W < 0 ? 1.0 : -1.0; // q and -q are the same turn
		EXPECT_NEAR(Sign * Q.X, -0.56864, 1e-4);
		EXPECT_NEAR(Sign * Q.Y, -0.70078, 1e-4);
		EXPECT_NEAR(Sign * Q.Z, 0.35847, 1e-4);
		EXPECT_NEAR(Sign * Q.W, -0.23886, 1e-4);
	}
}

TEST(VornCommanderLook, CommanderClassesCarryTheirLook)
{
	// Checks that each class asks for the right outfit, by its rifle and East body. Those two do
	// not tell every pair of classes apart, but the drone operator and the medic, who share a
	// rifle, differ in the body.
	const struct
	{
		UClass* Class;
		const char* Rifle;
		const char* EastBody;
		float MeshScale;
	} Cases[] = {
		{AVornCommanderAssault::StaticClass(), "SM_Cmd_Rifle1", "SK_Military_Head1", 1.06f},
		{AVornCommanderDroneOperator::StaticClass(), "SM_Cmd_Rifle2", "SK_Military_Head1", 1.f},
		{AVornCommanderSniper::StaticClass(), "SM_Cmd_Rifle3", "SK_Military_Head1", 1.f},
		{AVornCommanderEngineer::StaticClass(), "SM_Cmd_Rifle1", "SK_Military_Gasmask1", 1.03f},
		{AVornCommanderMedic::StaticClass(), "SM_Cmd_Rifle2", "SK_Military_Head2", 1.f},
	};
	for (const auto& C : Cases)
	{
		SCOPED_TRACE(C.Class->GetName());
		// Read from the class default object, so the look must be set up in the constructor and
		// needs no spawned unit.
		const FVornUnitVisuals& V = static_cast<const AVornUnitBase*>(C.Class->GetDefaultObject())->Visuals;
		EXPECT_EQ(Asset(V.CommanderLook.WeaponMesh), C.Rifle);
		EXPECT_EQ(Asset(V.CommanderLook.East.BodyMesh), C.EastBody);
		EXPECT_FLOAT_EQ(V.MeshScale, C.MeshScale);
		// Without the military pack the commander stays the pack soldier.
		EXPECT_EQ(Asset(V.BodyMesh), "SK_US_Soldier_Base");
		EXPECT_TRUE(V.bTeamUniform);
	}
}
