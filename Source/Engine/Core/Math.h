#pragma once
// Math types of the layer: double-precision vectors, rotators in degrees, quaternions, transforms, boxes
// and colours, with the helpers game code leans on.
#include "Engine/Core/CoreTypes.h"

#include <algorithm>
#include <cmath>

struct FMath
{
	static constexpr double Pi = 3.14159265358979323846;
	static constexpr double SmallNumber = 1.e-8;
	static constexpr double KindaSmallNumber = 1.e-4;

	template <class T> static constexpr T Clamp(T V, T Lo, T Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }
	template <class T> static constexpr T Max(T A, T B) { return A > B ? A : B; }
	template <class T> static constexpr T Min(T A, T B) { return A < B ? A : B; }
	template <class T> static constexpr T Abs(T A) { return A < T(0) ? -A : A; }
	template <class T> static constexpr T Square(T A) { return A * A; }
	template <class T, class U> static constexpr T Lerp(T A, T B, U Alpha) { return A + (B - A) * Alpha; }
	static double Sqrt(double V) { return std::sqrt(V); }
	static bool IsNearlyEqual(double A, double B, double Tolerance = SmallNumber) { return std::fabs(A - B) <= Tolerance; }
	static bool IsNearlyZero(double A, double Tolerance = SmallNumber) { return std::fabs(A) <= Tolerance; }
	static double DegreesToRadians(double D) { return D * (Pi / 180.0); }
	static double RadiansToDegrees(double R) { return R * (180.0 / Pi); }
	static int32 CeilToInt(double V) { return static_cast<int32>(std::ceil(V)); }
	static int32 FloorToInt(double V) { return static_cast<int32>(std::floor(V)); }
	// Floor clamped to Lo..Hi before the cast, so any value (huge, infinite, NaN: Lo) gives an index in range.
	static int32 FloorToIntClamped(double V, int32 Lo, int32 Hi)
	{
		if (!(V >= Lo)) return Lo;
		if (V >= Hi) return Hi;
		// The floor of a value in range without the rounding sequence: truncate, then step down below a
		// negative fraction.
		const int32 Truncated = static_cast<int32>(V);
		return Truncated - (static_cast<double>(Truncated) > V ? 1 : 0);
	}
	// Rounds halves away from zero.
	static int32 RoundToInt(double V) { return static_cast<int32>(std::round(V)); }
	static int32 TruncToInt(double V) { return static_cast<int32>(V); }
	static bool IsFinite(double V) { return std::isfinite(V); }
	static bool IsNaN(double V) { return std::isnan(V); }
	static double Sin(double R) { return std::sin(R); }
	static double Cos(double R) { return std::cos(R); }
	static double Tan(double R) { return std::tan(R); }
	static double Asin(double V) { return std::asin(Clamp(V, -1.0, 1.0)); }
	static double Acos(double V) { return std::acos(Clamp(V, -1.0, 1.0)); }
	// The angle of a zero over a positive run is that zero, sign and all, as the library gives it: the
	// pitch and roll of every upright rotation come out so without a call.
	static double Atan2(double Y, double X) { return Y == 0.0 && X > 0.0 ? Y : std::atan2(Y, X); }
	static double Fmod(double X, double Y) { return std::fmod(X, Y); }
	static double Pow(double A, double B) { return std::pow(A, B); }
	static double Exp(double V) { return std::exp(V); }
	static double Loge(double V) { return std::log(V); }
	template <class T> static constexpr T Sign(T A) { return A > T(0) ? T(1) : (A < T(0) ? T(-1) : T(0)); }
	// Angle in degrees folded into (-180, 180]. An angle already there comes back as it is (fmod of it
	// would give the same bits), which is most calls, so only the others pay for the division.
	static double UnwindDegrees(double A) { return A > -180.0 && A <= 180.0 ? A : UnwindDegreesOutside(A); }
	static double UnwindDegreesOutside(double A);
	// Maps V from [InA, InB] onto [OutA, OutB], clamped to the output range.
	static double GetMappedRangeValueClamped(double InA, double InB, double OutA, double OutB, double V);
	// Signed shortest turn from A1 to A2 in degrees, in (-180, 180].
	static double FindDeltaAngleDegrees(double A1, double A2) { return UnwindDegrees(A2 - A1); }
	// Eases toward Target by a share of the gap that grows with Speed (0 speed jumps to the target).
	static double FInterpTo(double Current, double Target, double DeltaTime, double Speed);
	// Moves toward Target by at most Speed x DeltaTime (0 speed jumps to the target).
	static double FInterpConstantTo(double Current, double Target, double DeltaTime, double Speed);
	static struct FVector VInterpTo(const struct FVector& Current, const struct FVector& Target, double DeltaTime, double Speed);
	static struct FVector VInterpConstantTo(const struct FVector& Current, const struct FVector& Target, double DeltaTime, double Speed);
	// Smooth gradient noise of one variable, within -1 and 1, 0 at whole numbers.
	static double PerlinNoise1D(double Value);
	// 0 below A, 1 from B up, the cubic ease between.
	static double SmoothStep(double A, double B, double X);
	// Per axis along the shortest turn.
	static struct FRotator RInterpTo(const struct FRotator& Current, const struct FRotator& Target, double DeltaTime, double Speed);
};

struct FVector
{
	double X = 0, Y = 0, Z = 0;

	constexpr FVector() = default;
	constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
	explicit constexpr FVector(double V) : X(V), Y(V), Z(V) {}

	static const FVector ZeroVector;
	static const FVector OneVector;
	static const FVector UpVector;
	static const FVector ForwardVector;
	static const FVector RightVector;

	constexpr FVector operator+(const FVector& O) const { return {X + O.X, Y + O.Y, Z + O.Z}; }
	constexpr FVector operator-(const FVector& O) const { return {X - O.X, Y - O.Y, Z - O.Z}; }
	constexpr FVector operator*(double S) const { return {X * S, Y * S, Z * S}; }
	constexpr FVector operator/(double S) const { return {X / S, Y / S, Z / S}; }
	constexpr FVector operator*(const FVector& O) const { return {X * O.X, Y * O.Y, Z * O.Z}; }
	constexpr FVector operator-() const { return {-X, -Y, -Z}; }
	FVector& operator+=(const FVector& O) { X += O.X; Y += O.Y; Z += O.Z; return *this; }
	FVector& operator-=(const FVector& O) { X -= O.X; Y -= O.Y; Z -= O.Z; return *this; }
	FVector& operator*=(double S) { X *= S; Y *= S; Z *= S; return *this; }
	FVector& operator/=(double S) { X /= S; Y /= S; Z /= S; return *this; }
	constexpr bool operator==(const FVector& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
	constexpr bool operator!=(const FVector& O) const { return !(*this == O); }

	double Size() const { return std::sqrt(X * X + Y * Y + Z * Z); }
	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
	double Size2D() const { return std::sqrt(X * X + Y * Y); }
	constexpr double SizeSquared2D() const { return X * X + Y * Y; }
	// The small tests and normals below are inline: moves, queries and steering call them many times a frame.
	bool IsNearlyZero(double Tolerance = FMath::KindaSmallNumber) const
	{
		return std::fabs(X) <= Tolerance && std::fabs(Y) <= Tolerance && std::fabs(Z) <= Tolerance;
	}
	bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }
	bool Equals(const FVector& O, double Tolerance = FMath::KindaSmallNumber) const
	{
		return std::fabs(X - O.X) <= Tolerance && std::fabs(Y - O.Y) <= Tolerance && std::fabs(Z - O.Z) <= Tolerance;
	}
	// Whether any coordinate is not a number or infinite (what every query and move refuses).
	bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z); }
	FVector GetSafeNormal(double Tolerance = FMath::SmallNumber) const
	{
		const double SquareSum = SizeSquared();
		if (SquareSum == 1.0) return *this;
		if (SquareSum < Tolerance) return FVector(0, 0, 0);
		return *this * (1.0 / std::sqrt(SquareSum));
	}
	FVector GetSafeNormal2D(double Tolerance = FMath::SmallNumber) const;
	bool Normalize(double Tolerance = FMath::SmallNumber);
	FVector GetClampedToMaxSize(double MaxSize) const
	{
		if (MaxSize < FMath::KindaSmallNumber) return FVector(0, 0, 0);
		const double SquareSum = SizeSquared();
		if (SquareSum <= MaxSize * MaxSize) return *this;
		return *this * (MaxSize / std::sqrt(SquareSum));
	}
	struct FRotator Rotation() const; // pitch and yaw that point along this vector, roll 0
	struct FRotator ToOrientationRotator() const;

	static constexpr double DotProduct(const FVector& A, const FVector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
	static constexpr FVector CrossProduct(const FVector& A, const FVector& B)
	{
		return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
	}
	static double Dist(const FVector& A, const FVector& B) { return (A - B).Size(); }
	static double DistSquared(const FVector& A, const FVector& B) { return (A - B).SizeSquared(); }
	static double Dist2D(const FVector& A, const FVector& B) { return (A - B).Size2D(); }
	static double DistSquared2D(const FVector& A, const FVector& B) { return (A - B).SizeSquared2D(); }

	FString ToString() const;        // "X=1.000 Y=2.000 Z=3.000"
	FString ToCompactString() const; // "V(X=1.00, Z=3.00)": zero components left out, "V(0)" for zero
};
inline constexpr FVector operator*(double S, const FVector& V) { return V * S; }
// Dot and cross products in operator form.
inline constexpr double operator|(const FVector& A, const FVector& B) { return FVector::DotProduct(A, B); }
inline constexpr FVector operator^(const FVector& A, const FVector& B) { return FVector::CrossProduct(A, B); }

struct FVector2D
{
	double X = 0, Y = 0;
	constexpr FVector2D() = default;
	constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}
	static const FVector2D ZeroVector;
	constexpr FVector2D operator+(const FVector2D& O) const { return {X + O.X, Y + O.Y}; }
	constexpr FVector2D operator-(const FVector2D& O) const { return {X - O.X, Y - O.Y}; }
	constexpr FVector2D operator*(double S) const { return {X * S, Y * S}; }
	constexpr FVector2D operator/(double S) const { return {X / S, Y / S}; }
	constexpr bool operator==(const FVector2D& O) const { return X == O.X && Y == O.Y; }
	constexpr bool operator!=(const FVector2D& O) const { return !(*this == O); }
	double Size() const { return std::sqrt(X * X + Y * Y); }
	static double Distance(const FVector2D& A, const FVector2D& B) { return (A - B).Size(); }
	FString ToString() const; // "X=1.000 Y=2.000"
};

// Rotation in degrees: Pitch about Y, Yaw about Z, Roll about X. Yaw turns X toward Y, positive pitch
// lifts the forward vector toward +Z; a rotator applies roll first, then pitch, then yaw.
struct FRotator
{
	double Pitch = 0, Yaw = 0, Roll = 0;
	constexpr FRotator() = default;
	constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
	static const FRotator ZeroRotator;
	constexpr FRotator operator+(const FRotator& O) const { return {Pitch + O.Pitch, Yaw + O.Yaw, Roll + O.Roll}; }
	constexpr FRotator operator-(const FRotator& O) const { return {Pitch - O.Pitch, Yaw - O.Yaw, Roll - O.Roll}; }
	constexpr bool operator==(const FRotator& O) const { return Pitch == O.Pitch && Yaw == O.Yaw && Roll == O.Roll; }
	constexpr bool operator!=(const FRotator& O) const { return !(*this == O); }
	bool Equals(const FRotator& O, double Tolerance = FMath::KindaSmallNumber) const
	{
		return std::fabs(FMath::UnwindDegrees(Pitch - O.Pitch)) <= Tolerance && std::fabs(FMath::UnwindDegrees(Yaw - O.Yaw)) <= Tolerance &&
			std::fabs(FMath::UnwindDegrees(Roll - O.Roll)) <= Tolerance;
	}
	FRotator GetNormalized() const { return FRotator(FMath::UnwindDegrees(Pitch), FMath::UnwindDegrees(Yaw), FMath::UnwindDegrees(Roll)); }
	FVector Vector() const; // unit forward vector
	FVector RotateVector(const FVector& V) const;
	FVector UnrotateVector(const FVector& V) const;
	struct FQuat Quaternion() const;
	FString ToString() const;        // "P=0.000000 Y=90.000000 R=0.000000"
	FString ToCompactString() const; // "R(Y=90.00)": zero angles left out, "R(0)" for zero
};

struct FQuat
{
	double X = 0, Y = 0, Z = 0, W = 1;
	constexpr FQuat() = default;
	constexpr FQuat(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
	FQuat(const FVector& Axis, double AngleRadians);
	static const FQuat Identity;
	FQuat operator*(const FQuat& O) const; // this applied after O
	// Unit quaternions; Q and -Q are the same rotation.
	FVector RotateVector(const FVector& V) const;
	FVector UnrotateVector(const FVector& V) const;
	FQuat Inverse() const { return {-X, -Y, -Z, W}; }
	FQuat GetNormalized() const
	{
		const double SquareSum = X * X + Y * Y + Z * Z + W * W;
		if (SquareSum < FMath::SmallNumber || !std::isfinite(SquareSum)) return FQuat(0, 0, 0, 1);
		const double Scale = 1.0 / std::sqrt(SquareSum);
		return FQuat(X * Scale, Y * Scale, Z * Scale, W * Scale);
	}
	FRotator Rotator() const;
	// Inline: every move compares its rotation with the one it has, most often the very same.
	bool Equals(const FQuat& O, double Tolerance = FMath::KindaSmallNumber) const
	{
		const bool bSame = std::fabs(X - O.X) <= Tolerance && std::fabs(Y - O.Y) <= Tolerance && std::fabs(Z - O.Z) <= Tolerance && std::fabs(W - O.W) <= Tolerance;
		return bSame ||
			(std::fabs(X + O.X) <= Tolerance && std::fabs(Y + O.Y) <= Tolerance && std::fabs(Z + O.Z) <= Tolerance && std::fabs(W + O.W) <= Tolerance);
	}
	static FQuat Slerp(const FQuat& A, const FQuat& B, double Alpha);
};

// Scale, then rotation, then translation.
struct FTransform
{
	// Literal defaults (not the named constants) so that transforms are constant-initialised in any
	// translation unit, whatever the order of static initialisation.
	FQuat Rotation{0, 0, 0, 1};
	FVector Translation{0, 0, 0};
	FVector Scale3D{1, 1, 1};

	constexpr FTransform() = default;
	explicit constexpr FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
	FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale = FVector(1, 1, 1));
	constexpr FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale = FVector(1, 1, 1))
		: Rotation(InRotation), Translation(InTranslation), Scale3D(InScale) {}
	static const FTransform Identity;

	FVector GetLocation() const { return Translation; }
	FRotator Rotator() const { return Rotation.Rotator(); }
	FQuat GetRotation() const { return Rotation; }
	FVector GetScale3D() const { return Scale3D; }
	void SetLocation(const FVector& V) { Translation = V; }
	void SetRotation(const FQuat& Q) { Rotation = Q; }
	void SetScale3D(const FVector& S) { Scale3D = S; }
	FVector TransformPosition(const FVector& V) const;
	FVector TransformVector(const FVector& V) const;
	FVector InverseTransformPosition(const FVector& V) const;
	// Child-to-world: (*this) is relative to Parent.
	FTransform operator*(const FTransform& Parent) const;
	FTransform GetRelativeTransform(const FTransform& Parent) const;
	bool Equals(const FTransform& O, double Tolerance = FMath::KindaSmallNumber) const;
};

struct FBox
{
	FVector Min{0, 0, 0};
	FVector Max{0, 0, 0};
	bool bIsValid = false;
	constexpr FBox() = default;
	constexpr FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}
	// Grows the box to hold P; the first point makes an invalid box valid.
	FBox& operator+=(const FVector& P)
	{
		if (!bIsValid)
		{
			Min = Max = P;
			bIsValid = true;
			return *this;
		}
		Min = FVector(std::min(Min.X, P.X), std::min(Min.Y, P.Y), std::min(Min.Z, P.Z));
		Max = FVector(std::max(Max.X, P.X), std::max(Max.Y, P.Y), std::max(Max.Z, P.Z));
		return *this;
	}
	// Strictly inside: a point on a face is outside.
	bool IsInside(const FVector& P) const;
	bool IsInsideXY(const FVector& P) const;
	// Touching faces count as intersecting.
	bool Intersect(const FBox& O) const
	{
		if (Min.X > O.Max.X || O.Min.X > Max.X) return false;
		if (Min.Y > O.Max.Y || O.Min.Y > Max.Y) return false;
		return !(Min.Z > O.Max.Z || O.Min.Z > Max.Z);
	}
	FVector GetCenter() const { return (Min + Max) * 0.5; }
	FVector GetExtent() const { return (Max - Min) * 0.5; }
	FVector GetSize() const { return Max - Min; }
	FBox ExpandBy(double W) const { return FBox(Min - FVector(W), Max + FVector(W)); }
	static FBox BuildAABB(const FVector& Origin, const FVector& Extent) { return FBox(Origin - Extent, Origin + Extent); }
};

struct FColor
{
	uint8 R = 0, G = 0, B = 0, A = 255;
	constexpr FColor() = default;
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : R(InR), G(InG), B(InB), A(InA) {}
	constexpr bool operator==(const FColor& O) const { return R == O.R && G == O.G && B == O.B && A == O.A; }
	constexpr bool operator!=(const FColor& O) const { return !(*this == O); }
	static const FColor White, Black, Red, Green, Blue, Yellow, Transparent;
	struct FLinearColor ReinterpretAsLinear() const;
};

struct FLinearColor
{
	float R = 0, G = 0, B = 0, A = 1;
	constexpr FLinearColor() = default;
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.f) : R(InR), G(InG), B(InB), A(InA) {}
	// sRGB bytes decoded to linear colour with the sRGB curve (alpha is linear: A / 255).
	explicit FLinearColor(const FColor& C);
	static FLinearColor FromSRGBColor(const FColor& C) { return FLinearColor(C); }
	constexpr bool operator==(const FLinearColor& O) const { return R == O.R && G == O.G && B == O.B && A == O.A; }
	constexpr bool operator!=(const FLinearColor& O) const { return !(*this == O); }
	constexpr FLinearColor operator*(float S) const { return {R * S, G * S, B * S, A * S}; }
	constexpr FLinearColor operator+(const FLinearColor& O) const { return {R + O.R, G + O.G, B + O.B, A + O.A}; }
	bool Equals(const FLinearColor& O, float Tolerance = 1.e-4f) const;
	static const FLinearColor White, Black, Red, Green, Blue, Yellow, Gray, Transparent;
	// 0..1 to 0..255 quantisation (clamped, truncated after scaling by 255.999): plain when bSRGB is false,
	// after the sRGB curve on R, G and B when it is true (the inverse of FLinearColor(const FColor&)).
	FColor ToFColor(bool bSRGB = false) const;
	// Blends hue (the short way round), saturation, value and alpha.
	static FLinearColor LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Progress);
	FLinearColor LinearRGBToHSV() const; // R = hue in degrees [0, 360), G = saturation, B = value
	FLinearColor HSVToLinearRGB() const;
};
