/*
 * Sets up a pawn whose root is a small sphere without collision, so it passes through the world
 * and leaves navigation alone.
 */
#include "Engine/Framework/WatcherPawn.h"

#include "Engine/Collision/SphereComponent.h"

VORN_IMPLEMENT_CLASS(ASpectatorPawn)

ASpectatorPawn::ASpectatorPawn()
{
	USphereComponent* Sphere = CreateDefaultSubobject<USphereComponent>("CollisionComponent");
	Sphere->InitSphereRadius(12.f);
	Sphere->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Sphere->SetCanEverAffectNavigation(false);
	CollisionComponent = Sphere;
	SetRootComponent(Sphere);
	// Puts the eyes at the sphere's centre rather than above it.
	BaseEyeHeight = 0.f;
	bUseControllerRotationPitch = bUseControllerRotationYaw = bUseControllerRotationRoll = true;
	AutoPossessAI = EAutoPossessAI::Disabled;
}

USphereComponent* ASpectatorPawn::GetCollisionComponent() const
{
	return CollisionComponent.Get();
}
