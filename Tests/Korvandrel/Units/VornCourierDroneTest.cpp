// The courier's delivery through stash, shop, commander and home; a full inventory, a dead commander, a
// new purchase on the way home, manual control, a shot-down courier and the flying upgrade.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Framework/CharacterMovementComponent.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Economy/VornShop.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	// The shop and the commander lie on opposite sides of home, so the leg from shop to commander
	// is the longest at 5000 units. At the base speed of 380 that is about 13 s, and 2000 to the
	// shop about 5 s; the time limits in the tests leave room for this, so moving a point or
	// slowing the courier means checking them again.
	const FVector Home(0, 0, 0);
	const FVector ShopAt(-2000, 0, 0);
	const FVector CommanderAt(3000, 0, 0);
}

// Each test gets a West player with a shop, a pinned commander and a courier at home. Tests drive
// the courier mostly by changing the commander's stash, then step time and watch the state it
// reaches.
class VornCourierDrone : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Settings()->bFogOfWarEnabled = false;
		Player = AddPlayer("Ana", EVornTeam::West)->GetVornPlayerState();
		Shop = World->SpawnActor<AVornShop>(ShopAt);
		Shop->Team = EVornTeam::West;
		Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, CommanderAt, Player, {}, AVornCommander::StaticClass());
		// Neither fighting nor walking may move the commander, or the distances behind the time
		// limits would no longer hold.
		Commander->OrderComponent->bAutoAttack = false;
		Commander->GetCharacterMovement()->DisableMovement();
		Player->SetCommander(Commander);
		// The callback receives the unit as its base class; the cast inside is valid only because
		// AVornCourierDrone is the class passed as the last argument.
		Courier = static_cast<AVornCourierDrone*>(SpawnUnit(EVornTeam::West, EVornUnitKind::Drone, Home, Player,
			[](AVornUnitBase& Unit) { static_cast<AVornCourierDrone&>(Unit).bHoldAltitude = false; }, AVornCourierDrone::StaticClass()));
	}

	// Each call makes a new definition, and the cargo and stash checks compare pointers. A test
	// that checks an item later must therefore keep the returned pointer instead of asking for the
	// same Id again.
	UVornItemDefinition* Item(const char* Id)
	{
		UVornItemDefinition* Definition = NewObject<UVornItemDefinition>(World, nullptr, FName(Id));
		Definition->ItemId = FName(Id);
		Items.push_back(Definition);
		return Definition;
	}

	UVornInventoryComponent* Inventory() const { return Commander->GetInventory(); }

	// Runs until the courier reaches State (true) or Seconds pass.
	bool RunUntil(EVornCourierState State, double Seconds)
	{
		// The state is checked before time moves, so a state that already holds returns at once. A
		// limit of 0.5 gives four steps of 0.125, a value that adds up exactly in binary. A state
		// entered and left within one step goes unseen.
		for (double Waited = 0.0; Waited < Seconds; Waited += 0.125)
		{
			if (Courier->GetCourierState() == State) return true;
			Advance(0.125);
		}
		// Catches a state reached by the last step, which the loop no longer looks at.
		return Courier->GetCourierState() == State;
	}

	// Every slot but one taken.
	void FillInventoryButOne()
	{
		// With N slots this gives N - 1 separate items, Filler0 to Filler(N - 2); it expects an
		// empty inventory.
		for (int32 Slot = 0; Slot + 1 < UVornInventoryComponent::SlotCount; ++Slot)
			Inventory()->GiveItem(Item(("Filler" + std::to_string(Slot)).c_str()));
	}

	AVornPlayerState* Player = nullptr;
	AVornShop* Shop = nullptr;
	AVornUnitBase* Commander = nullptr;
	AVornCourierDrone* Courier = nullptr;
	TArray<TObjectPtr<UVornItemDefinition>> Items;
};

TEST_F(VornCourierDrone, DeliversTheStashThroughShopCommanderAndHome)
{
	EXPECT_EQ(Courier->DisplayName, "Drone pessoal");
	EXPECT_FLOAT_EQ(Courier->FlightAltitude, 380.f);
	Advance(1.0);
	EXPECT_EQ(Courier->GetCourierState(), EVornCourierState::Idle);

	UVornItemDefinition* Boots = Item("Boots");
	UVornItemDefinition* Kit = Item("Kit");
	Inventory()->AddToStash({Boots, Kit});
	ASSERT_TRUE(RunUntil(EVornCourierState::ToShop, 0.5));
	ASSERT_TRUE(RunUntil(EVornCourierState::ToCommander, 10.0));
	// Read at the step in which the state changes, before the flight to the commander takes it out
	// of the pickup range of 260.
	EXPECT_LE(FVector::Dist2D(Courier->GetActorLocation(), ShopAt), 260.0 + 1.0);
	EXPECT_EQ(Courier->GetCargo(), (TArray<UVornItemDefinition*>{Boots, Kit}));
	// The stash empties at pickup, not at delivery: from here on the items exist only as cargo.
	EXPECT_TRUE(Inventory()->GetStash().empty());
	ASSERT_TRUE(RunUntil(EVornCourierState::Returning, 20.0));
	EXPECT_TRUE(Courier->GetCargo().empty());
	EXPECT_EQ(Inventory()->CountItem(Boots), 1);
	EXPECT_EQ(Inventory()->CountItem(Kit), 1);
	EXPECT_TRUE(Log.Contains("Drone pessoal entregou 2 item(ns) a VornCommander_0 (0 sem espaco)"));
	ASSERT_TRUE(RunUntil(EVornCourierState::Idle, 15.0));
	EXPECT_LE(FVector::Dist2D(Courier->GetActorLocation(), Home), 260.0 + 1.0);
}

TEST_F(VornCourierDrone, FullInventoryLeavesTheRestInTheStashAndWaitsForASlot)
{
	FillInventoryButOne();
	UVornItemDefinition* First = Item("First");
	UVornItemDefinition* Second = Item("Second");
	Inventory()->AddToStash({First, Second});
	ASSERT_TRUE(RunUntil(EVornCourierState::ToCommander, 10.0));
	ASSERT_TRUE(RunUntil(EVornCourierState::Returning, 20.0));
	EXPECT_TRUE(Log.Contains("Drone pessoal entregou 1 item(ns) a VornCommander_0 (1 sem espaco)"));
	// First and Second compete for one slot. Second, last in the cargo, gets it, and First goes
	// back to the stash.
	EXPECT_EQ(Inventory()->CountItem(Second), 1) << "the last of the cargo is placed first";
	EXPECT_EQ(Inventory()->GetStash(), (TArray<UVornItemDefinition*>{First}));

	// No shuttling: home, and idle there while the inventory stays full.
	ASSERT_TRUE(RunUntil(EVornCourierState::Idle, 20.0));
	Advance(5.0);
	EXPECT_EQ(Courier->GetCourierState(), EVornCourierState::Idle);
	// The state alone could miss a round trip made in between; a single delivery in the log rules
	// it out.
	EXPECT_EQ(Log.Count("Drone pessoal entregou"), 1);

	// A slot frees: the next step starts the trip.
	Inventory()->Slots[0].Reset();
	ASSERT_TRUE(RunUntil(EVornCourierState::ToShop, 0.5));
	ASSERT_TRUE(RunUntil(EVornCourierState::Returning, 40.0));
	EXPECT_EQ(Inventory()->CountItem(First), 1);
	EXPECT_TRUE(Inventory()->GetStash().empty());
}

TEST_F(VornCourierDrone, CommanderDeathSendsTheCargoHomeAndItLeavesWhenTheCommanderLives)
{
	UVornItemDefinition* Boots = Item("Boots");
	Inventory()->AddToStash({Boots});
	ASSERT_TRUE(RunUntil(EVornCourierState::ToCommander, 10.0));
	// The commander stays dead until the test revives it.
	Settings()->RespawnBaseSeconds = 1000.f;
	Commander->Die(nullptr);
	// The courier turns back within half a second instead of finishing its flight to the
	// commander.
	ASSERT_TRUE(RunUntil(EVornCourierState::Returning, 0.5));
	ASSERT_TRUE(RunUntil(EVornCourierState::Idle, 20.0));
	// The cargo stays aboard at home and does not return to the stash.
	EXPECT_EQ(Courier->GetCargo(), (TArray<UVornItemDefinition*>{Boots}));
	Advance(2.0);
	EXPECT_EQ(Courier->GetCourierState(), EVornCourierState::Idle) << "it holds the cargo while the commander is dead";

	Commander->Revive(CommanderAt, 1.f);
	// Pinned again after the revive, so the delivery leg ends at CommanderAt.
	Commander->GetCharacterMovement()->DisableMovement();
	ASSERT_TRUE(RunUntil(EVornCourierState::ToCommander, 0.5)) << "an idle courier with cargo and a living commander goes";
	ASSERT_TRUE(RunUntil(EVornCourierState::Returning, 20.0));
	EXPECT_EQ(Inventory()->CountItem(Boots), 1);
}

TEST_F(VornCourierDrone, PurchaseOnTheWayHomeTurnsItAround)
{
	Inventory()->AddToStash({Item("Boots")});
	ASSERT_TRUE(RunUntil(EVornCourierState::Returning, 30.0));
	// One second covers about 380 of the roughly 3000 units home, so the purchase below comes
	// while the courier is still under way.
	Advance(1.0);
	ASSERT_EQ(Courier->GetCourierState(), EVornCourierState::Returning);
	Inventory()->AddToStash({Item("Kit")});
	ASSERT_TRUE(RunUntil(EVornCourierState::ToShop, 0.5));
}

TEST_F(VornCourierDrone, ManualControlUntilTheOrdersRunOut)
{
	Courier->SetManualControl();
	FVornOrder Move;
	Move.Type = EVornOrderType::Move;
	// About 707 units from home, while half a second of flight covers about 190: the order is
	// still running when the state is checked.
	Move.TargetLocation = FVector(500, 500, 0);
	Courier->OrderComponent->IssueOrder(Move, false);
	Inventory()->AddToStash({Item("Boots")});
	Advance(0.5);
	EXPECT_EQ(Courier->GetCourierState(), EVornCourierState::Manual) << "the stash waits while the player commands";
	Courier->OrderComponent->ClearOrders();
	// Idle has to last for at least one step before the stash is noticed; a direct change from
	// Manual to ToShop would fail here.
	ASSERT_TRUE(RunUntil(EVornCourierState::Idle, 0.5));
	ASSERT_TRUE(RunUntil(EVornCourierState::ToShop, 0.5));
}

TEST_F(VornCourierDrone, ShotDownCargoGoesBackToTheStash)
{
	UVornItemDefinition* Boots = Item("Boots");
	Inventory()->AddToStash({Boots});
	ASSERT_TRUE(RunUntil(EVornCourierState::ToCommander, 10.0));
	// Called directly, with the courier still alive, so its state can be checked afterwards.
	Courier->ReturnCargoToStash();
	EXPECT_TRUE(Courier->GetCargo().empty());
	EXPECT_EQ(Courier->GetCourierState(), EVornCourierState::Idle);
	EXPECT_EQ(Inventory()->GetStash(), (TArray<UVornItemDefinition*>{Boots}));
	// Nothing to return: nothing changes.
	Courier->SetManualControl();
	// With no cargo the call must leave the state alone; resetting to Idle would take the courier
	// away from the player.
	Courier->ReturnCargoToStash();
	EXPECT_EQ(Courier->GetCourierState(), EVornCourierState::Manual);
}

TEST_F(VornCourierDrone, FlyingUpgradeRaisesTheSpeedAtTheNextStep)
{
	Advance(0.25);
	EXPECT_FLOAT_EQ(Courier->GetMoveSpeed(), 380.f);
	FGameplayTagContainer Upgrade;
	Upgrade.AddTag(TAG_Item_FlyingCourier);
	// The tag goes to the player, not the courier, which picks up the new speed by itself as time
	// advances.
	Player->AddPurchasedUpgradeTags(Upgrade);
	Advance(0.25);
	EXPECT_FLOAT_EQ(Courier->GetMoveSpeed(), 550.f);
}

TEST_F(VornCourierDrone, WithoutAShopTheStashIsTakenAtHome)
{
	Shop->Destroy();
	Advance(0.125);
	Inventory()->AddToStash({Item("Boots")});
	ASSERT_TRUE(RunUntil(EVornCourierState::ToShop, 0.5));
	// The ToShop state is still passed through, but the courier is already at home. Flying to the
	// old shop position would take over 4 s, so reaching this state in half a second shows that
	// the pickup happened at home.
	ASSERT_TRUE(RunUntil(EVornCourierState::ToCommander, 0.5));
	EXPECT_EQ(Courier->GetCargo().size(), 1u);
	EXPECT_TRUE(VornUnitUtil::IsCommanderOrCourier(Courier));
	EXPECT_TRUE(VornUnitUtil::IsCommanderOrCourier(Commander));
	EXPECT_FALSE(VornUnitUtil::IsCommanderOrCourier(nullptr));
}
