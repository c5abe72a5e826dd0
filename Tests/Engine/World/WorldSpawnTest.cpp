// Spawning, deferred spawning, destruction, life spans, iteration and the end of a world.
#include "Engine/World/WorldTestTypes.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/SceneComponent.h"

namespace
{
	using Strings = TArray<FString>;

	// Adds nothing to FWorldTestBase: World, Spawn and TickFrames come from the base, and
	// googletest builds a new fixture for each test, so a test that needs play to have begun must
	// call World->BeginPlay() itself.
	class WorldSpawnTest : public FWorldTestBase
	{
	};

	TEST_F(WorldSpawnTest, SpawnSetsWorldOwnerInstigatorTransformAndRegistersComponents)
	{
		// The world begins play before the spawns, so each SpawnActor call below also runs
		// BeginPlay; the HasActorBegunPlay and HasBegunPlay checks rest on this order.
		World->BeginPlay();
		AWorldTestActor* Owner = Spawn("Owner");
		FActorSpawnParameters Parameters;
		Parameters.Name = "Composed";
		Parameters.Owner = Owner;
		Parameters.Instigator = Owner;
		const FTransform Where(FRotator(0, 90, 0), FVector(100, 200, 0));
		AWorldTestComposedActor* Actor = World->SpawnActor<AWorldTestComposedActor>(AWorldTestComposedActor::StaticClass(), Where, Parameters);

		ASSERT_NE(Actor, nullptr);
		EXPECT_EQ(Actor->GetWorld(), World);
		EXPECT_EQ(Actor->GetName(), "Composed");
		EXPECT_EQ(Actor->GetOwner(), Owner);
		EXPECT_EQ(Actor->GetInstigatorActor(), Owner);
		EXPECT_TRUE(Actor->HasAuthority());
		EXPECT_TRUE(Actor->HasActorBegunPlay());
		EXPECT_EQ(Actor->GetRootComponent(), Actor->Root);
		EXPECT_TRUE(Actor->GetActorLocation().Equals(FVector(100, 200, 0)));
		EXPECT_NEAR(Actor->GetActorRotation().Yaw, 90.0, 1e-6);
		// A yaw of 90 degrees turns the forward axis (1, 0, 0) into (cos 90, sin 90, 0) = (0, 1,
		// 0). The comparisons allow a small tolerance because the rotation goes through
		// floating-point trigonometry.
		EXPECT_TRUE(Actor->GetActorForwardVector().Equals(FVector(0, 1, 0)));
		// The mesh hangs under the root, so it moved with the spawn transform.
		EXPECT_TRUE(Actor->Mesh->GetComponentLocation().Equals(FVector(100, 200, 0)));
		for (UActorComponent* Component : Actor->GetComponents())
		{
			EXPECT_TRUE(Component->IsRegistered()) << Component->GetName();
			EXPECT_TRUE(Component->IsActive()) << Component->GetName();
			EXPECT_TRUE(Component->HasBegunPlay()) << Component->GetName();
			EXPECT_EQ(Component->GetWorld(), World);
		}
		EXPECT_EQ(Actor->FindComponentByClass<UStaticMeshComponent>(), Actor->Mesh);
		TArray<USceneComponent*> SceneComponents;
		Actor->GetComponents(SceneComponents);
		// The two are Root and Mesh. Recorder is owned by the actor as well, but it is not a scene
		// component, so the typed overload leaves it out.
		EXPECT_EQ(SceneComponents.size(), 2u);
	}

	TEST_F(WorldSpawnTest, CollisionHandlingChoiceIsRecordedAndEverySpawnGoesAhead)
	{
		// Pairs what the caller asks for with what the actor must report afterwards. Only
		// Undefined changes, to AlwaysSpawn; the other four values are kept as given.
		struct Case
		{
			ESpawnActorCollisionHandlingMethod Requested;
			ESpawnActorCollisionHandlingMethod Recorded;
		};
		const Case Cases[] = {
			{ESpawnActorCollisionHandlingMethod::Undefined, ESpawnActorCollisionHandlingMethod::AlwaysSpawn},
			{ESpawnActorCollisionHandlingMethod::AlwaysSpawn, ESpawnActorCollisionHandlingMethod::AlwaysSpawn},
			{ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn, ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn},
			{ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButDontSpawnIfColliding, ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButDontSpawnIfColliding},
			{ESpawnActorCollisionHandlingMethod::DontSpawnIfColliding, ESpawnActorCollisionHandlingMethod::DontSpawnIfColliding},
		};
		for (const Case& C : Cases)
		{
			FActorSpawnParameters Parameters;
			Parameters.SpawnCollisionHandlingOverride = C.Requested;
			// All five actors are spawned with the identity transform and none is destroyed in
			// between, so the last row, DontSpawnIfColliding, must still return an actor although
			// four were spawned there before it.
			AActor* Actor = World->SpawnActor(AWorldTestActor::StaticClass(), FTransform::Identity, Parameters);
			ASSERT_NE(Actor, nullptr);
			EXPECT_EQ(Actor->SpawnCollisionHandlingMethod, C.Recorded) << static_cast<int>(C.Requested);
		}
	}

	TEST_F(WorldSpawnTest, ClassesThatCannotBeSpawnedGiveNullAndAWarning)
	{
		// Each row wraps its spawn call in a function, because the last one needs the typed
		// SpawnActor<AWorldTestActor> while the others use the untyped one. Warning is a part of
		// the message that has to be logged.
		struct Case
		{
			const char* Label;
			std::function<AActor*(UWorld*)> Spawn;
			const char* Warning;
		};
		// An unknown class name ends in the same warning as a null class, since the failed lookup
		// hands its result straight to SpawnActor. The last row passes a real actor class that
		// could be spawned by itself, but not as an AWorldTestActor.
		const Case Cases[] = {
			{"null class", [](UWorld* W) { return W->SpawnActor(nullptr); }, "no class was specified"},
			{"unknown class name", [](UWorld* W) { return W->SpawnActor(UClass::FindClass("WorldTestNoSuchActor")); }, "no class was specified"},
			{"abstract class", [](UWorld* W) { return W->SpawnActor(AWorldTestAbstractActor::StaticClass()); }, "WorldTestAbstractActor is abstract"},
			{"component class", [](UWorld* W) { return W->SpawnActor(UWorldTestComponent::StaticClass()); }, "WorldTestComponent is not an actor class"},
			{"plain object class", [](UWorld* W) { return W->SpawnActor(UObject::StaticClass()); }, "Object is not an actor class"},
			{"class outside the asked type", [](UWorld* W) { return W->SpawnActor<AWorldTestActor>(AWorldTestQuietActor::StaticClass()); },
				"WorldTestQuietActor is not a WorldTestActor"},
		};
		for (const Case& C : Cases)
		{
			// A new sink for each row keeps a warning logged by an earlier row from satisfying
			// this one; the first two rows expect the same text.
			FTestLogSink Sink;
			// Compared again after the call, so that a refused spawn cannot leave a half-made
			// actor in the world's list.
			const int32 ActorsBefore = World->GetNumActors();
			EXPECT_EQ(C.Spawn(World), nullptr) << C.Label;
			EXPECT_TRUE(Sink.Contains(C.Warning, ELogVerbosity::Warning)) << C.Label;
			EXPECT_EQ(World->GetNumActors(), ActorsBefore) << C.Label;
		}
	}

	TEST_F(WorldSpawnTest, NamesAreUniqueInAWorld)
	{
		AWorldTestActor* First = Spawn("Crate");
		ASSERT_NE(First, nullptr);
		FTestLogSink Sink;
		// A name clash refuses the spawn; it neither renames the new actor nor returns the
		// existing one.
		EXPECT_EQ(Spawn("Crate"), nullptr);
		EXPECT_TRUE(Sink.Contains("an actor named Crate already exists", ELogVerbosity::Warning));

		// Unnamed spawns get distinct names of their class.
		AActor* A = World->SpawnActor(AWorldTestQuietActor::StaticClass());
		AActor* B = World->SpawnActor(AWorldTestQuietActor::StaticClass());
		ASSERT_TRUE(A && B);
		EXPECT_NE(A->GetFName(), B->GetFName());
		// rfind with position 0 can only match at the very start, so a result of 0 means "begins
		// with this prefix". Whatever follows the underscore is left open.
		EXPECT_EQ(A->GetName().rfind("WorldTestQuietActor_", 0), 0u);

		// A destroyed actor's name is free again once the frame has ended.
		First->Destroy();
		TickFrames(1);
		EXPECT_NE(Spawn("Crate"), nullptr);
	}

	TEST_F(WorldSpawnTest, DestroyEndsPlayAtOnceNullsHandlesAndFreesAtFrameEnd)
	{
		World->BeginPlay();
		AWorldTestComposedActor* Actor = Spawn<AWorldTestComposedActor>("Doomed");
		AWorldTestActor* Bystander = Spawn("Bystander");
		ASSERT_TRUE(Actor && Bystander);
		// The handles are made while the actor is alive, because the test is about how existing
		// handles change when their target is destroyed.
		const TWeakObjectPtr<AWorldTestComposedActor> WeakActor(Actor);
		const TWeakObjectPtr<UStaticMeshComponent> WeakMesh(Actor->Mesh);
		const TObjectPtr<AActor> Held(Actor);
		const int32 LiveBefore = FUObjectArray::NumLiveObjects();
		FWorldCallLog::Clear();

		EXPECT_TRUE(Actor->Destroy());
		// The order matters: the actor ends play first, then its component, and the Destroyed
		// notice comes last. All three are logged before Destroy returns, with no frame run in
		// between.
		EXPECT_EQ(FWorldCallLog::Calls(), (Strings{"Doomed:EndPlay(Destroyed)", "Recorder:EndPlay(Destroyed)", "Doomed:Destroyed"}));
		// Reading through the raw pointer is still allowed here, because the memory stays until
		// the frame ends. After the TickFrames call below only the weak handle may be used.
		EXPECT_TRUE(Actor->IsActorBeingDestroyed());
		EXPECT_FALSE(WeakActor.IsValid());
		EXPECT_FALSE(WeakMesh.IsValid());
		EXPECT_EQ(Held.Get(), nullptr);
		EXPECT_FALSE(IsValid(Actor));
		// Still in memory until the frame ends, but no longer found.
		EXPECT_EQ(FUObjectArray::NumLiveObjects(), LiveBefore);
		EXPECT_EQ(World->GetActorsOfClass<AWorldTestComposedActor>().size(), 0u);
		EXPECT_TRUE(Actor->Destroy()) << "destroying twice is harmless";

		FWorldCallLog::Clear();
		TickFrames(1);
		EXPECT_EQ(FWorldCallLog::Calls(), (Strings{"Bystander:Tick"})) << "a destroyed actor no longer ticks";
		// The test asks only for a lower count, not an exact one, as the actor's components are
		// freed along with it.
		EXPECT_LT(FUObjectArray::NumLiveObjects(), LiveBefore);
		// IsStale tells a handle whose object has gone from one that was never set; IsValid would
		// be false for both.
		EXPECT_TRUE(WeakActor.IsStale());
		EXPECT_EQ(World->GetNumActors(), 1);
	}

	// The actor keeps its root as a plain pointer: it must read null from the moment the root's destruction
	// is requested, however that comes, and the actor must then stand at the origin.
	TEST_F(WorldSpawnTest, TheRootReadsNullFromTheRequestToDestroyIt)
	{
		// Request is a plain function pointer, which works because none of the lambdas below
		// captures anything; the actor is passed in as an argument.
		struct Case
		{
			const char* Name;
			void (*Request)(AWorldTestComposedActor&);
		};
		// The first three rows act on the root component alone and the last on the whole actor.
		// The middle two bypass DestroyComponent, so clearing the root only there would not be
		// enough to pass.
		const Case Cases[] = {
			{"DestroyComponent", [](AWorldTestComposedActor& Actor) { Actor.Root->DestroyComponent(); }},
			{"MarkAsGarbage", [](AWorldTestComposedActor& Actor) { Actor.Root->MarkAsGarbage(); }},
			{"SetFlags", [](AWorldTestComposedActor& Actor) { Actor.Root->SetFlags(RF_BeginDestroyed); }},
			{"DestroyActor", [](AWorldTestComposedActor& Actor) { Actor.Destroy(); }},
		};
		World->BeginPlay();
		for (const Case& C : Cases)
		{
			// The spawn location is deliberately not the origin: a location of zero after the
			// request can then only come from the missing root.
			AWorldTestComposedActor* Actor = Spawn<AWorldTestComposedActor>(C.Name, FVector(100, 200, 0));
			ASSERT_NE(Actor, nullptr);
			ASSERT_EQ(Actor->GetRootComponent(), Actor->Root);
			C.Request(*Actor);
			EXPECT_EQ(Actor->GetRootComponent(), nullptr) << C.Name;
			EXPECT_EQ(Actor->GetActorLocation(), FVector::ZeroVector) << C.Name;
			// With no root there is nothing to move, so the call reports false instead of storing
			// a location.
			EXPECT_FALSE(Actor->SetActorLocation(FVector(1, 2, 3))) << C.Name;
			// A component marked on its own would leave its owner listing it once it is freed.
			Actor->Destroy();
			TickFrames(1);
		}

		// Another root taken before the old one goes stays; a component already on its way out is not taken.
		AWorldTestComposedActor* Actor = Spawn<AWorldTestComposedActor>("Rerooted");
		ASSERT_NE(Actor, nullptr);
		USceneComponent* Old = Actor->Root;
		// Mesh becomes the root while Old is still alive. Destroying Old afterwards must clear the
		// root only if it is still Old, otherwise the actor would lose its new root.
		EXPECT_TRUE(Actor->SetRootComponent(Actor->Mesh));
		Old->DestroyComponent();
		EXPECT_EQ(Actor->GetRootComponent(), Actor->Mesh);
		Actor->Mesh->MarkAsGarbage();
		EXPECT_EQ(Actor->GetRootComponent(), nullptr);
		// The call returns true although the garbage mesh is not taken, so the return value alone
		// does not show that the root was set; GetRootComponent does.
		EXPECT_TRUE(Actor->SetRootComponent(Actor->Mesh));
		EXPECT_EQ(Actor->GetRootComponent(), nullptr);
		Actor->Destroy();
		TickFrames(1);

		// A root handed to another owner is no longer the first owner's root; handed back, it can be again.
		AWorldTestComposedActor* First = Spawn<AWorldTestComposedActor>("First");
		AWorldTestComposedActor* Second = Spawn<AWorldTestComposedActor>("Second");
		ASSERT_NE(First, nullptr);
		ASSERT_NE(Second, nullptr);
		USceneComponent* Moved = First->Root;
		// A root must belong to the actor it is set on. The refusal leaves Second with the root it
		// had, until ownership is moved with AddOwnedComponent.
		EXPECT_FALSE(Second->SetRootComponent(Moved)) << "another actor's component";
		EXPECT_EQ(Second->GetRootComponent(), Second->Root);
		// One call does the whole handover: the component's owner changes, First drops it from its
		// list and loses it as root, and Second lists it without making it its root.
		Second->AddOwnedComponent(Moved);
		EXPECT_EQ(Moved->GetOwner(), Second);
		EXPECT_EQ(First->GetRootComponent(), nullptr);
		// Searches the owner's own component list, because GetOwner on the component shows only
		// one side of the link and the two sides have to agree.
		auto Lists = [](AActor* Owner, UActorComponent* Component)
		{
			const auto& Components = Owner->GetComponents();
			return std::find(Components.begin(), Components.end(), Component) != Components.end();
		};
		EXPECT_TRUE(Lists(Second, Moved));
		EXPECT_FALSE(Lists(First, Moved)) << "the previous owner lets go of a component handed on";
		EXPECT_EQ(Second->GetRootComponent(), Second->Root);
		// Adding to First already takes the component away from Second, so the
		// RemoveOwnedComponent call that follows names a component Second no longer lists. It must
		// not undo First's ownership, which the successful SetRootComponent below relies on.
		First->AddOwnedComponent(Moved);
		Second->RemoveOwnedComponent(Moved);
		EXPECT_EQ(First->GetRootComponent(), nullptr) << "a root is never taken back without being set";
		EXPECT_TRUE(First->SetRootComponent(Moved));
		EXPECT_EQ(First->GetRootComponent(), Moved);
		First->Destroy();
		Second->Destroy();
		TickFrames(1);
	}

	TEST_F(WorldSpawnTest, DeferredSpawnBeginsPlayAtFinishSpawningWithTheFinalTransform)
	{
		World->BeginPlay();
		// The deferred form returns the actor before BeginPlay has run, which leaves room to set
		// fields on it. The transform given here is provisional.
		AWorldTestComposedActor* Actor = World->SpawnActorDeferred<AWorldTestComposedActor>(
			AWorldTestComposedActor::StaticClass(), FTransform(FVector(1, 2, 3)));
		ASSERT_NE(Actor, nullptr);
		EXPECT_FALSE(Actor->HasActorBegunPlay());
		EXPECT_TRUE(Actor->Recorder->IsRegistered()) << "components register at spawn";
		EXPECT_FALSE(Actor->Recorder->IsActive()) << "activation waits for the finished spawn";
		// Set between the spawn and FinishSpawning; SpawnValueSeenAtBeginPlay later proves that
		// BeginPlay ran after this assignment.
		Actor->SpawnValue = 7;
		TickFrames(2);
		EXPECT_EQ(Actor->TickCount, 0) << "an unfinished spawn does not tick";

		// The transform given here replaces the first one and is not combined with it: (1, 2, 3)
		// followed by (50, 0, 0) ends at (50, 0, 0), not at (51, 2, 3).
		Actor->FinishSpawning(FTransform(FVector(50, 0, 0)));
		EXPECT_TRUE(Actor->HasActorBegunPlay());
		EXPECT_EQ(Actor->SpawnValueSeenAtBeginPlay, 7);
		EXPECT_TRUE(Actor->GetActorLocation().Equals(FVector(50, 0, 0)));
		Actor->FinishSpawning(FTransform(FVector(99, 0, 0)));
		EXPECT_TRUE(Actor->GetActorLocation().Equals(FVector(50, 0, 0))) << "finishing twice changes nothing";
		TickFrames(1);
		// Exactly one tick is counted: the two frames before FinishSpawning left the count at 0.
		EXPECT_EQ(Actor->TickCount, 1);
	}

	TEST_F(WorldSpawnTest, ActorsBeginPlayInSpawnOrderWithTheWorldOrAtOnceAfterIt)
	{
		AWorldTestActor* A = Spawn("A");
		AWorldTestActor* B = Spawn("B");
		// Spawns another actor in the middle of the world's own begin-play walk, so the walk has
		// to cope with its list growing.
		A->OnBeginPlay = [this](AWorldTestActor*) { Spawn("SpawnedByA"); };
		AWorldTestActor* Deferred = World->SpawnActorDeferred<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform::Identity);
		ASSERT_TRUE(A && B && Deferred);
		EXPECT_TRUE(FWorldCallLog::Calls().empty()) << "nothing begins before the world";
		TickFrames(1);
		EXPECT_EQ(A->TickCount, 0) << "no ticks before the world begins play";

		World->BeginPlay();
		// SpawnedByA comes before B although it was spawned after it: an actor spawned during A's
		// BeginPlay begins at once, nested inside A's turn. The deferred actor has no entry,
		// because it is never finished.
		EXPECT_EQ(FWorldCallLog::Calls(), (Strings{"A:BeginPlay", "SpawnedByA:BeginPlay", "B:BeginPlay"}));
		EXPECT_FALSE(Deferred->HasActorBegunPlay());

		Spawn("Late");
		EXPECT_EQ(FWorldCallLog::Calls().back(), "Late:BeginPlay");
	}

	TEST_F(WorldSpawnTest, AnActorDestroyedDuringItsBeginPlayIsNotReturnedNorAnnounced)
	{
		World->BeginPlay();
		int32 Announced = 0;
		World->AddOnActorSpawnedHandler([&Announced](AActor*) { ++Announced; });
		// The hook is static and so shared by all AWorldTestActor instances. It is needed because
		// the actor has to be destroyed before Spawn returns, when the test has no pointer to it
		// yet. It is reset right after the spawn so that later actors and tests do not run it.
		AWorldTestActor::OnAnyBeginPlay = [](AWorldTestActor* Self) {
			if (Self->GetName() == "Brief") Self->Destroy();
		};
		// Null stands for "no longer usable", not for a refused spawn: the log shows that the
		// actor did begin play, end it and get destroyed.
		EXPECT_EQ(Spawn("Brief"), nullptr);
		AWorldTestActor::OnAnyBeginPlay = nullptr;
		EXPECT_EQ(FWorldCallLog::Calls(), (Strings{"Brief:BeginPlay", "Brief:EndPlay(Destroyed)", "Brief:Destroyed"}));
		EXPECT_EQ(Announced, 0);
		// No frame has run since the spawn, so the count leaves out a destroyed actor at once and
		// does not wait for its memory to be freed.
		EXPECT_EQ(World->GetNumActors(), 0);
	}

	TEST_F(WorldSpawnTest, LifeSpansDestroyTheActorWhenTheyRunOut)
	{
		// ExpectedDestroyFrame is the effective life span divided by the 0.1 s frame: 1.0 gives
		// 10, 0.5 gives 5 and 0.3 gives 3. In the row with 2.0 and then 0.3, the second value
		// replaces the first, so the actor goes at frame 3 and not at 20.
		struct Case
		{
			const char* Label;
			float InitialLifeSpan;          // set before the spawn finishes
			float LifeSpanAfterBeginPlay;   // < 0: not called
			ENetRole Role;
			int32 ExpectedDestroyFrame;     // 1-based frame of 0.1 s; 0 = never within 30 frames
		};
		const Case Cases[] = {
			{"initial life span counts from BeginPlay", 1.0f, -1.f, ROLE_Authority, 10},
			{"set after BeginPlay", 0.f, 0.5f, ROLE_Authority, 5},
			{"set again replaces the first", 2.0f, 0.3f, ROLE_Authority, 3},
			{"zero cancels", 1.0f, 0.f, ROLE_Authority, 0},
			{"a copy without authority keeps living", 0.5f, -1.f, ROLE_SimulatedProxy, 0},
		};
		World->BeginPlay();
		for (const Case& C : Cases)
		{
			// Spawned deferred so that InitialLifeSpan and the role are in place before BeginPlay,
			// which is where the initial life span starts to count.
			AWorldTestActor* Actor = World->SpawnActorDeferred<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform::Identity);
			ASSERT_NE(Actor, nullptr);
			Actor->InitialLifeSpan = C.InitialLifeSpan;
			Actor->SetRole(C.Role);
			// Two frames pass before the spawn finishes: they do not count.
			TickFrames(2, 0.1f);
			// The count starts here. If the two waiting frames counted, the first row would end at
			// frame 8 instead of 10.
			Actor->FinishSpawning(FTransform::Identity);
			// A negative value means the call is skipped, because 0 is itself a case:
			// SetLifeSpan(0) cancels a running life span.
			if (C.LifeSpanAfterBeginPlay >= 0.f) Actor->SetLifeSpan(C.LifeSpanAfterBeginPlay);
			// The weak handle tells the loop when the actor has gone; the raw pointer must not be
			// read once that handle is invalid.
			const TWeakObjectPtr<AWorldTestActor> Weak(Actor);
			int32 DestroyedAt = 0;
			for (int32 Frame = 1; Frame <= 30 && !DestroyedAt; ++Frame)
			{
				World->Tick(0.1f);
				if (!Weak.IsValid())
				{
					DestroyedAt = Frame;
				}
				else if (Frame == 1 && C.ExpectedDestroyFrame > 1)
				{
					// Checked once, after the first frame, and only in rows where the actor is due
					// to go later than that. Rows that expect 0 are left out, since a cancelled
					// life span has nothing remaining.
					EXPECT_GT(Actor->GetLifeSpan(), 0.f) << C.Label;
				}
			}
			EXPECT_EQ(DestroyedAt, C.ExpectedDestroyFrame) << C.Label;
			// Survivors are removed with force, since one of them has no authority; the next row
			// then starts without them.
			if (Weak.IsValid()) Weak->Destroy(true);
		}
	}

	TEST_F(WorldSpawnTest, ClientCopiesOfReplicatedActorsAreDestroyedOnlyWhenForced)
	{
		World->SetNetMode(NM_Client);
		AWorldTestActor* Local = Spawn("LocalEffect");
		AWorldTestActor* Copy = Spawn("ReplicatedCopy");
		// Both actors start out alike, with authority. Replication and the simulated role are set
		// afterwards to turn this one into a copy of an actor owned elsewhere.
		Copy->SetReplicates(true);
		Copy->SetRole(ROLE_SimulatedProxy);
		EXPECT_TRUE(Local->HasAuthority()) << "what a client spawns itself is its own";
		EXPECT_FALSE(Copy->HasAuthority());

		EXPECT_TRUE(Local->Destroy());
		// An unforced destroy returns false and leaves the actor fully alive; it is not queued for
		// later. Passing true overrides the check.
		EXPECT_FALSE(Copy->Destroy());
		EXPECT_FALSE(Copy->IsActorBeingDestroyed());
		EXPECT_TRUE(Copy->Destroy(true));
		EXPECT_TRUE(Copy->IsActorBeingDestroyed());
	}

	TEST_F(WorldSpawnTest, IterationFollowsSpawnOrderAndClass)
	{
		Spawn("A");
		Spawn<AWorldTestQuietActor>("Q1");
		Spawn<AWorldTestComposedActor>("C");
		Spawn("B");
		Spawn<AWorldTestQuietActor>("Q2");

		// Walks with the class given to the iterator, so the order and the class filter both come
		// from the iterator itself.
		auto Names = [this](const UClass* Class) {
			Strings Result;
			for (TActorIterator<AActor> It(World, Class); It; ++It) Result.push_back(It->GetName());
			return Result;
		};
		EXPECT_EQ(Names(AActor::StaticClass()), (Strings{"A", "Q1", "C", "B", "Q2"}));
		// C is included because AWorldTestComposedActor derives from AWorldTestActor; Q1 and Q2
		// are not, as AWorldTestQuietActor is a separate branch.
		EXPECT_EQ(Names(AWorldTestActor::StaticClass()), (Strings{"A", "C", "B"})) << "subclasses count";
		EXPECT_EQ(Names(AWorldTestQuietActor::StaticClass()), (Strings{"Q1", "Q2"}));
		Strings FromHelper;
		for (AWorldTestQuietActor* Q : World->GetActorsOfClass<AWorldTestQuietActor>()) FromHelper.push_back(Q->GetName());
		EXPECT_EQ(FromHelper, (Strings{"Q1", "Q2"}));

		// Destroying ahead and spawning while iterating: destroyed actors are skipped, new ones not visited.
		Strings Visited;
		// At A, the loop body destroys C, which lies ahead, and adds an actor at the end. The walk
		// must then skip C, visit B and stop before SpawnedInLoop.
		for (AWorldTestActor* Actor : TActorRange<AWorldTestActor>(World))
		{
			Visited.push_back(Actor->GetName());
			if (Actor->GetName() == "A")
			{
				for (AWorldTestActor* Other : World->GetActorsOfClass<AWorldTestActor>())
					if (Other->GetName() == "C") Other->Destroy();
				Spawn("SpawnedInLoop");
			}
		}
		EXPECT_EQ(Visited, (Strings{"A", "B"}));
		TickFrames(1);
		// A later walk does find the actor spawned in the loop, last in spawn order, so it was
		// only hidden from the walk already under way.
		EXPECT_EQ(Names(AWorldTestActor::StaticClass()), (Strings{"A", "B", "SpawnedInLoop"}));
	}

	// The world keeps the actors of each class asked for in a list of their own: asked before and after
	// spawns, across destructions and compactions, every class walk must read what a walk over all
	// actors filtered by class reads.
	TEST_F(WorldSpawnTest, ClassWalksMatchAFilteredWalkOverAllActorsThroughSpawnsAndDestructions)
	{
		// The classes overlap: a composed actor belongs in the lists of both AWorldTestActor and
		// its own class, while a quiet actor belongs only in its own.
		const UClass* Classes[] = {AWorldTestActor::StaticClass(), AWorldTestQuietActor::StaticClass(), AWorldTestComposedActor::StaticClass()};
		auto ClassWalk = [this](const UClass* Class) {
			Strings Result;
			for (TActorIterator<AActor> It(World, Class); It; ++It) Result.push_back(It->GetName());
			return Result;
		};
		// The reference answer: it gives the iterator no class and tests each actor with IsA, so
		// it does not depend on the list kept for the class.
		auto FilteredWalk = [this](const UClass* Class) {
			Strings Result;
			for (TActorIterator<AActor> It(World); It; ++It)
				if (It->IsA(Class)) Result.push_back(It->GetName());
			return Result;
		};
		Spawn("Early");
		EXPECT_EQ(ClassWalk(Classes[0]), (Strings{"Early"})) << "the first walk makes the list";

		// The fixed seed makes the sequence the same in each run, so a failing step can be
		// reproduced.
		FRandomStream Random(7);
		TArray<AActor*> Alive;
		int32 Made = 0;
		for (int32 Step = 0; Step < 400; ++Step)
		{
			// Rolls 0 to 2 spawn a plain actor, 3 and 4 a quiet one, 5 and 6 a composed one, and 7
			// to 9 destroy a random survivor. Spawns outnumber destructions about 7 to 3, so the
			// population grows over the 400 steps.
			const int32 Roll = Random.RandRange(0, 9);
			// The number goes up even on steps that destroy, so no name is used twice. A repeated
			// name would make Spawn return null and put a null pointer into Alive.
			const FString Name = Printf("N%d", Made++);
			if (Roll < 3) Alive.push_back(Spawn(Name.c_str()));
			else if (Roll < 5) Alive.push_back(Spawn<AWorldTestQuietActor>(Name.c_str()));
			else if (Roll < 7) Alive.push_back(Spawn<AWorldTestComposedActor>(Name.c_str()));
			else if (!Alive.empty())
			{
				// The upper bound is inclusive, hence the minus one; with a single survivor the
				// range is 0 to 0. The pointer is erased straight after Destroy, so none is kept
				// past the frame that frees its actor.
				const int32 Index = Random.RandRange(0, static_cast<int32>(Alive.size()) - 1);
				Alive[Index]->Destroy();
				Alive.erase(Alive.begin() + Index);
			}
			// Frames end only at steps 0, 7, 14 and so on. The walks are therefore compared both
			// right after a frame end and while destroyed actors are still waiting to be freed.
			if (Step % 7 == 0) TickFrames(1);
			// The class changes with each step in a cycle of 3, which shares no factor with the
			// 7-step frame cycle, so each class also gets its turn right after a frame end.
			const UClass* Class = Classes[Step % 3];
			ASSERT_EQ(ClassWalk(Class), FilteredWalk(Class)) << "step " << Step << ", " << Class->GetName();
			TArray<AActor*> Found;
			World->GetActorsOfClass(Class, Found);
			// The array form is checked by count alone; names and order were compared just above.
			ASSERT_EQ(Found.size(), FilteredWalk(Class).size()) << "step " << Step;
		}
	}

	TEST_F(WorldSpawnTest, SpawnAndDestroyHandlersHearCompleteSpawnsAndDestroys)
	{
		World->BeginPlay();
		Strings Heard;
		// The returned number is the key for removing this handler later. Both handlers write to
		// the same list, so the order between spawns and destructions is checked too.
		const int32 SpawnHandler = World->AddOnActorSpawnedHandler([&Heard](AActor* A) { Heard.push_back("spawned " + A->GetName()); });
		World->AddOnActorDestroyedHandler([&Heard](AActor* A) { Heard.push_back("destroyed " + A->GetName()); });
		AWorldTestActor* A = Spawn("A");
		AWorldTestActor* Deferred = World->SpawnActorDeferred<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform::Identity);
		EXPECT_EQ(Heard, (Strings{"spawned A"})) << "a deferred spawn is announced when finished";
		Deferred->FinishSpawning(FTransform::Identity);
		A->Destroy();
		World->RemoveOnActorSpawnedHandler(SpawnHandler);
		Spawn("Unheard");
		// "Unheard" is missing because the spawn handler was removed first. The deferred actor was
		// spawned without a name, so its expected entry is built from the name it was given.
		EXPECT_EQ(Heard, (Strings{"spawned A", "spawned " + Deferred->GetName(), "destroyed A"}));
	}

	TEST_F(WorldSpawnTest, EndingTheWorldEndsPlayWithItsReason)
	{
		struct Case
		{
			EEndPlayReason::Type Reason;
			const char* Name;
		};
		const Case Cases[] = {
			{EEndPlayReason::LevelTransition, "LevelTransition"},
			{EEndPlayReason::Quit, "Quit"},
			{EEndPlayReason::RemovedFromWorld, "RemovedFromWorld"},
		};
		for (const Case& C : Cases)
		{
			FWorldCallLog::Clear();
			// A world of its own for each row, apart from the fixture's World, because the test
			// destroys it.
			UWorld* Ending = UWorld::CreateWorld(EWorldType::Game, nullptr, "EndingWorld");
			FActorSpawnParameters Parameters;
			Parameters.Name = "Player";
			AWorldTestActor* Player = Ending->SpawnActor<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform::Identity, Parameters);
			Ending->BeginPlay();
			Ending->SpawnActorDeferred<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform::Identity); // never begins
			const TWeakObjectPtr<AWorldTestActor> Weak(Player);
			// Drops the BeginPlay entry, so that the comparison below sees only what ending the
			// world logs.
			FWorldCallLog::Clear();
			Ending->DestroyWorld(C.Reason);
			// Only the player's EndPlay is logged. There is no Destroyed entry, unlike after
			// AActor::Destroy, and the unfinished deferred actor is silent because it never began
			// play.
			EXPECT_EQ(FWorldCallLog::Calls(), (Strings{FString("Player:EndPlay(") + C.Name + ")"}));
			EXPECT_FALSE(Weak.IsValid());
		}
	}

	TEST_F(WorldSpawnTest, AWorldEndedFromInsideItsOwnFrameEndsAfterTheFrame)
	{
		UWorld* Ending = UWorld::CreateWorld(EWorldType::Game, nullptr, "SelfEndingWorld");
		const TWeakObjectPtr<UWorld> WeakWorld(Ending);
		Ending->BeginPlay();
		FActorSpawnParameters Parameters;
		Parameters.Name = "Quitter";
		AWorldTestActor* Quitter = Ending->SpawnActor<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform::Identity, Parameters);
		// The same parameter struct is reused, but the name has to change, as a second Quitter in
		// this world would be refused.
		Parameters.Name = "After";
		Ending->SpawnActor<AWorldTestActor>(AWorldTestActor::StaticClass(), FTransform::Identity, Parameters);
		// Asks for the end of the world while that world is still walking its actors, which is why
		// it cannot be torn down on the spot.
		Quitter->OnTick = [](AWorldTestActor* Self) { Self->GetWorld()->DestroyWorld(EEndPlayReason::Quit); };
		FWorldCallLog::Clear();
		Ending->Tick(0.1f);
		// After still gets its tick although Quitter, ahead of it, has already asked for the end.
		// Both then end play in spawn order with the reason that was passed in.
		EXPECT_EQ(FWorldCallLog::Calls(), (Strings{"Quitter:Tick", "After:Tick", "Quitter:EndPlay(Quit)", "After:EndPlay(Quit)"}));
		// The world is gone by the time Tick returns, so Ending must not be used after that call.
		EXPECT_FALSE(WeakWorld.IsValid());
	}
}
