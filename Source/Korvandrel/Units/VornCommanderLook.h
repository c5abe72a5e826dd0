#pragma once
// The commanders' own look: modular parts of the military character pack with their materials, a West and
// an East outfit per class, and the class's rifle with the support-hand grip on it. The builders fill the
// look record from the commander constructors; the body set-up puts it on when the unit begins play.
#include "Korvandrel/VornTypes.h"

namespace VornUnitUtil
{
	struct FVornSlotMaterial
	{
		const char* Slot;
		FString Material; // short name under the commanders' materials folder, without "MI_Cmd_"
	};

	// One part: the pack mesh SK_Military_<MeshName> with each slot set to MI_Cmd_<material>.
	FVornOutfitPart MakeOutfitPart(const FString& MeshName, std::initializer_list<FVornSlotMaterial> Slots, bool bCastShadow);
	FVornOutfitPart MakeHead1Part();
	FVornOutfitPart MakeHead2Part();
	FVornOutfitPart MakeCapPart(const char* Mesh, const char* Skin);
	FVornOutfitPart MakeShirtPart(int32 Number, const char* Skin);
	FVornOutfitPart MakePantsPart(int32 Number, const char* Skin);
	FVornOutfitPart MakeBootsPart(int32 Number, const char* Skin);
	// Bare hands; the Sniper's West outfit wears them on the "Male_Hands1" mesh.
	FVornOutfitPart MakeHandsPart(const char* Skin, const char* Mesh = "Male_Arms1");
	FVornOutfitPart MakeGlovedHandsPart(const char* GloveSkin, const char* HandSkin);
	FVornOutfitPart MakeBackpackPart(const char* Mesh, const char* Skin);
	// PouchSkin null: a vest without pouches.
	FVornOutfitPart MakeVestPart(const char* Mesh, const char* VestSkin, const char* PouchSkin);
	// The gas mask and its two filters.
	TArray<FVornOutfitPart> MakeGasmaskParts(const char* Skin);

	// Where the support hand grips the commander rifle of that number, relative to the rifle.
	FTransform GetCommanderRifleOffset(int32 RifleNumber);
	void SetCommanderRifle(FVornCommanderLook& Look, int32 RifleNumber);
	// The look of the class named ClassName ("Drones", "Sniper", "Engineer", "Medic", compared without case;
	// any other name is the Assault look).
	void BuildCommanderLook(FVornCommanderLook& Look, const FString& ClassName);
}
