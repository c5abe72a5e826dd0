#include "Engine/Framework/PawnMovementComponent.h"

#include "Engine/Framework/Pawn.h"
#include "Engine/World/SceneComponent.h"

VORN_IMPLEMENT_CLASS(UPawnMovementComponent)

UPawnMovementComponent::UPawnMovementComponent() = default;

APawn* UPawnMovementComponent::GetPawnOwner() const
{
	return GetOwner<APawn>();
}

USceneComponent* UPawnMovementComponent::GetUpdatedComponent() const
{
	return UpdatedComponent.Get();
}

void UPawnMovementComponent::SetUpdatedComponent(USceneComponent* NewUpdatedComponent)
{
	UpdatedComponent = NewUpdatedComponent;
}

void UPawnMovementComponent::OnRegister()
{
	Super::OnRegister();
	if (!UpdatedComponent.IsValid() && GetOwner()) UpdatedComponent = GetOwner()->GetRootComponent();
}
