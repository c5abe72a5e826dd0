/*
 * Computes where the arm ends from its current rotation and offsets and offers that point as a
 * socket. GetTargetRotation feeds GetArmEndTransform, which GetSocketTransform converts to the
 * space asked for. Nothing is cached, so each query reflects the current values.
 */
#include "Engine/Framework/SpringArmComponent.h"

#include "Engine/Framework/Pawn.h"
#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(USpringArmComponent)

VORN_BEGIN_PROPERTIES(USpringArmComponent)
	VORN_PROPERTY(TargetArmLength);
	VORN_PROPERTY(SocketOffset);
	VORN_PROPERTY(TargetOffset);
	VORN_PROPERTY(bDoCollisionTest);
	VORN_PROPERTY(bUsePawnControlRotation);
	VORN_PROPERTY(bInheritPitch);
	VORN_PROPERTY(bInheritYaw);
	VORN_PROPERTY(bInheritRoll);
VORN_END_PROPERTIES()

const FName USpringArmComponent::SocketName("SpringEndpoint");

USpringArmComponent::USpringArmComponent() = default;

FRotator USpringArmComponent::GetTargetRotation() const
{
	FRotator Rotation = GetComponentRotation();
	// The control rotation replaces all three axes first; the inherit flags then override single
	// axes. With a relative pitch of -60, bInheritPitch off and a control rotation of pitch 10 and
	// yaw 90, the result is pitch -60 and yaw 90.
	if (bUsePawnControlRotation)
		if (const APawn* Pawn = GetOwner<APawn>()) Rotation = Pawn->GetControlRotation();
	const FRotator& Relative = GetRelativeRotation();
	if (!bInheritPitch) Rotation.Pitch = Relative.Pitch;
	if (!bInheritYaw) Rotation.Yaw = Relative.Yaw;
	if (!bInheritRoll) Rotation.Roll = Relative.Roll;
	return Rotation;
}

FTransform USpringArmComponent::GetArmEndTransform() const
{
	const FRotator Rotation = GetTargetRotation();
	const FVector Origin = GetComponentLocation() + TargetOffset;
	// With no rotation, an origin of (0, 0, 100), a length of 300 and a SocketOffset of (0, 0,
	// 50), the end is (-300, 0, 150).
	const FVector End = Origin - Rotation.Vector() * TargetArmLength + Rotation.RotateVector(SocketOffset);
	return FTransform(Rotation, End);
}

FTransform USpringArmComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace) const
{
	if (InSocketName != SocketName) return Super::GetSocketTransform(InSocketName, TransformSpace);
	const FTransform End = GetArmEndTransform();
	switch (TransformSpace)
	{
	case RTS_World: return End;
	case RTS_Actor:
	{
		const AActor* Actor = GetOwner();
		// Without an owner there is no actor space, so the world transform is returned.
		return Actor ? End.GetRelativeTransform(Actor->GetActorTransform()) : End;
	}
	case RTS_Component:
	case RTS_ParentBoneSpace: return End.GetRelativeTransform(GetComponentTransform());
	}
	return End;
}
