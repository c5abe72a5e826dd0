/*
 * Builds a game world for one test, spawns units and players into it, steps its clock by hand and
 * keeps what LogVorn prints. SetUp puts the log sink in place before the world is made, and
 * TearDown removes it after the world is gone, so lines from both ends are kept. The world, game
 * mode and game state pointers belong to one world: CreateTestWorld fills them, DestroyTestWorld
 * clears them, and the spawning helpers need a world in place.
 */
#include "VornTestWorld.h"

#include "Common/VornNetSession.h"

#include "Engine/Framework/GameModeBase.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

void VornTest::WithoutPlayerUnits(FVornNetSessionSettings& Settings)
{
	Settings.AdjustGameMode = [](AGameModeBase& Mode) {
		// A mode of another class passes through unchanged, because the cast yields null.
		if (AVornGameMode* GameMode = Cast<AVornGameMode>(&Mode))
		{
			GameMode->DefaultCommanderClass = {};
			GameMode->CommanderClasses.clear();
			GameMode->CourierClass = {};
		}
	};
}

void FVornTestLogSink::Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message)
{
	// Categories are compared by address, so a line counts only if it comes from the LogVorn
	// object itself.
	if (&Category != &LogVorn) return;
	std::lock_guard<std::mutex> Lock(Mutex);
	Lines.push_back({Verbosity, Message});
}

int32 FVornTestLogSink::Count(const FString& Text) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	int32 Found = 0;
	for (const FLine& Line : Lines)
		if (Line.Message.find(Text) != FString::npos) ++Found;
	return Found;
}

// The copy is made under the lock, so the result stays valid after Clear or further logging.
FString FVornTestLogSink::Find(const FString& Text) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	for (const FLine& Line : Lines)
		if (Line.Message.find(Text) != FString::npos) return Line.Message;
	return FString();
}

void FVornTestLogSink::Clear()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Lines.clear();
}

void FVornTestWorld::SetUp()
{
	SavedVerbosity = LogVorn.GetVerbosity();
	// Per-event combat lines are very verbose; tests read them.
	LogVorn.SetVerbosity(ELogVerbosity::VeryVerbose);
	FLog::AddSink(&Log);
	CreateTestWorld(NM_Standalone);
}

void FVornTestWorld::TearDown()
{
	DestroyTestWorld();
	FLog::RemoveSink(&Log);
	LogVorn.SetVerbosity(SavedVerbosity);
	// The defaults object outlives the test, so a changed value would leak into the next one.
	if (bSettingsChanged) UVornGameSettings::StaticClass()->ResetDefaultObject();
	bSettingsChanged = false;
}

void FVornTestWorld::CreateTestWorld(ENetMode NetMode, UClass* GameModeClass, const FString& Options)
{
	// Lets a second call within a test replace the world that SetUp made.
	DestroyTestWorld();
	World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("VornTestWorld"), NetMode);
	FString Error;
	GameMode = Cast<AVornGameMode>(
		AGameModeBase::SpawnGameMode(World, GameModeClass ? GameModeClass : AVornGameMode::StaticClass(), Options, Error));
	// A fatal assertion leaves only this function, so a caller that carries on finds World set but
	// GameMode null.
	ASSERT_NE(GameMode, nullptr) << Error;
	GameState = GameMode->GetGameState<AVornGameState>();
	ASSERT_NE(GameState, nullptr);
	GameMode->StartPlay();
	ASSERT_TRUE(World->HasBegunPlay());
}

void FVornTestWorld::DestroyTestWorld()
{
	if (World) World->DestroyWorld();
	World = nullptr;
	GameMode = nullptr;
	GameState = nullptr;
	FUObjectArray::CollectGarbage();
}

AVornUnitBase* FVornTestWorld::SpawnUnit(EVornTeam Team, EVornUnitKind Kind, const FVector& Location, AVornPlayerState* Owner,
	const FUnitSetup& Setup, UClass* UnitClass, int32 Level)
{
	const FTransform Transform(FRotator::ZeroRotator, Location);
	AActor* OwnerActor = Owner ? Owner->GetOwningController() : nullptr;
	AVornUnitBase* Unit = World->SpawnActorDeferred<AVornUnitBase>(UnitClass ? UnitClass : AVornUnitBase::StaticClass(), Transform,
		OwnerActor, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
	if (!Unit) return nullptr;
	Unit->UnitKind = Kind;
	Unit->SetTeam(Team);
	Unit->SetOwningPlayerState(Owner);
	Unit->SetLevel(Level);
	Unit->MarkLifeStart();
	// Runs after the assignments above, so Setup can override the kind, team, owner and level.
	if (Setup) Setup(*Unit);
	Unit->FinishSpawning(Transform);
	return Unit;
}

UStaticMeshComponent* FVornTestWorld::AddSeeThroughMesh(AActor* Owner)
{
	UStaticMeshComponent* Glass = NewObject<UStaticMeshComponent>(Owner, nullptr, "Glass");
	UStaticMesh* GlassMesh = NewObject<UStaticMesh>(Owner);
	UMaterialInterface* SeeThrough = NewObject<UMaterialInterface>(GlassMesh);
	SeeThrough->BlendMode = BLEND_Translucent;
	GlassMesh->MaterialSlots.push_back(FMeshMaterialSlot("Vidro", SeeThrough));
	Glass->SetStaticMesh(GlassMesh);
	Glass->RegisterComponent();
	return Glass;
}

AVornPlayerController* FVornTestWorld::AddPlayer(const char* Name, EVornTeam Team, bool bBot)
{
	AVornPlayerController* Controller = World->SpawnActor<AVornPlayerController>();
	if (!Controller) return nullptr;
	Controller->InitPlayerState();
	AVornPlayerState* PlayerState = Controller->GetVornPlayerState();
	// Without a player state the controller is still returned, but with no name or team.
	if (!PlayerState) return Controller;
	PlayerState->SetPlayerName(Name);
	PlayerState->SetTeam(Team);
	PlayerState->SetIsABot(bBot);
	return Controller;
}

void FVornTestWorld::Advance(double Seconds, float FrameSeconds)
{
	const double End = World->GetTimeSeconds() + Seconds;
	// The last frame is shortened to land on End: 0.3 seconds in frames of 0.125 ticks 0.125,
	// 0.125 and 0.05. The 1e-9 margin keeps a rounding remainder from adding one more tiny frame.
	// FrameSeconds must be positive or the clock never gets there.
	while (World->GetTimeSeconds() + 1e-9 < End)
		World->Tick(static_cast<float>(std::min<double>(FrameSeconds, End - World->GetTimeSeconds())));
}

double FVornTestWorld::Now() const
{
	return World ? World->GetTimeSeconds() : 0.0;
}

UVornGameSettings* FVornTestWorld::Settings()
{
	// Set on each call, even if the caller only reads, because writes through the returned pointer
	// cannot be seen here.
	bSettingsChanged = true;
	return GetMutableDefault<UVornGameSettings>();
}
