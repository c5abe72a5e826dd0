#pragma once
// A primitive whose collision is a simple shape (capsule, sphere, box). It joins its world's collision
// scene while registered and tells the scene when it moves or changes size. Shapes start with the
// "OverlapAllDynamic" profile: they block nothing until their class says so.
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/Components/PrimitiveComponent.h"

#include <algorithm>
#include <cmath>

class UCollisionScene;

class UShapeComponent : public UPrimitiveComponent
{
	VORN_CLASS(UShapeComponent, UPrimitiveComponent)

public:
	UShapeComponent();

	// Colour the shape is outlined in by debug drawing.
	FColor ShapeColor = FColor(223, 149, 157, 255);

	// Axis-aligned box around the shape placed with LocalToWorld (scale included).
	virtual FBox CalcBounds(const FTransform& LocalToWorld) const;
	// The bounds at the component's current world transform.
	FBox GetBounds() const { return CalcBounds(GetComponentTransform()); }
	// An upright cylinder that holds the scaled shape, centred on the component.
	virtual void CalcBoundingCylinder(float& OutRadius, float& OutHalfHeight) const;

	// The scale that shapes which cannot stretch (spheres, capsules) take: the smallest absolute
	// component of the world scale.
	float GetShapeScale() const;
	static float GetShapeScale(const FTransform& LocalToWorld);

	void OnRegister() override;
	void OnUnregister() override;
	void OnUpdateTransform(ETeleportType Teleport) override;
	bool WantsTransformUpdates() const override { return true; }
	// The collision scene the shape joined when registered (null while unregistered).
	UCollisionScene* GetCollisionScene() const;

protected:
	// The shape's size or place changed: the scene refreshes it before its next query and, unless told
	// not to, brings its overlaps up to date.
	void MarkCollisionDirty(bool bUpdateOverlaps = true);
	// The shape scale of a given world scale; unattached, the world scale is the relative one.
	static float ShapeScaleOf(const FVector& Scale3D)
	{
		return static_cast<float>(std::min({std::fabs(Scale3D.X), std::fabs(Scale3D.Y), std::fabs(Scale3D.Z)}));
	}

private:
	TWeakObjectPtr<UCollisionScene> CollisionScene;
};
