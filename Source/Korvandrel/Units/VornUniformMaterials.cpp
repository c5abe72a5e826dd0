// Uniform materials of the pack soldier's meshes: the four team variants and the seeded random look.
#include "Korvandrel/Units/VornUniformMaterials.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Components/MeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Korvandrel/Units/VornSoldierLook.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

namespace
{
	// The pack's master instances, looked up once; a missing one disables its use.
	UMaterialInterface* MasterMaterial(const char* Name)
	{
		static TMap<FString, TSoftObjectPtr<UMaterialInterface>> Cache;
		TSoftObjectPtr<UMaterialInterface>& Entry = Cache[Name];
		// The asset name appears twice, as package and as object: MI_Leather ends in
		// MI_Leather.MI_Leather. The entry is filled on the first request for a name and reused
		// afterwards.
		if (Entry.IsNull()) Entry = TSoftObjectPtr<UMaterialInterface>(FSoftObjectPath(Printf("/Game/US_Soldier/Material/Master/%s.%s", Name, Name)));
		return Entry.LoadSynchronous();
	}

	// The name a slot answers to: a dynamic instance answers with its parent's.
	FString SlotMaterialName(const UMaterialInterface* Material)
	{
		// Without this, a later pass could not recognise a slot that an earlier one had turned
		// into a dynamic instance.
		if (const UMaterialInstanceDynamic* Dynamic = Cast<UMaterialInstanceDynamic>(Material))
			return Dynamic->GetParent() ? Dynamic->GetParent()->GetName() : FString();
		return Material ? Material->GetName() : FString();
	}

	bool IsOneOf(const FString& Name, const TArray<const char*>& Names)
	{
		return std::any_of(Names.begin(), Names.end(), [&Name](const char* Candidate) { return Name == Candidate; });
	}

	bool Lists(const TArray<FName>& Names, const FString& Name)
	{
		return std::any_of(Names.begin(), Names.end(), [&Name](const FName& Entry) { return Entry.ToString() == Name; });
	}

	// The vector parameter a plain side colour goes to: the material's own first (by name, since the
	// material keeps its declarations unordered); none when it declares none.
	FName FirstVectorParameter(const UMaterialInterface* Material)
	{
		const UMaterialInterface* Base = Material ? Material->GetBaseMaterial() : nullptr;
		if (!Base || Base->VectorParameterDefaults.empty()) return NAME_None;
		FName First;
		FString FirstText;
		// Keeps the smallest name in text order: with Color and Tint declared, Color wins
		// whichever comes first in the iteration.
		for (const auto& [Name, Value] : Base->VectorParameterDefaults)
			if (First.IsNone() || Name.ToString() < FirstText)
			{
				First = Name;
				FirstText = Name.ToString();
			}
		return First;
	}

	void WriteCamo(UMaterialInstanceDynamic* Camo, const FVornRandomUniformLook& Look)
	{
		Camo->SetVectorParameterValue(FName("Color"), Look.CamoColor);
		Camo->SetScalarParameterValue(FName("Camo scale"), Look.CamoScale);
		Camo->SetScalarParameterValue(FName("deSaturation"), Look.CamoDesaturation);
	}

	// One fixed uniform: a camo material with the slots that wear it, flat colours for other
	// slots, and the goggle glass. A null Camo means no slot gets camo. Slots are matched by the
	// name of the material they hold, not by index.
	struct FUniformVariant
	{
		const char* Camo;
		TArray<const char*> CamoSlots;
		struct FTint
		{
			TArray<const char*> Slots;
			FLinearColor Color;
		};
		TArray<FTint> Tints;
		bool bOrangeGoggles;
	};

	const FUniformVariant& UniformVariant(int32 Index)
	{
		// Entry 0 changes nothing, which leaves the mesh in the pack's own materials. The clamp
		// below turns an index of 7 into 3.
		static const FUniformVariant Variants[4] = {
			{nullptr, {}, {}, false},
			{"MI_Camo_A", {"M_Top_Fabric", "M_Fabric_Bottom", "M_Body_Armor", "M_Helmet", "M_Elbow_Pad_Fabric", "M_Leg_Guard_Fabric"}, {}, true},
			{"MI_Camo_B", {"M_Top_Fabric", "M_Fabric_Bottom", "M_Elbow_Pad_Fabric", "M_Leg_Guard_Fabric"},
				{{{"M_Helmet"}, FLinearColor(0.035f, 0.035f, 0.038f, 1.f)}, {{"M_Body_Armor"}, FLinearColor(0.095f, 0.088f, 0.074f, 1.f)},
					{{"M_Pouch", "M_Hip_Guard", "M_Backpack"}, FLinearColor(0.035f, 0.034f, 0.032f, 1.f)}},
				false},
			{"MI_Camo_C", {"M_Top_Fabric", "M_Fabric_Bottom", "M_Head", "M_Elbow_Pad_Fabric", "M_Leg_Guard_Fabric"},
				{{{"M_Body_Armor", "M_Pouch", "M_Backpack"}, FLinearColor(0.04f, 0.031f, 0.022f, 1.f)}}, false},
		};
		return Variants[std::clamp(Index, 0, 3)];
	}
}

// Derives the whole look from team and seed, so the same inputs give the same soldier on every
// call. The draws come from one stream in a fixed order; adding, removing or moving one changes
// every value drawn after it. With seed 0 or bRandomLook off, the team's plain colours stay and
// only the camo values are filled in.
FVornRandomUniformLook VornUnitUtil::MakeRandomUniformLook(EVornTeam Team, int32 VisualSeed, bool bRandomLook)
{
	FVornRandomUniformLook Look;
	Look.Uniform = VornTeamUtil::GetUniformColor(Team);
	Look.Accent = VornTeamUtil::GetUniformAccentColor(Team);
	if (bRandomLook && VisualSeed != 0)
	{
		FVornLookStream Stream(VisualSeed ^ 0x5bd1e995);
		// A draw of 0.5 gives brightness 1.0; the range is 0.82 to 1.18. Each channel then gets
		// its own factor of 0.94 to 1.06 on top, which shifts the hue slightly.
		const float A = 0.82f + 0.36f * Stream.FRand();
		Look.Brightness = A;
		Look.Uniform.B *= (0.94f + 0.12f * Stream.FRand()) * A;
		Look.Uniform.G *= (0.94f + 0.12f * Stream.FRand()) * A;
		Look.Uniform.R *= (0.94f + 0.12f * Stream.FRand()) * A;
		Look.Uniform.A = 1.f;
		const float Accent = 0.85f + 0.3f * Stream.FRand();
		Look.Accent = FLinearColor(Look.Accent.R * Accent, Look.Accent.G * Accent, Look.Accent.B * Accent, 1.f);
		// One draw decides both garments, so camo never covers top and trousers together: 0.2
		// gives a camo top, 0.55 camo trousers, 0.8 neither.
		const float Fabric = Stream.FRand();
		Look.bTopCamo = Fabric < 0.4f;
		Look.bBottomCamo = !Look.bTopCamo && Fabric < 0.7f;
		const float Scales[3] = {2.5f, 5.f, 8.f};
		// A draw of 0.5 becomes 1.5, then index 1 and scale 5. The min keeps a draw of exactly 1
		// inside the array.
		Look.CamoScale = Scales[std::min(2, static_cast<int32>(3.f * Stream.FRand()))];
		Look.bOrangeGoggles = Stream.FRand() < 0.2f;
		Look.bHelmetCamo = Stream.FRand() < 0.35f;
		// Yields -1, 0 or 1: -1 keeps the mesh's own leather, 0 picks MI_Leather and 1 picks
		// MI_Leather_Dark.
		Look.Leather = std::min(2, static_cast<int32>(3.f * Stream.FRand())) - 1;
	}
	// The camo colour is scaled by the same brightness as the plain cloth, so both parts of a
	// uniform lighten or darken together.
	const float A = Look.Brightness;
	if (Team == EVornTeam::West)
	{
		Look.CamoColor = FLinearColor(0.36f * A, 0.40f * A, 0.26f * A, 1.f);
		Look.CamoDesaturation = 0.1f;
	}
	else if (Team == EVornTeam::East)
	{
		Look.CamoColor = FLinearColor(0.34f * A, 0.33f * A, 0.32f * A, 1.f);
		Look.CamoDesaturation = 0.85f;
	}
	else
	{
		Look.CamoColor = FLinearColor(0.48f * A, 0.44f * A, 0.36f * A, 1.f);
		Look.CamoDesaturation = 0.35f;
	}
	return Look;
}

// A uniform index of 0 or more selects a fixed team variant; a negative one leads to the seeded
// look. There each slot takes the first rule that fits, in the order goggles, leather, camo, then
// team colour. Existing overrides are not cleared on this path, so the loop must cope with slots
// it has already changed.
void AVornUnitBase::ApplyUniformMaterials(UMeshComponent* Mesh)
{
	if (!Mesh) return;
	if (const int32 Uniform = GetUniformIndex(); Uniform >= 0)
	{
		ApplyTeamUniformVariant(Mesh, Uniform);
		return;
	}
	const FVornRandomUniformLook Look = VornUnitUtil::MakeRandomUniformLook(Team, VisualSeed, Visuals.bRandomLook);
	// Null here means either not chosen or not loadable; both leave the slot to the later rules.
	UMaterialInterface* Orange = Look.bOrangeGoggles ? MasterMaterial("MI_Glass_Orange") : nullptr;
	UMaterialInterface* Leather = Look.Leather == 0 ? MasterMaterial("MI_Leather") : Look.Leather == 1 ? MasterMaterial("MI_Leather_Dark") : nullptr;
	UMaterialInterface* CamoB = MasterMaterial("MI_Camo_B");
	for (int32 Slot = 0; Slot < Mesh->GetNumMaterials(); ++Slot)
	{
		UMaterialInterface* Material = Mesh->GetMaterial(Slot);
		UMaterialInstanceDynamic* Dynamic = Cast<UMaterialInstanceDynamic>(Material);
		const FString Name = SlotMaterialName(Material);
		if (Orange && Name == "MI_Glass_Black")
		{
			Mesh->SetMaterial(Slot, Orange);
			continue;
		}
		if (Leather && IsOneOf(Name, {"M_Shoe", "M_Glove"}))
		{
			Mesh->SetMaterial(Slot, Leather);
			continue;
		}
		if (CamoB && Material == CamoB) continue;
		// A camo instance from an earlier pass is kept and only gets the current values, which
		// avoids creating another one.
		if (CamoB && Dynamic && Dynamic->GetParent() == CamoB)
		{
			WriteCamo(Dynamic, Look);
			continue;
		}
		const bool bCamo = (Name == "M_Top_Fabric" && Look.bTopCamo) || (Name == "M_Fabric_Bottom" && Look.bBottomCamo)
			|| (Name == "M_Helmet" && Look.bHelmetCamo);
		if (bCamo && CamoB)
		{
			// The look's colour and scale belong to this unit, so they go on its own instance; the
			// master is shared by all its users.
			UMaterialInstanceDynamic* Camo = UMaterialInstanceDynamic::Create(CamoB, this);
			Mesh->SetMaterial(Slot, Camo);
			WriteCamo(Camo, Look);
			continue;
		}
		// A material listed as both uniform and accent gets the uniform colour.
		const bool bUniform = Lists(Visuals.UniformMaterials, Name);
		if (!bUniform && !Lists(Visuals.AccentMaterials, Name)) continue;
		// A material without a colour parameter keeps its own look.
		const FName Parameter = FirstVectorParameter(Material);
		if (Parameter.IsNone()) continue;
		if (!Dynamic) Dynamic = Mesh->CreateDynamicMaterialInstance(Slot);
		if (Dynamic) Dynamic->SetVectorParameterValue(Parameter, bUniform ? Look.Uniform : Look.Accent);
	}
}

// Dresses the mesh in a fixed variant, where nothing depends on the seed. Camo goes on as the
// shared master itself, since no parameter differs between units. Clearing the overrides first
// also brings back the pack's material names, which the slot lists are written against.
void AVornUnitBase::ApplyTeamUniformVariant(UMeshComponent* Mesh, int32 UniformIndex)
{
	if (!Mesh) return;
	// The pack's own materials first, so nothing of an earlier uniform stays.
	Mesh->EmptyOverrideMaterials();
	const FUniformVariant& Variant = UniformVariant(UniformIndex);
	UMaterialInterface* Camo = Variant.Camo ? MasterMaterial(Variant.Camo) : nullptr;
	UMaterialInterface* Orange = Variant.bOrangeGoggles ? MasterMaterial("MI_Glass_Orange") : nullptr;
	for (int32 Slot = 0; Slot < Mesh->GetNumMaterials(); ++Slot)
	{
		const FString Name = SlotMaterialName(Mesh->GetMaterial(Slot));
		if (Camo && IsOneOf(Name, Variant.CamoSlots))
		{
			Mesh->SetMaterial(Slot, Camo);
			continue;
		}
		if (Orange && Name == "MI_Glass_Black")
		{
			Mesh->SetMaterial(Slot, Orange);
			continue;
		}
		// Tinting comes last, for slots that took neither camo nor goggles. In variant 2, M_Helmet
		// is missing from the camo list and so gets its near-black tint here, while M_Top_Fabric
		// never reaches this loop if the camo loaded.
		for (const FUniformVariant::FTint& Tint : Variant.Tints)
			if (IsOneOf(Name, Tint.Slots))
				if (UMaterialInstanceDynamic* Tinted = Mesh->CreateDynamicMaterialInstance(Slot))
					Tinted->SetVectorParameterValue(FName("Param"), Tint.Color);
	}
}
