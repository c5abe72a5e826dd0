#pragma once
// A decal projected onto the ground: material, size, sort order and fades. A fade-out also limits the
// decal's life: when it ends the component is destroyed, and its owner too when bDestroyOwnerAfterFade.
#include "Engine/World/SceneComponent.h"
#include "Engine/World/TimerManager.h"

class UMaterialInterface;
class UMaterialInstanceDynamic;

class UDecalComponent : public USceneComponent
{
	VORN_CLASS(UDecalComponent, USceneComponent)

public:
	UDecalComponent();

	// Half extents of the projection box.
	FVector DecalSize = FVector(128.0, 256.0, 256.0);
	int32 SortOrder = 0;
	float FadeScreenSize = 0.01f;
	float FadeStartDelay = 0.f;
	float FadeDuration = 0.f;
	float FadeInStartDelay = 0.f;
	float FadeInDuration = 0.f;
	bool bDestroyOwnerAfterFade = true;

	void SetDecalMaterial(UMaterialInterface* NewDecalMaterial);
	UMaterialInterface* GetDecalMaterial() const;
	// The decal's dynamic instance (made once from its material); null without a material.
	UMaterialInstanceDynamic* CreateDynamicMaterialInstance();
	void SetSortOrder(int32 Value) { SortOrder = Value; }
	void SetFadeScreenSize(float NewFadeScreenSize) { FadeScreenSize = NewFadeScreenSize; }
	void SetDecalSize(const FVector& NewSize) { DecalSize = NewSize; }

	// Starts fading out after StartDelay over Duration, counted from now; both 0 cancels the fade.
	void SetFadeOut(float StartDelay, float Duration, bool bDestroyOwnerAfterFadeIn = true);
	// Fades in after StartDelay over Duration, counted from now.
	void SetFadeIn(float StartDelay, float Duration);
	float GetFadeStartDelay() const { return FadeStartDelay; }
	float GetFadeDuration() const { return FadeDuration; }
	float GetFadeInStartDelay() const { return FadeInStartDelay; }
	float GetFadeInDuration() const { return FadeInDuration; }
	// Opacity the fades give at the world's current time: 0..1, 1 without fades.
	float GetFadeAlpha() const;
	// Destroys the decal after the given seconds (see the class comment); 0 or less cancels.
	void SetLifeSpan(float LifeSpan);

	void OnRegister() override;
	void BeginPlay() override;

private:
	void LifeSpanCallback();
	double GetWorldTime() const;

	TObjectPtr<UMaterialInterface> DecalMaterial;
	FTimerHandle LifeSpanHandle;
	double FadeStartTime = 0.0;
	double FadeInStartTime = 0.0;
};
