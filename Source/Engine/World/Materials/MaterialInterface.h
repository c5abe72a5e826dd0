#pragma once
// A material: a content asset with named scalar, vector and texture parameters (their defaults) and a
// blend mode. Dynamic instances override parameters at run time.
#include "Engine/Core/Enum.h"
#include "Engine/Core/Math.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/Assets/AssetObject.h"

VORN_ENUM(EBlendMode, uint8, BLEND_Opaque, BLEND_Masked, BLEND_Translucent, BLEND_Additive, BLEND_Modulate)
using enum EBlendMode;

class UMaterialInterface : public UAssetObject
{
	VORN_CLASS(UMaterialInterface, UAssetObject)

public:
	// Parameter defaults and blend mode of the asset (the blend mode can come from the content manifest).
	TMap<FName, float> ScalarParameterDefaults;
	TMap<FName, FLinearColor> VectorParameterDefaults;
	TMap<FName, TObjectPtr<UObject>> TextureParameterDefaults;
	EBlendMode BlendMode = BLEND_Opaque;

	virtual EBlendMode GetBlendMode() const { return BlendMode; }
	// Translucent, additive and modulated materials.
	bool IsTranslucentBlendMode() const;
	// False (Out untouched) when the material has no such parameter.
	virtual bool GetScalarParameterValue(FName ParameterName, float& OutValue) const;
	virtual bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const;
	virtual bool GetTextureParameterValue(FName ParameterName, UObject*& OutValue) const;
	// The asset at the root of a chain of instances.
	virtual const UMaterialInterface* GetBaseMaterial() const { return this; }
};
