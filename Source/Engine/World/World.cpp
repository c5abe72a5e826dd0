#include "Engine/World/World.h"

#include "Engine/Audio/AudioDevice.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Prefetch.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/Actor.h"
#include "Engine/World/ActorComponent.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/TickableWorldSubsystem.h"
#include "Engine/World/TimerManager.h"
#include "Engine/World/WorldSubsystem.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UWorld)

namespace
{
	// Frame times arrive as floats; an interval that is due within this much counts as due.
	constexpr double TickTolerance = 1.e-6;

	// The two kinds of tick function, run in line in the world's walk.

	// Asks the cache for what the coming run reads first. The walk calls it a couple of functions ahead,
	// so that it does not wait on memory spread over many objects; it changes nothing.
	void PrefetchTickTarget(const FTickFunction& Function)
	{
		if (Function.GetTargetKind() == FTickFunction::ETarget::Actor)
		{
			if (const AActor* Actor = static_cast<const FActorTickFunction&>(Function).Target) Actor->PrefetchForTick();
		}
		else if (const UActorComponent* Component = static_cast<const FActorComponentTickFunction&>(Function).Target)
			Component->PrefetchForTick();
	}

	// Whether the target wants this frame's tick at all; a function that is not ready neither runs nor
	// counts down its interval.
	bool IsTickTargetReady(const FTickFunction& Function)
	{
		if (Function.GetTargetKind() == FTickFunction::ETarget::Actor) return true;
		const UActorComponent* Component = static_cast<const FActorComponentTickFunction&>(Function).Target;
		return Component && Component->IsRegistered() && Component->IsActive() && !Component->IsBeingDestroyed();
	}

	// Run right after IsTickTargetReady said yes.
	void TickTarget(FTickFunction& Function, float DeltaTime, ELevelTick TickType)
	{
		if (Function.GetTargetKind() == FTickFunction::ETarget::Actor)
		{
			FActorTickFunction& ActorTick = static_cast<FActorTickFunction&>(Function);
			if (IsValid(ActorTick.Target)) ActorTick.Target->TickActor(DeltaTime, TickType, ActorTick);
			return;
		}
		// IsTickTargetReady found the target.
		FActorComponentTickFunction& ComponentTick = static_cast<FActorComponentTickFunction&>(Function);
		ComponentTick.Target->TickComponent(DeltaTime, TickType, &ComponentTick);
	}
}

UWorld::UWorld() : TimerManager(std::make_unique<FTimerManager>()), Subsystems(UWorldSubsystem::StaticClass()) {}

FAudioDevice* UWorld::GetAudioDevice() const
{
	if (IsDedicatedServer()) return nullptr;
	if (!AudioDevice) AudioDevice = std::make_unique<FAudioDevice>();
	return AudioDevice.get();
}

FAudioDevice* UWorld::GetAudioDeviceOrMain(const UWorld* World)
{
	return World ? World->GetAudioDevice() : &FAudioDevice::GetMainAudioDevice();
}

UWorld::~UWorld()
{
	for (FTickFunction* F : TickFunctions)
	{
		if (!F) continue;
		F->RegisteredWorld = nullptr;
		F->SlotIndex = INDEX_NONE;
		F->BucketPlace = nullptr;
		F->bTickEnabled = false;
	}
}

UWorld* UWorld::CreateWorld(EWorldType::Type InWorldType, UGameInstance* InGameInstance, FName WorldName, ENetMode InNetMode)
{
	UWorld* World = NewObject<UWorld>(nullptr, nullptr, WorldName.IsNone() ? FName("World") : WorldName);
	if (!World) return nullptr;
	World->WorldType = InWorldType;
	World->NetMode = InNetMode;
	if (InGameInstance) World->SetGameInstance(InGameInstance);
	World->InitWorld();
	return World;
}

void UWorld::InitWorld()
{
	if (bInitialized || IsTemplate()) return;
	bInitialized = true;
	Subsystems.Initialize(this);
	for (USubsystem* S : Subsystems.GetSubsystems())
		if (UWorldSubsystem* WS = Cast<UWorldSubsystem>(S)) WS->PostInitialize();
}

void UWorld::DestroyWorld(EEndPlayReason::Type Reason)
{
	if (bIsTearingDown) return;
	if (bInTick)
	{
		// Ending a world from inside its own frame waits for the frame to finish.
		bDestroyRequested = true;
		PendingDestroyReason = Reason;
		return;
	}
	bIsTearingDown = true;

	const TArray<AActor*> Snapshot = Actors;
	for (AActor* Actor : Snapshot)
		if (Actor && !Actor->IsActorBeingDestroyed()) Actor->RouteEndPlay(Reason);
	for (AActor* Actor : Snapshot)
		if (Actor && !Actor->IsActorBeingDestroyed()) Actor->UnregisterAllComponents();
	TimerManager->ClearAllTimers();
	Subsystems.Deinitialize();

	if (UGameInstance* Instance = OwningGameInstance.Get()) Instance->ClearWorld(this);
	OwningGameInstance.Reset();
	for (FTickFunction* F : TickFunctions)
	{
		if (!F) continue;
		F->RegisteredWorld = nullptr;
		F->SlotIndex = INDEX_NONE;
		F->BucketPlace = nullptr;
		F->bTickEnabled = false;
	}
	TickFunctions.clear();
	for (TArray<FTickFunction*>& Bucket : TickBuckets) Bucket.clear();
	bTickBucketsDirty = true;
	Actors.clear();
	ActorClassLists.clear();
	ActorNames.clear();

	// Marking the world marks the actors and components it owns.
	MarkAsGarbage();
	// The world and everything it owns go now; nothing of this object may be touched after this line.
	FUObjectArray::CollectGarbage();
}

void UWorld::BeginDestroy()
{
	Super::BeginDestroy();
	if (UGameInstance* Instance = OwningGameInstance.Get()) Instance->ClearWorld(this);
}

// Clock and frame ----------------------------------------------------------------------------------------

void UWorld::SetTimeDilation(float InTimeDilation)
{
	TimeDilation = FMath::Clamp(InTimeDilation, 0.0001f, 20.f);
}

void UWorld::Tick(float DeltaSeconds)
{
	if (bInTick || bIsTearingDown) return;
	bInTick = true;
	const float Delta = std::max(0.f, DeltaSeconds);
	++FrameCounter;
	RealTimeSeconds += Delta;
	const float Dilated = Delta * TimeDilation;
	DeltaTimeSeconds = Dilated;
	UnpausedTimeSeconds += Dilated;
	if (!bPaused)
	{
		TimeSeconds += Dilated;
		TimerManager->Tick(Dilated);
	}
	RunTickGroups(Dilated);
	TickSubsystems(Dilated);
	bInTick = false;
	EndOfFrame();
	if (bDestroyRequested) DestroyWorld(PendingDestroyReason);
}

void UWorld::RebuildTickBuckets()
{
	bTickBucketsDirty = false;
	for (TArray<FTickFunction*>& Bucket : TickBuckets) Bucket.clear();
	for (FTickFunction* F : TickFunctions)
	{
		if (!F) continue;
		F->BucketPlace = nullptr;
		if (F->bTickEnabled) TickBuckets[std::min<int32>(F->TickGroup, TG_MAX - 1)].push_back(F);
	}
	// The places are taken once the lists no longer grow.
	for (TArray<FTickFunction*>& Bucket : TickBuckets)
	{
		const size_t Count = Bucket.size();
		Bucket.resize(Count + TickLookAhead, nullptr);
		for (size_t Position = 0; Position < Count; ++Position) Bucket[Position]->BucketPlace = &Bucket[Position];
	}
}

void UWorld::CloseTickBucketHoles()
{
	bTickBucketsHaveHoles = false;
	// The functions left keep their order, which is the order a rebuild would file them in: a list
	// changes between rebuilds only by losing functions.
	for (TArray<FTickFunction*>& Bucket : TickBuckets)
	{
		const size_t Count = Bucket.size() - TickLookAhead;
		size_t Kept = 0;
		for (size_t Position = 0; Position < Count; ++Position)
		{
			FTickFunction* F = Bucket[Position];
			if (!F) continue;
			if (Kept != Position)
			{
				Bucket[Kept] = F;
				F->BucketPlace = &Bucket[Kept];
			}
			++Kept;
		}
		if (Kept == Count) continue;
		// Within the list's room: no place that is kept moves in memory.
		Bucket.resize(Kept);
		Bucket.resize(Kept + TickLookAhead, nullptr);
	}
}

void UWorld::OnTickFunctionSwitchedOff(FTickFunction* TickFunction)
{
	if (!TickFunction->BucketPlace) return;
	*TickFunction->BucketPlace = nullptr;
	TickFunction->BucketPlace = nullptr;
	bTickBucketsHaveHoles = true;
}

void UWorld::RunTickGroups(float DeltaSeconds)
{
	if (bTickBucketsDirty)
	{
		RebuildTickBuckets();
		bTickBucketsHaveHoles = false;
	}
	else if (bTickBucketsHaveHoles)
		CloseTickBucketHoles();

	const bool bPausedFrame = bPaused;
	const ELevelTick TickType = bPausedFrame ? LEVELTICK_PauseTick : LEVELTICK_All;
	for (int32 Group = 0; Group < TG_MAX; ++Group)
	{
		// Functions registered or switched on from here on wait for the next frame: they make the lists
		// again, never this walk's, which only ever sees a place emptied.
		FTickFunction* const* const Bucket = TickBuckets[Group].data();
		const size_t BucketSize = TickBuckets[Group].size() - TickLookAhead;
		for (size_t Position = 0; Position < BucketSize; ++Position)
		{
			// The functions live inside their actors and components, spread over memory, so the walk
			// fetches ahead in two stages while this one runs: four places ahead the function itself
			// (its owner's header and state flags, which IsTickTargetReady reads, lie within a line either
			// side of it), two places ahead what its target's tick reads first, found through the
			// function fetched two runs before. The empty places after the list end both.
			if (const FTickFunction* Ahead = Bucket[Position + 4])
			{
				const char* Line = reinterpret_cast<const char*>(Ahead);
				FPrefetch::Line(Line - FPrefetch::LineBytes);
				FPrefetch::Span<3 * FPrefetch::LineBytes>(Line);
			}
			if (const FTickFunction* Ahead = Bucket[Position + 2]) PrefetchTickTarget(*Ahead);
			// Earlier ticks of this frame may have unregistered or switched off this one.
			FTickFunction* F = Bucket[Position];
			if (!F || !F->bTickEnabled) continue;
			// A group written straight into a registered function: filed again for the next frame.
			if (std::min<int32>(F->TickGroup, TG_MAX - 1) != Group) bTickBucketsDirty = true;
			if ((bPausedFrame && !F->bTickEvenWhenPaused) || !IsTickTargetReady(*F)) continue;
			// Only a function with an interval gathers the time between its runs; one that runs every
			// frame is handed the frame's.
			float TickDelta = DeltaSeconds;
			if (F->TickInterval > 0.f)
			{
				F->AccumulatedDelta += DeltaSeconds;
				if (F->bHasTickedSinceEnabled)
				{
					F->Cooldown -= DeltaSeconds;
					if (F->Cooldown > TickTolerance) continue;
					// The overshoot is carried so that the average period stays the interval.
					F->Cooldown = std::max(0.0, F->Cooldown + F->TickInterval);
				}
				else
					F->Cooldown = F->TickInterval;
				TickDelta = static_cast<float>(F->AccumulatedDelta);
			}
			F->AccumulatedDelta = 0.0;
			F->bHasTickedSinceEnabled = true;
			F->LastTickGameTimeSeconds = TimeSeconds;
			TickTarget(*F, TickDelta, TickType);
		}
	}
}

void UWorld::TickSubsystems(float DeltaSeconds)
{
	for (USubsystem* S : Subsystems.GetSubsystems())
	{
		UTickableWorldSubsystem* Tickable = Cast<UTickableWorldSubsystem>(S);
		if (!Tickable || !Tickable->IsTickable()) continue;
		if (bPaused && !Tickable->IsTickableWhenPaused()) continue;
		Tickable->Tick(DeltaSeconds);
	}
}

void UWorld::EndOfFrame()
{
	CompactLists();
	// Everything marked this frame goes now (destroyed actors, components, dynamic materials). Nothing of
	// this world still points at them: destruction took them out of every list at once.
	FUObjectArray::CollectGarbage();
	for (const FName& Name : NamesToRelease) ActorNames.erase(Name);
	NamesToRelease.clear();
}

void UWorld::CompactLists()
{
	if (NumActorHoles > 0 && NumActorIterators == 0)
	{
		Actors.erase(std::remove(Actors.begin(), Actors.end(), nullptr), Actors.end());
		NumActorHoles = 0;
		CompactActorClassLists();
	}
	if (NumTickHoles > 0)
	{
		TickFunctions.erase(std::remove(TickFunctions.begin(), TickFunctions.end(), nullptr), TickFunctions.end());
		for (int32 Index = 0; Index < static_cast<int32>(TickFunctions.size()); ++Index) TickFunctions[Index]->SlotIndex = Index;
		// The lists keep the order of what is left: they are closed up where those functions left them.
		NumTickHoles = 0;
	}
}

// Play ---------------------------------------------------------------------------------------------------

void UWorld::BeginPlay()
{
	if (bBegunPlay || bIsTearingDown) return;
	bBegunPlay = true;
	for (USubsystem* S : Subsystems.GetSubsystems())
		if (UWorldSubsystem* WS = Cast<UWorldSubsystem>(S)) WS->OnWorldBeginPlay(*this);
	// Actors spawned by these BeginPlay calls begin play themselves when their spawn finishes.
	const size_t Count = Actors.size();
	for (size_t Index = 0; Index < Count && Index < Actors.size(); ++Index)
	{
		AActor* Actor = Actors[Index];
		if (Actor && !Actor->IsActorBeingDestroyed() && Actor->IsSpawnFinished()) Actor->DispatchBeginPlay();
	}
}

// Spawning -----------------------------------------------------------------------------------------------

AActor* UWorld::SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters)
{
	return SpawnActorChecked(Class, AActor::StaticClass(), Transform, SpawnParameters);
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters)
{
	return SpawnActorChecked(Class, AActor::StaticClass(), FTransform(Rotation, Location), SpawnParameters);
}

AActor* UWorld::SpawnActorChecked(UClass* Class, const UClass* RequiredClass, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters)
{
	if (!Class)
	{
		VORN_LOG(LogEngine, Warning, "SpawnActor failed because no class was specified");
		return nullptr;
	}
	if (!Class->IsChildOf(AActor::StaticClass()))
	{
		VORN_LOG(LogEngine, Warning, "SpawnActor failed because %s is not an actor class", Class->GetName().c_str());
		return nullptr;
	}
	if (RequiredClass && !Class->IsChildOf(RequiredClass))
	{
		VORN_LOG(LogEngine, Warning, "SpawnActor failed because class %s is not a %s", Class->GetName().c_str(), RequiredClass->GetName().c_str());
		return nullptr;
	}
	if (Class->IsAbstract())
	{
		VORN_LOG(LogEngine, Warning, "SpawnActor failed because class %s is abstract", Class->GetName().c_str());
		return nullptr;
	}
	if (bIsTearingDown || bDestroyRequested)
	{
		VORN_LOG(LogEngine, Warning, "SpawnActor failed because world %s is being torn down", GetName().c_str());
		return nullptr;
	}
	FName Name = SpawnParameters.Name;
	if (Name.IsNone())
		Name = MakeUniqueActorName(Class);
	else if (ActorNames.count(Name))
	{
		VORN_LOG(LogEngine, Warning, "SpawnActor failed because an actor named %s already exists in world %s", Name.ToString().c_str(), GetName().c_str());
		return nullptr;
	}

	AActor* Actor = static_cast<AActor*>(NewObjectOfClass(this, Class, Name));
	if (!Actor)
	{
		VORN_LOG(LogEngine, Warning, "SpawnActor failed because class %s could not be created", Class->GetName().c_str());
		return nullptr;
	}
	ActorNames.insert(Name);
	Actors.push_back(Actor);
	AddToActorClassLists(Actor);

	ESpawnActorCollisionHandlingMethod Handling = SpawnParameters.SpawnCollisionHandlingOverride;
	if (Handling == ESpawnActorCollisionHandlingMethod::Undefined) Handling = Actor->SpawnCollisionHandlingMethod;
	if (Handling == ESpawnActorCollisionHandlingMethod::Undefined) Handling = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;

	Actor->PostSpawnInitialize(this, Transform, SpawnParameters.Owner, SpawnParameters.Instigator, Handling);
	if (Actor->IsActorBeingDestroyed()) return nullptr;
	if (!SpawnParameters.bDeferConstruction) Actor->FinishSpawning(Transform);
	return Actor->IsActorBeingDestroyed() ? nullptr : Actor;
}

FName UWorld::MakeUniqueActorName(const UClass* Class)
{
	int32& Counter = NameCounters[Class];
	for (;;)
	{
		const FName Candidate(Class->GetName(), static_cast<uint32>(Counter++) + 1);
		if (!ActorNames.count(Candidate)) return Candidate;
	}
}

void UWorld::FinishSpawning(AActor* Actor, const FTransform& Transform)
{
	if (Actor && Actor->GetWorld() == this) Actor->FinishSpawning(Transform);
}

bool UWorld::DestroyActor(AActor* Actor, bool bNetForce)
{
	if (!Actor) return false;
	if (Actor->GetWorld() != this)
	{
		VORN_LOG(LogEngine, Warning, "DestroyActor: %s does not belong to world %s", Actor->GetName().c_str(), GetName().c_str());
		return false;
	}
	if (Actor->IsActorBeingDestroyed()) return true;
	// A client's copy of a replicated actor goes when the server says so.
	if (!bNetForce && Actor->GetIsReplicated() && Actor->GetLocalRole() != ROLE_Authority) return false;
	Actor->DestroyInternal();
	return true;
}

void UWorld::RemoveDestroyedActor(AActor* Actor)
{
	auto It = std::find(Actors.begin(), Actors.end(), Actor);
	if (It != Actors.end())
	{
		*It = nullptr;
		++NumActorHoles;
		RemoveFromActorClassLists(Actor);
	}
	// The name stays taken until the object is gone at the end of the frame.
	NamesToRelease.push_back(Actor->GetFName());
	NotifyHandlers(DestroyedHandlers, Actor);
}

void UWorld::NotifyActorSpawned(AActor* Actor)
{
	NotifyHandlers(SpawnedHandlers, Actor);
}

void UWorld::NotifyHandlers(const TArray<std::pair<int32, FActorHandler>>& Handlers, AActor* Actor)
{
	if (Handlers.empty()) return;
	// Handlers may add or remove handlers.
	const TArray<std::pair<int32, FActorHandler>> Copy = Handlers;
	for (const auto& [Id, Handler] : Copy)
		if (Handler) Handler(Actor);
}

int32 UWorld::AddOnActorSpawnedHandler(FActorHandler Handler)
{
	SpawnedHandlers.emplace_back(++NextHandlerId, std::move(Handler));
	return NextHandlerId;
}

void UWorld::RemoveOnActorSpawnedHandler(int32 HandlerId)
{
	std::erase_if(SpawnedHandlers, [HandlerId](const auto& H) { return H.first == HandlerId; });
}

int32 UWorld::AddOnActorDestroyedHandler(FActorHandler Handler)
{
	DestroyedHandlers.emplace_back(++NextHandlerId, std::move(Handler));
	return NextHandlerId;
}

void UWorld::RemoveOnActorDestroyedHandler(int32 HandlerId)
{
	std::erase_if(DestroyedHandlers, [HandlerId](const auto& H) { return H.first == HandlerId; });
}

// Queries ------------------------------------------------------------------------------------------------

void UWorld::GetActorsOfClass(const UClass* Class, TArray<AActor*>& OutActors) const
{
	OutActors.clear();
	if (!Class) return;
	for (AActor* Actor : GetActorListForIteration(Class))
		if (Actor && !Actor->IsActorBeingDestroyed()) OutActors.push_back(Actor);
}

int32 UWorld::GetNumActors() const
{
	int32 Count = 0;
	for (const AActor* Actor : Actors)
		if (Actor && !Actor->IsActorBeingDestroyed()) ++Count;
	return Count;
}

UWorldSubsystem* UWorld::GetSubsystemBase(const UClass* SubsystemClass) const
{
	return static_cast<UWorldSubsystem*>(Subsystems.GetSubsystemInternal(SubsystemClass));
}

UGameInstance* UWorld::GetGameInstance() const
{
	return OwningGameInstance.Get();
}

void UWorld::SetGameInstance(UGameInstance* InGameInstance)
{
	OwningGameInstance = InGameInstance;
	if (InGameInstance) InGameInstance->SetWorld(this);
}

// Tick functions -------------------------------------------------------------------------------------------

void UWorld::RegisterTickFunction(FTickFunction* TickFunction)
{
	if (!TickFunction || TickFunction->RegisteredWorld || bIsTearingDown) return;
	TickFunction->RegisteredWorld = this;
	TickFunction->SlotIndex = static_cast<int32>(TickFunctions.size());
	TickFunction->BucketPlace = nullptr;
	TickFunctions.push_back(TickFunction);
	bTickBucketsDirty = true;
	TickFunction->bTickEnabled = TickFunction->EnableRequest >= 0 ? TickFunction->EnableRequest == 1 : TickFunction->bStartWithTickEnabled;
	TickFunction->EnableRequest = -1;
	TickFunction->bHasTickedSinceEnabled = false;
	TickFunction->Cooldown = 0.0;
	TickFunction->AccumulatedDelta = 0.0;
}

void UWorld::UnregisterTickFunction(FTickFunction* TickFunction)
{
	if (!TickFunction || TickFunction->RegisteredWorld != this) return;
	const int32 Slot = TickFunction->SlotIndex;
	if (Slot >= 0 && Slot < static_cast<int32>(TickFunctions.size()) && TickFunctions[Slot] == TickFunction)
	{
		TickFunctions[Slot] = nullptr;
		++NumTickHoles;
	}
	OnTickFunctionSwitchedOff(TickFunction);
	// Registering again later restores the state it had.
	TickFunction->EnableRequest = TickFunction->bTickEnabled ? 1 : 0;
	TickFunction->bTickEnabled = false;
	TickFunction->RegisteredWorld = nullptr;
	TickFunction->SlotIndex = INDEX_NONE;
}

int32 UWorld::GetNumRegisteredTickFunctions() const
{
	return static_cast<int32>(TickFunctions.size()) - NumTickHoles;
}

FString UWorld::RemovePIEPrefix(const FString& InMapName)
{
	static constexpr std::string_view Prefix = "UEDPIE_";
	if (!StringUtil::StartsWithIgnoreCase(InMapName, Prefix)) return InMapName;
	const size_t Underscore = InMapName.find('_', Prefix.size());
	return Underscore == FString::npos ? InMapName : InMapName.substr(Underscore + 1);
}
