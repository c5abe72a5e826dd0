#pragma once
// A found path: its points from start to goal (on the mesh, each with the polygon it enters), the
// polygon corridor it runs through (crowd steering follows the corridor), whether it stops short of the
// goal, and the query it came from so that a follower can ask for it again.
#include "Engine/Navigation/NavigationTypes.h"

struct FNavPathPoint
{
	FVector Location = FVector::ZeroVector;
	NavNodeRef NodeRef = INVALID_NAVNODEREF;

	FNavPathPoint() = default;
	FNavPathPoint(const FVector& InLocation, NavNodeRef InNodeRef = INVALID_NAVNODEREF) : Location(InLocation), NodeRef(InNodeRef) {}
	operator FVector() const { return Location; }
};

class FNavigationPath
{
public:
	FNavigationPath() = default;
	FNavigationPath(const TArray<FVector>& Points);

	// A path is valid when it has at least two points and has not been marked invalid.
	bool IsValid() const { return bIsReady && PathPoints.size() > 1; }
	bool IsPartial() const { return bIsPartial; }
	// A straight line from start to goal that no navigation was asked for.
	bool IsDirect() const { return bIsDirect; }

	const TArray<FNavPathPoint>& GetPathPoints() const { return PathPoints; }
	TArray<FNavPathPoint>& GetPathPoints() { return PathPoints; }
	const FVector& GetStartLocation() const;
	// In line: the follower's reach test and its target ask for it every tick.
	const FVector& GetEndLocation() const { return PathPoints.empty() ? FVector::ZeroVector : PathPoints.back().Location; }
	double GetLength() const;
	// Travel cost as the filter counts it (length times each area's cost).
	double GetCost() const { return Cost; }
	// Length of the path from the given point on.
	double GetLengthFromPosition(const FVector& Position, int32 NextPathPointIndex) const;

	const TArray<NavNodeRef>& GetPathCorridor() const { return PathCorridor; }
	TArray<NavNodeRef>& GetPathCorridor() { return PathCorridor; }

	// The query the path was found for; following it may repeat it from a new start.
	const FPathFindingQuery& GetQuery() const { return Query; }
	ANavigationData* GetNavigationDataUsed() const;
	FSharedConstNavQueryFilter GetFilter() const { return Query.QueryFilter; }

	// The navigation data's change count when the path was found; a path over tiles rebuilt since then
	// is asked for again by its follower.
	uint64 GetNavigationChangeCount() const { return NavigationChangeCount; }

	// Building the path (navigation data and tests).
	void SetQuery(const FPathFindingQuery& InQuery) { Query = InQuery; }
	void SetIsPartial(bool bPartial) { bIsPartial = bPartial; }
	void SetIsDirect(bool bDirect) { bIsDirect = bDirect; }
	void SetCost(double InCost) { Cost = InCost; }
	void SetNavigationChangeCount(uint64 Count) { NavigationChangeCount = Count; }
	void MarkReady() { bIsReady = true; }
	void Invalidate() { bIsReady = false; }
	// True when a segment of the path crosses the box in plan view.
	bool IntersectsXY(const FBox& Box) const;

private:
	TArray<FNavPathPoint> PathPoints;
	TArray<NavNodeRef> PathCorridor;
	FPathFindingQuery Query;
	double Cost = 0.0;
	uint64 NavigationChangeCount = 0;
	bool bIsReady = false;
	bool bIsPartial = false;
	bool bIsDirect = false;
};
