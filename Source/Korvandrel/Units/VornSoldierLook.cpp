// Record builders, uniforms and the seeded draws of the pack soldier's look.
#include "Korvandrel/Units/VornSoldierLook.h"

#include "Engine/Core/StringFormat.h"

namespace
{
	// Names of the body materials that count as uniform; the list below holds those of the carried
	// gear, kept apart as accents.
	const char* const SoldierUniformMaterials[] = {"M_Top_Fabric", "M_Fabric_Bottom", "M_Body_Armor", "M_Mask", "M_Helmet",
		"M_Elbow_Pad_Fabric", "M_Leg_Guard_Fabric"};
	const char* const SoldierAccentMaterials[] = {"M_Backpack", "M_Pouch", "M_Belt", "M_Hip_Guard", "M_Leg_Holster"};

	template <class T> TSoftObjectPtr<T> SoldierAnim(const char* ShortName) { return TSoftObjectPtr<T>(VornUnitUtil::SoldierAnimPath(ShortName)); }

	// A template so that both MakeSoldierVisuals overloads, one taking an initializer list and one
	// an array, share a single body. It overwrites the fields it names and empties the three lists
	// before filling them, so a second call replaces gear instead of adding to it. Random parts,
	// bRandomLook and ScaleVariance are not touched.
	template <class Names> void FillSoldierVisuals(FVornUnitVisuals& Visuals, const Names& GearNames, float MeshScale)
	{
		Visuals.BodyMesh = TSoftObjectPtr<USkeletalMesh>(FSoftObjectPath("/Game/US_Soldier/SkeletalMesh/SK_US_Soldier_Base.SK_US_Soldier_Base"));
		Visuals.WeaponMesh = TSoftObjectPtr<UStaticMesh>(FSoftObjectPath("/Game/US_Soldier/StaticMesh/SM_Riffle.SM_Riffle"));
		Visuals.WeaponSocket = FName("gun_rSocket");
		Visuals.IdleAnim = SoldierAnim<UAnimSequence>("MM_Idle_Retargeted");
		Visuals.WalkAnim = SoldierAnim<UAnimSequence>("MM_Walk_Fwd_Retargeted");
		Visuals.RunAnim = SoldierAnim<UAnimSequence>("MM_Run_Fwd_Retargeted");
		Visuals.AimAnim = SoldierAnim<UAnimSequence>("MM_Rifle_Aim_Retargeted");
		Visuals.FireAnim = SoldierAnim<UAnimSequence>("MM_Rifle_Fire_Retargeted");
		// Each direction of a hit plays the fall to the opposite side.
		Visuals.DeathFrontAnim = SoldierAnim<UAnimSequence>("MM_Fall_Back");
		Visuals.DeathBackAnim = SoldierAnim<UAnimSequence>("MM_Fall_Front");
		Visuals.DeathLeftAnim = SoldierAnim<UAnimSequence>("MM_Fall_Right");
		Visuals.DeathRightAnim = SoldierAnim<UAnimSequence>("MM_Fall_Left");
		Visuals.DeathFrontVariants = {SoldierAnim<UAnimSequence>("MM_Fall_Back2"), SoldierAnim<UAnimSequence>("MM_Fall_Back3")};
		Visuals.bDeathAnimLying = true;
		Visuals.MeshOffset = FVector(0.0, 0.0, -90.0);
		Visuals.MeshRotation = FRotator(0.0, -90.0, 0.0);
		Visuals.MeshScale = MeshScale;
		Visuals.bTeamUniform = true;
		Visuals.Attachments.clear();
		for (const char* Name : GearNames) Visuals.Attachments.push_back(TSoftObjectPtr<USkeletalMesh>(VornUnitUtil::SoldierMeshPath(Name)));
		Visuals.UniformMaterials.clear();
		for (const char* Name : SoldierUniformMaterials) Visuals.UniformMaterials.push_back(FName(Name));
		Visuals.AccentMaterials.clear();
		for (const char* Name : SoldierAccentMaterials) Visuals.AccentMaterials.push_back(FName(Name));
	}

	// Gear that a uniform without the unit's own attachments never lets through.
	bool IsHeadGear(const FSoftObjectPath& Path)
	{
		// The comparison is by exact asset name, so a new piece of headgear must be added here to
		// be filtered.
		const FString& Name = Path.GetAssetName();
		return Name == "SK_Helmet" || Name == "SK_Helmet_Scope" || Name == "SK_Glass";
	}
}

FSoftObjectPath VornUnitUtil::SoldierMeshPath(const char* ShortName)
{
	// An object path repeats the name as package and object: "SK_Belt" becomes
	// "/Game/US_Soldier/SkeletalMesh/SK_Belt.SK_Belt".
	return FSoftObjectPath(Printf("/Game/US_Soldier/SkeletalMesh/%s.%s", ShortName, ShortName));
}

FSoftObjectPath VornUnitUtil::SoldierAnimPath(const char* ShortName)
{
	return FSoftObjectPath(Printf("/Game/US_Soldier/Animation/%s.%s", ShortName, ShortName));
}

void VornUnitUtil::MakeSoldierVisuals(FVornUnitVisuals& Visuals, std::initializer_list<const char*> GearNames, float MeshScale)
{
	FillSoldierVisuals(Visuals, GearNames, MeshScale);
}

void VornUnitUtil::MakeSoldierVisuals(FVornUnitVisuals& Visuals, TArray<const char*> GearNames, float MeshScale)
{
	FillSoldierVisuals(Visuals, GearNames, MeshScale);
}

// Turns short names into mesh references and keeps the order of the options. That order matters,
// because GetSoldierGearPaths picks by index and a reordered list gives the same seed a different
// look.
FVornPartChoice VornUnitUtil::MakePartChoice(float Chance, const TArray<TArray<const char*>>& Options)
{
	FVornPartChoice Choice;
	Choice.Chance = Chance;
	for (const auto& Option : Options)
	{
		FVornPartSet Set;
		for (const char* Name : Option) Set.Parts.push_back(TSoftObjectPtr<USkeletalMesh>(SoldierMeshPath(Name)));
		Choice.Options.push_back(std::move(Set));
	}
	return Choice;
}

void FVornUnitVisuals::SetRandomParts(TArray<FVornPartChoice> Choices)
{
	bRandomLook = true;
	// Random parts also bring a varying body size, up to 4% either way.
	ScaleVariance = 0.04f;
	RandomParts = std::move(Choices);
}

// Returns a reference to a table built on the first call and kept for the whole run, so callers
// may hold on to it. Only the last uniform does not keep all of the unit's own attachments.
const FVornUniformPartList& VornUnitUtil::GetUniformPartList(int32 Index)
{
	static const FVornUniformPartList Uniforms[4] = {
		{"deserto", true,
			{"SK_Helmet", "SK_Helmet_Scope", "SK_Glass", "SK_Chest_Pouches", "SK_Belt", "SK_Shoulder_Pouches", "SK_Elbow_Guard_L",
				"SK_Elbow_Guard_R", "SK_Leg_Guard_L", "SK_Leg_Guard_R", "SK_Leg_Holster_L", "SK_Leg_Holster_R"}},
		{"woodland", true,
			{"SK_Helmet", "SK_Glass", "SK_Chest_Pouches", "SK_Shoulder_Pouches", "SK_Belt", "SK_Elbow_Guard_L", "SK_Elbow_Guard_R",
				"SK_Leg_Guard_L", "SK_Leg_Guard_R", "SK_Leg_Holster_R"}},
		{"urbano", true,
			{"SK_Helmet", "SK_Glass", "SK_Chest_Pouches", "SK_Shoulder_Pouches", "SK_Belt", "SK_Elbow_Guard_L", "SK_Elbow_Guard_R",
				"SK_Leg_Guard_L", "SK_Leg_Guard_R", "SK_Leg_Holster_L"}},
		{"petroleo", false,
			{"SK_Chest_Pouches", "SK_Shoulder_Pouches", "SK_Belt", "SK_Elbow_Guard_L", "SK_Elbow_Guard_R", "SK_Leg_Guard_L",
				"SK_Leg_Guard_R", "SK_Leg_Holster_R"}},
	};
	// Out-of-range indexes go to the nearest end: -2 gives the first uniform and 7 the last.
	return Uniforms[Index < 1 ? 0 : Index > 3 ? 3 : Index];
}

float VornUnitUtil::GetSoldierBodyScale(const FVornUnitVisuals& Visuals, int32 VisualSeed)
{
	// A new stream from the same seed gives the same size on every call. The jitter must remain
	// the first draw, since GetSoldierGearPaths skips exactly one. With a MeshScale of 0.95 and a
	// variance of 0.04 the result lies between 0.912 and 0.988.
	FVornLookStream Stream(VisualSeed);
	const float Jitter = Stream.FRandRange(-Visuals.ScaleVariance, Visuals.ScaleVariance);
	return (1.f + Jitter) * Visuals.MeshScale;
}

TArray<FSoftObjectPath> VornUnitUtil::GetSoldierGearPaths(const FVornUnitVisuals& Visuals, int32 VisualSeed, int32 UniformIndex)
{
	TArray<FSoftObjectPath> Paths;
	// An index of 0 or more selects a uniform, whose parts come first, followed by the unit's own
	// attachments; the random choices are not drawn at all. A negative index means no uniform: own
	// attachments plus the random parts.
	if (UniformIndex >= 0)
	{
		const FVornUniformPartList& Uniform = GetUniformPartList(UniformIndex);
		Paths.reserve(Uniform.Parts.size() + Visuals.Attachments.size());
		for (const char* Name : Uniform.Parts) Paths.push_back(SoldierMeshPath(Name));
		for (const TSoftObjectPtr<USkeletalMesh>& Own : Visuals.Attachments)
			if (Uniform.bKeepOwnAttachments || !IsHeadGear(Own.ToSoftObjectPath())) Paths.push_back(Own.ToSoftObjectPath());
		return Paths;
	}
	for (const TSoftObjectPtr<USkeletalMesh>& Own : Visuals.Attachments) Paths.push_back(Own.ToSoftObjectPath());
	// The first draw went to the body's scale.
	FVornLookStream Stream(VisualSeed);
	Stream.FRand();
	for (const FVornPartChoice& Choice : Visuals.RandomParts)
	{
		// An empty choice uses no draw, a failed chance uses one and a successful one uses two.
		// Adding, removing or reordering choices therefore changes what the later ones give for
		// the same seed.
		if (Choice.Options.empty()) continue;
		if (Stream.FRand() >= Choice.Chance) continue;
		const size_t Count = Choice.Options.size();
		// The draw is scaled to an index: with 4 options, 0.6 gives 2.4 and so option 2. The bound
		// keeps the index valid even if the product reaches Count.
		const size_t Pick = std::min(Count - 1, static_cast<size_t>(Stream.FRand() * static_cast<float>(Count)));
		for (const TSoftObjectPtr<USkeletalMesh>& Part : Choice.Options[Pick].Parts) Paths.push_back(Part.ToSoftObjectPath());
	}
	return Paths;
}
