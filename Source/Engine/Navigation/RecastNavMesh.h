#pragma once
// The tiled Recast navigation mesh of a world and the Detour queries over it. It keeps the area classes
// it knows (each with an area id and a polygon flag bit) and one runtime filter per filter class. Its
// generator holds the build input; the navigation system feeds it and asks for full and tile rebuilds.
#include "Engine/Navigation/NavigationData.h"
#include "Engine/Navigation/RecastNavMeshGenerator.h"

class dtNavMeshQuery;
class dtQueryFilter;
class UNavArea;

class ARecastNavMesh : public ANavigationData
{
	VORN_CLASS(ARecastNavMesh, ANavigationData)

public:
	ARecastNavMesh();
	~ARecastNavMesh() override;

	// Build settings, read at each full build.
	FRecastBuildSettings BuildSettings;

	// ANavigationData
	FSharedConstNavQueryFilter GetDefaultQueryFilter() const override;
	// The same without a copy of its handle (the crowd looks at it whenever it prepares its navigation).
	const FSharedConstNavQueryFilter& GetDefaultQueryFilterRef() const;
	FSharedConstNavQueryFilter GetQueryFilter(TSubclassOf<UNavigationQueryFilter> FilterClass) const override;
	bool ProjectPoint(const FVector& Point, FNavLocation& OutLocation, const FVector& Extent,
		FSharedConstNavQueryFilter Filter = nullptr) const override;
	FPathFindingResult FindPath(const FPathFindingQuery& Query) const override;
	bool GetRandomReachablePointInRadius(const FVector& Origin, float Radius, FNavLocation& OutResult,
		FSharedConstNavQueryFilter Filter = nullptr) const override;
	bool HasNavigation() const override;

	// Area ids: 0 is the null area (not walkable), the default area comes first; an unknown area class is
	// given the next free id. Null for an id no class has.
	uint8 GetAreaID(const UClass* AreaClass) const;
	UClass* GetAreaClass(uint8 AreaId) const;
	// The area class of the polygon under a projected location; null when there is none.
	UClass* GetAreaClassAt(const FNavLocation& Location) const;

	// Building (the navigation system drives these).
	FRecastNavMeshGenerator& GetGenerator();
	// A new mesh from the generator's input; false (and no mesh) without bounds.
	bool RebuildAll();
	// Rebuilds the tiles that changes marked; returns how many.
	int32 RebuildDirtyTiles();

	// Counts full builds; a new build makes a new mesh that queries made for the old one must not use.
	uint32 GetBuildGeneration() const { return BuildGeneration; }
	int32 GetNumTiles() const;
	int32 GetNumPolys() const;

	// The node pool of the first try of a path search: most searches open a handful of polygons, and
	// Detour clears the whole pool's hash before each one. A search that runs out of nodes there is made
	// again on the full pool.
	static constexpr int32 ShortSearchNodes = 256;

	// For the crowd, which runs its own queries on the same mesh.
	class dtNavMesh* GetDetourNavMesh() const { return NavMesh.get(); }
	dtNavMeshQuery* GetDetourQuery() const { return Query.get(); }

private:
	struct FQueryDeleter
	{
		void operator()(dtNavMeshQuery* Q) const;
	};

	void RegisterArea(UClass* AreaClass) const;
	std::shared_ptr<FNavigationQueryFilter> MakeFilter(UClass* FilterClass) const;
	// Detour's path search from StartRef to EndRef, its status returned: on the short pool first, and on the
	// full one when the short pool ran out (a search that never runs out opens the same nodes in the same
	// order on either).
	uint32 SearchPath(uint32 StartRef, uint32 EndRef, const float* StartPoint, const float* EndPoint, const dtQueryFilter* Filter,
		uint32* OutPolys, int32& OutCount, int32 MaxPolys) const;
	bool FindEndPoly(const FVector& End, const FSharedConstNavQueryFilter& Filter, bool bRequireNavigable, uint64& OutRef, float* OutPoint) const;
	// Detour's nearest polygon in the box (false without one), with the last answer found kept.
	bool FindNearestPoly(const float* Center, const float* HalfExtents, const dtQueryFilter* Filter, uint64& OutRef, float* OutPoint) const;

	// The last nearest polygon found: a mover that has just projected its goal and the path search that
	// follows ask the same question, or ask it again about the point found. The answer stands while the
	// mesh's change count is the one it was found for, for a filter that IsAnswerFor accepts, and for the
	// box it was found for or (where the point lies over its polygon) any box centred on its point.
	struct FNearestAnswer
	{
		float Center[3] = {};
		float HalfExtents[3] = {};
		uint16 IncludeFlags = 0;
		uint16 ExcludeFlags = 0;
		uint64 ChangeCount = 0;
		uint64 Ref = 0;
		float Point[3] = {};
		// The point is the polygon's own, straight below or above the centre asked.
		bool bOverPoly = false;
		bool bValid = false;
	};

	// Whether the last answer found answers the box about Center for Filter; one found to answer it from
	// its point is kept for that box.
	bool IsLastAnswerFor(const float* Center, const float* HalfExtents, const dtQueryFilter& Filter) const;
	// The answer's own filter flags, or flags that pass no polygon the answer's did not, and the answer's.
	bool IsAnswerFor(const FNearestAnswer& Answer, const dtQueryFilter& Filter) const;

	FDetourNavMeshPtr NavMesh;
	std::unique_ptr<dtNavMeshQuery, FQueryDeleter> Query;
	// The same mesh with a pool of ShortSearchNodes, used only by SearchPath.
	std::unique_ptr<dtNavMeshQuery, FQueryDeleter> ShortQuery;
	std::unique_ptr<FRecastNavMeshGenerator> Generator;
	mutable TArray<UClass*> AreaClasses; // index = area id; [0] is the null area
	mutable TMap<const UClass*, std::shared_ptr<FNavigationQueryFilter>> FilterCache;
	mutable FSharedConstNavQueryFilter DefaultFilter;
	mutable FNearestAnswer LastNearest;
	uint32 BuildGeneration = 0;
};
