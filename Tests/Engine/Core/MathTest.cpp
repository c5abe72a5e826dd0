/*
 * Holds the math types to fixed conventions in three ways. Hand-computed cases pin down signs,
 * axes and edge values; seeded random loops check identities such as inverse and composition; and
 * the faster paths are compared with plain formulas built on the standard library. A tolerance is
 * used where rounding is expected, bit equality where a shortcut must give the identical result.
 * RandomRotator feeds several of the loops and keeps pitch within 89 degrees by default, away from
 * straight up and down, where the angles stop being unique.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Math.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Core/YawBand.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
	constexpr double Tol = 1.e-6;

	void ExpectVectorNear(const FVector& Actual, const FVector& Expected, double Tolerance = Tol)
	{
		EXPECT_TRUE(Actual.Equals(Expected, Tolerance)) << Actual.ToString() << " vs " << Expected.ToString();
	}

	FRotator RandomRotator(FRandomStream& Stream, double MaxPitch = 89.0)
	{
		// C++ leaves the order of these three draws open, so the tests must hold for any rotator
		// and not count on particular values from a seed.
		return FRotator(Stream.FRandRange(-MaxPitch, MaxPitch), Stream.FRandRange(-180.f, 180.f), Stream.FRandRange(-180.f, 180.f));
	}
}

TEST(CoreMath, RotatorAxesFollowEngineConvention)
{
	struct FCase
	{
		FRotator Rotator;
		FVector Input;
		FVector Expected;
	};
	// The constructor takes pitch, yaw, roll. In the last case pitch turns about Y and leaves (0,
	// 1, 0) alone, then yaw 90 carries it to (-1, 0, 0).
	const FCase Cases[] = {
		{FRotator(0, 90, 0), FVector(1, 0, 0), FVector(0, 1, 0)},   // yaw turns X toward Y
		{FRotator(0, 180, 0), FVector(1, 0, 0), FVector(-1, 0, 0)},
		{FRotator(90, 0, 0), FVector(1, 0, 0), FVector(0, 0, 1)},   // positive pitch points up
		{FRotator(-90, 0, 0), FVector(1, 0, 0), FVector(0, 0, -1)},
		{FRotator(0, 0, 90), FVector(0, 1, 0), FVector(0, 0, -1)},  // roll about X: right side goes down
		{FRotator(0, 0, 90), FVector(0, 0, 1), FVector(0, 1, 0)},
		{FRotator(0, 0, 90), FVector(1, 0, 0), FVector(1, 0, 0)},
		// Roll first, then pitch, then yaw: the right side of a pitched-up, yawed rotator stays level.
		{FRotator(45, 90, 0), FVector(0, 1, 0), FVector(-1, 0, 0)},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Rotator.ToString());
		// Each case runs forward, backward and through the quaternion, so the rotator and
		// quaternion code cannot drift into different sign conventions.
		ExpectVectorNear(C.Rotator.RotateVector(C.Input), C.Expected);
		ExpectVectorNear(C.Rotator.UnrotateVector(C.Expected), C.Input);
		ExpectVectorNear(C.Rotator.Quaternion().RotateVector(C.Input), C.Expected);
	}
	// Pitch 30 leaves a horizontal length of cos 30 = 0.866, which yaw 60 splits into 0.433 along
	// X and 0.75 along Y; the height is sin 30 = 0.5.
	ExpectVectorNear(FRotator(30, 60, 0).Vector(), FVector(std::cos(FMath::Pi / 6) * 0.5, std::cos(FMath::Pi / 6) * std::sqrt(3.0) / 2, 0.5));
}

TEST(CoreMath, RotatorQuaternionRoundTrips)
{
	FRandomStream Stream(7);
	for (int32 I = 0; I < 500; ++I)
	{
		const FRotator R = RandomRotator(Stream);
		SCOPED_TRACE(R.ToString());
		ExpectVectorNear(R.RotateVector(FVector::ForwardVector), R.Vector());
		const FRotator Back = R.Quaternion().Rotator();
		// The angles themselves may be compared here because the pitch limit keeps them unique.
		EXPECT_TRUE(Back.Equals(R, 1.e-6)) << Back.ToString();
		EXPECT_TRUE(Back.Quaternion().Equals(R.Quaternion(), 1.e-9));
	}
	// Straight up or down the angles are not unique; the rotation must still survive the trip.
	for (const FRotator R : {FRotator(90, 30, 20), FRotator(-90, -120, 45), FRotator(90, 0, 0)})
	{
		SCOPED_TRACE(R.ToString());
		const FRotator Back = R.Quaternion().Rotator();
		EXPECT_NEAR(Back.Pitch, R.Pitch, 1.e-6);
		// Vertical, yaw and roll turn about the same line and can be traded for each other, so
		// what the rotators do to the three axes is compared and not those two angles.
		for (const FVector& Axis : {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)})
			ExpectVectorNear(Back.RotateVector(Axis), R.RotateVector(Axis), 1.e-5);
	}
}

TEST(CoreMath, QuaternionMatchesKnownGripRotation)
{
	// The commander rifle grip: a -15 degree turn about Y applied after a fixed rotation, equal to
	// pitch -47.941, yaw 110.919, roll 159.850.
	const FQuat Fixed(-0.51698577, -0.72596413, 0.42962378, -0.14534518);
	// The axis constructor takes radians. In Turn * Fixed the right factor acts first, which
	// matches a turn applied after the fixed rotation.
	const FQuat Turn(FVector(0, 1, 0), FMath::DegreesToRadians(-15.0));
	const FQuat Expected(-0.56864005, -0.70078205, 0.35846811, -0.23885907);
	EXPECT_TRUE((Turn * Fixed).Equals(Expected, 1.e-6));
	// The angles are rounded to three decimals, an error of up to about 9e-6 radians each, so this
	// tolerance is looser than the one for the product.
	EXPECT_TRUE(FRotator(-47.941, 110.919, 159.850).Quaternion().Equals(Expected, 1.e-4));
	EXPECT_TRUE(Expected.Rotator().Equals(FRotator(-47.941, 110.919, 159.850), 1.e-3)) << Expected.Rotator().ToString();
}

TEST(CoreMath, QuaternionProductAppliesRightFactorFirst)
{
	FRandomStream Stream(11);
	for (int32 I = 0; I < 50; ++I)
	{
		const FQuat A = RandomRotator(Stream).Quaternion();
		const FQuat B = RandomRotator(Stream).Quaternion();
		const FVector V(Stream.FRandRange(-100, 100), Stream.FRandRange(-100, 100), Stream.FRandRange(-100, 100));
		ExpectVectorNear((A * B).RotateVector(V), A.RotateVector(B.RotateVector(V)), 1.e-9);
		ExpectVectorNear(A.UnrotateVector(A.RotateVector(V)), V, 1.e-9);
	}
	// The length is the square root of 8; dividing by it gives z = w = 0.7071, which is yaw 90.
	// The all-zero quaternion has no direction to keep and becomes the identity.
	const FQuat Unnormalised(0, 0, 2, 2);
	EXPECT_TRUE(Unnormalised.GetNormalized().Equals(FRotator(0, 90, 0).Quaternion()));
	EXPECT_TRUE(FQuat(0, 0, 0, 0).GetNormalized().Equals(FQuat::Identity));
}

TEST(CoreMath, SlerpTakesTheShortWayAndStaysUnit)
{
	const FQuat A = FRotator(0, 0, 0).Quaternion();
	const FQuat B = FRotator(0, 90, 0).Quaternion();
	EXPECT_TRUE(FQuat::Slerp(A, B, 0.5).Rotator().Equals(FRotator(0, 45, 0), 1.e-9));
	EXPECT_TRUE(FQuat::Slerp(A, B, 0.0).Equals(A));
	EXPECT_TRUE(FQuat::Slerp(A, B, 1.0).Equals(B));
	// -B is the same rotation; the halfway point must not swing the long way round.
	const FQuat NegB(-B.X, -B.Y, -B.Z, -B.W);
	// Without first choosing the nearer sign, halfway from A to -B would come out as yaw -135.
	EXPECT_TRUE(FQuat::Slerp(A, NegB, 0.5).Rotator().Equals(FRotator(0, 45, 0), 1.e-9));
	// From yaw 170 to yaw -170 passes through 180.
	const FQuat Mid = FQuat::Slerp(FRotator(0, 170, 0).Quaternion(), FRotator(0, -170, 0).Quaternion(), 0.5);
	EXPECT_TRUE(Mid.Rotator().Equals(FRotator(0, 180, 0), 1.e-9)) << Mid.Rotator().ToString();
	// Nearly equal inputs take the linear path and still give a unit quaternion.
	const FQuat Near = FQuat::Slerp(A, FRotator(0, 0.001, 0).Quaternion(), 0.5);
	// A halfway blend left unnormalised would miss 1 by about 1.9e-11 here, so this tolerance is
	// tight enough to catch it.
	EXPECT_NEAR(Near.X * Near.X + Near.Y * Near.Y + Near.Z * Near.Z + Near.W * Near.W, 1.0, 1.e-12);
}

TEST(CoreMath, TransformCompositionChildTimesParent)
{
	const FTransform Parent(FRotator(0, 90, 0), FVector(100, 0, 0), FVector(2, 2, 2));
	const FTransform Child(FRotator(0, 90, 0), FVector(10, 0, 0));
	const FTransform World = Child * Parent;
	// The child's origin (10, 0, 0) is scaled by 2 to (20, 0, 0), turned by yaw 90 to (0, 20, 0),
	// then moved by the parent's 100 along X.
	ExpectVectorNear(World.GetLocation(), FVector(100, 20, 0));
	EXPECT_TRUE(World.Rotator().Equals(FRotator(0, 180, 0), 1.e-9));
	ExpectVectorNear(World.GetScale3D(), FVector(2, 2, 2));

	FRandomStream Stream(3);
	for (int32 I = 0; I < 50; ++I)
	{
		// The parent's scale is the same on all axes. An uneven scale over a rotated child would
		// shear, which a rotation with a scale cannot express, and the composition check would
		// fail.
		const FTransform P(RandomRotator(Stream), FVector(Stream.FRandRange(-500, 500), Stream.FRandRange(-500, 500), 3),
			FVector(Stream.FRandRange(0.5f, 2.f)));
		const FTransform C(RandomRotator(Stream), FVector(Stream.FRandRange(-50, 50), 7, Stream.FRandRange(-50, 50)));
		const FVector Point(Stream.FRandRange(-20, 20), Stream.FRandRange(-20, 20), Stream.FRandRange(-20, 20));
		const FTransform Composed = C * P;
		ExpectVectorNear(Composed.TransformPosition(Point), P.TransformPosition(C.TransformPosition(Point)), 1.e-6);
		ExpectVectorNear(Composed.InverseTransformPosition(Composed.TransformPosition(Point)), Point, 1.e-6);
		// Taking the parent back out of the product must return the child.
		EXPECT_TRUE(Composed.GetRelativeTransform(P).Equals(C, 1.e-6));
	}
	EXPECT_TRUE(FTransform::Identity.Equals(FTransform()));
	// A direction ignores the location, and scale comes before rotation: X grows to 3 and then
	// turns onto Y. In the other order the result would be (0, 1, 0).
	ExpectVectorNear(FTransform(FRotator(0, 90, 0), FVector(5, 5, 5), FVector(3, 1, 1)).TransformVector(FVector(1, 0, 0)), FVector(0, 3, 0));
}

TEST(CoreMath, VectorHelpers)
{
	// A zero vector has no direction; the result is exactly zero, not the NaN that a division by
	// its length would give.
	EXPECT_EQ(FVector::ZeroVector.GetSafeNormal(), FVector::ZeroVector);
	ExpectVectorNear(FVector(3, 0, 4).GetSafeNormal(), FVector(0.6, 0, 0.8));
	// The 2D form leaves Z out of the length and clears it: 3 and 4 are divided by 5, and the 100
	// has no effect.
	ExpectVectorNear(FVector(3, 4, 100).GetSafeNormal2D(), FVector(0.6, 0.8, 0));
	EXPECT_EQ(FVector(0, 0, 5).GetSafeNormal2D(), FVector::ZeroVector);

	FVector Zero;
	// The in-place form reports failure through its result and leaves the vector as it was.
	EXPECT_FALSE(Zero.Normalize());
	EXPECT_EQ(Zero, FVector::ZeroVector);
	FVector Long(0, 10, 0);
	EXPECT_TRUE(Long.Normalize());
	ExpectVectorNear(Long, FVector(0, 1, 0));

	// Length 50 is cut to 10 by a factor of 0.2; length 5 is already within the limit and stays
	// unchanged.
	ExpectVectorNear(FVector(30, 40, 0).GetClampedToMaxSize(10), FVector(6, 8, 0));
	ExpectVectorNear(FVector(3, 4, 0).GetClampedToMaxSize(10), FVector(3, 4, 0));
	EXPECT_EQ(FVector(3, 4, 0).GetClampedToMaxSize(0), FVector::ZeroVector);

	// The horizontal length and the height are both the square root of 2, hence pitch 45. A
	// direction says nothing about roll, which is 0.
	EXPECT_TRUE(FVector(1, 1, std::sqrt(2.0)).Rotation().Equals(FRotator(45, 45, 0), 1.e-9));
	EXPECT_TRUE(FVector(-1, 0, 0).Rotation().Equals(FRotator(0, 180, 0), 1.e-9));
	EXPECT_TRUE(FVector(0, 0, std::nan("")).ContainsNaN());
	EXPECT_FALSE(FVector(1, 2, 3).ContainsNaN());
	// The | operator is the dot product and ^ the cross product.
	EXPECT_DOUBLE_EQ(FVector(1, 0, 0) | FVector(0.5, 7, 7), 0.5);
	EXPECT_EQ(FVector(1, 0, 0) ^ FVector(0, 1, 0), FVector(0, 0, 1));
	EXPECT_DOUBLE_EQ(FVector::Dist2D(FVector(0, 0, 100), FVector(3, 4, -100)), 5.0);
}

TEST(CoreMath, AngleAndRangeHelpers)
{
	// The result lies above -180 and up to 180 inclusive, so -180 itself becomes 180.
	const std::pair<double, double> Unwind[] = {{180, 180}, {-180, 180}, {190, -170}, {-190, 170}, {540, 180},
		{360, 0}, {-720.5, -0.5}, {45, 45}};
	for (const auto& [In, Out] : Unwind) EXPECT_NEAR(FMath::UnwindDegrees(In), Out, 1.e-9) << In;

	// The signed short way from the first angle to the second: 170 to -170 is +20, not -340.
	EXPECT_NEAR(FMath::FindDeltaAngleDegrees(170, -170), 20, 1.e-9);
	EXPECT_NEAR(FMath::FindDeltaAngleDegrees(-170, 170), -20, 1.e-9);
	// Rotators compare equal when their angles differ by whole turns.
	EXPECT_TRUE(FRotator(0, 359, 0).Equals(FRotator(0, -1, 0)));
	EXPECT_TRUE(FRotator(10, 370, -350).GetNormalized().Equals(FRotator(10, 10, 10), 1.e-9));

	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0, 10, 100, 200, 5), 150);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0, 10, 100, 200, -5), 100);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0, 10, 100, 200, 50), 200);
	// A descending input range works: (2.5 - 10) / (0 - 10) = 0.75. The empty range 5..5 in the
	// next check cannot be divided by, and a value at its end gives the upper output.
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(10, 0, 0, 1, 2.5), 0.75);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(5, 5, 0, 1, 5), 1);

	// Constant approach: 300 degrees per second for 0.1 s moves 30 and stops at the target.
	EXPECT_DOUBLE_EQ(FMath::FInterpConstantTo(0, 100, 0.1, 300), 30);
	EXPECT_DOUBLE_EQ(FMath::FInterpConstantTo(90, 100, 0.1, 300), 100);
	EXPECT_DOUBLE_EQ(FMath::FInterpConstantTo(0, -100, 0.1, 300), -30);
	// Covers the fraction time * speed of the remaining distance: 10 * 0.1 * 4 = 4. In the next
	// check that fraction is 4 and is limited to 1, so the target is not overshot.
	EXPECT_DOUBLE_EQ(FMath::FInterpTo(0, 10, 0.1, 4), 4);
	EXPECT_DOUBLE_EQ(FMath::FInterpTo(0, 10, 1, 4), 10);
	// The rotator form takes the short way too: half of the 20 degrees between 170 and -170 ends
	// at 180.
	EXPECT_TRUE(FMath::RInterpTo(FRotator(0, 170, 0), FRotator(0, -170, 0), 0.5, 1).Equals(FRotator(0, 180, 0), 1.e-9));
	// Halves round away from zero on both sides.
	EXPECT_EQ(FMath::RoundToInt(-2.5), -3);
	EXPECT_EQ(FMath::RoundToInt(2.5), 3);
}

// The clamped floor (grid and height-field cells) is the library's floor, clamped, for every value:
// fractions just either side of whole numbers of both signs, the bounds and beyond, infinities and NaN.
TEST(CoreMath, ClampedFloorIsTheFloorClamped)
{
	auto Reference = [](double V, int32 Lo, int32 Hi) {
		// Written as a negation so that NaN, which fails every comparison, also takes the lower
		// bound.
		if (!(V >= Lo)) return Lo;
		// The bound is tested before the cast, because converting a value such as 1e18 or infinity
		// to int32 is undefined.
		return V >= Hi ? Hi : static_cast<int32>(std::floor(V));
	};
	const double Inf = std::numeric_limits<double>::infinity();
	// The neighbours of whole numbers catch off-by-one results: just below -1 must floor to -2,
	// just above it to -1, and just below 3 to 2.
	std::vector<double> Values = {0.0, -0.0, 0.5, -0.5, -1.0, std::nextafter(-1.0, -2.0), std::nextafter(-1.0, 0.0), std::nextafter(3.0, 0.0), 1e-300,
		-1e-300, 536870911.5, 536870912.0, -536870912.0, -536870912.5, 1e18, -1e18, Inf, -Inf, std::nan("")};
	FRandomStream Stream(5);
	for (int32 I = 0; I < 20000; ++I)
	{
		const double Whole = Stream.RandRange(-1000, 1000);
		// Shrinking the offset by a random power of two crowds the samples around whole numbers.
		Values.push_back(Whole + (Stream.FRand() - 0.5) * std::ldexp(1.0, -Stream.RandRange(0, 52)));
	}
	// The widest bounds are 536870912 either way, so the large values in the list fall just
	// inside, on and just beyond them.
	const int32 Bounds[][2] = {{-(1 << 29), 1 << 29}, {0, 15}, {-3, 3}};
	for (const auto& [Lo, Hi] : Bounds)
		for (const double V : Values) ASSERT_EQ(FMath::FloorToIntClamped(V, Lo, Hi), Reference(V, Lo, Hi)) << V << " in " << Lo << ".." << Hi;
}

// Upright turns skip the sine, cosine and arc tangent of zero angles; what they give must be what the
// library gives to the bit, signed zeros included: rotators and quaternions with zero parts of either
// sign, seeded yaws, and parts that only look upright (a turn of half a circle about X or Y).
TEST(CoreMath, ZeroAngleConversionsMatchTheLibraryToTheBit)
{
	// Comparing bits tells 0.0 from -0.0, which == treats as equal.
	auto SameBits = [](double A, double B) { return std::memcmp(&A, &B, sizeof(double)) == 0; };
	auto AxisQuat = [](const FVector& Axis, double Angle) {
		const FVector N = Axis.GetSafeNormal();
		const double S = std::sin(Angle * 0.5);
		// A quaternion holds the half angle. With a zero axis the sine terms vanish, and w is set
		// to 1 so that the result is no rotation.
		return FQuat(N.X * S, N.Y * S, N.Z * S, N.IsZero() ? 1.0 : std::cos(Angle * 0.5));
	};
	auto LibraryQuaternion = [&](const FRotator& R) {
		// Yaw stands leftmost and so acts last. Pitch and roll are negated because a positive
		// right-handed turn about Y would point X down, while positive pitch points up.
		return AxisQuat(FVector(0, 0, 1), FMath::DegreesToRadians(R.Yaw)) * AxisQuat(FVector(0, 1, 0), -FMath::DegreesToRadians(R.Pitch))
			* AxisQuat(FVector(1, 0, 0), -FMath::DegreesToRadians(R.Roll));
	};
	auto LibraryRotator = [](const FQuat& Q) {
		// These are entries of the rotation matrix by row and column; the first column, R00, R10
		// and R20, is where the X axis ends up.
		const double R00 = 1 - 2 * (Q.Y * Q.Y + Q.Z * Q.Z), R10 = 2 * (Q.X * Q.Y + Q.W * Q.Z), R20 = 2 * (Q.X * Q.Z - Q.W * Q.Y);
		const double R01 = 2 * (Q.X * Q.Y - Q.W * Q.Z), R11 = 1 - 2 * (Q.X * Q.X + Q.Z * Q.Z);
		const double R21 = 2 * (Q.Y * Q.Z + Q.W * Q.X), R22 = 1 - 2 * (Q.X * Q.X + Q.Y * Q.Y);
		const double Forward = std::sqrt(R00 * R00 + R10 * R10);
		const double Pitch = FMath::RadiansToDegrees(std::atan2(R20, Forward));
		// Forward is the horizontal length of the turned X axis. When it nearly vanishes yaw
		// cannot be read from that axis, so roll is fixed at 0 and yaw comes from the turned Y
		// axis.
		if (Forward < 1.e-6) return FRotator(Pitch > 0 ? 90.0 : -90.0, FMath::RadiansToDegrees(std::atan2(-R01, R11)), 0);
		return FRotator(Pitch, FMath::RadiansToDegrees(std::atan2(R10, R00)), FMath::RadiansToDegrees(std::atan2(-R21, R22)));
	};
	auto ExpectSameQuat = [&](const FQuat& A, const FQuat& B) {
		EXPECT_TRUE(SameBits(A.X, B.X) && SameBits(A.Y, B.Y) && SameBits(A.Z, B.Z) && SameBits(A.W, B.W))
			<< A.X << " " << A.Y << " " << A.Z << " " << A.W << " vs " << B.X << " " << B.Y << " " << B.Z << " " << B.W;
	};
	auto ExpectSameRotator = [&](const FRotator& A, const FRotator& B) {
		EXPECT_TRUE(SameBits(A.Pitch, B.Pitch) && SameBits(A.Yaw, B.Yaw) && SameBits(A.Roll, B.Roll)) << A.ToString() << " vs " << B.ToString();
		EXPECT_EQ(std::signbit(A.Pitch), std::signbit(B.Pitch));
		EXPECT_EQ(std::signbit(A.Roll), std::signbit(B.Roll));
	};

	// 4.9e-324 is the smallest positive double: not zero as an angle in degrees, but rounded to
	// zero once converted to radians.
	std::vector<double> Yaws = {0.0, -0.0, 90.0, -90.0, 180.0, -180.0, 37.5, 1e-300, -1e-300, 4.9e-324, 359.9, 1e-9};
	FRandomStream Stream(3);
	for (int32 I = 0; I < 500; ++I) Yaws.push_back(Stream.FRandRange(-180.f, 180.f) + Stream.FRand());
	// Zero of both signs, almost zero and plainly tilted; used for pitch and roll, they give 16
	// combinations per yaw.
	const double Sides[] = {0.0, -0.0, 4.9e-324, 12.5};
	for (const double Yaw : Yaws)
		for (const double Pitch : Sides)
			for (const double Roll : Sides)
			{
				const FRotator R(Pitch, Yaw, Roll);
				SCOPED_TRACE(R.ToString());
				const FQuat Q = R.Quaternion();
				ExpectSameQuat(Q, LibraryQuaternion(R));
				ExpectSameRotator(Q.Rotator(), LibraryRotator(Q));
				// Normalising can change the last bits of the parts, so the conversion back is
				// compared for that input as well.
				ExpectSameRotator(Q.GetNormalized().Rotator(), LibraryRotator(Q.GetNormalized()));
			}
	// Zero parts whose run is not positive: half a circle about X or Y, the identity's negative, and no
	// number at all.
	const double NaN = std::nan("");
	for (const FQuat& Q : {FQuat(1, 0, 0, 0), FQuat(0, 1, 0, 0), FQuat(-1, 0, 0, 0), FQuat(0, 0, 0, -1), FQuat(0.0, -0.0, 1, 0), FQuat(-0.0, 0.0, 0, 1),
			 FQuat(0, 0, NaN, 1), FQuat(0, 0, 0, NaN), FQuat(0.6, 0.8, 0, 0)})
	{
		SCOPED_TRACE(testing::Message() << Q.X << " " << Q.Y << " " << Q.Z << " " << Q.W);
		// For (1, 0, 0, 0) roll is the arc tangent of a zero over R22 = 1 - 2 = -1, which is half
		// a circle and not 0. A zero numerator alone therefore does not allow the shortcut.
		ExpectSameRotator(Q.Rotator(), LibraryRotator(Q));
	}
	// Over a positive X a zero Y gives a zero of the same sign, but over a negative X or -0.0 it
	// gives plus or minus pi. For NaN the bit pattern is not compared, only that both results are
	// NaN.
	for (const double Y : {0.0, -0.0})
		for (const double X : {1.0, 0.0, -0.0, -1.0, 1e-310, std::numeric_limits<double>::infinity(), NaN})
			EXPECT_TRUE(SameBits(FMath::Atan2(Y, X), std::atan2(Y, X)) || (std::isnan(X) && std::isnan(FMath::Atan2(Y, X)))) << Y << " over " << X;
	ExpectSameQuat(FQuat(FVector(0, 0, 0), -0.0), AxisQuat(FVector(0, 0, 0), -0.0));
	ExpectSameQuat(FQuat(FVector(0, 0, 2), 0.0), AxisQuat(FVector(0, 0, 2), 0.0));
}

// A direction the band calls surely inside is inside by the arc tangent's measure, over seeded yaws,
// bands and directions crowded at the band's edges; and the band is sure of every direction well inside.
TEST(CoreMath, YawBandIsSureOnlyWhereTheArcTangentAgrees)
{
	constexpr double Pi = 3.14159265358979323846;
	auto Within = [](double X, double Y, double Yaw, double HalfWidth) {
		// Unwinding the difference lets a band around yaw 180 include directions just past -180.
		// The comparison is strict, so a width of zero, below zero or NaN contains nothing.
		return std::fabs(FMath::UnwindDegrees(std::atan2(Y, X) * 180.0 / Pi - Yaw)) < HalfWidth;
	};
	const double NaN = std::nan("");
	const double HalfWidths[] = {6.0, 0.5, 45.0, 79.0, 85.0, 1e-7, 0.0, -1.0, NaN};
	// At 1e-200 the squared length underflows to zero, which a test built on squares has to
	// survive.
	const double Lengths[] = {1e-3, 1.0, 50.0, 640.0, 1e6, 1e-200};
	FRandomStream Stream(11);
	int32 WellInside = 0;
	int32 SureOfWellInside = 0;
	for (int32 I = 0; I < 200000; ++I)
	{
		// RandRange includes both ends, so 8 here and 5 for the lengths are the last indices and
		// must follow any change to the arrays.
		const double HalfWidth = HalfWidths[Stream.RandRange(0, 8)];
		double Yaw = (Stream.FRand() - 0.5) * 360.0;
		// Every 50th yaw is -180, 0 or 180, where the angle wraps or changes sign. The NaN line
		// comes later and so wins when both apply, as at I = 0.
		if (I % 50 == 0) Yaw = Stream.RandRange(-1, 1) * 180.0;
		if (I % 997 == 0) Yaw = NaN;
		// Mostly near an edge, by tiny to plain amounts; else anywhere.
		double Offset = (Stream.FRand() - 0.5) * 360.0;
		if (Stream.FRand() < 0.7 && std::isfinite(HalfWidth))
			Offset = (Stream.FRand() < 0.5 ? -HalfWidth : HalfWidth) + (Stream.FRand() - 0.5) * std::ldexp(1.0, -Stream.RandRange(0, 40));
		const double Length = Lengths[Stream.RandRange(0, 5)] * (0.5 + Stream.FRand());
		const double Radians = (Yaw + Offset) * Pi / 180.0;
		const double X = Length * std::cos(Radians);
		const double Y = Length * std::sin(Radians);
		// A band is worked out only when set to the same yaw and width twice in a row.
		FYawBand Band;
		Band.Set(Yaw, HalfWidth);
		// False means not sure, not outside, so it is a valid answer for any direction.
		ASSERT_FALSE(Band.SurelyWithin(X, Y));
		Band.Set(Yaw, HalfWidth);
		const bool bSure = Band.SurelyWithin(X, Y);
		// Checked one way only: a sure answer must be right, while an unsure one may still lie
		// inside the band.
		ASSERT_TRUE(!bSure || Within(X, Y, Yaw, HalfWidth)) << "yaw " << Yaw << " band " << HalfWidth << " offset " << Offset << " length " << Length;
		// Counts the samples where an unsure answer would be too timid: a 6 degree band, at least
		// 0.1 degree from its edge, a finite yaw and no vanishing length.
		if (HalfWidth == 6.0 && Length > 1e-100 && std::isfinite(Yaw) && std::fabs(FMath::UnwindDegrees(Offset)) < 5.9)
		{
			++WellInside;
			SureOfWellInside += bSure;
		}
	}
	// Keeps the equality below from passing merely because no sample qualified.
	EXPECT_GT(WellInside, 300);
	EXPECT_EQ(SureOfWellInside, WellInside);
}

TEST(CoreMath, BoxGrowsAndTests)
{
	FBox Box;
	EXPECT_FALSE(Box.bIsValid);
	Box += FVector(1, 2, 3);
	EXPECT_TRUE(Box.bIsValid);
	EXPECT_EQ(Box.Min, FVector(1, 2, 3)); // the first point is not merged with the zero default
	Box += FVector(-1, 5, 0);
	EXPECT_EQ(Box.Min, FVector(-1, 2, 0));
	EXPECT_EQ(Box.Max, FVector(1, 5, 3));

	const FBox Cube(FVector(0, 0, 0), FVector(10, 10, 10));
	EXPECT_TRUE(Cube.IsInside(FVector(5, 5, 5)));
	// A point on the upper face is outside, although Intersect below counts boxes that only touch
	// at 10 as meeting.
	EXPECT_FALSE(Cube.IsInside(FVector(10, 5, 5)));
	EXPECT_TRUE(Cube.IsInsideXY(FVector(5, 5, 500)));
	EXPECT_TRUE(Cube.Intersect(FBox(FVector(10, 10, 10), FVector(20, 20, 20)))); // touching corners
	EXPECT_FALSE(Cube.Intersect(FBox(FVector(10.01, 0, 0), FVector(20, 20, 20))));
	// Built from a centre and half sizes: 5 plus and minus 5 spans the same 0 to 10 as the cube.
	EXPECT_EQ(FBox::BuildAABB(FVector(5, 5, 5), FVector(5)).GetCenter(), Cube.GetCenter());
}

TEST(CoreMath, ColourConversions)
{
	// Menu colours are sRGB bytes decoded with the sRGB curve.
	EXPECT_TRUE(FLinearColor(FColor(0x57, 0x43, 0x2E)).Equals(FLinearColor(0.0953f, 0.0561f, 0.0273f), 1.e-4f));
	EXPECT_TRUE(FLinearColor::FromSRGBColor(FColor(0x1E, 0x15, 0x0E, 0)).Equals(FLinearColor(0.0130f, 0.0075f, 0.0044f, 0.f), 1.e-4f));
	for (int32 Byte = 0; Byte < 256; ++Byte)
	{
		// Each colour channel follows a different pattern, so swapped channels would show, and the
		// loop passes through every byte value.
		const FColor C(static_cast<uint8>(Byte), static_cast<uint8>(255 - Byte), static_cast<uint8>(Byte / 2), static_cast<uint8>(Byte));
		EXPECT_EQ(FLinearColor(C).ToFColor(true), C) << Byte;
		// Without the curve the bytes are only scaled to 0..1 and back, so each must survive that
		// trip too.
		EXPECT_EQ(C.ReinterpretAsLinear().ToFColor(false), C) << Byte;
	}
	// Out-of-range channels are clamped, 2 to 255 and -1 to 0, and 0.5 * 255 = 127.5 becomes 127,
	// not 128.
	EXPECT_EQ(FLinearColor(0.5f, 1.f, 2.f, -1.f).ToFColor(), FColor(127, 255, 255, 0));

	// Red and white share full value and differ in saturation, 1 and 0; halfway is 0.5, which
	// gives (1, 0.5, 0.5).
	const FLinearColor Pink = FLinearColor::LerpUsingHSV(FLinearColor::Red, FLinearColor::White, 0.5f);
	EXPECT_TRUE(Pink.Equals(FLinearColor(1.f, 0.5f, 0.5f)));
	// Hue 350 to hue 10 passes through red, not through green.
	const FLinearColor From = FLinearColor(350.f, 1.f, 1.f).HSVToLinearRGB();
	const FLinearColor To = FLinearColor(10.f, 1.f, 1.f).HSVToLinearRGB();
	// A plain average of the hues would be 180; the short way round gives 0, which is red.
	EXPECT_TRUE(FLinearColor::LerpUsingHSV(From, To, 0.5f).Equals(FLinearColor::Red, 1.e-4f));
	EXPECT_TRUE(FLinearColor(0.2f, 0.55f, 0.95f).LinearRGBToHSV().HSVToLinearRGB().Equals(FLinearColor(0.2f, 0.55f, 0.95f)));
}

TEST(CoreMath, TextForms)
{
	EXPECT_EQ(FVector(1, 2.5, -3).ToString(), "X=1.000 Y=2.500 Z=-3.000");
	// The compact form leaves out components that are zero or nearly so, and writes a bare 0 when
	// none remain.
	EXPECT_EQ(FVector(1, 0, 3).ToCompactString(), "V(X=1.00, Z=3.00)");
	EXPECT_EQ(FVector(0, 0.00001, 0).ToCompactString(), "V(0)");
	EXPECT_EQ(FRotator(0, 90, 0).ToCompactString(), "R(Y=90.00)");
	EXPECT_EQ(FRotator().ToCompactString(), "R(0)");
	EXPECT_EQ(FRotator(1, 2, 3).ToString(), "P=1.000000 Y=2.000000 R=3.000000");
	EXPECT_EQ(FVector2D(1, 2).ToString(), "X=1.000 Y=2.000");
}
