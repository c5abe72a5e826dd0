/*
 * Builds, combines, applies and inverts 4 x 4 transforms. A default-constructed matrix is the
 * identity, so the factories set only the entries that differ from it. Translation sits in row 3,
 * and column 3 matters only to TransformPositionW, the determinant, products and the inverse.
 */
#include "Engine/Render/Matrix.h"

#include <cstring>

const FMatrix FMatrix::Identity;

FMatrix FMatrix::MakeScale(double X, double Y, double Z)
{
	FMatrix R;
	R.M[0][0] = X;
	R.M[1][1] = Y;
	R.M[2][2] = Z;
	return R;
}

FMatrix FMatrix::MakeTranslation(const FVector& Offset)
{
	FMatrix R;
	R.M[3][0] = Offset.X;
	R.M[3][1] = Offset.Y;
	R.M[3][2] = Offset.Z;
	return R;
}

// 90 degrees takes (1, 0) to about (0, 1), which is downwards on a y-down screen.
FMatrix FMatrix::MakeRotationZ(double Degrees)
{
	const double Radians = FMath::DegreesToRadians(Degrees);
	const double C = std::cos(Radians);
	const double S = std::sin(Radians);
	FMatrix R;
	R.M[0][0] = C;
	R.M[0][1] = S;
	R.M[1][0] = -S;
	R.M[1][1] = C;
	return R;
}

// Order matters: scaling by 2 and then moving by 10 takes x = 1 to 12, while the reverse order
// gives 22.
FMatrix FMatrix::operator*(const FMatrix& Other) const
{
	FMatrix R;
	for (int32 Row = 0; Row < 4; ++Row)
		for (int32 Col = 0; Col < 4; ++Col)
		{
			double Sum = 0;
			for (int32 K = 0; K < 4; ++K) Sum += M[Row][K] * Other.M[K][Col];
			R.M[Row][Col] = Sum;
		}
	return R;
}

bool FMatrix::operator==(const FMatrix& Other) const
{
	// Bytes are compared, not numbers: 0.0 and -0.0 differ, so MakeRotationZ(0), which stores
	// -0.0, does not equal Identity.
	return std::memcmp(M, Other.M, sizeof(M)) == 0;
}

FVector FMatrix::TransformPosition(const FVector& P) const
{
	return {P.X * M[0][0] + P.Y * M[1][0] + P.Z * M[2][0] + M[3][0],
		P.X * M[0][1] + P.Y * M[1][1] + P.Z * M[2][1] + M[3][1],
		P.X * M[0][2] + P.Y * M[1][2] + P.Z * M[2][2] + M[3][2]};
}

// Leaves out row 3, so directions are rotated and scaled but not moved.
FVector FMatrix::TransformVector(const FVector& V) const
{
	return {V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0],
		V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1],
		V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2]};
}

// The result is not divided by OutW; a caller with a perspective matrix does that itself and has
// to handle a W of zero.
FVector FMatrix::TransformPositionW(const FVector& P, double& OutW) const
{
	OutW = P.X * M[0][3] + P.Y * M[1][3] + P.Z * M[2][3] + M[3][3];
	return TransformPosition(P);
}

// Expands along pairs of rows: the S values are 2 x 2 minors of rows 0 and 1, the C values those
// of rows 2 and 3. Each product joins minors from complementary columns.
double FMatrix::Determinant() const
{
	const double(&A)[4][4] = M;
	const double S0 = A[0][0] * A[1][1] - A[1][0] * A[0][1];
	const double S1 = A[0][0] * A[1][2] - A[1][0] * A[0][2];
	const double S2 = A[0][0] * A[1][3] - A[1][0] * A[0][3];
	const double S3 = A[0][1] * A[1][2] - A[1][1] * A[0][2];
	const double S4 = A[0][1] * A[1][3] - A[1][1] * A[0][3];
	const double S5 = A[0][2] * A[1][3] - A[1][2] * A[0][3];
	const double C5 = A[2][2] * A[3][3] - A[3][2] * A[2][3];
	const double C4 = A[2][1] * A[3][3] - A[3][1] * A[2][3];
	const double C3 = A[2][1] * A[3][2] - A[3][1] * A[2][2];
	const double C2 = A[2][0] * A[3][3] - A[3][0] * A[2][3];
	const double C1 = A[2][0] * A[3][2] - A[3][0] * A[2][2];
	const double C0 = A[2][0] * A[3][1] - A[3][0] * A[2][1];
	return S0 * C5 - S1 * C4 + S2 * C3 + S3 * C2 - S4 * C1 + S5 * C0;
}

FMatrix FMatrix::Inverse() const
{
	// Gauss-Jordan elimination with partial pivoting.
	double A[4][8];
	for (int32 Row = 0; Row < 4; ++Row)
		for (int32 Col = 0; Col < 4; ++Col)
		{
			A[Row][Col] = M[Row][Col];
			// The right half starts as the identity and goes through the same row steps, so it
			// ends as the inverse.
			A[Row][Col + 4] = Row == Col ? 1.0 : 0.0;
		}
	for (int32 Col = 0; Col < 4; ++Col)
	{
		// The largest remaining entry becomes the pivot, which avoids dividing by zero and limits
		// rounding error.
		int32 Pivot = Col;
		for (int32 Row = Col + 1; Row < 4; ++Row)
			if (std::fabs(A[Row][Col]) > std::fabs(A[Pivot][Col])) Pivot = Row;
		// No usable pivot means the matrix is singular, as with MakeScale(1, 1, 0).
		if (std::fabs(A[Pivot][Col]) < 1e-300) return FMatrix();
		if (Pivot != Col)
			for (int32 K = 0; K < 8; ++K) std::swap(A[Pivot][K], A[Col][K]);
		const double Inv = 1.0 / A[Col][Col];
		for (int32 K = 0; K < 8; ++K) A[Col][K] *= Inv;
		for (int32 Row = 0; Row < 4; ++Row)
		{
			if (Row == Col || A[Row][Col] == 0) continue;
			// Copied first, because the loop below overwrites A[Row][Col].
			const double F = A[Row][Col];
			for (int32 K = 0; K < 8; ++K) A[Row][K] -= F * A[Col][K];
		}
	}
	FMatrix R;
	for (int32 Row = 0; Row < 4; ++Row)
		for (int32 Col = 0; Col < 4; ++Col) R.M[Row][Col] = A[Row][Col + 4];
	return R;
}
