// The three kinds of shop: who they serve, what they sell, their range, the fountain and their looks.
#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Collision/BoxComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/VornGameSettings.h"
#include "VornEconomyTestWorld.h"

namespace
{
	// Runs the fixture's Main, Side and Secret shops through their questions (which team, which
	// item, what range) and through the static searches that combine them over the world's actors.
	// The fountain tests call ApplyFountain directly with a time step instead of waiting for
	// ticks, so each heal can be worked out exactly. Shops added by a test are destroyed at its
	// end, because the searches look at the actors in the world.
	class VornShopTest : public FVornEconomyTestWorld
	{
	};
}

TEST_F(VornShopTest, ServiceAndSalesFollowTheKindOfShop)
{
	struct FCase
	{
		EVornShopType Shop;
		EVornTeam Team;
		const char* ItemId;
		bool bServes;
		bool bSells;
	};
	// Serving and selling are answered separately: Sells takes no team, so the Main shop still
	// sells b in the East row although it does not serve East. Side and Secret shops serve both
	// teams.
	const FCase Cases[] = {
		{EVornShopType::Main, EVornTeam::West, "b", true, true},
		{EVornShopType::Main, EVornTeam::East, "b", false, true},
		{EVornShopType::Main, EVornTeam::West, "secret", true, false},
		{EVornShopType::Main, EVornTeam::West, "prize", true, false},
		{EVornShopType::Side, EVornTeam::East, "side", true, true},
		{EVornShopType::Side, EVornTeam::West, "b", true, false},
		{EVornShopType::Secret, EVornTeam::East, "secret", true, true},
		{EVornShopType::Secret, EVornTeam::West, "side", true, false},
	};
	for (const FCase& C : Cases)
	{
		const AVornShop* Shop = C.Shop == EVornShopType::Main ? MainShop : C.Shop == EVornShopType::Side ? SideShop : SecretShop;
		SCOPED_TRACE(Printf("%s %s %s", Shop->GetName().c_str(), EnumToString(C.Team).c_str(), C.ItemId));
		EXPECT_EQ(Shop->ServesTeam(C.Team), C.bServes);
		EXPECT_EQ(Shop->Sells(Item(C.ItemId)), C.bSells);
	}
	EXPECT_FALSE(MainShop->Sells(nullptr));
	EXPECT_TRUE(MainShop->IsInRange(FVector(900.0, 0.0, 5000.0))) << "exactly the radius, any height";
	// The range is a circle on the ground, not a square: 636.4 on both axes is about 900.006 away,
	// just past the radius of 900.
	EXPECT_FALSE(MainShop->IsInRange(FVector(636.4, 636.4, 0.0)));
	EXPECT_EQ(AVornShop::FindMainShop(World, EVornTeam::West), MainShop);
	EXPECT_EQ(AVornShop::FindMainShop(World, EVornTeam::East), nullptr);
	AVornShop* Second = SpawnShop(EVornShopType::Main, EVornTeam::West, FVector(500.0, 0.0, 0.0));
	EXPECT_EQ(AVornShop::FindMainShop(World, EVornTeam::West), MainShop) << "the first in actor order";
	// The point lies 100 from Second and 400 from MainShop, so the result is the first serving
	// shop in range, not the nearest.
	EXPECT_EQ(AVornShop::FindServingShopInRange(World, FVector(400.0, 0.0, 0.0), EVornTeam::West), MainShop);
	EXPECT_EQ(AVornShop::FindShopForPurchase(World, SecretShopAt, EVornTeam::East, Item("secret")), SecretShop);
	Second->Destroy();
}

TEST_F(VornShopTest, TheMainShopHealsItsTeamAndRefillsGrenades)
{
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(300.0, 0.0, 0.0));
	// Each of these four breaks one condition of the fountain: the wrong team, 1200 away with a
	// radius of 900, dead, or a structure.
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(0.0, 300.0, 0.0));
	AVornUnitBase* Far = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0.0, 1200.0, 0.0));
	AVornUnitBase* Dead = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(-300.0, 0.0, 0.0));
	AVornUnitBase* Post = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(0.0, -400.0, 0.0));
	AVornCommander* Commander = Cast<AVornCommander>(
		FVornTestWorld::SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(200.0, 200.0, 90.0), nullptr, {}, AVornCommander::StaticClass()));
	ASSERT_NE(Commander, nullptr);
	for (AVornUnitBase* Unit : {Soldier, Enemy, Far, Dead, Post}) Unit->ReceiveDamage(FVornDamageInfo{.Amount = 60.f, .Type = EVornDamageType::Pure});
	// Set directly after the damage, so this unit has the same health as the others and only the
	// flag can keep it from being healed.
	Dead->bIsDead = true;
	const float Hurt = Soldier->GetHealth();
	// A charge is spent first to leave room for the refill.
	ASSERT_TRUE(Commander->ConsumeGrenadeCharge());
	const int32 Charges = Commander->GetGrenadeCharges();

	MainShop->ApplyFountain(0.5f);
	// The rate is 4% of maximum health per second, so half a second gives 2%, capped at the
	// maximum.
	EXPECT_FLOAT_EQ(Soldier->GetHealth(), std::min(Soldier->GetMaxHealth(), Hurt + Soldier->GetMaxHealth() * 0.04f * 0.5f));
	for (AVornUnitBase* Unit : {Enemy, Far, Dead, Post}) EXPECT_FLOAT_EQ(Unit->GetHealth(), Hurt) << Unit->GetName();
	EXPECT_EQ(Commander->GetGrenadeCharges(), Charges + 1);
	EXPECT_TRUE(MainShop->IsActorTickEnabled());
	EXPECT_FALSE(SideShop->IsActorTickEnabled()) << "only a server's main shop ticks";
}

TEST_F(VornShopTest, TheFountainHealsTwentyOfAThousandEveryHalfSecond)
{
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(300.0, 0.0, 0.0));
	Soldier->GetAbilitySystemComponent()->SetNumericAttributeBase(UVornAttributeSet::GetMaxHealthAttribute(), 1000.f);
	Soldier->GetAbilitySystemComponent()->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), 500.f);
	// 1000 * 0.04 * 0.5 = 20, far enough below the maximum that the cap plays no part.
	MainShop->ApplyFountain(0.5f);
	EXPECT_FLOAT_EQ(Soldier->GetHealth(), 520.f);
}

TEST_F(VornShopTest, EachKindBuildsItsBoxAndRingColour)
{
	struct FCase
	{
		EVornShopType Type;
		EVornTeam Team;
		FVector Extent;
		FLinearColor Ring;
	};
	// The Main ring is computed, a base plus 0.8 of a second colour, which comes to 0.46, 0.74,
	// 0.86 for West.
	const FCase Cases[] = {
		{EVornShopType::Main, EVornTeam::West, FVector(167.0, 126.0, 120.0), FLinearColor(0.3f + 0.8f * 0.2f, 0.3f + 0.8f * 0.55f, 0.1f + 0.8f * 0.95f, 1.8f)},
		{EVornShopType::Side, EVornTeam::None, FVector(131.0, 84.0, 120.0), FLinearColor(0.95f, 0.8f, 0.2f, 1.f)},
		{EVornShopType::Secret, EVornTeam::None, FVector(187.0, 71.0, 120.0), FLinearColor(0.6f, 0.2f, 0.9f, 1.f)},
	};
	for (const FCase& C : Cases)
	{
		AVornShop* Shop = SpawnShop(C.Type, C.Team, FVector(0.0, -3000.0, 0.0));
		EXPECT_EQ(Shop->Blocker->GetUnscaledBoxExtent(), C.Extent);
		EXPECT_NEAR(Shop->RingColor.R, C.Ring.R, 1e-5);
		EXPECT_NEAR(Shop->RingColor.G, C.Ring.G, 1e-5);
		EXPECT_NEAR(Shop->RingColor.B, C.Ring.B, 1e-5);
		EXPECT_NEAR(Shop->RingColor.A, C.Ring.A, 1e-5);
		Shop->Destroy();
	}
	EXPECT_FALSE(Log.Contains("loja sem a caixa de colisao")) << "every spawned shop builds its box";
}
