// Overlap events: begin and end once per actor pair, which pairs take part, moves, teleports, resizing,
// collision switched off, destruction, spawning inside, and a character walking through a zone.
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Framework/Character.h"
#include "Engine/Framework/CharacterMovementComponent.h"

#include <algorithm>
#include <cstring>

// An actor that writes its overlap notifications to a shared list as "<self>+<other>" (begin) and
// "<self>-<other>" (end), and whether it had begun play when it heard of them.
class AOverlapTestActor : public AActor
{
	VORN_CLASS(AOverlapTestActor, AActor)

public:
	static TArray<FString>& Log()
	{
		static TArray<FString> Entries;
		return Entries;
	}
	bool bHeardBeforeBeginPlay = false;

	void NotifyActorBeginOverlap(AActor* OtherActor) override
	{
		Super::NotifyActorBeginOverlap(OtherActor);
		bHeardBeforeBeginPlay = bHeardBeforeBeginPlay || !HasActorBegunPlay();
		Log().push_back(GetName() + "+" + (OtherActor ? OtherActor->GetName() : FString("null")));
	}
	void NotifyActorEndOverlap(AActor* OtherActor) override
	{
		Super::NotifyActorEndOverlap(OtherActor);
		Log().push_back(GetName() + "-" + (OtherActor ? OtherActor->GetName() : FString("null")));
	}
};
VORN_IMPLEMENT_CLASS(AOverlapTestActor)

// A zone like a trench's: a box seen as world-dynamic that overlaps pawns only.
class AOverlapTestZone : public AOverlapTestActor
{
	VORN_CLASS(AOverlapTestZone, AOverlapTestActor)

public:
	AOverlapTestZone()
	{
		Zone = CreateDefaultSubobject<UBoxComponent>("Zone");
		Zone->InitBoxExtent(FVector(100, 100, 100));
		Zone->SetCollisionProfileName(FName("OverlapOnlyPawn"));
		SetRootComponent(Zone);
	}
	TObjectPtr<UBoxComponent> Zone;
};
VORN_IMPLEMENT_CLASS(AOverlapTestZone)

// A pawn-typed body with a second box 60 units ahead of it on X.
class AOverlapTestUnit : public AOverlapTestActor
{
	VORN_CLASS(AOverlapTestUnit, AOverlapTestActor)

public:
	AOverlapTestUnit()
	{
		Body = CreateDefaultSubobject<UBoxComponent>("Body");
		Body->InitBoxExtent(FVector(20, 20, 50));
		Body->SetCollisionProfileName(FName("Pawn"));
		SetRootComponent(Body);
		Head = CreateDefaultSubobject<UBoxComponent>("Head");
		Head->InitBoxExtent(FVector(20, 20, 20));
		Head->SetCollisionProfileName(FName("Pawn"));
		Head->SetupAttachment(Body);
		Head->SetRelativeLocation(FVector(60, 0, 0));
	}
	TObjectPtr<UBoxComponent> Body;
	TObjectPtr<UBoxComponent> Head;
};
VORN_IMPLEMENT_CLASS(AOverlapTestUnit)

namespace
{
	using Strings = TArray<FString>;

	// Far from the arena's block, standing on the flat ground.
	const FVector ZoneSpot(1500, 1500, 100);

	class OverlapEvents : public FCollisionTestWorld
	{
	protected:
		void SetUp() override
		{
			AOverlapTestActor::Log().clear();
			MakeArena();
		}
		void TearDown() override
		{
			FCollisionTestWorld::TearDown();
			AOverlapTestActor::Log().clear();
		}
		template <class T> T* Spawn(const char* Name, const FVector& Location)
		{
			FActorSpawnParameters Parameters;
			Parameters.Name = FName(Name);
			T* Actor = World->SpawnActor<T>(T::StaticClass(), FTransform(FRotator::ZeroRotator, Location), Parameters);
			EXPECT_TRUE(Actor);
			return Actor;
		}
		// The notifications since the last call, sorted: which of the two actors hears first depends on
		// which side changed.
		static Strings TakeLog()
		{
			Strings Out;
			Out.swap(AOverlapTestActor::Log());
			std::sort(Out.begin(), Out.end());
			return Out;
		}
		static FVector Outside() { return ZoneSpot + FVector(600, 0, 0); }
	};

	TEST_F(OverlapEvents, TwoComponentsInOneZoneBeginAndEndOnceForTheActorPair)
	{
		AOverlapTestZone* Zone = Spawn<AOverlapTestZone>("Zone", ZoneSpot);
		AOverlapTestUnit* Unit = Spawn<AOverlapTestUnit>("Unit", Outside());
		TArray<FString> ZoneComponentEvents;
		Zone->Zone->OnComponentBeginOverlap.AddLambda([&](UPrimitiveComponent* Self, AActor* OtherActor, UPrimitiveComponent* Other, int32, bool, const FHitResult&) {
			EXPECT_EQ(Self, Zone->Zone.Get());
			ZoneComponentEvents.push_back("+" + OtherActor->GetName() + "." + Other->GetName());
		});
		Zone->Zone->OnComponentEndOverlap.AddLambda([&](UPrimitiveComponent*, AActor* OtherActor, UPrimitiveComponent* Other, int32) {
			ZoneComponentEvents.push_back("-" + OtherActor->GetName() + "." + Other->GetName());
		});
		EXPECT_TRUE(TakeLog().empty());

		// Body and head both inside: two component pairs, one actor pair.
		Unit->SetActorLocation(ZoneSpot);
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));
		EXPECT_EQ(ZoneComponentEvents, (Strings{"+Unit.Body", "+Unit.Head"}));
		EXPECT_TRUE(Zone->IsOverlappingActor(Unit));
		EXPECT_TRUE(Unit->IsOverlappingActor(Zone));
		TArray<AActor*> Overlapping;
		Zone->GetOverlappingActors(Overlapping);
		EXPECT_EQ(Overlapping, (TArray<AActor*>{Unit}));
		Zone->GetOverlappingActors(Overlapping, AOverlapTestZone::StaticClass());
		EXPECT_TRUE(Overlapping.empty());
		TArray<UPrimitiveComponent*> Components;
		Zone->Zone->GetOverlappingComponents(Components);
		EXPECT_EQ(Components.size(), 2u);

		// The head leaves (the body still reaches the zone's edge at +100): the actors still overlap.
		ZoneComponentEvents.clear();
		Unit->SetActorLocation(ZoneSpot + FVector(110, 0, 0));
		EXPECT_TRUE(TakeLog().empty());
		EXPECT_EQ(ZoneComponentEvents, (Strings{"-Unit.Head"}));
		EXPECT_TRUE(Zone->IsOverlappingActor(Unit));

		// The body leaves too: the actor pair ends once.
		ZoneComponentEvents.clear();
		Unit->SetActorLocation(Outside());
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
		EXPECT_EQ(ZoneComponentEvents, (Strings{"-Unit.Body"}));
		EXPECT_FALSE(Zone->IsOverlappingActor(Unit));
		Unit->GetOverlappingActors(Overlapping);
		EXPECT_TRUE(Overlapping.empty());

		// Moving within the zone changes nothing; a teleport in and back out begins and ends again.
		Unit->SetActorLocation(ZoneSpot);
		TakeLog();
		Unit->SetActorLocation(ZoneSpot + FVector(0, 30, 0));
		EXPECT_TRUE(TakeLog().empty());
		ASSERT_TRUE(Unit->TeleportTo(Outside(), FRotator::ZeroRotator));
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
		ASSERT_TRUE(Unit->TeleportTo(ZoneSpot, FRotator(0, 90, 0)));
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));
	}

	// Which pairs take part: both generate, neither ignores the other's object type; Block counts.
	TEST_F(OverlapEvents, OnlyPairsThatBothGenerateAndRespondToEachOtherOverlap)
	{
		struct FCase
		{
			const char* Name;
			FName ProfileA;
			FName ProfileB;
			bool bAGenerates;
			bool bBGenerates;
			bool bOverlaps;
		};
		const FName OverlapPawn("OverlapOnlyPawn"), Pawn("Pawn"), Block("BlockAllDynamic"), IgnorePawn("IgnoreOnlyPawn"), None("NoCollision");
		const FCase Cases[] = {
			{"zone and pawn", OverlapPawn, Pawn, true, true, true},
			{"zone does not generate", OverlapPawn, Pawn, false, true, false},
			{"pawn does not generate", OverlapPawn, Pawn, true, false, false},
			// The pawn blocks world-dynamic, but this zone ignores pawns.
			{"zone ignores pawns", IgnorePawn, Pawn, true, true, false},
			// Two shapes that block each other and both generate: put one inside the other, they overlap.
			{"both block", Block, Block, true, true, true},
			{"both block, one does not generate", Block, Block, true, false, false},
			{"no collision", None, Pawn, true, true, false},
		};
		int32 Index = 0;
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const FVector Where = ZoneSpot + FVector(0, 400.0 * Index++, 0);
			UBoxComponent* A = AddBox(Where, FVector(50), FRotator::ZeroRotator, Case.ProfileA);
			A->SetGenerateOverlapEvents(Case.bAGenerates);
			UBoxComponent* B = AddBox(Where + FVector(0, 0, 500), FVector(20), FRotator::ZeroRotator, Case.ProfileB);
			B->SetGenerateOverlapEvents(Case.bBGenerates);
			int32 Begins = 0;
			B->OnComponentBeginOverlap.AddLambda([&](UPrimitiveComponent*, AActor*, UPrimitiveComponent*, int32, bool, const FHitResult&) { ++Begins; });
			B->SetWorldLocation(Where + FVector(10, 0, 0));
			EXPECT_EQ(Begins, Case.bOverlaps ? 1 : 0);
			EXPECT_EQ(A->GetOwner()->IsOverlappingActor(B->GetOwner()), Case.bOverlaps);
			EXPECT_EQ(B->IsOverlappingComponent(A), Case.bOverlaps);
		}
	}

	TEST_F(OverlapEvents, CollisionSwitchedOffShrunkOrIgnoringEndsTheOverlapAndSwitchingBackBeginsIt)
	{
		AOverlapTestZone* Zone = Spawn<AOverlapTestZone>("Zone", ZoneSpot);
		AOverlapTestUnit* Unit = Spawn<AOverlapTestUnit>("Unit", ZoneSpot);
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));

		Zone->Zone->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
		Zone->Zone->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));

		Unit->SetActorEnableCollision(false);
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
		EXPECT_FALSE(Zone->IsOverlappingActor(Unit));
		Unit->SetActorEnableCollision(true);
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));

		Zone->Zone->SetCollisionResponseToChannel(ECC_Pawn, ECR_Ignore);
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
		Zone->Zone->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));

		Unit->Body->SetGenerateOverlapEvents(false);
		Unit->Head->SetGenerateOverlapEvents(false);
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
		Unit->Body->SetGenerateOverlapEvents(true);
		Unit->Head->SetGenerateOverlapEvents(true);
		TakeLog();

		// The zone shrinks to a sliver far below the unit, then grows back.
		Unit->SetActorLocation(ZoneSpot + FVector(0, 0, 80));
		TakeLog();
		Zone->Zone->SetBoxExtent(FVector(100, 100, 5));
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
		Zone->Zone->SetBoxExtent(FVector(100, 100, 100));
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));
	}

	TEST_F(OverlapEvents, DestroyingEitherSideEndsItsOverlapsForTheOthers)
	{
		AOverlapTestZone* Zone = Spawn<AOverlapTestZone>("Zone", ZoneSpot);
		AOverlapTestUnit* First = Spawn<AOverlapTestUnit>("First", ZoneSpot);
		AOverlapTestUnit* Second = Spawn<AOverlapTestUnit>("Second", ZoneSpot + FVector(0, 50, 0));
		TakeLog();
		TArray<AActor*> Overlapping;
		Zone->GetOverlappingActors(Overlapping, AOverlapTestUnit::StaticClass());
		EXPECT_EQ(Overlapping.size(), 2u);

		ASSERT_TRUE(First->Destroy());
		const Strings AfterUnit = TakeLog();
		EXPECT_NE(std::find(AfterUnit.begin(), AfterUnit.end(), "Zone-First"), AfterUnit.end());
		Zone->GetOverlappingActors(Overlapping, AOverlapTestUnit::StaticClass());
		EXPECT_EQ(Overlapping, (TArray<AActor*>{Second}));

		ASSERT_TRUE(Zone->Destroy());
		const Strings AfterZone = TakeLog();
		EXPECT_NE(std::find(AfterZone.begin(), AfterZone.end(), "Second-Zone"), AfterZone.end());
		EXPECT_FALSE(Second->IsOverlappingActor(Zone));
		// The units overlap each other too (pawns block pawns); that pair outlives the zone.
		Second->GetOverlappingActors(Overlapping, AOverlapTestZone::StaticClass());
		EXPECT_TRUE(Overlapping.empty());
		World->Tick(1.f / 30.f);
		Second->SetActorLocation(Outside());
		EXPECT_TRUE(TakeLog().empty());
	}

	TEST_F(OverlapEvents, SpawningInsideAZoneBeginsAfterBeginPlayAndTheWorldEndingIsQuiet)
	{
		AOverlapTestZone* Zone = Spawn<AOverlapTestZone>("Zone", ZoneSpot);
		AOverlapTestUnit* Unit = Spawn<AOverlapTestUnit>("Unit", ZoneSpot);
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));
		EXPECT_FALSE(Unit->bHeardBeforeBeginPlay);
		EXPECT_TRUE(Zone->IsOverlappingActor(Unit));

		// A deferred spawn takes part only once finished, where it was finally put.
		FActorSpawnParameters Parameters;
		Parameters.Name = FName("Late");
		Parameters.bDeferConstruction = true;
		AOverlapTestUnit* Late = World->SpawnActor<AOverlapTestUnit>(AOverlapTestUnit::StaticClass(), FTransform(ZoneSpot), Parameters);
		ASSERT_TRUE(Late);
		EXPECT_TRUE(TakeLog().empty());
		Late->FinishSpawning(FTransform(Outside()));
		EXPECT_TRUE(TakeLog().empty());

		World->DestroyWorld();
		World = nullptr;
		EXPECT_TRUE(TakeLog().empty());
	}

	TEST_F(OverlapEvents, AWalkingCharacterEntersAndLeavesAZoneOnce)
	{
		AOverlapTestZone* Zone = Spawn<AOverlapTestZone>("Zone", FVector(1500, 1500, 100));
		Zone->Zone->SetBoxExtent(FVector(150, 300, 100));
		ACharacter* Walker = World->SpawnActor<ACharacter>(FVector(1000, 1500, 92));
		ASSERT_TRUE(Walker);
		int32 Begins = 0, Ends = 0;
		Zone->OnActorBeginOverlap.AddLambda([&](AActor* Self, AActor* Other) {
			EXPECT_EQ(Self, Zone);
			EXPECT_EQ(Other, Walker);
			++Begins;
		});
		Zone->OnActorEndOverlap.AddLambda([&](AActor*, AActor*) { ++Ends; });
		bool bWasInside = false;
		for (int32 Frame = 0; Frame < 90; ++Frame)
		{
			Walker->GetCharacterMovement()->RequestDirectMove(FVector(600, 0, 0), false);
			World->Tick(1.f / 30.f);
			bWasInside = bWasInside || Zone->IsOverlappingActor(Walker);
		}
		EXPECT_GT(Walker->GetActorLocation().X, 1800.0);
		EXPECT_TRUE(bWasInside);
		EXPECT_EQ(Begins, 1);
		EXPECT_EQ(Ends, 1);
		EXPECT_FALSE(Zone->IsOverlappingActor(Walker));
	}
}

namespace
{
	// A body that comes out the same after a move keeps its overlaps without working them out again, so
	// the other side's changes must be what keeps the pair right.
	TEST_F(OverlapEvents, AStandingBodyKeepsItsOverlapsWhileTheOtherSideChanges)
	{
		AOverlapTestZone* Zone = Spawn<AOverlapTestZone>("Zone", Outside());
		AOverlapTestUnit* Unit = Spawn<AOverlapTestUnit>("Unit", ZoneSpot);
		EXPECT_TRUE(TakeLog().empty());

		// The zone comes to the standing unit, the unit "moves" to where it already is, the zone leaves.
		Zone->SetActorLocation(ZoneSpot);
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));
		Unit->SetActorLocation(ZoneSpot);
		EXPECT_TRUE(TakeLog().empty());
		EXPECT_TRUE(Unit->IsOverlappingActor(Zone));
		Zone->SetActorLocation(Outside());
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
		EXPECT_FALSE(Unit->IsOverlappingActor(Zone));

		// Back in; then the unit changes its settings without moving: that is worked out again.
		Zone->SetActorLocation(ZoneSpot);
		TakeLog();
		Unit->Body->SetCollisionResponseToAllChannels(ECR_Ignore);
		Unit->Head->SetCollisionResponseToAllChannels(ECR_Ignore);
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
		Unit->Body->SetCollisionProfileName(FName("Pawn"));
		EXPECT_EQ(TakeLog(), (Strings{"Unit+Zone", "Zone+Unit"}));
		// A real move of the unit after a move of the zone still ends the pair.
		Unit->SetActorLocation(Outside() + FVector(0, 800, 0));
		EXPECT_EQ(TakeLog(), (Strings{"Unit-Zone", "Zone-Unit"}));
	}

	// Two upright capsules side by side, as units in a crowd: touching counts, a hair apart does not,
	// whichever way round they stand and whether their boxes meet or not.
	TEST_F(OverlapEvents, UprightCapsulesOverlapExactlyWhileTheyTouch)
	{
		struct FCase
		{
			FVector Offset;
			bool bOverlap;
		};
		const FCase Cases[] = {
			{FVector(80, 0, 0), true},     // touching side by side
			{FVector(80.5, 0, 0), false},  // just apart
			{FVector(60, 60, 0), false},   // boxes meet, axes 84.9 apart
			{FVector(-56, 56, 0), true},   // axes 79.2 apart
			{FVector(0, -79.9, 40), true},  // one a little higher, still side by side
			{FVector(0, 0, 181), false},   // one standing on the other's head
		};
		UCapsuleComponent* Still = AddCapsule(ZoneSpot, 40, 90);
		UCapsuleComponent* Mover = AddCapsule(Outside(), 40, 90);
		for (const FCase& Case : Cases)
		{
			Mover->SetWorldLocation(ZoneSpot + Case.Offset);
			EXPECT_EQ(Mover->IsOverlappingComponent(Still), Case.bOverlap) << Case.Offset.ToString();
			EXPECT_EQ(Still->IsOverlappingComponent(Mover), Case.bOverlap) << Case.Offset.ToString();
			Mover->SetWorldLocation(Outside());
			EXPECT_FALSE(Still->IsOverlappingComponent(Mover)) << Case.Offset.ToString();
		}
	}
}

namespace
{
	// Moves pass over children with nothing to do when they move. A shape attached later, below a
	// component that has already moved with nothing under it, must still follow the moves.
	TEST_F(OverlapEvents, AShapeAttachedLaterBelowAMovedComponentFollowsItsMoves)
	{
		Spawn<AOverlapTestZone>("Zone", ZoneSpot);
		AOverlapTestActor* Carrier = Spawn<AOverlapTestActor>("Carrier", Outside());
		USceneComponent* Root = NewObject<USceneComponent>(Carrier, nullptr, FName("Root"));
		Carrier->SetRootComponent(Root);
		Root->RegisterComponent();
		USceneComponent* Mount = NewObject<USceneComponent>(Carrier, nullptr, FName("Mount"));
		Mount->SetupAttachment(Root);
		Mount->RegisterComponent();
		Carrier->SetActorLocation(Outside() + FVector(0, 300, 0));
		Carrier->SetActorLocation(Outside());

		UBoxComponent* Sensor = NewObject<UBoxComponent>(Carrier, nullptr, FName("Sensor"));
		Sensor->InitBoxExtent(FVector(20, 20, 20));
		Sensor->SetCollisionProfileName(FName("Pawn"));
		Sensor->SetupAttachment(Mount);
		Sensor->RegisterComponent();
		EXPECT_TRUE(TakeLog().empty());

		Carrier->SetActorLocation(ZoneSpot);
		EXPECT_EQ(TakeLog(), (Strings{"Carrier+Zone", "Zone+Carrier"}));
		Carrier->SetActorLocation(Outside());
		EXPECT_EQ(TakeLog(), (Strings{"Carrier-Zone", "Zone-Carrier"}));

		// Taken off again: the carrier's moves leave the sensor where it was.
		Sensor->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
		Carrier->SetActorLocation(ZoneSpot);
		EXPECT_TRUE(TakeLog().empty());
		EXPECT_EQ(Sensor->GetComponentLocation(), Outside());
	}
}

namespace
{
	// A unit pressed against a wall is stopped at once, move after move: it stays where it stood to the
	// bit with its overlaps unchanged, still turns when asked, and its next real move is seen in full.
	TEST_F(OverlapEvents, AMoveStoppedAtOnceChangesNothingButATurn)
	{
		Spawn<AOverlapTestZone>("Zone", ZoneSpot);
		AddBox(ZoneSpot + FVector(150, 0, 0), FVector(20, 100, 100));
		UCapsuleComponent* Unit = AddCapsule(ZoneSpot + FVector(89.95, 0, 0), 40, 90);
		AActor* Mover = Unit->GetOwner();
		const Strings Began{"Zone+" + Mover->GetName()};
		EXPECT_EQ(TakeLog(), Began);
		const FVector Stand = Mover->GetActorLocation();
		auto StandsStill = [&] {
			const FVector Now = Mover->GetActorLocation();
			return std::memcmp(&Now, &Stand, sizeof(FVector)) == 0;
		};

		FHitResult Hit;
		for (int32 Push = 0; Push < 3; ++Push)
		{
			EXPECT_FALSE(Mover->SetActorLocation(Stand + FVector(30, 0, 0), true, &Hit));
			EXPECT_TRUE(Hit.IsValidBlockingHit());
			EXPECT_EQ(Hit.Time, 0.f);
			EXPECT_TRUE(StandsStill());
		}
		EXPECT_FALSE(Mover->SetActorLocationAndRotation(Stand + FVector(30, 0, 0), FRotator(0, 90, 0), true, &Hit));
		EXPECT_TRUE(StandsStill());
		EXPECT_NEAR(Mover->GetActorRotation().Yaw, 90.0, 1e-9);
		EXPECT_TRUE(TakeLog().empty());

		Mover->SetActorLocation(Stand - FVector(400, 0, 0), true, &Hit);
		EXPECT_FALSE(Hit.bBlockingHit);
		EXPECT_EQ(TakeLog(), (Strings{"Zone-" + Mover->GetName()}));
	}
}

namespace
{
	// A move made of many steps updates its overlaps once, when the outermost deferral ends, and a
	// handler that defers and moves something else while those updates run still has it updated.
	TEST_F(OverlapEvents, DeferredUpdatesRunOnceWhenTheOutermostDeferralEnds)
	{
		AOverlapTestZone* Zone = Spawn<AOverlapTestZone>("Zone", ZoneSpot);
		AOverlapTestUnit* First = Spawn<AOverlapTestUnit>("First", Outside());
		AOverlapTestUnit* Second = Spawn<AOverlapTestUnit>("Second", Outside() + FVector(0, 400, 0));
		EXPECT_TRUE(TakeLog().empty());
		{
			const UCollisionScene::FScopedOverlapUpdateDeferral Outer(World);
			First->SetActorLocation(ZoneSpot);
			{
				const UCollisionScene::FScopedOverlapUpdateDeferral Inner(World);
				First->SetActorLocation(ZoneSpot + FVector(10, 0, 0));
			}
			EXPECT_TRUE(TakeLog().empty());
			EXPECT_FALSE(Zone->IsOverlappingActor(First));
			// In and out again before the end: nothing to tell.
			Second->SetActorLocation(ZoneSpot);
			Second->SetActorLocation(Outside() + FVector(0, 400, 0));
		}
		EXPECT_EQ(TakeLog(), (Strings{"First+Zone", "Zone+First"}));
		{
			// A deferral that nothing asks of changes nothing.
			const UCollisionScene::FScopedOverlapUpdateDeferral Idle(World);
		}
		EXPECT_TRUE(TakeLog().empty());

		Zone->OnActorEndOverlap.AddLambda([&](AActor*, AActor* Other) {
			if (Other != First) return;
			const UCollisionScene::FScopedOverlapUpdateDeferral Nested(World);
			Second->SetActorLocation(ZoneSpot);
		});
		{
			const UCollisionScene::FScopedOverlapUpdateDeferral Outer(World);
			First->SetActorLocation(Outside());
		}
		EXPECT_EQ(TakeLog(), (Strings{"First-Zone", "Second+Zone", "Zone+Second", "Zone-First"}));
		EXPECT_TRUE(Zone->IsOverlappingActor(Second));
		EXPECT_FALSE(Zone->IsOverlappingActor(First));

		// A crowd moved in under one deferral: every body asked for is updated, however many there are.
		TArray<UCapsuleComponent*> Crowd;
		for (int32 I = 0; I < 40; ++I) Crowd.push_back(AddCapsule(Outside() + FVector(0, 100.0 * I, 0), 10, 20));
		{
			const UCollisionScene::FScopedOverlapUpdateDeferral Outer(World);
			for (int32 I = 0; I < 40; ++I) Crowd[I]->SetWorldLocation(ZoneSpot + FVector(I % 8 * 20.0 - 70.0, I / 8 * 20.0 - 40.0, 0));
			EXPECT_FALSE(Zone->Zone->IsOverlappingComponent(Crowd.back()));
		}
		for (const UCapsuleComponent* Member : Crowd) EXPECT_TRUE(Zone->Zone->IsOverlappingComponent(Member));
	}
}

namespace
{
	// A walker whose clear move saw nothing but round bodies off its path keeps its empty overlaps
	// without looking for any: walkers pass standing capsules close by, brush one, meet each other, and
	// cross a zone (which a move does not block on, so its proof does not answer there), once with the
	// proof answering and once always looking. Every notification, in order, and every frame's pairs
	// must be the same.
	TEST_F(OverlapEvents, AMoveShownApartFromEverythingFindsTheSameOverlapsAsLooking)
	{
		struct FRun
		{
			Strings Log;
			Strings Pairs;
			uint64 Answers = 0;
		};
		auto Walk = [this](bool bFromClearMove) {
			UCollisionScene::bOverlapsFromClearMove = bFromClearMove;
			FRun Run;
			AOverlapTestZone* Zone = Spawn<AOverlapTestZone>("Zone", ZoneSpot);
			Zone->Zone->SetBoxExtent(FVector(120, 400, 100));
			TArray<UCapsuleComponent*> Standing;
			for (const FVector& Offset : {FVector(-300, 110, -8), FVector(-200, -95, -8), FVector(300, 0, -8), FVector(-150, 300, -8)})
				Standing.push_back(AddCapsule(ZoneSpot + Offset, 40, 90));
			TArray<ACharacter*> Walkers;
			for (const FVector& Start : {FVector(-700, 0, -8), FVector(-700, 300, -8), FVector(700, 250, -8)})
			{
				ACharacter* Walker = World->SpawnActor<ACharacter>(ZoneSpot + Start);
				EXPECT_TRUE(Walker);
				if (!Walker) return Run;
				Walker->OnActorBeginOverlap.AddLambda([&Run](AActor* Self, AActor* Other) { Run.Log.push_back(Self->GetName() + "+" + Other->GetName()); });
				Walker->OnActorEndOverlap.AddLambda([&Run](AActor* Self, AActor* Other) { Run.Log.push_back(Self->GetName() + "-" + Other->GetName()); });
				Walkers.push_back(Walker);
			}
			for (int32 Frame = 0; Frame < 120; ++Frame)
			{
				for (int32 I = 0; I < static_cast<int32>(Walkers.size()); ++I)
					Walkers[I]->GetCharacterMovement()->RequestDirectMove(FVector(I == 2 ? -500 : 500, I == 1 ? -120 : 0, 0), false);
				World->Tick(1.f / 30.f);
				for (ACharacter* Walker : Walkers)
				{
					Run.Pairs.push_back(Walker->GetActorLocation().ToString());
					if (Zone->IsOverlappingActor(Walker)) Run.Pairs.push_back(Walker->GetName() + " in zone");
					for (UCapsuleComponent* Capsule : Standing)
						if (Walker->GetCapsuleComponent()->IsOverlappingComponent(Capsule)) Run.Pairs.push_back(Walker->GetName() + " on " + Capsule->GetName());
				}
			}
			Run.Log.insert(Run.Log.end(), AOverlapTestActor::Log().begin(), AOverlapTestActor::Log().end());
			Run.Answers = Scene->GetNumApartMoveAnswers();
			return Run;
		};
		const FRun Looking = Walk(false);
		TearDown();
		SetUp();
		const FRun Answered = Walk(true);
		EXPECT_EQ(Looking.Answers, 0u);
		EXPECT_GT(Answered.Answers, 100u);
		EXPECT_FALSE(Looking.Log.empty());
		EXPECT_EQ(Answered.Log, Looking.Log);
		EXPECT_EQ(Answered.Pairs, Looking.Pairs);
	}

	// A shape whose move is blocked has no clear move's proof: what its full sweep saw near its path
	// answers its overlap update instead. Pressed against a standing capsule, sliding along it into a
	// zone (a box beside the path, which the sweep does not block on), and with a body put onto it in
	// the same deferral after its sweep (a change since the sweep), every notification in order must be
	// the same as when always looking.
	TEST_F(OverlapEvents, ABlockedMoveAnsweredFromItsSweepFindsTheSameOverlapsAsLooking)
	{
		struct FRun
		{
			Strings Log;
			uint64 Answers = 0;
		};
		auto Press = [this](bool bFromSweep) {
			UCollisionScene::bOverlapsFromClearMove = bFromSweep;
			FRun Run;
			UCapsuleComponent* Mover = AddCapsule(ZoneSpot + FVector(-200, 0, 0), 34, 88);
			UCapsuleComponent* Standing = AddCapsule(ZoneSpot, 40, 90);
			UCapsuleComponent* Dropped = AddCapsule(Outside(), 34, 88);
			AOverlapTestZone* Zone = Spawn<AOverlapTestZone>("Zone", ZoneSpot + FVector(-90, 80, 0));
			Zone->Zone->SetBoxExtent(FVector(20, 20, 100));
			const std::pair<UPrimitiveComponent*, const char*> Labels[] = {{Mover, "Mover"}, {Standing, "Standing"}, {Dropped, "Dropped"}, {Zone->Zone, "Zone"}};
			auto LabelOf = [&Labels](const UPrimitiveComponent* Component) {
				for (const auto& [Labelled, Label] : Labels)
					if (Labelled == Component) return FString(Label);
				return FString("?");
			};
			for (const auto& [Component, Label] : Labels)
			{
				Component->OnComponentBeginOverlap.AddLambda([&Run, LabelOf](UPrimitiveComponent* Self, AActor*, UPrimitiveComponent* Other, int32, bool, const FHitResult&) {
					Run.Log.push_back(LabelOf(Self) + "+" + LabelOf(Other));
				});
				Component->OnComponentEndOverlap.AddLambda([&Run, LabelOf](UPrimitiveComponent* Self, AActor*, UPrimitiveComponent* Other, int32) {
					Run.Log.push_back(LabelOf(Self) + "-" + LabelOf(Other));
				});
			}
			auto Step = [&](const FVector& Delta) {
				{
					const UCollisionScene::FScopedOverlapUpdateDeferral Defer(World);
					Mover->MoveComponent(Delta, Mover->GetComponentQuat(), true);
				}
				Run.Log.push_back(Mover->GetComponentLocation().ToString() + (Mover->IsOverlappingComponent(Zone->Zone) ? " in zone" : ""));
			};
			// Up to the standing capsule and against it again and again, then round it by steps back and
			// blocked steps on (the zone lies on the way), and away and back. After every step, where the
			// mover stands and whether it is in the zone.
			for (int32 I = 0; I < 8; ++I) Step(FVector(20, 0, 0));
			for (int32 I = 0; I < 6; ++I)
			{
				Step(FVector(-10, 0, 0));
				Step(FVector(20, 0, 0));
			}
			{
				// A body put onto the mover after its sweep, before its update: the sweep saw none there.
				const UCollisionScene::FScopedOverlapUpdateDeferral Defer(World);
				Mover->MoveComponent(FVector(-10, 0, 0), Mover->GetComponentQuat(), true);
				Dropped->SetWorldLocation(Mover->GetComponentLocation() + FVector(0, 0, 40));
			}
			Dropped->SetWorldLocation(Outside());
			Step(FVector(20, 0, 0));
			for (int32 I = 0; I < 12; ++I)
			{
				Step(FVector(-10, 0, 0));
				Step(FVector(20, 10, 0));
			}
			for (int32 I = 0; I < 6; ++I) Step(FVector(-20, 0, 0));
			for (int32 I = 0; I < 4; ++I) Step(FVector(20, 0, 0));
			Run.Answers = Scene->GetNumSweptApartAnswers();
			return Run;
		};
		const FRun Looking = Press(false);
		TearDown();
		SetUp();
		const FRun Answered = Press(true);
		UCollisionScene::bOverlapsFromClearMove = true;
		EXPECT_EQ(Looking.Answers, 0u);
		EXPECT_GT(Answered.Answers, 10u);
		EXPECT_EQ(Answered.Log, Looking.Log);
		// The mover went into the zone, and heard first of the body put onto it: its own update, after its
		// sweep, found it.
		auto Where = [&Looking](const char* Entry) { return std::find(Looking.Log.begin(), Looking.Log.end(), FString(Entry)) - Looking.Log.begin(); };
		EXPECT_LT(Where("Mover+Zone"), Where("Mover-Zone"));
		EXPECT_LT(Where("Mover+Dropped"), Where("Dropped+Mover"));
		EXPECT_LT(Where("Dropped+Mover"), static_cast<std::ptrdiff_t>(Looking.Log.size()));
	}

	// The sweep's look holds along its path alone: a body put down inside the box the sweep saw but off
	// its path (a diagonal sweep's box reaches far beside it), next to a body the sweep passed as clear of
	// the path, is looked for and finds it.
	TEST_F(OverlapEvents, ABodyPutInsideASweptBoxButOffItsPathIsLookedFor)
	{
		const FVector Start = ZoneSpot + FVector(0, -500, 0);
		// Above its place, so that coming down keeps it in its cells.
		UCapsuleComponent* Mover = AddCapsule(Start + FVector(5, 60, 300), 34, 88);
		UCapsuleComponent* Beside = AddCapsule(Start + FVector(-20, 85, 0), 10, 88);
		FCollisionQueryParams Params(FName("Swept"), false, Mover->GetOwner());
		const FCollisionQuery Query = FCollisionQuery::ByChannel(ECC_Pawn, Mover->GetCollisionShape(), FQuat::Identity, Params,
			FCollisionResponseParams(Mover->GetCollisionResponseToChannels()));
		{
			const UCollisionScene::FScopedOverlapUpdateDeferral Defer(World);
			FHitResult Hit;
			EXPECT_FALSE(Scene->TraceSingle(Hit, Start, Start + FVector(60, 60, 0), Query));
			Mover->SetWorldLocation(Start + FVector(5, 60, 0));
		}
		EXPECT_TRUE(Mover->IsOverlappingComponent(Beside));
		EXPECT_TRUE(Beside->IsOverlappingComponent(Mover));
		EXPECT_EQ(Scene->GetNumSweptApartAnswers(), 0u);
	}
}
