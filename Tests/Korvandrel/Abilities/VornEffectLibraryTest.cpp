/*
 * Checks what UVornEffectLibrary does to spawned units: disables, marks and buffs, immunities,
 * credit for effects, searches by radius and area damage, including damage to trenches. The three
 * disables share one enum, and small helpers turn its values into a library call, a state tag and
 * a name for failure messages, so one test body can cover them all. Results are mostly read back
 * from the unit through its ability component or health. Several loops spawn a fresh unit for each
 * pass, because an effect or tag left from the previous pass would change the result.
 */
#include "VornAbilityUnitWorld.h"

#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
	class FVornEffectLibraryWorld : public FVornAbilityUnitWorld
	{
	protected:
		static float Attribute(const AVornUnitBase* Unit, const FGameplayAttribute& Which) { return ASC(Unit)->GetNumericAttribute(Which); }
		static bool Has(const AVornUnitBase* Unit, FGameplayTag Tag) { return ASC(Unit)->HasMatchingGameplayTag(Tag); }
	};

	enum class EDisable
	{
		Stun,
		Silence,
		Slow
	};

	// Calls the library function that belongs to the value, without a source. The slow also needs
	// a speed factor, fixed here at 0.6.
	void ApplyDisable(EDisable Disable, AVornUnitBase* Target, float Seconds)
	{
		switch (Disable)
		{
		case EDisable::Stun: UVornEffectLibrary::ApplyStun(Target, Seconds, nullptr); break;
		case EDisable::Silence: UVornEffectLibrary::ApplySilence(Target, Seconds, nullptr); break;
		case EDisable::Slow: UVornEffectLibrary::ApplySlow(Target, Seconds, 0.6f, nullptr); break;
		}
	}

	FGameplayTag TagOf(EDisable Disable)
	{
		switch (Disable)
		{
		case EDisable::Stun: return TAG_State_Stunned;
		case EDisable::Silence: return TAG_State_Silenced;
		case EDisable::Slow: return TAG_State_Slowed;
		}
		// Reached only by a value outside the enum, since each enumerator returns above.
		return FGameplayTag();
	}

	const char* NameOf(EDisable Disable)
	{
		switch (Disable)
		{
		case EDisable::Stun: return "stun";
		case EDisable::Silence: return "silence";
		case EDisable::Slow: return "slow";
		}
		return "?";
	}

	// Kept by hand: a new disable must be added here as well as to the three switches, or the
	// loops below will pass without testing it.
	constexpr EDisable AllDisables[] = {EDisable::Stun, EDisable::Silence, EDisable::Slow};
}

TEST_F(FVornEffectLibraryWorld, BuildingsAreNeverDisabled)
{
	// The flag says whether the kind can be disabled. Only Structure and Ancient cannot; a
	// BunkerGunner counts as a soldier here and not as a building.
	const std::pair<EVornUnitKind, bool> Kinds[] = {{EVornUnitKind::Commander, true}, {EVornUnitKind::SquadSoldier, true},
		{EVornUnitKind::LaneCreep, true}, {EVornUnitKind::Neutral, true}, {EVornUnitKind::Drone, true}, {EVornUnitKind::Structure, false},
		{EVornUnitKind::Ancient, false}, {EVornUnitKind::BunkerGunner, true}};
	for (const auto& [Kind, bSuffers] : Kinds)
		for (const EDisable Disable : AllDisables)
		{
			// A new unit for each pair, 8 kinds x 3 disables = 24, so that each tag can only come
			// from the disable just applied.
			AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, Kind);
			ApplyDisable(Disable, Unit, 2.f);
			EXPECT_EQ(Has(Unit, TagOf(Disable)), bSuffers) << EnumToString(Kind) << " " << NameOf(Disable);
		}
}

TEST_F(FVornEffectLibraryWorld, ImmunityTagsBlockDisables)
{
	struct FCase
	{
		FGameplayTag Immunity;
		EDisable Disable;
		bool bBlocked;
	};
	// Magic immunity stops all three disables, slow immunity only the slow. The two rows where
	// slow immunity lets a disable through guard against one check being used for both tags.
	const FCase Cases[] = {
		{TAG_State_MagicImmune, EDisable::Stun, true},
		{TAG_State_MagicImmune, EDisable::Silence, true},
		{TAG_State_MagicImmune, EDisable::Slow, true},
		{TAG_State_SlowImmune, EDisable::Stun, false},
		{TAG_State_SlowImmune, EDisable::Silence, false},
		{TAG_State_SlowImmune, EDisable::Slow, true},
	};
	for (const FCase& C : Cases)
	{
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
		// The tag is added directly and not through ApplyMagicImmunity, which would also purge
		// disables. This way only the refusal of a new disable is tested.
		AddTag(Unit, C.Immunity);
		ApplyDisable(C.Disable, Unit, 2.f);
		EXPECT_EQ(Has(Unit, TagOf(C.Disable)), !C.bBlocked) << C.Immunity.ToString() << " " << NameOf(C.Disable);
	}
}

TEST_F(FVornEffectLibraryWorld, MarksAndBuffsReachBuildings)
{
	AVornUnitBase* Bunker = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure);
	AVornUnitBase* CommandPost = SpawnUnit(EVornTeam::East, EVornUnitKind::Ancient);
	// Read before the bonus so that the test compares with the building's own armour, whatever its
	// value.
	const float Armor = Attribute(Bunker, UVornAttributeSet::GetArmorAttribute());
	UVornEffectLibrary::ApplyMark(Bunker, 3.f, nullptr);
	UVornEffectLibrary::ApplyInSmoke(CommandPost, 3.f);
	UVornEffectLibrary::ApplyArmorBonus(Bunker, 3.f, 5.f);
	UVornEffectLibrary::ApplySlowImmunity(CommandPost, 3.f);
	EXPECT_TRUE(Has(Bunker, TAG_State_Marked));
	EXPECT_TRUE(Has(CommandPost, TAG_State_InSmoke));
	EXPECT_TRUE(Has(CommandPost, TAG_State_SlowImmune));
	EXPECT_FLOAT_EQ(Attribute(Bunker, UVornAttributeSet::GetArmorAttribute()), Armor + 5.f);
}

TEST_F(FVornEffectLibraryWorld, TrenchShortensDisablesToEightyPercent)
{
	for (const EDisable Disable : AllDisables)
	{
		// One unit in the trench and one in the open receive the same disable, so the tag is the
		// only difference between them.
		AVornUnitBase* InTrench = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
		AVornUnitBase* InOpen = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
		AddTag(InTrench, TAG_State_InTrench);
		ApplyDisable(Disable, InTrench, 2.f);
		ApplyDisable(Disable, InOpen, 2.f);
		// 2 s x 0.8 = 1.6 s. The world has not advanced since the disable was applied, so the time
		// left is still the full duration.
		EXPECT_NEAR(Remaining(InTrench, TagOf(Disable)), 1.6f, 1e-4) << NameOf(Disable);
		EXPECT_NEAR(Remaining(InOpen, TagOf(Disable)), 2.f, 1e-4) << NameOf(Disable);
	}
	// Buffs are not shortened.
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
	// The same tag that shortened the disables above leaves the 2 s of a mark unchanged.
	AddTag(Unit, TAG_State_InTrench);
	UVornEffectLibrary::ApplyMark(Unit, 2.f, nullptr);
	EXPECT_NEAR(Remaining(Unit, TAG_State_Marked), 2.f, 1e-4);
}

TEST_F(FVornEffectLibraryWorld, StunDropsTheAttackAndNotesTheRecap)
{
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-300.0, 0.0, 0.0));
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander);
	// The attack is put in progress by writing the fields directly, which gives the stun something
	// to interrupt without running a real attack.
	Commander->AttackPhase = EVornAttackPhase::Windup;
	Commander->AttackTarget = Source;
	// Being in a trench makes the applied time differ from the requested one, so the log check
	// below shows that the shortened 1.6 s is recorded and not the 2 s asked for.
	AddTag(Commander, TAG_State_InTrench);
	UVornEffectLibrary::ApplyStun(Commander, 2.f, Source);
	EXPECT_EQ(Commander->AttackPhase, EVornAttackPhase::Idle);
	EXPECT_EQ(Commander->GetAttackTarget(), nullptr);
	// The stun adds an entry of its own with zero damage.
	ASSERT_EQ(Commander->DamageLog.size(), 1u);
	EXPECT_NEAR(Commander->DamageLog[0].StunSeconds, 1.6f, 1e-4);
	EXPECT_FLOAT_EQ(Commander->DamageLog[0].Damage, 0.f);
	// The stun is credited to its source.
	const FGameplayEffectQuery Query = FGameplayEffectQuery::MakeQuery_MatchEffectDefinition(UGE_VornStun::StaticClass());
	const TArray<FActiveGameplayEffectHandle> Stuns = ASC(Commander)->GetActiveEffects(Query);
	// Must stop the test on a wrong count, as the next line reads the first handle.
	ASSERT_EQ(Stuns.size(), 1u);
	EXPECT_EQ(ASC(Commander)->GetActiveGameplayEffect(Stuns[0])->Spec.GetContext().GetInstigator(), Source);

	// An immune target is left entirely alone.
	AVornUnitBase* Immune = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander);
	Immune->AttackPhase = EVornAttackPhase::Windup;
	Immune->AttackTarget = Source;
	AddTag(Immune, TAG_State_MagicImmune);
	UVornEffectLibrary::ApplyStun(Immune, 2.f, Source);
	// Immunity has to be checked before the interruption and the log entry. Otherwise a stun that
	// never lands would still cancel the attack.
	EXPECT_EQ(Immune->AttackPhase, EVornAttackPhase::Windup);
	EXPECT_EQ(Immune->GetAttackTarget(), Source);
	EXPECT_TRUE(Immune->DamageLog.empty());

	// A stun of no time still interrupts, and notes nothing.
	AVornUnitBase* Zero = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander);
	Zero->AttackPhase = EVornAttackPhase::Windup;
	Zero->AttackTarget = Source;
	// The interruption must not depend on an effect having been added, because an effect of 0 s is
	// refused.
	UVornEffectLibrary::ApplyStun(Zero, 0.f, Source);
	EXPECT_FALSE(Has(Zero, TAG_State_Stunned));
	EXPECT_EQ(Zero->AttackPhase, EVornAttackPhase::Idle);
	EXPECT_TRUE(Zero->DamageLog.empty());
}

TEST_F(FVornEffectLibraryWorld, MagicImmunityPurgesDisables)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
	// Taken before the slow, so that the later comparison proves the purge gave the full speed
	// back and did not just remove the tag.
	const float Speed = Attribute(Unit, UVornAttributeSet::GetMoveSpeedAttribute());
	for (const EDisable Disable : AllDisables) ApplyDisable(Disable, Unit, 5.f);
	// A second stun with a shorter time, on top of the 5 s one from the loop. The purge has to
	// clear every stun, since a single one left over would keep the tag.
	UVornEffectLibrary::ApplyStun(Unit, 3.f, nullptr);
	UVornEffectLibrary::ApplyMagicImmunity(Unit, 4.f);
	for (const EDisable Disable : AllDisables) EXPECT_FALSE(Has(Unit, TagOf(Disable))) << NameOf(Disable);
	EXPECT_FLOAT_EQ(Attribute(Unit, UVornAttributeSet::GetMoveSpeedAttribute()), Speed);
	EXPECT_TRUE(Has(Unit, TAG_State_MagicImmune));
	// The immunity lasts 4 s and no time has passed, so a new stun is refused as well.
	UVornEffectLibrary::ApplyStun(Unit, 3.f, nullptr);
	EXPECT_FALSE(Has(Unit, TAG_State_Stunned));

	// The purge happens even when the immunity itself has no time.
	AVornUnitBase* Other = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
	UVornEffectLibrary::ApplyStun(Other, 3.f, nullptr);
	// With 0 s no immunity tag is granted, yet the stun is removed, so the purge must run before
	// the duration is judged or independently of it.
	UVornEffectLibrary::ApplyMagicImmunity(Other, 0.f);
	EXPECT_FALSE(Has(Other, TAG_State_Stunned));
	EXPECT_FALSE(Has(Other, TAG_State_MagicImmune));
}

TEST_F(FVornEffectLibraryWorld, ArmorDebuffLowersWhateverTheSign)
{
	// The amount counts by its size only: both 3 and -3 take 3 away, so armour of 5 would end at 2
	// each time.
	for (const float Reduction : {3.f, -3.f})
	{
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
		const float Armor = Attribute(Unit, UVornAttributeSet::GetArmorAttribute());
		UVornEffectLibrary::ApplyArmorDebuff(Unit, 4.f, Reduction, nullptr);
		EXPECT_FLOAT_EQ(Attribute(Unit, UVornAttributeSet::GetArmorAttribute()), Armor - 3.f) << Reduction;
	}
}

TEST_F(FVornEffectLibraryWorld, MoveSpeedBuffCountsOncePerFrame)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
	// Counts active move speed bonuses of any factor on the unit.
	auto Count = [&]() { return ASC(Unit)->GetGameplayEffectCount(UGE_VornMoveSpeedBonus::StaticClass(), nullptr); };
	UVornEffectLibrary::ApplyMoveSpeedBuff(Unit, 3.f, 1.2f);
	// The same factor in the same frame is taken as a repeat and ignored, so the count stays at 1.
	UVornEffectLibrary::ApplyMoveSpeedBuff(Unit, 3.f, 1.2f);
	EXPECT_EQ(Count(), 1);
	// A different factor is not a repeat, even in the same frame, and adds a second effect.
	UVornEffectLibrary::ApplyMoveSpeedBuff(Unit, 3.f, 1.3f);
	EXPECT_EQ(Count(), 2);
	Advance(0.125);
	// After a step the factor 1.2 is accepted again. The first two bonuses last 3 s and are still
	// active after 0.125 s, which makes three.
	UVornEffectLibrary::ApplyMoveSpeedBuff(Unit, 3.f, 1.2f);
	EXPECT_EQ(Count(), 3);
}

TEST_F(FVornEffectLibraryWorld, TimedEffectRefusalsAndCredit)
{
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-300.0, 0.0, 0.0));
	AVornUnitBase* Target = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
	UClass* Mark = UGE_VornMarked::StaticClass();
	// Each call breaks one condition: no target, no effect class, no time and negative time. All
	// must return an invalid handle, and the tag check afterwards confirms that none left a mark.
	EXPECT_FALSE(UVornEffectLibrary::ApplyTimedEffect(nullptr, Mark, 2.f, 0.f, Source).IsValid());
	EXPECT_FALSE(UVornEffectLibrary::ApplyTimedEffect(Target, nullptr, 2.f, 0.f, Source).IsValid());
	EXPECT_FALSE(UVornEffectLibrary::ApplyTimedEffect(Target, Mark, 0.f, 0.f, Source).IsValid());
	EXPECT_FALSE(UVornEffectLibrary::ApplyTimedEffect(Target, Mark, -1.f, 0.f, Source).IsValid());
	EXPECT_FALSE(Has(Target, TAG_State_Marked));

	// The same arguments with a positive time succeed, which shows that the refusals above came
	// from the one value that was changed.
	const FActiveGameplayEffectHandle Credited = UVornEffectLibrary::ApplyTimedEffect(Target, Mark, 2.f, 0.f, Source);
	ASSERT_TRUE(Credited.IsValid());
	const FGameplayEffectContextHandle& Context = ASC(Target)->GetActiveGameplayEffect(Credited)->Spec.GetContext();
	// The source is entered both as instigator and as causer.
	EXPECT_EQ(Context.GetInstigator(), Source);
	EXPECT_EQ(Context.GetEffectCauser(), Source);

	AVornUnitBase* Alone = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
	// Without a source the effect is credited to the target itself.
	const FActiveGameplayEffectHandle Own = UVornEffectLibrary::ApplyTimedEffect(Alone, Mark, 2.f, 0.f, nullptr);
	ASSERT_TRUE(Own.IsValid());
	EXPECT_EQ(ASC(Alone)->GetActiveGameplayEffect(Own)->Spec.GetContext().GetInstigator(), Alone);

	AVornUnitBase* Dead = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier);
	// Only the flag is set. The unit stays in the world with its component, so the refusal must
	// come from the check for death.
	Dead->bIsDead = true;
	EXPECT_FALSE(UVornEffectLibrary::ApplyTimedEffect(Dead, Mark, 2.f, 0.f, Source).IsValid());
	UVornEffectLibrary::ApplyStun(Dead, 2.f, Source);
	EXPECT_FALSE(Has(Dead, TAG_State_Stunned));
}

TEST_F(FVornEffectLibraryWorld, FindUnitsInRadiusFilters)
{
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
	AVornUnitBase* Ally = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(200.0, 0.0, 0.0));
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(0.0, 300.0, 0.0));
	AVornUnitBase* Camp = SpawnUnit(EVornTeam::Neutral, EVornUnitKind::Neutral, FVector(-100.0, 0.0, 0.0));
	AVornUnitBase* Sideless = SpawnUnit(EVornTeam::None, EVornUnitKind::LaneCreep, FVector(0.0, -150.0, 0.0));
	AVornUnitBase* Bunker = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector(250.0, 0.0, 0.0));
	AVornUnitBase* Corpse = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(120.0, 0.0, 0.0));
	// It lies 120 from the centre, well within the radius, so only the flag can keep it out of the
	// results.
	Corpse->bIsDead = true;
	// Its capsule touches the sphere, but its centre stands beyond the radius.
	SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(430.0, 0.0, 0.0));
	// Out of reach altogether, at 700 against a radius of 400. Neither of these two units is kept
	// in a variable because no case expects them.
	SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(-700.0, 0.0, 0.0));

	using FSet = std::set<const AVornUnitBase*>;
	// Team is used only when From is null, and bStructures decides whether buildings may be
	// returned.
	struct FCase
	{
		const char* Name;
		const AVornUnitBase* From;
		EVornUnitFilter Filter;
		bool bStructures;
		EVornTeam Team;
		FSet Expected;
	};
	// Neutral units are enemies of West and the other way round. The sideless unit is neither
	// enemy nor ally to anyone: it appears only with the All filter or when neither a source nor a
	// team is given.
	const FCase Cases[] = {
		{"enemies of the source", Source, EVornUnitFilter::Enemies, false, EVornTeam::None, {Enemy, Camp}},
		{"enemies with buildings", Source, EVornUnitFilter::Enemies, true, EVornTeam::None, {Enemy, Camp, Bunker}},
		{"allies include the source", Source, EVornUnitFilter::Allies, false, EVornTeam::None, {Source, Ally}},
		{"the source overrides the team", Source, EVornUnitFilter::Allies, false, EVornTeam::East, {Source, Ally}},
		{"everyone", Source, EVornUnitFilter::All, true, EVornTeam::None, {Source, Ally, Enemy, Camp, Sideless, Bunker}},
		{"enemies of a team", nullptr, EVornUnitFilter::Enemies, false, EVornTeam::West, {Enemy, Camp}},
		{"allies of a team", nullptr, EVornUnitFilter::Allies, false, EVornTeam::West, {Source, Ally}},
		{"enemies of the neutral side", nullptr, EVornUnitFilter::Enemies, true, EVornTeam::Neutral, {Source, Ally, Enemy, Bunker}},
		{"no side: no team filter", nullptr, EVornUnitFilter::Enemies, false, EVornTeam::None, {Source, Ally, Enemy, Camp, Sideless}},
	};
	for (const FCase& C : Cases)
	{
		const TArray<AVornUnitBase*> Found =
			UVornEffectLibrary::FindUnitsInRadius(World, FVector(0.0, 0.0, 90.0), 400.f, C.From, C.Filter, C.bStructures, C.Team);
		// Comparing as sets ignores the order of the results but would also hide duplicates, which
		// is why the size is checked separately.
		EXPECT_EQ(FSet(Found.begin(), Found.end()), C.Expected) << C.Name;
		EXPECT_EQ(Found.size(), C.Expected.size()) << C.Name << ": every unit once";
	}
	// Without a world the search returns an empty list, even when a source is given.
	EXPECT_TRUE(UVornEffectLibrary::FindUnitsInRadius(nullptr, FVector::ZeroVector, 400.f, Source, EVornUnitFilter::All, true, EVornTeam::None)
			.empty());
}

TEST_F(FVornEffectLibraryWorld, AreaDamageSparesBuildingsUnlessAsked)
{
	// The source stands 600 from the centre, outside the blast radius of 300, and the other units
	// stand within 150 of it.
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-600.0, 0.0, 0.0));
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100.0, 0.0, 0.0));
	AVornUnitBase* Bunker = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector(-100.0, 0.0, 0.0));
	AVornUnitBase* CommandPost = SpawnUnit(EVornTeam::East, EVornUnitKind::Ancient, FVector(0.0, 150.0, 0.0));
	AVornUnitBase* Friend = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0.0, -150.0, 0.0));
	AVornUnitBase* Corpse = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(0.0, 100.0, 0.0));
	Corpse->bIsDead = true;
	auto Health = [](const AVornUnitBase* Unit) { return Unit->GetHealth(); };
	const float SoldierHealth = Health(Soldier);
	const float BunkerHealth = Health(Bunker);
	const float PostHealth = Health(CommandPost);
	const float FriendHealth = Health(Friend);
	const float CorpseHealth = Health(Corpse);
	const FVector Center(0.0, 0.0, 90.0);

	// The return value counts the units hit. Only the soldier qualifies: the buildings are not
	// asked for, the friend is on the source's team and the corpse is dead.
	EXPECT_EQ(UVornEffectLibrary::DealAreaDamage(World, Center, 300.f, 100.f, EVornDamageType::Explosive, Source, false, EVornTeam::None,
				  FName("Granada"), 6),
		1);
	EXPECT_LT(Health(Soldier), SoldierHealth);
	EXPECT_FLOAT_EQ(Health(Bunker), BunkerHealth);
	EXPECT_FLOAT_EQ(Health(CommandPost), PostHealth);
	EXPECT_FLOAT_EQ(Health(Friend), FriendHealth);
	EXPECT_FLOAT_EQ(Health(Corpse), CorpseHealth);

	// With buildings allowed, the soldier, the bunker and the command post make three. The soldier
	// therefore has to survive the first blast for this count to hold.
	EXPECT_EQ(UVornEffectLibrary::DealAreaDamage(World, Center, 300.f, 100.f, EVornDamageType::Explosive, Source, true, EVornTeam::None,
				  FName("Granada"), 6),
		3);
	EXPECT_LT(Health(Bunker), BunkerHealth);
	EXPECT_LT(Health(CommandPost), PostHealth);
	EXPECT_FLOAT_EQ(Health(Friend), FriendHealth);

	// Without a source the team decides: East's blast hurts West.
	EXPECT_EQ(UVornEffectLibrary::DealAreaDamage(World, Center, 300.f, 50.f, EVornDamageType::Pure, nullptr, false, EVornTeam::East,
				  FName(), -1),
		1);
	// The friend is the only unit counted in this blast. The source is of West too, but stands
	// beyond the radius.
	EXPECT_LT(Health(Friend), FriendHealth);
}

TEST_F(FVornEffectLibraryWorld, AreaDamageCarriesTheBlast)
{
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-600.0, 0.0, 0.0));
	AVornUnitBase* Victim = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(100.0, 0.0, 0.0));
	// With 1 health left, the blast of 500 is sure to be the killing blow that DeathBlow
	// describes.
	ASC(Victim)->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), 1.f);
	const FVector Center(0.0, 0.0, 90.0);
	ASSERT_EQ(UVornEffectLibrary::DealAreaDamage(World, Center, 300.f, 500.f, EVornDamageType::Aerial, Source, false, EVornTeam::None,
				  FName("Bombardeio"), 3),
		1);
	ASSERT_FALSE(Victim->IsAlive());
	// The hint and the damage type are separate: an Aerial blast still leaves the Explosive hint,
	// while Type keeps Aerial.
	EXPECT_EQ(Victim->DeathBlow.Hint, EVornHitHint::Explosive);
	EXPECT_EQ(Victim->DeathBlow.Type, EVornDamageType::Aerial);
	// The last argument of DealAreaDamage travels through to the blow as the source slot.
	EXPECT_EQ(Victim->DeathBlow.SourceSlot, 3);
	EXPECT_NEAR(Victim->DeathBlow.Origin.X, Center.X, 1.0);
	EXPECT_NEAR(Victim->DeathBlow.Origin.Y, Center.Y, 1.0);
	// An area blow records how near the centre the victim stood.
	EXPECT_GT(Victim->DeathBlow.NearCenter, 0);
}

TEST_F(FVornEffectLibraryWorld, ExplosiveAreaDamageBreaksOtherTeamsTrenches)
{
	// Spawns a segment and assigns its team through InitSegment, since the spawn call itself takes
	// no team.
	const auto Segment = [this](EVornTeam Team, const FVector& Location) {
		AVornTrenchSegment* Trench = World->SpawnActor<AVornTrenchSegment>(Location, FRotator::ZeroRotator);
		Trench->InitSegment(Team, 1.f, 0.f);
		return Trench;
	};
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-2000.0, 0.0, 0.0));
	// Placed right at the centre, so that only its team can spare it from the source's blast.
	AVornTrenchSegment* Own = Segment(EVornTeam::West, FVector(0.0, 0.0, 60.0));
	AVornTrenchSegment* Enemy = Segment(EVornTeam::East, FVector(380.0, 0.0, 60.0));     // radius + 100 reaches it
	AVornTrenchSegment* Nobody = Segment(EVornTeam::None, FVector(0.0, 150.0, 900.0)); // height does not matter
	// Trenches are reached up to 300 + 100 = 400 from the centre, and this one is 20 beyond that.
	AVornTrenchSegment* Far = Segment(EVornTeam::East, FVector(0.0, -420.0, 60.0));
	const FVector Center(0.0, 0.0, 90.0);

	// Bullets never touch trenches; neither do blasts that deal nothing.
	UVornEffectLibrary::DealAreaDamage(World, Center, 300.f, 250.f, EVornDamageType::Bullet, Source, false, EVornTeam::None, FName(), -1);
	// NaN compares false with every number, so a plain test for damage of 0 or less would let it
	// through and spoil the segment's health.
	UVornEffectLibrary::DealAreaDamage(World, Center, 300.f, std::nanf(""), EVornDamageType::Explosive, Source, false, EVornTeam::None, FName(), -1);
	EXPECT_FLOAT_EQ(Enemy->GetHealth(), 600.f);

	// The return value covers units only. It is 0 here although two segments each lose 250 and go
	// from 600 to 350.
	EXPECT_EQ(UVornEffectLibrary::DealAreaDamage(World, Center, 300.f, 250.f, EVornDamageType::Explosive, Source, false, EVornTeam::None, FName(), -1), 0)
		<< "segments are not counted";
	// Two segments are untouched, this one because of its team and Far because of its distance.
	EXPECT_FLOAT_EQ(Own->GetHealth(), 600.f);
	EXPECT_FLOAT_EQ(Enemy->GetHealth(), 350.f);
	EXPECT_FLOAT_EQ(Nobody->GetHealth(), 350.f);
	EXPECT_FLOAT_EQ(Far->GetHealth(), 600.f);

	// A teamless bombing run of East spares East's segment and finishes the neutral one.
	UVornEffectLibrary::DealAreaDamage(World, Center, 300.f, 400.f, EVornDamageType::Aerial, nullptr, false, EVornTeam::East, FName(), -1);
	// Without a source, the team argument decides which trenches are spared. The segment of East
	// keeps the 350 left by the first blast.
	EXPECT_FLOAT_EQ(Enemy->GetHealth(), 350.f);
	// 350 - 400 is below zero, so the segment is destroyed and its destruction is logged.
	EXPECT_TRUE(Nobody->IsActorBeingDestroyed());
	EXPECT_TRUE(Log.Contains("Trincheira " + Nobody->GetName() + " destruida"));
	// It had its full 600 before this run, and 600 - 400 leaves 200.
	EXPECT_FALSE(Own->IsActorBeingDestroyed()) << "West's own blast skipped it, East's reached it but not to zero";
}
