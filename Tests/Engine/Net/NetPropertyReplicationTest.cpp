/*
 * Runs a server and two clients in one session and checks which actor state reaches each client,
 * when it arrives and what it triggers there. A test changes fields on the server's actor, pumps
 * the session with Tick or TickUntil, then looks up the matching copy on client 0 or 1 and
 * compares. Client 0 usually owns the actor and client 1 looks on, so a difference between them
 * shows an ownership or relevancy rule. A copy has to exist before it is read, which is why tests
 * wait for copies first. Where a copy is expected to disappear, it is held through a weak pointer.
 */
#include "Engine/Net/NetTestTypes.h"

#include "Engine/Framework/PlayerController.h"

#include <gtest/gtest.h>

namespace
{
	// Two clients; the actor under test is owned by client 0's player controller.
	class NetPropertyReplication : public testing::Test
	{
	protected:
		NetPropertyReplication() : Session(MakeSettings()) {}

		static FVornNetSessionSettings MakeSettings()
		{
			FVornNetSessionSettings Settings;
			Settings.NumClients = 2;
			// With zero, a channel does not linger once its actor stops being relevant. Tests that
			// need it to stay open raise the value on the server driver after the session is up.
			Settings.RelevantTimeout = 0.f;
			return Settings;
		}

		// Ownership comes from passing client 0's controller at spawn. RemoteRole is the role the
		// owner's copy should end up with; client 1's copy is simulated either way. The role is
		// set before the next tick, so it is in place for the first update.
		ANetTestActor* SpawnOwned(ENetRole RemoteRole = ROLE_SimulatedProxy)
		{
			ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>(FVector::ZeroVector, Session.GetServerController(0));
			Actor->SetRemoteRole(RemoteRole);
			return Actor;
		}

		// Pumps until both clients have their copy.
		bool WaitForCopies(const AActor* ServerActor)
		{
			// Gives up after 2 seconds of session time and returns false, so callers assert on it
			// before they use a copy.
			return Session.TickUntil([&] { return Session.FindClientActor(0, ServerActor) && Session.FindClientActor(1, ServerActor); }, 2.f);
		}

		// Looks the copy up afresh on each call, so it finds a copy that was made again, and gives
		// null while the client has none.
		ANetTestActor* Copy(int32 Client, const AActor* ServerActor) { return Session.FindClientActor<ANetTestActor>(Client, ServerActor); }

		FVornNetSession Session;
	};
}

TEST_F(NetPropertyReplication, EachConditionReachesTheConnectionsItNames)
{
	ASSERT_TRUE(Session.IsReady());
	struct FCase
	{
		const char* Name;
		ENetRole RemoteRole;
		// A pointer to member lets the one loop body write the field on the server's actor and
		// read the same field on both copies.
		int32 ANetTestActor::*Field;
		bool bOwnerGets;
		bool bOtherGets;
	};
	// The expected flags depend on the role as well as on the condition. SimulatedInfo reaches
	// client 0 while its copy is simulated, but not once that copy is autonomous; AutonomousInfo
	// behaves the other way round and never reaches client 1.
	const FCase Cases[] = {
		{"COND_None", ROLE_SimulatedProxy, &ANetTestActor::Health, true, true},
		{"COND_OwnerOnly", ROLE_SimulatedProxy, &ANetTestActor::OwnerSecret, true, false},
		{"COND_SkipOwner", ROLE_SimulatedProxy, &ANetTestActor::PublicInfo, false, true},
		{"COND_SimulatedOnly (simulated everywhere)", ROLE_SimulatedProxy, &ANetTestActor::SimulatedInfo, true, true},
		{"COND_SimulatedOnly (owner autonomous)", ROLE_AutonomousProxy, &ANetTestActor::SimulatedInfo, false, true},
		{"COND_AutonomousOnly (owner autonomous)", ROLE_AutonomousProxy, &ANetTestActor::AutonomousInfo, true, false},
		{"COND_AutonomousOnly (simulated everywhere)", ROLE_SimulatedProxy, &ANetTestActor::AutonomousInfo, false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ANetTestActor* Actor = SpawnOwned(Case.RemoteRole);
		ASSERT_TRUE(WaitForCopies(Actor));
		// Changed after the first update, so that only later updates can carry it.
		Actor->*Case.Field = 7;
		Session.Tick(0.2f);
		// The result of the comparison with 7 is itself compared with the flag, so a row that
		// expects false fails if the value leaks to that client.
		EXPECT_EQ(Copy(0, Actor)->*Case.Field == 7, Case.bOwnerGets);
		EXPECT_EQ(Copy(1, Actor)->*Case.Field == 7, Case.bOtherGets);
		EXPECT_EQ(Copy(0, Actor)->GetLocalRole(), Case.RemoteRole);
		EXPECT_EQ(Copy(1, Actor)->GetLocalRole(), ROLE_SimulatedProxy);
		Actor->Destroy();
	}
}

TEST_F(NetPropertyReplication, InitialOnlyFieldsTravelWithTheFirstUpdateAlone)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwned();
	// Both fields are set before any tick, so the first update carries them and not the class
	// defaults.
	Actor->Label = "first";
	Actor->Health = 42;
	ASSERT_TRUE(WaitForCopies(Actor));
	EXPECT_EQ(Copy(1, Actor)->Label, "first");
	// The first update's values are in place when the copy begins play.
	EXPECT_EQ(Copy(1, Actor)->HealthAtBeginPlay, 42);
	EXPECT_TRUE(Copy(1, Actor)->HasActorBegunPlay());

	Actor->Label = "second";
	Actor->Health = 41;
	Session.Tick(0.2f);
	// Health acts as the control: its arrival proves that an update went out after both fields
	// changed, so the old Label below is held back by its condition and is not merely late.
	EXPECT_EQ(Copy(1, Actor)->Health, 41);
	EXPECT_EQ(Copy(1, Actor)->Label, "first");
}

TEST_F(NetPropertyReplication, NotifiesRunOnChangeWithTheOldValueOrAlwaysWhenAsked)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwned();
	ASSERT_TRUE(WaitForCopies(Actor));
	ANetTestActor* Client = Copy(1, Actor);
	// The first update equals the copy's own defaults: no change, no notify.
	EXPECT_TRUE(Client->HealthOldValues.empty());

	// Each change gets its own tick. Setting 60 and 30 before a single tick would send only 30 and
	// leave one notify instead of two.
	Actor->Health = 60;
	Session.Tick(0.1f);
	Actor->Health = 30;
	Session.Tick(0.1f);
	// Each entry is the value held before the change: going from 100 to 60 records 100, and from
	// 60 to 30 records 60.
	EXPECT_EQ(Client->HealthOldValues, (TArray<int32>{100, 60}));

	// The "always" field notified for its first value too, equal as it was to the copy's default.
	EXPECT_EQ(Client->PulseSeen, (TArray<int32>{0}));

	// The client already holds the values the server sends next: only the "always" field notifies.
	Client->Health = 20;
	// Writing to the copy directly makes the coming values equal to what it holds, which separates
	// a notify on change from one on arrival.
	Client->Pulse = 5;
	Actor->Health = 20;
	Actor->Pulse = 5;
	Session.Tick(0.1f);
	EXPECT_EQ(Client->HealthOldValues.size(), 2u);
	EXPECT_EQ(Client->PulseSeen, (TArray<int32>{0, 5}));
}

TEST_F(NetPropertyReplication, RecordsArraysAndComponentsAndSubobjectsReplicate)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwned();
	// The record, the array and both subobjects are filled before the first tick, so this half
	// covers the initial update; the later edits cover updates to copies that already exist.
	Actor->Record = {3, "tres", {FName("A"), FName("B")}};
	Actor->Numbers = {1, 2, 3};
	Actor->Component->Ammo = 12;
	Actor->Subobject->Charge = 0.5f;
	ASSERT_TRUE(WaitForCopies(Actor));
	ANetTestActor* Client = Copy(1, Actor);
	EXPECT_EQ(Client->Record, Actor->Record);
	EXPECT_EQ(Client->Numbers, Actor->Numbers);
	EXPECT_EQ(Client->Component->Ammo, 12);
	EXPECT_FLOAT_EQ(Client->Subobject->Charge, 0.5f);
	// The copy's own default subobjects received the values; nothing was made twice.
	EXPECT_EQ(Session.FindClientObject(1, Actor->Component.Get()), Client->Component.Get());
	EXPECT_EQ(Session.FindClientObject(1, Actor->Subobject.Get()), Client->Subobject.Get());

	Actor->Numbers.push_back(4);
	Actor->Component->Ammo = 11;
	Actor->Subobject->Charge = 0.25f;
	Session.Tick(0.1f);
	EXPECT_EQ(Client->Numbers.size(), 4u);
	EXPECT_EQ(Client->Component->AmmoSeen, (TArray<int32>{12, 11}));
	// The two histories record different things. AmmoSeen holds the new values, 12 then 11, while
	// ChargeSeen holds the old ones: 0 before 0.5 arrived and 0.5 before 0.25 arrived.
	EXPECT_EQ(Client->Subobject->ChargeSeen, (TArray<float>{0.f, 0.5f}));
}

TEST_F(NetPropertyReplication, ComponentsAddedAndRemovedAtRunTimeFollowOnClients)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwned();
	ASSERT_TRUE(WaitForCopies(Actor));
	// Made only after both copies exist, so the clients have no default component to match it with
	// and must create one.
	auto* Extra = static_cast<UNetTestComponent*>(NewObjectOfClass(Actor, UNetTestComponent::StaticClass(), FName("Extra")));
	Extra->RegisterComponent();
	Extra->Ammo = 3;
	Session.Tick(0.1f);
	// Held weakly, so that the check after DestroyComponent can tell that the object itself is
	// gone.
	TWeakObjectPtr<UNetTestComponent> ClientExtra = Cast<UNetTestComponent>(Session.FindClientObject(1, Extra));
	ASSERT_TRUE(ClientExtra.IsValid());
	EXPECT_EQ(ClientExtra->GetOwner(), Copy(1, Actor));
	EXPECT_EQ(ClientExtra->Ammo, 3);

	Extra->DestroyComponent();
	Session.Tick(0.1f);
	EXPECT_FALSE(ClientExtra.IsValid());
	EXPECT_FALSE(Copy(1, Actor)->FindComponentByTag<UNetTestComponent>(FName("Extra")));
}

TEST_F(NetPropertyReplication, AReferenceToAnActorNotYetSentIsPatchedWhenItArrives)
{
	ASSERT_TRUE(Session.IsReady());
	// The target is relevant to its owner (client 0) only, until the test lets everybody see it.
	ANetTestActor* Hidden = SpawnOwned();
	Hidden->bOnlyRelevantToOwner = true;
	ANetTestActor* Pointer = SpawnOwned();
	Pointer->Target = Hidden;
	// Waits for Pointer alone. Hidden never reaches client 1 at this stage, so waiting for its
	// copies would time out.
	ASSERT_TRUE(WaitForCopies(Pointer));
	ANetTestActor* Client = Copy(1, Pointer);
	EXPECT_EQ(Client->Target.Get(), nullptr);
	EXPECT_EQ(Copy(0, Pointer)->Target.Get(), Copy(0, Hidden));
	// The unresolved reference may already have notified, so the later check counts from here
	// rather than from zero.
	const int32 NotifiesBefore = Client->TargetNotifies;

	Hidden->bOnlyRelevantToOwner = false;
	ASSERT_TRUE(Session.TickUntil([&] { return Copy(1, Hidden) != nullptr; }, 1.f));
	EXPECT_EQ(Client->Target.Get(), Copy(1, Hidden));
	// Filling in the reference counts as exactly one change, and the target is already set when
	// the notify runs.
	EXPECT_EQ(Client->TargetNotifies, NotifiesBefore + 1);
	EXPECT_EQ(Client->TargetAtNotify, Copy(1, Hidden));
}

TEST_F(NetPropertyReplication, LosingRelevancyClosesTheChannelAndDestroysTheCopy)
{
	ASSERT_TRUE(Session.IsReady());
	// Far from every viewer (the controllers stand at the origin) and not owned.
	ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>(FVector(1000, 0, 0));
	// The limit is compared as a square: 500 units give 250000. At 1000 units the square is
	// 1000000 and the actor is out of range; at 100 units it is 10000 and in range.
	Actor->NetCullDistanceSquared = 500.f * 500.f;
	Session.Tick(0.2f);
	EXPECT_FALSE(Copy(1, Actor));

	Actor->SetActorLocation(FVector(100, 0, 0));
	Actor->Health = 5;
	ASSERT_TRUE(Session.TickUntil([&] { return Copy(1, Actor) != nullptr; }, 1.f));
	TWeakObjectPtr<ANetTestActor> First = Copy(1, Actor);
	EXPECT_EQ(First->Health, 5);

	Actor->SetActorLocation(FVector(2000, 0, 0));
	ASSERT_TRUE(Session.TickUntil([&] { return Copy(1, Actor) == nullptr; }, 1.f));
	Session.Tick(0.05f);
	EXPECT_FALSE(First.IsValid());
	// The server has to let go of its side too. Channels are looked up by the actor's network
	// GUID, which is taken from the server driver.
	EXPECT_FALSE(Session.GetServerConnection(1)->HasOpenChannel(Session.GetServerDriver()->GetGUIDForObject(Actor)));

	// Back in range: a new copy with the state of now.
	Actor->Health = 6;
	Actor->SetActorLocation(FVector(0, 100, 0));
	ASSERT_TRUE(Session.TickUntil([&] { return Copy(1, Actor) != nullptr; }, 1.f));
	EXPECT_EQ(Copy(1, Actor)->Health, 6);
	EXPECT_EQ(Copy(1, Actor)->GetActorLocation(), FVector(0, 100, 0));
}

TEST_F(NetPropertyReplication, AConnectionLeftBehindCatchesUpOnItsOpenChannel)
{
	ASSERT_TRUE(Session.IsReady());
	// The server compares an object's fields once a frame for all connections. Client 1 loses sight
	// of the actor while its channel stays open, and misses changes that its owner, client 0, gets.
	// When client 1 can see the actor again it gets the latest values only, and nothing that did not
	// change is sent again.
	Session.GetServerDriver()->Settings.RelevantTimeout = 30.f;
	// The actor needs an owner here: client 0 keeps receiving it at any distance used below, while
	// client 1 depends on the cull distance.
	ANetTestActor* Actor = SpawnOwned();
	Actor->NetCullDistanceSquared = 500.f * 500.f;
	Actor->SetActorLocation(FVector(100, 0, 0));
	Actor->Health = 1;
	Actor->Component->Ammo = 5;
	Actor->Subobject->Charge = 0.5f;
	ASSERT_TRUE(WaitForCopies(Actor));
	ANetTestActor* Behind = Copy(1, Actor);
	// Fixes the starting history, so that the entries added after the gap can be told apart.
	ASSERT_EQ(Behind->Component->AmmoSeen, TArray<int32>{5});
	const size_t ChargesSeen = Behind->Subobject->ChargeSeen.size();

	Actor->SetActorLocation(FVector(2000, 0, 0));
	// Two rounds make client 1 miss more than one change: Health 2 with Ammo 20, then Health 3
	// with Ammo 30.
	for (int32 Value : {2, 3})
	{
		Actor->Health = Value;
		Actor->Component->Ammo = Value * 10;
		Session.Tick(0.1f);
		EXPECT_EQ(Copy(0, Actor)->Health, Value);
		EXPECT_EQ(Copy(0, Actor)->Component->Ammo, Value * 10);
	}
	EXPECT_EQ(Behind->Health, 1);

	Actor->SetActorLocation(FVector(0, 100, 0));
	Session.Tick(0.1f);
	ASSERT_EQ(Copy(1, Actor), Behind) << "the channel stayed open: the same copy";
	EXPECT_EQ(Behind->Health, 3);
	// Ammo went from 5 through 20 to 30 on the server, but the copy sees one step, from 5 to 30.
	// The missed 20 is not replayed.
	EXPECT_EQ(Behind->Component->AmmoSeen, (TArray<int32>{5, 30}));
	// Charge did not change during the gap, so catching up must not notify for it again.
	EXPECT_EQ(Behind->Subobject->ChargeSeen.size(), ChargesSeen);
	EXPECT_FLOAT_EQ(Behind->Subobject->Charge, 0.5f);
}

TEST_F(NetPropertyReplication, RelevancyTimeoutKeepsTheChannelOpenForAWhile)
{
	ASSERT_TRUE(Session.IsReady());
	Session.GetServerDriver()->Settings.RelevantTimeout = 1.f;
	ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>(FVector(100, 0, 0));
	Actor->NetCullDistanceSquared = 500.f * 500.f;
	ASSERT_TRUE(WaitForCopies(Actor));
	Actor->SetActorLocation(FVector(2000, 0, 0));
	// Half a second out of range is within the timeout of 1 second. The next tick brings the total
	// to 1.1 seconds, and the copy goes.
	Session.Tick(0.5f);
	EXPECT_TRUE(Copy(1, Actor));
	Session.Tick(0.6f);
	EXPECT_FALSE(Copy(1, Actor));
}

TEST_F(NetPropertyReplication, DormantActorsSendNothingUntilFlushed)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwned();
	// Dormancy is set before the first tick, and the clients still get the actor with its initial
	// state; only later changes are held back.
	Actor->SetNetDormancy(DORM_DormantAll);
	Actor->Health = 80;
	ASSERT_TRUE(WaitForCopies(Actor));
	EXPECT_EQ(Copy(1, Actor)->Health, 80);

	Actor->Health = 70;
	Session.Tick(0.3f);
	EXPECT_EQ(Copy(1, Actor)->Health, 80);

	Actor->FlushNetDormancy();
	Session.Tick(0.05f);
	EXPECT_EQ(Copy(1, Actor)->Health, 70);
	EXPECT_EQ(Copy(0, Actor)->Health, 70);

	// Asleep again after the flush.
	Actor->Health = 60;
	Session.Tick(0.3f);
	EXPECT_EQ(Copy(1, Actor)->Health, 70);

	// Awake: updates flow again.
	Actor->SetNetDormancy(DORM_Awake);
	// Health was set to 60 while the actor slept. Waking it is enough to send that value, without
	// another write.
	Session.Tick(0.1f);
	EXPECT_EQ(Copy(1, Actor)->Health, 60);
}

TEST_F(NetPropertyReplication, ForceNetUpdateSendsBeforeTheNextPeriodicUpdate)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwned();
	// Half an update per second means one every 2 seconds, so the 0.6 seconds ticked below end
	// before the next regular one is due and the copies still show 100.
	Actor->SetNetUpdateFrequency(0.5f);
	ASSERT_TRUE(WaitForCopies(Actor));
	Session.Tick(0.1f);
	Actor->Health = 10;
	Session.Tick(0.5f);
	EXPECT_EQ(Copy(1, Actor)->Health, 100);
	Actor->ForceNetUpdate();
	// A single frame is enough once the update is forced.
	Session.Tick(1.f / 60.f);
	EXPECT_EQ(Copy(1, Actor)->Health, 10);
}

TEST_F(NetPropertyReplication, MovementReplicatesAndCopiesGlideTowardIt)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>(FVector(10, 20, 30));
	Actor->SetReplicateMovement(true);
	ASSERT_TRUE(WaitForCopies(Actor));
	ANetTestActor* Client = Copy(1, Actor);
	EXPECT_EQ(Client->GetActorLocation(), FVector(10, 20, 30));

	Actor->SetActorLocationAndRotation(FVector(200, 20, 30), FRotator(0, 90, 0));
	// Only one frame is run, so the copy is caught on its way across the 190 units; a copy that
	// snapped into place would leave no gap.
	Session.Tick(1.f / 60.f);
	const double FirstGap = FVector::Dist(Client->GetActorLocation(), FVector(200, 20, 30));
	EXPECT_GT(FirstGap, 1.0);  // glides, does not jump
	Session.Tick(1.f);
	EXPECT_LT(FVector::Dist(Client->GetActorLocation(), FVector(200, 20, 30)), 0.5);
	EXPECT_NEAR(Client->GetActorRotation().Yaw, 90.0, 0.1);

	// A long way is a jump.
	Actor->SetActorLocation(FVector(5000, 0, 0));
	// The step from 200 to 5000 must be covered within this short tick, with no glide.
	Session.Tick(0.05f);
	EXPECT_LT(FVector::Dist(Client->GetActorLocation(), FVector(5000, 0, 0)), 0.5);
}

TEST_F(NetPropertyReplication, HiddenFlagReplicatesUnlessTheClassSwitchesItOff)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Plain = SpawnOwned();
	ANetTestQuietActor* Quiet = Session.SpawnServerActor<ANetTestQuietActor>(FVector::ZeroVector, Session.GetServerController(0));
	// Hidden actors without collision stop being relevant; these stay relevant whatever they show.
	Plain->bAlwaysRelevant = true;
	Quiet->bAlwaysRelevant = true;
	ASSERT_TRUE(WaitForCopies(Plain));
	ASSERT_TRUE(WaitForCopies(Quiet));
	Plain->SetActorHiddenInGame(true);
	Quiet->SetActorHiddenInGame(true);
	Quiet->Health = 1;
	Session.Tick(0.1f);
	ASSERT_TRUE(Copy(1, Plain) && Copy(1, Quiet));
	EXPECT_TRUE(Copy(1, Plain)->IsHidden());
	EXPECT_FALSE(Copy(1, Quiet)->IsHidden());
	// The subclass narrowed Health to the owner.
	EXPECT_EQ(Copy(0, Quiet)->Health, 1);
	// Client 0 receiving 1 shows that Quiet was updated in that tick, so client 1's default of 100
	// and its unhidden copy are not just late.
	EXPECT_EQ(Copy(1, Quiet)->Health, 100);
}

TEST_F(NetPropertyReplication, DestroyingOnTheServerRemovesEveryCopyAndClientsCannotDestroyThem)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwned();
	ASSERT_TRUE(WaitForCopies(Actor));
	TWeakObjectPtr<ANetTestActor> Client = Copy(1, Actor);
	// A client's attempt is refused and returns false; the copy goes only when the server destroys
	// its actor.
	EXPECT_FALSE(Client->Destroy());
	EXPECT_FALSE(Client->HasAuthority());
	EXPECT_EQ(Client->GetRemoteRole(), ROLE_Authority);
	Actor->Destroy();
	Session.Tick(0.05f);
	EXPECT_FALSE(Client.IsValid());
	EXPECT_FALSE(Copy(0, Actor));
}
