#pragma once
// An upright capsule: a cylinder of CapsuleRadius capped by two half spheres, CapsuleHalfHeight from the
// centre to either tip. The half height never drops below the radius (the capsule is at least a sphere).
#include "Engine/Collision/ShapeComponent.h"

class UCapsuleComponent : public UShapeComponent
{
	VORN_CLASS(UCapsuleComponent, UShapeComponent)

public:
	UCapsuleComponent();

	// Negative sizes become 0; a half height below the radius becomes the radius.
	void SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps = true);
	void SetCapsuleRadius(float InRadius, bool bUpdateOverlaps = true) { SetCapsuleSize(InRadius, CapsuleHalfHeight, bUpdateOverlaps); }
	void SetCapsuleHalfHeight(float InHalfHeight, bool bUpdateOverlaps = true) { SetCapsuleSize(CapsuleRadius, InHalfHeight, bUpdateOverlaps); }
	// The constructor form.
	void InitCapsuleSize(float InRadius, float InHalfHeight) { SetCapsuleSize(InRadius, InHalfHeight, false); }

	float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
	float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
	// Times the shape scale (the smallest absolute world scale component).
	float GetScaledCapsuleRadius() const { return CapsuleRadius * GetShapeScale(); }
	float GetScaledCapsuleHalfHeight() const { return CapsuleHalfHeight * GetShapeScale(); }
	void GetScaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const;
	// The half height of the straight part, between the centres of the two caps.
	float GetScaledCapsuleHalfHeight_WithoutHemisphere() const { return GetScaledCapsuleHalfHeight() - GetScaledCapsuleRadius(); }

	FBox CalcBounds(const FTransform& LocalToWorld) const override;
	void CalcBoundingCylinder(float& OutRadius, float& OutHalfHeight) const override;
	// The bounding cylinder the short way, where the capsule is unattached and turned about Z alone
	// (false, and nothing written, elsewhere): then it follows from the capsule's size and relative scale.
	bool CalcUprightCylinder(float& OutRadius, float& OutHalfHeight) const;
	static bool IsTurnedAboutZAlone(const FRotator& Rotator) { return Rotator.Pitch == 0.0 && Rotator.Roll == 0.0 && std::isfinite(Rotator.Yaw); }
	FCollisionShape GetCollisionShape(float Inflation = 0.f) const override;

protected:
	float CapsuleRadius = 22.f;
	float CapsuleHalfHeight = 44.f;

private:
	// The shape last made while unattached (every sweep of a unit's moves and every update of its body
	// asks for it): answered again while the size, read as it stands, and the relative scale's
	// revision stay the same.
	struct FKeptShape
	{
		uint64 ScaleAndParentRevision = 0;
		float CapsuleRadius = 0.f;
		float CapsuleHalfHeight = 0.f;
		// The scaled sizes the shape was made of.
		float Radius = 0.f;
		float HalfHeight = 0.f;
	};
	mutable FKeptShape KeptShape;
};
