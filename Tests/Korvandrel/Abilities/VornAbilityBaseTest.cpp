/*
 * Checks the rules abilities inherit from their base: level lookup, cooldown tags, price, range,
 * commit, cast order and channelling. The first tests need no world and question class defaults or
 * loose objects. The others spawn a unit or a bare actor, mostly with a test ability in a slot,
 * and activate it through the unit or its ability component. What an activation saw and did is
 * read from counters and fields on the ability instance, energy and remaining cooldown from the
 * unit. A slot filled at spawn has its level set before it is cast, and cooldowns and channels run
 * on only through Advance.
 */
#include "VornAbilityUnitWorld.h"

#include "Engine/Abilities/AbilitySystemInterface.h"
#include "Engine/Abilities/GameplayAbilityGrant.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	// An actor with an ability-system component but no attribute set, and no unit.
	class AVornAbilityBaseNotAUnit : public AActor, public IAbilitySystemInterface
	{
		VORN_CLASS(AVornAbilityBaseNotAUnit, AActor)

	public:
		AVornAbilityBaseNotAUnit() { AbilitySystem = CreateDefaultSubobject<UVornAbilitySystemComponent>("AbilitySystem"); }
		// The interface is what lets the ability system be found on an actor that is not a unit.
		UAbilitySystemComponent* GetAbilitySystemComponent() const override { return AbilitySystem; }
		UVornAbilitySystemComponent* AbilitySystem = nullptr;
	};
	VORN_IMPLEMENT_CLASS(AVornAbilityBaseNotAUnit)

	float Energy(const AVornUnitBase* Unit)
	{
		return Unit->AbilitySystem->GetNumericAttribute(UVornAttributeSet::GetEnergyAttribute());
	}
}

// ---- Data rules without a world -----------------------------------------------------------------------------

TEST(VornAbilityBase, LevelValueLookup)
{
	struct FCase
	{
		TArray<float> Values;
		int32 Level;
		float Expected;
	};
	// Levels count from 1, so level 2 of {10, 8, 6} reads 8. Anything below 1 takes the first
	// entry, anything past the end the last, and an empty array gives 0.
	const FCase Cases[] = {
		{{}, 1, 0.f},
		{{}, 0, 0.f},
		{{12.f}, 0, 12.f},
		{{12.f}, 1, 12.f},
		{{12.f}, 4, 12.f},
		{{10.f, 8.f, 6.f}, -3, 10.f},
		{{10.f, 8.f, 6.f}, 0, 10.f},
		{{10.f, 8.f, 6.f}, 1, 10.f},
		{{10.f, 8.f, 6.f}, 2, 8.f},
		{{10.f, 8.f, 6.f}, 3, 6.f},
		{{10.f, 8.f, 6.f}, 5, 6.f},
	};
	for (const FCase& C : Cases)
		EXPECT_FLOAT_EQ(UVornGameplayAbility::GetLevelValue(C.Values, C.Level), C.Expected) << "level " << C.Level << ", " << C.Values.size() << " values";
}

TEST(VornAbilityBase, CooldownTagOfEverySlot)
{
	// Slots 0 to 3, 5 and 6 have keyed tags and 10 to 15 the six item tags. Other numbers fall
	// back to a parent: below 10, negatives included, to the ability tag, and from 16 on to the
	// item tag.
	const std::pair<int32, FGameplayTag> Cases[] = {
		{0, TAG_Cooldown_Ability_Q}, {1, TAG_Cooldown_Ability_W}, {2, TAG_Cooldown_Ability_E}, {3, TAG_Cooldown_Ability_R},
		{4, TAG_Cooldown_Ability}, {5, TAG_Cooldown_Ability_D}, {6, TAG_Cooldown_Ability_F}, {7, TAG_Cooldown_Ability},
		{9, TAG_Cooldown_Ability}, {-1, TAG_Cooldown_Ability}, {-7, TAG_Cooldown_Ability}, {10, TAG_Cooldown_Item_1},
		{11, TAG_Cooldown_Item_2}, {12, TAG_Cooldown_Item_3}, {13, TAG_Cooldown_Item_4}, {14, TAG_Cooldown_Item_5},
		{15, TAG_Cooldown_Item_6}, {16, TAG_Cooldown_Item}, {40, TAG_Cooldown_Item},
	};
	for (const auto& [Slot, Tag] : Cases) EXPECT_EQ(UVornGameplayAbility::GetCooldownTagForSlot(Slot), Tag) << "slot " << Slot;
}

TEST(VornAbilityBase, ClassDefaults)
{
	// Reads the class default object, so nothing is granted and no unit stands behind it. These
	// are the values a new instance starts with.
	const UGA_VornTestCommit* Ability = TSubclassOf<UGA_VornTestCommit>(UGA_VornTestCommit::StaticClass()).GetDefaultObject();
	ASSERT_NE(Ability, nullptr);
	EXPECT_EQ(Ability->GetInstancingPolicy(), EGameplayAbilityInstancingPolicy::InstancedPerActor);
	EXPECT_EQ(Ability->GetNetExecutionPolicy(), EGameplayAbilityNetExecutionPolicy::ServerOnly);
	EXPECT_EQ(Ability->GetNetSecurityPolicy(), EGameplayAbilityNetSecurityPolicy::ServerOnly);
	EXPECT_EQ(Ability->CooldownGameplayEffectClass.Get(), UGE_VornCooldown::StaticClass());
	EXPECT_FALSE(Ability->CostGameplayEffectClass);
	EXPECT_TRUE(Ability->ActivationBlockedTags.HasTagExact(TAG_State_Stunned));
	EXPECT_TRUE(Ability->ActivationBlockedTags.HasTagExact(TAG_State_Silenced));
	EXPECT_TRUE(Ability->ActivationBlockedTags.HasTagExact(TAG_State_Dead));
	// With the three exact checks above, the count shows that nothing else blocks activation.
	EXPECT_EQ(Ability->ActivationBlockedTags.Num(), 3);
	// The base's own defaults where the test ability keeps them.
	EXPECT_EQ(Ability->CastRange, (TArray<float>{600.f, 600.f, 600.f, 600.f}));
	EXPECT_FLOAT_EQ(Ability->CastPoint, 0.3f);
	EXPECT_EQ(Ability->MaxLevel, 4);
	EXPECT_EQ(Ability->Targeting, EVornTargeting::Point);
	EXPECT_EQ(Ability->BotUse, EVornBotAbilityUse::Offensive);
	EXPECT_FLOAT_EQ(Ability->BotHealthThreshold, 0.65f);
	EXPECT_TRUE(Ability->bBotSelfTarget);
	// Neutral answers of the queries.
	EXPECT_EQ(Ability->GetTelegraphShape(nullptr).Shape, 0);
	EXPECT_FLOAT_EQ(Ability->GetUnlockTime(nullptr), -1.f);
	EXPECT_EQ(Ability->GetCharges(nullptr), -1);
	EXPECT_EQ(Ability->GetMaxCharges(), -1);
	EXPECT_FALSE(Ability->TargetsAllies());
	// Both units are null here, so the base must answer without touching them.
	EXPECT_FALSE(Ability->CanTargetAlly(nullptr, nullptr));
	// Without a grant there is no slot, no unit and an empty order.
	EXPECT_EQ(Ability->GetSlotIndex(), -1);
	EXPECT_EQ(Ability->GetUnit(), nullptr);
	EXPECT_EQ(Ability->GetCastOrder().AbilityIndex, -1);
}

TEST(VornAbilityBase, InstantCastRule)
{
	struct FCase
	{
		const char* Name;
		EVornTargeting Targeting;
		float CastPoint;
		bool bPassive;
		bool bStopsCaster;
		bool bChanneled;
		bool bInstant;
	};
	// An instant cast needs no target, a wind-up of zero or less, and none of the three flags.
	// Each row after the first changes one property of it, so a wrong answer points at one
	// condition.
	const FCase Cases[] = {
		{"no target, no wind-up", EVornTargeting::NoTarget, 0.f, false, false, false, true},
		{"negative wind-up", EVornTargeting::NoTarget, -1.f, false, false, false, true},
		{"point target", EVornTargeting::Point, 0.f, false, false, false, false},
		{"unit target", EVornTargeting::Unit, 0.f, false, false, false, false},
		{"wind-up", EVornTargeting::NoTarget, 0.3f, false, false, false, false},
		{"passive", EVornTargeting::NoTarget, 0.f, true, false, false, false},
		{"stops the caster", EVornTargeting::NoTarget, 0.f, false, true, false, false},
		{"channelled", EVornTargeting::NoTarget, 0.f, false, false, true, false},
	};
	for (const FCase& C : Cases)
	{
		// A new object for each row, because the fields and tags are written to; the class
		// defaults stay as they are for other tests.
		UGA_VornTestCommit* Ability = NewObject<UGA_VornTestCommit>();
		Ability->Targeting = C.Targeting;
		Ability->CastPoint = C.CastPoint;
		Ability->bPassive = C.bPassive;
		Ability->bStopsCaster = C.bStopsCaster;
		// Channelling is marked by a tag and not by a field, and both IsChanneled and
		// IsInstantCast have to notice it.
		if (C.bChanneled) Ability->AbilityTags.AddTag(TAG_Ability_Channeled);
		EXPECT_EQ(Ability->IsInstantCast(), C.bInstant) << C.Name;
		EXPECT_EQ(Ability->IsChanneled(), C.bChanneled) << C.Name;
	}
}

// ---- With a unit ------------------------------------------------------------------------------------------

class FVornAbilityBaseWorld : public FVornAbilityUnitWorld
{
};

TEST_F(FVornAbilityBaseWorld, EnergyCostBySlotAndTalent)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
	UGA_VornTestCommit* Ability = NewObject<UGA_VornTestCommit>();
	const float Basic = UVornGameSettings::Get()->BasicAbilityEnergyCostMultiplier;
	// The table below is worked out from 0.75, so a changed setting stops the test here instead of
	// failing row after row.
	ASSERT_FLOAT_EQ(Basic, 0.75f);
	struct FCase
	{
		int32 Slot;
		float Plain;
		float Discounted;
	};
	// The base price is 100. Slots 0 to 2 pay 100 x 0.75 = 75, all other slots the full 100. The
	// talent multiplies by 0.75 once more: 75 becomes 56.25 and 100 becomes 75.
	const FCase Cases[] = {{0, 75.f, 56.25f}, {1, 75.f, 56.25f}, {2, 75.f, 56.25f}, {3, 100.f, 75.f}, {4, 100.f, 75.f},
		{5, 100.f, 75.f}, {6, 100.f, 75.f}, {12, 100.f, 75.f}, {-1, 100.f, 75.f}};
	for (const FCase& C : Cases) EXPECT_FLOAT_EQ(Ability->GetEnergyCostFor(1, C.Slot, ASC(Unit)), C.Plain) << "slot " << C.Slot;
	// Without a component no talent can be looked up, but the discount of the slot still applies.
	EXPECT_FLOAT_EQ(Ability->GetEnergyCostFor(1, 0, nullptr), 75.f);
	AddTag(Unit, TAG_Talent_EnergyDiscount);
	for (const FCase& C : Cases) EXPECT_FLOAT_EQ(Ability->GetEnergyCostFor(1, C.Slot, ASC(Unit)), C.Discounted) << "slot " << C.Slot;
	// An empty price list means free, also at a level above 1.
	Ability->EnergyCost.clear();
	EXPECT_FLOAT_EQ(Ability->GetEnergyCostFor(3, 0, ASC(Unit)), 0.f);
}

TEST_F(FVornAbilityBaseWorld, CastRangeTalentAddsAtEveryLevel)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
	UGA_VornTestCommit* Ability = NewObject<UGA_VornTestCommit>();
	Ability->CastRange = {600.f, 700.f, 800.f};
	// Three entries asked at five levels: 0 falls back to 600 and 4 to 800, so the talent is also
	// tried outside the array.
	for (int32 Level = 0; Level <= 4; ++Level)
	{
		const float Plain = UVornGameplayAbility::GetLevelValue(Ability->CastRange, Level);
		EXPECT_FLOAT_EQ(Ability->GetCastRangeFor(Unit, Level), Plain);
		EXPECT_FLOAT_EQ(Ability->GetCastRangeFor(nullptr, Level), Plain);
	}
	AddTag(Unit, TAG_Talent_CastRange);
	// The talent adds a flat 150 after the lookup, so level 4 reaches 800 + 150 = 950.
	for (int32 Level = 0; Level <= 4; ++Level)
		EXPECT_FLOAT_EQ(Ability->GetCastRangeFor(Unit, Level), UVornGameplayAbility::GetLevelValue(Ability->CastRange, Level) + 150.f);
}

TEST_F(FVornAbilityBaseWorld, CommitTakesEnergyAndCoolsTheSlot)
{
	// The same class sits in Q and W, which lets the test tell a cooldown per slot from one per
	// class.
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector,
		{UGA_VornTestCommit::StaticClass(), UGA_VornTestCommit::StaticClass()});
	SetSlotLevel(Unit, 0, 1);
	SetSlotLevel(Unit, 1, 1);
	SetEnergy(Unit, 300.f);
	// The ability has one instance per actor, so this pointer stays good and its counters add up
	// over all casts of the slot.
	UGA_VornTestCommit* Q = AbilityIn<UGA_VornTestCommit>(Unit, 0);
	ASSERT_NE(Q, nullptr);

	FVornOrder Order;
	Order.Type = EVornOrderType::CastAbility;
	Order.TargetLocation = FVector(300.0, 40.0, 0.0);
	Order.AbilityIndex = 0;
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(0, Order));
	EXPECT_EQ(Q->Commits, 1);
	EXPECT_FALSE(Q->IsActive());
	// Q pays 100 x 0.75.
	EXPECT_FLOAT_EQ(Energy(Unit), 225.f);
	EXPECT_FLOAT_EQ(Remaining(Unit, TAG_Cooldown_Ability_Q), 12.f);
	EXPECT_TRUE(ASC(Unit)->HasMatchingGameplayTag(TAG_Cooldown_Ability_Q));
	// The order the unit recorded reaches the ability.
	EXPECT_EQ(Q->SeenSlot, 0);
	EXPECT_EQ(Q->SeenOrder.AbilityIndex, 0);
	EXPECT_EQ(Q->SeenLocation, Order.TargetLocation);

	// The slot cools down, not the class: the same ability in W is free to cast.
	EXPECT_FALSE(Unit->TryActivateAbilitySlot(0, Order));
	EXPECT_EQ(Q->Commits, 1);
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(1, Order));
	// W is a basic slot too, so 225 - 75 leaves 150.
	EXPECT_FLOAT_EQ(Energy(Unit), 150.f);
	EXPECT_FLOAT_EQ(Remaining(Unit, TAG_Cooldown_Ability_W), 12.f);

	// Brackets the 12 s: at 11.875 the slot is still held, at 12.125 it is free.
	Advance(11.875);
	EXPECT_FALSE(Unit->TryActivateAbilitySlot(0, Order));
	Advance(0.25);
	EXPECT_FLOAT_EQ(Remaining(Unit, TAG_Cooldown_Ability_Q), 0.f);
	EXPECT_TRUE(Unit->TryActivateAbilitySlot(0, Order));
	EXPECT_EQ(Q->Commits, 2);
}

TEST_F(FVornAbilityBaseWorld, CommitRefusedWithoutEnergy)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, {UGA_VornTestCommit::StaticClass()});
	SetSlotLevel(Unit, 0, 1);
	UGA_VornTestCommit* Q = AbilityIn<UGA_VornTestCommit>(Unit, 0);
	// One short of the 75 that a basic slot asks.
	SetEnergy(Unit, 74.f);
	EXPECT_FALSE(Unit->TryActivateAbilitySlot(0, FVornOrder()));
	// The refusal comes before the ability runs, so no commit was even tried.
	EXPECT_EQ(Q->Commits, 0);
	EXPECT_FLOAT_EQ(Energy(Unit), 74.f);
	EXPECT_FLOAT_EQ(Remaining(Unit, TAG_Cooldown_Ability_Q), 0.f);

	// Exactly the cost is enough.
	SetEnergy(Unit, 75.f);
	EXPECT_TRUE(Unit->TryActivateAbilitySlot(0, FVornOrder()));
	EXPECT_FLOAT_EQ(Energy(Unit), 0.f);

	// A commit that fails inside the activation ends the ability cancelled and takes nothing.
	Advance(12.125);
	SetEnergy(Unit, 300.f);
	const FGameplayAbilitySpec* Spec = Unit->FindOwnAbilitySpec(0);
	ASSERT_NE(Spec, nullptr);
	// Even at the basic rate this is 750, well above the 300 at hand.
	Q->EnergyCost = {1000.f};
	Q->FailedCommits = 0;
	FGameplayAbilityActivationInfo Activation;
	// Enters the activation directly, past the checks that refused the cast above, so that it is
	// the commit inside the ability that fails.
	Q->CallActivateAbility(Spec->Handle, ASC(Unit)->AbilityActorInfo.get(), Activation);
	EXPECT_EQ(Q->FailedCommits, 1);
	EXPECT_FALSE(Q->IsActive());
	EXPECT_FLOAT_EQ(Energy(Unit), 300.f);
	EXPECT_FLOAT_EQ(Remaining(Unit, TAG_Cooldown_Ability_Q), 0.f);
}

TEST_F(FVornAbilityBaseWorld, CooldownByLevelTalentAndSlot)
{
	// Fills Q, R and the passive slot; the two nulls leave W and E empty.
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector,
		{UGA_VornTestCommit::StaticClass(), nullptr, nullptr, UGA_VornTestCommit::StaticClass(), UGA_VornTestCommit::StaticClass()});
	SetEnergy(Unit, 300.f);

	// A slot without a tag of its own (the passive slot) cools under the parent tag, which does not hold
	// back the keyed slots.
	SetSlotLevel(Unit, 4, 1);
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(4, FVornOrder()));
	// The tag is read from the effect itself. A loose match on the parent would also accept a
	// child such as the Q tag, so the checks ask for the exact tag and for a count of 1.
	const FGameplayEffectQuery Query = FGameplayEffectQuery::MakeQuery_MatchEffectDefinition(UGE_VornCooldown::StaticClass());
	const TArray<FActiveGameplayEffectHandle> Cooldowns = ASC(Unit)->GetActiveEffects(Query);
	ASSERT_EQ(Cooldowns.size(), 1u);
	EXPECT_TRUE(ASC(Unit)->GetActiveGameplayEffect(Cooldowns[0])->Spec.DynamicGrantedTags.HasTagExact(TAG_Cooldown_Ability));
	EXPECT_EQ(ASC(Unit)->GetActiveGameplayEffect(Cooldowns[0])->Spec.DynamicGrantedTags.Num(), 1);

	UGA_VornTestCommit* Q = AbilityIn<UGA_VornTestCommit>(Unit, 0);
	// Changed on this one instance: the R slot below still has its 12 s.
	Q->Cooldown = {10.f, 8.f, 6.f};
	// With a free Q the repeated casts cannot fail for lack of energy.
	Q->EnergyCost = {};
	// Level 5 is past the three entries and takes the last one, 6 s.
	SetSlotLevel(Unit, 0, 5);
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(0, FVornOrder()));
	EXPECT_FLOAT_EQ(Remaining(Unit, TAG_Cooldown_Ability_Q), 6.f);
	// The level drops while the 6 s still run. The wait of 6.125 s is enough, so a running
	// cooldown keeps the length it started with; only the next cast gets 10 s.
	SetSlotLevel(Unit, 0, 1);
	Advance(6.125);
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(0, FVornOrder()));
	EXPECT_FLOAT_EQ(Remaining(Unit, TAG_Cooldown_Ability_Q), 10.f);

	// With the talent 12 s last 10.2 s.
	AddTag(Unit, TAG_Talent_CooldownReduction);
	SetSlotLevel(Unit, 3, 1);
	// 12 x 0.85 = 10.2.
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(3, FVornOrder()));
	EXPECT_NEAR(Remaining(Unit, TAG_Cooldown_Ability_R), 10.2f, 1e-4);

	// An empty cooldown array applies no cooldown at all.
	Advance(10.125);
	Q->Cooldown = {};
	const int32 Before = ASC(Unit)->GetGameplayEffectCount(UGE_VornCooldown::StaticClass(), nullptr);
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(0, FVornOrder()));
	EXPECT_EQ(ASC(Unit)->GetGameplayEffectCount(UGE_VornCooldown::StaticClass(), nullptr), Before);
	// A second cast right after the first succeeds only because nothing is cooling.
	EXPECT_TRUE(Unit->TryActivateAbilitySlot(0, FVornOrder()));
}

TEST_F(FVornAbilityBaseWorld, ItemSlotCoolsItsOwnTag)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
	SetEnergy(Unit, 300.f);
	const FGameplayAbilitySpecHandle Handle =
		ASC(Unit)->GiveAbility(FGameplayAbilitySpec(TSubclassOf<UGameplayAbility>(UGA_VornTestCommit::StaticClass()), 1, 12, Unit));
	ASSERT_TRUE(ASC(Unit)->TryActivateAbility(Handle));
	EXPECT_FLOAT_EQ(Remaining(Unit, TAG_Cooldown_Item_3), 12.f);
	EXPECT_FLOAT_EQ(Remaining(Unit, TAG_Cooldown_Ability_Q), 0.f);
	// Item slots are priced without the basic-key discount.
	EXPECT_FLOAT_EQ(Energy(Unit), 200.f);
	// The 200 energy left would pay for it, so it is the cooldown that refuses.
	EXPECT_FALSE(ASC(Unit)->TryActivateAbility(Handle));
}

TEST_F(FVornAbilityBaseWorld, StunnedSilencedOrDeadCannotCast)
{
	for (const FGameplayTag Tag : {TAG_State_Stunned.GetTag(), TAG_State_Silenced.GetTag(), TAG_State_Dead.GetTag()})
	{
		// A new unit for each tag, so no state is carried over from the pass before.
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, {UGA_VornTestCommit::StaticClass()});
		SetSlotLevel(Unit, 0, 1);
		SetEnergy(Unit, 300.f);
		AddTag(Unit, Tag);
		// Asks the ability component and not the unit, so the refusal comes from the ability's own
		// blocking tags and not from a check the unit might make first.
		EXPECT_FALSE(ASC(Unit)->TryActivateAbility(Unit->FindOwnAbilitySpec(0)->Handle)) << Tag.ToString();
		EXPECT_FLOAT_EQ(Energy(Unit), 300.f);
	}
}

TEST_F(FVornAbilityBaseWorld, CastLocationFollowsTheTargetActor)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, {UGA_VornTestCommit::StaticClass()});
	AVornUnitBase* Target = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(500.0, 200.0, 0.0));
	SetSlotLevel(Unit, 0, 1);
	SetEnergy(Unit, 300.f);
	FVornOrder Order;
	Order.TargetActor = Target;
	// Differs from the target's position on purpose: with an actor in the order the cast must use
	// where the actor stands.
	Order.TargetLocation = FVector(1.0, 2.0, 3.0);
	Order.AbilityIndex = 0;
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(0, Order));
	const UGA_VornTestCommit* Q = AbilityIn<UGA_VornTestCommit>(Unit, 0);
	EXPECT_EQ(Q->SeenLocation, Target->GetActorLocation());
	EXPECT_EQ(Q->SeenOrder.TargetActor.Get(), Target);
}

TEST_F(FVornAbilityBaseWorld, WithoutAUnitAvatar)
{
	AVornAbilityBaseNotAUnit* Actor = World->SpawnActor<AVornAbilityBaseNotAUnit>();
	// The actor is both owner and avatar, which leaves the ability with an avatar that is not a
	// unit.
	Actor->AbilitySystem->InitAbilityActorInfo(Actor, Actor);
	const FGameplayAbilitySpecHandle Handle =
		Actor->AbilitySystem->GiveAbility(FGameplayAbilitySpec(TSubclassOf<UGameplayAbility>(UGA_VornTestCommit::StaticClass()), 1, 2, Actor));
	const FGameplayAbilitySpec* Spec = Actor->AbilitySystem->FindAbilitySpecFromHandle(Handle);
	ASSERT_NE(Spec, nullptr);
	// With one instance per actor the instance exists from the grant on, without an activation.
	const UGA_VornTestCommit* Ability = Cast<UGA_VornTestCommit>(Spec->GetPrimaryInstance());
	ASSERT_NE(Ability, nullptr);
	EXPECT_EQ(Ability->GetUnit(), nullptr);
	const FVornOrder Order = Ability->GetCastOrder();
	EXPECT_EQ(Order.Type, EVornOrderType::None);
	EXPECT_EQ(Order.AbilityIndex, -1);
	EXPECT_EQ(Ability->GetCastLocation(), FVector::ZeroVector);
	// The slot comes from the grant and not from the unit, so it is known even here.
	EXPECT_EQ(Ability->GetSlotIndex(), 2);
	// No attribute set: the cost can never be paid, not even a free one.
	EXPECT_FALSE(Ability->CheckCost(Handle, Actor->AbilitySystem->AbilityActorInfo.get()));
	EXPECT_FALSE(Ability->CheckCost(Handle, nullptr));
	// The class is valid, so it is the lack of an owning unit that gives null.
	EXPECT_EQ(Ability->SpawnOwnedUnit(AVornUnitBase::StaticClass(), FVector::ZeroVector, FRotator::ZeroRotator), nullptr);
}

TEST_F(FVornAbilityBaseWorld, SpawnOwnedUnitNeedsTheGameMode)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector::ZeroVector, {UGA_VornTestCommit::StaticClass()});
	// Level 7 and the East side are picked up again below: the spawned unit takes both from the
	// caster.
	Unit->SetLevel(7);
	const UGA_VornTestCommit* Ability = AbilityIn<UGA_VornTestCommit>(Unit, 0);
	ASSERT_NE(AVornGameMode::Get(World), nullptr);
	// The game mode is present here, so only the missing class can be the reason for null.
	EXPECT_EQ(Ability->SpawnOwnedUnit(nullptr, FVector(300.0, 0.0, 90.0), FRotator::ZeroRotator), nullptr);
	AVornUnitBase* Spawned = Ability->SpawnOwnedUnit(AVornUnitBase::StaticClass(), FVector(300.0, 0.0, 90.0), FRotator(0.0, 90.0, 0.0));
	ASSERT_NE(Spawned, nullptr);
	EXPECT_EQ(Spawned->GetTeam(), EVornTeam::East);
	EXPECT_EQ(Spawned->GetUnitLevel(), 7);
	EXPECT_NEAR(Spawned->GetActorRotation().Yaw, 90.0, 1e-6);

	// Without the match rules there is nobody to spawn through.
	GameMode->Destroy();
	ASSERT_EQ(AVornGameMode::Get(World), nullptr);
	EXPECT_EQ(Ability->SpawnOwnedUnit(AVornUnitBase::StaticClass(), FVector(300.0, 0.0, 90.0), FRotator::ZeroRotator), nullptr);
}

// ---- Channelling ---------------------------------------------------------------------------------------------

TEST_F(FVornAbilityBaseWorld, ChannelHoldsStateChannelingUntilItEnds)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, {UGA_VornTestChannel::StaticClass()});
	SetSlotLevel(Unit, 0, 1);
	UGA_VornTestChannel* Channel = AbilityIn<UGA_VornTestChannel>(Unit, 0);
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(0, FVornOrder()));
	EXPECT_TRUE(Channel->IsActive());
	EXPECT_TRUE(Unit->IsChanneling());
	// Channel time plus the grace of 0.2 s.
	EXPECT_NEAR(Remaining(Unit, TAG_State_Channeling), 3.2f, 1e-4);

	Advance(3.0);
	EXPECT_FALSE(Channel->IsActive());
	// Ends counts every finish and Cancels only the interrupted ones, so 1 and 0 mean the channel
	// ran its full 3 s.
	EXPECT_EQ(Channel->Ends, 1);
	EXPECT_EQ(Channel->Cancels, 0);
	// The end takes the state off at once, not when the grace runs out.
	EXPECT_FALSE(Unit->IsChanneling());
}

TEST_F(FVornAbilityBaseWorld, StunOrSilenceCancelsAChannel)
{
	for (const bool bStun : {true, false})
	{
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, {UGA_VornTestChannel::StaticClass()});
		SetSlotLevel(Unit, 0, 1);
		UGA_VornTestChannel* Channel = AbilityIn<UGA_VornTestChannel>(Unit, 0);
		ASSERT_TRUE(Unit->TryActivateAbilitySlot(0, FVornOrder()));
		Advance(1.0);
		if (bStun) UVornEffectLibrary::ApplyStun(Unit, 1.f, nullptr);
		else UVornEffectLibrary::ApplySilence(Unit, 1.f, nullptr);
		// No time passes between the effect and this check: the cancel has to happen within the
		// Apply call itself.
		EXPECT_FALSE(Channel->IsActive()) << (bStun ? "stun" : "silence");
		EXPECT_EQ(Channel->Cancels, 1) << (bStun ? "stun" : "silence");
		EXPECT_FALSE(Unit->IsChanneling()) << (bStun ? "stun" : "silence");
		// The channel's own end timer went with it.
		Advance(2.5);
		// 1 s + 2.5 s is past the natural end at 3 s. A timer left running would have raised Ends
		// to 2.
		EXPECT_EQ(Channel->Ends, 1) << (bStun ? "stun" : "silence");
	}
}

TEST_F(FVornAbilityBaseWorld, ImmuneCasterKeepsChanneling)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, {UGA_VornTestChannel::StaticClass()});
	SetSlotLevel(Unit, 0, 1);
	UGA_VornTestChannel* Channel = AbilityIn<UGA_VornTestChannel>(Unit, 0);
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(0, FVornOrder()));
	// Immunity comes after the channel has started, so it protects a cast already under way.
	AddTag(Unit, TAG_State_MagicImmune);
	UVornEffectLibrary::ApplyStun(Unit, 1.f, nullptr);
	UVornEffectLibrary::ApplySilence(Unit, 1.f, nullptr);
	EXPECT_TRUE(Channel->IsActive());
	// A slow never interrupts.
	ASC(Unit)->RemoveLooseGameplayTag(TAG_State_MagicImmune);
	UVornEffectLibrary::ApplySlow(Unit, 1.f, 0.5f, nullptr);
	EXPECT_TRUE(Channel->IsActive());
}
