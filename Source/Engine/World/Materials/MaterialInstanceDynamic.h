#pragma once
// A material made at run time from a parent material, with its own parameter values. What it does not
// override reads through to the parent.
#include "Engine/World/Materials/MaterialInterface.h"

class UMaterialInstanceDynamic : public UMaterialInterface
{
	VORN_CLASS(UMaterialInstanceDynamic, UMaterialInterface)

public:
	// Null without a parent.
	static UMaterialInstanceDynamic* Create(UMaterialInterface* ParentMaterial, UObject* InOuter, FName Name = NAME_None);

	void SetScalarParameterValue(FName ParameterName, float Value);
	void SetVectorParameterValue(FName ParameterName, const FLinearColor& Value);
	// The vector as (X, Y, Z, 1).
	void SetVectorParameterValue(FName ParameterName, const FVector& Value);
	void SetTextureParameterValue(FName ParameterName, UObject* Value);
	// The value in force (this instance's, else the parent's); 0 or black when neither has it.
	float K2_GetScalarParameterValue(FName ParameterName) const;
	FLinearColor K2_GetVectorParameterValue(FName ParameterName) const;
	void ClearParameterValues();

	bool GetScalarParameterValue(FName ParameterName, float& OutValue) const override;
	bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;
	bool GetTextureParameterValue(FName ParameterName, UObject*& OutValue) const override;
	EBlendMode GetBlendMode() const override;
	const UMaterialInterface* GetBaseMaterial() const override;

	UMaterialInterface* GetParent() const { return Parent.Get(); }
	// Only this instance's own values.
	const TMap<FName, float>& GetScalarParameterOverrides() const { return ScalarValues; }
	const TMap<FName, FLinearColor>& GetVectorParameterOverrides() const { return VectorValues; }

private:
	TObjectPtr<UMaterialInterface> Parent;
	TMap<FName, float> ScalarValues;
	TMap<FName, FLinearColor> VectorValues;
	TMap<FName, TObjectPtr<UObject>> TextureValues;
};
