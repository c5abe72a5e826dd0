/*
 * Implements the recording actors, component and subsystem, and the fixture that gives each test
 * its own world. Their overrides append to one list that outlives each world, so SetUp and
 * TearDown both empty it. The static hook and switches are not reset here: a test that sets one
 * has to put it back, as a value left behind reaches the worlds of later tests.
 */
#include "Engine/World/WorldTestTypes.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/SceneComponent.h"

VORN_IMPLEMENT_CLASS(AWorldTestActor)
VORN_IMPLEMENT_CLASS(AWorldTestQuietActor)
VORN_IMPLEMENT_CLASS(AWorldTestAbstractActor)
VORN_IMPLEMENT_CLASS(UWorldTestComponent)
VORN_IMPLEMENT_CLASS(AWorldTestComposedActor)
VORN_IMPLEMENT_CLASS(UWorldTestTickableSubsystem)

bool UWorldTestTickableSubsystem::bCreateInTests = false;
// Read on each IsTickableWhenPaused call, so a test can flip it while its world is running.
bool UWorldTestTickableSubsystem::bTickWhenPaused = false;

void UWorldTestTickableSubsystem::Tick(float DeltaTime)
{
	LastDeltaTime = DeltaTime;
	FWorldCallLog::Add("Subsystem:Tick");
}

TArray<FString>& FWorldCallLog::Calls()
{
	static TArray<FString> Log;
	return Log;
}

TArray<FString> FWorldCallLog::Filtered(std::string_view Prefix)
{
	TArray<FString> Result;
	// substr clamps to the entry's length, so an entry shorter than Prefix just compares unequal.
	for (const FString& Entry : Calls())
		if (std::string_view(Entry).substr(0, Prefix.size()) == Prefix) Result.push_back(Entry);
	return Result;
}

const char* EndPlayReasonName(EEndPlayReason::Type Reason)
{
	switch (Reason)
	{
	case EEndPlayReason::Destroyed: return "Destroyed";
	case EEndPlayReason::LevelTransition: return "LevelTransition";
	case EEndPlayReason::RemovedFromWorld: return "RemovedFromWorld";
	case EEndPlayReason::Quit: return "Quit";
	}
	return "?";
}

std::function<void(AWorldTestActor*)> AWorldTestActor::OnAnyBeginPlay;

AWorldTestActor::AWorldTestActor()
{
	PrimaryActorTick.bCanEverTick = true;
}

void AWorldTestActor::BeginPlay()
{
	Super::BeginPlay();
	// Stays at -1 until BeginPlay runs, which tells "not begun" from "begun with the default 0".
	SpawnValueSeenAtBeginPlay = SpawnValue;
	FWorldCallLog::Add(GetName() + ":BeginPlay");
	if (OnAnyBeginPlay) OnAnyBeginPlay(this);
	if (OnBeginPlay) OnBeginPlay(this);
}

void AWorldTestActor::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Counted before OnTick runs, so a hook sees the current tick included: TickCount is 1 in its
	// first call.
	++TickCount;
	LastDeltaSeconds = DeltaSeconds;
	TotalDeltaSeconds += DeltaSeconds;
	FWorldCallLog::Add(GetName() + ":Tick");
	if (OnTick) OnTick(this);
}

void AWorldTestActor::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	// Logged ahead of Super, so this entry precedes whatever the base class sets off.
	FWorldCallLog::Add(GetName() + ":EndPlay(" + EndPlayReasonName(EndPlayReason) + ")");
	Super::EndPlay(EndPlayReason);
}

void AWorldTestActor::Destroyed()
{
	FWorldCallLog::Add(GetName() + ":Destroyed");
	Super::Destroyed();
}

UWorldTestComponent::UWorldTestComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

void UWorldTestComponent::BeginPlay()
{
	Super::BeginPlay();
	FWorldCallLog::Add(GetName() + ":BeginPlay");
}

void UWorldTestComponent::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	FWorldCallLog::Add(GetName() + ":EndPlay(" + EndPlayReasonName(EndPlayReason) + ")");
	Super::EndPlay(EndPlayReason);
}

void UWorldTestComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	++TickCount;
	FWorldCallLog::Add(GetName() + ":Tick");
}

AWorldTestComposedActor::AWorldTestComposedActor()
{
	Root = CreateDefaultSubobject<USceneComponent>("Root");
	SetRootComponent(Root);
	Mesh = CreateDefaultSubobject<UStaticMeshComponent>("Mesh");
	Mesh->SetupAttachment(Root);
	Recorder = CreateDefaultSubobject<UWorldTestComponent>("Recorder");
}

void FWorldTestBase::SetUp()
{
	FWorldCallLog::Clear();
	World = UWorld::CreateWorld(EWorldType::Game, nullptr, "TestWorld");
	// A fatal failure here skips the test body but not TearDown, hence the null check there.
	ASSERT_NE(World, nullptr);
}

void FWorldTestBase::TearDown()
{
	if (World) World->DestroyWorld();
	World = nullptr;
	// Ending the world can log EndPlay entries, so the log is emptied after it.
	FWorldCallLog::Clear();
}

void FWorldTestBase::TickFrames(int32 Frames, float DeltaSeconds)
{
	for (int32 Frame = 0; Frame < Frames; ++Frame) World->Tick(DeltaSeconds);
}
