// Abilities on the ability-system component: giving, finding, activation, blocking, commit, cancel, end.
#include "AbilitySystemTestTypes.h"

#include "Engine/Abilities/AbilitySystemGlobals.h"

// Fixture for abilities given to the inherited ASC, which belongs to Unit. Give turns an ability
// class into a spec handle and InstanceOf turns that handle into the live instance, whose counters
// and flags the tests read and change. Ended stays empty until a test calls RecordEnds.
class AbilitySystemAbilities : public FAbilitySystemTestBase
{
protected:
	// Passes Unit as the source object, which is what the source checks on spec and instance
	// compare against.
	template <class T> FGameplayAbilitySpecHandle Give(int32 InputID, int32 Level = 1)
	{
		return ASC->GiveAbility(FGameplayAbilitySpec(T::StaticClass(), Level, InputID, Unit));
	}
	// Gives null for a handle without a spec and for an instance that is not a T. Cast accepts
	// derived classes, so tests can read a channel ability through UGA_TestAbility.
	template <class T> T* InstanceOf(FGameplayAbilitySpecHandle Handle)
	{
		const FGameplayAbilitySpec* Spec = ASC->FindAbilitySpecFromHandle(Handle);
		return Spec ? Cast<T>(Spec->GetPrimaryInstance()) : nullptr;
	}
	TArray<FAbilityEndedData> Ended;
	// Ends before this call are not recorded, so where a test calls it decides which end lands at
	// Ended[0]. Call it once per test: a second call would add a second listener and record each
	// end twice.
	void RecordEnds()
	{
		ASC->OnAbilityEnded.AddLambda([this](const FAbilityEndedData& Data) { Ended.push_back(Data); });
	}
};

TEST_F(AbilitySystemAbilities, GivenSpecsAreFoundByHandleInputAndClass)
{
	// Level 2 differs from Give's default of 1, so the level checks below cannot pass by accident.
	const FGameplayAbilitySpecHandle Q = Give<UGA_TestAbility>(0, 2);
	const FGameplayAbilitySpecHandle W = Give<UGA_TestChannelAbility>(1);
	ASSERT_TRUE(Q.IsValid());
	ASSERT_NE(Q, W);
	EXPECT_EQ(ASC->GetActivatableAbilities().size(), 2u);

	const FGameplayAbilitySpec* Spec = ASC->FindAbilitySpecFromInputID(0);
	ASSERT_NE(Spec, nullptr);
	EXPECT_EQ(Spec->Handle, Q);
	EXPECT_EQ(Spec->Level, 2);
	EXPECT_EQ(Spec->GetSourceObject(), Unit);
	EXPECT_FALSE(Spec->IsActive());
	EXPECT_EQ(ASC->FindAbilitySpecFromInputID(1)->Handle, W);
	EXPECT_EQ(ASC->FindAbilitySpecFromInputID(7), nullptr);
	// INDEX_NONE stands for no input, so it finds nothing, just like input 7, which no grant uses.
	EXPECT_EQ(ASC->FindAbilitySpecFromInputID(INDEX_NONE), nullptr);
	EXPECT_EQ(ASC->FindAbilitySpecFromClass(UGA_TestChannelAbility::StaticClass())->Handle, W);

	// One instance per grant, separate from the class default and from other grants.
	UGA_TestAbility* Instance = InstanceOf<UGA_TestAbility>(Q);
	ASSERT_NE(Instance, nullptr);
	EXPECT_TRUE(Instance->IsInstantiated());
	EXPECT_NE(Instance, GetDefault<UGA_TestAbility>());
	EXPECT_EQ(Instance->GetCurrentAbilitySpecHandle(), Q);
	EXPECT_EQ(Instance->GetAbilityLevel(), 2);
	EXPECT_EQ(Instance->GetAvatarActorFromActorInfo(), Unit);
	EXPECT_EQ(Instance->GetOwningActorFromActorInfo(), Unit);
	EXPECT_EQ(Instance->GetAbilitySystemComponentFromActorInfo(), ASC);
	EXPECT_EQ(Instance->GetCurrentSourceObject(), Unit);

	// Level changes are marked for replication.
	const uint32 Version = ASC->GetAbilitySpecsVersion();
	// The level is edited in place and then marked dirty. The existing instance reports 3
	// afterwards, without a new grant.
	FGameplayAbilitySpec* Mutable = ASC->FindAbilitySpecFromHandle(Q);
	Mutable->Level = 3;
	ASC->MarkAbilitySpecDirty(*Mutable);
	EXPECT_GT(ASC->GetAbilitySpecsVersion(), Version);
	EXPECT_EQ(Instance->GetAbilityLevel(), 3);

	// Spec and Mutable point at the entry removed here, so the checks that follow look it up again
	// by handle and by input.
	ASC->ClearAbility(Q);
	EXPECT_EQ(ASC->FindAbilitySpecFromHandle(Q), nullptr);
	EXPECT_EQ(ASC->FindAbilitySpecFromInputID(0), nullptr);
	// An unset handle names no grant; W is the one left for ClearAllAbilities to remove.
	ASC->ClearAbility(FGameplayAbilitySpecHandle());
	ASC->ClearAllAbilities();
	EXPECT_TRUE(ASC->GetActivatableAbilities().empty());
}

TEST_F(AbilitySystemAbilities, ActivationRunsUntilTheAbilityEnds)
{
	// Listening starts before the first activation, so the end below is the first one recorded.
	RecordEnds();
	const FGameplayAbilitySpecHandle Handle = Give<UGA_TestChannelAbility>(0);
	UGA_TestAbility* Ability = InstanceOf<UGA_TestAbility>(Handle);
	EXPECT_FALSE(ASC->TryActivateAbility(FGameplayAbilitySpecHandle()));

	ASSERT_TRUE(ASC->TryActivateAbility(Handle));
	EXPECT_EQ(Ability->ActivationCount, 1);
	EXPECT_TRUE(Ability->IsActive());
	// Instance and spec keep their own answer to IsActive, and both have to change together at the
	// start and at the end.
	EXPECT_TRUE(ASC->FindAbilitySpecFromHandle(Handle)->IsActive());
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_Channeling)) << "activation-owned tag while running";
	EXPECT_FALSE(ASC->TryActivateAbility(Handle)) << "a running ability does not start again";

	Ability->K2_EndAbility();
	EXPECT_FALSE(Ability->IsActive());
	EXPECT_FALSE(ASC->FindAbilitySpecFromHandle(Handle)->IsActive());
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Channeling));
	ASSERT_EQ(Ended.size(), 1u);
	EXPECT_FALSE(Ended[0].bWasCancelled);
	EXPECT_EQ(Ended[0].AbilitySpecHandle, Handle);
	// Ending twice ends once.
	Ability->K2_EndAbility();
	EXPECT_EQ(Ended.size(), 1u);
	EXPECT_EQ(Ability->EndCount, 1);
	// A fresh start works after the end, so the refusal above came from the running activation and
	// not from a limit on how often the ability may run.
	EXPECT_TRUE(ASC->TryActivateAbility(Handle));
}

TEST_F(AbilitySystemAbilities, BlockedTagsRefuseActivation)
{
	const FGameplayAbilitySpecHandle Handle = Give<UGA_TestAbility>(0);
	UGA_TestAbility* Ability = InstanceOf<UGA_TestAbility>(Handle);
	// Each successful start ends at once. Otherwise the ability would still be running at the next
	// attempt, and a refusal could come from that instead of from the tags under test.
	Ability->bEndOnActivate = true;

	const FActiveGameplayEffectHandle Stun = ApplyTimed(ASC, UGE_TestStun::StaticClass(), 1.f, 0.f);
	EXPECT_FALSE(ASC->TryActivateAbility(Handle));
	EXPECT_EQ(Ability->ActivationCount, 0);
	// The stun was applied for 1 s, so this step reaches its end exactly and takes its blocking
	// tag away.
	Advance(1.0);
	EXPECT_EQ(ASC->GetActiveGameplayEffect(Stun), nullptr);
	EXPECT_TRUE(ASC->TryActivateAbility(Handle));
	EXPECT_EQ(Ability->ActivationCount, 1);

	// Required tags, and blocking by a running ability's BlockAbilitiesWithTag.
	Ability->ActivationRequiredTags.AddTag(TAG_ASTest_Silenced);
	EXPECT_FALSE(ASC->TryActivateAbility(Handle));
	// A loose tag sits on the component without an effect behind it. It stays on for the rest of
	// the test, so the requirement remains met and the later refusal comes from blocking alone.
	ASC->AddLooseGameplayTag(TAG_ASTest_Silenced);
	EXPECT_TRUE(ASC->TryActivateAbility(Handle));
	Ability->AbilityTags.AddTag(TAG_ASTest_Channeled);
	ASC->BlockAbilitiesWithTags(FGameplayTag::RequestGameplayTag("ASTest.Ability"));
	EXPECT_FALSE(ASC->TryActivateAbility(Handle)) << "a blocked parent tag blocks its children";
	ASC->UnBlockAbilitiesWithTags(FGameplayTag::RequestGameplayTag("ASTest.Ability"));
	EXPECT_TRUE(ASC->TryActivateAbility(Handle));
}

TEST_F(AbilitySystemAbilities, CommitChecksAndAppliesSlotCooldowns)
{
	// One class is given on two inputs, and the input picks the cooldown tag: 0 starts the Q
	// cooldown, 1 the W cooldown.
	const FGameplayAbilitySpecHandle Q = Give<UGA_TestSlotCooldownAbility>(0);
	const FGameplayAbilitySpecHandle W = Give<UGA_TestSlotCooldownAbility>(1);
	UGA_TestSlotCooldownAbility* AbilityQ = InstanceOf<UGA_TestSlotCooldownAbility>(Q);

	ASSERT_TRUE(ASC->TryActivateAbility(Q));
	EXPECT_TRUE(AbilityQ->bLastCommitSucceeded);
	EXPECT_FALSE(AbilityQ->IsActive()) << "it ended itself";
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_CooldownQ));
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_CooldownW));
	// No world time has passed since the commit, so the full 5 s remain.
	const TArray<float> Remaining = ASC->GetActiveEffectsTimeRemaining(FGameplayEffectQuery::MakeQuery_MatchAnyOwningTags(TAG_ASTest_CooldownQ.GetTag()));
	ASSERT_EQ(Remaining.size(), 1u);
	EXPECT_FLOAT_EQ(Remaining[0], 5.f);

	// Cooling down: the activation check refuses it; the other slot is free.
	EXPECT_FALSE(ASC->TryActivateAbility(Q));
	EXPECT_EQ(AbilityQ->ActivationCount, 1);
	EXPECT_TRUE(ASC->TryActivateAbility(W));

	// A commit inside a running activation fails on the cooldown and the ability ends cancelled.
	RecordEnds();
	AbilityQ->ActivationBlockedTags.Reset();
	// With both flags off, activation neither commits nor ends itself, which leaves the ability
	// open for the test to commit twice and cancel by hand.
	AbilityQ->bCommitOnActivate = false;
	AbilityQ->bEndOnActivate = false;
	// Runs out the 5 s cooldown from the first activation; without this step the next start would
	// be refused.
	Advance(5.0);
	ASSERT_TRUE(ASC->TryActivateAbility(Q));
	EXPECT_TRUE(AbilityQ->K2_CommitAbility());
	EXPECT_FALSE(AbilityQ->K2_CommitAbility()) << "the first commit started the cooldown";
	AbilityQ->K2_CancelAbility();
	// One end, although Q and W ended earlier: recording began after those.
	ASSERT_EQ(Ended.size(), 1u);
	EXPECT_TRUE(Ended[0].bWasCancelled);
	EXPECT_TRUE(AbilityQ->bLastEndWasCancelled);

	// The cooldown counts from the manual commit, not from the cancel, and cancelling did not give
	// it back. No time passed between the two, so 5 s clear it.
	Advance(5.0);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_CooldownQ));
	EXPECT_TRUE(ASC->TryActivateAbility(Q));
}

TEST_F(AbilitySystemAbilities, CostEffectIsCheckedAndPaid)
{
	const FGameplayAbilitySpecHandle Handle = Give<UGA_TestCostAbility>(2);
	UGA_TestCostAbility* Ability = InstanceOf<UGA_TestCostAbility>(Handle);
	// Room for two payments of 30: 70 to 40, then 40 to 10. The third try is refused before
	// activation, so the count stays at 2.
	Set->SetEnergy(70.f);
	ASSERT_TRUE(ASC->TryActivateAbility(Handle));
	EXPECT_FLOAT_EQ(Set->GetEnergy(), 40.f);
	ASSERT_TRUE(ASC->TryActivateAbility(Handle));
	EXPECT_FLOAT_EQ(Set->GetEnergy(), 10.f);
	EXPECT_FALSE(ASC->TryActivateAbility(Handle)) << "10 energy cannot pay 30";
	EXPECT_EQ(Ability->ActivationCount, 2);
}

TEST_F(AbilitySystemAbilities, CancelByTagsAndByActivation)
{
	RecordEnds();
	const FGameplayAbilitySpecHandle Channel = Give<UGA_TestChannelAbility>(0);
	const FGameplayAbilitySpecHandle Plain = Give<UGA_TestAbility>(1);
	const FGameplayAbilitySpecHandle Interrupt = Give<UGA_TestInterruptAbility>(2);
	ASSERT_TRUE(ASC->TryActivateAbility(Channel));
	ASSERT_TRUE(ASC->TryActivateAbility(Plain));

	// Passed as the second argument below, this is an exclusion: abilities with the tag are
	// spared. The null first argument sets no tag that an ability must have, so Plain is cancelled
	// and Channel keeps running.
	const FGameplayTagContainer Channeled = TAG_ASTest_Channeled.GetTag();
	ASC->CancelAbilities(nullptr, &Channeled);
	EXPECT_FALSE(InstanceOf<UGA_TestAbility>(Plain)->IsActive()) << "everything but the channelled one";
	EXPECT_TRUE(InstanceOf<UGA_TestAbility>(Channel)->IsActive());
	ASSERT_EQ(Ended.size(), 1u);
	EXPECT_TRUE(Ended[0].bWasCancelled);

	// An ability that cancels channelled abilities when it activates.
	ASSERT_TRUE(ASC->TryActivateAbility(Interrupt));
	EXPECT_FALSE(InstanceOf<UGA_TestAbility>(Channel)->IsActive());
	EXPECT_TRUE(InstanceOf<UGA_TestAbility>(Channel)->bLastEndWasCancelled);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Channeling));
	// The order is Plain at 0, Channel at 1 and Interrupt at 2: Interrupt cancels Channel while
	// activating and ends afterwards.
	ASSERT_EQ(Ended.size(), 3u);
	EXPECT_FALSE(Ended[2].bWasCancelled) << "the interrupt itself ended normally";

	// Clearing a running ability ends it as cancelled first.
	ASSERT_TRUE(ASC->TryActivateAbility(Channel));
	// Clearing removes the spec, so InstanceOf would give null for this handle; the outcome is
	// read from Ended instead.
	ASC->ClearAbility(Channel);
	EXPECT_EQ(Ended.size(), 4u);
	EXPECT_TRUE(Ended[3].bWasCancelled);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Channeling));
}

TEST_F(AbilitySystemAbilities, AbilityTimersAndEffectsFromTheAbility)
{
	const FGameplayAbilitySpecHandle Handle = Give<UGA_TestAbility>(0, 3);
	UGA_TestAbility* Ability = InstanceOf<UGA_TestAbility>(Handle);
	ASSERT_TRUE(ASC->TryActivateAbility(Handle));

	// Made through the ability rather than the component, so the context also carries the ability
	// instance and its level, 3 from the grant.
	FGameplayEffectSpecHandle Spec = Ability->MakeOutgoingGameplayEffectSpec(UGE_TestStun::StaticClass());
	ASSERT_TRUE(Spec.IsValid());
	EXPECT_EQ(Spec.Data->GetContext().GetInstigator(), Unit);
	EXPECT_EQ(Spec.Data->GetContext().Get()->GetAbilityInstance_NotReplicated(), Ability);
	EXPECT_EQ(Spec.Data->GetContext().Get()->GetAbilityLevel(), 3);
	// The effect takes its duration by name from the spec, so it is set before applying.
	Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Duration, 2.f);
	const FActiveGameplayEffectHandle Stun = Ability->K2_ApplyGameplayEffectSpecToOwner(Spec);
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_Stunned));
	// Returns how many effects were removed; the stun is the one that grants this tag.
	EXPECT_EQ(Ability->BP_RemoveGameplayEffectFromOwnerWithGrantedTags(TAG_ASTest_Stunned.GetTag()), 1);
	EXPECT_EQ(ASC->GetActiveGameplayEffect(Stun), nullptr);

	// Timers the ability set for itself do not outlive the activation.
	int32 Fired = 0;
	FTimerHandle Timer;
	// The timer is tied to Ability and due after 1 s. The ability ends first, and advancing 2 s
	// would show a timer that had survived.
	World->GetTimerManager().SetTimer(Timer, Ability, [&Fired]() { ++Fired; }, 1.f, false);
	Ability->K2_EndAbility();
	Advance(2.0);
	EXPECT_EQ(Fired, 0);
}

TEST_F(AbilitySystemAbilities, ServerOnlyAbilitiesDoNotRunWithoutAuthority)
{
	// Both grants happen while Unit still has authority. After the role change GiveAbility returns
	// an invalid handle, as checked below.
	const FGameplayAbilitySpecHandle Interrupt = Give<UGA_TestInterruptAbility>(0);
	const FGameplayAbilitySpecHandle Local = Give<UGA_TestAbility>(1);
	Unit->SetRole(ROLE_AutonomousProxy);
	EXPECT_FALSE(ASC->TryActivateAbility(Interrupt));
	EXPECT_TRUE(ASC->TryActivateAbility(Local)) << "a locally run ability may start on its owner's machine";
	EXPECT_FALSE(ASC->GiveAbility(FGameplayAbilitySpec(UGA_TestAbility::StaticClass())).IsValid());
	Unit->SetRole(ROLE_SimulatedProxy);
	// Local is still running from the start above. Ending it first makes the next refusal come
	// from the role and not from the running activation.
	InstanceOf<UGA_TestAbility>(Local)->K2_EndAbility();
	EXPECT_FALSE(ASC->TryActivateAbility(Local)) << "never on a simulated proxy";
}

TEST_F(AbilitySystemAbilities, ComponentLookupThroughInterfaceOrSearch)
{
	FActorSpawnParameters Parameters;
	Parameters.Name = "Plain";
	AAbilityTestPlainActor* Plain = World->SpawnActor<AAbilityTestPlainActor>(FTransform::Identity, Parameters);
	EXPECT_EQ(UAbilitySystemGlobals::GetAbilitySystemComponentFromActor(Unit), ASC);
	EXPECT_EQ(UAbilitySystemGlobals::GetAbilitySystemComponentFromActor(Plain), Plain->AbilitySystem);
	// False turns off the search through the actor's components, the way Plain's component was
	// found in the check above.
	EXPECT_EQ(UAbilitySystemGlobals::GetAbilitySystemComponentFromActor(Plain, false), nullptr);
	EXPECT_EQ(UAbilitySystemGlobals::GetAbilitySystemComponentFromActor(nullptr), nullptr);
	// The set made in the actor's constructor was found and registered.
	EXPECT_EQ(ASC->GetSet<UAbilityTestAttributeSet>(), Set);
	EXPECT_EQ(Set->GetOwningAbilitySystemComponent(), ASC);
	// Without a set the attribute reads 0 instead of failing. Once AddSet has run, the same call
	// gives the set's starting health of 100.
	EXPECT_EQ(Plain->AbilitySystem->GetSet<UAbilityTestAttributeSet>(), nullptr);
	EXPECT_FLOAT_EQ(Plain->AbilitySystem->GetNumericAttribute(UAbilityTestAttributeSet::GetHealthAttribute()), 0.f);
	const UAbilityTestAttributeSet* Added = Plain->AbilitySystem->AddSet<UAbilityTestAttributeSet>();
	ASSERT_NE(Added, nullptr);
	EXPECT_FLOAT_EQ(Plain->AbilitySystem->GetNumericAttribute(UAbilityTestAttributeSet::GetHealthAttribute()), 100.f);
}
