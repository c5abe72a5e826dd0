/*
 * Looks after the world's navigation mesh: obstacles cut it, area volumes paint it, and queries
 * are passed on to it. Build runs when play begins and gives the generator its settings, bounds,
 * terrain, obstacles and areas before one full rebuild. After that, spawned and destroyed actors
 * change the generator's obstacles, while Tick compares tracked components and modifier volumes
 * with what was last pushed and then rebuilds dirty tiles. Area volumes are kept here by id, so
 * they may be added before a mesh exists and are pushed when it is built.
 */
#include "Engine/Navigation/NavigationSystemV1.h"

#include "Engine/Assets/BlockingVolume.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/NavMeshBoundsVolume.h"
#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/ShapeComponent.h"
#include "Engine/Framework/Controller.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Navigation/NavArea.h"
#include "Engine/Navigation/NavModifierVolume.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationQueryFilter.h"
#include "Engine/Navigation/RecastNavMesh.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/World.h"

#include <chrono>

DEFINE_LOG_CATEGORY(LogNavigation, Log, All)

VORN_IMPLEMENT_CLASS(UNavigationSystemV1)

namespace
{
	uint64 SourceKey(const UObject* Object)
	{
		// The id fills the high half and the serial number the low half: id 5 with serial 2 gives
		// 21474836482. Objects that share an id but differ in serial get different keys.
		return (static_cast<uint64>(Object->GetUniqueID()) << 32) | Object->GetSerialNumber();
	}

	// Pawns walk on the mesh rather than shape it, unless the pawn class says it may (a structure).
	template <class T> bool PawnMayAffectNavigation(const T* Pawn)
	{
		// This has to be a template: for a pawn class without the member the requires-expression
		// is then simply false, where in plain code it would not compile.
		if constexpr (requires { Pawn->bCanAffectNavigationGeneration; })
			return Pawn->bCanAffectNavigationGeneration;
		else
			return false;
	}

	// The prism a primitive covers: a box its turned box, other shapes their bounds.
	bool VolumeOfComponent(const UPrimitiveComponent* Component, FNavConvexVolume& OutVolume)
	{
		// The box test comes first, so that a box keeps its rotation instead of falling through to
		// its wider bounds.
		if (const UBoxComponent* Box = Cast<UBoxComponent>(Component))
		{
			// The transform is rebuilt from rotation and location alone, because the extent passed
			// with it already includes the scale.
			const FTransform World = Box->GetComponentTransform();
			OutVolume = FNavConvexVolume::FromBox(FTransform(World.GetRotation(), World.GetLocation()), Box->GetScaledBoxExtent());
			return OutVolume.IsValid();
		}
		if (const UShapeComponent* Shape = Cast<UShapeComponent>(Component))
		{
			const FBox Bounds = Shape->GetBounds();
			if (!Bounds.bIsValid) return false;
			OutVolume = FNavConvexVolume::FromAABB(Bounds);
			return OutVolume.IsValid();
		}
		return false;
	}
}

UNavigationSystemV1::UNavigationSystemV1() = default;
UNavigationSystemV1::~UNavigationSystemV1() = default;

// Null without a world, and on clients, where ShouldCreateSubsystem declines; callers have to test
// the result.
UNavigationSystemV1* UNavigationSystemV1::GetCurrent(const UWorld* World)
{
	return World ? World->GetSubsystem<UNavigationSystemV1>() : nullptr;
}

UNavigationSystemV1* UNavigationSystemV1::GetNavigationSystem(const UObject* WorldContextObject)
{
	return WorldContextObject ? GetCurrent(WorldContextObject->GetWorld()) : nullptr;
}

bool UNavigationSystemV1::ShouldCreateSubsystem(UObject* Outer) const
{
	// Moves are decided on the machine with authority; a client's copy of a unit does not path.
	const UWorld* World = Cast<UWorld>(Outer);
	return Super::ShouldCreateSubsystem(Outer) && World && !World->IsClient();
}

void UNavigationSystemV1::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	UWorld* World = GetWorld();
	if (!World) return;
	// The handlers capture this, so their ids are kept for Deinitialize to remove them before the
	// system goes away.
	SpawnHandlerId = World->AddOnActorSpawnedHandler([this](AActor* Actor) { OnActorSpawned(Actor); });
	DestroyHandlerId = World->AddOnActorDestroyedHandler([this](AActor* Actor) { OnActorDestroyed(Actor); });
}

void UNavigationSystemV1::Deinitialize()
{
	if (UWorld* World = GetWorld())
	{
		if (SpawnHandlerId != INDEX_NONE) World->RemoveOnActorSpawnedHandler(SpawnHandlerId);
		if (DestroyHandlerId != INDEX_NONE) World->RemoveOnActorDestroyedHandler(DestroyHandlerId);
	}
	SpawnHandlerId = DestroyHandlerId = INDEX_NONE;
	TrackedSources.clear();
	AreaVolumes.clear();
	bBuilt = false;
	Super::Deinitialize();
}

void UNavigationSystemV1::OnWorldBeginPlay(UWorld& InWorld)
{
	Super::OnWorldBeginPlay(InWorld);
	Build();
}

ANavigationData* UNavigationSystemV1::GetDefaultNavDataInstance() const
{
	return NavData.Get();
}

ARecastNavMesh* UNavigationSystemV1::GetRecastNavMesh() const
{
	return NavData.Get();
}

ARecastNavMesh* UNavigationSystemV1::EnsureNavData()
{
	// At most one mesh is spawned while the last one lives, so a repeated Build reuses it.
	if (ARecastNavMesh* Existing = NavData.Get()) return Existing;
	UWorld* World = GetWorld();
	if (!World) return nullptr;
	FActorSpawnParameters Parameters;
	Parameters.Name = FName("RecastNavMesh-Default");
	ARecastNavMesh* Spawned = World->SpawnActor<ARecastNavMesh>(FTransform::Identity, Parameters);
	NavData = Spawned;
	// Handles belong to the generator of an earlier mesh; clearing them makes PushAreaVolume add
	// each volume anew to this one.
	if (Spawned)
		for (auto& [Id, Volume] : AreaVolumes) Volume.GeneratorHandle = INDEX_NONE;
	return Spawned;
}

void UNavigationSystemV1::Build()
{
	UWorld* World = GetWorld();
	if (!World) return;
	TArray<FBox> Bounds;
	for (ANavMeshBoundsVolume* Volume : TActorRange<ANavMeshBoundsVolume>(World)) Bounds.push_back(Volume->GetBounds());
	if (Bounds.empty())
	{
		// Worlds made by hand without a map stay quiet; a map without bounds is a mistake worth one line.
		const bool bIsMap = !World->GetMapName().empty() || ALandscape::FindLandscape(World);
		if (bIsMap && !bReportedMissingBounds)
			VORN_LOG(LogNavigation, Error, "Navigation: map %s has no NavMeshBoundsVolume; it gets no navigation mesh",
				World->GetMapName().empty() ? "(unnamed)" : World->GetMapName().c_str());
		// Set once a map has been reported, so later builds do not repeat the error.
		bReportedMissingBounds = bReportedMissingBounds || bIsMap;
		if (ARecastNavMesh* Existing = NavData.Get())
		{
			// An earlier mesh is rebuilt with no bounds rather than left standing with its old
			// tiles.
			Existing->GetGenerator().SetBounds({});
			Existing->RebuildAll();
		}
		bBuilt = false;
		return;
	}

	ARecastNavMesh* Mesh = EnsureNavData();
	if (!Mesh) return;
	const auto Start = std::chrono::steady_clock::now();
	FRecastNavMeshGenerator& Generator = Mesh->GetGenerator();
	Generator.SetSettings(Mesh->BuildSettings);
	Generator.SetBounds(Bounds);
	const ALandscape* Landscape = ALandscape::FindLandscape(World);
	Generator.SetTerrain(Landscape ? &Landscape->GetHeightField() : nullptr);
	// Obstacles and areas go in before RebuildAll, so that a single full build takes them all into
	// account.
	GatherStaticObstacles(*Mesh);
	for (auto& [Id, Volume] : AreaVolumes) PushAreaVolume(Volume);
	// Sources may have moved or changed class since the last tick; this brings their volumes up to
	// date before the build.
	UpdateTrackedSources();
	bBuilt = Mesh->RebuildAll();
	const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
	VORN_LOG(LogNavigation, Log, "Navigation: built %d tiles with %d polygons in %.1f ms", Mesh->GetNumTiles(), Mesh->GetNumPolys(), Ms);
}

bool UNavigationSystemV1::CollectObstacles(AActor* Actor, TArray<FNavConvexVolume>& OutVolumes) const
{
	// GatherStaticObstacles reuses one array for all actors, so leftovers of the previous actor
	// must go first, even when this one is turned away.
	OutVolumes.clear();
	if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) return false;
	// Blocking volumes are settled before the test below that turns other volumes away, and their
	// collision setting is not asked for.
	if (const ABlockingVolume* Blocking = Cast<ABlockingVolume>(Actor))
	{
		FNavConvexVolume Volume = FNavConvexVolume::FromBox(Blocking->GetActorTransform(), Blocking->BoxExtent);
		if (Volume.IsValid()) OutVolumes.push_back(std::move(Volume));
		return !OutVolumes.empty();
	}
	// Volumes of other kinds mark places, not solids; controllers and navigation data have no body.
	if (Actor->IsA<AVolume>() || Actor->IsA<ANavigationData>() || Actor->IsA<AController>()) return false;
	if (const APawn* Pawn = Cast<APawn>(Actor); Pawn && !PawnMayAffectNavigation(Pawn)) return false;
	if (!Actor->GetActorEnableCollision()) return false;
	for (UActorComponent* Component : Actor->GetComponents())
	{
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		if (!Primitive || !Primitive->CanEverAffectNavigation() || !Primitive->IsCollisionEnabled() || !Primitive->IsRegistered()) continue;
		bool bIsDynamic = false;
		// A tracked component paints an area through UpdateTrackedSources; taking it here too
		// would cut a hole where only a cost was wanted.
		for (const FTrackedSource& Source : TrackedSources)
			if (Source.Source.Get() == Primitive) bIsDynamic = true;
		if (bIsDynamic) continue;
		FNavConvexVolume Volume;
		if (VolumeOfComponent(Primitive, Volume)) OutVolumes.push_back(std::move(Volume));
	}
	return !OutVolumes.empty();
}

void UNavigationSystemV1::GatherStaticObstacles(ARecastNavMesh& NavMesh)
{
	FRecastNavMeshGenerator& Generator = NavMesh.GetGenerator();
	// Starts from nothing, so that actors which no longer count as obstacles do not linger from an
	// earlier build.
	Generator.ClearStaticObstacles();
	TArray<FNavConvexVolume> Volumes;
	for (AActor* Actor : TActorRange<AActor>(GetWorld()))
		if (CollectObstacles(Actor, Volumes)) Generator.SetStaticObstacles(SourceKey(Actor), Volumes);
}

void UNavigationSystemV1::OnActorSpawned(AActor* Actor)
{
	// Actors present when the map starts are gathered by the build itself.
	ARecastNavMesh* Mesh = NavData.Get();
	if (!bBuilt || !Mesh) return;
	TArray<FNavConvexVolume> Volumes;
	// Only the generator's input changes here; tiles are rebuilt later, in UpdateDirtyTiles.
	if (CollectObstacles(Actor, Volumes)) Mesh->GetGenerator().SetStaticObstacles(SourceKey(Actor), std::move(Volumes));
}

void UNavigationSystemV1::OnActorDestroyed(AActor* Actor)
{
	ARecastNavMesh* Mesh = NavData.Get();
	// When the mesh itself is destroyed there is no point in editing its own generator.
	if (!Mesh || !Actor || Actor == Mesh) return;
	Mesh->GetGenerator().RemoveStaticObstacles(SourceKey(Actor));
}

// Brings one stored volume into the generator. Without a mesh it does nothing and the handle stays
// unset, and Build pushes the volume later.
void UNavigationSystemV1::PushAreaVolume(FAreaVolume& Volume)
{
	ARecastNavMesh* Mesh = NavData.Get();
	if (!Mesh) return;
	const uint8 AreaId = Mesh->GetAreaID(Volume.AreaClass);
	FRecastNavMeshGenerator& Generator = Mesh->GetGenerator();
	// A volume with a handle is updated in place; one without, or whose handle the generator no
	// longer accepts, is added and gets a new handle.
	if (Volume.GeneratorHandle == INDEX_NONE || !Generator.UpdateArea(Volume.GeneratorHandle, Volume.Volume, AreaId))
		Volume.GeneratorHandle = Generator.AddArea(Volume.Volume, AreaId);
}

int32 UNavigationSystemV1::AddAreaVolume(const FTransform& Transform, const FVector& Extent, TSubclassOf<UNavArea> AreaClass)
{
	if (Extent.ContainsNaN() || Transform.GetLocation().ContainsNaN()) return INDEX_NONE;
	FAreaVolume Volume;
	Volume.Volume = FNavConvexVolume::FromBox(Transform, Extent);
	Volume.AreaClass = AreaClass;
	if (!Volume.Volume.IsValid()) return INDEX_NONE;
	// UpdateTrackedSources draws on the same counter, so volumes added by callers and those of
	// tracked sources share the map without clashing.
	const int32 Id = NextAreaVolumeId++;
	// Stored refers to the map's entry, not the local copy, because PushAreaVolume writes the
	// generator handle into it.
	FAreaVolume& Stored = AreaVolumes[Id] = Volume;
	PushAreaVolume(Stored);
	return Id;
}

bool UNavigationSystemV1::UpdateAreaVolume(int32 VolumeId, const FTransform& Transform, const FVector& Extent, TSubclassOf<UNavArea> AreaClass)
{
	auto It = AreaVolumes.find(VolumeId);
	if (It == AreaVolumes.end()) return false;
	// Bad input is refused before anything is touched, so the old area stays as it was.
	if (Extent.ContainsNaN() || Transform.GetLocation().ContainsNaN()) return false;
	FNavConvexVolume Volume = FNavConvexVolume::FromBox(Transform, Extent);
	if (!Volume.IsValid()) return false;
	// An unchanged volume counts as success but is not pushed, which spares the generator a
	// needless update.
	if (Volume == It->second.Volume && AreaClass.Get() == It->second.AreaClass.Get()) return true;
	It->second.Volume = std::move(Volume);
	It->second.AreaClass = AreaClass;
	PushAreaVolume(It->second);
	return true;
}

bool UNavigationSystemV1::RemoveAreaVolume(int32 VolumeId)
{
	auto It = AreaVolumes.find(VolumeId);
	if (It == AreaVolumes.end()) return false;
	// The handle is unset when the volume was added before any mesh existed; then there is nothing
	// to take out of the generator.
	if (ARecastNavMesh* Mesh = NavData.Get(); Mesh && It->second.GeneratorHandle != INDEX_NONE)
		Mesh->GetGenerator().RemoveArea(It->second.GeneratorHandle);
	AreaVolumes.erase(It);
	return true;
}

void UNavigationSystemV1::RegisterDynamicObstacle(UPrimitiveComponent* Component, TSubclassOf<UNavArea> AreaClass)
{
	if (!IsValid(Component)) return;
	// Registering a component again only changes its area class, which keeps one entry per
	// component.
	for (FTrackedSource& Source : TrackedSources)
		if (Source.Source.Get() == Component)
		{
			Source.AreaClass = AreaClass;
			UpdateTrackedSources();
			return;
		}
	FTrackedSource Source;
	Source.Source = Component;
	Source.AreaClass = AreaClass;
	// The entry must be in the list before CollectObstacles runs below, because that skips
	// components it finds there.
	TrackedSources.push_back(Source);
	// A component that was solid until now stops cutting the mesh as a static obstacle.
	if (AActor* Owner = Component->GetOwner(); Owner && bBuilt)
		if (ARecastNavMesh* Mesh = NavData.Get())
		{
			// The owner's other components may still be solid, so its obstacles are gathered again
			// under the same key; if none are left, the key is removed.
			TArray<FNavConvexVolume> Volumes;
			if (CollectObstacles(Owner, Volumes))
				Mesh->GetGenerator().SetStaticObstacles(SourceKey(Owner), std::move(Volumes));
			else
				Mesh->GetGenerator().RemoveStaticObstacles(SourceKey(Owner));
		}
	// Paints the area at once instead of waiting for the next tick.
	UpdateTrackedSources();
}

void UNavigationSystemV1::UnregisterDynamicObstacle(UPrimitiveComponent* Component)
{
	for (size_t i = 0; i < TrackedSources.size(); ++i)
		if (TrackedSources[i].Source.Get() == Component)
		{
			// The area goes first, since erasing the entry loses its id.
			if (TrackedSources[i].AreaVolumeId != INDEX_NONE) RemoveAreaVolume(TrackedSources[i].AreaVolumeId);
			TrackedSources.erase(TrackedSources.begin() + i);
			return;
		}
}

void UNavigationSystemV1::RegisterNavModifierVolume(ANavModifierVolume* Volume)
{
	if (!IsValid(Volume)) return;
	// A volume already tracked needs nothing more: UpdateTrackedSources rereads its class and
	// place.
	for (const FTrackedSource& Source : TrackedSources)
		if (Source.Source.Get() == Volume) return;
	FTrackedSource Source;
	Source.Source = Volume;
	Source.AreaClass = Volume->GetAreaClass();
	Source.bIsModifierVolume = true;
	TrackedSources.push_back(Source);
	UpdateTrackedSources();
}

void UNavigationSystemV1::UnregisterNavModifierVolume(ANavModifierVolume* Volume)
{
	for (size_t i = 0; i < TrackedSources.size(); ++i)
		if (TrackedSources[i].Source.Get() == Volume)
		{
			if (TrackedSources[i].AreaVolumeId != INDEX_NONE) RemoveAreaVolume(TrackedSources[i].AreaVolumeId);
			TrackedSources.erase(TrackedSources.begin() + i);
			return;
		}
}

// Brings the area volumes in line with the tracked sources. A vanished source is dropped, an
// inactive one loses its area but stays tracked, a new or returning one gets an area, and a
// changed one is pushed again; an unchanged one costs only the comparison.
void UNavigationSystemV1::UpdateTrackedSources()
{
	// The index advances only at the end of the body. When the second of three entries is erased,
	// the third moves into its place and is looked at next.
	for (size_t i = 0; i < TrackedSources.size();)
	{
		FTrackedSource& Source = TrackedSources[i];
		UObject* Object = Source.Source.Get();
		if (!Object)
		{
			if (Source.AreaVolumeId != INDEX_NONE) RemoveAreaVolume(Source.AreaVolumeId);
			TrackedSources.erase(TrackedSources.begin() + i);
			continue;
		}
		FNavConvexVolume Volume;
		bool bActive = false;
		if (ANavModifierVolume* Modifier = Cast<ANavModifierVolume>(Object))
		{
			// Rereading the class on each pass is what makes SetAreaClass take effect; a dynamic
			// obstacle's class changes through RegisterDynamicObstacle instead.
			Source.AreaClass = Modifier->GetAreaClass();
			Volume = FNavConvexVolume::FromBox(Modifier->GetActorTransform(), Modifier->BoxExtent);
			bActive = !Modifier->IsActorBeingDestroyed() && Volume.IsValid();
		}
		else if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Object))
		{
			// Unlike CollectObstacles this does not ask whether collision is enabled, so a dynamic
			// obstacle marks its area even with collision off.
			bActive = !Primitive->IsBeingDestroyed() && Primitive->CanEverAffectNavigation() && Primitive->IsRegistered() &&
				VolumeOfComponent(Primitive, Volume);
		}
		auto It = AreaVolumes.find(Source.AreaVolumeId);
		if (!bActive)
		{
			if (It != AreaVolumes.end()) RemoveAreaVolume(Source.AreaVolumeId);
			// With the id cleared, a source that becomes active again gets a fresh volume.
			Source.AreaVolumeId = INDEX_NONE;
		}
		else if (It == AreaVolumes.end())
		{
			Source.AreaVolumeId = NextAreaVolumeId++;
			FAreaVolume& Area = AreaVolumes[Source.AreaVolumeId];
			Area.Volume = std::move(Volume);
			Area.AreaClass = Source.AreaClass;
			PushAreaVolume(Area);
		}
		else if (It->second.Volume != Volume || It->second.AreaClass.Get() != Source.AreaClass.Get())
		{
			// Only the volume and class are replaced; the generator handle is kept, so
			// PushAreaVolume can update the area in place.
			It->second.Volume = std::move(Volume);
			It->second.AreaClass = Source.AreaClass;
			PushAreaVolume(It->second);
		}
		++i;
	}
}

void UNavigationSystemV1::Tick(float DeltaTime)
{
	Super::Tick(DeltaTime);
	// Sources come before tiles, so that tiles dirtied by a move can be rebuilt in the same tick.
	if (!TrackedSources.empty()) UpdateTrackedSources();
	UpdateDirtyTiles();
}

bool UNavigationSystemV1::HasDirtyTiles() const
{
	ARecastNavMesh* Mesh = NavData.Get();
	return Mesh && Mesh->GetGenerator().HasDirtyTiles();
}

int32 UNavigationSystemV1::UpdateDirtyTiles()
{
	ARecastNavMesh* Mesh = NavData.Get();
	if (!Mesh || !bBuilt) return 0;
	const int32 Count = Mesh->RebuildDirtyTiles();
	// Ticks that rebuild nothing leave the last count standing.
	if (Count > 0) LastRebuiltTileCount = Count;
	return Count;
}

bool UNavigationSystemV1::ProjectPointToNavigation(const FVector& Point, FNavLocation& OutLocation, const FVector& Extent,
	const ANavigationData* InNavData, FSharedConstNavQueryFilter QueryFilter) const
{
	// Data named by the caller wins over the world's own mesh; with neither, the answer is false.
	const ANavigationData* Data = InNavData ? InNavData : GetDefaultNavDataInstance();
	return Data && Data->ProjectPoint(Point, OutLocation, Extent, std::move(QueryFilter));
}

FPathFindingResult UNavigationSystemV1::FindPathSync(FPathFindingQuery Query) const
{
	// The query is taken by value, so missing data and filter are filled in without changing the
	// caller's copy.
	if (!Query.NavData.IsValid()) Query.NavData = GetDefaultNavDataInstance();
	const ANavigationData* Data = Query.NavData.Get();
	if (!Data) return FPathFindingResult(ENavigationQueryResult::Error);
	// Comes after the data is settled, because a filter's area ids hold only for the mesh it was
	// made for.
	if (!Query.QueryFilter) Query.QueryFilter = Data->GetDefaultQueryFilter();
	return Data->FindPath(Query);
}

FNavPathSharedPtr UNavigationSystemV1::FindPathToLocationSynchronously(const UObject* WorldContextObject, const FVector& PathStart,
	const FVector& PathEnd, AActor* PathfindingContext, TSubclassOf<UNavigationQueryFilter> FilterClass)
{
	const UNavigationSystemV1* NavSys = GetNavigationSystem(WorldContextObject);
	// Null comes back only without a navigation system; otherwise the caller gets a path object,
	// which may be invalid, so both the pointer and IsValid need testing.
	if (!NavSys) return nullptr;
	ANavigationData* Data = NavSys->GetDefaultNavDataInstance();
	if (!Data) return std::make_shared<FNavigationPath>();
	// The context serves both as the query's owner and as the querier by which a meta filter picks
	// its class.
	FPathFindingQuery Query(PathfindingContext, Data, PathStart, PathEnd,
		UNavigationQueryFilter::GetQueryFilter(Data, PathfindingContext, FilterClass));
	FPathFindingResult Result = NavSys->FindPathSync(Query);
	return Result.Path ? Result.Path : std::make_shared<FNavigationPath>();
}

bool UNavigationSystemV1::GetRandomReachablePointInRadius(const FVector& Origin, float Radius, FNavLocation& OutResult,
	const ANavigationData* InNavData, FSharedConstNavQueryFilter QueryFilter) const
{
	const ANavigationData* Data = InNavData ? InNavData : GetDefaultNavDataInstance();
	return Data && Data->GetRandomReachablePointInRadius(Origin, Radius, OutResult, std::move(QueryFilter));
}
