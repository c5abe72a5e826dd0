// Stats per level, bounties, ability slots, the cast check, the cast entry, healing and regeneration.
#include "Korvandrel/VornTestWorld.h"
#include "VornUnitTestAbilities.h"

#include "Engine/Abilities/GameplayAbilityGrant.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

namespace
{
	using FAttrs = UVornAttributeSet;

	// Q, W (unlearned), a locked, a charged, a passive, D (innate) and F (innate, no intel carrying).
	void GiveTestAbilities(AVornUnitBase& Unit)
	{
		// The array index becomes the slot number used throughout the tests, so the order matters:
		// 0 to 3 are the learnable slots, 4 is the passive, 5 is D and 6 is F. Slots 0 and 1 share
		// one class and differ only in the level a test gives them. Reordering the list breaks the
		// slot numbers in GrantedLevelsAndUpgrades and CastBlockReasons.
		Unit.Abilities = {UGA_UnitTestStrike::StaticClass(), UGA_UnitTestStrike::StaticClass(), UGA_UnitTestLocked::StaticClass(),
			UGA_UnitTestCharged::StaticClass(), UGA_UnitTestPassive::StaticClass(), UGA_UnitTestInnate::StaticClass(),
			UGA_UnitTestNoIntel::StaticClass()};
	}
}

// Shared fixture: SpawnCaster gives a commander that is ready to cast, and SetBase puts an
// attribute at a known value before the behaviour under test runs.
class VornUnitStats : public FVornTestWorld
{
protected:
	// Owner may stay null for tests that need no player; the tutorial test passes one, because its
	// locks depend on whose unit it is.
	AVornUnitBase* SpawnCaster(AVornPlayerState* Owner = nullptr)
	{
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Owner, GiveTestAbilities);
		// One level each for slots 0, 2 and 3. Slot 1 stays at level 0 on purpose, as the
		// unlearned ability that the NotLearned checks need, and slots 4 to 6 already start at
		// level 1.
		for (int32 Slot : {0, 2, 3}) Unit->UpgradeAbility(Slot);
		// The charge count is static and shared by every unit, so it is set again for each caster;
		// otherwise the zero from the "no charges" case would carry over into later casters.
		UGA_UnitTestCharged::Charges = 1;
		return Unit;
	}

	// Writes the base value straight through the ability system, so none of the input checks in
	// Heal or AddEnergy take part in the setup.
	void SetBase(AVornUnitBase* Unit, const FGameplayAttribute& Attribute, float Value) { Unit->AbilitySystem->SetNumericAttributeBase(Attribute, Value); }
};

TEST_F(VornUnitStats, AttributesFollowTheLevel)
{
	struct Case
	{
		int32 Level;
		int32 ExpectedLevel;
	};
	const int32 MaxLevel = UVornGameSettings::Get()->MaxLevel;
	// The last three rows cover clamping: 0 and -3 end at level 1, and 99 ends at the configured
	// maximum. The row for 30 holds only while MaxLevel is at least 30.
	const Case Cases[] = {{1, 1}, {5, 5}, {30, 30}, {0, 1}, {-3, 1}, {99, MaxLevel}};
	for (const Case& C : Cases)
	{
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, nullptr, {}, nullptr, C.Level);
		const FVornUnitStats& S = Unit->Stats;
		// Growth counts from level 1, so level 1 adds nothing and level 5 adds four steps.
		const float L = static_cast<float>(C.ExpectedLevel - 1);
		EXPECT_EQ(Unit->GetUnitLevel(), C.ExpectedLevel) << C.Level;
		EXPECT_FLOAT_EQ(Unit->GetMaxHealth(), S.MaxHealth + L * S.HealthPerLevel) << C.Level;
		EXPECT_FLOAT_EQ(Unit->GetHealth(), Unit->GetMaxHealth()) << "spawns at full health";
		EXPECT_FLOAT_EQ(Unit->GetMaxEnergy(), S.MaxEnergy + L * S.EnergyPerLevel) << C.Level;
		EXPECT_FLOAT_EQ(Unit->GetEnergy(), Unit->GetMaxEnergy());
		EXPECT_FLOAT_EQ(Unit->GetAttackDamage(), S.AttackDamage + L * S.DamagePerLevel) << C.Level;
		EXPECT_FLOAT_EQ(Unit->GetArmor(), S.Armor + L * S.ArmorPerLevel) << C.Level;
		// Energy regeneration has no per-level stat; it grows by a fifth of its base per level.
		// Level 5 gives a factor of 1 + 4 * 0.2 = 1.8, while health regeneration on the next line
		// stays flat.
		EXPECT_FLOAT_EQ(Unit->Attributes->GetEnergyRegen(), S.EnergyRegen * (1.f + L * 0.2f)) << C.Level;
		EXPECT_FLOAT_EQ(Unit->Attributes->GetHealthRegen(), S.HealthRegen);
		// A commander's range is the stat times the global range scale, so a test that compares it
		// with the bare stat passes only while that scale is 1.
		EXPECT_FLOAT_EQ(Unit->GetAttackRange(), S.AttackRange * UVornGameSettings::Get()->CombatRangeScale);
		EXPECT_FLOAT_EQ(Unit->GetMoveSpeed(), S.MoveSpeed);
	}
	// Drones keep their stats' range.
	AVornUnitBase* Drone = SpawnUnit(EVornTeam::West, EVornUnitKind::Drone);
	EXPECT_FLOAT_EQ(Drone->GetAttackRange(), Drone->Stats.AttackRange);
}

TEST_F(VornUnitStats, LevelGainHealsByTheGainOnly)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, nullptr, {}, nullptr, 5);
	// Both pools are lowered first so that adding the gain can be told from a full refill: at
	// level 6 health must be 100 plus one HealthPerLevel, not the new maximum.
	SetBase(Unit, FAttrs::GetHealthAttribute(), 100.f);
	SetBase(Unit, FAttrs::GetEnergyAttribute(), 10.f);
	Unit->SetLevel(6);
	EXPECT_FLOAT_EQ(Unit->GetHealth(), 100.f + Unit->Stats.HealthPerLevel);
	EXPECT_FLOAT_EQ(Unit->GetEnergy(), 10.f + Unit->Stats.EnergyPerLevel);
	const float Health = Unit->GetHealth();
	Unit->SetLevel(5);
	EXPECT_FLOAT_EQ(Unit->GetHealth(), Health) << "losing a level never takes health directly";
	// Level 5 is four steps above level 1, so the maximum does drop back even though current
	// health was left alone.
	EXPECT_FLOAT_EQ(Unit->GetMaxHealth(), Unit->Stats.MaxHealth + 4 * Unit->Stats.HealthPerLevel);
}

TEST_F(VornUnitStats, BountiesAndWaveUpgrades)
{
	// At level 2 exactly one per-level step applies. A gold step of 2.5 tells rounding up (3) from
	// cutting off (2), while experience keeps its fraction and is compared as a float.
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector::ZeroVector, nullptr,
		[](AVornUnitBase& U) {
			U.Stats.GoldBountyPerLevel = 2.5f;
			U.Stats.XPBountyPerLevel = 4.f;
		},
		nullptr, 2);
	EXPECT_EQ(Creep->GetGoldBounty(), Creep->Stats.GoldBounty + 3) << "2.5 rounds up";
	EXPECT_FLOAT_EQ(Creep->GetXPBounty(), Creep->Stats.XPBounty + 4.f);

	const float Damage = Creep->GetAttackDamage();
	Creep->AddBonusAttackDamage(7.f);
	EXPECT_FLOAT_EQ(Creep->GetAttackDamage(), Damage + 7.f);
	// Neither call may change the damage. A NaN that got through would stay in the value and fail
	// the comparison below; 1e-9 is lost at float precision beside a value of 7 or more, so the
	// check cannot tell whether it was skipped or added.
	Creep->AddBonusAttackDamage(1e-9f);
	Creep->AddBonusAttackDamage(std::nanf(""));
	EXPECT_FLOAT_EQ(Creep->GetAttackDamage(), Damage + 7.f);
	Creep->AddBonusMoveSpeed(25.f);
	// The bonus must reach the unit's own Stats as well as the attribute. The literal 325 rests on
	// a creep starting at 300, so changing that default means changing both lines.
	EXPECT_FLOAT_EQ(Creep->Stats.MoveSpeed, 325.f);
	EXPECT_FLOAT_EQ(Creep->GetMoveSpeed(), 325.f);
}

TEST_F(VornUnitStats, RegenerationInStepsOfHalfASecond)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	SetBase(Unit, FAttrs::GetHealthRegenAttribute(), 2.f);
	SetBase(Unit, FAttrs::GetHealthAttribute(), 100.f);
	SetBase(Unit, FAttrs::GetEnergyAttribute(), 50.f);
	const float EnergyRegen = Unit->Attributes->GetEnergyRegen();
	// Two frames of 0.2 s add up to 0.4 s, still short of half a second, so nothing is applied
	// yet. The third makes 0.6 s, and at 2 health per second that gives 1.2, hence 101.2.
	Unit->RegenerationStep(0.2f);
	Unit->RegenerationStep(0.2f);
	EXPECT_FLOAT_EQ(Unit->GetHealth(), 100.f);
	Unit->RegenerationStep(0.2f);
	EXPECT_NEAR(Unit->GetHealth(), 101.2f, 1e-4f) << "applied on the third frame with t = 0.6 s";
	EXPECT_NEAR(Unit->GetEnergy(), 50.f + EnergyRegen * 0.6f, 1e-4f);
	// The whole 0.6 s is used up at once; no remainder of 0.1 s is carried into the next step.
	EXPECT_FLOAT_EQ(Unit->RegenAccumulator, 0.f);

	// Negative regeneration also applies below the maximum.
	SetBase(Unit, FAttrs::GetHealthRegenAttribute(), -10.f);
	// Exactly 0.5 s is enough to trigger a step: -10 * 0.5 = -5, so 101.2 falls to 96.2.
	Unit->RegenerationStep(0.5f);
	EXPECT_NEAR(Unit->GetHealth(), 96.2f, 1e-4f);
	// A NaN added to the accumulator would never leave it again, so such a frame has to be dropped
	// before the addition.
	Unit->RegenerationStep(-1.f);
	Unit->RegenerationStep(std::nanf(""));
	EXPECT_FLOAT_EQ(Unit->RegenAccumulator, 0.f) << "bad frames are ignored";
}

TEST_F(VornUnitStats, GrantedLevelsAndUpgrades)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, nullptr, GiveTestAbilities);
	EXPECT_EQ(Unit->GetAbilityCount(), 7);
	// Learnable slots start at level 0, and the passive and innate ones at level 1.
	const int32 Expected[] = {0, 0, 0, 0, 1, 1, 1};
	for (int32 Slot = 0; Slot < 7; ++Slot)
	{
		EXPECT_EQ(Unit->GetAbilityLevel(Slot), Expected[Slot]) << Slot;
		// Even a slot at level 0 has a granted spec, so whether an ability is learned must be read
		// from its level, not from the spec being there. InputID ties the spec back to its slot.
		const FGameplayAbilitySpec* Spec = Unit->FindOwnAbilitySpec(Slot);
		ASSERT_NE(Spec, nullptr) << Slot;
		EXPECT_EQ(Spec->InputID, Slot);
		EXPECT_EQ(Spec->GetSourceObject(), Unit);
	}
	// Slots outside the list on either side answer 0 instead of reading past the array.
	EXPECT_EQ(Unit->GetAbilityLevel(7), 0);
	EXPECT_EQ(Unit->GetAbilityLevel(-1), 0);

	for (int32 Step = 0; Step < 5; ++Step) Unit->UpgradeAbility(0);
	EXPECT_EQ(Unit->GetAbilityLevel(0), 3) << "stops at MaxLevel";
	Unit->UpgradeAbility(4);
	Unit->UpgradeAbility(5);
	EXPECT_EQ(Unit->GetAbilityLevel(4), 1) << "passives are not raised";
	EXPECT_EQ(Unit->GetAbilityLevel(5), 1) << "innate abilities are not raised";

	EXPECT_FLOAT_EQ(Unit->GetAbilityEnergyCost(0), 75.f) << "Q, W and E pay the basic-ability share";
	EXPECT_FLOAT_EQ(Unit->GetAbilityEnergyCost(3), 100.f) << "R pays in full";
	// A slot with nothing in it costs nothing, so callers can ask about any number.
	EXPECT_FLOAT_EQ(Unit->GetAbilityEnergyCost(9), 0.f);
}

TEST_F(VornUnitStats, CastBlockReasons)
{
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::West);
	// One row per rule. Setup may be null when the fresh caster is already in the wanted state.
	// ExpectedValue is the number returned beside the reason: the missing energy for Energy, the
	// seconds left for Locked, and 0 for the other reasons listed here.
	struct Case
	{
		const char* Name;
		int32 Slot;
		std::function<void(AVornUnitBase*)> Setup;
		EVornCastBlock Expected;
		float ExpectedValue;
	};
	// Several rows fix which reason wins when two apply, such as a dead unit asked about an
	// unlearned slot. In the energy row the ability costs 75 and the unit has 30, so 45 is
	// reported as missing. The locked row reports the full 300 s because no match clock has been
	// started.
	const Case Cases[] = {
		{"empty slot", 9, nullptr, EVornCastBlock::NotLearned, 0.f},
		{"passive", 4, nullptr, EVornCastBlock::NotLearned, 0.f},
		{"unlearned", 1, nullptr, EVornCastBlock::NotLearned, 0.f},
		{"ready", 0, nullptr, EVornCastBlock::None, 0.f},
		{"innate ready", 5, nullptr, EVornCastBlock::None, 0.f},
		{"dead before unlearned", 1, [](AVornUnitBase* U) { U->bIsDead = true; }, EVornCastBlock::Dead, 0.f},
		{"stunned", 0, [](AVornUnitBase* U) { U->AbilitySystem->AddLooseGameplayTag(TAG_State_Stunned); }, EVornCastBlock::Stunned, 0.f},
		{"silenced", 0, [](AVornUnitBase* U) { U->AbilitySystem->AddLooseGameplayTag(TAG_State_Silenced); }, EVornCastBlock::Silenced, 0.f},
		{"stunned before silenced", 0,
			[](AVornUnitBase* U) {
				// Silence is added first, so a result of Stunned can only come from the order of
				// the checks, not from the order in which the tags arrived.
				U->AbilitySystem->AddLooseGameplayTag(TAG_State_Silenced);
				U->AbilitySystem->AddLooseGameplayTag(TAG_State_Stunned);
			},
			EVornCastBlock::Stunned, 0.f},
		{"no charges", 3, [](AVornUnitBase*) { UGA_UnitTestCharged::Charges = 0; }, EVornCastBlock::NoCharges, 0.f},
		{"energy", 0, [](AVornUnitBase* U) { U->AbilitySystem->SetNumericAttributeBase(FAttrs::GetEnergyAttribute(), 30.f); },
			EVornCastBlock::Energy, 45.f},
		{"free innate without energy", 5,
			[](AVornUnitBase* U) { U->AbilitySystem->SetNumericAttributeBase(FAttrs::GetEnergyAttribute(), 0.f); }, EVornCastBlock::None, 0.f},
		{"locked before the clock", 2, nullptr, EVornCastBlock::Locked, 300.f},
		{"carrying intel", 6, [](AVornUnitBase* U) { U->AbilitySystem->AddLooseGameplayTag(TAG_State_Carrying_Intel); },
			EVornCastBlock::CarryingIntel, 0.f},
		{"intel does not block others", 5, [](AVornUnitBase* U) { U->AbilitySystem->AddLooseGameplayTag(TAG_State_Carrying_Intel); },
			EVornCastBlock::None, 0.f},
	};
	for (const Case& C : Cases)
	{
		// A new unit for every row keeps death, tags and drained energy from reaching the next
		// one.
		AVornUnitBase* Unit = SpawnCaster(Player->GetVornPlayerState());
		if (C.Setup) C.Setup(Unit);
		// Starting at -1 shows that GetCastBlock writes the value every time, also when nothing
		// blocks the cast; a skipped write would fail the rows that expect 0.
		float Value = -1.f;
		EXPECT_EQ(Unit->GetCastBlock(C.Slot, Value), C.Expected) << C.Name;
		EXPECT_FLOAT_EQ(Value, C.ExpectedValue) << C.Name;
	}
}

TEST_F(VornUnitStats, UnlockTimeFollowsTheMatchClock)
{
	AVornUnitBase* Unit = SpawnCaster();
	float Value = 0.f;
	GameState->StartMatchClock(0.f);
	// At 299 s the slot is still locked; the further second brings the clock to 300 s, and the
	// limit itself already counts as unlocked.
	Advance(299.0, 1.f);
	EXPECT_EQ(Unit->GetCastBlock(2, Value), EVornCastBlock::Locked);
	Advance(1.0, 0.5f);
	EXPECT_EQ(Unit->GetCastBlock(2, Value), EVornCastBlock::None);
}

TEST_F(VornUnitStats, CastEntryActivatesAndRecords)
{
	AVornUnitBase* Unit = SpawnCaster();
	AVornUnitBase* Target = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(200, 0, 0));
	FVornOrder Order;
	Order.Type = EVornOrderType::CastAbility;
	Order.TargetActor = Target;
	Order.AbilityIndex = 0;

	// The order names ability 0, which is learned, yet the call is refused: the slot argument
	// decides, not the order's AbilityIndex.
	EXPECT_FALSE(Unit->TryActivateAbilitySlot(1, Order)) << "unlearned";
	EXPECT_FALSE(Unit->TryActivateAbilitySlot(42, Order));
	// Refused attempts must leave the cast counter untouched.
	EXPECT_EQ(Unit->CastCount, 0);

	// The counter is static and keeps counting across tests, so only the difference is meaningful.
	const int32 Before = UGA_UnitTestStrike::Activations;
	const float Energy = Unit->GetEnergy();
	// One successful call does all of the following: it runs the ability, counts the cast in total
	// and per slot, remembers the slot and the order, and takes the 75 energy.
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(0, Order));
	EXPECT_EQ(UGA_UnitTestStrike::Activations, Before + 1);
	EXPECT_EQ(Unit->CastCount, 1);
	EXPECT_EQ(Unit->LastCastSlot, 0);
	EXPECT_EQ(Unit->CastCountBySlot[0], 1);
	EXPECT_EQ(Unit->CurrentCastOrder.TargetActor.Get(), Target);
	EXPECT_FLOAT_EQ(Unit->GetEnergy(), Energy - 75.f);

	float Value = 0.f;
	// The cooldown starts with the activation, and the value now holds the seconds left, here the
	// full 10.
	EXPECT_EQ(Unit->GetCastBlock(0, Value), EVornCastBlock::Cooldown);
	EXPECT_NEAR(Value, 10.f, 1e-3f);
	EXPECT_FALSE(Unit->TryActivateAbilitySlot(0, Order)) << "cooling down";

	// With 0.2 s left, a tolerance of 0.25 s lets the server accept the order.
	Advance(9.75, 0.25f);
	// The third argument is the tolerance in seconds. After 9.75 s of the 10, 0.25 s remain: with
	// no tolerance the slot is still cooling down, with slightly more than 0.25 it is free. The
	// extra thousandth absorbs float error in the summed time.
	EXPECT_EQ(Unit->GetCastBlock(0, Value, 0.f), EVornCastBlock::Cooldown);
	EXPECT_NEAR(Value, 0.25f, 1e-3f);
	EXPECT_EQ(Unit->GetCastBlock(0, Value, 0.25f + 1e-3f), EVornCastBlock::None);

	Unit->bIsDead = true;
	// This second carries the unit past the end of its cooldown, so the refusal below cannot be
	// put down to it.
	Advance(1.0);
	EXPECT_FALSE(Unit->TryActivateAbilitySlot(0, Order)) << "the dead cast nothing";
}

TEST_F(VornUnitStats, ActivationBreaksCamouflage)
{
	AVornUnitBase* Unit = SpawnCaster();
	// With 30 s to run and no time advanced, the invisibility cannot expire by itself; only the
	// cast can remove it.
	UVornEffectLibrary::ApplyTimedEffect(Unit, UGE_VornInvisible::StaticClass(), 30.f, 0.f, nullptr);
	ASSERT_TRUE(Unit->HasStateTag(TAG_State_Invisible));
	ASSERT_TRUE(Unit->TryActivateAbilitySlot(5, FVornOrder()));
	EXPECT_FALSE(Unit->HasStateTag(TAG_State_Invisible));
	// The log line is compared as literal text, including the count of removed effects, so
	// rewording the message breaks this test.
	EXPECT_TRUE(Log.Contains(Unit->GetName() + " revelado: atacou ou usou habilidade (1 efeito de camuflagem removido)"));
}

TEST_F(VornUnitStats, ItemSlotsAnswerThroughTheInventory)
{
	AVornUnitBase* Unit = SpawnCaster();
	UVornInventoryComponent* Inventory = NewObject<UVornInventoryComponent>(Unit, nullptr, "Inventory");
	Inventory->RegisterComponent();
	// The unit reaches its items through this pointer, so it has to be set before any item slot is
	// asked about.
	Unit->InventoryComponent = Inventory;

	UVornItemDefinition* Plain = NewObject<UVornItemDefinition>();
	UVornItemDefinition* Bandage = NewObject<UVornItemDefinition>();
	Bandage->ActiveAbility = UGA_UnitTestInnate::StaticClass();
	Bandage->bConsumable = true;
	// Item slots begin at 10 and follow the order of giving: Plain lands in slot 10 and Bandage in
	// slot 11.
	ASSERT_TRUE(Inventory->GiveItem(Plain));
	ASSERT_TRUE(Inventory->GiveItem(Bandage));

	float Value = 0.f;
	EXPECT_EQ(Unit->GetCastBlock(10, Value), EVornCastBlock::NotLearned) << "an item without an active ability";
	EXPECT_EQ(Unit->GetAbilityLevel(11), 1);
	EXPECT_EQ(Unit->GetCastBlock(11, Value), EVornCastBlock::None);
	// The slot answers with the class default object, not with an instance made for this unit.
	EXPECT_EQ(Unit->GetAbilityInSlot(11), GetDefault<UGA_UnitTestInnate>());
	EXPECT_TRUE(Unit->TryActivateAbilitySlot(11, FVornOrder()));
	EXPECT_EQ(Unit->LastCastSlot, 11);
	// This takes the inventory's own index, so slot 11 is 11 - 10 = 1.
	Inventory->ConsumeCharge(1);
	EXPECT_EQ(Unit->GetCastBlock(11, Value), EVornCastBlock::NotLearned) << "a spent consumable";
	EXPECT_FALSE(Unit->TryActivateAbilitySlot(11, FVornOrder()));
	EXPECT_EQ(Unit->GetCastBlock(16, Value), EVornCastBlock::NotLearned) << "no such item slot";
	// The definitions were created without an owner, so the test gives them up itself.
	Plain->MarkAsGarbage();
	Bandage->MarkAsGarbage();
}

TEST_F(VornUnitStats, TutorialLocksItsPlayersFeatures)
{
	// Replaces the fixture's world, so it must come before any player or unit is added; those
	// would belong to the old one.
	CreateTestWorld(NM_Standalone, AVornTutorialGameMode::StaticClass());
	AVornTutorialGameMode* Tutorial = Cast<AVornTutorialGameMode>(GameMode);
	ASSERT_NE(Tutorial, nullptr);
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::West);
	AVornPlayerController* Other = AddPlayer("Bia", EVornTeam::West);
	Tutorial->TutorialPlayer = Player->GetVornPlayerState();
	Tutorial->SetFeatureLocked(EVornTutorialFeature::AbilityD, true);

	// The two casters match in team, kind and abilities and differ only in their owner, so
	// different answers for slot 5 can come only from the owner.
	AVornUnitBase* Mine = SpawnCaster(Player->GetVornPlayerState());
	AVornUnitBase* Theirs = SpawnCaster(Other->GetVornPlayerState());
	float Value = 0.f;
	EXPECT_EQ(Mine->GetCastBlock(5, Value), EVornCastBlock::TutorialLocked);
	EXPECT_EQ(Mine->GetCastBlock(6, Value), EVornCastBlock::None) << "F is not locked";
	EXPECT_EQ(Mine->GetCastBlock(0, Value), EVornCastBlock::None) << "keys are never locked";
	EXPECT_EQ(Theirs->GetCastBlock(5, Value), EVornCastBlock::None) << "only the tutorial's player";
}

TEST_F(VornUnitStats, StateTagsAnswerAsTheAbilitySystemDoes)
{
	// A unit holding no tag answers without asking the ability system: through every add and removal,
	// a parent counted through its child and a tag held twice included, both answers stay the same.
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	UAbilitySystemComponent* Abilities = Unit->AbilitySystem;
	const FGameplayTag Carrying = FGameplayTag::RequestGameplayTag(FName("State.Carrying"));
	// The probes cover a parent tag, its child, two unrelated tags and an invalid tag, which must
	// always answer false.
	const FGameplayTag Probes[] = {Carrying, TAG_State_Carrying_Intel, TAG_State_Invisible, TAG_State_Stunned, FGameplayTag()};
	struct FStep
	{
		FGameplayTag Tag;
		int32 Delta;
	};
	// The carrying tag goes 1, 2, 1, 0, so it must still be held after its first removal. The stun
	// is removed once while not held: if that drove the count to -1, the add that follows would
	// only bring it back to 0 and the tag would seem absent.
	const FStep Steps[] = {
		{TAG_State_Carrying_Intel, 1}, {TAG_State_Invisible, 1}, {TAG_State_Carrying_Intel, 1}, {TAG_State_Carrying_Intel, -1},
		{TAG_State_Invisible, -1}, {TAG_State_Carrying_Intel, -1}, {TAG_State_Stunned, -1}, {TAG_State_Stunned, 1}, {TAG_State_Stunned, -1},
	};
	auto ExpectSameAnswers = [&](int32 Step) {
		for (const FGameplayTag& Probe : Probes)
			EXPECT_EQ(Unit->HasStateTag(Probe), Probe.IsValid() && Abilities->HasMatchingGameplayTag(Probe)) << "step " << Step << " " << Probe.ToString();
	};
	// Step -1 stands for the state before the first change, when the unit holds nothing.
	ExpectSameAnswers(-1);
	for (int32 Step = 0; Step < static_cast<int32>(std::size(Steps)); ++Step)
	{
		// Delta carries the direction in its sign, while both calls take a positive count, hence
		// the negation when removing.
		if (Steps[Step].Delta > 0) Abilities->AddLooseGameplayTag(Steps[Step].Tag, Steps[Step].Delta);
		else Abilities->RemoveLooseGameplayTag(Steps[Step].Tag, -Steps[Step].Delta);
		ExpectSameAnswers(Step);
	}
	EXPECT_TRUE(Abilities->GetOwnedGameplayTags().IsEmpty()) << "every tag went again";

	// Tags that effects grant count the same way: a stun, and a child tag that a timed effect is given to
	// grant as it is applied, which the parent probe must find.
	auto Apply = [&](UClass* Effect, const FGameplayTag& Granted) {
		FGameplayEffectSpecHandle Spec = Abilities->MakeOutgoingSpec(Effect, 1.f, Abilities->MakeEffectContext());
		// The tag goes onto this one spec, not onto the effect class, so it has to be added before
		// the spec is applied.
		if (Granted.IsValid()) Spec.Data->DynamicGrantedTags.AddTag(Granted);
		// Both magnitudes are set so that one helper can serve the stun as well as the cooldown
		// effect.
		Spec.Data->SetSetByCallerMagnitude(NAME_Data_Duration, 30.f);
		Spec.Data->SetSetByCallerMagnitude(NAME_Data_Cooldown, 30.f);
		return Abilities->ApplyGameplayEffectSpecToSelf(*Spec.Data);
	};
	const FActiveGameplayEffectHandle Stun = Apply(UGE_VornStun::StaticClass(), FGameplayTag());
	EXPECT_TRUE(Unit->HasStateTag(TAG_State_Stunned));
	// Labels from 100 up keep these checks apart from the loop's step numbers in a failure
	// message.
	ExpectSameAnswers(100);
	// The cooldown effect serves only as a timed carrier for the added child tag; the probe for
	// the parent must then answer true.
	const FActiveGameplayEffectHandle Intel = Apply(UGE_VornCooldown::StaticClass(), TAG_State_Carrying_Intel);
	EXPECT_TRUE(Unit->HasStateTag(Carrying));
	ExpectSameAnswers(101);
	Abilities->RemoveActiveGameplayEffect(Stun);
	ExpectSameAnswers(102);
	Abilities->RemoveActiveGameplayEffect(Intel);
	ExpectSameAnswers(103);
	EXPECT_FALSE(Unit->HasStateTag(TAG_State_Stunned));
}

TEST_F(VornUnitStats, HealAndEnergyCheckTheirInput)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	SetBase(Unit, FAttrs::GetHealthAttribute(), 100.f);
	SetBase(Unit, FAttrs::GetEnergyAttribute(), 10.f);
	Unit->Heal(50.f, nullptr);
	EXPECT_FLOAT_EQ(Unit->GetHealth(), 150.f);
	// Infinity is refused like the other bad amounts and is not treated as a full heal: health
	// stays at 150. A large finite amount, as below, is accepted and stops at the maximum.
	for (float Bad : {0.f, -20.f, std::nanf(""), INFINITY}) Unit->Heal(Bad, nullptr);
	EXPECT_FLOAT_EQ(Unit->GetHealth(), 150.f);
	Unit->Heal(1e6f, nullptr);
	EXPECT_FLOAT_EQ(Unit->GetHealth(), Unit->GetMaxHealth());
	Unit->AddEnergy(5.f);
	// A negative amount is ignored, not subtracted: 10 + 5 stays 15.
	Unit->AddEnergy(-5.f);
	EXPECT_FLOAT_EQ(Unit->GetEnergy(), 15.f);
	Unit->bIsDead = true;
	Unit->AddEnergy(5.f);
	EXPECT_FLOAT_EQ(Unit->GetEnergy(), 15.f) << "the dead get nothing";
}

TEST_F(VornUnitStats, SupportAurasOfSoldierClasses)
{
	// The engineer stands at the origin and every other unit but FarBunker is 200 away. Distance
	// therefore rules out only FarBunker, at 900; the others are left out by team or kind.
	AVornUnitBase* Engineer = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	AVornUnitBase* Bunker = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(200, 0, 0));
	AVornUnitBase* FarBunker = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(900, 0, 0));
	AVornUnitBase* EnemyBunker = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector(0, 200, 0));
	AVornUnitBase* Ally = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(-200, 0, 0));
	AVornUnitBase* Drone = SpawnUnit(EVornTeam::West, EVornUnitKind::Drone, FVector(0, -200, 0));
	// Everyone starts at 100, so a pulse that reaches the wrong unit shows up as a change.
	for (AVornUnitBase* Unit : {Engineer, Bunker, FarBunker, EnemyBunker, Ally, Drone})
		SetBase(Unit, FAttrs::GetHealthAttribute(), 100.f);

	// The pulse is called directly, so no timer has to run. One repair adds 15.
	Engineer->RepairPulse();
	EXPECT_FLOAT_EQ(Bunker->GetHealth(), 115.f);
	EXPECT_FLOAT_EQ(FarBunker->GetHealth(), 100.f) << "beyond 300";
	EXPECT_FLOAT_EQ(EnemyBunker->GetHealth(), 100.f);
	EXPECT_FLOAT_EQ(Ally->GetHealth(), 100.f) << "repairs buildings only";
	Engineer->AttackPhase = EVornAttackPhase::Windup;
	Engineer->RepairPulse();
	EXPECT_FLOAT_EQ(Bunker->GetHealth(), 115.f) << "not while fighting";
	// Back to idle, so the healing checks below do not start from a fighting unit.
	Engineer->AttackPhase = EVornAttackPhase::Idle;

	// A healing pulse adds 5. The bunker keeps the 115 from the repair, which shows that the two
	// pulses serve separate kinds of unit.
	Engineer->HealPulse();
	EXPECT_FLOAT_EQ(Ally->GetHealth(), 105.f);
	EXPECT_FLOAT_EQ(Engineer->GetHealth(), 100.f) << "not itself";
	EXPECT_FLOAT_EQ(Drone->GetHealth(), 100.f) << "not drones";
	EXPECT_FLOAT_EQ(Bunker->GetHealth(), 115.f) << "not buildings";
	Engineer->bIsDead = true;
	Engineer->HealPulse();
	EXPECT_FLOAT_EQ(Ally->GetHealth(), 105.f) << "the dead heal nobody";
}
