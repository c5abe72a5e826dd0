#pragma once
// A sphere of SphereRadius around the component.
#include "Engine/Collision/ShapeComponent.h"

class USphereComponent : public UShapeComponent
{
	VORN_CLASS(USphereComponent, UShapeComponent)

public:
	USphereComponent();

	// A negative radius becomes 0.
	void SetSphereRadius(float InSphereRadius, bool bUpdateOverlaps = true);
	void InitSphereRadius(float InSphereRadius) { SetSphereRadius(InSphereRadius, false); }
	float GetUnscaledSphereRadius() const { return SphereRadius; }
	// Times the shape scale (the smallest absolute world scale component).
	float GetScaledSphereRadius() const { return SphereRadius * GetShapeScale(); }

	FBox CalcBounds(const FTransform& LocalToWorld) const override;
	void CalcBoundingCylinder(float& OutRadius, float& OutHalfHeight) const override;
	FCollisionShape GetCollisionShape(float Inflation = 0.f) const override;

protected:
	float SphereRadius = 32.f;
};
