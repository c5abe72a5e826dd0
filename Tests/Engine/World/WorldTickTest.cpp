// The order of one frame, tick intervals, tick switches, pause and time dilation.
#include "Engine/World/WorldTestTypes.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/TimerManager.h"

namespace
{
	using Strings = TArray<FString>;

	class WorldTickTest : public FWorldTestBase
	{
	};

	struct FSubsystemGuard
	{
		FSubsystemGuard() { UWorldTestTickableSubsystem::bCreateInTests = true; }
		~FSubsystemGuard()
		{
			UWorldTestTickableSubsystem::bCreateInTests = false;
			UWorldTestTickableSubsystem::bTickWhenPaused = false;
		}
	};

	TEST(WorldTickOrderTest, OneFrameRunsTimersThenTicksByGroupAndRegistrationThenSubsystems)
	{
		struct Case
		{
			const char* Label;
			// Spawns and sets up actors before the world begins play.
			std::function<void(UWorld*)> Setup;
			Strings Expected; // the calls of the first frame
		};
		const Case Cases[] = {
			{"groups in order, spawn order within a group",
				[](UWorld* W) {
					SpawnNamed(W, "A")->PrimaryActorTick.TickGroup = TG_PostPhysics;
					SpawnNamed(W, "B")->PrimaryActorTick.TickGroup = TG_PrePhysics;
					SpawnNamed(W, "C")->PrimaryActorTick.TickGroup = TG_DuringPhysics;
					SpawnNamed(W, "D")->PrimaryActorTick.TickGroup = TG_PrePhysics;
					SpawnNamed(W, "E")->PrimaryActorTick.TickGroup = TG_LastDemotable;
				},
				{"B:Tick", "D:Tick", "C:Tick", "A:Tick", "E:Tick"}},
			{"timers fire before any tick",
				[](UWorld* W) {
					AWorldTestActor* A = SpawnNamed(W, "A");
					FTimerHandle Handle;
					W->GetTimerManager().SetTimer(Handle, A, &AWorldTestActor::Fire, 0.1f, false);
				},
				{"A:Fire", "A:Tick"}},
			{"components tick in their own group (during physics by default)",
				[](UWorld* W) {
					SpawnNamed<AWorldTestComposedActor>(W, "X");
					SpawnNamed(W, "Y");
				},
				{"X:Tick", "Y:Tick", "Recorder:Tick"}},
			{"in one group an actor ticks before its components",
				[](UWorld* W) {
					SpawnNamed<AWorldTestComposedActor>(W, "X")->Recorder->PrimaryComponentTick.TickGroup = TG_PrePhysics;
					SpawnNamed(W, "Y");
				},
				{"X:Tick", "Recorder:Tick", "Y:Tick"}},
			{"switched-off and never-ticking functions are skipped",
				[](UWorld* W) {
					SpawnNamed(W, "Off")->SetActorTickEnabled(false);
					SpawnNamed(W, "Never")->PrimaryActorTick.bCanEverTick = false;
					SpawnNamed(W, "StartsOff")->PrimaryActorTick.bStartWithTickEnabled = false;
					SpawnNamed(W, "On");
				},
				{"On:Tick"}},
			{"tickable subsystems tick after actors",
				[](UWorld* W) { SpawnNamed(W, "A")->PrimaryActorTick.TickGroup = TG_LastDemotable; },
				{"A:Tick", "Subsystem:Tick"}},
			{"an actor destroyed by an earlier tick does not tick; one spawned in a tick waits a frame",
				[](UWorld* W) {
					AWorldTestActor* Killer = SpawnNamed(W, "Killer");
					AWorldTestActor* Victim = SpawnNamed(W, "Victim");
					Killer->OnTick = [Victim, W](AWorldTestActor* Self) {
						if (Self->TickCount > 1) return;
						Victim->Destroy();
						SpawnNamed(W, "Newborn");
					};
				},
				{"Killer:Tick", "Victim:EndPlay(Destroyed)", "Victim:Destroyed", "Newborn:BeginPlay"}},
		};
		for (const Case& C : Cases)
		{
			FSubsystemGuard Guard;
			// Only the subsystem case wants one; the others would show its tick too.
			UWorldTestTickableSubsystem::bCreateInTests = std::string_view(C.Label).find("subsystem") != std::string_view::npos;
			FWorldCallLog::Clear();
			UWorld* W = UWorld::CreateWorld(EWorldType::Game, nullptr, "OrderWorld");
			C.Setup(W);
			W->BeginPlay();
			FWorldCallLog::Clear();
			W->Tick(0.1f);
			EXPECT_EQ(FWorldCallLog::Calls(), C.Expected) << C.Label;
			W->DestroyWorld();
		}
		FWorldCallLog::Clear();
	}

	TEST_F(WorldTickTest, TickIntervalsRunFirstAtOnceThenOncePerIntervalWithTheTimeSinceTheLastRun)
	{
		struct Case
		{
			float Interval;
			float FrameDelta;
			int32 Frames;
			int32 ExpectedTicks;
			float ExpectedTotalDelta; // time handed to the ticks so far
		};
		const Case Cases[] = {
			{0.f, 0.1f, 10, 10, 1.0f},
			{0.25f, 0.1f, 10, 4, 0.9f},   // frames 1, 4, 6, 9: the overshoot is carried
			{0.5f, 0.1f, 20, 4, 1.6f},    // frames 1, 6, 11, 16
			{1.0f, 0.25f, 9, 3, 2.25f},   // frames 1, 5, 9
			{0.1f, 0.25f, 4, 4, 1.0f},    // shorter than a frame: every frame, never twice
		};
		World->BeginPlay();
		for (const Case& C : Cases)
		{
			AWorldTestActor* Actor = World->SpawnActor<AWorldTestActor>(AWorldTestActor::StaticClass());
			Actor->SetActorTickInterval(C.Interval);
			TickFrames(C.Frames, C.FrameDelta);
			EXPECT_EQ(Actor->TickCount, C.ExpectedTicks) << "interval " << C.Interval;
			EXPECT_NEAR(Actor->TotalDeltaSeconds, C.ExpectedTotalDelta, 1e-4) << "interval " << C.Interval;
			Actor->Destroy();
		}

		// Components honour their own interval.
		AWorldTestComposedActor* Composed = Spawn<AWorldTestComposedActor>("Composed");
		Composed->Recorder->SetComponentTickInterval(0.5f);
		TickFrames(10, 0.1f);
		EXPECT_EQ(Composed->TickCount, 10);
		EXPECT_EQ(Composed->Recorder->TickCount, 2); // frames 1 and 6
	}

	TEST_F(WorldTickTest, TickSwitchesAndComponentActivation)
	{
		World->BeginPlay();
		AWorldTestActor* Late = World->SpawnActorDeferred<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform::Identity);
		Late->PrimaryActorTick.bStartWithTickEnabled = false;
		Late->FinishSpawning(FTransform::Identity);
		AWorldTestActor* Paced = Spawn("Paced");
		Paced->SetActorTickInterval(1.f);
		AWorldTestComposedActor* Composed = Spawn<AWorldTestComposedActor>("Composed");

		TickFrames(3, 0.1f);
		EXPECT_EQ(Late->TickCount, 0);
		EXPECT_FALSE(Late->IsActorTickEnabled());
		Late->SetActorTickEnabled(true);
		TickFrames(1, 0.1f);
		EXPECT_EQ(Late->TickCount, 1);

		// Switched off and on again, an interval tick runs on the next frame with that frame's time.
		EXPECT_EQ(Paced->TickCount, 1);
		Paced->SetActorTickEnabled(false);
		TickFrames(5, 0.1f);
		Paced->SetActorTickEnabled(true);
		TickFrames(1, 0.1f);
		EXPECT_EQ(Paced->TickCount, 2);
		EXPECT_NEAR(Paced->LastDeltaSeconds, 0.1f, 1e-6);

		// An inactive component does not tick; activation brings it back.
		const int32 Before = Composed->Recorder->TickCount;
		Composed->Recorder->Deactivate();
		TickFrames(2, 0.1f);
		EXPECT_EQ(Composed->Recorder->TickCount, Before);
		Composed->Recorder->Activate();
		TickFrames(2, 0.1f);
		EXPECT_EQ(Composed->Recorder->TickCount, Before + 2);
		Composed->Recorder->SetComponentTickEnabled(false);
		TickFrames(2, 0.1f);
		EXPECT_EQ(Composed->Recorder->TickCount, Before + 2);

		// A component added at run time and not auto-activated waits for Activate.
		UWorldTestComponent* Added = NewObject<UWorldTestComponent>(Composed, nullptr, "Added");
		Added->bAutoActivate = false;
		Added->RegisterComponent();
		EXPECT_TRUE(Added->HasBegunPlay());
		TickFrames(1, 0.1f);
		EXPECT_EQ(Added->TickCount, 0);
		Added->Activate();
		TickFrames(1, 0.1f);
		EXPECT_EQ(Added->TickCount, 1);
		EXPECT_EQ(Composed->FindComponentByTag<UWorldTestComponent>("Missing"), nullptr);
	}

	// The lists by group are kept between frames: a change of group, a destroyed actor or a switch must
	// still show on the frames after it, and a change made inside a frame leaves that frame's order alone.
	TEST_F(WorldTickTest, ChangesOfGroupDestructionsAndSwitchesShowFromTheNextFrame)
	{
		World->BeginPlay();
		AWorldTestActor* A = Spawn("A");
		AWorldTestActor* B = Spawn("B");
		AWorldTestComposedActor* X = Spawn<AWorldTestComposedActor>("X");
		const auto Frame = [this] {
			FWorldCallLog::Clear();
			TickFrames(1, 0.1f);
			return FWorldCallLog::Calls();
		};
		EXPECT_EQ(Frame(), (Strings{"A:Tick", "B:Tick", "X:Tick", "Recorder:Tick"}));

		A->PrimaryActorTick.SetTickGroup(TG_PostPhysics);
		X->Recorder->SetTickGroup(TG_PrePhysics);
		EXPECT_EQ(Frame(), (Strings{"B:Tick", "X:Tick", "Recorder:Tick", "A:Tick"}));
		EXPECT_EQ(Frame(), (Strings{"B:Tick", "X:Tick", "Recorder:Tick", "A:Tick"})) << "a quiet frame keeps the new order";

		// B, ticking first, moves A back: A still runs after physics this frame, first from the next.
		B->OnTick = [A](AWorldTestActor*) { A->PrimaryActorTick.SetTickGroup(TG_PrePhysics); };
		EXPECT_EQ(Frame(), (Strings{"B:Tick", "X:Tick", "Recorder:Tick", "A:Tick"}));
		B->OnTick = nullptr;
		EXPECT_EQ(Frame(), (Strings{"A:Tick", "B:Tick", "X:Tick", "Recorder:Tick"}));

		// B, ticking first, registers X's own tick again and spawns C: neither runs this frame, both from
		// the next, last in line; then B destroys C, later in the line.
		AWorldTestActor* C = nullptr;
		B->OnTick = [this, X, &C](AWorldTestActor*) {
			X->PrimaryActorTick.UnRegisterTickFunction();
			X->PrimaryActorTick.RegisterTickFunction(World);
			C = Spawn("C");
		};
		EXPECT_EQ(Frame(), (Strings{"A:Tick", "B:Tick", "C:BeginPlay", "Recorder:Tick"}));
		B->OnTick = [&C](AWorldTestActor*) { C->Destroy(); };
		EXPECT_EQ(Frame(), (Strings{"A:Tick", "B:Tick", "C:EndPlay(Destroyed)", "C:Destroyed", "Recorder:Tick", "X:Tick"}));
		B->OnTick = nullptr;

		// A destroyed actor leaves holes that the world closes; the others keep ticking once each.
		B->Destroy();
		for (int32 Round = 0; Round < 2; ++Round) EXPECT_EQ(Frame(), (Strings{"A:Tick", "Recorder:Tick", "X:Tick"})) << "frame " << Round;
		X->SetActorTickEnabled(false);
		EXPECT_EQ(Frame(), (Strings{"A:Tick", "Recorder:Tick"}));
		X->SetActorTickEnabled(true);
		EXPECT_EQ(Frame(), (Strings{"A:Tick", "Recorder:Tick", "X:Tick"}));
	}

	// Thousands of random spawns, destructions, switches and regroupings between frames, each frame's order
	// checked against a plain list in spawn order: the lists the world closes up over what left them must
	// run what a rebuild would, in the same order, and a function switched off after an earlier closing
	// must leave its own place, not a neighbour's.
	TEST_F(WorldTickTest, RandomChangesBetweenFramesKeepTheOrderOfAPlainList)
	{
		struct FModelEntry
		{
			AWorldTestActor* Actor;
			FString Name;
			ETickingGroup Group;
			bool bOn;
		};
		const ETickingGroup Groups[] = {TG_PrePhysics, TG_DuringPhysics, TG_PostPhysics};
		World->BeginPlay();
		FRandomStream Random(4417);
		TArray<FModelEntry> Model;
		int32 Spawned = 0;
		for (int32 Frame = 0; Frame < 600; ++Frame)
		{
			const int32 Changes = Random.RandRange(0, 4);
			for (int32 Change = 0; Change < Changes; ++Change)
			{
				const int32 Kind = Model.size() < 4 ? 0 : Random.RandRange(0, 5);
				FModelEntry* Entry = Model.empty() ? nullptr : &Model[Random.RandRange(0, static_cast<int32>(Model.size()) - 1)];
				if (Kind == 0 || !Entry)
				{
					const FString Name = "T" + std::to_string(Spawned++);
					AWorldTestActor* Actor = Spawn(Name.c_str());
					Model.push_back({Actor, Name, TG_PrePhysics, true});
				}
				else if (Kind == 1)
				{
					Entry->Actor->Destroy();
					Model.erase(Model.begin() + (Entry - Model.data()));
				}
				else if (Kind <= 3)
				{
					Entry->bOn = !Entry->bOn;
					Entry->Actor->SetActorTickEnabled(Entry->bOn);
				}
				else
				{
					Entry->Group = Groups[Random.RandRange(0, 2)];
					Entry->Actor->PrimaryActorTick.SetTickGroup(Entry->Group);
				}
			}
			Strings Expected;
			for (const ETickingGroup Group : Groups)
				for (const FModelEntry& Entry : Model)
					if (Entry.bOn && Entry.Group == Group) Expected.push_back(Entry.Name + ":Tick");
			FWorldCallLog::Clear();
			TickFrames(1, 0.1f);
			Strings Ticks;
			for (const FString& Call : FWorldCallLog::Calls())
				if (Call.ends_with(":Tick")) Ticks.push_back(Call);
			ASSERT_EQ(Ticks, Expected) << "frame " << Frame;
		}
		EXPECT_GT(Spawned, 100);
	}

	TEST_F(WorldTickTest, PauseStopsGameTimeTimersAndTicksButNotTheOtherClocks)
	{
		FSubsystemGuard Guard;
		World->DestroyWorld();
		World = UWorld::CreateWorld(EWorldType::Game, nullptr, "PausedWorld");
		World->BeginPlay();
		AWorldTestActor* Normal = Spawn("Normal");
		AWorldTestActor* Menu = World->SpawnActorDeferred<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform::Identity);
		Menu->PrimaryActorTick.bTickEvenWhenPaused = true;
		Menu->FinishSpawning(FTransform::Identity);
		int32 TimerCalls = 0;
		FTimerHandle Handle;
		World->GetTimerManager().SetTimer(Handle, [&TimerCalls] { ++TimerCalls; }, 0.1f, true);

		TickFrames(2, 0.1f);
		World->SetPaused(true);
		FWorldCallLog::Clear();
		TickFrames(3, 0.1f);
		EXPECT_NEAR(World->GetTimeSeconds(), 0.2, 1e-6);
		EXPECT_NEAR(World->GetUnpausedTimeSeconds(), 0.5, 1e-6);
		EXPECT_NEAR(World->GetRealTimeSeconds(), 0.5, 1e-6);
		EXPECT_EQ(TimerCalls, 2);
		EXPECT_EQ(Normal->TickCount, 2);
		EXPECT_EQ(Menu->TickCount, 5);
		EXPECT_TRUE(FWorldCallLog::Filtered("Subsystem").empty());
		EXPECT_NEAR(World->GetTimerManager().GetTimerRemaining(Handle), 0.1f, 1e-5) << "paused timers keep their time";

		UWorldTestTickableSubsystem::bTickWhenPaused = true;
		TickFrames(1, 0.1f);
		EXPECT_EQ(FWorldCallLog::Filtered("Subsystem").size(), 1u);

		World->SetPaused(false);
		TickFrames(1, 0.1f);
		EXPECT_EQ(TimerCalls, 3);
		EXPECT_EQ(Normal->TickCount, 3);
		EXPECT_NEAR(World->GetTimeSeconds(), 0.3, 1e-6);
	}

	TEST_F(WorldTickTest, TimeDilationScalesGameTimeTimersAndTicksButNotRealTime)
	{
		World->BeginPlay();
		AWorldTestActor* Actor = Spawn("Actor");
		int32 TimerCalls = 0;
		FTimerHandle Handle;
		World->GetTimerManager().SetTimer(Handle, [&TimerCalls] { ++TimerCalls; }, 1.0f, false);

		World->SetTimeDilation(0.5f);
		TickFrames(10, 0.1f);
		EXPECT_NEAR(World->GetDeltaSeconds(), 0.05f, 1e-6);
		EXPECT_NEAR(Actor->LastDeltaSeconds, 0.05f, 1e-6);
		EXPECT_NEAR(World->GetTimeSeconds(), 0.5, 1e-5);
		EXPECT_NEAR(World->GetRealTimeSeconds(), 1.0, 1e-5);
		EXPECT_EQ(TimerCalls, 0);
		TickFrames(10, 0.1f);
		EXPECT_EQ(TimerCalls, 1);
		EXPECT_EQ(World->GetFrameCounter(), 20u);

		World->SetTimeDilation(100.f);
		EXPECT_FLOAT_EQ(World->GetTimeDilation(), 20.f);
		World->SetTimeDilation(0.f);
		EXPECT_FLOAT_EQ(World->GetTimeDilation(), 0.0001f);
	}
}
