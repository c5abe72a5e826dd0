// Bots using items by the rules on their ids (the game's catalog): the health, energy and state each rule
// needs, the bandage's pause, and the air support radio that waits for two enemy commanders in one run.
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Economy/VornEconomySubsystem.h"
#include "Korvandrel/Economy/VornEconomyTestWorld.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Orders/VornOrderComponent.h"

namespace
{
	// Fixture that pairs a holder of one catalog item with a bot that does not own it: the holder
	// is passed to each call. State and difficulty are written straight into the bot, so only the
	// item rules are at work.
	class VornBotItems : public FVornEconomyTestWorld
	{
	protected:
		// A bot's commander-to-be holding one item of the game's catalog.
		AVornUnitBase* Holding(const char* ItemId, const FVector& Where = AwayFromShops)
		{
			AVornUnitBase* Holder = SpawnHolder(EVornTeam::West, Where);
			const UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(World);
			UVornItemDefinition* Item = Economy ? Economy->FindItem(FName(ItemId)) : nullptr;
			// An unknown id is reported but does not stop the test. The check on Item below then
			// avoids giving away a null item, and the holder returns with nothing.
			EXPECT_NE(Item, nullptr) << ItemId;
			if (Item) { EXPECT_TRUE(Inventory(Holder)->GiveItem(Item)) << ItemId; }
			return Holder;
		}

		// Both values are fractions of the unit's own maximum, so the percentages in the tests
		// hold whatever its attributes are.
		static void SetFraction(AVornUnitBase* Unit, float Health, float Energy)
		{
			Unit->Attributes->SetHealth(Unit->Attributes->GetMaxHealth() * Health);
			Unit->Attributes->SetEnergy(Unit->Attributes->GetMaxEnergy() * Energy);
		}

		AVornBotController* NewBot(EVornBotState State, EVornBotDifficulty Difficulty = EVornBotDifficulty::Medium)
		{
			AVornBotController* Bot = World->SpawnActor<AVornBotController>();
			Bot->BotState = State;
			Bot->Difficulty = Difficulty;
			return Bot;
		}
	};
}

// Each item is tried on both sides of its limit or in a state that allows it and one that does
// not. A new holder and a new bot serve every row.
TEST_F(VornBotItems, EachItemRuleNeedsItsHealthEnergyStateOrTarget)
{
	struct FCase
	{
		const char* Name;
		const char* ItemId;
		EVornBotState State;
		float Health;
		float Energy;
		float EnemyCommanderDistance; // an enemy commander this far, 0 for none
		bool bExpectUse;
	};
	// The bandage limit depends on the state: 0.61 is too healthy on the lane, while 0.69 is low
	// enough in a retreat. Armour needs both a fight and low health, so its two rows change only
	// the health.
	const FCase Cases[] = {
		{"bandage below 60 %", "bandagem", EVornBotState::Laning, 0.59f, 1.f, 0.f, true},
		{"no bandage at 61 % on the lane", "bandagem", EVornBotState::Laning, 0.61f, 1.f, 0.f, false},
		{"a retreat bandages below 70 %", "bandagem", EVornBotState::Retreating, 0.69f, 1.f, 0.f, true},
		{"ration below a quarter of the energy", "racao_energia", EVornBotState::Laning, 1.f, 0.2f, 0.f, true},
		{"no ration at 30 %", "racao_energia", EVornBotState::Laning, 1.f, 0.3f, 0.f, false},
		{"boots in a fight", "coturnos_assalto", EVornBotState::Fighting, 1.f, 1.f, 0.f, true},
		{"no boots on the lane", "coturnos_assalto", EVornBotState::Laning, 1.f, 1.f, 0.f, false},
		{"armour in a fight below half health", "blindagem_emp", EVornBotState::Fighting, 0.45f, 1.f, 0.f, true},
		{"no armour above half", "blindagem_emp", EVornBotState::Fighting, 0.55f, 1.f, 0.f, false},
		{"suppressor on a commander at 800", "supressor", EVornBotState::Fighting, 1.f, 1.f, 800.f, true},
		{"not at 801", "supressor", EVornBotState::Fighting, 1.f, 1.f, 801.f, false},
	};
	for (const FCase& Case : Cases)
	{
		// Every bot here logs the same line, so a use from an earlier row would satisfy the check
		// of a later one.
		Log.Clear();
		AVornUnitBase* Holder = Holding(Case.ItemId);
		SetFraction(Holder, Case.Health, Case.Energy);
		AVornBotController* Bot = NewBot(Case.State);
		FVornBotPerception Seen;
		// A distance of 0 leaves the perception empty, as the rows about health, energy and state
		// need no enemy.
		if (Case.EnemyCommanderDistance > 0.f)
		{
			AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Holder->GetActorLocation() + FVector(Case.EnemyCommanderDistance, 0.0, 0.0));
			Seen.EnemyCommanders = {Enemy};
			Seen.NearestEnemyCommander = Enemy;
			// Matches the real offset of the spawned enemy, so a rule gets the same answer from
			// the perception and from the positions.
			Seen.NearestEnemyCommanderDistance = Case.EnemyCommanderDistance;
		}
		Bot->UseItems(Holder, Seen);
		EXPECT_EQ(Log.Contains("Bot 0 usa o item do slot 0"), Case.bExpectUse) << Case.Name;
	}
}

// The second attempt comes at the same moment as the first, with the other limits on a new cast
// lifted.
TEST_F(VornBotItems, ABandageWaitsTwelveSecondsBeforeTheNext)
{
	AVornUnitBase* Holder = Holding("bandagem");
	SetFraction(Holder, 0.5f, 1.f);
	AVornBotController* Bot = NewBot(EVornBotState::Laning);
	Bot->UseItems(Holder, FVornBotPerception());
	EXPECT_FLOAT_EQ(Bot->NextBandageTime, static_cast<float>(Now()) + 12.f);
	Log.Clear();
	Holder->GetOrderComponent()->IssueOrder(FVornOrder{EVornOrderType::Stop}, false);
	// The Stop order and this old cast time take away the general pause between casts, so that it
	// cannot be what holds the second bandage back.
	Bot->LastCastTime = -100.f;
	Bot->UseItems(Holder, FVornBotPerception());
	EXPECT_FALSE(Log.Contains("usa o item")) << "not again at once";
}

// Changes one thing at a time: first too few commanders together, then a friendly run in progress,
// then neither.
TEST_F(VornBotItems, AirSupportRadioWaitsForTwoVisibleEnemyCommandersInOneRun)
{
	AVornUnitBase* Holder = Holding("radio_aereo");
	const FVector Around = Holder->GetActorLocation() + FVector(1500.0, 0.0, 0.0);
	AVornUnitBase* First = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Around);
	// About 144 from First, close enough to share a run, while Far is 2500 away from it.
	AVornUnitBase* Second = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Around + FVector(120.0, 80.0, 0.0));
	AVornUnitBase* Far = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Around + FVector(0.0, 2500.0, 0.0));
	Advance(1.0); // the vision grid takes in the new units
	AVornBotController* Bot = NewBot(EVornBotState::Fighting);

	FVornBotPerception Seen;
	// Two commanders are seen, but they are 2500 apart. Counting the enemies alone is therefore
	// not enough; they must fit in one run.
	Seen.EnemyCommanders = {First, Far};
	EXPECT_FALSE(Bot->TryAirSupportRadio(Holder, Seen)) << "one commander per run";
	Seen.EnemyCommanders = {First, Second, Far};
	AVornAirstrike* Own = World->SpawnActor<AVornAirstrike>(Around, FRotator::ZeroRotator);
	Own->Team = EVornTeam::West;
	// Starting the strike at the current server time makes it a run in progress and not one that
	// is already over.
	Own->StartServerTime = static_cast<float>(AVornGameState::GetServerTime(World));
	EXPECT_FALSE(Bot->TryAirSupportRadio(Holder, Seen)) << "a run of the side is already under way";
	Own->Destroy();
	Advance(0.125);
	// The perception is the same as in the refused attempt, so the friendly run was what held the
	// radio back.
	EXPECT_TRUE(Bot->TryAirSupportRadio(Holder, Seen));
	// The run is aimed at First itself and not at the middle of the pair, and it counts 2 although
	// three commanders are seen.
	EXPECT_TRUE(Log.Contains("Bot 0: Radio de Apoio Aereo sobre 2 Comandantes em " + First->GetActorLocation().ToString()));
}
