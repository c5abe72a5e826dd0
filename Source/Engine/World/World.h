#pragma once
// A world: its actors (owned by it, kept in spawn order), its clock, its timers, its tick functions and
// its subsystems. Worlds share nothing; a client and a server in one process are two worlds.
//
// One frame, Tick(DeltaSeconds), in this order:
//   1. the clocks advance: real time always, unpaused time by the dilated delta, game time by the
//      dilated delta unless paused;
//   2. timers (skipped while paused);
//   3. actor and component ticks, tick group by tick group, and within a group in registration order;
//      while paused only tick functions with bTickEvenWhenPaused run. What runs, and in which group, is
//      what was registered and switched on when this step began; the lists by group are kept between
//      frames and made again only after a registration, a switch on or off, a change of group or a
//      compaction, so a quiet frame does not first visit every function;
//   4. tickable world subsystems;
//   5. end of frame: actors and components destroyed during the frame (they already had EndPlay at
//      Destroy) are removed from the world's lists and deleted.
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/Actor.h"
#include "Engine/World/SubsystemCollection.h"

#include <memory>

class FAudioDevice;
class FTimerManager;
class UGameInstance;
class UWorldSubsystem;
class UTickableWorldSubsystem;
struct FHitResult;
struct FOverlapResult;

struct FActorSpawnParameters
{
	AActor* Owner = nullptr;
	AActor* Instigator = nullptr;
	// Default: the actor's class gives the name "<Class>_<n>". A name already used in the world makes the
	// spawn fail.
	FName Name;
	// The caller finishes the spawn with AActor::FinishSpawning (or UWorld::FinishSpawning) after setting
	// what must be known before BeginPlay.
	bool bDeferConstruction = false;
	// Undefined takes the class default's SpawnCollisionHandlingMethod.
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
};

class UWorld : public UObject
{
	VORN_CLASS(UWorld, UObject)

public:
	UWorld();
	~UWorld() override;

	EWorldType::Type WorldType = EWorldType::None;

	// Makes and initialises a world (subsystems included). With a game instance, the world becomes its
	// current world. The caller ends it with DestroyWorld.
	static UWorld* CreateWorld(EWorldType::Type InWorldType = EWorldType::Game, UGameInstance* InGameInstance = nullptr,
		FName WorldName = NAME_None, ENetMode InNetMode = NM_Standalone);
	// Creates the world subsystems (CreateWorld does it).
	void InitWorld();
	bool IsInitialized() const { return bInitialized; }
	// EndPlay on every actor that began play, timers cleared, subsystems deinitialised, the world detached
	// from its game instance and deleted with its actors.
	void DestroyWorld(EEndPlayReason::Type Reason = EEndPlayReason::RemovedFromWorld);
	bool IsTearingDown() const { return bIsTearingDown; }
	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

	// Network mode.
	ENetMode GetNetMode() const { return NetMode; }
	void SetNetMode(ENetMode InNetMode) { NetMode = InNetMode; }
	bool IsNetMode(ENetMode Mode) const { return NetMode == Mode; }
	// Standalone, listen and dedicated servers are servers.
	bool IsServer() const { return NetMode != NM_Client; }
	bool IsClient() const { return NetMode == NM_Client; }
	bool IsDedicatedServer() const { return NetMode == NM_DedicatedServer; }
	bool IsListenServer() const { return NetMode == NM_ListenServer; }
	bool IsStandalone() const { return NetMode == NM_Standalone; }

	// Map name (without path), set by whoever loads the map.
	const FString& GetMapName() const { return MapName; }
	void SetMapName(const FString& InMapName) { MapName = InMapName; }
	// The map name without the prefix of a play-in-editor copy ("UEDPIE_0_L_Sandbox" gives "L_Sandbox").
	static FString RemovePIEPrefix(const FString& InMapName);

	// Clocks, in seconds since the world was created.
	// Game time: dilated, stopped while paused.
	double GetTimeSeconds() const { return TimeSeconds; }
	// Dilated, runs on while paused.
	double GetUnpausedTimeSeconds() const { return UnpausedTimeSeconds; }
	// Neither dilated nor paused.
	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	// The dilated length of the current (last) frame.
	float GetDeltaSeconds() const { return DeltaTimeSeconds; }
	uint64 GetFrameCounter() const { return FrameCounter; }
	void SetPaused(bool bInPaused) { bPaused = bInPaused; }
	bool IsPaused() const { return bPaused; }
	// Clamped to [0.0001, 20].
	void SetTimeDilation(float InTimeDilation);
	float GetTimeDilation() const { return TimeDilation; }

	// Runs one frame (see the top of this file).
	void Tick(float DeltaSeconds);
	bool IsInTick() const { return bInTick; }

	// Begins play: subsystems' OnWorldBeginPlay, then BeginPlay of every actor in spawn order. Actors
	// spawned afterwards begin play as soon as their spawn finishes.
	void BeginPlay();
	bool HasBegunPlay() const { return bBegunPlay; }

	// Spawning. A null, unknown, abstract or non-actor class gives null and a warning.
	AActor* SpawnActor(UClass* Class, const FTransform& Transform = FTransform::Identity,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation = FRotator::ZeroRotator,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	template <class T> T* SpawnActor(UClass* Class, const FTransform& Transform = FTransform::Identity,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return static_cast<T*>(SpawnActorChecked(Class, T::StaticClass(), Transform, SpawnParameters));
	}
	template <class T> T* SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation = FRotator::ZeroRotator,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnActor<T>(Class, FTransform(Rotation, Location), SpawnParameters);
	}
	template <class T> T* SpawnActor(const FTransform& Transform = FTransform::Identity,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnActor<T>(T::StaticClass(), Transform, SpawnParameters);
	}
	template <class T> T* SpawnActor(const FVector& Location, const FRotator& Rotation = FRotator::ZeroRotator,
		const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return SpawnActor<T>(T::StaticClass(), FTransform(Rotation, Location), SpawnParameters);
	}
	// A spawn whose BeginPlay waits for FinishSpawning.
	template <class T> T* SpawnActorDeferred(UClass* Class, const FTransform& Transform, AActor* Owner = nullptr,
		AActor* Instigator = nullptr, ESpawnActorCollisionHandlingMethod CollisionHandling = ESpawnActorCollisionHandlingMethod::Undefined)
	{
		FActorSpawnParameters Parameters;
		Parameters.Owner = Owner;
		Parameters.Instigator = Instigator;
		Parameters.SpawnCollisionHandlingOverride = CollisionHandling;
		Parameters.bDeferConstruction = true;
		return SpawnActor<T>(Class, Transform, Parameters);
	}
	void FinishSpawning(AActor* Actor, const FTransform& Transform);

	// Destroys the actor: EndPlay(Destroyed) now, removal and deletion at the end of the frame. Refused
	// (false) for a client's copy of a replicated actor unless bNetForce; true for one already destroyed.
	bool DestroyActor(AActor* Actor, bool bNetForce = false);

	// Actors in spawn order, skipping destroyed ones.
	void GetActorsOfClass(const UClass* Class, TArray<AActor*>& OutActors) const;
	template <class T> TArray<T*> GetActorsOfClass() const
	{
		TArray<AActor*> Found;
		GetActorsOfClass(T::StaticClass(), Found);
		TArray<T*> Result;
		Result.reserve(Found.size());
		for (AActor* A : Found) Result.push_back(static_cast<T*>(A));
		return Result;
	}
	int32 GetNumActors() const;
	// Raw list for iterators: holes (null) where actors were destroyed this frame.
	const TArray<AActor*>& GetActorListForIteration() const { return Actors; }
	// While iterators are alive the list is not compacted.
	void AddActorIterator() const { ++NumActorIterators; }
	void RemoveActorIterator() const { --NumActorIterators; }

	// Notifications for replication and tools; the returned id removes the handler.
	using FActorHandler = std::function<void(AActor*)>;
	int32 AddOnActorSpawnedHandler(FActorHandler Handler);
	void RemoveOnActorSpawnedHandler(int32 HandlerId);
	int32 AddOnActorDestroyedHandler(FActorHandler Handler);
	void RemoveOnActorDestroyedHandler(int32 HandlerId);

	FTimerManager& GetTimerManager() const { return *TimerManager; }

	// Collision queries, answered by the world's collision scene (Engine/Collision/CollisionScene.h).
	// Single: the first blocking hit. Multi by channel: touches up to the first blocking hit, then it;
	// multi by object type: every object met. Sweeps take the shape's rotation. Bad input (numbers that
	// are not finite, a shape without size, no object types) meets nothing.
	bool LineTraceTestByChannel(const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool LineTraceMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool LineTraceTestByObjectType(const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool LineTraceMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
		const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool SweepTestByChannel(const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
		const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
		const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool SweepMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
		ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
		const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool SweepMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
		const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool OverlapAnyTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams,
		const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool OverlapMultiByChannel(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
		const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
		const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool OverlapMultiByObjectType(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
		const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;

	// Subsystems.
	template <class T> T* GetSubsystem() const { return static_cast<T*>(Subsystems.GetSubsystemInternal(T::StaticClass())); }
	UWorldSubsystem* GetSubsystemBase(const UClass* SubsystemClass) const;
	const TArray<USubsystem*>& GetSubsystemArray() const { return Subsystems.GetSubsystems(); }

	// The device this world's sounds play through, made on first use; none on a dedicated server.
	FAudioDevice* GetAudioDevice() const;
	// The device of World's sounds, or the main device where there is no world (menus, tools).
	static FAudioDevice* GetAudioDeviceOrMain(const UWorld* World);

	// The game instance (it outlives the world); null for worlds made without one.
	UGameInstance* GetGameInstance() const;
	template <class T> T* GetGameInstance() const { return Cast<T>(GetGameInstance()); }
	void SetGameInstance(UGameInstance* InGameInstance);

	// Tick functions (actors and components register theirs).
	void RegisterTickFunction(FTickFunction* TickFunction);
	void UnregisterTickFunction(FTickFunction* TickFunction);
	int32 GetNumRegisteredTickFunctions() const;

	void BeginDestroy() override;

private:
	AActor* SpawnActorChecked(UClass* Class, const UClass* RequiredClass, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters);
	FName MakeUniqueActorName(const UClass* Class);
	void RunTickGroups(float DeltaSeconds);
	void TickSubsystems(float DeltaSeconds);
	void EndOfFrame();
	void CompactLists();
	void NotifyHandlers(const TArray<std::pair<int32, FActorHandler>>& Handlers, AActor* Actor);

	friend class AActor;
	friend struct FTickFunction;
	// Called by a registered tick function switched on or moved to another group: it has a place to take
	// in the lists.
	void OnTickFunctionChanged() { bTickBucketsDirty = true; }
	// Called by a registered tick function switched off: it only leaves its place.
	void OnTickFunctionSwitchedOff(FTickFunction* TickFunction);
	// Called by AActor::DestroyInternal once the actor has ended play.
	void RemoveDestroyedActor(AActor* Actor);
	// Called by AActor::FinishSpawning once the spawn is complete.
	void NotifyActorSpawned(AActor* Actor);
	// Called by AActor::FinishSpawning with the root placed at RootTransform (its world transform): applies
	// the actor's SpawnCollisionHandlingMethod to a root primitive that something blocks there. It may move
	// the root to a free spot nearby (RootTransform follows); false when the spawn must not go ahead.
	bool ResolveSpawnCollision(AActor* Actor, FTransform& RootTransform);

	std::unique_ptr<FTimerManager> TimerManager;
	mutable std::unique_ptr<FAudioDevice> AudioDevice;
	FSubsystemCollectionBase Subsystems;
	TWeakObjectPtr<UGameInstance> OwningGameInstance;

	TArray<AActor*> Actors;
	TSet<FName> ActorNames;
	TMap<const UClass*, int32> NameCounters;
	int32 NumActorHoles = 0;
	mutable int32 NumActorIterators = 0;

	TArray<FTickFunction*> TickFunctions;
	int32 NumTickHoles = 0;
	// The switched-on functions by tick group, in registration order, each list followed by
	// TickLookAhead empty places so that the walk fetches ahead without a bounds test; made again at the
	// start of the tick step when bTickBucketsDirty. A function unregistered or switched off meanwhile
	// leaves an empty place in its list (FTickFunction::BucketPlace), and the lists are closed up over
	// their empty places at the start of the next tick step: only a function that must take a place
	// (registered, switched on, regrouped) makes them again.
	static constexpr size_t TickLookAhead = 4;
	TArray<FTickFunction*> TickBuckets[TG_MAX];
	bool bTickBucketsDirty = true;
	bool bTickBucketsHaveHoles = false;
	void RebuildTickBuckets();
	void CloseTickBucketHoles();

	TArray<std::pair<int32, FActorHandler>> SpawnedHandlers;
	TArray<std::pair<int32, FActorHandler>> DestroyedHandlers;
	int32 NextHandlerId = 0;

	FString MapName;
	double TimeSeconds = 0.0;
	double UnpausedTimeSeconds = 0.0;
	double RealTimeSeconds = 0.0;
	float DeltaTimeSeconds = 0.f;
	float TimeDilation = 1.f;
	uint64 FrameCounter = 0;
	ENetMode NetMode = NM_Standalone;
	bool bInitialized = false;
	bool bBegunPlay = false;
	bool bPaused = false;
	bool bInTick = false;
	bool bIsTearingDown = false;
	bool bDestroyRequested = false;
	EEndPlayReason::Type PendingDestroyReason = EEndPlayReason::RemovedFromWorld;
	TArray<FName> NamesToRelease;

	// Actors of a class, kept apart (WorldActorClassLists.cpp) --------------------------------------------
public:
	// The live list of the actors that are Class or a subclass of it, in spawn order, with holes (null)
	// where actors were destroyed this frame: made the first time Class is asked for, then kept up as
	// actors spawn and go, so a walk over a rare class reads only its own actors. The list stays at one
	// address for the world's life; it may grow while it is walked.
	const TArray<AActor*>& GetActorListForIteration(const UClass* Class) const;

private:
	struct FActorClassList
	{
		const UClass* Class = nullptr;
		TArray<AActor*> Actors;
		int32 NumHoles = 0;
	};
	void AddToActorClassLists(AActor* Actor);
	void RemoveFromActorClassLists(AActor* Actor);
	void CompactActorClassLists();
	mutable TArray<std::unique_ptr<FActorClassList>> ActorClassLists;
};
