/*
 * Holds a decal's material and works out its fades from world time. Opacity is not stored:
 * GetFadeAlpha computes it on request from start times, delays and durations. Destruction runs
 * apart from that, through a world timer that SetFadeOut and BeginPlay set to the fade's full
 * length.
 */
#include "Engine/World/Components/DecalComponent.h"

#include "Engine/World/Actor.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UDecalComponent)

UDecalComponent::UDecalComponent() = default;

void UDecalComponent::SetDecalMaterial(UMaterialInterface* NewDecalMaterial)
{
	DecalMaterial = NewDecalMaterial;
}

UMaterialInterface* UDecalComponent::GetDecalMaterial() const
{
	return DecalMaterial.Get();
}

UMaterialInstanceDynamic* UDecalComponent::CreateDynamicMaterialInstance()
{
	UMaterialInterface* Material = DecalMaterial.Get();
	if (UMaterialInstanceDynamic* Existing = Cast<UMaterialInstanceDynamic>(Material)) return Existing;
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, this);
	// The instance replaces the material, so the next call finds it by the cast above and makes no
	// second one.
	if (Instance) DecalMaterial = Instance;
	return Instance;
}

double UDecalComponent::GetWorldTime() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetTimeSeconds() : 0.0;
}

void UDecalComponent::SetFadeOut(float StartDelay, float Duration, bool bDestroyOwnerAfterFadeIn)
{
	FadeStartDelay = StartDelay;
	FadeDuration = Duration;
	bDestroyOwnerAfterFade = bDestroyOwnerAfterFadeIn;
	FadeStartTime = GetWorldTime();
	// With both values 0 this clears the timer, so the decal stays.
	SetLifeSpan(FadeStartDelay + FadeDuration);
}

void UDecalComponent::SetFadeIn(float StartDelay, float Duration)
{
	FadeInStartDelay = StartDelay;
	FadeInDuration = Duration;
	FadeInStartTime = GetWorldTime();
}

// The two fades multiply: 1 second into a fade-in of 2 and a fade-out of 4, both without delay,
// gives 0.5 * 0.75 = 0.375. A delay without a duration switches at once when the delay ends.
float UDecalComponent::GetFadeAlpha() const
{
	const double Now = GetWorldTime();
	double Alpha = 1.0;
	if (FadeInDuration > 0.f || FadeInStartDelay > 0.f)
	{
		const double Since = Now - FadeInStartTime - FadeInStartDelay;
		if (Since <= 0.0)
			Alpha = 0.0;
		else if (FadeInDuration > 0.f)
			Alpha *= FMath::Clamp(Since / FadeInDuration, 0.0, 1.0);
	}
	if (FadeDuration > 0.f || FadeStartDelay > 0.f)
	{
		const double Since = Now - FadeStartTime - FadeStartDelay;
		if (Since >= 0.0) Alpha *= FadeDuration > 0.f ? 1.0 - FMath::Clamp(Since / FadeDuration, 0.0, 1.0) : 0.0;
	}
	return static_cast<float>(Alpha);
}

// Setting it again reuses the same handle, so one decal has one life span timer. Without a world
// the call does nothing.
void UDecalComponent::SetLifeSpan(float LifeSpan)
{
	UWorld* World = GetWorld();
	if (!World) return;
	if (LifeSpan > 0.f)
		World->GetTimerManager().SetTimer(LifeSpanHandle, this, &UDecalComponent::LifeSpanCallback, LifeSpan, false);
	else
		World->GetTimerManager().ClearTimer(LifeSpanHandle);
}

void UDecalComponent::LifeSpanCallback()
{
	// A life span set without a fade destroys the decal alone and leaves the owner.
	const bool bFaded = FadeDuration > 0.f || FadeStartDelay > 0.f;
	// Fetched first, while the component is still attached to its owner.
	AActor* Owner = GetOwner();
	DestroyComponent();
	if (bDestroyOwnerAfterFade && bFaded && Owner) Owner->Destroy();
}

void UDecalComponent::OnRegister()
{
	Super::OnRegister();
	// Both clocks restart on registering, so time before that does not count toward a fade.
	FadeInStartTime = GetWorldTime();
	FadeStartTime = FadeInStartTime;
}

void UDecalComponent::BeginPlay()
{
	Super::BeginPlay();
	// Fades set up before play (class defaults) start counting now.
	if (bDestroyOwnerAfterFade && (FadeDuration > 0.f || FadeStartDelay > 0.f))
	{
		// Clock and timer restart together, so opacity reaches zero as the life span ends.
		FadeStartTime = GetWorldTime();
		SetLifeSpan(FadeStartDelay + FadeDuration);
	}
}
