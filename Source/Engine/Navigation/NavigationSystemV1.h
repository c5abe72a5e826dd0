#pragma once
// The navigation system of a world (servers and standalone games; clients navigate nothing). When the
// world begins play it builds a tiled navigation mesh inside the map's navigation bounds volumes from the
// terrain and the solid things that affect navigation (blocking volumes, and primitive shapes flagged to
// affect navigation on actors that are not pawns). It answers projection, path and random-point queries,
// keeps runtime area volumes and dynamic obstacles (both paint an area class on the ground they cover)
// and rebuilds only the tiles they touch, once per frame.
#include "Engine/Navigation/NavigationTypes.h"
#include "Engine/Navigation/RecastNavMeshGenerator.h"
#include "Engine/World/TickableWorldSubsystem.h"

class AActor;
class ANavigationData;
class ARecastNavMesh;
class ANavModifierVolume;
class UNavArea;
class UNavigationQueryFilter;
class UPrimitiveComponent;

class UNavigationSystemV1 : public UTickableWorldSubsystem
{
	VORN_CLASS(UNavigationSystemV1, UTickableWorldSubsystem)

public:
	UNavigationSystemV1();
	~UNavigationSystemV1() override;

	static UNavigationSystemV1* GetCurrent(const UWorld* World);
	template <class T> static T* GetCurrent(const UWorld* World) { return Cast<T>(GetCurrent(World)); }
	static UNavigationSystemV1* GetNavigationSystem(const UObject* WorldContextObject);

	// USubsystem
	bool ShouldCreateSubsystem(UObject* Outer) const override;
	void Initialize(FSubsystemCollectionBase& Collection) override;
	void Deinitialize() override;
	void OnWorldBeginPlay(UWorld& InWorld) override;
	void Tick(float DeltaTime) override;

	// The navigation data queries use when they name none; null while there is no mesh.
	ANavigationData* GetDefaultNavDataInstance() const;
	ANavigationData* GetMainNavData() const { return GetDefaultNavDataInstance(); }
	ARecastNavMesh* GetRecastNavMesh() const;

	// Queries. A null navigation data means the default one, a null filter its default filter.
	bool ProjectPointToNavigation(const FVector& Point, FNavLocation& OutLocation, const FVector& Extent = INVALID_NAVEXTENT,
		const ANavigationData* NavData = nullptr, FSharedConstNavQueryFilter QueryFilter = nullptr) const;
	// On the default navigation data with a filter.
	bool ProjectPointToNavigation(const FVector& Point, FNavLocation& OutLocation, const FVector& Extent,
		FSharedConstNavQueryFilter QueryFilter) const
	{
		return ProjectPointToNavigation(Point, OutLocation, Extent, nullptr, std::move(QueryFilter));
	}
	// A query without navigation data is asked of the default one.
	FPathFindingResult FindPathSync(FPathFindingQuery Query) const;
	// A path between two points for the context (a controller or a pawn: meta filters pick by it), or null
	// without a navigation system. The path may be invalid or partial; callers check both.
	static FNavPathSharedPtr FindPathToLocationSynchronously(const UObject* WorldContextObject, const FVector& PathStart,
		const FVector& PathEnd, AActor* PathfindingContext = nullptr, TSubclassOf<UNavigationQueryFilter> FilterClass = {});
	bool GetRandomReachablePointInRadius(const FVector& Origin, float Radius, FNavLocation& OutResult,
		const ANavigationData* NavData = nullptr, FSharedConstNavQueryFilter QueryFilter = nullptr) const;

	// Runtime area volumes: a box (half size Extent placed with Transform) painted with an area class. The
	// tiles they touch are rebuilt at the next tick (or UpdateDirtyTiles). Ids are positive; INDEX_NONE
	// for an empty box.
	int32 AddAreaVolume(const FTransform& Transform, const FVector& Extent, TSubclassOf<UNavArea> AreaClass);
	bool UpdateAreaVolume(int32 VolumeId, const FTransform& Transform, const FVector& Extent, TSubclassOf<UNavArea> AreaClass);
	bool RemoveAreaVolume(int32 VolumeId);
	int32 GetNumAreaVolumes() const { return static_cast<int32>(AreaVolumes.size()); }

	// A component that marks its area class on the ground under it while it exists, affects navigation
	// and keeps its place (a box marks its turned box, other shapes their bounds). It is followed every
	// tick: moves rebuild the tiles, switching its navigation effect off or destroying it removes the mark.
	void RegisterDynamicObstacle(UPrimitiveComponent* Component, TSubclassOf<UNavArea> AreaClass);
	void UnregisterDynamicObstacle(UPrimitiveComponent* Component);
	// Modifier volumes register themselves at BeginPlay and leave at EndPlay.
	void RegisterNavModifierVolume(ANavModifierVolume* Volume);
	void UnregisterNavModifierVolume(ANavModifierVolume* Volume);

	// Builds the whole mesh again from the world as it is now (bounds, terrain, obstacles, areas).
	void Build();
	// Rebuilds the tiles that changes since the last tick touched; returns how many.
	int32 UpdateDirtyTiles();
	bool HasDirtyTiles() const;
	int32 GetLastRebuiltTileCount() const { return LastRebuiltTileCount; }
	bool IsNavigationBuilt() const { return bBuilt; }

private:
	struct FAreaVolume
	{
		FNavConvexVolume Volume;
		TSubclassOf<UNavArea> AreaClass;
		// The generator's handle once the volume reached the mesh.
		int32 GeneratorHandle = INDEX_NONE;
	};
	// A dynamic obstacle component or a modifier volume, and the area volume it keeps.
	struct FTrackedSource
	{
		FWeakObjectPtr Source;
		TSubclassOf<UNavArea> AreaClass;
		int32 AreaVolumeId = INDEX_NONE;
		bool bIsModifierVolume = false;
	};

	ARecastNavMesh* EnsureNavData();
	void GatherStaticObstacles(ARecastNavMesh& NavMesh);
	bool CollectObstacles(AActor* Actor, TArray<FNavConvexVolume>& OutVolumes) const;
	void OnActorSpawned(AActor* Actor);
	void OnActorDestroyed(AActor* Actor);
	void UpdateTrackedSources();
	void PushAreaVolume(FAreaVolume& Volume);

	TWeakObjectPtr<ARecastNavMesh> NavData;
	TSortedMap<int32, FAreaVolume> AreaVolumes;
	TArray<FTrackedSource> TrackedSources;
	int32 NextAreaVolumeId = 1;
	int32 SpawnHandlerId = INDEX_NONE;
	int32 DestroyHandlerId = INDEX_NONE;
	int32 LastRebuiltTileCount = 0;
	bool bBuilt = false;
	bool bReportedMissingBounds = false;
};
