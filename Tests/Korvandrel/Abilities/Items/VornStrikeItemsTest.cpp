// The jammer kit and the air-strike radio: what they place and what a refused use leaves unspent.
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Abilities/Items/GA_ItemAirstrike.h"
#include "Korvandrel/Abilities/Items/GA_ItemJammerKit.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Abilities/Zones/VornJammerZone.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/Economy/VornEconomyTestWorld.h"

#include <cmath>

namespace
{
	// Fixture for item tests. The item definitions are made at run time, so Items keeps each one
	// until TearDown marks it as garbage, before the base tears the world down.
	class VornStrikeItems : public FVornEconomyTestWorld
	{
	protected:
		void TearDown() override
		{
			for (UVornItemDefinition* Made : Items) Made->MarkAsGarbage();
			FVornEconomyTestWorld::TearDown();
		}
		// Wraps AbilityClass in a new consumable definition, gives it to the unit and returns the
		// slot that holds this very pointer, or -1 if none of the six does. Two calls with one
		// class therefore give two items that can be told apart.
		int32 GiveUsable(AVornUnitBase* Unit, UClass* AbilityClass)
		{
			UVornItemDefinition* Made = NewObject<UVornItemDefinition>();
			Made->ItemId = FName(AbilityClass->GetName());
			Made->DisplayName = AbilityClass->GetName();
			Made->ActiveAbility = TSubclassOf<UVornGameplayAbility>(AbilityClass);
			Made->bConsumable = true;
			Items.push_back(Made);
			EXPECT_TRUE(Inventory(Unit)->GiveItem(Made));
			for (int32 Slot = 0; Slot < 6; ++Slot)
				if (Inventory(Unit)->GetItem(Slot) == Made) return Slot;
			return -1;
		}
		// Item slots begin at ability index 10, so slot 2 is cast as index 12. The index goes into
		// the order as well as the call, and both must agree.
		bool Use(AVornUnitBase* Unit, int32 Slot, const FVector& Point)
		{
			FVornOrder Order;
			Order.Type = EVornOrderType::CastAbility;
			Order.AbilityIndex = 10 + Slot;
			Order.TargetLocation = Point;
			return Unit->TryActivateAbilitySlot(10 + Slot, Order);
		}
		template <class T> int32 Count() const
		{
			int32 N = 0;
			for (TActorIterator<T> It(World); It; ++It) ++N;
			return N;
		}
		TArray<UVornItemDefinition*> Items;
	};
}

TEST_F(VornStrikeItems, TheJammerKitPlacesItsZoneOnlyWithinReach)
{
	struct FCase
	{
		FVector Offset;
		bool bPlaced;
	};
	// Only the 700 offset is in reach. NaN compares false with everything, so a bare "distance >
	// range" test would let it through; the last row demands a refusal.
	const FCase Cases[] = {
		{FVector(700.0, 0.0, 0.0), true},
		{FVector(2000.0, 0.0, 0.0), false},
		{FVector(std::nan(""), 0.0, 0.0), false},
	};
	for (const FCase& Case : Cases)
	{
		AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
		const int32 Slot = GiveUsable(Unit, UGA_ItemJammerKit::StaticClass());
		// Zones of earlier cases may still stand, so each case looks at the difference and not at
		// the total.
		const int32 Before = Count<AVornJammerZone>();
		Use(Unit, Slot, AwayFromShops + Case.Offset);
		Advance(0.125);
		EXPECT_EQ(Count<AVornJammerZone>() - Before, Case.bPlaced ? 1 : 0) << Case.Offset.X;
		EXPECT_EQ(Inventory(Unit)->GetItem(Slot) == nullptr, Case.bPlaced) << "a refused use keeps its charge";
		if (!Case.bPlaced) continue;
		AVornJammerZone* Zone = nullptr;
		for (TActorIterator<AVornJammerZone> It(World); It; ++It) Zone = *It;
		EXPECT_FLOAT_EQ(Zone->GetRadius(), 450.f);
		EXPECT_EQ(Zone->GetTeam(), EVornTeam::West);
		EXPECT_EQ(GetDefault<UGA_ItemJammerKit>()->GetTelegraphShape(Unit).Shape, 1);
	}
}

TEST_F(VornStrikeItems, TheRadioCallsOneStrikeAtATime)
{
	Settings()->bFogOfWarEnabled = false;
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	const int32 First = GiveUsable(Unit, UGA_ItemAirstrike::StaticClass());
	const int32 Second = GiveUsable(Unit, UGA_ItemAirstrike::StaticClass());
	ASSERT_TRUE(Use(Unit, First, FVector(5000.0, 5000.0, 0.0)));
	EXPECT_EQ(Count<AVornAirstrike>(), 1);
	EXPECT_TRUE(AVornAirstrike::IsTeamAirstrikeActive(World, EVornTeam::West));
	// The return value is left aside: the refusal is judged by the strike count staying at 1 and
	// the second radio staying in its slot.
	Use(Unit, Second, FVector(6000.0, 5000.0, 0.0));
	EXPECT_EQ(Count<AVornAirstrike>(), 1);
	EXPECT_NE(Inventory(Unit)->GetItem(Second), nullptr) << "the busy sky spends nothing";
}
