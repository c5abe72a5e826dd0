#pragma once
// A box reaching BoxExtent from the component's centre along each of its local axes.
#include "Engine/Collision/ShapeComponent.h"

class UBoxComponent : public UShapeComponent
{
	VORN_CLASS(UBoxComponent, UShapeComponent)

public:
	UBoxComponent();

	// Negative components become 0.
	void SetBoxExtent(const FVector& InBoxExtent, bool bUpdateOverlaps = true);
	void InitBoxExtent(const FVector& InBoxExtent) { SetBoxExtent(InBoxExtent, false); }
	const FVector& GetUnscaledBoxExtent() const { return BoxExtent; }
	// Each axis times the absolute world scale on it.
	FVector GetScaledBoxExtent() const;

	FBox CalcBounds(const FTransform& LocalToWorld) const override;
	void CalcBoundingCylinder(float& OutRadius, float& OutHalfHeight) const override;
	FCollisionShape GetCollisionShape(float Inflation = 0.f) const override;

protected:
	FVector BoxExtent = FVector(32, 32, 32);
};
