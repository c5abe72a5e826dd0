// What each usable item does to its user and its targets, and what a refused use leaves unspent.
#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Assets/BlockingVolume.h"
#include "Engine/Assets/NavMeshBoundsVolume.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemAbilities.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornObserverWard.h"
#include "Korvandrel/Units/VornDetectorWard.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/VornGameplayTags.h"
#include "Engine/World/ActorIterator.h"
#include "VornEconomyTestWorld.h"

#include <cmath>

namespace
{
	// Runs real item abilities through the same activation path as a unit's order. GiveUsable
	// wraps an ability class in a throwaway item and puts it in the active row, Use sends a cast
	// order for that slot, and Advance moves the clock so timed effects and spent slots can
	// settle. A test then looks at two things: what happened to the units, and whether the charge
	// and the cooldown were paid.
	class VornItemAbilities : public FVornEconomyTestWorld
	{
	protected:
		void TearDown() override
		{
			// These definitions are made by GiveUsable and are not part of the base fixture's
			// catalog, so they are released here.
			for (UVornItemDefinition* Made : Items) Made->MarkAsGarbage();
			FVornEconomyTestWorld::TearDown();
		}

		// Gives Unit a consumable of one charge (or a lasting item) that carries AbilityClass; returns its slot.
		int32 GiveUsable(AVornUnitBase* Unit, UClass* AbilityClass, bool bConsumable = true)
		{
			UVornItemDefinition* Made = NewObject<UVornItemDefinition>();
			// Naming the item after its ability keeps items for different abilities apart.
			Made->ItemId = FName(AbilityClass->GetName());
			Made->DisplayName = AbilityClass->GetName();
			Made->ActiveAbility = TSubclassOf<UVornGameplayAbility>(AbilityClass);
			Made->bConsumable = bConsumable;
			Items.push_back(Made);
			// A failed gift is only recorded, because an ASSERT cannot be used in a function that
			// returns a value; the search below then returns -1.
			EXPECT_TRUE(Inventory(Unit)->GiveItem(Made));
			for (int32 Slot = 0; Slot < 6; ++Slot)
				if (Inventory(Unit)->GetItem(Slot) == Made) return Slot;
			return -1;
		}
		// Ability index 10 plus the slot selects the item, both in the order and in the activation
		// call. The point and target are optional, for items that act on their user.
		bool Use(AVornUnitBase* Unit, int32 Slot, const FVector& Point = FVector::ZeroVector, AActor* Target = nullptr)
		{
			FVornOrder Order;
			Order.Type = EVornOrderType::CastAbility;
			Order.AbilityIndex = 10 + Slot;
			Order.TargetLocation = Point;
			Order.TargetActor = Target;
			return Unit->TryActivateAbilitySlot(10 + Slot, Order);
		}
		bool SlotCoolsDown(const AVornUnitBase* Unit, int32 Slot) const
		{
			return Unit->HasStateTag(UVornGameplayAbility::GetCooldownTagForSlot(10 + Slot));
		}
		// Class matters as well as kind: the return order accepts only real structure classes, as
		// its test shows with a plain unit of kind Structure.
		AVornUnitBase* SpawnBuilding(EVornTeam Team, const FVector& Location, UClass* Class = AVornStructure::StaticClass())
		{
			return FVornTestWorld::SpawnUnit(Team, EVornUnitKind::Structure, Location, nullptr, {}, Class);
		}
		void Hurt(AVornUnitBase* Unit, float Amount)
		{
			Unit->ReceiveDamage(FVornDamageInfo{.Amount = Amount, .Type = EVornDamageType::Pure});
		}

		TArray<UVornItemDefinition*> Items;
	};
}

TEST_F(VornItemAbilities, BandageAndRationRestoreOverTimeAndSpendTheirCharge)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	// The 300 damage leaves room for the 120 points healed later, and energy is set to zero for
	// the same reason, so the maximum does not cut the totals.
	Hurt(Unit, 300.f);
	UAbilitySystemComponent* AbilitySystem = Unit->GetAbilitySystemComponent();
	AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetEnergyAttribute(), 0.f);
	// Only the items restore anything here.
	AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetHealthRegenAttribute(), 0.f);
	AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetEnergyRegenAttribute(), 0.f);
	const float Health = Unit->GetHealth();
	const int32 Bandage = GiveUsable(Unit, UGA_ItemBandage::StaticClass());
	const int32 Ration = GiveUsable(Unit, UGA_ItemEnergyRation::StaticClass());
	ASSERT_TRUE(Use(Unit, Bandage));
	ASSERT_TRUE(Use(Unit, Ration));
	EXPECT_TRUE(Log.Contains(Unit->GetName() + " usou Bandagem (slot 0)"));
	EXPECT_TRUE(SlotCoolsDown(Unit, Bandage));
	// A slot that was not used must not cool down with the others.
	EXPECT_FALSE(SlotCoolsDown(Unit, 2));
	Advance(1.0);
	EXPECT_NEAR(Unit->GetHealth(), Health + 10.f, 0.01f);
	EXPECT_NEAR(Unit->GetEnergy(), 15.f, 0.01f);
	EXPECT_EQ(Inventory(Unit)->GetItem(Bandage), nullptr) << "the spent bandage left its slot";
	// At 10 health a second, 120 takes 12 s; at 15 energy a second, 150 takes 10 s. After 13 s
	// both have ended, so these are totals. The healing also ran on after the bandage left its
	// slot.
	Advance(12.0);
	EXPECT_NEAR(Unit->GetHealth(), Health + 120.f, 0.01f);
	EXPECT_NEAR(Unit->GetEnergy(), 150.f, 0.01f);
}

TEST_F(VornItemAbilities, EMPArmorGivesImmunityAndClearsSlows)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	const int32 Slot = GiveUsable(Unit, UGA_ItemEMPArmor::StaticClass(), false);
	// The slow lasts 4 s and no time passes before the check, so only the armor can have removed
	// it.
	UVornEffectLibrary::ApplySlow(Unit, 4.f, 0.5f, nullptr);
	ASSERT_TRUE(Unit->HasStateTag(TAG_State_Slowed));
	ASSERT_TRUE(Use(Unit, Slot));
	EXPECT_FALSE(Unit->HasStateTag(TAG_State_Slowed));
	EXPECT_TRUE(Unit->HasStateTag(TAG_State_MagicImmune));
	EXPECT_NEAR(Remaining(Unit, TAG_State_MagicImmune), 5.f, 0.01f);
	EXPECT_NE(Inventory(Unit)->GetItem(Slot), nullptr) << "a lasting item stays";
	EXPECT_FALSE(Use(Unit, Slot)) << "60 s cooldown";
}

TEST_F(VornItemAbilities, AssaultBootsSpeedAlliesInRangeAndTheUserOnce)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	AVornUnitBase* Near = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, AwayFromShops + FVector(800.0, 0.0, 0.0));
	AVornUnitBase* Far = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, AwayFromShops + FVector(1000.0, 0.0, 0.0));
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, AwayFromShops + FVector(0.0, 300.0, 0.0));
	// Read before the use, since the expected values are multiples of the unboosted speeds. A
	// boost applied twice to the user would give 1.44 times instead of 1.2.
	const float UserSpeed = Unit->GetMoveSpeed(), NearSpeed = Near->GetMoveSpeed();
	ASSERT_TRUE(Use(Unit, GiveUsable(Unit, UGA_ItemAssaultBoots::StaticClass(), false)));
	EXPECT_FLOAT_EQ(Unit->GetMoveSpeed(), UserSpeed * 1.2f) << "once, though the search finds the user too";
	EXPECT_FLOAT_EQ(Near->GetMoveSpeed(), NearSpeed * 1.2f);
	EXPECT_FALSE(Far->HasStateTag(TAG_State_MoveSpeedBuff));
	EXPECT_FALSE(Enemy->HasStateTag(TAG_State_MoveSpeedBuff));
	EXPECT_NEAR(Remaining(Near, TAG_State_MoveSpeedBuff), 6.f, 0.01f);
}

TEST_F(VornItemAbilities, MarkerGasRevealsEnemiesWithinItsRadius)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	// 900 is inside the radius and 1100 outside it; the ally at 200 is well within reach, so only
	// its team spares it.
	AVornUnitBase* Near = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, AwayFromShops + FVector(900.0, 0.0, 0.0));
	AVornUnitBase* Far = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, AwayFromShops + FVector(1100.0, 0.0, 0.0));
	AVornUnitBase* Ally = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, AwayFromShops + FVector(200.0, 0.0, 0.0));
	ASSERT_TRUE(Use(Unit, GiveUsable(Unit, UGA_ItemMarkerGas::StaticClass())));
	EXPECT_NEAR(Remaining(Near, TAG_State_Revealed), 12.f, 0.01f);
	EXPECT_FALSE(Far->HasStateTag(TAG_State_Revealed));
	EXPECT_FALSE(Ally->HasStateTag(TAG_State_Revealed));
}

TEST_F(VornItemAbilities, TheSuppressorSilencesOnlyALivingEnemyInRange)
{
	struct FCase
	{
		const char* Name;
		EVornTeam Team;
		double Distance;
		bool bDead;
		bool bHasTarget;
		bool bSilenced;
	};
	// Each refused case changes one thing about the first. "no unit" still passes the enemy's
	// position as the point, so aiming at the ground under an enemy is not enough.
	const FCase Cases[] = {
		{"enemy in range", EVornTeam::East, 800.0, false, true, true},
		{"ally", EVornTeam::West, 800.0, false, true, false},
		{"dead enemy", EVornTeam::East, 800.0, true, true, false},
		{"no unit", EVornTeam::East, 800.0, false, false, false},
		{"enemy far out of range", EVornTeam::East, 2500.0, false, true, false},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
		AVornUnitBase* Target = SpawnUnit(C.Team, EVornUnitKind::SquadSoldier, AwayFromShops + FVector(C.Distance, 0.0, 0.0));
		if (C.bDead) Target->bIsDead = true;
		const int32 Slot = GiveUsable(Unit, UGA_ItemSuppressor::StaticClass());
		// The returned value is ignored; the silence, the charge and the cooldown tell whether the
		// use went through.
		Use(Unit, Slot, Target->GetActorLocation(), C.bHasTarget ? Target : nullptr);
		EXPECT_EQ(Target->HasStateTag(TAG_State_Silenced), C.bSilenced);
		// No time has passed, so a spent item is still in its slot and its charge can be read as
		// 0.
		EXPECT_EQ(Inventory(Unit)->GetCharges(Slot), C.bSilenced ? 0 : 1) << "a refused use spends nothing";
		EXPECT_EQ(SlotCoolsDown(Unit, Slot), C.bSilenced);
		if (C.bSilenced) { EXPECT_NEAR(Remaining(Target, TAG_State_Silenced), 5.f, 0.01f); }
		// Both units go, so the next case does not find them standing at the same spot.
		Unit->Destroy();
		Target->Destroy();
	}
}

TEST_F(VornItemAbilities, TheUplinkJumpsAtMost1200AndWaitsThreeSecondsAfterDamage)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	const int32 Slot = GiveUsable(Unit, UGA_ItemUplink::StaticClass(), false);
	Hurt(Unit, 10.f);
	// Refused at 2.875 s after the damage and allowed at 3.125 s, which brackets the three seconds
	// without testing the exact edge.
	Advance(2.875);
	EXPECT_FALSE(Use(Unit, Slot, AwayFromShops + FVector(2000.0, 0.0, 0.0))) << "2.9 s after damage";
	Advance(0.25);
	const FVector Start = Unit->GetActorLocation();
	ASSERT_TRUE(Use(Unit, Slot, AwayFromShops + FVector(2000.0, 0.0, 0.0)));
	// The point is 2000 away along X, so the jump is cut to 1200 in the same direction and Y stays
	// as it was.
	EXPECT_NEAR(Unit->GetActorLocation().X, Start.X + 1200.0, 0.01);
	EXPECT_NEAR(Unit->GetActorLocation().Y, Start.Y, 0.01);
	EXPECT_TRUE(SlotCoolsDown(Unit, Slot));

	AVornUnitBase* Other = SpawnHolder(EVornTeam::West, AwayFromShops);
	// A consumable this time, so that a charge wrongly spent on the bad point would show.
	const int32 OtherSlot = GiveUsable(Other, UGA_ItemUplink::StaticClass());
	const FVector Before = Other->GetActorLocation();
	Use(Other, OtherSlot, FVector(std::nan(""), 0.0, 0.0));
	EXPECT_EQ(Other->GetActorLocation(), Before) << "a point that is no number";
	EXPECT_EQ(Inventory(Other)->GetCharges(OtherSlot), 1);
}

TEST_F(VornItemAbilities, TheReturnOrderGoesToTheOwnStructureNearestTheClick)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	SpawnBuilding(EVornTeam::West, FVector(-3000.0, -3000.0, 0.0), AVornAncient::StaticClass());
	// From the click at (3000, 3000) the tower is about 5100 away and the Ancient about 8500, so
	// the tower wins. The East structure stands on the click itself and is passed over for its
	// team.
	AVornUnitBase* Tower = SpawnBuilding(EVornTeam::West, FVector(2000.0, -2000.0, 0.0));
	SpawnBuilding(EVornTeam::East, FVector(3000.0, 3000.0, 0.0));
	// Nearer the click, but no building.
	SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(2900.0, 2900.0, 0.0));
	const int32 Slot = GiveUsable(Unit, UGA_ItemReturnOrder::StaticClass());
	ASSERT_TRUE(Use(Unit, Slot, FVector(3000.0, 3000.0, 0.0)));
	EXPECT_TRUE(Unit->HasStateTag(TAG_State_Channeling));
	// The charge is paid when the channel starts, not on arrival.
	EXPECT_EQ(Inventory(Unit)->GetCharges(Slot), 0);
	Advance(0.5);
	EXPECT_NE(Inventory(Unit)->GetItem(Slot), nullptr) << "the last charge's slot stays while the channel runs";
	// Together with the 0.5 s above this makes 3.125 s, past the end of the channel.
	Advance(2.625);
	EXPECT_LT(FVector::Dist2D(Unit->GetActorLocation(), Tower->GetActorLocation()), 400.0);
	EXPECT_TRUE(Log.Contains(Unit->GetName() + " usou Ordem de Retorno para " + Tower->GetName()));
	EXPECT_FALSE(Unit->HasStateTag(TAG_State_Channeling));
	// The slot is cleared only after the channel has ended, so it gets a further step.
	Advance(0.25);
	EXPECT_EQ(Inventory(Unit)->GetItem(Slot), nullptr);
}

TEST_F(VornItemAbilities, AStunInterruptsTheReturnOrderAfterItsCostIsPaid)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	AVornUnitBase* Tower = SpawnBuilding(EVornTeam::West, FVector(2000.0, -2000.0, 0.0));
	const FVector Start = Unit->GetActorLocation();
	const int32 Slot = GiveUsable(Unit, UGA_ItemReturnOrder::StaticClass(), false);
	ASSERT_TRUE(Use(Unit, Slot, Tower->GetActorLocation()));
	// Just short of the end: the undisturbed channel in the test above has finished by 3.125 s.
	Advance(2.875);
	UVornEffectLibrary::ApplyStun(Unit, 1.f, nullptr);
	EXPECT_FALSE(Unit->HasStateTag(TAG_State_Channeling));
	// Runs well past the moment the jump would have come, so a teleport that was delayed instead
	// of cancelled would be caught.
	Advance(1.0);
	EXPECT_EQ(Unit->GetActorLocation(), Start) << "no teleport";
	EXPECT_TRUE(SlotCoolsDown(Unit, Slot));

	AVornUnitBase* Lonely = SpawnHolder(EVornTeam::East, AwayFromShops);
	// The tower belongs to West, so it would not serve this East unit anyway; removing it leaves
	// no building at all.
	Tower->Destroy();
	const int32 LonelySlot = GiveUsable(Lonely, UGA_ItemReturnOrder::StaticClass());
	Use(Lonely, LonelySlot, FVector::ZeroVector);
	EXPECT_EQ(Inventory(Lonely)->GetCharges(LonelySlot), 1) << "no own structure: nothing spent";
	EXPECT_FALSE(SlotCoolsDown(Lonely, LonelySlot));
}

TEST_F(VornItemAbilities, WardsHoverAboveTheClickForTheCastersSide)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	struct FCase
	{
		UClass* Ability;
		UClass* Ward;
		double Distance;
	};
	// A null Ward marks a placement that must be refused: one aimed 2000 away, and one whose
	// ability places nothing even at 200.
	const FCase Cases[] = {
		{UGA_ItemObserverWard::StaticClass(), AVornObserverWard::StaticClass(), 400.0},
		{UGA_ItemDetectorWard::StaticClass(), AVornDetectorWard::StaticClass(), 450.0},
		{UGA_ItemObserverWard::StaticClass(), nullptr, 2000.0},
		{UGA_ItemPlaceWard::StaticClass(), nullptr, 200.0},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Ability->GetName());
		// The user is shared between cases and no time passes, so spent items keep their slots;
		// the four items still fit in the six active ones.
		const int32 Slot = GiveUsable(Unit, C.Ability);
		const FVector Point = Unit->GetActorLocation() + FVector(0.0, C.Distance, -90.0);
		Use(Unit, Slot, Point);
		AVornUnitBase* Placed = nullptr;
		// A null class matches no unit, so Placed stays null for the refused cases.
		for (TActorIterator<AVornUnitBase> It(World); It; ++It)
			if (It->GetClass() == C.Ward) Placed = *It;
		EXPECT_EQ(Inventory(Unit)->GetCharges(Slot), C.Ward ? 0 : 1) << "a refused placement spends nothing";
		if (!C.Ward) continue;
		ASSERT_NE(Placed, nullptr);
		EXPECT_EQ(Placed->GetTeam(), EVornTeam::West);
		EXPECT_EQ(Placed->GetOwningPlayerState(), Owner(Unit));
		// Only X and Y are compared, because the ward floats above the point.
		EXPECT_NEAR(Placed->GetActorLocation().X, Point.X, 1.0);
		EXPECT_NEAR(Placed->GetActorLocation().Y, Point.Y, 1.0);
		// Otherwise the next search could find this ward again.
		Placed->Destroy();
	}
}

namespace
{
	// A field with a navigation mesh and a wall the uplink can be aimed into.
	class VornUplinkNavigation : public testing::Test
	{
	protected:
		void TearDown() override
		{
			// World is created inside the test, so it can still be null here.
			if (World) World->DestroyWorld();
		}
		UWorld* World = nullptr;
	};
}

TEST_F(VornUplinkNavigation, AJumpIntoAWallEndsOnWalkableGroundWithinReach)
{
	World = UWorld::CreateWorld(EWorldType::Game);
	VornTestSpawnFlatGround(World, FVector(-2000.0, -2000.0, 0.0), 100.0, 40);
	ANavMeshBoundsVolume* Bounds = World->SpawnActor<ANavMeshBoundsVolume>(FTransform::Identity);
	// The extents are half sizes: the mesh area reaches 1900 each way from the centre, just inside
	// the ground's edge.
	Bounds->BoxExtent = FVector(1900.0, 1900.0, 500.0);
	ABlockingVolume* Wall = World->SpawnActor<ABlockingVolume>(FTransform(FVector(1000.0, 0.0, 200.0)));
	// The wall covers X from 500 to 1500 and Y from -500 to 500. It must stand before BeginPlay,
	// after which the mesh is expected to be built around it.
	Wall->BoxExtent = FVector(500.0, 500.0, 400.0);
	World->BeginPlay();
	const UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(World);
	ASSERT_TRUE(NavSys && NavSys->IsNavigationBuilt());
	AVornUnitBase* Caster = World->SpawnActor<AVornUnitBase>(FTransform(FVector(-500.0, 0.0, 90.0)));

	FVector Spot;
	// The target is 1500 from the caster, so the 1200 limit alone would end the jump at X = 700,
	// still inside the wall, and the search has to find other ground. The class's default object
	// is enough, as no ability is activated.
	ASSERT_TRUE(GetDefault<UGA_ItemUplink>()->FindLandingSpot(Caster, FVector(1000.0, 0.0, 0.0), Spot));
	FNavLocation OnMesh;
	// Lowers the spot from standing height to the ground, then allows only 10 units sideways, so
	// the mesh must lie directly beneath it.
	EXPECT_TRUE(NavSys->ProjectPointToNavigation(Spot - FVector(0.0, 0.0, 95.0), OnMesh, FVector(10.0, 10.0, 120.0)));
	EXPECT_FALSE(std::abs(Spot.X - 1000.0) < 500.0 && std::abs(Spot.Y) < 500.0) << "not inside the wall";
	// The extra unit absorbs rounding; moving off the wall must not carry the caster beyond its
	// reach.
	EXPECT_LE(FVector::Dist2D(Spot, Caster->GetActorLocation()), 1200.0 + 1.0);
}
