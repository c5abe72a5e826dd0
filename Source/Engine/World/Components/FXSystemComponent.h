#pragma once
// An effect system instance (particles): the system asset, named user parameters and its active state.
// Headless nothing is simulated; a one-shot system completes after its asset's duration, or at once when
// deactivated, and an auto-destroy component then destroys itself.
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/World/Components/PrimitiveComponent.h"

#include <functional>

class UFXSystemAsset;

class UFXSystemComponent : public UPrimitiveComponent
{
	VORN_CLASS(UFXSystemComponent, UPrimitiveComponent)

public:
	UFXSystemComponent();

	bool bAutoDestroy = false;
	// Called when the system completes (after its duration, or when deactivated).
	TArray<std::function<void(UFXSystemComponent*)>> OnSystemFinished;

	void SetAutoDestroy(bool bInAutoDestroy) { bAutoDestroy = bInAutoDestroy; }
	void SetAsset(UFXSystemAsset* InAsset);
	UFXSystemAsset* GetAsset() const;
	UFXSystemAsset* GetFXSystemAsset() const { return GetAsset(); }
	FSoftObjectPath GetAssetPath() const;

	void SetFloatParameter(FName ParameterName, float Value) { FloatParameters[ParameterName] = Value; }
	void SetVectorParameter(FName ParameterName, const FVector& Value) { VectorParameters[ParameterName] = Value; }
	void SetColorParameter(FName ParameterName, const FLinearColor& Value) { ColorParameters[ParameterName] = Value; }
	void SetVariableFloat(FName ParameterName, float Value) { SetFloatParameter(ParameterName, Value); }
	void SetVariableVec3(FName ParameterName, const FVector& Value) { SetVectorParameter(ParameterName, Value); }
	void SetVariableLinearColor(FName ParameterName, const FLinearColor& Value) { SetColorParameter(ParameterName, Value); }
	// False when the parameter was never set.
	bool GetFloatParameter(FName ParameterName, float& OutValue) const;
	bool GetVectorParameter(FName ParameterName, FVector& OutValue) const;
	bool GetColorParameter(FName ParameterName, FLinearColor& OutValue) const;

	// Activation restarts the system (age 0) when it was inactive or when bReset.
	void Activate(bool bReset = false) override;
	void Deactivate() override;
	// Seconds since the last (re)start.
	float GetAge() const { return Age; }
	int32 GetActivationCount() const { return ActivationCount; }

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

private:
	void Complete();

	TObjectPtr<UFXSystemAsset> Asset;
	TMap<FName, float> FloatParameters;
	TMap<FName, FVector> VectorParameters;
	TMap<FName, FLinearColor> ColorParameters;
	float Age = 0.f;
	int32 ActivationCount = 0;
};
