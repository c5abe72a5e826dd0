/*
 * Converts between world points and viewport pixels for a camera view. The matrix, the point
 * projection and the deprojection each build the same basis from the rotation (forward X, right Y,
 * up Z) and share one half-angle tangent, so a change to one must be made in the others too. The
 * vertical extent follows from the horizontal one through the viewport's width over height.
 */
#include "Engine/Framework/MinimalViewInfo.h"

// Compares the raw FOV, not the clamped one, so 171 and 175 degrees differ although both project
// as 170.
bool FMinimalViewInfo::Equals(const FMinimalViewInfo& O) const
{
	return Location.Equals(O.Location) && Rotation.Equals(O.Rotation) && FMath::IsNearlyEqual(FOV, O.FOV, 1e-4)
		&& FMath::IsNearlyEqual(AspectRatio, O.AspectRatio, 1e-4);
}

double FMinimalViewInfo::GetHalfFOVTangent() const
{
	// The clamp keeps the tangent off 0, by which the projections divide, and away from 180
	// degrees, where it blows up.
	const double Degrees = FMath::Clamp(static_cast<double>(FOV), 0.001, 170.0);
	return FMath::Tan(FMath::DegreesToRadians(Degrees * 0.5));
}

FMatrix FMinimalViewInfo::CalculateViewProjectionMatrix(const FVector2D& ViewportSize) const
{
	const FVector Forward = Rotation.Vector();
	const FVector Right = Rotation.RotateVector(FVector(0, 1, 0));
	const FVector Up = Rotation.RotateVector(FVector(0, 0, 1));

	// World to view space: X right, Y up, Z along the view.
	FMatrix View;
	const FVector Axes[3] = {Right, Up, Forward};
	for (int32 Column = 0; Column < 3; ++Column)
	{
		View.M[0][Column] = Axes[Column].X;
		View.M[1][Column] = Axes[Column].Y;
		View.M[2][Column] = Axes[Column].Z;
		View.M[3][Column] = -FVector::DotProduct(Location, Axes[Column]);
	}

	const double TanHalf = GetHalfFOVTangent();
	const double Aspect = ViewportSize.Y > 0 ? ViewportSize.X / ViewportSize.Y : AspectRatio;
	FMatrix Projection;
	Projection.M[0][0] = 1.0 / TanHalf;
	Projection.M[1][1] = Aspect / TanHalf;
	Projection.M[2][2] = 0.0;
	Projection.M[2][3] = 1.0;
	// Clip Z is the constant 10 and clip W the distance ahead, so depth is 10 / distance: 1 at 10
	// units, 0.01 at 1000.
	Projection.M[3][2] = NearClipPlane;
	Projection.M[3][3] = 0.0;
	return View * Projection;
}

bool FMinimalViewInfo::ProjectWorldToScreen(const FVector& WorldLocation, const FVector2D& ViewportSize, FVector2D& OutScreen) const
{
	return FViewScreenProjection(*this, ViewportSize).Project(WorldLocation, OutScreen);
}

FViewScreenProjection::FViewScreenProjection(const FMinimalViewInfo& View, const FVector2D& InViewportSize)
	: Location(View.Location), Right(View.Rotation.RotateVector(FVector(0, 1, 0))), Up(View.Rotation.RotateVector(FVector(0, 0, 1))),
	  Forward(View.Rotation.Vector()), ViewportSize(InViewportSize), TanHalf(View.GetHalfFOVTangent()),
	  Aspect(InViewportSize.Y > 0 ? InViewportSize.X / InViewportSize.Y : 1.0)
{
}

bool FViewScreenProjection::Project(const FVector& WorldLocation, FVector2D& OutScreen) const
{
	if (ViewportSize.X <= 0 || ViewportSize.Y <= 0) return false;
	const FVector Delta = WorldLocation - Location;
	const double X = FVector::DotProduct(Delta, Right);
	const double Y = FVector::DotProduct(Delta, Up);
	const double Z = FVector::DotProduct(Delta, Forward);
	// Avoids dividing by zero for a point level with the eye; other negative depths keep their
	// sign, which mirrors the point.
	const double Depth = FMath::IsNearlyZero(Z, 1e-12) ? 1e-12 : Z;
	const double NdcX = X / (Depth * TanHalf);
	const double NdcY = Y * Aspect / (Depth * TanHalf);
	// With FOV 90 and 1920 x 1080, a point 100 ahead and 50 to the right has NdcX 0.5 and lands at
	// (1440, 540).
	OutScreen = FVector2D(ViewportSize.X * 0.5 * (1.0 + NdcX), ViewportSize.Y * 0.5 * (1.0 - NdcY));
	return Z > 0;
}

bool FMinimalViewInfo::DeprojectScreenToWorld(const FVector2D& ScreenPosition, const FVector2D& ViewportSize, FVector& OutOrigin, FVector& OutDirection) const
{
	OutOrigin = FVector::ZeroVector;
	OutDirection = FVector::ZeroVector;
	if (ViewportSize.X <= 0 || ViewportSize.Y <= 0) return false;
	const double TanHalf = GetHalfFOVTangent();
	const double NdcX = (ScreenPosition.X - ViewportSize.X * 0.5) / (ViewportSize.X * 0.5);
	const double NdcY = (ViewportSize.Y * 0.5 - ScreenPosition.Y) / (ViewportSize.Y * 0.5);
	const FVector Forward = Rotation.Vector();
	const FVector Right = Rotation.RotateVector(FVector(0, 1, 0));
	const FVector Up = Rotation.RotateVector(FVector(0, 0, 1));
	// A point on the plane one unit ahead of the eye.
	const FVector OnUnitPlane = Forward + Right * (NdcX * TanHalf) + Up * (NdcY * TanHalf * ViewportSize.Y / ViewportSize.X);
	// OnUnitPlane has a forward part of exactly 1, so scaling it before normalising reaches the
	// near plane for any pixel.
	OutOrigin = Location + OnUnitPlane * NearClipPlane;
	OutDirection = OnUnitPlane.GetSafeNormal();
	return true;
}
