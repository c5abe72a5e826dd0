/*
 * Ties a shape's lifetime and movement to its world's collision scene. Registering adds the shape
 * and requests its overlaps; after that, moves and size changes only mark it in the scene held by
 * the weak CollisionScene pointer, and unregistering removes it. Without a scene those notices do
 * nothing. The bounds functions are fallbacks for derived shapes to override.
 */
#include "Engine/Collision/ShapeComponent.h"

#include "Engine/Collision/CollisionProfile.h"
#include "Engine/Collision/CollisionScene.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UShapeComponent)

UShapeComponent::UShapeComponent()
{
	SetCollisionProfileName(UCollisionProfile::OverlapAllDynamic_ProfileName);
}

void UShapeComponent::OnRegister()
{
	Super::OnRegister();
	// A template leaves CollisionScene unset, so later moves and resizes of it notify no scene.
	if (IsTemplate()) return;
	UCollisionScene* Scene = UCollisionScene::Get(GetWorld());
	CollisionScene = Scene;
	if (!Scene) return;
	Scene->AddPrimitive(this);
	Scene->RequestOverlapUpdate(this);
}

void UShapeComponent::OnUnregister()
{
	// Leaves the scene joined at registration, without asking the world again, before the base
	// class unregisters.
	if (UCollisionScene* Scene = CollisionScene.Get()) Scene->RemovePrimitive(this);
	CollisionScene.Reset();
	Super::OnUnregister();
}

UCollisionScene* UShapeComponent::GetCollisionScene() const
{
	return CollisionScene.Get();
}

void UShapeComponent::OnUpdateTransform(ETeleportType Teleport)
{
	Super::OnUpdateTransform(Teleport);
	UCollisionScene* Scene = CollisionScene.Get();
	if (!Scene) return;
	Scene->MarkPrimitiveMoved(this);
}

void UShapeComponent::MarkCollisionDirty(bool bUpdateOverlaps)
{
	UCollisionScene* Scene = CollisionScene.Get();
	if (!Scene) return;
	Scene->MarkPrimitiveDirty(this);
	if (bUpdateOverlaps) Scene->RequestOverlapUpdate(this);
}

FBox UShapeComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	const FVector Origin = LocalToWorld.GetLocation();
	// A shape with no size of its own is a single point, so scale plays no part.
	return FBox(Origin, Origin);
}

void UShapeComponent::CalcBoundingCylinder(float& OutRadius, float& OutHalfHeight) const
{
	const FBox Box = GetBounds();
	const FVector Extent = Box.GetExtent();
	// The radius reaches the box's corners, not just its sides: half extents of 30 and 40 give 50.
	OutRadius = static_cast<float>(Extent.Size2D());
	OutHalfHeight = static_cast<float>(Extent.Z);
}

float UShapeComponent::GetShapeScale() const
{
	// Unattached, the world scale is the relative one; building the whole world transform (its
	// rotation from the rotator) is the costly part of asking, and every sweep asks.
	if (!GetAttachParent()) return ShapeScaleOf(GetRelativeScale3D());
	return GetShapeScale(GetComponentTransform());
}

float UShapeComponent::GetShapeScale(const FTransform& LocalToWorld)
{
	return ShapeScaleOf(LocalToWorld.GetScale3D());
}
