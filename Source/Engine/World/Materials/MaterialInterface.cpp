/*
 * Answers parameter queries from the asset's default maps and exposes BlendMode as a property.
 * These lookups are where a chain of dynamic instances ends.
 */
#include "Engine/World/Materials/MaterialInterface.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UMaterialInterface)

VORN_BEGIN_PROPERTIES(UMaterialInterface)
	VORN_PROPERTY(BlendMode);
VORN_END_PROPERTIES()

bool UMaterialInterface::IsTranslucentBlendMode() const
{
	// Goes through the virtual getter, not the field, so a dynamic instance is judged by its
	// parent's mode.
	const EBlendMode Mode = GetBlendMode();
	return Mode == BLEND_Translucent || Mode == BLEND_Additive || Mode == BLEND_Modulate;
}

bool UMaterialInterface::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
	auto It = ScalarParameterDefaults.find(ParameterName);
	if (It == ScalarParameterDefaults.end()) return false;
	OutValue = It->second;
	return true;
}

bool UMaterialInterface::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	auto It = VectorParameterDefaults.find(ParameterName);
	if (It == VectorParameterDefaults.end()) return false;
	OutValue = It->second;
	return true;
}

bool UMaterialInterface::GetTextureParameterValue(FName ParameterName, UObject*& OutValue) const
{
	auto It = TextureParameterDefaults.find(ParameterName);
	if (It == TextureParameterDefaults.end()) return false;
	// A texture default that is present but null still returns true, so callers must check the
	// pointer too.
	OutValue = It->second.Get();
	return true;
}
