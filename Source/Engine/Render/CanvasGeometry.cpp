/*
 * Turns recorded canvas coordinates into screen quads. Tile and line corners come back with the
 * canvas transform applied, while box sides stay in canvas units, so the caller must put each side
 * through GetLineCorners with the call's transform. Nothing is kept between calls.
 */
#include "Engine/Render/CanvasGeometry.h"

#include "Engine/Render/CanvasDrawCall.h"

#include <cmath>

void CanvasGeometry::GetTileCorners(const FCanvasDrawCall& Call, FVector2D (&OutCorners)[4], FVector2D (&OutUVs)[4])
{
	const FVector2D P = Call.Position, S = Call.Size;
	FVector2D Local[4] = {P, FVector2D(P.X + S.X, P.Y), FVector2D(P.X + S.X, P.Y + S.Y), FVector2D(P.X, P.Y + S.Y)};
	// The turn happens in canvas units, before the transform. With y down, 90 degrees takes an
	// offset of (1, 0) to (0, 1), right to down, hence clockwise.
	if (Call.Rotation != 0)
	{
		const FVector2D Pivot(P.X + S.X * Call.PivotPoint.X, P.Y + S.Y * Call.PivotPoint.Y);
		const double Radians = FMath::DegreesToRadians(Call.Rotation);
		const double Cos = std::cos(Radians), Sin = std::sin(Radians);
		for (FVector2D& Corner : Local)
		{
			const FVector2D D = Corner - Pivot;
			Corner = FVector2D(Pivot.X + D.X * Cos - D.Y * Sin, Pivot.Y + D.X * Sin + D.Y * Cos);
		}
	}
	const FVector2D UV[4] = {Call.UV0, FVector2D(Call.UV1.X, Call.UV0.Y), Call.UV1, FVector2D(Call.UV0.X, Call.UV1.Y)};
	for (int32 I = 0; I < 4; ++I)
	{
		OutCorners[I] = Call.Transform.TransformPoint2D(Local[I]);
		OutUVs[I] = UV[I];
	}
}

void CanvasGeometry::GetLineCorners(const FVector2D& From, const FVector2D& To, float Thickness, const FMatrix& Transform, FVector2D (&OutCorners)[4])
{
	FVector2D A, B;
	double HalfWidth = 0.5;
	if (Thickness <= 1.f)
	{
		// Shifting by half a pixel after the transform centres the line on its pixel row: y = 3
		// covers 3 to 4.
		A = Transform.TransformPoint2D(From) + FVector2D(0.5, 0.5);
		B = Transform.TransformPoint2D(To) + FVector2D(0.5, 0.5);
	}
	else
	{
		A = Transform.TransformPoint2D(From);
		B = Transform.TransformPoint2D(To);
		// The transform's mean axis scale.
		const double SX = FVector2D(Transform.M[0][0], Transform.M[0][1]).Size();
		const double SY = FVector2D(Transform.M[1][0], Transform.M[1][1]).Size();
		// Thickness 4 under axis scales 1 and 3 gives a half width of 4, so 8 pixels, or 4 times
		// the mean scale of 2.
		HalfWidth = Thickness * 0.5 * (SX + SY) * 0.5;
	}
	const FVector2D D = B - A;
	const double Length = D.Size();
	FVector2D Normal;
	FVector2D Along;
	// Handled apart because the direction below divides by Length. The point becomes a square of
	// side 2 * HalfWidth.
	if (Length < 1e-9)
	{
		// A zero-length line still marks its point.
		Along = FVector2D(HalfWidth, 0);
		Normal = FVector2D(0, HalfWidth);
	}
	else
	{
		Normal = FVector2D(-D.Y / Length * HalfWidth, D.X / Length * HalfWidth);
		Along = FVector2D::ZeroVector;
	}
	OutCorners[0] = A - Along + Normal;
	OutCorners[1] = B + Along + Normal;
	OutCorners[2] = B + Along - Normal;
	OutCorners[3] = A - Along - Normal;
}

void CanvasGeometry::GetBoxSides(const FCanvasDrawCall& Call, FVector2D (&OutEnds)[4][2])
{
	const FVector2D P = Call.Position, S = Call.Size;
	const FVector2D TL = P, TR(P.X + S.X, P.Y), BR(P.X + S.X, P.Y + S.Y), BL(P.X, P.Y + S.Y);
	const FVector2D Ends[4][2] = {{TL, TR}, {TR, BR}, {BR, BL}, {BL, TL}};
	for (int32 I = 0; I < 4; ++I)
	{
		OutEnds[I][0] = Ends[I][0];
		OutEnds[I][1] = Ends[I][1];
	}
}
