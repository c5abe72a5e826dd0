#pragma once
#include "Engine/Core/CoreTypes.h"

#include <cmath>
#include <limits>

// Whether directions lie within a band of yaws around one yaw, told without an arc tangent: the yaw's
// direction and the tangent of a slightly narrower band are worked out once, when the yaw or the band
// changes, and a test is then a few products.
struct FYawBand
{
	// Directions this close to the edge (in degrees) are left to the exact measure.
	static constexpr double EdgeMarginDegrees = 1e-6;

	// Sets the band's centre and half width (degrees) unless they are those already set.
	void Set(double InYaw, double InHalfWidthDegrees);
	// True only where fabs(UnwindDegrees(atan2(Y, X) * 180 / pi - Yaw)) < HalfWidth holds, answered
	// without the arc tangent; false also wherever that is not sure (near the edge, a direction too short
	// to measure, a band too wide or not a number), so a caller measures those the exact way.
	bool SurelyWithin(double X, double Y) const
	{
		const double Along = X * Cos + Y * Sin;
		const double Across = X * Sin - Y * Cos;
		return Along > MinAlong && std::fabs(Across) < Along * TanInner;
	}

private:
	static constexpr double MinAlong = 1e-100;
	double Yaw = std::numeric_limits<double>::quiet_NaN();
	double HalfWidth = std::numeric_limits<double>::quiet_NaN();
	double Cos = 0.0;
	double Sin = 0.0;
	// Zero where no direction is sure to be inside.
	double TanInner = 0.0;
};

