#pragma once
// Navigation data of a world: the actor that answers navigation queries (projection onto the mesh, path
// finding, random reachable points) for agents of one shape. ARecastNavMesh is the one kind there is.
// It counts its changes and keeps the boxes of recent ones, so that path followers can tell whether
// their path runs over ground that was rebuilt.
#include "Engine/Navigation/NavigationTypes.h"
#include "Engine/World/Actor.h"

class UNavigationQueryFilter;

class ANavigationData : public AActor
{
	VORN_CLASS(ANavigationData, AActor)

public:
	ANavigationData();

	// The box a projection searches in when the caller gives no extent.
	FVector DefaultQueryExtent = FVector(50, 50, 250);
	FVector GetDefaultQueryExtent() const { return DefaultQueryExtent; }
	const FNavAgentProperties& GetAgentProperties() const { return AgentProperties; }

	// The filter of queries that name none: every area at its default cost, nothing excluded.
	virtual FSharedConstNavQueryFilter GetDefaultQueryFilter() const = 0;
	// The runtime filter of a filter class on this data (made once per class). Meta filters are resolved
	// by UNavigationQueryFilter::GetQueryFilter, which knows the querier.
	virtual FSharedConstNavQueryFilter GetQueryFilter(TSubclassOf<UNavigationQueryFilter> FilterClass) const = 0;

	// The nearest point of the mesh within Extent of Point (INVALID_NAVEXTENT: the default extent).
	// False for bad input (a NaN point, a negative or NaN extent) and when no polygon the filter may enter
	// lies in the box.
	virtual bool ProjectPoint(const FVector& Point, FNavLocation& OutLocation, const FVector& Extent,
		FSharedConstNavQueryFilter Filter = nullptr) const = 0;
	// A path for the query; an invalid path (with Fail or Error) when the start or the goal is off the
	// mesh, or when the goal cannot be reached and partial paths are not allowed.
	virtual FPathFindingResult FindPath(const FPathFindingQuery& Query) const = 0;
	// A random point that can be walked to from Origin and lies within Radius of it. False for a radius
	// that is not positive, bad input, or an origin off the mesh.
	virtual bool GetRandomReachablePointInRadius(const FVector& Origin, float Radius, FNavLocation& OutResult,
		FSharedConstNavQueryFilter Filter = nullptr) const = 0;
	// Whether the mesh has any polygon.
	virtual bool HasNavigation() const = 0;

	// Changes: every rebuild of tiles adds one, with the box it covered.
	uint64 GetChangeCount() const { return ChangeCount; }
	// True when a change made after SinceCount covers ground the path crosses (or when changes that old
	// are no longer remembered). In line up to the count: every follower asks every tick, and the mesh
	// has nearly always not changed since its path was found.
	bool DoChangesTouchPath(uint64 SinceCount, const class FNavigationPath& Path) const
	{
		return SinceCount < ChangeCount && DoChangesSinceTouchPath(SinceCount, Path);
	}

protected:
	void RecordChange(const FBox& Bounds);
	void RecordFullChange();
	// DoChangesTouchPath for a count older than the last change.
	bool DoChangesSinceTouchPath(uint64 SinceCount, const class FNavigationPath& Path) const;

	FNavAgentProperties AgentProperties;

private:
	struct FChange
	{
		uint64 Count = 0;
		FBox Bounds;
		bool bEverything = false;
	};
	static constexpr size_t MaxRememberedChanges = 64;
	TArray<FChange> RecentChanges;
	uint64 ChangeCount = 0;
};
