// World subsystems (one set per world, dependencies first, told about begin play) and the game instance
// with its subsystems, which outlive the worlds.
#include "Engine/World/WorldTestTypes.h"

#include "Engine/World/GameInstance.h"
#include "Engine/World/GameInstanceSubsystem.h"
#include "Engine/World/WorldSubsystem.h"

namespace
{
	using Strings = TArray<FString>;
	// The test subsystems exist only while a test here asks for them.
	bool GCreateTestSubsystems = false;

	// Switches the flag for the length of a scope, so it is reset even when a failed ASSERT leaves
	// the test early. It stores no earlier value: two nested guards would leave the flag off once
	// the inner one ends.
	struct FEnableTestSubsystems
	{
		FEnableTestSubsystems() { GCreateTestSubsystems = true; }
		~FEnableTestSubsystems() { GCreateTestSubsystems = false; }
	};
}

class UWorldTestZuluSubsystem : public UWorldSubsystem
{
	VORN_CLASS(UWorldTestZuluSubsystem, UWorldSubsystem)

public:
	// Both conditions must hold. With the flag on, the base class can still refuse, as the Editor
	// world in the first test below shows.
	bool ShouldCreateSubsystem(UObject* Outer) const override { return GCreateTestSubsystems && Super::ShouldCreateSubsystem(Outer); }
	void Initialize(FSubsystemCollectionBase& Collection) override
	{
		Super::Initialize(Collection);
		FWorldCallLog::Add("Zulu:Initialize");
	}
	void Deinitialize() override { FWorldCallLog::Add("Zulu:Deinitialize"); }
	void OnWorldBeginPlay(UWorld& InWorld) override
	{
		Super::OnWorldBeginPlay(InWorld);
		FWorldCallLog::Add("Zulu:OnWorldBeginPlay");
	}
};

// Sorts before Zulu but needs it, so Zulu is initialised first.
class UWorldTestAlphaSubsystem : public UWorldSubsystem
{
	VORN_CLASS(UWorldTestAlphaSubsystem, UWorldSubsystem)

public:
	// Set in Initialize to the Zulu of the same collection. Zulu is deinitialised after Alpha, so
	// the pointer outlasts Alpha's own Deinitialize.
	UWorldTestZuluSubsystem* Zulu = nullptr;
	bool ShouldCreateSubsystem(UObject* Outer) const override { return GCreateTestSubsystems && Super::ShouldCreateSubsystem(Outer); }
	void Initialize(FSubsystemCollectionBase& Collection) override
	{
		Super::Initialize(Collection);
		// Brings Zulu up now if its turn has not come yet. Alpha logs only after this line, which
		// puts "Zulu:Initialize" first in the log.
		Zulu = Collection.InitializeDependency<UWorldTestZuluSubsystem>();
		FWorldCallLog::Add("Alpha:Initialize");
	}
	void PostInitialize() override { FWorldCallLog::Add("Alpha:PostInitialize"); }
	void Deinitialize() override { FWorldCallLog::Add("Alpha:Deinitialize"); }
	void OnWorldBeginPlay(UWorld& InWorld) override
	{
		Super::OnWorldBeginPlay(InWorld);
		FWorldCallLog::Add("Alpha:OnWorldBeginPlay");
	}
};

class UWorldTestRunSubsystem : public UGameInstanceSubsystem
{
	VORN_CLASS(UWorldTestRunSubsystem, UGameInstanceSubsystem)

public:
	// Plain state with no other use: a value that survives a change of world shows that the
	// subsystem was kept and not made anew.
	int32 MatchesPlayed = 0;
	// Only the flag decides here; the outer object is ignored.
	bool ShouldCreateSubsystem(UObject*) const override { return GCreateTestSubsystems; }
	void Initialize(FSubsystemCollectionBase&) override { FWorldCallLog::Add("Run:Initialize"); }
	void Deinitialize() override { FWorldCallLog::Add("Run:Deinitialize"); }
};

VORN_IMPLEMENT_CLASS(UWorldTestZuluSubsystem)
VORN_IMPLEMENT_CLASS(UWorldTestAlphaSubsystem)
VORN_IMPLEMENT_CLASS(UWorldTestRunSubsystem)

namespace
{
	// A plain TEST without the world fixture, so the test creates and destroys its worlds and
	// clears the shared call log itself.
	TEST(WorldSubsystemTest, EachWorldGetsItsOwnSubsystemsDependenciesFirst)
	{
		FEnableTestSubsystems Enable;
		FWorldCallLog::Clear();
		UWorld* First = UWorld::CreateWorld(EWorldType::Game, nullptr, "First");
		// PostInitialize comes after both Initialize calls, so a subsystem can count on the whole
		// set being there by then.
		EXPECT_EQ(FWorldCallLog::Calls(), (Strings{"Zulu:Initialize", "Alpha:Initialize", "Alpha:PostInitialize"}));
		UWorld* Second = UWorld::CreateWorld(EWorldType::Game, nullptr, "Second");

		UWorldTestAlphaSubsystem* AlphaOfFirst = First->GetSubsystem<UWorldTestAlphaSubsystem>();
		ASSERT_NE(AlphaOfFirst, nullptr);
		EXPECT_NE(AlphaOfFirst, Second->GetSubsystem<UWorldTestAlphaSubsystem>());
		EXPECT_EQ(AlphaOfFirst->GetWorld(), First);
		EXPECT_EQ(AlphaOfFirst->Zulu, First->GetSubsystem<UWorldTestZuluSubsystem>());
		EXPECT_EQ(First->GetSubsystemBase(UWorldTestZuluSubsystem::StaticClass()), AlphaOfFirst->Zulu);

		// Subsystems hear of begin play before any actor begins.
		SpawnNamed(First, "Actor");
		// Creating the second world logged its own Initialize entries, which must not mix with the
		// ones checked next.
		FWorldCallLog::Clear();
		First->BeginPlay();
		EXPECT_EQ(FWorldCallLog::Calls(), (Strings{"Zulu:OnWorldBeginPlay", "Alpha:OnWorldBeginPlay", "Actor:BeginPlay"}));

		const TWeakObjectPtr<UWorldTestAlphaSubsystem> Weak(AlphaOfFirst);
		FWorldCallLog::Clear();
		First->DestroyWorld();
		// Teardown runs in the reverse order of start-up: actors end play while the subsystems
		// still exist, then Alpha goes before the Zulu it depends on. Without an argument,
		// DestroyWorld uses RemovedFromWorld as the reason.
		EXPECT_EQ(FWorldCallLog::Calls(), (Strings{"Actor:EndPlay(RemovedFromWorld)", "Alpha:Deinitialize", "Zulu:Deinitialize"}));
		EXPECT_FALSE(Weak.IsValid());
		EXPECT_NE(Second->GetSubsystem<UWorldTestAlphaSubsystem>(), nullptr) << "the other world keeps its own";
		Second->DestroyWorld();

		// Tool worlds get no gameplay subsystems.
		UWorld* Tool = UWorld::CreateWorld(EWorldType::Editor, nullptr, "Tool");
		// The flag is still on at this point, so the null comes from the kind of world and not
		// from the test switch.
		EXPECT_EQ(Tool->GetSubsystem<UWorldTestAlphaSubsystem>(), nullptr);
		Tool->DestroyWorld();
		FWorldCallLog::Clear();
	}

	TEST(WorldSubsystemTest, TheGameInstanceAndItsSubsystemsOutliveWorlds)
	{
		FEnableTestSubsystems Enable;
		FWorldCallLog::Clear();
		UGameInstance* Game = NewObject<UGameInstance>(nullptr, nullptr, "Game");
		Game->Init();
		// Called twice on purpose: the second Init must not initialise the subsystems again, so
		// the log holds one entry.
		Game->Init();
		// Filtered narrows the log to this subsystem, because the worlds created in this test also
		// log entries for Alpha and Zulu.
		EXPECT_EQ(FWorldCallLog::Filtered("Run:"), (Strings{"Run:Initialize"}));
		UWorldTestRunSubsystem* Run = Game->GetSubsystem<UWorldTestRunSubsystem>();
		ASSERT_NE(Run, nullptr);
		EXPECT_EQ(Run->GetGameInstance(), Game);
		// The subsystem finds its world through the game instance, so the answer is null before
		// the first world, follows each new one and needs no update of its own.
		EXPECT_EQ(Run->GetWorld(), nullptr);

		UWorld* Menu = UWorld::CreateWorld(EWorldType::Game, Game, "Menu");
		EXPECT_EQ(Menu->GetGameInstance(), Game);
		EXPECT_EQ(Game->GetWorld(), Menu);
		EXPECT_EQ(Run->GetWorld(), Menu);
		AWorldTestActor* Player = SpawnNamed(Menu, "Player");
		EXPECT_EQ(Player->GetGameInstance(), Game);
		Run->MatchesPlayed = 3;

		// Travel: the world is replaced, the instance and its subsystems stay.
		Menu->DestroyWorld(EEndPlayReason::LevelTransition);
		// Between two worlds the instance has none, so code that runs during travel has to cope
		// with a null world.
		EXPECT_EQ(Game->GetWorld(), nullptr);
		UWorld* Match = UWorld::CreateWorld(EWorldType::Game, Game, "Match");
		EXPECT_EQ(Game->GetSubsystem<UWorldTestRunSubsystem>(), Run);
		EXPECT_EQ(Run->MatchesPlayed, 3);
		EXPECT_EQ(Run->GetWorld(), Match);
		EXPECT_EQ(Match->GetGameInstance<UGameInstance>(), Game);

		const TWeakObjectPtr<UWorldTestRunSubsystem> Weak(Run);
		Match->DestroyWorld(EEndPlayReason::Quit);
		Game->Shutdown();
		EXPECT_EQ(FWorldCallLog::Filtered("Run:"), (Strings{"Run:Initialize", "Run:Deinitialize"}));
		EXPECT_FALSE(Weak.IsValid());
		// No world is left to run a frame, so the instance is marked and collected by hand.
		Game->MarkAsGarbage();
		FUObjectArray::CollectGarbage();
		FWorldCallLog::Clear();
	}

	// Lookups are remembered; the answers follow when subsystems are added later and when they go.
	TEST(WorldSubsystemTest, RememberedLookupsFollowTheSetOfSubsystems)
	{
		UGameInstance* Game = NewObject<UGameInstance>(nullptr, nullptr, "Game");
		FSubsystemCollectionBase Collection(UGameInstanceSubsystem::StaticClass());
		// The flag is off here, so the collection starts without the Run subsystem and the first
		// lookups miss.
		Collection.Initialize(Game);
		const UClass* RunClass = UWorldTestRunSubsystem::StaticClass();
		// Asked twice to cover both the first search and the remembered answer; here the
		// remembered answer is a miss.
		for (int32 Ask = 0; Ask < 2; ++Ask) EXPECT_EQ(Collection.GetSubsystemInternal(RunClass), nullptr);
		EXPECT_EQ(Collection.GetSubsystemInternal(nullptr), nullptr);

		{
			FEnableTestSubsystems Enable;
			// Adds a subsystem after a miss for its class has been remembered. If that entry were
			// kept, the lookup would go on returning null.
			USubsystem* Run = Collection.InitializeDependency<UWorldTestRunSubsystem>();
			ASSERT_NE(Run, nullptr);
			for (int32 Ask = 0; Ask < 2; ++Ask) EXPECT_EQ(Collection.GetSubsystemInternal(RunClass), Run) << "the remembered miss is forgotten";
			EXPECT_EQ(Collection.GetSubsystemInternal(nullptr), nullptr);
			// Run must not be used after this call; the lookup below has to give null and not the
			// remembered pointer.
			Collection.Deinitialize();
		}
		EXPECT_EQ(Collection.GetSubsystemInternal(RunClass), nullptr) << "gone with the collection";
		Game->MarkAsGarbage();
		FUObjectArray::CollectGarbage();
		FWorldCallLog::Clear();
	}
}
