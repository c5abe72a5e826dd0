#pragma once
// The number formats of every tooltip, stats line and recap text: a decimal comma and the fewest
// decimals that show the number, and per-level values joined with "/" unless every level is equal.
#include "Engine/Core/CoreTypes.h"

namespace VornTextUtil
{
	// No decimals when within 0.01 of a whole number, else one when within 0.01 of a tenth, else two.
	FString FormatNumber(double Value);
	// Precision below 0: FormatNumber; else exactly Precision decimals. Always with a decimal comma.
	FString FormatWithPrecision(int32 Precision, double Value);
	// "0" for no values; one value when all levels are equal (within 1e-8); else every level with "/".
	FString FormatLevelValues(const TArray<float>& Values, int32 Precision);
}
