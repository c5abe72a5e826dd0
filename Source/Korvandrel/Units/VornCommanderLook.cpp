// The commander outfits per class and side, built from the military pack's parts.
#include "Korvandrel/Units/VornCommanderLook.h"

#include "Engine/Core/StringFormat.h"

namespace
{
	// An object path names the package and then the object inside it, so the short name appears
	// twice: "Head1" gives ".../MI_Cmd_Head1.MI_Cmd_Head1". The soft pointer only stores the path,
	// so a misspelt name goes unnoticed here.
	TSoftObjectPtr<UMaterialInterface> CommanderMaterial(const FString& ShortName)
	{
		return TSoftObjectPtr<UMaterialInterface>(FSoftObjectPath(Printf("/Game/Art/Commanders/Materials/MI_Cmd_%s.MI_Cmd_%s", ShortName.c_str(), ShortName.c_str())));
	}

	// Rifle 1 with "skin2" gives "MI_Cmd_Rifle1_skin2". The number has to go with the mesh chosen
	// in SetCommanderRifle.
	TSoftObjectPtr<UMaterialInterface> RifleMaterial(int32 Rifle, const char* Skin)
	{
		return TSoftObjectPtr<UMaterialInterface>(
			FSoftObjectPath(Printf("/Game/Art/Commanders/Materials/MI_Cmd_Rifle%d_%s.MI_Cmd_Rifle%d_%s", Rifle, Skin, Rifle, Skin)));
	}

	FString Skinned(const char* Base, const char* Skin) { return Printf("%s_%s", Base, Skin); }

	// A numbered part such as Shirt3: mesh "Shirt3", slot "Shirt_3", material "Shirt3_<skin>".
	FVornOutfitPart NumberedPart(const char* Kind, int32 Number, const char* Skin, bool bCastShadow)
	{
		const FString Mesh = Printf("%s%d", Kind, Number);
		const FString Slot = Printf("%s_%d", Kind, Number);
		// The part is created without materials and gets its one slot afterwards, since the slot
		// name is put together from the number.
		FVornOutfitPart Part = VornUnitUtil::MakeOutfitPart(Mesh, {}, bCastShadow);
		Part.Materials.push_back({FName(Slot), CommanderMaterial(Skinned(Mesh.c_str(), Skin))});
		return Part;
	}

	// One row per class. West and East are functions rather than finished lists, so the part
	// arrays are built when BuildCommanderLook calls them and not while the static table is set
	// up. The lambdas must stay without captures, or they no longer convert to these pointers.
	struct FClassOutfits
	{
		const char* Name;
		int32 Rifle;
		const char* WestRifleSkin;
		const char* EastRifleSkin;
		TArray<FVornOutfitPart> (*West)();
		TArray<FVornOutfitPart> (*East)();
	};

	// Appends the remaining parts in argument order. The gas mask rows need it because
	// MakeGasmaskParts returns three parts, which a braced list of single parts can't take in: 3
	// plus 7 gives an outfit of 10.
	template <class... Parts> TArray<FVornOutfitPart> Join(TArray<FVornOutfitPart> Head, Parts&&... Rest)
	{
		(Head.push_back(std::forward<Parts>(Rest)), ...);
		return Head;
	}

	using namespace VornUnitUtil;

	// The class table; the first row is the look of every name not listed.
	const FClassOutfits ClassOutfits[] = {
		{"Assault", 1, "skin2", "skin4",
			[] {
				// The head has to stay first in each list, because SetParts takes the front part's
				// mesh as the outfit's BodyMesh. The order of the other parts doesn't affect that
				// choice.
				return TArray<FVornOutfitPart>{MakeHead1Part(), MakeCapPart("Helmet1", "Skin2"), MakeCapPart("Helmet1_Fastering", "Skin1"),
					MakeShirtPart(2, "Skin2"), MakeOutfitPart("Male_Gloves1", {{"Gloves_1", "Gloves1_skin1"}}, false), MakePantsPart(1, "Skin2"),
					MakeBootsPart(1, "Skin3"), MakeVestPart("Vest1_7", "Skin3", "Skin3"), MakeBackpackPart("Backpack1_vest", "Skin2")};
			},
			[] {
				return TArray<FVornOutfitPart>{MakeHead1Part(), MakeCapPart("Helmet1", "Skin3"), MakeCapPart("Helmet1_Fastering", "Skin3"),
					MakeShirtPart(1, "Skin4"), MakeGlovedHandsPart("skin2", "Skin1"), MakePantsPart(1, "Skin3"), MakeBootsPart(1, "Skin2"),
					MakeVestPart("Vest1_6", "Skin1", "Skin1"), MakeBackpackPart("Backpack1_vest", "Skin1")};
			}},
		{"Drones", 2, "skin3", "skin2",
			[] {
				// The null pouch skin makes MakeVestPart fill only the vest slot of the belt mesh.
				return TArray<FVornOutfitPart>{MakeHead1Part(), MakeCapPart("Cap2", "Skin4"), MakeShirtPart(3, "Skin1"), MakeHandsPart("Skin1"),
					MakePantsPart(2, "Skin1"), MakeBootsPart(2, "Skin1"), MakeBackpackPart("Backpack1", "Skin2"),
					MakeVestPart("Vest1_Belt", "Skin3", nullptr)};
			},
			[] {
				return TArray<FVornOutfitPart>{MakeHead1Part(), MakeCapPart("Cap2", "Skin2"), MakeShirtPart(3, "Skin2"),
					MakeGlovedHandsPart("skin2", "Skin1"), MakePantsPart(2, "Skin2"), MakeBootsPart(1, "Skin3"),
					MakeBackpackPart("Backpack1", "Skin3"), MakeVestPart("Vest1_Belt", "Skin1", nullptr)};
			}},
		{"Sniper", 3, "skin2", "skin1",
			[] {
				return TArray<FVornOutfitPart>{MakeHead2Part(), MakeCapPart("Cap1_Rotated", "Skin4"), MakeShirtPart(2, "Skin3"),
					MakeHandsPart("Skin2", "Male_Hands1"), MakePantsPart(3, "Skin3"), MakeBootsPart(3, "Skin1"),
					MakeVestPart("Vest1_5", "Skin2", "Skin2"), MakeBackpackPart("Backpack1_vest", "Skin3")};
			},
			[] {
				return TArray<FVornOutfitPart>{MakeHead1Part(), MakeCapPart("Cap1_Rotated", "Skin3"), MakeShirtPart(1, "Skin4"),
					MakeHandsPart("Skin1"), MakePantsPart(3, "Skin1"), MakeBootsPart(3, "Skin2"), MakeVestPart("Vest1_6", "Skin1", "Skin1"),
					MakeBackpackPart("Backpack1_vest", "Skin1")};
			}},
		{"Engineer", 1, "skin1", "skin3",
			[] {
				// The mask takes the place of a head part here, and its main piece comes first, so
				// it becomes the BodyMesh.
				return Join(MakeGasmaskParts("Skin1"), MakeCapPart("Helmet1_Gasmask", "Skin4"), MakeShirtPart(3, "Skin2"),
					MakeGlovedHandsPart("skin2", "Skin1"), MakePantsPart(2, "Skin2"), MakeBootsPart(1, "Skin3"),
					MakeVestPart("Vest1_3", "Skin3", "Skin1"), MakeBackpackPart("Backpack1_vest", "Skin3"));
			},
			[] {
				return Join(MakeGasmaskParts("Skin3"), MakeCapPart("Cap2_Gasmask", "Skin3"), MakeShirtPart(1, "Skin2"),
					MakeGlovedHandsPart("skin1", "Skin2"), MakePantsPart(1, "Skin1"), MakeBootsPart(1, "Skin1"),
					MakeVestPart("Vest1_3", "Skin1", "Skin2"), MakeBackpackPart("Backpack1_vest", "Skin1"));
			}},
		{"Medic", 2, "skin1", "skin1",
			[] {
				return TArray<FVornOutfitPart>{MakeHead2Part(), MakeCapPart("Helmet1", "Skin2"), MakeShirtPart(3, "Skin3"), MakeHandsPart("Skin2"),
					MakePantsPart(2, "Skin2"), MakeBootsPart(3, "Skin3"), MakeBackpackPart("Backpack1", "Skin4")};
			},
			[] {
				return TArray<FVornOutfitPart>{MakeHead2Part(), MakeCapPart("Helmet1", "Skin3"), MakeShirtPart(1, "Skin3"), MakeHandsPart("Skin2"),
					MakePantsPart(3, "Skin1"), MakeBootsPart(3, "Skin2"), MakeBackpackPart("Backpack1", "Skin2")};
			}},
	};

	// The look's own body: the head of the class (the gas mask for the Engineer).
	const char* ClassBodyMesh(const FString& ClassName)
	{
		// Receives the name of the chosen table row, so an unlisted class has already become
		// "Assault" and ends at "Head1". A new row with another head needs a case here.
		if (StringUtil::EqualsIgnoreCase(ClassName, "Sniper") || StringUtil::EqualsIgnoreCase(ClassName, "Medic")) return "Head2";
		if (StringUtil::EqualsIgnoreCase(ClassName, "Engineer")) return "Gasmask1";
		return "Head1";
	}
}

// Takes the mesh name without its "SK_Military_" prefix and the material names without "MI_Cmd_".
// An empty slot list is allowed and yields a part without material entries, as NumberedPart and
// BuildCommanderLook use it.
FVornOutfitPart VornUnitUtil::MakeOutfitPart(const FString& MeshName, std::initializer_list<FVornSlotMaterial> Slots, bool bCastShadow)
{
	FVornOutfitPart Part;
	Part.Mesh = TSoftObjectPtr<USkeletalMesh>(FSoftObjectPath(
		Printf("/Game/Military/Mesh/UE5_Manny_skeleton/SK_Military_%s.SK_Military_%s", MeshName.c_str(), MeshName.c_str())));
	for (const FVornSlotMaterial& Slot : Slots) Part.Materials.push_back({FName(Slot.Slot), CommanderMaterial(Slot.Material)});
	Part.bCastShadow = bCastShadow;
	return Part;
}

FVornOutfitPart VornUnitUtil::MakeHead1Part() { return MakeOutfitPart("Head1", {{"Head_1", "Head1"}, {"Eyes_1", "Eyes1"}}, true); }
FVornOutfitPart VornUnitUtil::MakeHead2Part() { return MakeOutfitPart("Head2", {{"Head_2", "Head2"}, {"Eyes_1", "Eyes1"}}, true); }

// Every cap and helmet mesh shares the slot "Cap_1" and the "Cap1" materials: "Helmet1" with
// "Skin2" uses "Cap1_Skin2", not a material named after the helmet.
FVornOutfitPart VornUnitUtil::MakeCapPart(const char* Mesh, const char* Skin)
{
	return MakeOutfitPart(Mesh, {{"Cap_1", Skinned("Cap1", Skin)}}, false);
}

// Shirts and pants cast shadows, boots don't.
FVornOutfitPart VornUnitUtil::MakeShirtPart(int32 Number, const char* Skin) { return NumberedPart("Shirt", Number, Skin, true); }
FVornOutfitPart VornUnitUtil::MakePantsPart(int32 Number, const char* Skin) { return NumberedPart("Pants", Number, Skin, true); }
FVornOutfitPart VornUnitUtil::MakeBootsPart(int32 Number, const char* Skin) { return NumberedPart("Boots", Number, Skin, false); }

// The slot and material stay the same whichever hand mesh is passed.
FVornOutfitPart VornUnitUtil::MakeHandsPart(const char* Skin, const char* Mesh)
{
	return MakeOutfitPart(Mesh, {{"Hands_1", Skinned("Hands1", Skin)}}, false);
}

// One mesh with two slots. Both arguments are plain strings, so swapping them still compiles:
// "skin2", "Skin1" means "Gloves1_skin2" and "Hands1_Skin1".
FVornOutfitPart VornUnitUtil::MakeGlovedHandsPart(const char* GloveSkin, const char* HandSkin)
{
	return MakeOutfitPart("Male_Arms1_Gloves1", {{"Gloves_1", Skinned("Gloves1", GloveSkin)}, {"Hands_1", Skinned("Hands1", HandSkin)}}, false);
}

FVornOutfitPart VornUnitUtil::MakeBackpackPart(const char* Mesh, const char* Skin)
{
	return MakeOutfitPart(Mesh, {{"Backpack_1", Skinned("Backpack1", Skin)}}, false);
}

// A null PouchSkin means the mesh gets no pouch material. The mesh name is turned into an FString
// for the comparison, since comparing two char pointers would compare addresses rather than text.
FVornOutfitPart VornUnitUtil::MakeVestPart(const char* Mesh, const char* VestSkin, const char* PouchSkin)
{
	if (PouchSkin) return MakeOutfitPart(Mesh, {{"Vest_1", Skinned("Vest1", VestSkin)}, {"Pouches_1", Skinned("Pouches1", PouchSkin)}}, true);
	// The bare belt is too thin to cast a shadow of its own.
	return MakeOutfitPart(Mesh, {{"Vest_1", Skinned("Vest1", VestSkin)}}, FString(Mesh) != "Vest1_Belt");
}

TArray<FVornOutfitPart> VornUnitUtil::MakeGasmaskParts(const char* Skin)
{
	// The mask and both filters share one material, so a single skin argument keeps them matched.
	// Only the mask itself casts a shadow.
	const FString Material = Skinned("Gasmask1", Skin);
	return {MakeOutfitPart("Gasmask1", {{"Gasmask_1", Material}}, true), MakeOutfitPart("Gasmask1_Filter_L", {{"Gasmask_1", Material}}, false),
		MakeOutfitPart("Gasmask1_Filter_R", {{"Gasmask_1", Material}}, false)};
}

void FVornOutfit::SetParts(TArray<FVornOutfitPart> InParts, TSoftObjectPtr<UMaterialInterface> InWeaponMaterial)
{
	Parts = std::move(InParts);
	WeaponMaterial = std::move(InWeaponMaterial);
	// Reads from the member, because InParts has been moved from by now. An empty list gives an
	// unset mesh pointer instead of a call to front() on nothing.
	BodyMesh = Parts.empty() ? TSoftObjectPtr<USkeletalMesh>() : Parts.front().Mesh;
}

// Only the height depends on the rifle: 10.773 for 2, 9.173 for 3 and 10.173 for any other number.
// The right-hand factor of the product acts first, so the grip rotation is applied and then tilted
// by -15 degrees about Y. The four grip components form a unit quaternion and have to be changed
// together.
FTransform VornUnitUtil::GetCommanderRifleOffset(int32 RifleNumber)
{
	const double Z = RifleNumber == 2 ? 10.773 : RifleNumber == 3 ? 9.173 : 10.173;
	const FQuat Turn(FVector(0.0, 1.0, 0.0), FMath::DegreesToRadians(-15.0));
	const FQuat Grip = Turn * FQuat(-0.51698577, -0.72596413, 0.42962378, -0.14534518);
	return FTransform(Grip, FVector(4.698, 24.076, Z));
}

// Mesh and support-hand grip come from the same number, so the hand fits the rifle that is shown.
// The number isn't range-checked and goes straight into the asset path.
void VornUnitUtil::SetCommanderRifle(FVornCommanderLook& Look, int32 RifleNumber)
{
	Look.WeaponMesh = TSoftObjectPtr<UStaticMesh>(FSoftObjectPath(Printf("/Game/Art/Commanders/Meshes/SM_Cmd_Rifle%d.SM_Cmd_Rifle%d", RifleNumber, RifleNumber)));
	Look.bSupportHandIK = true;
	Look.SupportHandGrip = GetCommanderRifleOffset(RifleNumber);
	Look.SupportHandCurl = 35.f;
}

// Fills the shared fields first, then picks a table row and derives body, rifle and both side
// outfits from it.
void VornUnitUtil::BuildCommanderLook(FVornCommanderLook& Look, const FString& ClassName)
{
	Look.BoundsPhysicsAsset = TSoftObjectPtr<UPhysicsAsset>(FSoftObjectPath("/Game/Military/Mesh/UE5_Manny_skeleton/Test_PhysicsAsset.Test_PhysicsAsset"));
	Look.AnimFolder = "/Game/Art/Commanders/Animation";
	Look.WeaponSocket = FName("hand_r");
	Look.WeaponOffset = FTransform(FRotator(0.0, 90.0, 0.0), FVector(-7.012, 2.049, 0.0));

	// Starting at the first row gives an unlisted or empty name the Assault look, so Class is
	// never null. The match ignores case, and row names have to stay distinct because a later
	// match would win.
	const FClassOutfits* Class = &ClassOutfits[0];
	for (const FClassOutfits& Row : ClassOutfits)
		if (StringUtil::EqualsIgnoreCase(ClassName, Row.Name)) Class = &Row;
	// Only the mesh path of this temporary part is kept.
	Look.BodyMesh = MakeOutfitPart(ClassBodyMesh(Class->Name), {}, true).Mesh;
	SetCommanderRifle(Look, Class->Rifle);
	// Both sides carry the same rifle model and differ in its skin and in their part lists.
	Look.West.SetParts(Class->West(), RifleMaterial(Class->Rifle, Class->WestRifleSkin));
	Look.East.SetParts(Class->East(), RifleMaterial(Class->Rifle, Class->EastRifleSkin));
}
