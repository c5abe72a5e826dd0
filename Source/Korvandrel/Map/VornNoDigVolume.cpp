/*
 * Answers whether a world point lies in a placed box, by arithmetic on the box's transform alone,
 * so the box needs no collision. The constructor gives the box its default size and
 * PostInitializeComponents the size set for the placed volume; Contains reads the component, not
 * BoxExtent.
 */
#include "Korvandrel/Map/VornNoDigVolume.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Object/Property.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(AVornNoDigVolume)

VORN_BEGIN_PROPERTIES(AVornNoDigVolume)
	VORN_PROPERTY(BoxExtent);
VORN_END_PROPERTIES()

AVornNoDigVolume::AVornNoDigVolume()
{
	Box = CreateDefaultSubobject<UBoxComponent>(FName("Box"));
	Box->SetBoxExtent(BoxExtent);
	Box->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Box->SetCanEverAffectNavigation(false);
	SetRootComponent(Box.Get());
	PrimaryActorTick.bCanEverTick = false;
}

bool AVornNoDigVolume::Contains(const FVector& Point) const
{
	if (!Box) return false;
	// The inverse transform takes out the scale, hence the unscaled extent: at scale 2, a point
	// 900 along X becomes 450 and passes an extent of 500.
	const FVector Local = Box->GetComponentTransform().InverseTransformPosition(Point);
	const FVector Extent = Box->GetUnscaledBoxExtent();
	return std::fabs(Local.X) <= Extent.X && std::fabs(Local.Y) <= Extent.Y && std::fabs(Local.Z) <= Extent.Z;
}

void AVornNoDigVolume::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	// A negative size from a map would turn the test inside out.
	BoxExtent = FVector(std::fabs(BoxExtent.X), std::fabs(BoxExtent.Y), std::fabs(BoxExtent.Z));
	if (Box) Box->SetBoxExtent(BoxExtent, false);
}
