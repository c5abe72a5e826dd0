/*
 * Keeps parameter overrides in three maps and hands every miss to the parent. As the parent may
 * itself be an instance, a lookup walks up the chain until some level has the name. Blend mode and
 * base material take the same path, but without an override of their own.
 */
#include "Engine/World/Materials/MaterialInstanceDynamic.h"

VORN_IMPLEMENT_CLASS(UMaterialInstanceDynamic)

UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* ParentMaterial, UObject* InOuter, FName Name)
{
	// A parent is required, so callers have to handle a null result.
	if (!ParentMaterial) return nullptr;
	UMaterialInstanceDynamic* Instance = NewObject<UMaterialInstanceDynamic>(InOuter, nullptr, Name);
	if (!Instance) return nullptr;
	Instance->Parent = ParentMaterial;
	return Instance;
}

void UMaterialInstanceDynamic::SetScalarParameterValue(FName ParameterName, float Value)
{
	ScalarValues[ParameterName] = Value;
}

void UMaterialInstanceDynamic::SetVectorParameterValue(FName ParameterName, const FLinearColor& Value)
{
	VectorValues[ParameterName] = Value;
}

void UMaterialInstanceDynamic::SetVectorParameterValue(FName ParameterName, const FVector& Value)
{
	// The components are narrowed to float and alpha is fixed at 1.
	VectorValues[ParameterName] = FLinearColor(static_cast<float>(Value.X), static_cast<float>(Value.Y), static_cast<float>(Value.Z), 1.f);
}

void UMaterialInstanceDynamic::SetTextureParameterValue(FName ParameterName, UObject* Value)
{
	TextureValues[ParameterName] = Value;
}

float UMaterialInstanceDynamic::K2_GetScalarParameterValue(FName ParameterName) const
{
	float Value = 0.f;
	// The result is ignored on purpose: on a miss Value keeps the 0 it started with.
	GetScalarParameterValue(ParameterName, Value);
	return Value;
}

FLinearColor UMaterialInstanceDynamic::K2_GetVectorParameterValue(FName ParameterName) const
{
	// Alpha starts at 0 too, so a parameter found nowhere reads as transparent black.
	FLinearColor Value(0.f, 0.f, 0.f, 0.f);
	GetVectorParameterValue(ParameterName, Value);
	return Value;
}

void UMaterialInstanceDynamic::ClearParameterValues()
{
	// Parent stays set, so later reads give the parent's values again.
	ScalarValues.clear();
	VectorValues.clear();
	TextureValues.clear();
}

bool UMaterialInstanceDynamic::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
	auto It = ScalarValues.find(ParameterName);
	if (It != ScalarValues.end())
	{
		OutValue = It->second;
		return true;
	}
	const UMaterialInterface* ParentMaterial = Parent.Get();
	// Finding the name in neither place leaves OutValue as the caller set it.
	return ParentMaterial && ParentMaterial->GetScalarParameterValue(ParameterName, OutValue);
}

bool UMaterialInstanceDynamic::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	auto It = VectorValues.find(ParameterName);
	if (It != VectorValues.end())
	{
		OutValue = It->second;
		return true;
	}
	const UMaterialInterface* ParentMaterial = Parent.Get();
	return ParentMaterial && ParentMaterial->GetVectorParameterValue(ParameterName, OutValue);
}

bool UMaterialInstanceDynamic::GetTextureParameterValue(FName ParameterName, UObject*& OutValue) const
{
	auto It = TextureValues.find(ParameterName);
	if (It != TextureValues.end())
	{
		// An override holding null still counts as found: it hides the parent's texture instead of
		// falling through.
		OutValue = It->second.Get();
		return true;
	}
	const UMaterialInterface* ParentMaterial = Parent.Get();
	return ParentMaterial && ParentMaterial->GetTextureParameterValue(ParameterName, OutValue);
}

EBlendMode UMaterialInstanceDynamic::GetBlendMode() const
{
	const UMaterialInterface* ParentMaterial = Parent.Get();
	// The instance's own BlendMode counts only when there is no parent.
	return ParentMaterial ? ParentMaterial->GetBlendMode() : BlendMode;
}

const UMaterialInterface* UMaterialInstanceDynamic::GetBaseMaterial() const
{
	const UMaterialInterface* ParentMaterial = Parent.Get();
	// Recurses to the top: for an instance of an instance of an asset, the asset is returned.
	return ParentMaterial ? ParentMaterial->GetBaseMaterial() : this;
}
