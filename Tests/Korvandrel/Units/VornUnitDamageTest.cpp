// The damage entry point: refusal, the mitigation chain in order, overkill, assists, the call for help,
// reflection, the hit reports and bad input.
#include "Korvandrel/VornTestWorld.h"
#include "VornUnitTestAbilities.h"

#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

namespace
{
	using FAttrs = UVornAttributeSet;

	// Sets only amount, type and source. Label, slot, area and critical flag keep their defaults,
	// so a test that needs them fills them in afterwards.
	FVornDamageInfo MakeDamage(float Amount, EVornDamageType Type, AVornUnitBase* Source = nullptr)
	{
		FVornDamageInfo Info;
		Info.Amount = Amount;
		Info.Type = Type;
		Info.Source = Source;
		return Info;
	}
}

// Tests spawn a victim, send a hit through ReceiveDamage and compare the health lost, the
// listeners called and the traces left on the victim, the attacker and their players. Zero
// regeneration makes the health difference equal to the damage even after time has passed, and
// 10000 health keeps hits of 100 or less from killing the victim.
class VornUnitDamage : public FVornTestWorld
{
protected:
	// A victim with a lot of health, the given armour and a known health to measure from.
	AVornUnitBase* SpawnVictim(EVornUnitKind Kind, float Armor, EVornTeam Team = EVornTeam::West, AVornPlayerState* Owner = nullptr)
	{
		AVornUnitBase* Unit = SpawnUnit(Team, Kind, FVector::ZeroVector, Owner, [Armor](AVornUnitBase& U) {
			U.Stats.MaxHealth = 10000.f;
			U.Stats.HealthRegen = 0.f;
			U.Stats.Armor = Armor;
		});
		return Unit;
	}

	// Measures the effect from outside, as health lost. A refused hit gives 0, and a lethal one
	// gives no more than the health that was left.
	float Taken(AVornUnitBase* Victim, const FVornDamageInfo& Info)
	{
		const float Before = Victim->GetHealth();
		Victim->ReceiveDamage(Info);
		return Before - Victim->GetHealth();
	}
};

TEST_F(VornUnitDamage, MitigationChain)
{
	struct Case
	{
		const char* Name;
		EVornUnitKind Kind;
		float Armor;
		EVornDamageType Type;
		TArray<FGameplayTag> Tags;
		float Expected; // from 100 damage
	};
	// The factors multiply. With 10 armour 62.5 of 100 remain; on a marked, fortified structure
	// that becomes 62.5 * 1.08 = 67.5, then * 0.85 = 57.375. With the bullet trench factor as
	// well, the last case ends at about 37.29. The trench factor depends on the type: 0.65 for
	// bullets, 0.85 for melee and none for explosives.
	const Case Cases[] = {
		{"armour 10", EVornUnitKind::SquadSoldier, 10.f, EVornDamageType::Bullet, {}, 62.5f},
		{"armour -10 adds damage", EVornUnitKind::SquadSoldier, -10.f, EVornDamageType::Bullet, {}, 137.5f},
		{"pure ignores armour", EVornUnitKind::SquadSoldier, 10.f, EVornDamageType::Pure, {}, 100.f},
		{"trench bullet", EVornUnitKind::SquadSoldier, 0.f, EVornDamageType::Bullet, {TAG_State_InTrench}, 65.f},
		{"trench melee", EVornUnitKind::SquadSoldier, 0.f, EVornDamageType::Melee, {TAG_State_InTrench}, 85.f},
		{"trench explosive", EVornUnitKind::SquadSoldier, 0.f, EVornDamageType::Explosive, {TAG_State_InTrench}, 100.f},
		{"marked", EVornUnitKind::SquadSoldier, 0.f, EVornDamageType::Explosive, {TAG_State_Marked}, 108.f},
		{"fortified soldier is not a building", EVornUnitKind::SquadSoldier, 0.f, EVornDamageType::Bullet, {TAG_State_Fortified}, 100.f},
		{"fortified structure", EVornUnitKind::Structure, 0.f, EVornDamageType::Bullet, {TAG_State_Fortified}, 85.f},
		{"marked fortified structure", EVornUnitKind::Structure, 10.f, EVornDamageType::Bullet, {TAG_State_Marked, TAG_State_Fortified},
			62.5f * 1.08f * 0.85f},
		{"every factor", EVornUnitKind::Ancient, 10.f, EVornDamageType::Bullet, {TAG_State_InTrench, TAG_State_Marked, TAG_State_Fortified},
			62.5f * 0.65f * 1.08f * 0.85f},
	};
	for (const Case& C : Cases)
	{
		// A new victim for each case, because the loose tags stay on a unit and would otherwise
		// pile up from case to case.
		AVornUnitBase* Victim = SpawnVictim(C.Kind, C.Armor);
		for (const FGameplayTag& Tag : C.Tags) Victim->AbilitySystem->AddLooseGameplayTag(Tag);
		EXPECT_NEAR(Taken(Victim, MakeDamage(100.f, C.Type)), C.Expected, 1e-3f) << C.Name;
	}
}

TEST_F(VornUnitDamage, GameModeFactorComesFirst)
{
	// Replaces the world with one that runs the tutorial mode. It has to come first, since the
	// players and units below belong to the current world.
	CreateTestWorld(NM_Standalone, AVornTutorialGameMode::StaticClass());
	AVornPlayerController* Bot = AddPlayer("Bot", EVornTeam::East, true);
	AVornPlayerController* Human = AddPlayer("Ana", EVornTeam::East);
	AVornUnitBase* Victim = SpawnVictim(EVornUnitKind::SquadSoldier, 10.f);
	AVornUnitBase* BotUnit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100, 0, 0), Bot->GetVornPlayerState());
	// Same kind, side and place as the bot's unit: only the owning player differs, so the
	// difference between 31.25 and 62.5 comes from the owner alone.
	AVornUnitBase* HumanUnit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100, 0, 0), Human->GetVornPlayerState());
	EXPECT_NEAR(Taken(Victim, MakeDamage(100.f, EVornDamageType::Bullet, BotUnit)), 31.25f, 1e-3f) << "halved, then armour";
	EXPECT_NEAR(Taken(Victim, MakeDamage(100.f, EVornDamageType::Bullet, HumanUnit)), 62.5f, 1e-3f);
	// Moves the tutorial on by writing the field directly. The bot's next hit then loses only the
	// armour's share: 62.5 instead of 50 * 0.625 = 31.25.
	Cast<AVornTutorialGameMode>(GameMode)->Part = 2;
	EXPECT_NEAR(Taken(Victim, MakeDamage(100.f, EVornDamageType::Bullet, BotUnit)), 62.5f, 1e-3f) << "only in the first part";
}

TEST_F(VornUnitDamage, MagicImmunityRefusesExplosives)
{
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::East);
	AVornUnitBase* Shooter = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(100, 0, 0), Player->GetVornPlayerState());
	AVornUnitBase* Victim = SpawnVictim(EVornUnitKind::LaneCreep, 0.f);
	// With fog off, sight cannot influence which hits are reported to the player.
	Settings()->bFogOfWarEnabled = false;
	Victim->AbilitySystem->AddLooseGameplayTag(TAG_State_MagicImmune);
	int32 Damaged = 0;
	Victim->OnUnitDamaged.AddLambda([&Damaged](AVornUnitBase*, float, EVornDamageType) { ++Damaged; });

	for (EVornDamageType Type : {EVornDamageType::Explosive, EVornDamageType::Aerial})
		EXPECT_FLOAT_EQ(Taken(Victim, MakeDamage(100.f, Type, Shooter)), 0.f) << EnumToString(Type);
	EXPECT_EQ(Damaged, 0);
	EXPECT_FALSE(Victim->LastAttacker.IsValid()) << "a refused hit leaves no trace";
	// A refused hit is still reported to the shooter's player, with the immune flag and amount 0,
	// so both explosive types leave an event. No time passes in between, so the events are still
	// waiting in the batch.
	ASSERT_EQ(Player->PendingHitEvents.size(), 2u);
	// Compared through a mask because other flags may be set too; the shooter is a Commander,
	// which has a flag of its own.
	EXPECT_EQ(Player->PendingHitEvents[0].Flags & FVornHitEvent::FlagImmune, FVornHitEvent::FlagImmune);
	EXPECT_EQ(Player->PendingHitEvents[0].Amount, 0);

	// The same tag lets bullets through at full strength, and this is the first hit that reaches
	// the listener.
	EXPECT_FLOAT_EQ(Taken(Victim, MakeDamage(100.f, EVornDamageType::Bullet, Shooter)), 100.f);
	EXPECT_EQ(Damaged, 1);
}

TEST_F(VornUnitDamage, OverkillReportsTheHealthRemoved)
{
	AVornPlayerController* Attacker = AddPlayer("Ana", EVornTeam::East);
	AVornPlayerController* Owner = AddPlayer("Bia", EVornTeam::West);
	Settings()->bFogOfWarEnabled = false;
	AVornUnitBase* Shooter = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(300, 0, 0), Attacker->GetVornPlayerState());
	AVornUnitBase* Victim = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Owner->GetVornPlayerState(),
		[](AVornUnitBase& U) { U.Stats.Armor = 0.f; });
	// Leaves 40 health for a hit of 100, so that damage dealt and health removed differ and each
	// consumer shows which of the two it receives: the listener gets 100, the damage log and the
	// hit report get 40.
	Victim->AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(), 40.f);

	float Broadcast = 0.f;
	Victim->OnUnitDamaged.AddLambda([&Broadcast](AVornUnitBase*, float Damage, EVornDamageType) { Broadcast = Damage; });
	// The critical flag is set by the caller and must only travel into the reports. With armour 0
	// the listener still hears exactly 100, so the flag does not multiply the damage here.
	FVornDamageInfo Info = MakeDamage(100.f, EVornDamageType::Bullet, Shooter);
	Info.bCritical = true;
	Victim->ReceiveDamage(Info);

	EXPECT_FLOAT_EQ(Victim->GetHealth(), 0.f);
	EXPECT_TRUE(Victim->bIsDead);
	EXPECT_FLOAT_EQ(Broadcast, 100.f) << "listeners hear the damage dealt";
	ASSERT_EQ(Victim->DamageLog.size(), 1u);
	EXPECT_FLOAT_EQ(Victim->DamageLog[0].Damage, 40.f) << "the recap carries the health actually removed";
	EXPECT_FLOAT_EQ(Victim->DamageLog[0].HealthBefore, 40.f);
	EXPECT_TRUE(Victim->DamageLog[0].bCommander);

	ASSERT_EQ(Attacker->PendingHitEvents.size(), 1u);
	const FVornHitEvent& Hit = Attacker->PendingHitEvents[0];
	EXPECT_EQ(Hit.Amount, 40);
	// An exact comparison, so no other flag may appear. The victim's owner gets a separate event
	// that carries the victim-copy flag in place of the commander flag.
	EXPECT_EQ(Hit.Flags, FVornHitEvent::FlagCritical | FVornHitEvent::FlagKill | FVornHitEvent::FlagByCommander);
	// The distance is stored in tens of units: 300 / 10 = 30.
	EXPECT_EQ(Hit.DistanceTens, 30);
	ASSERT_EQ(Owner->PendingHitEvents.size(), 1u);
	EXPECT_EQ(Owner->PendingHitEvents[0].Flags, FVornHitEvent::FlagCritical | FVornHitEvent::FlagKill | FVornHitEvent::FlagVictimCopy);

	// The batch leaves 0.1 s after its first event.
	Advance(0.125);
	EXPECT_TRUE(Attacker->PendingHitEvents.empty());
	ASSERT_EQ(Attacker->FloatingHits.size(), 1u);
}

TEST_F(VornUnitDamage, ReflectionReturnsPureDamageOnce)
{
	Settings()->ReflectFraction = 0.2f;
	AVornUnitBase* Shooter = SpawnVictim(EVornUnitKind::SquadSoldier, 0.f, EVornTeam::East);
	AVornUnitBase* Victim = SpawnVictim(EVornUnitKind::SquadSoldier, 0.f);
	Victim->AbilitySystem->AddLooseGameplayTag(TAG_Item_Reflect);
	// The shooter can reflect as well, which is what would expose an endless exchange. If the 10
	// returned damage bounced, the victim would lose another 2 and end at 52 instead of 50.
	Shooter->AbilitySystem->AddLooseGameplayTag(TAG_Item_Reflect);

	EXPECT_FLOAT_EQ(Taken(Victim, MakeDamage(50.f, EVornDamageType::Bullet, Shooter)), 50.f);
	EXPECT_FLOAT_EQ(Shooter->GetMaxHealth() - Shooter->GetHealth(), 10.f) << "20 % back as Pure, never bounced again";
	EXPECT_FLOAT_EQ(Victim->GetMaxHealth() - Victim->GetHealth(), 50.f);
	// Reflected damage is credited to the unit that reflected it, so the original shooter now has
	// the victim as its last attacker.
	EXPECT_EQ(Shooter->LastAttacker.Get(), Victim);

	const float ShooterHealth = Shooter->GetHealth();
	Taken(Victim, MakeDamage(50.f, EVornDamageType::Explosive, Shooter));
	Taken(Victim, MakeDamage(50.f, EVornDamageType::Pure, Shooter));
	EXPECT_FLOAT_EQ(Shooter->GetHealth(), ShooterHealth) << "only bullets and melee are reflected";
}

TEST_F(VornUnitDamage, AssistsFromEnemyPlayers)
{
	// Two enemy players and one ally of the victim. Credit goes to the player who owns the
	// attacking unit, not to the unit.
	AVornPlayerController* Ana = AddPlayer("Ana", EVornTeam::East);
	AVornPlayerController* Bia = AddPlayer("Bia", EVornTeam::East);
	AVornPlayerController* Friend = AddPlayer("Cris", EVornTeam::West);
	AVornUnitBase* Victim = SpawnVictim(EVornUnitKind::Commander, 0.f);
	AVornUnitBase* AnaUnit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100, 0, 0), Ana->GetVornPlayerState());
	AVornUnitBase* BiaUnit = SpawnUnit(EVornTeam::East, EVornUnitKind::Drone, FVector(100, 0, 0), Bia->GetVornPlayerState());
	AVornUnitBase* FriendUnit = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(100, 0, 0), Friend->GetVornPlayerState());
	// The assist window is measured on hits the test makes: the stacked units must not pick the victim
	// by themselves, whichever way they part.
	AnaUnit->GetOrderComponent()->bAutoAttack = false;
	BiaUnit->GetOrderComponent()->bAutoAttack = false;

	Victim->ReceiveDamage(MakeDamage(10.f, EVornDamageType::Bullet, AnaUnit));
	// Puts 5 s between the two enemy hits: a window of 10 s then holds both players and one of 3 s
	// only the later one.
	Advance(5.0);
	Victim->ReceiveDamage(MakeDamage(10.f, EVornDamageType::Bullet, BiaUnit));
	Victim->ReceiveDamage(MakeDamage(10.f, EVornDamageType::Bullet, FriendUnit));
	Victim->ReceiveDamage(MakeDamage(10.f, EVornDamageType::Bullet));
	ASSERT_EQ(Victim->AssistList.size(), 2u) << "allies and sourceless damage earn no assist";

	TArray<AVornPlayerState*> Players;
	AVornPlayerState* Latest = nullptr;
	Victim->GetRecentAssisters(10.f, Players, Latest);
	EXPECT_EQ(Players.size(), 2u);
	EXPECT_EQ(Latest, Bia->GetVornPlayerState());
	// The same array is passed again. Its size falls from 2 to 1, so the call replaces the
	// contents and does not append.
	Victim->GetRecentAssisters(3.f, Players, Latest);
	ASSERT_EQ(Players.size(), 1u);
	EXPECT_EQ(Players[0], Bia->GetVornPlayerState());

	// A repeated hit refreshes the entry instead of adding one.
	Victim->ReceiveDamage(MakeDamage(10.f, EVornDamageType::Bullet, AnaUnit));
	EXPECT_EQ(Victim->AssistList.size(), 2u);
	// No time has passed since the other player's hit, so with the refreshed entry both fall
	// inside one second. Without the refresh the first player's entry would be 5 s old and drop
	// out.
	Victim->GetRecentAssisters(1.f, Players, Latest);
	EXPECT_EQ(Players.size(), 2u);
	// The window includes its edge: a hit at this very moment counts even for 0 seconds.
	EXPECT_TRUE(Victim->WasDamagedWithin(0.f));
	Advance(2.0);
	EXPECT_FALSE(Victim->WasDamagedWithin(1.f));
}

TEST_F(VornUnitDamage, CallForHelp)
{
	Settings()->bSquadSoldiersPreferUnits = true;
	AVornUnitBase* Victim = SpawnVictim(EVornUnitKind::Commander, 0.f);
	// The order of Abilities matters: SourceSlot in the cases below is an index into it. Slot 0
	// holds the ability aimed at a unit, slot 1 the one aimed at a point.
	AVornUnitBase* Attacker = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(500, 0, 0), nullptr, [](AVornUnitBase& U) {
		U.Abilities = {UGA_UnitTestStrike::StaticClass(), UGA_UnitTestBlast::StaticClass()};
	});
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(300, 0, 0));
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 400, 0));
	// Right side but too far away, while the enemy creep below is near but on the wrong side.
	// Neither may answer any call.
	AVornUnitBase* FarCreep = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(1500, 0, 0));
	AVornUnitBase* EnemyCreep = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(200, 0, 0));

	struct Case
	{
		const char* Name;
		EVornDamageType Type;
		const char* Label;
		int32 Slot;
		float AreaRadius;
		bool bCalls;
	};
	// Single-target damage calls for help when it is an unlabelled basic attack, or when its slot
	// leads to an ability aimed at a unit. A label without a slot, an area radius or unlabelled
	// Pure damage rules the call out.
	const Case Cases[] = {
		{"basic attack", EVornDamageType::Bullet, "", -1, 0.f, true},
		{"pure without label", EVornDamageType::Pure, "", -1, 0.f, false},
		{"area damage never calls", EVornDamageType::Explosive, "", -1, 300.f, false},
		{"unit-targeted ability", EVornDamageType::Explosive, "Golpe", 0, 0.f, true},
		{"point ability", EVornDamageType::Explosive, "Rajada", 1, 0.f, false},
		{"labelled without a slot", EVornDamageType::Bullet, "Granada", -1, 0.f, false},
	};
	for (const Case& C : Cases)
	{
		// No time passes between cases, so the previous call must be wiped by hand. Otherwise the
		// throttle would swallow the next call, or an old target would pass for a new one. -1000
		// puts the last call far in the past.
		Creep->AggroTarget.Reset();
		Soldier->AggroTarget.Reset();
		Victim->HelpCallAttacker.Reset();
		Victim->HelpCallTime = -1000.f;
		FVornDamageInfo Info = MakeDamage(1.f, C.Type, Attacker);
		// For an empty string the label keeps its default, which is how a basic attack is told
		// from an ability.
		if (*C.Label) Info.Label = FName(C.Label);
		Info.SourceSlot = C.Slot;
		Info.AreaRadius = C.AreaRadius;
		Victim->ReceiveDamage(Info);
		EXPECT_EQ(Creep->GetAggroTarget() == Attacker, C.bCalls) << C.Name;
		EXPECT_EQ(Soldier->GetAggroTarget() == Attacker, C.bCalls) << C.Name;
		EXPECT_EQ(FarCreep->GetAggroTarget(), nullptr) << C.Name;
		EXPECT_EQ(EnemyCreep->GetAggroTarget(), nullptr) << C.Name;
	}
	// Matches the whole log text, so a change of wording fails here too. One creep and one soldier
	// are counted: the distant creep and the enemy creep are left out.
	EXPECT_TRUE(Log.Contains("Pedido de ajuda: " + Attacker->GetName() + " acertou " + Victim->GetName() + " (ataque comum): 1 tropa(s) e 1 soldado(s) miram nele"));
	// The loop clears the targets but not the expiry times, so these still come from the last case
	// that called. The clock has not moved since, and the full span remains. Creeps and squad
	// soldiers have separate settings.
	EXPECT_NEAR(Creep->AggroExpiryTime - Now(), UVornGameSettings::Get()->CreepAggroSeconds, 1e-4);
	EXPECT_NEAR(Soldier->AggroExpiryTime - Now(), UVornGameSettings::Get()->SquadAggroSeconds, 1e-4);

	// A creep dropping the target at its expiry.
	Advance(UVornGameSettings::Get()->CreepAggroSeconds + 0.25);
	EXPECT_EQ(Creep->GetAggroTarget(), nullptr);

	// Damage by a non-commander or to a non-commander calls nobody.
	Creep->AggroTarget.Reset();
	Victim->HelpCallAttacker.Reset();
	Victim->ReceiveDamage(MakeDamage(1.f, EVornDamageType::Bullet, EnemyCreep));
	EXPECT_EQ(Creep->GetAggroTarget(), nullptr);
}

TEST_F(VornUnitDamage, CallForHelpIsThrottled)
{
	AVornUnitBase* Victim = SpawnVictim(EVornUnitKind::Commander, 0.f);
	AVornUnitBase* Attacker = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(500, 0, 0));
	// The first call finds nobody: it still starts the throttle.
	Victim->ReceiveDamage(MakeDamage(1.f, EVornDamageType::Bullet, Attacker));
	const float FirstCall = Victim->HelpCallTime;
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(300, 0, 0));
	Advance(0.25);
	Victim->ReceiveDamage(MakeDamage(1.f, EVornDamageType::Bullet, Attacker));
	EXPECT_EQ(Creep->GetAggroTarget(), nullptr) << "a second call within 0.5 s is ignored";
	// An ignored call does not move the time of the last one. The throttle therefore runs from the
	// accepted call, and steady fire cannot keep extending it.
	EXPECT_FLOAT_EQ(Victim->HelpCallTime, FirstCall);
	// Brings the total to 0.25 + 0.25 = 0.5 s since the first call. The limit itself already lets
	// the next call through.
	Advance(0.25);
	Victim->ReceiveDamage(MakeDamage(1.f, EVornDamageType::Bullet, Attacker));
	EXPECT_EQ(Creep->GetAggroTarget(), Attacker);
}

TEST_F(VornUnitDamage, BadInputIsIgnored)
{
	AVornUnitBase* Victim = SpawnVictim(EVornUnitKind::SquadSoldier, 0.f);
	int32 Damaged = 0;
	Victim->OnUnitDamaged.AddLambda([&Damaged](AVornUnitBase*, float, EVornDamageType) { ++Damaged; });
	// Zero, negative, NaN and both infinities must be dropped before they touch health. Infinity
	// is the one that a plain test for a positive amount would let through.
	for (float Amount : {0.f, -50.f, std::nanf(""), -INFINITY, INFINITY}) Victim->ReceiveDamage(MakeDamage(Amount, EVornDamageType::Bullet));
	EXPECT_EQ(Damaged, 0);
	EXPECT_FLOAT_EQ(Victim->GetHealth(), Victim->GetMaxHealth());

	AVornUnitBase* Nobody = SpawnVictim(EVornUnitKind::SquadSoldier, 0.f, EVornTeam::None);
	Nobody->ReceiveDamage(MakeDamage(50.f, EVornDamageType::Pure));
	EXPECT_FLOAT_EQ(Nobody->GetHealth(), Nobody->GetMaxHealth() - 50.f) << "a unit of no side takes damage like any other";

	// A source destroyed before its damage lands: the damage counts, nobody is credited.
	AVornUnitBase* Source = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(100, 0, 0));
	Victim->AbilitySystem->AddLooseGameplayTag(TAG_Item_Reflect);
	// The damage is described while the source still exists and applied after Destroy. The victim
	// carries the reflect tag, so the reflection step also has to cope with a source that is gone.
	FVornDamageInfo Info = MakeDamage(50.f, EVornDamageType::Bullet, Source);
	Source->Destroy();
	Victim->ReceiveDamage(Info);
	EXPECT_EQ(Damaged, 1);
	EXPECT_FALSE(Victim->LastAttacker.IsValid());

	// Sets the flag directly and leaves the health above zero, so it is the flag that makes the
	// unit ignore damage, not empty health.
	Victim->bIsDead = true;
	Victim->ReceiveDamage(MakeDamage(50.f, EVornDamageType::Pure));
	EXPECT_EQ(Damaged, 1) << "the dead ignore damage";
}

TEST_F(VornUnitDamage, EffectDamageReachesTheEntryPoint)
{
	AVornUnitBase* Burner = SpawnVictim(EVornUnitKind::SquadSoldier, 0.f, EVornTeam::East);
	// 50 armour would cut the burn visibly if it were applied. The expected 40 holds only if the
	// damage skips it.
	AVornUnitBase* Victim = SpawnVictim(EVornUnitKind::SquadSoldier, 50.f);
	// They see each other: only the burn may hurt.
	for (AVornUnitBase* Unit : {Burner, Victim}) Unit->GetOrderComponent()->bAutoAttack = false;
	// IncomingDamage written by an effect is one Pure application credited to the instigator.
	FGameplayEffectContextHandle Context = Burner->AbilitySystem->MakeEffectContext();
	FGameplayEffectSpecHandle Spec = Burner->AbilitySystem->MakeOutgoingSpec(UGE_VornBurn::StaticClass(), 1.f, Context);
	// Both values must be on the spec before it is applied, since the effect reads its duration
	// and strength from them. A magnitude of 20 over two ticks gives the 40 checked below.
	Spec.Data->SetSetByCallerMagnitude(FName("Data.Duration"), 2.5f);
	Spec.Data->SetSetByCallerMagnitude(FName("Data.Magnitude"), 20.f);
	Burner->AbilitySystem->ApplyGameplayEffectSpecToTarget(*Spec.Data, Victim->AbilitySystem);
	Advance(2.5);
	EXPECT_FLOAT_EQ(Victim->GetMaxHealth() - Victim->GetHealth(), 40.f) << "two ticks, armour ignored";
	EXPECT_EQ(Victim->LastAttacker.Get(), Burner);
}
