/*
 * Builds a player start around a capsule that is also the root component, so the capsule carries
 * the actor's place in the world, and registers the tag as a property.
 */
#include "Engine/Framework/PlayerStart.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(APlayerStart)

VORN_BEGIN_PROPERTIES(APlayerStart)
	VORN_PROPERTY(PlayerStartTag);
VORN_END_PROPERTIES()

APlayerStart::APlayerStart()
{
	UCapsuleComponent* Capsule = CreateDefaultSubobject<UCapsuleComponent>("CollisionCapsule");
	Capsule->InitCapsuleSize(40.f, 92.f);
	Capsule->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Capsule->SetCanEverAffectNavigation(false);
	CapsuleComponent = Capsule;
	SetRootComponent(Capsule);
}

UCapsuleComponent* APlayerStart::GetCapsuleComponent() const
{
	return CapsuleComponent.Get();
}
