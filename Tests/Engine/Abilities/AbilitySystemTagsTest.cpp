// Owned tags of the ability-system component: counts, parents, loose and effect-granted tags, events.
#include "AbilitySystemTestTypes.h"

class AbilitySystemTags : public FAbilitySystemTestBase
{
protected:
	// Collects the counts a tag event reports, in order. The lambda captures this, so a recorder
	// must stay at its address for as long as its event can fire.
	struct FRecorder
	{
		TArray<int32> Counts;
		void Listen(UAbilitySystemComponent* Component, FGameplayTag Tag, EGameplayTagEventType::Type Type)
		{
			Component->RegisterGameplayTagEvent(Tag, Type).AddLambda([this](const FGameplayTag, int32 NewCount) { Counts.push_back(NewCount); });
		}
	};
};

TEST_F(AbilitySystemTags, LooseAndGrantedTagsShareOneCountThatParentsInherit)
{
	// No variable is defined for this parent tag; it exists because ASTest.State.Carrying.Intel is
	// registered beneath it.
	const FGameplayTag Carrying = FGameplayTag::RequestGameplayTag("ASTest.State.Carrying");
	ASC->AddLooseGameplayTag(TAG_ASTest_CarryingIntel);
	ASC->AddLooseGameplayTag(TAG_ASTest_CarryingIntel);
	EXPECT_EQ(ASC->GetTagCount(TAG_ASTest_CarryingIntel), 2);
	EXPECT_EQ(ASC->GetTagCount(Carrying), 2) << "a parent counts its children";
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(Carrying));
	EXPECT_FALSE(ASC->GetOwnedGameplayTags().HasTagExact(Carrying)) << "owned tags list explicit tags";
	EXPECT_TRUE(ASC->GetOwnedGameplayTags().HasTag(Carrying));

	const FActiveGameplayEffectHandle Slow = ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 5.f, 0.5f);
	// The two loose Carrying.Intel counts and the one Slowed count from the effect add up to 3 on
	// their common ancestor.
	EXPECT_EQ(ASC->GetTagCount(FGameplayTag::RequestGameplayTag("ASTest.State")), 3);
	EXPECT_TRUE(ASC->HasAnyMatchingGameplayTags({TAG_ASTest_Stunned, TAG_ASTest_Slowed}));
	EXPECT_FALSE(ASC->HasAllMatchingGameplayTags({TAG_ASTest_Stunned, TAG_ASTest_Slowed}));
	// An empty container matches nothing under "any", even though the component owns tags.
	EXPECT_FALSE(ASC->HasAnyMatchingGameplayTags(FGameplayTagContainer()));

	// A loose count of a tag an effect grants adds to it; removing it leaves the effect's.
	ASC->AddLooseGameplayTag(TAG_ASTest_Slowed);
	// The count goes from 1 to 2 and back to 1, and the 1 that is left belongs to the effect, so
	// only removing the effect clears the tag.
	ASC->RemoveLooseGameplayTag(TAG_ASTest_Slowed);
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed));
	ASC->RemoveActiveGameplayEffect(Slow);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed));

	// Counts never go below zero, and removing an absent tag does nothing.
	ASC->RemoveLooseGameplayTag(TAG_ASTest_CarryingIntel, 5);
	// Removing 5 from a count of 2 stops at 0, and the parent drops by the 2 actually removed, not
	// by 5.
	EXPECT_EQ(ASC->GetTagCount(Carrying), 0);
	ASC->RemoveLooseGameplayTag(TAG_ASTest_Stunned);
	ASC->AddLooseGameplayTag(TAG_ASTest_Stunned);
	// The removal of the absent tag leaves no debt behind: the add that follows gives 1, not 0.
	EXPECT_EQ(ASC->GetTagCount(TAG_ASTest_Stunned), 1);
	// Sets an absolute count, so the earlier 1 is replaced rather than added to.
	ASC->SetLooseGameplayTagCount(TAG_ASTest_Stunned, 3);
	EXPECT_EQ(ASC->GetTagCount(TAG_ASTest_Stunned), 3);
	ASC->SetLooseGameplayTagCount(TAG_ASTest_Stunned, 0);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Stunned));
	// Invalid tags are never owned.
	ASC->AddLooseGameplayTag(FGameplayTag());
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(FGameplayTag()));
	// By now each count added above has been taken away, so anything left here would be a leak or
	// the invalid tag.
	EXPECT_TRUE(ASC->GetOwnedGameplayTags().IsEmpty());
}

TEST_F(AbilitySystemTags, EventsFireOnTransitionsOrOnEveryChange)
{
	const FGameplayTag Carrying = FGameplayTag::RequestGameplayTag("ASTest.State.Carrying");
	FRecorder NewOrRemoved, AnyChange, Parent, Other, Invalid;
	NewOrRemoved.Listen(ASC, TAG_ASTest_CarryingIntel, EGameplayTagEventType::NewOrRemoved);
	AnyChange.Listen(ASC, TAG_ASTest_CarryingIntel, EGameplayTagEventType::AnyCountChange);
	Parent.Listen(ASC, Carrying, EGameplayTagEventType::NewOrRemoved);
	Other.Listen(ASC, TAG_ASTest_Silenced, EGameplayTagEventType::AnyCountChange);
	// Passing false lets the lookup of an unknown name yield an invalid tag, and registering on it
	// must be harmless.
	Invalid.Listen(ASC, FGameplayTag::RequestGameplayTag("ASTest.Does.Not.Exist", false), EGameplayTagEventType::AnyCountChange);

	ASC->AddLooseGameplayTag(TAG_ASTest_CarryingIntel);    // 0 -> 1
	ASC->AddLooseGameplayTag(TAG_ASTest_CarryingIntel, 2); // 1 -> 3
	ASC->RemoveLooseGameplayTag(TAG_ASTest_CarryingIntel); // 3 -> 2
	ASC->RemoveLooseGameplayTag(TAG_ASTest_CarryingIntel, 2); // 2 -> 0
	ASC->RemoveLooseGameplayTag(TAG_ASTest_CarryingIntel); // nothing to remove
	ASC->AddLooseGameplayTag(TAG_ASTest_CarryingIntel);    // 0 -> 1
	// The stun comes and goes on a tag none of these recorders listens to, so no list may grow
	// from it.
	ApplyTimed(ASC, UGE_TestStun::StaticClass(), 1.f, 0.f);
	Advance(1.0);
	ASC->AddLooseGameplayTag(FGameplayTag());

	// Only crossings of zero are reported: 0 to 1, 2 to 0, then 0 to 1. The steps 1 to 3 and 3 to
	// 2 are left out.
	EXPECT_EQ(NewOrRemoved.Counts, (TArray<int32>{1, 0, 1}));
	// Adding 2 at once fires one event with the new count 3, not two events, and the removal at
	// zero fires none.
	EXPECT_EQ(AnyChange.Counts, (TArray<int32>{1, 3, 2, 0, 1}));
	EXPECT_EQ(Parent.Counts, (TArray<int32>{1, 0, 1})) << "a parent hears its children come and go";
	EXPECT_TRUE(Other.Counts.empty());
	EXPECT_TRUE(Invalid.Counts.empty());

	// Effect-granted tags fire too, and an unregistered listener hears nothing more.
	FRecorder Stun;
	// The handle is kept because unregistering needs it together with the tag.
	const FDelegateHandle Handle = ASC->RegisterGameplayTagEvent(TAG_ASTest_Stunned).AddLambda(
		[&Stun](const FGameplayTag, int32 Count) { Stun.Counts.push_back(Count); });
	ApplyTimed(ASC, UGE_TestStun::StaticClass(), 1.f, 0.f);
	// One second equals the stun's duration, so it expires within this call and the listener hears
	// 1 and then 0.
	Advance(1.0);
	EXPECT_EQ(Stun.Counts, (TArray<int32>{1, 0}));
	EXPECT_TRUE(ASC->UnregisterGameplayTagEvent(Handle, TAG_ASTest_Stunned));
	ApplyTimed(ASC, UGE_TestStun::StaticClass(), 1.f, 0.f);
	// The third stun would have added a third entry had the listener still been registered.
	EXPECT_EQ(Stun.Counts.size(), 2u);
}

TEST_F(AbilitySystemTags, ListenersSeeTheFinalCountsAndMayChangeTags)
{
	const FGameplayTag Carrying = FGameplayTag::RequestGameplayTag("ASTest.State.Carrying");
	// No count can be -1, so this value remains only if the listener never ran.
	int32 ParentSeenByChild = -1;
	ASC->RegisterGameplayTagEvent(TAG_ASTest_CarryingIntel).AddLambda([&](const FGameplayTag, int32) {
		ParentSeenByChild = ASC->GetTagCount(Carrying);
		// A listener that reacts with another tag change.
		ASC->AddLooseGameplayTag(TAG_ASTest_Silenced);
	});
	ASC->AddLooseGameplayTag(TAG_ASTest_CarryingIntel);
	EXPECT_EQ(ParentSeenByChild, 1) << "the parent's count is already updated";
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_Silenced));

	int32 Calls = 0;
	// The tag is added before registering, so the only call counted is the immediate one made by
	// the registration.
	ASC->AddLooseGameplayTag(TAG_ASTest_Stunned);
	ASC->RegisterAndCallGameplayTagEvent(TAG_ASTest_Stunned, [&Calls](const FGameplayTag, int32) { ++Calls; });
	EXPECT_EQ(Calls, 1) << "called at once for a present tag";
}

TEST_F(AbilitySystemTags, ReplicatedLooseTagsAreRecordedForTheNetLayer)
{
	// The version is the baseline for the checks below: plain loose tags must leave it alone and
	// replicated ones must raise it.
	const uint32 Version = ASC->GetReplicatedLooseTagsVersion();
	ASC->AddLooseGameplayTag(TAG_ASTest_Silenced);
	EXPECT_TRUE(ASC->GetReplicatedLooseTags().empty());
	EXPECT_EQ(ASC->GetReplicatedLooseTagsVersion(), Version);

	ASC->AddReplicatedLooseGameplayTag(TAG_ASTest_Stunned);
	ASC->AddLooseGameplayTag(TAG_ASTest_Stunned, 1, EGameplayTagReplicationState::TagOnly);
	// The dedicated method and the TagOnly argument are two ways into the same record, so 1 and 1
	// give 2.
	EXPECT_EQ(ASC->GetReplicatedLooseTags().at(TAG_ASTest_Stunned), 2);
	EXPECT_GT(ASC->GetReplicatedLooseTagsVersion(), Version);
	ASC->SetReplicatedLooseGameplayTagCount(TAG_ASTest_Stunned, 0);
	// Setting the count to 0 erases the entry instead of keeping a zero in the map.
	EXPECT_EQ(ASC->GetReplicatedLooseTags().count(TAG_ASTest_Stunned), 0u);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Stunned));
}
