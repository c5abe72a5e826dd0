/*
 * Does the arithmetic for vectors, rotations, transforms, boxes and colours, along with
 * interpolation and noise. Rotators hold degrees and turn vectors by way of a quaternion, which is
 * also what a transform stores; quaternion code expects unit length, so results that could drift
 * are normalised again. Transforms apply scale, then rotation, then translation, and their
 * inverses undo these in reverse. Colours meet in linear RGB, between sRGB bytes on one side and
 * hue, saturation and value on the other. Apart from what FYawBand::WorkOut stores, results depend
 * on the arguments and the object alone.
 */
#include "Engine/Core/Math.h"
#include "Engine/Core/YawBand.h"

#include "Engine/Core/StringFormat.h"

// Every constant below has a constexpr constructor, so all of them are constant-initialised and safe to
// read from static initialisers of other translation units.
const FVector FVector::ZeroVector(0, 0, 0);
const FVector FVector::OneVector(1, 1, 1);
const FVector FVector::UpVector(0, 0, 1);
const FVector FVector::ForwardVector(1, 0, 0);
const FVector FVector::RightVector(0, 1, 0);
const FVector2D FVector2D::ZeroVector(0, 0);
const FRotator FRotator::ZeroRotator(0, 0, 0);
const FQuat FQuat::Identity(0, 0, 0, 1);
const FTransform FTransform::Identity{};

const FColor FColor::White(255, 255, 255);
const FColor FColor::Black(0, 0, 0);
const FColor FColor::Red(255, 0, 0);
const FColor FColor::Green(0, 255, 0);
const FColor FColor::Blue(0, 0, 255);
const FColor FColor::Yellow(255, 255, 0);
const FColor FColor::Transparent(0, 0, 0, 0);

const FLinearColor FLinearColor::White(1.f, 1.f, 1.f);
const FLinearColor FLinearColor::Black(0.f, 0.f, 0.f);
const FLinearColor FLinearColor::Red(1.f, 0.f, 0.f);
const FLinearColor FLinearColor::Green(0.f, 1.f, 0.f);
const FLinearColor FLinearColor::Blue(0.f, 0.f, 1.f);
const FLinearColor FLinearColor::Yellow(1.f, 1.f, 0.f);
const FLinearColor FLinearColor::Gray(0.5f, 0.5f, 0.5f);
const FLinearColor FLinearColor::Transparent(0.f, 0.f, 0.f, 0.f);

// ---------------------------------------------------------------------------------------------------
// FYawBand

void FYawBand::WorkOut()
{
	// Cos, Sin and TanInner are derived from Yaw and HalfWidth, and go stale if either changes
	// afterwards.
	bWorkedOut = true;
	Cos = std::cos(FMath::DegreesToRadians(Yaw));
	Sin = std::sin(FMath::DegreesToRadians(Yaw));
	// The exact measure and these products agree to far less than the margin for yaws within a turn
	// either way and bands narrower than a right angle; anything else is left to the exact measure.
	const double Inner = HalfWidth - EdgeMarginDegrees;
	// The limit of 80 keeps the tangent well away from its pole at 90 degrees.
	const bool bSure = std::fabs(Yaw) <= 360.0 && Inner > 0.0 && Inner < 80.0;
	// A sure band has Inner above 0 and so a positive tangent, which leaves 0.0 free to mean "not
	// sure": Inner 45 stores 1, Inner 85 stores 0.
	TanInner = bSure ? std::tan(FMath::DegreesToRadians(Inner)) : 0.0;
}

// ---------------------------------------------------------------------------------------------------
// FMath

double FMath::UnwindDegreesOutside(double A)
{
	// fmod would turn an infinity into NaN; such values go back unchanged.
	if (!std::isfinite(A)) return A;
	A = std::fmod(A, 360.0);
	// fmod leaves a value strictly between -360 and 360, so one correction is enough. The result
	// lies above -180 and up to 180: 270 becomes -90, and -180 becomes 180.
	if (A > 180.0) A -= 360.0;
	else if (A <= -180.0) A += 360.0;
	return A;
}

double FMath::GetMappedRangeValueClamped(double InA, double InB, double OutA, double OutB, double V)
{
	// May be negative: with a reversed range the signs cancel, so InA 10, InB 0 and V 2.5 give an
	// Alpha of 0.75.
	const double Divisor = InB - InA;
	double Alpha;
	// An input range of no width acts as a step at InB instead of dividing by zero.
	if (Divisor == 0.0)
		Alpha = V >= InB ? 1.0 : 0.0;
	else
		Alpha = Clamp((V - InA) / Divisor, 0.0, 1.0);
	return Lerp(OutA, OutB, Alpha);
}

double FMath::FInterpTo(double Current, double Target, double DeltaTime, double Speed)
{
	// A speed of zero or less means "no smoothing" and jumps to the target.
	if (Speed <= 0.0) return Target;
	const double Dist = Target - Current;
	// The approach shortens with every call and might never arrive, so a tiny remaining distance
	// is closed at once.
	if (Dist * Dist < SmallNumber) return Target;
	// Covers a share of the remaining distance: from 0 to 10 at speed 5, a DeltaTime of 0.1 gives
	// 5. The clamp keeps a long frame from overshooting.
	return Current + Dist * Clamp(DeltaTime * Speed, 0.0, 1.0);
}

namespace
{
	// A gradient between -1 and 1 for each whole lattice point, from an integer hash.
	double LatticeGradient(int64 Point)
	{
		// Keeps the low 32 bits, which is well defined for negative points too. The same point
		// must give the same gradient, or neighbouring cells would not join.
		uint32 H = static_cast<uint32>(Point) * 0x9E3779B1u;
		H ^= H >> 15;
		H *= 0x85EBCA77u;
		H ^= H >> 13;
		// The low 16 bits run from 0 to 65535; dividing by 32767.5 maps them to 0 to 2, and the
		// subtraction centres them on 0.
		return static_cast<double>(H & 0xFFFFu) / 32767.5 - 1.0;
	}
}

double FMath::PerlinNoise1D(double Value)
{
	// Rounds down, not toward zero, so that Fraction stays between 0 and 1 for negatives: -0.25
	// gives point -1 and fraction 0.75.
	const double Floor = std::floor(Value);
	const int64 Point = static_cast<int64>(Floor);
	const double Fraction = Value - Floor;
	// The curve 6t^5 - 15t^4 + 10t^3 has zero slope and curvature at both ends, so neighbouring
	// cells join without a visible kink. It maps 0.5 to 0.5.
	const double Fade = Fraction * Fraction * Fraction * (Fraction * (Fraction * 6.0 - 15.0) + 10.0);
	// Each gradient is scaled by the signed distance from its own point, so the noise is 0 at
	// every whole Value.
	const double A = LatticeGradient(Point) * Fraction;
	const double B = LatticeGradient(Point + 1) * (Fraction - 1.0);
	// Each side contributes at most 0.5 in size: doubled, the noise spans -1 to 1.
	return Clamp(2.0 * Lerp(A, B, Fade), -1.0, 1.0);
}

double FMath::SmoothStep(double A, double B, double X)
{
	// These two tests also cover A equal to B: the result is then a step, and the division below
	// is not reached.
	if (X < A) return 0.0;
	if (X >= B) return 1.0;
	const double U = (X - A) / (B - A);
	// Flat at both ends: a quarter of the way gives 0.0625 * 2.5 = 0.15625.
	return U * U * (3.0 - 2.0 * U);
}

double FMath::FInterpConstantTo(double Current, double Target, double DeltaTime, double Speed)
{
	if (Speed <= 0.0) return Target;
	const double Step = Speed * DeltaTime;
	// Moves by at most Step in either direction: from 0 toward -10 at speed 4 for 0.5 seconds
	// gives -2. DeltaTime must not be negative, as that would swap the bounds.
	return Current + Clamp(Target - Current, -Step, Step);
}

FVector FMath::VInterpTo(const FVector& Current, const FVector& Target, double DeltaTime, double Speed)
{
	if (Speed <= 0.0) return Target;
	const FVector Dist = Target - Current;
	// Squared length against squared tolerance, which saves a square root.
	if (Dist.SizeSquared() < KindaSmallNumber * KindaSmallNumber) return Target;
	return Current + Dist * Clamp(DeltaTime * Speed, 0.0, 1.0);
}

FVector FMath::VInterpConstantTo(const FVector& Current, const FVector& Target, double DeltaTime, double Speed)
{
	if (Speed <= 0.0) return Target;
	const FVector Delta = Target - Current;
	const double Dist = Delta.Size();
	const double Step = Speed * DeltaTime;
	// Stops the last step from overshooting and keeps a zero distance out of the division below.
	if (Dist <= Step || Dist <= 0.0) return Target;
	return Current + Delta * (Step / Dist);
}

FRotator FMath::RInterpTo(const FRotator& Current, const FRotator& Target, double DeltaTime, double Speed)
{
	if (Speed <= 0.0) return Target;
	const double Alpha = Clamp(DeltaTime * Speed, 0.0, 1.0);
	// Normalising the difference picks the short way round: yaw 350 to 10 is -340, which becomes
	// +20.
	const FRotator Delta((Target - Current).GetNormalized());
	// Tested after normalising, so angles that differ by whole turns count as arrived. Target is
	// then returned as given.
	if (Delta.Equals(FRotator::ZeroRotator, KindaSmallNumber)) return Target;
	return FRotator(Current.Pitch + Delta.Pitch * Alpha, Current.Yaw + Delta.Yaw * Alpha, Current.Roll + Delta.Roll * Alpha)
		.GetNormalized();
}

// ---------------------------------------------------------------------------------------------------
// FVector, FVector2D

FVector FVector::GetSafeNormal2D(double Tolerance) const
{
	// Z takes no part. Tolerance is compared with the squared length, so 0.0001 means a length of
	// 0.01.
	const double SquareSum = SizeSquared2D();
	if (SquareSum == 1.0) return FVector(X, Y, 0);
	if (SquareSum < Tolerance) return ZeroVector;
	const double Scale = 1.0 / std::sqrt(SquareSum);
	return FVector(X * Scale, Y * Scale, 0);
}

bool FVector::Normalize(double Tolerance)
{
	const double SquareSum = SizeSquared();
	// Too short to have a direction: the vector stays as it was and the caller is told.
	if (SquareSum <= Tolerance) return false;
	*this *= 1.0 / std::sqrt(SquareSum);
	return true;
}

FRotator FVector::Rotation() const
{
	const double Yaw = FMath::RadiansToDegrees(FMath::Atan2(Y, X));
	const double Pitch = FMath::RadiansToDegrees(FMath::Atan2(Z, std::sqrt(X * X + Y * Y)));
	// A direction says nothing about roll, so it is 0. The vector (1, 0, 1) gives pitch 45 and yaw
	// 0.
	return FRotator(Pitch, Yaw, 0);
}

FRotator FVector::ToOrientationRotator() const
{
	return Rotation();
}

FString FVector::ToString() const
{
	return Printf("X=%3.3f Y=%3.3f Z=%3.3f", X, Y, Z);
}

namespace
{
	// "<Prefix>(A=1.00, C=3.00)" with the nearly-zero parts left out.
	FString CompactText(char Prefix, const char* const Labels[3], const double Values[3])
	{
		FString Text(1, Prefix);
		Text += '(';
		bool bAny = false;
		for (int32 I = 0; I < 3; ++I)
		{
			if (FMath::IsNearlyZero(Values[I], FMath::KindaSmallNumber)) continue;
			if (bAny) Text += ", ";
			Text += Printf("%s=%.2f", Labels[I], Values[I]);
			bAny = true;
		}
		// With every part near zero the text is "V(0)" or "R(0)", not empty brackets.
		if (!bAny) Text += '0';
		Text += ')';
		return Text;
	}
}

FString FVector::ToCompactString() const
{
	static const char* const Labels[3] = {"X", "Y", "Z"};
	const double Values[3] = {X, Y, Z};
	return CompactText('V', Labels, Values);
}

FString FVector2D::ToString() const
{
	return Printf("X=%3.3f Y=%3.3f", X, Y);
}

// ---------------------------------------------------------------------------------------------------
// FRotator

FVector FRotator::Vector() const
{
	const double P = FMath::DegreesToRadians(Pitch);
	const double Y = FMath::DegreesToRadians(Yaw);
	// Pitch shortens the horizontal part, down to nothing at 90 degrees. Roll is not needed, since
	// it turns about this very vector.
	const double CP = std::cos(P);
	return FVector(CP * std::cos(Y), CP * std::sin(Y), std::sin(P));
}

FVector FRotator::RotateVector(const FVector& V) const
{
	// Builds the quaternion anew on each call; to turn many vectors, keep the result of
	// Quaternion() and use that.
	return Quaternion().RotateVector(V);
}

FVector FRotator::UnrotateVector(const FVector& V) const
{
	return Quaternion().UnrotateVector(V);
}

FQuat FRotator::Quaternion() const
{
	// Roll first, then pitch, then yaw. Positive pitch lifts +X toward +Z, which is a negative turn about
	// +Y in right-handed terms; positive roll turns +Y toward -Z, a negative turn about +X.
	const FQuat QYaw(FVector(0, 0, 1), FMath::DegreesToRadians(Yaw));
	const FQuat QPitch(FVector(0, 1, 0), -FMath::DegreesToRadians(Pitch));
	const FQuat QRoll(FVector(1, 0, 0), -FMath::DegreesToRadians(Roll));
	// The rightmost factor acts first, so changing this order changes the rotation.
	return QYaw * QPitch * QRoll;
}

FString FRotator::ToString() const
{
	return Printf("P=%f Y=%f R=%f", Pitch, Yaw, Roll);
}

FString FRotator::ToCompactString() const
{
	static const char* const Labels[3] = {"P", "Y", "R"};
	const double Values[3] = {Pitch, Yaw, Roll};
	return CompactText('R', Labels, Values);
}

// ---------------------------------------------------------------------------------------------------
// FQuat

FQuat::FQuat(const FVector& Axis, double AngleRadians)
{
	const FVector N = Axis.GetSafeNormal();
	// No turn (the pitch and roll of every upright rotator): the sine of a zero is that zero, sign and
	// all, and its cosine is 1, exactly as the library would give them.
	const double Half = AngleRadians * 0.5;
	const bool bNoTurn = Half == 0.0;
	// A quaternion holds half the angle: a quarter turn about +Z gives Z and W of about 0.7071.
	const double S = bNoTurn ? Half : std::sin(Half);
	X = N.X * S;
	Y = N.Y * S;
	Z = N.Z * S;
	// An axis too short to normalise gives the identity, whatever the angle.
	W = N.IsZero() || bNoTurn ? 1.0 : std::cos(Half);
}

FQuat FQuat::operator*(const FQuat& O) const
{
	// The product applies O first and this rotation second; swapping the operands generally gives
	// another rotation.
	return FQuat(W * O.X + X * O.W + Y * O.Z - Z * O.Y,
		W * O.Y - X * O.Z + Y * O.W + Z * O.X,
		W * O.Z + X * O.Y - Y * O.X + Z * O.W,
		W * O.W - X * O.X - Y * O.Y - Z * O.Z);
}

FVector FQuat::RotateVector(const FVector& V) const
{
	// v' = v + 2w (q x v) + 2 q x (q x v)
	const FVector Q(X, Y, Z);
	// Holds the shared term 2 (q x v), so two cross products do the whole turn. The formula is
	// right only for unit length. A quarter turn about +Z takes (1, 0, 0) to T = (0, 1.414, 0),
	// and the sum is (0, 1, 0).
	const FVector T = FVector::CrossProduct(Q, V) * 2.0;
	return V + T * W + FVector::CrossProduct(Q, T);
}

FVector FQuat::UnrotateVector(const FVector& V) const
{
	return Inverse().RotateVector(V);
}

FRotator FQuat::Rotator() const
{
	// Columns of the rotation matrix: where +X, +Y and +Z end up.
	const double R00 = 1 - 2 * (Y * Y + Z * Z);
	const double R10 = 2 * (X * Y + W * Z);
	const double R20 = 2 * (X * Z - W * Y);
	const double R01 = 2 * (X * Y - W * Z);
	const double R11 = 1 - 2 * (X * X + Z * Z);
	const double R21 = 2 * (Y * Z + W * X);
	const double R22 = 1 - 2 * (X * X + Y * Y);

	const double HorizontalForward = std::sqrt(R00 * R00 + R10 * R10);
	// Unlike an arcsine, this takes an R20 that rounding has pushed slightly past 1.
	const double Pitch = FMath::RadiansToDegrees(FMath::Atan2(R20, HorizontalForward));
	if (HorizontalForward < 1.e-6)
	{
		// Looking straight up or down: yaw and roll turn about the same axis, so all of it goes to yaw.
		// With roll 0 the rotated +Y is (-sin yaw, cos yaw, 0).
		const double Yaw = FMath::RadiansToDegrees(FMath::Atan2(-R01, R11));
		return FRotator(Pitch > 0 ? 90.0 : -90.0, Yaw, 0);
	}
	const double Yaw = FMath::RadiansToDegrees(FMath::Atan2(R10, R00));
	// R21 and R22 are the heights of the turned +Y and +Z. Both carry the same positive factor,
	// the cosine of the pitch, which the arctangent cancels. The minus is there because positive
	// roll lowers +Y.
	const double Roll = FMath::RadiansToDegrees(FMath::Atan2(-R21, R22));
	return FRotator(Pitch, Yaw, Roll);
}

FQuat FQuat::Slerp(const FQuat& A, const FQuat& B, double Alpha)
{
	double Cos = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
	// The short way round: B and -B are the same rotation.
	const double Sign = Cos < 0 ? -1.0 : 1.0;
	Cos *= Sign;

	double ScaleA = 1.0 - Alpha;
	double ScaleB = Alpha;
	// For nearly equal rotations the sine goes to 0 and the division would lose its accuracy, so
	// the plain linear weights stay. The test also keeps the argument of acos below 1.
	if (Cos < 0.9999)
	{
		const double Omega = std::acos(Cos);
		const double InvSin = 1.0 / std::sin(Omega);
		// With Omega at 90 degrees and Alpha 0.5, both weights are about 0.7071, which keeps the
		// result at unit length where linear weights would not.
		ScaleA = std::sin((1.0 - Alpha) * Omega) * InvSin;
		ScaleB = std::sin(Alpha * Omega) * InvSin;
	}
	// Flipping the weight has the same effect as negating B.
	ScaleB *= Sign;
	return FQuat(ScaleA * A.X + ScaleB * B.X, ScaleA * A.Y + ScaleB * B.Y, ScaleA * A.Z + ScaleB * B.Z,
		ScaleA * A.W + ScaleB * B.W)
		.GetNormalized();
}

// ---------------------------------------------------------------------------------------------------
// FTransform

namespace
{
	// An axis scaled to nothing can't be undone; 0 maps it to 0 instead of spreading infinities.
	double SafeReciprocal(double V) { return std::fabs(V) <= FMath::SmallNumber ? 0.0 : 1.0 / V; }
	FVector SafeReciprocal(const FVector& V) { return FVector(SafeReciprocal(V.X), SafeReciprocal(V.Y), SafeReciprocal(V.Z)); }
}

FTransform::FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale)
	: Rotation(InRotation.Quaternion()), Translation(InTranslation), Scale3D(InScale)
{
}

FVector FTransform::TransformPosition(const FVector& V) const
{
	// With scale 2, yaw 90 and translation (10, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0,
	// 2, 0) and then (10, 2, 0).
	return Rotation.RotateVector(V * Scale3D) + Translation;
}

FVector FTransform::TransformVector(const FVector& V) const
{
	// Leaves out the translation, as an offset has no place of its own; its length still follows
	// the scale.
	return Rotation.RotateVector(V * Scale3D);
}

FVector FTransform::InverseTransformPosition(const FVector& V) const
{
	// Undoes TransformPosition, except that an axis with near-zero scale comes back as 0.
	return Rotation.UnrotateVector(V - Translation) * SafeReciprocal(Scale3D);
}

FTransform FTransform::operator*(const FTransform& Parent) const
{
	FTransform Result;
	// This transform acts first and Parent second. Normalising keeps rounding from building up
	// along a chain of products.
	Result.Rotation = (Parent.Rotation * Rotation).GetNormalized();
	Result.Scale3D = Parent.Scale3D * Scale3D;
	// Places this transform's origin as a point in the parent's space, just as
	// Parent.TransformPosition would.
	Result.Translation = Parent.Rotation.RotateVector(Parent.Scale3D * Translation) + Parent.Translation;
	return Result;
}

FTransform FTransform::GetRelativeTransform(const FTransform& Parent) const
{
	const FQuat InverseParent = Parent.Rotation.Inverse();
	const FVector InverseScale = SafeReciprocal(Parent.Scale3D);
	FTransform Result;
	// Inverts operator*: the result times Parent gives this transform back, rounding aside, as
	// long as no axis of the parent's scale is near zero.
	Result.Rotation = (InverseParent * Rotation).GetNormalized();
	Result.Scale3D = Scale3D * InverseScale;
	Result.Translation = InverseParent.RotateVector(Translation - Parent.Translation) * InverseScale;
	return Result;
}

bool FTransform::Equals(const FTransform& O, double Tolerance) const
{
	return Rotation.Equals(O.Rotation, Tolerance) && Translation.Equals(O.Translation, Tolerance) &&
		Scale3D.Equals(O.Scale3D, Tolerance);
}

// ---------------------------------------------------------------------------------------------------
// FBox

bool FBox::IsInside(const FVector& P) const
{
	// Strict on every side: a point on a face is outside, and a box flat along one axis contains
	// nothing.
	return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y && P.Z > Min.Z && P.Z < Max.Z;
}

bool FBox::IsInsideXY(const FVector& P) const
{
	return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y;
}

// ---------------------------------------------------------------------------------------------------
// Colours

namespace
{
	float SRGBToLinear(uint8 Byte)
	{
		// The sRGB curve is a straight line near black and a power above it; byte 128 becomes
		// about 0.216.
		const double C = Byte / 255.0;
		return static_cast<float>(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
	}

	float LinearToSRGB(float C)
	{
		C = FMath::Clamp(C, 0.f, 1.f);
		return C <= 0.0031308f ? C * 12.92f : static_cast<float>(std::pow(C, 1.0 / 2.4) * 1.055 - 0.055);
	}

	uint8 Quantise(float C)
	{
		// Scaling by just under 256 gives the 256 bytes nearly equal shares, with 1.0 still
		// landing on 255. Truncation also returns n / 255 to byte n.
		return static_cast<uint8>(FMath::Clamp(static_cast<int32>(FMath::Clamp(C, 0.f, 1.f) * 255.999f), 0, 255));
	}
}

FLinearColor FColor::ReinterpretAsLinear() const
{
	// Scales the bytes without undoing the sRGB curve, unlike the FLinearColor constructor.
	return FLinearColor(R / 255.f, G / 255.f, B / 255.f, A / 255.f);
}

// Alpha is coverage, not light, so it skips the sRGB curve; ToFColor treats it the same way.
FLinearColor::FLinearColor(const FColor& C)
	: R(SRGBToLinear(C.R)), G(SRGBToLinear(C.G)), B(SRGBToLinear(C.B)), A(C.A / 255.f)
{
}

bool FLinearColor::Equals(const FLinearColor& O, float Tolerance) const
{
	return std::fabs(R - O.R) <= Tolerance && std::fabs(G - O.G) <= Tolerance && std::fabs(B - O.B) <= Tolerance &&
		std::fabs(A - O.A) <= Tolerance;
}

FColor FLinearColor::ToFColor(bool bSRGB) const
{
	if (bSRGB) return FColor(Quantise(LinearToSRGB(R)), Quantise(LinearToSRGB(G)), Quantise(LinearToSRGB(B)), Quantise(A));
	return FColor(Quantise(R), Quantise(G), Quantise(B), Quantise(A));
}

// The result reuses the colour's fields: R holds the hue in degrees, G the saturation, B the
// value, and A is carried over.
FLinearColor FLinearColor::LinearRGBToHSV() const
{
	const float Max = std::max({R, G, B});
	const float Min = std::min({R, G, B});
	const float Range = Max - Min;
	// Stays 0 for greys, which have no hue and would divide by a zero Range.
	float Hue = 0.f;
	if (Range > 0.f)
	{
		// Blue above green makes the angle negative, so a turn is added and wrapped: (1, 0, 0.5)
		// gives -30, then 330.
		if (Max == R) Hue = std::fmod((G - B) / Range * 60.f + 360.f, 360.f);
		else if (Max == G) Hue = (B - R) / Range * 60.f + 120.f;
		else Hue = (R - G) / Range * 60.f + 240.f;
	}
	const float Saturation = Max == 0.f ? 0.f : Range / Max;
	return FLinearColor(Hue, Saturation, Max, A);
}

FLinearColor FLinearColor::HSVToLinearRGB() const
{
	const float Hue = R;
	const float Saturation = G;
	const float Value = B;
	const float HDiv60 = Hue / 60.f;
	const float HDiv60Floor = std::floor(HDiv60);
	const float Fraction = HDiv60 - HDiv60Floor;
	// In order: the highest channel, the lowest, one falling and one rising across the sixth. Hue
	// 90 at full saturation and value gives 1, 0, 0.5, 0.5, and row 1 of the table picks (0.5, 1,
	// 0).
	const float Values[4] = {Value, Value * (1.f - Saturation), Value * (1.f - Fraction * Saturation),
		Value * (1.f - (1.f - Fraction) * Saturation)};
	// Which of the four values feeds R, G and B in each sixth of the hue circle.
	static const int32 Swizzle[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
	// Hue 360 wraps to sixth 0. The remainder keeps its sign in C++, so -60 gives -1 and needs the
	// correction to 5.
	int32 Sixth = static_cast<int32>(HDiv60Floor) % 6;
	if (Sixth < 0) Sixth += 6;
	return FLinearColor(Values[Swizzle[Sixth][0]], Values[Swizzle[Sixth][1]], Values[Swizzle[Sixth][2]], A);
}

FLinearColor FLinearColor::LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Progress)
{
	const FLinearColor FromHSV = From.LinearRGBToHSV();
	const FLinearColor ToHSV = To.LinearRGBToHSV();
	float FromHue = FromHSV.R;
	float ToHue = ToHSV.R;
	// More than half the circle apart, the lower hue is raised a turn to go the short way: 350 to
	// 10 becomes 350 to 370, with 360 halfway, wrapped to 0.
	if (std::fabs(FromHue - ToHue) > 180.f)
	{
		if (ToHue > FromHue) FromHue += 360.f;
		else ToHue += 360.f;
	}
	float Hue = FMath::Lerp(FromHue, ToHue, Progress);
	Hue = std::fmod(Hue, 360.f);
	// A Progress outside 0 to 1 can carry the hue below zero.
	if (Hue < 0.f) Hue += 360.f;
	const float Saturation = FMath::Lerp(FromHSV.G, ToHSV.G, Progress);
	const float Value = FMath::Lerp(FromHSV.B, ToHSV.B, Progress);
	const float Alpha = FMath::Lerp(From.A, To.A, Progress);
	return FLinearColor(Hue, Saturation, Value, Alpha).HSVToLinearRGB();
}
