/*
 * Turns numbers into display text with a decimal comma, choosing the decimals from the value
 * unless the caller fixes them.
 */
#include "Korvandrel/Abilities/VornTextUtil.h"

#include "Engine/Core/StringFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
	constexpr double DecimalTolerance = 0.01;
	constexpr double EqualLevelTolerance = 1e-8;

	FString WithDecimalComma(FString Text)
	{
		std::replace(Text.begin(), Text.end(), '.', ',');
		return Text;
	}
}

FString VornTextUtil::FormatNumber(double Value)
{
	if (std::fabs(Value - std::floor(Value + 0.5)) <= DecimalTolerance) return WithDecimalComma(Printf("%.0f", Value));
	// The tolerance applies to ten times the value, so to 0.001 of the value itself: 1.4995 prints
	// as 1,5, while 1.496 falls through and prints as 1,50.
	if (std::fabs(10.0 * Value - std::floor(10.0 * Value + 0.5)) <= DecimalTolerance) return WithDecimalComma(Printf("%.1f", Value));
	return WithDecimalComma(Printf("%.2f", Value));
}

FString VornTextUtil::FormatWithPrecision(int32 Precision, double Value)
{
	if (Precision < 0) return FormatNumber(Value);
	return WithDecimalComma(Printf("%.*f", Precision, Value));
}

FString VornTextUtil::FormatLevelValues(const TArray<float>& Values, int32 Precision)
{
	if (Values.empty()) return "0";
	const float First = Values.front();
	const bool bAllEqual = std::all_of(Values.begin(), Values.end(), [First](float V) { return std::fabs(V - First) <= EqualLevelTolerance; });
	// Levels 5, 5, 5 give "5"; levels 10, 20, 30 give "10/20/30".
	if (bAllEqual) return FormatWithPrecision(Precision, First);
	FString Result;
	for (size_t Index = 0; Index < Values.size(); ++Index)
	{
		if (Index > 0) Result += "/";
		Result += FormatWithPrecision(Precision, Values[Index]);
	}
	return Result;
}
