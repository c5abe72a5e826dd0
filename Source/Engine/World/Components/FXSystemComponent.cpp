/*
 * Tracks how long an effect has run and reports when it is over, drawing nothing. Activate starts
 * the age at zero, the tick advances it, and either the asset's duration or a call to Deactivate
 * leads to Complete. Parameters are kept by name in one map per type for others to read back.
 */
#include "Engine/World/Components/FXSystemComponent.h"

#include "Engine/World/Assets/FXSystemAsset.h"

VORN_IMPLEMENT_CLASS(UFXSystemComponent)

UFXSystemComponent::UFXSystemComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
	// Effects neither block nor steer anything.
	CollisionEnabled = ECollisionEnabled::NoCollision;
	bCanEverAffectNavigation = false;
}

void UFXSystemComponent::SetAsset(UFXSystemAsset* InAsset)
{
	Asset = InAsset;
}

UFXSystemAsset* UFXSystemComponent::GetAsset() const
{
	return Asset.Get();
}

FSoftObjectPath UFXSystemComponent::GetAssetPath() const
{
	const UFXSystemAsset* System = Asset.Get();
	return System ? System->GetAssetPath() : FSoftObjectPath();
}

// An unknown name returns false and leaves OutValue untouched, as in the two getters below.
bool UFXSystemComponent::GetFloatParameter(FName ParameterName, float& OutValue) const
{
	auto It = FloatParameters.find(ParameterName);
	if (It == FloatParameters.end()) return false;
	OutValue = It->second;
	return true;
}

bool UFXSystemComponent::GetVectorParameter(FName ParameterName, FVector& OutValue) const
{
	auto It = VectorParameters.find(ParameterName);
	if (It == VectorParameters.end()) return false;
	OutValue = It->second;
	return true;
}

bool UFXSystemComponent::GetColorParameter(FName ParameterName, FLinearColor& OutValue) const
{
	auto It = ColorParameters.find(ParameterName);
	if (It == ColorParameters.end()) return false;
	OutValue = It->second;
	return true;
}

void UFXSystemComponent::Activate(bool bReset)
{
	// Only a reset restarts a running effect; it sets the age back and counts as another
	// activation, without calling the finish handlers.
	if (IsActive() && !bReset) return;
	Super::Activate(bReset);
	Age = 0.f;
	++ActivationCount;
}

void UFXSystemComponent::Deactivate()
{
	// Keeps the handlers from being called for an effect that is not running.
	if (!IsActive()) return;
	Super::Deactivate();
	Complete();
}

void UFXSystemComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	Age += DeltaTime;
	const UFXSystemAsset* System = Asset.Get();
	// With a duration of 1 and ticks of 0.4 the effect completes on the third, at age 1.2. Without
	// an asset, or with duration 0, it runs until deactivated.
	if (System && System->Duration > 0.f && Age >= System->Duration)
	{
		Super::Deactivate();
		Complete();
	}
}

// Callers deactivate first, so a handler can start the effect again without a reset. The list is
// copied in case a handler changes it, and the destroy check covers a handler that has already
// destroyed the component.
void UFXSystemComponent::Complete()
{
	const auto Handlers = OnSystemFinished;
	for (const auto& Handler : Handlers)
		if (Handler) Handler(this);
	if (bAutoDestroy && !IsBeingDestroyed()) DestroyComponent();
}
