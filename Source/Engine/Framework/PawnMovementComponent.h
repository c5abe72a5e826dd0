#pragma once
// The component that moves a pawn: the scene component it moves (the pawn's root unless set) and the
// velocity. How a pawn moves is the subclass's business; this base moves nothing by itself.
#include "Engine/Core/Math.h"
#include "Engine/World/ActorComponent.h"

class APawn;
class USceneComponent;

class UPawnMovementComponent : public UActorComponent
{
	VORN_CLASS(UPawnMovementComponent, UActorComponent)

public:
	UPawnMovementComponent();

	// Units per second, in world space.
	FVector Velocity = FVector::ZeroVector;

	APawn* GetPawnOwner() const;
	USceneComponent* GetUpdatedComponent() const;
	void SetUpdatedComponent(USceneComponent* NewUpdatedComponent);

	// The speed the current mode allows; 0 for a component that cannot move.
	virtual float GetMaxSpeed() const { return 0.f; }
	virtual bool IsMovingOnGround() const { return false; }
	virtual bool IsFalling() const { return false; }
	virtual void StopMovementImmediately() { Velocity = FVector::ZeroVector; }

	void OnRegister() override;

private:
	TWeakObjectPtr<USceneComponent> UpdatedComponent;
};
