/*
 * Searches the weighted blendables in Settings by object identity to read or change a weight, and
 * decides whether a view point is affected.
 */
#include "Engine/Assets/PostProcessVolume.h"

VORN_IMPLEMENT_CLASS(APostProcessVolume)

float APostProcessVolume::GetBlendableWeight(const UObject* Object) const
{
	for (const FWeightedBlendable& Entry : Settings.WeightedBlendables.Array)
		if (Object && Entry.Object.Get() == Object) return Entry.Weight;
	// Negative, so an unlisted object can be told from one listed with weight 0.
	return -1.f;
}

void APostProcessVolume::SetBlendableWeight(UObject* Object, float Weight)
{
	if (!Object) return;
	for (FWeightedBlendable& Entry : Settings.WeightedBlendables.Array)
		if (Entry.Object.Get() == Object)
		{
			Entry.Weight = Weight;
			return;
		}
	Settings.WeightedBlendables.Array.push_back(FWeightedBlendable{Weight, Object});
}

bool APostProcessVolume::AffectsViewAt(const FVector& Location) const
{
	// A BlendWeight of 0 rules the volume out even when it is unbound.
	return bEnabled && BlendWeight > 0.f && (bUnbound || EncompassesPoint(Location));
}
