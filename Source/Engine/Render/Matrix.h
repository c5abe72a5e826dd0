#pragma once
// A 4 x 4 matrix of doubles in the row-vector convention (a point is the row [x y z 1] times the
// matrix), so that A * B applies A first and then B. Canvas transforms and view projections use it.
#include "Engine/Core/Math.h"

struct FMatrix
{
	double M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

	FMatrix() = default;

	static const FMatrix Identity;
	static FMatrix MakeScale(double S) { return MakeScale(S, S, S); }
	static FMatrix MakeScale(double X, double Y, double Z);
	static FMatrix MakeTranslation(const FVector& Offset);
	// Rotation about Z (screen rotation for 2D use), degrees, clockwise on a y-down screen.
	static FMatrix MakeRotationZ(double Degrees);

	FMatrix operator*(const FMatrix& Other) const;
	// Compares every element exactly: two transforms are the same key only when all 16 values match.
	bool operator==(const FMatrix& Other) const;
	bool operator!=(const FMatrix& Other) const { return !(*this == Other); }

	FVector TransformPosition(const FVector& P) const;
	FVector TransformVector(const FVector& V) const;
	// Full homogeneous transform: returns (x, y, z) and the w component in OutW.
	FVector TransformPositionW(const FVector& P, double& OutW) const;
	FVector2D TransformPoint2D(const FVector2D& P) const { const FVector R = TransformPosition({P.X, P.Y, 0}); return {R.X, R.Y}; }
	FMatrix Inverse() const; // the identity when the matrix is singular
	double Determinant() const;
	bool IsAxisAligned2D() const { return M[0][1] == 0 && M[1][0] == 0; }
	FVector GetOrigin() const { return {M[3][0], M[3][1], M[3][2]}; }
};
