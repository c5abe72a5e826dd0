/*
 * Assembles a walking pawn from a capsule, a mesh and a movement component, and gives typed access
 * to them. The capsule is made first because the mesh attaches to it and the movement component
 * moves it. Client moves are passed on to the movement component.
 */
#include "Engine/Framework/Character.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/Prefetch.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"

VORN_IMPLEMENT_CLASS(ACharacter)

const FName ACharacter::CapsuleComponentName("CollisionCylinder");
const FName ACharacter::CharacterMovementComponentName("CharMoveComp");
const FName ACharacter::MeshComponentName("CharacterMesh0");

ACharacter::ACharacter() : ACharacter(UCharacterMovementComponent::StaticClass()) {}

ACharacter::ACharacter(UClass* MovementComponentClass)
{
	UCapsuleComponent* Capsule = CreateDefaultSubobject<UCapsuleComponent>(CapsuleComponentName);
	Capsule->InitCapsuleSize(34.f, 88.f);
	Capsule->SetCollisionProfileName(FName("Pawn"));
	CapsuleComponent = Capsule;
	SetRootComponent(Capsule);

	USkeletalMeshComponent* MeshComponent = CreateDefaultSubobject<USkeletalMeshComponent>(MeshComponentName);
	MeshComponent->SetupAttachment(Capsule);
	// The capsule alone stands for the character in collision; the mesh only follows it.
	MeshComponent->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Mesh = MeshComponent;

	// Null or an unrelated class falls back to the standard movement, which keeps the cast below
	// valid.
	if (!MovementComponentClass || !MovementComponentClass->IsChildOf(UCharacterMovementComponent::StaticClass()))
		MovementComponentClass = UCharacterMovementComponent::StaticClass();
	UCharacterMovementComponent* Movement =
		static_cast<UCharacterMovementComponent*>(CreateComponentOfClass(MovementComponentClass, CharacterMovementComponentName));
	Movement->SetUpdatedComponent(Capsule);
	CharacterMovement = Movement;

	BaseEyeHeight = 64.f;
	bReplicateMovement = true;
}

UCapsuleComponent* ACharacter::GetCapsuleComponent() const
{
	return CapsuleComponent.Get();
}

UCharacterMovementComponent* ACharacter::GetCharacterMovement() const
{
	return CharacterMovement.Get();
}

USkeletalMeshComponent* ACharacter::GetMesh() const
{
	return Mesh.Get();
}

UPawnMovementComponent* ACharacter::GetMovementComponent() const
{
	// The same component as GetCharacterMovement, seen as its base type; AAIController takes it
	// from here to drive the pawn along a path.
	return CharacterMovement.Get();
}

void ACharacter::ServerMovePacked_Implementation(const FCharacterNetworkMoveData& MoveData)
{
	// UCharacterMovementComponent's own handler has an empty body, so with that class a client's
	// move changes nothing.
	if (UCharacterMovementComponent* Movement = CharacterMovement.Get()) Movement->ServerMove_HandleMoveData(MoveData);
}

void ACharacter::PrefetchForTick() const
{
	Super::PrefetchForTick();
	FPrefetch::Span<sizeof(UCapsuleComponent)>(CapsuleComponent.PeekForPrefetch());
	// The header and the velocity, which the movement keeps just after the component's own state.
	FPrefetch::Span<sizeof(UPawnMovementComponent)>(CharacterMovement.PeekForPrefetch());
}
