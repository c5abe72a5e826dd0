#pragma once
// A walking pawn: an upright capsule at its root (radius 34, half height 88 until the class sets its
// own), a skeletal mesh below it and a character movement component.
#include "Engine/Framework/CharacterNetworkMoveData.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Net/RemoteFunction.h"

class UCapsuleComponent;
class UCharacterMovementComponent;
class USkeletalMeshComponent;

class ACharacter : public APawn
{
	VORN_CLASS(ACharacter, APawn)

public:
	ACharacter();

protected:
	// For characters that walk with their own movement class (a subclass of UCharacterMovementComponent).
	explicit ACharacter(UClass* MovementComponentClass);

public:
	static const FName CapsuleComponentName;
	static const FName CharacterMovementComponentName;
	static const FName MeshComponentName;

	UCapsuleComponent* GetCapsuleComponent() const;
	UCharacterMovementComponent* GetCharacterMovement() const;
	USkeletalMeshComponent* GetMesh() const;

	UPawnMovementComponent* GetMovementComponent() const override;
	// Ticks of the character and of its controller's path following read the capsule (place, size) and
	// the movement's velocity first.
	void PrefetchForTick() const override;

	// A client's move for the character it controls; the server hands it to the movement component,
	// which decides what it is worth (characters here are moved by the server alone).
	VORN_RPC_SERVER_UNRELIABLE(ACharacter, ServerMovePacked, (const FCharacterNetworkMoveData& MoveData))

private:
	TObjectPtr<UCapsuleComponent> CapsuleComponent;
	TObjectPtr<UCharacterMovementComponent> CharacterMovement;
	TObjectPtr<USkeletalMeshComponent> Mesh;
};
