#pragma once
// One camera view: where the eye is, where it looks, and its horizontal field of view. Screen points
// are viewport pixels, (0, 0) top left, X right, Y down; the horizontal field of view is kept whatever
// the viewport's shape.
#include "Engine/Render/Matrix.h"

struct FMinimalViewInfo
{
	// Distance of the near clip plane; deprojected rays start on it.
	static constexpr double NearClipPlane = 10.0;

	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	// Degrees, clamped to (0.001, 170) where it is used.
	float FOV = 90.f;
	float AspectRatio = 1.777778f;

	bool Equals(const FMinimalViewInfo& O) const;

	// World-to-clip for a viewport of that size, in the canvas's convention (row vectors, depth 1 at the
	// near plane falling with distance).
	FMatrix CalculateViewProjectionMatrix(const FVector2D& ViewportSize) const;
	// False (and OutScreen left at the mirrored point) for points behind the eye or a viewport of no size.
	bool ProjectWorldToScreen(const FVector& WorldLocation, const FVector2D& ViewportSize, FVector2D& OutScreen) const;
	// The ray under a screen point: its origin on the near plane and its unit direction.
	bool DeprojectScreenToWorld(const FVector2D& ScreenPosition, const FVector2D& ViewportSize, FVector& OutOrigin, FVector& OutDirection) const;

private:
	friend struct FViewScreenProjection;
	double GetHalfFOVTangent() const;
};

// A view's projection to the screen worked out once, for projecting many points in one frame.
struct FViewScreenProjection
{
	FViewScreenProjection(const FMinimalViewInfo& View, const FVector2D& InViewportSize);

	// False for points behind the view or without a viewport.
	bool Project(const FVector& WorldLocation, FVector2D& OutScreen) const;

private:
	FVector Location, Right, Up, Forward;
	FVector2D ViewportSize;
	double TanHalf = 1.0;
	double Aspect = 1.0;
};

