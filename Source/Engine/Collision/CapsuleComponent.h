#pragma once
// An upright capsule: a cylinder of CapsuleRadius capped by two half spheres, CapsuleHalfHeight from the
// centre to either tip. The half height never drops below the radius (the capsule is at least a sphere).
#include "Engine/Collision/ShapeComponent.h"

#include <bit>

class UCapsuleComponent;

// A capsule's scaled size worked out once and kept with what it followed from: its scale and attachment
// revision and its own size. Its shape, a pawn's collision cylinder and a walk's floor checks are asked
// for every frame, and a unit's capsule seldom changes.
struct FKeptCapsuleSize
{
	uint64 ScaleAndParentRevision = 0;
	float CapsuleRadius = 0.f;
	float CapsuleHalfHeight = 0.f;
	// What was worked out from them.
	float Radius = 0.f;
	float HalfHeight = 0.f;

	FKeptCapsuleSize() = default;
	FKeptCapsuleSize(const UCapsuleComponent& Capsule, float InRadius, float InHalfHeight);
	// Whether the size was kept from Capsule as it stands. Revisions are never handed out twice (the first
	// is 1, so an empty record never matches), so a matching one means the capsule it was kept from (not
	// another made where it was). The size is compared as it stands, so that one written by name is seen.
	bool Matches(const UCapsuleComponent& Capsule) const;
};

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
	// The size of the shape last made while unattached (every sweep of a unit's moves and every update of
	// its body asks for it).
	mutable FKeptCapsuleSize KeptShape;
};

inline FKeptCapsuleSize::FKeptCapsuleSize(const UCapsuleComponent& Capsule, float InRadius, float InHalfHeight)
	: ScaleAndParentRevision(Capsule.GetScaleAndParentRevision()), CapsuleRadius(Capsule.GetUnscaledCapsuleRadius()),
	  CapsuleHalfHeight(Capsule.GetUnscaledCapsuleHalfHeight()), Radius(InRadius), HalfHeight(InHalfHeight)
{
}

inline bool FKeptCapsuleSize::Matches(const UCapsuleComponent& Capsule) const
{
	return Capsule.GetScaleAndParentRevision() == ScaleAndParentRevision &&
		std::bit_cast<uint32>(Capsule.GetUnscaledCapsuleRadius()) == std::bit_cast<uint32>(CapsuleRadius) &&
		std::bit_cast<uint32>(Capsule.GetUnscaledCapsuleHalfHeight()) == std::bit_cast<uint32>(CapsuleHalfHeight);
}
