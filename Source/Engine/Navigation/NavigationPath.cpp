/*
 * Completes a query with a filter, measures a found path and tests it against a box in plan view.
 * Lengths are sums of distances between neighbouring points. ANavigationData runs the box test for
 * changes newer than the path, to learn whether its ground was rebuilt.
 */
#include "Engine/Navigation/NavigationPath.h"

#include "Engine/Navigation/NavigationData.h"

FPathFindingQuery::FPathFindingQuery(const UObject* InOwner, ANavigationData* InNavData, const FVector& Start, const FVector& End,
	FSharedConstNavQueryFilter InQueryFilter)
	: NavData(InNavData), QueryFilter(std::move(InQueryFilter)), StartLocation(Start), EndLocation(End), Owner(InOwner)
{
	// The default filter comes from the same data the query names; without data it stays null
	// until FindPathSync fills it in.
	if (!QueryFilter && InNavData) QueryFilter = InNavData->GetDefaultQueryFilter();
}

bool FPathFindingResult::IsPartial() const
{
	return Path && Path->IsPartial();
}

FNavigationPath::FNavigationPath(const TArray<FVector>& Points)
{
	PathPoints.reserve(Points.size());
	for (const FVector& P : Points) PathPoints.emplace_back(P);
	bIsReady = true;
}

ANavigationData* FNavigationPath::GetNavigationDataUsed() const
{
	return Query.NavData.Get();
}

const FVector& FNavigationPath::GetStartLocation() const
{
	return PathPoints.empty() ? FVector::ZeroVector : PathPoints.front().Location;
}

double FNavigationPath::GetLength() const
{
	double Length = 0.0;
	for (size_t i = 1; i < PathPoints.size(); ++i) Length += FVector::Dist(PathPoints[i - 1].Location, PathPoints[i].Location);
	return Length;
}

double FNavigationPath::GetLengthFromPosition(const FVector& Position, int32 NextPathPointIndex) const
{
	if (NextPathPointIndex < 0 || NextPathPointIndex >= static_cast<int32>(PathPoints.size())) return 0.0;
	double Length = FVector::Dist(Position, PathPoints[NextPathPointIndex].Location);
	for (size_t i = NextPathPointIndex + 1; i < PathPoints.size(); ++i) Length += FVector::Dist(PathPoints[i - 1].Location, PathPoints[i].Location);
	return Length;
}

namespace
{
	// Liang-Barsky clipping of a segment against a rectangle.
	bool SegmentIntersectsRect(double X0, double Y0, double X1, double Y1, const FBox& Box)
	{
		// T0 and T1 bound the part of the segment still inside. From (-10, 5) to (30, 5) against X
		// 0 to 20 and Y 0 to 10, the X edges give 0.25 and 0.75, and the flat Y passes because
		// both its Q are 5, so the segment crosses.
		double T0 = 0.0, T1 = 1.0;
		const double DX = X1 - X0, DY = Y1 - Y0;
		const double P[4] = {-DX, DX, -DY, DY};
		const double Q[4] = {X0 - Box.Min.X, Box.Max.X - X0, Y0 - Box.Min.Y, Box.Max.Y - Y0};
		for (int32 i = 0; i < 4; ++i)
		{
			if (P[i] == 0.0)
			{
				if (Q[i] < 0.0) return false;
				continue;
			}
			const double R = Q[i] / P[i];
			if (P[i] < 0.0)
				T0 = std::max(T0, R);
			else
				T1 = std::min(T1, R);
			if (T0 > T1) return false;
		}
		return true;
	}
}

bool FNavigationPath::IntersectsXY(const FBox& Box) const
{
	// A lone point forms no segment and is tested by itself; an empty path touches nothing.
	if (PathPoints.size() == 1) return Box.IsInsideXY(PathPoints[0].Location);
	for (size_t i = 1; i < PathPoints.size(); ++i)
	{
		const FVector& A = PathPoints[i - 1].Location;
		const FVector& B = PathPoints[i].Location;
		if (SegmentIntersectsRect(A.X, A.Y, B.X, B.Y, Box)) return true;
	}
	return false;
}
