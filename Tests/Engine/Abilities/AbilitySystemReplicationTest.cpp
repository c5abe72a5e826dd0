// The ability-system component over the loopback network: a server and two clients, the one that joined
// last owning the actor. Active effects follow the replication mode, replicated loose tags reach everyone and the
// given abilities reach the owner only.
#include "AbilitySystemTestTypes.h"

#include "Common/VornNetSession.h"
#include "Engine/Framework/PlayerController.h"

#include <cmath>

// A replicated test actor whose component travels with it.
class AAbilityReplicationTestActor : public AAbilityTestActor
{
	VORN_CLASS(AAbilityReplicationTestActor, AAbilityTestActor)

public:
	AAbilityReplicationTestActor()
	{
		// The component travels as part of its actor, so both switches are needed: with either one
		// off, the clients would have no component state to check.
		SetReplicates(true);
		// OtherClient does not own the actor, yet SetUp waits for its copy as well, so relevancy
		// must not depend on ownership or distance.
		bAlwaysRelevant = true;
		AbilitySystem->SetIsReplicated(true);
	}
};

VORN_IMPLEMENT_CLASS(AAbilityReplicationTestActor)

namespace
{
	// The owner joins late, so that its clock is well behind the server's.
	constexpr int32 OtherClient = 0;
	// SetUp asserts that AddClient returns this index. Client 0 is never added here; it comes with
	// the session.
	constexpr int32 OwnerClient = 1;

	// Matches on the tag the slow effect grants, so the same query reads times on the server and
	// on the clients without needing a handle.
	FGameplayEffectQuery SlowQuery() { return FGameplayEffectQuery::MakeQuery_MatchAnyOwningTags(FGameplayTagContainer(TAG_ASTest_Slowed)); }
}

class AbilitySystemReplication : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Session.IsReady());
		// These three seconds put the server's clock ahead of a client that joins afterwards. A
		// remaining time worked out from an unadjusted client clock would be off by far more than
		// the 0.15 s the tests allow.
		Session.Tick(3.f);
		ASSERT_EQ(Session.AddClient(), OwnerClient);
		// The server-side controller is needed to own the actor, and it exists only some ticks
		// after AddClient, hence the wait.
		ASSERT_TRUE(Session.TickUntil([&] { return Session.GetServerController(OwnerClient) && Session.GetClientController(OwnerClient); }, 2.f));
		APlayerController* OwnerController = Session.GetServerController(OwnerClient);
		ASSERT_NE(OwnerController, nullptr);
		// Passing the controller as owner is what makes OwnerClient the owning connection that
		// Mixed mode and given abilities depend on.
		Server = Session.SpawnServerActor<AAbilityReplicationTestActor>(FVector::ZeroVector, OwnerController);
		ASSERT_NE(Server, nullptr);
		// The tests call through Client() without a null check, so both copies must exist before
		// SetUp returns.
		ASSERT_TRUE(Session.TickUntil([&] { return Client(OwnerClient) && Client(OtherClient); }, 2.f));
		// Let the game state's clock reach the clients.
		Session.Tick(0.5f);
	}

	// Looks up the client's copy of the server actor and returns null while that copy has not
	// arrived.
	UAbilitySystemComponent* Client(int32 Index) const
	{
		const AAbilityReplicationTestActor* Actor = Session.FindClientActor<AAbilityReplicationTestActor>(Index, Server);
		return Actor ? Actor->AbilitySystem : nullptr;
	}

	// Applies the slow on the server's component only, so whatever a client shows has come over
	// the network. Duration and magnitude must be in the spec before it is applied, because
	// UGE_TestSlow reads both by name.
	FActiveGameplayEffectHandle ApplySlow(float Seconds)
	{
		UAbilitySystemComponent* ASC = Server->AbilitySystem;
		FGameplayEffectSpecHandle Spec = ASC->MakeOutgoingSpec(UGE_TestSlow::StaticClass(), 1.f, ASC->MakeEffectContext());
		Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Duration, Seconds);
		Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Magnitude, 0.5f);
		return ASC->ApplyGameplayEffectSpecToSelf(*Spec.Data);
	}

	FVornNetSession Session;
	AAbilityReplicationTestActor* Server = nullptr;
};

TEST_F(AbilitySystemReplication, ActiveEffectsReachTheConnectionsTheModeNames)
{
	struct Case
	{
		EGameplayEffectReplicationMode Mode;
		bool bOwnerSees;
		bool bOtherSees;
	};
	const Case Cases[] = {
		{EGameplayEffectReplicationMode::Mixed, true, false},
		{EGameplayEffectReplicationMode::Full, true, true},
		{EGameplayEffectReplicationMode::Minimal, false, false},
	};
	// All modes run on one actor, so each pass has to end with the effect removed. A leftover
	// would make the next pass count 2 where it expects 1.
	for (const Case& C : Cases)
	{
		SCOPED_TRACE(static_cast<int>(C.Mode));
		// The mode is set before the effect is applied, so the whole life of the effect falls
		// under it.
		Server->AbilitySystem->SetReplicationMode(C.Mode);
		const FActiveGameplayEffectHandle Handle = ApplySlow(8.f);
		ASSERT_TRUE(Handle.IsValid());
		// Long enough for any connection that should hear of it to have done so.
		Session.Tick(0.5f);
		for (int32 Index : {OwnerClient, OtherClient})
		{
			SCOPED_TRACE(Index);
			UAbilitySystemComponent* ASC = Client(Index);
			const bool bSees = Index == OwnerClient ? C.bOwnerSees : C.bOtherSees;
			EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), bSees ? 1 : 0);
			EXPECT_EQ(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed), bSees) << "the effect's granted tag follows it";
			const TArray<float> Remaining = ASC->GetActiveEffectsTimeRemaining(SlowQuery());
			// This is an assertion rather than an expectation because Remaining[0] is read below
			// and must exist.
			ASSERT_EQ(Remaining.size(), bSees ? 1u : 0u);
			if (!bSees) continue;
			const float ServerRemaining = Server->AbilitySystem->GetActiveEffectsTimeRemaining(SlowQuery()).at(0);
			EXPECT_NEAR(Remaining[0], ServerRemaining, 0.15f) << "read against the server's clock";
			// 8 s applied less the 0.5 s ticked leaves 7.5 s. This catches an error that server
			// and client might share, which the comparison above would miss.
			EXPECT_NEAR(Remaining[0], 7.5f, 0.2f);
			// The duration stays the full 8 s; only the remaining time shrinks.
			EXPECT_FLOAT_EQ(ASC->GetActiveEffectsDuration(SlowQuery()).at(0), 8.f);
		}

		Server->AbilitySystem->RemoveActiveGameplayEffect(Handle);
		Session.Tick(0.5f);
		for (int32 Index : {OwnerClient, OtherClient})
		{
			SCOPED_TRACE(Index);
			// For a connection that never saw the effect this checks that the removal does no
			// harm, such as a count left wrong.
			EXPECT_EQ(Client(Index)->GetNumActiveGameplayEffects(), 0);
			EXPECT_FALSE(Client(Index)->HasMatchingGameplayTag(TAG_ASTest_Slowed)) << "the removal takes the tag away";
		}
	}
}

TEST_F(AbilitySystemReplication, OwnerTracksRemainingTimeUntilTheEffectExpires)
{
	Server->AbilitySystem->SetReplicationMode(EGameplayEffectReplicationMode::Mixed);
	ASSERT_TRUE(ApplySlow(2.f).IsValid());
	UAbilitySystemComponent* Owner = Client(OwnerClient);
	ASSERT_TRUE(Session.TickUntil([&] { return Owner->GetNumActiveGameplayEffects() == 1; }, 1.f));
	// Arrival time plus this second must stay under the effect's 2 s, or the .at(0) calls below
	// would find no entry.
	Session.Tick(1.f);
	const float ServerRemaining = Server->AbilitySystem->GetActiveEffectsTimeRemaining(SlowQuery()).at(0);
	EXPECT_NEAR(Owner->GetActiveEffectsTimeRemaining(SlowQuery()).at(0), ServerRemaining, 0.15f);

	// Expiry on the server removes the copy and its tag.
	ASSERT_TRUE(Session.TickUntil([&] { return Owner->GetNumActiveGameplayEffects() == 0; }, 2.f));
	EXPECT_FALSE(Owner->HasMatchingGameplayTag(TAG_ASTest_Slowed));
	EXPECT_EQ(Server->AbilitySystem->GetNumActiveGameplayEffects(), 0);
}

TEST_F(AbilitySystemReplication, ReplicatedLooseTagsReachEveryClientWithTheirCount)
{
	// Minimal mode: loose tags travel regardless.
	Server->AbilitySystem->SetReplicationMode(EGameplayEffectReplicationMode::Minimal);
	// Two adds make a count of 2. The clients are checked for that number, so sending mere
	// presence of the tag would fail.
	Server->AbilitySystem->AddReplicatedLooseGameplayTag(TAG_ASTest_Stunned);
	Server->AbilitySystem->AddReplicatedLooseGameplayTag(TAG_ASTest_Stunned);
	Server->AbilitySystem->AddLooseGameplayTag(TAG_ASTest_Silenced);
	Session.Tick(0.5f);
	for (int32 Index : {OwnerClient, OtherClient})
	{
		SCOPED_TRACE(Index);
		EXPECT_TRUE(Client(Index)->HasMatchingGameplayTag(TAG_ASTest_Stunned));
		EXPECT_EQ(Client(Index)->GetTagCount(TAG_ASTest_Stunned), 2);
		EXPECT_FALSE(Client(Index)->HasMatchingGameplayTag(TAG_ASTest_Silenced)) << "a plain loose tag stays on the server";
	}

	// One removal takes the count from 2 to 1, so the tag must stay on the clients until the
	// second removal.
	Server->AbilitySystem->RemoveReplicatedLooseGameplayTag(TAG_ASTest_Stunned);
	Session.Tick(0.5f);
	for (int32 Index : {OwnerClient, OtherClient}) EXPECT_EQ(Client(Index)->GetTagCount(TAG_ASTest_Stunned), 1);

	Server->AbilitySystem->RemoveReplicatedLooseGameplayTag(TAG_ASTest_Stunned);
	Session.Tick(0.5f);
	for (int32 Index : {OwnerClient, OtherClient})
	{
		SCOPED_TRACE(Index);
		EXPECT_FALSE(Client(Index)->HasMatchingGameplayTag(TAG_ASTest_Stunned));
		EXPECT_EQ(Client(Index)->GetTagCount(TAG_ASTest_Stunned), 0);
	}
}

TEST_F(AbilitySystemReplication, AnEffectAndALooseTagSharingATagKeepItUntilBothAreGone)
{
	Server->AbilitySystem->SetReplicationMode(EGameplayEffectReplicationMode::Mixed);
	// On the owner the effect and the loose tag each contribute 1, which gives 2. Mixed mode hides
	// the effect from the other client, which is left with the loose 1.
	const FActiveGameplayEffectHandle Handle = ApplySlow(8.f);
	Server->AbilitySystem->AddReplicatedLooseGameplayTag(TAG_ASTest_Slowed);
	Session.Tick(0.5f);
	UAbilitySystemComponent* Owner = Client(OwnerClient);
	EXPECT_EQ(Owner->GetTagCount(TAG_ASTest_Slowed), 2);
	EXPECT_EQ(Client(OtherClient)->GetTagCount(TAG_ASTest_Slowed), 1) << "only the loose tag reaches the other client";

	Server->AbilitySystem->RemoveActiveGameplayEffect(Handle);
	Session.Tick(0.5f);
	EXPECT_TRUE(Owner->HasMatchingGameplayTag(TAG_ASTest_Slowed));
	Server->AbilitySystem->RemoveReplicatedLooseGameplayTag(TAG_ASTest_Slowed);
	Session.Tick(0.5f);
	EXPECT_FALSE(Owner->HasMatchingGameplayTag(TAG_ASTest_Slowed));
	EXPECT_FALSE(Client(OtherClient)->HasMatchingGameplayTag(TAG_ASTest_Slowed));
}

TEST_F(AbilitySystemReplication, GivenAbilitiesReachTheOwnerOnly)
{
	// Level 2 and input id 3 are different numbers, so a mix-up of the two fields on the way would
	// show.
	FGameplayAbilitySpec Spec(UGA_TestAbility::StaticClass(), 2, 3);
	const FGameplayAbilitySpecHandle Handle = Server->AbilitySystem->GiveAbility(Spec);
	ASSERT_TRUE(Handle.IsValid());
	UAbilitySystemComponent* Owner = Client(OwnerClient);
	ASSERT_TRUE(Session.TickUntil([&] { return Owner->GetActivatableAbilities().size() == 1; }, 1.f));
	// This reference points into the client's array and is used only before the next tick, since
	// an update may rewrite the array. Later checks read the array afresh.
	const FGameplayAbilitySpec& Received = Owner->GetActivatableAbilities()[0];
	EXPECT_EQ(Received.Handle, Handle);
	EXPECT_EQ(Received.Ability, GetDefault<UGA_TestAbility>());
	EXPECT_EQ(Received.Level, 2);
	EXPECT_EQ(Received.InputID, 3);
	// Comparing addresses shows that the lookup returns the stored spec itself and not a copy.
	EXPECT_EQ(Owner->FindAbilitySpecFromInputID(3), &Owner->GetActivatableAbilities()[0]);

	// A change the server marks goes out again.
	FGameplayAbilitySpec* ServerSpec = Server->AbilitySystem->FindAbilitySpecFromHandle(Handle);
	ServerSpec->Level = 4;
	Server->AbilitySystem->MarkAbilitySpecDirty(*ServerSpec);
	ASSERT_TRUE(Session.TickUntil([&] { return Owner->GetActivatableAbilities().at(0).Level == 4; }, 1.f));
	// Checked after the owner has received both the grant and the level change, so the other
	// client had the same ticks in which to get them.
	EXPECT_TRUE(Client(OtherClient)->GetActivatableAbilities().empty());

	Server->AbilitySystem->ClearAbility(Handle);
	ASSERT_TRUE(Session.TickUntil([&] { return Owner->GetActivatableAbilities().empty(); }, 1.f));
}
