#pragma once
// Actors, components and a fixture shared by the world tests. Every recorded call goes to one log as
// "<object name>:<event>", so a test can compare the order of what happened with one list.
#include "Engine/World/Actor.h"
#include "Engine/World/ActorComponent.h"
#include "Engine/World/TickableWorldSubsystem.h"
#include "Engine/World/World.h"

#include <gtest/gtest.h>

#include <functional>

struct FWorldCallLog
{
	static TArray<FString>& Calls();
	static void Add(const FString& Entry) { Calls().push_back(Entry); }
	static void Clear() { Calls().clear(); }
	// Entries that start with Prefix, in order.
	static TArray<FString> Filtered(std::string_view Prefix);
};

const char* EndPlayReasonName(EEndPlayReason::Type Reason);

// A ticking actor that records its life. Hooks let a test run code inside BeginPlay or Tick.
class AWorldTestActor : public AActor
{
	VORN_CLASS(AWorldTestActor, AActor)

public:
	AWorldTestActor();

	int32 TickCount = 0;
	float LastDeltaSeconds = 0.f;
	float TotalDeltaSeconds = 0.f;
	// Set before FinishSpawning by deferred-spawn tests; read in BeginPlay.
	int32 SpawnValue = 0;
	int32 SpawnValueSeenAtBeginPlay = -1;
	std::function<void(AWorldTestActor*)> OnBeginPlay;
	std::function<void(AWorldTestActor*)> OnTick;
	// Runs in every test actor's BeginPlay (for spawns that cannot be hooked before they begin).
	static std::function<void(AWorldTestActor*)> OnAnyBeginPlay;

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;
	void Destroyed() override;
	void Fire() { FWorldCallLog::Add(GetName() + ":Fire"); }
};

// An actor that never ticks.
class AWorldTestQuietActor : public AActor
{
	VORN_CLASS(AWorldTestQuietActor, AActor)
};

// Abstract: spawning it must fail.
class AWorldTestAbstractActor : public AActor
{
	VORN_CLASS(AWorldTestAbstractActor, AActor)

public:
	virtual void MustOverride() = 0;
};

class UWorldTestComponent : public UActorComponent
{
	VORN_CLASS(UWorldTestComponent, UActorComponent)

public:
	UWorldTestComponent();
	int32 TickCount = 0;
	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;
	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
};

// An actor with a scene root, a static mesh under it and a recording component.
class AWorldTestComposedActor : public AWorldTestActor
{
	VORN_CLASS(AWorldTestComposedActor, AWorldTestActor)

public:
	AWorldTestComposedActor();
	class USceneComponent* Root = nullptr;
	class UStaticMeshComponent* Mesh = nullptr;
	UWorldTestComponent* Recorder = nullptr;
};

// A tickable subsystem that records its ticks. Created only while bCreateInTests is set, so that the
// worlds of other tests do not get one.
class UWorldTestTickableSubsystem : public UTickableWorldSubsystem
{
	VORN_CLASS(UWorldTestTickableSubsystem, UTickableWorldSubsystem)

public:
	static bool bCreateInTests;
	static bool bTickWhenPaused;
	bool ShouldCreateSubsystem(UObject* Outer) const override { return bCreateInTests && Super::ShouldCreateSubsystem(Outer); }
	void Tick(float DeltaTime) override;
	bool IsTickableWhenPaused() const override { return bTickWhenPaused; }
	float LastDeltaTime = 0.f;
};

// Spawns an actor of T named Name in World (null on failure).
template <class T = class AWorldTestActor> T* SpawnNamed(UWorld* World, const char* Name, const FVector& Location = FVector::ZeroVector)
{
	FActorSpawnParameters Parameters;
	Parameters.Name = Name;
	return World->SpawnActor<T>(T::StaticClass(), FTransform(Location), Parameters);
}

// A fresh standalone game world per test, ended after it; the call log starts empty.
class FWorldTestBase : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	template <class T = AWorldTestActor> T* Spawn(const char* Name, const FVector& Location = FVector::ZeroVector)
	{
		return SpawnNamed<T>(World, Name, Location);
	}
	// Ticks the world Frames times with the same delta.
	void TickFrames(int32 Frames, float DeltaSeconds = 1.f / 30.f);

	UWorld* World = nullptr;
};
