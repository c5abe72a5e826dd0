// The death blow, the death sequence, the commander's death recap and revive.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

namespace
{
	using FAttrs = UVornAttributeSet;

	// The amount dwarfs the 1000 health that tests here set, so one ReceiveDamage call kills.
	// Fields not set keep the struct's defaults, and a test that needs a hint, slot, radius or
	// origin fills them in on the returned copy. A null Source stands for a death without a
	// killer, logged as "-".
	FVornDamageInfo Lethal(AVornUnitBase* Source, EVornDamageType Type = EVornDamageType::Pure)
	{
		FVornDamageInfo Info;
		Info.Amount = 1e6f;
		Info.Type = Type;
		Info.Source = Source;
		return Info;
	}
}

class VornUnitDeath : public FVornTestWorld
{
};

TEST_F(VornUnitDeath, DeathSequence)
{
	AVornUnitBase* Killer = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(300, 0, 0));
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep);
	// The order and the aggro target are there to be cleared: without them the later checks for no
	// order and no target would pass even if death left both alone.
	FVornOrder Order;
	Order.Type = EVornOrderType::Move;
	Creep->OrderComponent->IssueOrder(Order, false);
	Creep->SetAggroTarget(Killer, 5.f);

	int32 Broadcasts = 0;
	AVornUnitBase* HeardKiller = nullptr;
	// Runs inside ReceiveDamage and holds the locals by reference. It counts instead of setting a
	// flag, so a second broadcast from the extra Die call below would show as 2.
	Creep->OnUnitDied.AddLambda([&](AVornUnitBase* Victim, AVornUnitBase* By) {
		++Broadcasts;
		HeardKiller = By;
		EXPECT_EQ(Victim, Creep);
		EXPECT_TRUE(Victim->bIsDead) << "listeners see the unit dead";
	});
	// Two seconds pass first so that DeathServerTime has to come out as 2, which a field left at
	// zero can't match. No time passes between the hit and the checks, so the whole sequence must
	// finish within ReceiveDamage.
	Advance(2.0);
	Creep->ReceiveDamage(Lethal(Killer));

	EXPECT_TRUE(Creep->bIsDead);
	EXPECT_FALSE(Creep->IsAlive());
	EXPECT_EQ(Broadcasts, 1);
	EXPECT_EQ(HeardKiller, Killer);
	EXPECT_TRUE(Creep->HasStateTag(TAG_State_Dead));
	EXPECT_FLOAT_EQ(Creep->DeathServerTime, 2.f);
	EXPECT_EQ(Creep->GetCapsuleComponent()->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
	EXPECT_EQ(Creep->GetCharacterMovement()->MovementMode, MOVE_None);
	EXPECT_EQ(Creep->OrderComponent->GetCurrentOrderType(), EVornOrderType::None);
	EXPECT_EQ(Creep->GetAggroTarget(), nullptr);
	EXPECT_FALSE(Creep->IsAttacking());
	EXPECT_TRUE(Log.Contains(Creep->GetName() + " (Oeste) morreu. Assassino: " + Killer->GetName()));
	// The game mode gives a creep's corpse a moment before the engine removes it.
	EXPECT_NEAR(Creep->GetLifeSpan(), UVornGameSettings::Get()->CorpseLifetimeSeconds, 1e-3f);

	// Called directly, past ReceiveDamage, so it is Die's own check for a dead unit that keeps the
	// count at 1.
	Creep->Die(Killer);
	EXPECT_EQ(Broadcasts, 1) << "dying twice does nothing";
	EXPECT_TRUE(Creep->AcceptsOrders() == false);
}

TEST_F(VornUnitDeath, DeathBlowRecordsHowTheUnitFell)
{
	Settings()->bFogOfWarEnabled = true;
	struct Case
	{
		const char* Name;
		EVornDamageType Type;
		EVornHitHint Hint;
		// Wider than the int8 that stores it: 200 has to come out as 127, the largest int8, while
		// -1, 0 and 3 pass unchanged.
		int32 Slot;
		float AreaRadius;
		// Zero counts as no origin given. The blow then records the source's position if the
		// source is visible, and otherwise the victim's own. An origin that is given is kept
		// whether or not the source is seen.
		FVector Origin;
		bool bSourceVisible;
		FVector ExpectedOrigin;
		EVornHitHint ExpectedHint;
		int8 ExpectedSlot;
		// Closeness to the blast centre, from 0 to 255. The air strike lands 100 units away with a
		// radius of 400: 255 * (1 - 100 / 400) = 191.25, stored as 191. A blast 40 units straight
		// above still gives 255, so that height takes nothing off. Without a radius the value is
		// 0.
		uint8 ExpectedNear;
	};
	// Beyond the victims' sight.
	const FVector Shooter(2500, 0, 0);
	const Case Cases[] = {
		{"unseen rifleman: own location", EVornDamageType::Bullet, EVornHitHint::None, -1, 0.f, FVector::ZeroVector, false,
			FVector::ZeroVector, EVornHitHint::None, -1, 0},
		{"seen rifleman", EVornDamageType::Bullet, EVornHitHint::None, -1, 0.f, FVector::ZeroVector, true, Shooter, EVornHitHint::None, -1, 0},
		{"air strike keeps its origin", EVornDamageType::Explosive, EVornHitHint::None, 3, 400.f, FVector(100, 0, 0), false,
			FVector(100, 0, 0), EVornHitHint::Explosive, 3, 191},
		{"aerial counts as explosive", EVornDamageType::Aerial, EVornHitHint::None, 200, 0.f, FVector(0, 50, 0), true, FVector(0, 50, 0),
			EVornHitHint::Explosive, 127, 0},
		{"hint given", EVornDamageType::Bullet, EVornHitHint::Pierce, 0, 0.f, FVector::ZeroVector, true, Shooter, EVornHitHint::Pierce, 0, 0},
		{"blast centre", EVornDamageType::Explosive, EVornHitHint::None, -1, 300.f, FVector(0, 0, 40), false, FVector(0, 0, 40),
			EVornHitHint::Explosive, -1, 255},
	};
	for (const Case& C : Cases)
	{
		AVornUnitBase* Victim = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
		AVornUnitBase* Source = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Shooter);
		// At 2500 units the source is hidden by the fog, and this tag is what makes it visible all
		// the same.
		if (C.bSourceVisible) Source->AbilitySystem->AddLooseGameplayTag(TAG_State_Carrying_Intel);
		FVornDamageInfo Info = Lethal(Source, C.Type);
		Info.Hint = C.Hint;
		Info.SourceSlot = C.Slot;
		Info.AreaRadius = C.AreaRadius;
		Info.Origin = C.Origin;
		Info.bCritical = true;
		Victim->ReceiveDamage(Info);
		const FVornDeathBlow& Blow = Victim->DeathBlow;
		EXPECT_TRUE(Blow.bValid) << C.Name;
		EXPECT_EQ(FVector(Blow.Origin), C.ExpectedOrigin) << C.Name;
		EXPECT_EQ(Blow.Hint, C.ExpectedHint) << C.Name;
		EXPECT_EQ(Blow.Type, C.Type) << C.Name;
		EXPECT_EQ(Blow.SourceSlot, C.ExpectedSlot) << C.Name;
		EXPECT_EQ(Blow.NearCenter, C.ExpectedNear) << C.Name;
		EXPECT_TRUE(Blow.bCritical) << C.Name;
		// Worked out from the kind of the source, a Commander in each row; the damage info is
		// given no such flag here.
		EXPECT_TRUE(Blow.bByCommander) << C.Name;
	}
}

TEST_F(VornUnitDeath, CommanderDeathRecap)
{
	AVornPlayerController* Victim = AddPlayer("Mira Certa", EVornTeam::West);
	AVornPlayerController* Enemy = AddPlayer("Ana", EVornTeam::East);
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Victim->GetVornPlayerState(),
		[](AVornUnitBase& U) {
			U.DisplayName = "Mira";
			// With 1000 health, no regeneration and no armour, each hit lands at its full amount
			// and the health can be followed by hand: 1000, then 900, 600, 400, 150 and 0.
			U.Stats.MaxHealth = 1000.f;
			U.Stats.HealthRegen = 0.f;
			U.Stats.Armor = 0.f;
		});
	AVornUnitBase* Shooter = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(500, 0, 0), Enemy->GetVornPlayerState(),
		[](AVornUnitBase& U) { U.DisplayName = "Martelo"; });
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(200, 0, 0));
	// They see each other: only the scripted hits may land.
	for (AVornUnitBase* Unit : {Commander, Shooter, Creep}) Unit->GetOrderComponent()->bAutoAttack = false;

	// Without a label the recap names a hit by its damage type, so Bullet hits show as "tiros"; a
	// label such as "Granada" takes the place of that name.
	auto Hit = [&](float Amount, EVornDamageType Type, AVornUnitBase* Source, const char* Label = "") {
		FVornDamageInfo Info;
		Info.Amount = Amount;
		Info.Type = Type;
		Info.Source = Source;
		if (*Label) Info.Label = FName(Label);
		Commander->ReceiveDamage(Info);
	};
	Hit(100.f, EVornDamageType::Bullet, Creep); // 20 s before the death: a fight of its own
	Advance(10.0);
	Hit(300.f, EVornDamageType::Bullet, Shooter);
	Commander->NoteStunForRecap(1.5f, Shooter);
	Advance(3.0);
	Hit(200.f, EVornDamageType::Explosive, Shooter, "Granada");
	Advance(4.0);
	Hit(250.f, EVornDamageType::Bullet, Creep);
	Advance(3.0);
	Hit(1000.f, EVornDamageType::Bullet, Shooter); // 150 health left

	ASSERT_TRUE(Commander->bIsDead);
	const FVornDeathRecap& Recap = Victim->LastDeathRecap;
	EXPECT_EQ(Recap.KillerName, "Martelo (Ana)");
	// The counted fight runs from the hit at 10 s to the death at 20 s. The gaps of 3, 4 and 3 s
	// inside it don't break it.
	EXPECT_FLOAT_EQ(Recap.FightSeconds, 10.f) << "the gap of 10 s cut the first hit off";
	EXPECT_FLOAT_EQ(Recap.StartHealthFraction, 0.9f);
	// The last hit counts for the 150 health it took, not for its 1000: 300 + 200 + 250 + 150 =
	// 900. That is also why the hit of 300 is the biggest.
	EXPECT_FLOAT_EQ(Recap.TotalDamage, 900.f);
	EXPECT_FLOAT_EQ(Recap.StunSeconds, 1.5f);
	EXPECT_FLOAT_EQ(Recap.BiggestHit, 300.f);
	EXPECT_EQ(Recap.BiggestHitLabel, "tiros, Martelo (Ana)");
	EXPECT_EQ(Recap.EnemyCommanders, 1);
	ASSERT_EQ(Recap.Lines.size(), 2u);
	EXPECT_EQ(Recap.Lines[0].Source, "Martelo (Ana)");
	// Hits of one source under the same name are summed, 300 + 150 = 450 for "tiros", and the stun
	// joins the line of the unit that caused it.
	EXPECT_EQ(Recap.Lines[0].Detail, "tiros 450, Granada 200, atordoou 1.5 s");
	EXPECT_FLOAT_EQ(Recap.Lines[0].Damage, 650.f);
	EXPECT_TRUE(Recap.Lines[0].bCommander);
	// A creep goes under this general name instead of its own, and is not counted in
	// EnemyCommanders.
	EXPECT_EQ(Recap.Lines[1].Source, "Tropas");
	EXPECT_EQ(Recap.Lines[1].Detail, "tiros 250");

	const TArray<FVornCommanderDeathRecord>& Records = GameMode->GetCommanderDeathRecords();
	ASSERT_EQ(Records.size(), 1u);
	EXPECT_EQ(Records[0].Name, "Mira");
	EXPECT_NEAR(Records[0].ExplosiveFraction, 200.f / 900.f, 1e-5f);
	// Measured against the maximum health, 300 / 1000, while ExplosiveFraction is a share of the
	// damage in the fight, 200 / 900, the 22% of the log line.
	EXPECT_FLOAT_EQ(Records[0].BiggestHitFraction, 0.3f);
	EXPECT_TRUE(Log.Contains("MorteComandante: Mira (Mira Certa) nivel 1: luta de 10.0 s, vida no inicio 90%, dano 900 (maior golpe 300: tiros, "
							 "Martelo (Ana)), 1 Comandante(s) inimigo(s), atordoado 1.5 s, explosivo 22% | Martelo (Ana) 650 (tiros 450, "
							 "Granada 200, atordoou 1.5 s); Tropas 250 (tiros 250)"))
		<< Log.Find("MorteComandante");

	// The player's own name holds the commander's: the player's name alone.
	bool bCommander = false;
	EXPECT_EQ(AVornUnitBase::DescribeDamageSource(Commander, bCommander), "Mira Certa");
	EXPECT_TRUE(bCommander);
}

TEST_F(VornUnitDeath, ReviveStartsAFreshLife)
{
	AVornPlayerController* Enemy = AddPlayer("Ana", EVornTeam::East);
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, nullptr,
		[](AVornUnitBase& U) { U.Stats.Armor = 0.f; });
	AVornUnitBase* Shooter = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(500, 0, 0), Enemy->GetVornPlayerState());
	// This time, the low energy and the shooter's hit leave marks that Revive has to wipe. On an
	// untouched unit the checks at the end could pass without any reset.
	Commander->NextAttackTime = 99.f;
	Commander->AbilitySystem->SetNumericAttributeBase(FAttrs::GetEnergyAttribute(), 5.f);
	Commander->ReceiveDamage(Lethal(Shooter, EVornDamageType::Bullet));
	ASSERT_TRUE(Commander->bIsDead);
	ASSERT_FALSE(Commander->AssistList.empty());

	Commander->Heal(100.f, nullptr);
	EXPECT_FLOAT_EQ(Commander->GetHealth(), 0.f) << "the dead are not healed";

	// The respawn the game mode schedules at the death.
	FTimerHandle Respawn;
	World->GetTimerManager().SetTimer(Respawn, [Commander]() { Commander->Revive(FVector(100, 200, 0), 0.5f); }, 5.f, false);
	// The two steps bracket the 5 s timer: still dead at 4.875 s, alive by 5.125 s.
	Advance(4.875);
	EXPECT_TRUE(Commander->bIsDead) << "not until the respawn is due";
	Advance(0.25);
	ASSERT_FALSE(Commander->bIsDead);
	EXPECT_FLOAT_EQ(Commander->GetHealth(), 0.5f * Commander->GetMaxHealth());
	EXPECT_FLOAT_EQ(Commander->GetEnergy(), Commander->GetMaxEnergy());
	EXPECT_FALSE(Commander->HasStateTag(TAG_State_Dead));
	EXPECT_FALSE(Commander->DeathBlow.bValid);
	EXPECT_EQ(Commander->DeathBlow.SourceSlot, -1);
	// Placed there at once (it may have begun to fall since: the test world has no ground).
	EXPECT_NEAR(FVector::Dist2D(Commander->GetActorLocation(), FVector(100, 200, 0)), 0.0, 1e-6);
	EXPECT_EQ(Commander->GetCapsuleComponent()->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
	EXPECT_NE(Commander->GetCharacterMovement()->MovementMode, MOVE_None) << "moving again";
	EXPECT_TRUE(Commander->AssistList.empty());
	EXPECT_TRUE(Commander->DamageLog.empty());
	EXPECT_FALSE(Commander->LastAttacker.IsValid());
	EXPECT_FLOAT_EQ(Commander->NextAttackTime, 0.f);
	// Revive ran when the timer fired, no more than about 0.125 s before Now(), which the
	// tolerance of 0.2 covers. A start time left over from the spawn would be about 5 s off.
	EXPECT_NEAR(Commander->LifeStartServerTime, Now(), 0.2);

	// The unit stands at (100, 200), so a revive that was let through would show as a jump to the
	// zero point.
	Commander->Revive(FVector::ZeroVector, 1.f);
	EXPECT_NEAR(FVector::Dist2D(Commander->GetActorLocation(), FVector(100, 200, 0)), 0.0, 1e-6) << "reviving the living does nothing";
}

TEST_F(VornUnitDeath, ReviveHealthIsClamped)
{
	struct Case
	{
		float Fraction;
		float Expected;
	};
	// The fraction is held between 0.01 and 1: 0 and -3 rise to 0.01, 2 drops to 1 and 0.25
	// passes. NaN compares false with every number, so a clamp made of two plain comparisons could
	// let it through; here it has to end at the lower bound.
	const Case Cases[] = {{0.f, 0.01f}, {-3.f, 0.01f}, {2.f, 1.f}, {std::nanf(""), 0.01f}, {0.25f, 0.25f}};
	for (const Case& C : Cases)
	{
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
		Unit->ReceiveDamage(Lethal(nullptr));
		ASSERT_TRUE(Unit->bIsDead);
		Unit->Revive(Unit->GetActorLocation(), C.Fraction);
		EXPECT_FLOAT_EQ(Unit->GetHealth(), C.Expected * Unit->GetMaxHealth()) << C.Fraction;
	}
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
	Unit->ReceiveDamage(Lethal(nullptr));
	// One bad coordinate is enough to refuse the whole revive, even though the health fraction is
	// valid.
	Unit->Revive(FVector(std::nan(""), 0, 0), 1.f);
	EXPECT_TRUE(Unit->bIsDead) << "a place that is not a number is refused";
}

TEST_F(VornUnitDeath, StructureDeathPushesTheNetwork)
{
	AVornUnitBase* Bunker = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure);
	FVornDamageInfo Info;
	Info.Amount = 10.f;
	Info.Type = EVornDamageType::Pure;
	Bunker->ReceiveDamage(Info);
	EXPECT_FLOAT_EQ(Bunker->CachedHealthFraction, Bunker->GetHealthFraction());
	Bunker->ReceiveDamage(Lethal(nullptr));
	EXPECT_FLOAT_EQ(Bunker->CachedHealthFraction, 0.f);
	EXPECT_TRUE(Log.Contains(Bunker->GetName() + " (Leste) morreu. Assassino: -"));
	// A life span of 0 means the engine has no removal scheduled, unlike for the creep's corpse in
	// DeathSequence.
	EXPECT_FLOAT_EQ(Bunker->GetLifeSpan(), 0.f) << "buildings stay where they fell";
}

TEST_F(VornUnitDeath, DeathCancelsAnAnnouncedCast)
{
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
	Commander->TelegraphReaction.AbilityName = "Bombardeio";
	// The open reaction is set by hand in place of a real cast. Death then has to do two things:
	// close this reaction as cancelled and reset the telegraph.
	Commander->TelegraphReaction.bOpen = true;
	Commander->MulticastCastTelegraph(FVornTelegraph{1, 3});
	// -100 divides the two states: above it a telegraph has started, below it none is running.
	ASSERT_GT(Commander->TelegraphStartTime, -100.f);
	Commander->ReceiveDamage(Lethal(nullptr));
	EXPECT_FALSE(Commander->TelegraphReaction.bOpen);
	EXPECT_LT(Commander->TelegraphStartTime, -100.f) << "every machine drops the telegraph";
	EXPECT_TRUE(Log.Contains("Reacao: " + Commander->GetName() + " Bombardeio cancelada no preparo (0 na area)"));
	// Looked up in capitals although the ability was named "Bombardeio", so the difference in case
	// must not matter.
	const FVornAbilityTelegraphRecord* Record = GameMode->FindTelegraphRecord("BOMBARDEIO");
	ASSERT_NE(Record, nullptr);
	EXPECT_EQ(Record->CancelCount, 1);
}

TEST_F(VornUnitDeath, OnlyTheServerDecides)
{
	AVornUnitBase* Copy = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
	// Turns the unit into what a client holds, a copy without authority. The four calls below must
	// leave it unchanged: still alive at the same health, level 1 and not 5, and on the West side.
	Copy->SetRole(ROLE_SimulatedProxy);
	const float Health = Copy->GetHealth();
	Copy->ReceiveDamage(Lethal(nullptr));
	Copy->Die(nullptr);
	Copy->SetLevel(5);
	Copy->SetTeam(EVornTeam::East);
	EXPECT_FALSE(Copy->bIsDead);
	EXPECT_FLOAT_EQ(Copy->GetHealth(), Health);
	EXPECT_EQ(Copy->GetUnitLevel(), 1);
	EXPECT_EQ(Copy->GetTeam(), EVornTeam::West);
	Copy->SetRole(ROLE_Authority);
}

TEST_F(VornUnitDeath, BuildingsPushHealthFromEffectsToo)
{
	AVornUnitBase* Bunker = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector::ZeroVector, nullptr,
		[](AVornUnitBase& U) { U.Stats.MaxHealth = 1000.f; });
	const float Max = Bunker->GetMaxHealth();
	// Written straight to the attribute, without ReceiveDamage, so the cached fraction has to
	// follow from the attribute change itself.
	Bunker->AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(), Max * 0.5f);
	EXPECT_FLOAT_EQ(Bunker->CachedHealthFraction, 0.5f);
	// From 0.5 to 0.505 is a change of 0.005, under the 0.01 needed for a push, so the cached
	// value stays behind the real one.
	Bunker->AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(), Max * 0.505f);
	EXPECT_FLOAT_EQ(Bunker->CachedHealthFraction, 0.5f) << "below one percent: no push";
	Bunker->AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(), Max);
	EXPECT_FLOAT_EQ(Bunker->CachedHealthFraction, 1.f);
}
