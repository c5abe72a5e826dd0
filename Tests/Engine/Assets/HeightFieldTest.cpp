// The ground's height grid asked about points that are no real place (not a number, infinite, far
// beyond any map): every answer is the height of the nearest edge, never a read outside the grid.
#include "Engine/Assets/HeightField.h"

#include <gtest/gtest.h>

#include <limits>

TEST(HeightField, PointsThatAreNoRealPlaceTakeTheNearestEdge)
{
	FHeightField Field;
	Field.Origin = FVector(-100, -100, 0);
	Field.CellSize = 100;
	Field.Columns = Field.Rows = 3;
	Field.Heights = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // row by row: the far row (Y = 100) is 7, 8, 9
	ASSERT_TRUE(Field.IsValid());
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const double Inf = std::numeric_limits<double>::infinity();
	struct FCase
	{
		double X, Y, Height;
	};
	const FCase Cases[] = {
		{0, 0, 5},
		{NaN, NaN, 1},
		{NaN, 100, 7},
		{Inf, -Inf, 3},
		{1e300, 1e300, 9},
		{-1e300, 2e12, 7},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_DOUBLE_EQ(Field.GetHeightAt(Case.X, Case.Y), Case.Height) << Case.X << ", " << Case.Y;
	}
}
