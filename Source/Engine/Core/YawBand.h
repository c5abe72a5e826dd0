#pragma once
#include "Engine/Core/CoreTypes.h"

#include <cmath>
#include <limits>

// Whether directions lie within a band of yaws around one yaw, told without an arc tangent: the yaw's
// direction and the tangent of a slightly narrower band are worked out once the same yaw and band are
// set a second time in a row, and a test is then a few products. A yaw that changes at every setting
// (a turning unit) is never worked out: its tests answer "not sure" at the cost of a comparison.
struct FYawBand
{
	// Directions this close to the edge (in degrees) are left to the exact measure.
	static constexpr double EdgeMarginDegrees = 1e-6;

	// Sets the band's centre and half width (degrees); the same ones again work the band out.
	void Set(double InYaw, double InHalfWidthDegrees)
	{
		if (InYaw == Yaw && InHalfWidthDegrees == HalfWidth)
		{
			if (!bWorkedOut) WorkOut();
			return;
		}
		Yaw = InYaw;
		HalfWidth = InHalfWidthDegrees;
		bWorkedOut = false;
		TanInner = 0.0;
	}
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
	void WorkOut();
	static constexpr double MinAlong = 1e-100;
	double Yaw = std::numeric_limits<double>::quiet_NaN();
	double HalfWidth = std::numeric_limits<double>::quiet_NaN();
	double Cos = 0.0;
	double Sin = 0.0;
	// Zero where no direction is sure to be inside (also until worked out).
	double TanInner = 0.0;
	bool bWorkedOut = false;
};

