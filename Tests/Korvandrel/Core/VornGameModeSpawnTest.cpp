// Every player's units on the server: the commander with its squad near the team base, the third
// soldier, the commander change with its refund, respawns that follow their times, free spots, trenches.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Framework/PlayerStart.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/Units/VornDroneBase.h"
#include "Korvandrel/Units/VornSquadSoldier.h"
#include "Korvandrel/VornGameSettings.h"

#include <cmath>

// The two starts lie on the diagonal through the origin, far from the map centre. The expected
// positions, facings and distances below are worked out from these coordinates, so moving a start
// changes the numbers in several tests.
class VornGameModeSpawn : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		World->SpawnActor<APlayerStart>(FVector(-5000, -5000, 0))->PlayerStartTag = FName("West");
		World->SpawnActor<APlayerStart>(FVector(5000, 5000, 0))->PlayerStartTag = FName("East");
	}
	// The chosen class has to be on the player state before SpawnCommander, which is given nothing
	// but the player. The player state is returned rather than the unit because a commander can be
	// replaced during a test.
	AVornPlayerState* AddCommanderPlayer(const char* Name, EVornTeam Team, FName Commander = FName("Assault"))
	{
		AVornPlayerState* Player = AddPlayer(Name, Team)->GetVornPlayerState();
		Player->CommanderClass = GameMode->FindCommanderClass(Commander);
		GameMode->SpawnCommander(Player);
		return Player;
	}
	// Height is left out, so units standing at different capsule heights can still be compared by
	// their place on the ground.
	static double Distance2D(const FVector& A, const FVector& B) { return std::hypot(A.X - B.X, A.Y - B.Y); }
};

TEST_F(VornGameModeSpawn, ACommanderStartsAtItsBaseWithItsSquadBehindIt)
{
	AVornPlayerState* Player = AddCommanderPlayer("Ana", EVornTeam::West);
	AVornUnitBase* Commander = Player->GetCommander();
	ASSERT_NE(Commander, nullptr);
	EXPECT_TRUE(Cast<AVornCommanderAssault>(Commander));
	const FVector Location = Commander->GetActorLocation();
	// The commander may stand up to 200 units from the start on each axis; the extra half unit
	// absorbs rounding.
	EXPECT_LE(std::abs(Location.X + 5000), 200.5);
	EXPECT_LE(std::abs(Location.Y + 5000), 200.5);
	EXPECT_NEAR(Commander->GetActorRotation().Yaw, 45.0, 0.01) << "it faces the map centre";
	EXPECT_EQ(Commander->GetTeam(), EVornTeam::West);
	EXPECT_EQ(Commander->GetOwningPlayerState(), Player);

	const TArray<AVornUnitBase*> Squad = Player->GetSquad();
	// Stops the test on a wrong count, since an empty squad would let the loop below pass without
	// checking anything.
	ASSERT_EQ(static_cast<int32>(Squad.size()), UVornGameSettings::Get()->InitialSquadSize);
	for (AVornUnitBase* Soldier : Squad)
	{
		EXPECT_NEAR(Distance2D(Soldier->GetActorLocation(), Commander->GetActorLocation()), 220.0, 1.0);
		// Behind: away from the centre the commander looks at.
		EXPECT_GT(Distance2D(Soldier->GetActorLocation(), FVector::ZeroVector), Distance2D(Location, FVector::ZeroVector));
		const AVornSquadSoldier* SquadSoldier = Cast<AVornSquadSoldier>(Soldier);
		ASSERT_NE(SquadSoldier, nullptr);
		EXPECT_EQ(SquadSoldier->GetOwningPlayerState(), Player);
	}
	EXPECT_TRUE(Log.Contains("Comandante " + Commander->GetName() + " criado para Ana (giro 45"));

	// A repeated call must leave the first unit in place, which the pointer comparison shows.
	GameMode->SpawnCommander(Player);
	EXPECT_EQ(Player->GetCommander(), Commander) << "a player with a commander gets no second one";

	AVornPlayerState* Nobody = AddPlayer("Sem", EVornTeam::East)->GetVornPlayerState();
	// This player was given no class of its own, so clearing the default leaves nothing to spawn.
	// The call then has to log the reason and leave the commander null.
	GameMode->DefaultCommanderClass = {};
	GameMode->SpawnCommander(Nobody);
	EXPECT_EQ(Nobody->GetCommander(), nullptr);
	EXPECT_TRUE(Log.Contains("Sem classe de Comandante para Sem"));
}

TEST_F(VornGameModeSpawn, TheThirdSoldierComesAtItsLevel)
{
	AVornPlayerState* Player = AddCommanderPlayer("Ana", EVornTeam::West);
	GameMode->TopUpSquad(Player);
	EXPECT_EQ(Player->GetSquad().size(), 2u) << "not before ThirdSoldierLevel";
	// Far more XP than the level should need. The ASSERT on the next line separates a change in
	// the level curve from a fault in topping up.
	Player->AddXP(1.e6f);
	ASSERT_GE(Player->GetPlayerLevel(), UVornGameSettings::Get()->ThirdSoldierLevel);
	GameMode->TopUpSquad(Player);
	ASSERT_EQ(Player->GetSquad().size(), 3u);
	// Dying does not take a soldier out of the squad list. If TopUpSquad counted only the living,
	// it would add a fourth here.
	Player->GetSquad()[0]->Die(nullptr);
	GameMode->TopUpSquad(Player);
	EXPECT_EQ(Player->GetSquad().size(), 3u) << "a dead soldier waiting for its respawn still counts";
}

TEST_F(VornGameModeSpawn, ChangingCommanderRefundsItemsBeforeThePreparationEnds)
{
	AVornPlayerState* Player = AddCommanderPlayer("Ana", EVornTeam::West);
	AVornUnitBase* Old = Player->GetCommander();
	// Kept from before the change, because afterwards the player state names only the new units.
	const TArray<AVornUnitBase*> OldSquad = Player->GetSquad();
	EXPECT_TRUE(GameMode->ChangeCommander(Player, FName("Assault")));
	EXPECT_EQ(Player->GetCommander(), Old) << "the same class with a live commander changes nothing";

	// Three items for three refund rules: a consumable pays for the charges left, a plain item
	// pays its full cost, and one applied on purchase pays nothing.
	UVornItemDefinition* Kit = NewObject<UVornItemDefinition>();
	Kit->Cost = 100;
	Kit->bConsumable = true;
	Kit->MaxCharges = 5;
	UVornItemDefinition* Boots = NewObject<UVornItemDefinition>();
	Boots->Cost = 250;
	UVornItemDefinition* Upgrade = NewObject<UVornItemDefinition>();
	Upgrade->Cost = 400;
	Upgrade->bAppliesOnPurchase = true;
	UVornInventoryComponent* Inventory = Old->GetInventory();
	ASSERT_NE(Inventory, nullptr);
	// Given first so that it takes slot 0, the slot whose charges are used up below.
	ASSERT_TRUE(Inventory->GiveItem(Kit));
	ASSERT_TRUE(Inventory->GiveItem(Boots));
	ASSERT_TRUE(Inventory->GiveItem(Upgrade));
	while (Inventory->GetCharges(0) > 3) Inventory->ConsumeCharge(0);
	ASSERT_EQ(Inventory->GetCharges(0), 3);

	// Read after the items are given, so the difference below holds only what the change of
	// commander pays.
	const int32 GoldBefore = Player->GetGold();
	// With 90 s of preparation, the 10 s that follow put match time at -80, when changing is still
	// allowed.
	GameState->StartMatchClock(90.f);
	Advance(10.0);
	ASSERT_TRUE(GameMode->ChangeCommander(Player, FName("Sniper")));
	EXPECT_TRUE(Cast<AVornCommanderSniper>(Player->GetCommander()));
	EXPECT_FALSE(IsValid(Old));
	for (AVornUnitBase* Soldier : OldSquad) EXPECT_FALSE(IsValid(Soldier));
	EXPECT_EQ(Player->GetSquad().size(), 2u);
	// 3 of 5 charges of 100 and the boots; the upgrade stays applied and is not paid back.
	EXPECT_EQ(Player->GetGold() - GoldBefore, 60 + 250);
	EXPECT_TRUE(Log.Contains("Ana trocou de Comandante: 310 de ouro dos itens e"));
	EXPECT_TRUE(Log.Contains("Ana trocou para o Comandante Sniper"));

	// Both calls come while changing is still open, so the refusal is due to the unknown name and
	// the null player, not to the clock.
	EXPECT_FALSE(GameMode->ChangeCommander(Player, FName("Nobody")));
	EXPECT_FALSE(GameMode->ChangeCommander(nullptr, FName("Medic")));
	// 10 + 80 s reach match time 0 exactly, the first moment at which the change is refused.
	Advance(80.0);
	AVornUnitBase* Sniper = Player->GetCommander();
	EXPECT_FALSE(GameMode->ChangeCommander(Player, FName("Medic"))) << "not from match time 0";
	EXPECT_EQ(Player->GetCommander(), Sniper);
}

TEST_F(VornGameModeSpawn, CommanderRespawnFollowsItsTime)
{
	AVornPlayerState* Player = AddCommanderPlayer("Ana", EVornTeam::West);
	AVornUnitBase* Commander = Player->GetCommander();
	// Moved far from the base, so that coming back near the West start can't be confused with
	// reviving on the spot.
	Commander->SetActorLocation(FVector(0, 0, 100));
	Commander->Die(nullptr);
	ASSERT_TRUE(Commander->bIsDead);
	// RespawnServerTime is the deadline and the timer only decides when to look at it. Death is at
	// second 0 with the deadline at 5; at second 2 it moves to 10. At 5.5 the timer has run out
	// but the commander must still be dead, and at 10.5 it is alive and the deadline is back to 0.
	Player->RespawnServerTime = static_cast<float>(Now()) + 5.f;
	GameMode->ArmRespawnTimer(Player, 5.f);
	Advance(2.0);
	Player->RespawnServerTime += 5.f; // moved after the timer was armed
	Advance(3.5);
	EXPECT_TRUE(Commander->bIsDead);
	Advance(5.0);
	EXPECT_FALSE(Commander->bIsDead);
	EXPECT_EQ(Player->RespawnServerTime, 0.f);
	EXPECT_LT(Distance2D(Commander->GetActorLocation(), FVector(-5000, -5000, 0)), 400.0);

	// Revived meanwhile by other means: the timer leaves it where it is.
	Commander->Die(nullptr);
	// The timer runs out within the 2 s advanced below, but finds a living commander. Had it
	// respawned the unit anyway, X would be near -5000 instead of 100.
	GameMode->ArmRespawnTimer(Player, 1.f);
	Commander->Revive(FVector(100, 100, 0), 0.5f);
	Advance(2.0);
	EXPECT_EQ(Commander->GetActorLocation().X, 100.0);
}

TEST_F(VornGameModeSpawn, DeadSoldiersComeBackBesideTheirCommander)
{
	AVornPlayerState* Player = AddCommanderPlayer("Ana", EVornTeam::West);
	AVornUnitBase* Soldier = Player->GetSquad()[0];
	// About 9,900 units from the commander, so the check for a place beside it below can't pass if
	// the soldier revives where it fell.
	Soldier->SetActorLocation(FVector(2000, 2000, 0));
	Soldier->Die(nullptr);
	GameMode->ScheduleSoldierRespawn(Soldier);
	const float Seconds = UVornGameSettings::Get()->SoldierRespawnSeconds;
	EXPECT_FLOAT_EQ(Cast<AVornSquadSoldier>(Soldier)->RespawnServerTime, static_cast<float>(Now()) + Seconds);
	// One second before the deadline, then half a second after it, so the respawn is pinned
	// between the two.
	Advance(Seconds - 1.0);
	EXPECT_TRUE(Soldier->bIsDead);
	Advance(1.5);
	EXPECT_FALSE(Soldier->bIsDead);
	EXPECT_LT(Distance2D(Soldier->GetActorLocation(), Player->GetCommander()->GetActorLocation()), 2 * 150.0 + 1.0);
	EXPECT_EQ(Cast<AVornSquadSoldier>(Soldier)->RespawnServerTime, 0.f);
}

TEST_F(VornGameModeSpawn, FreeSpotsAvoidWhatStandsThere)
{
	// Drones: a point 120 aside on the first free ring point.
	const FVector Wanted(0, 0, 400);
	// The drone occupies the exact point asked for later. The query at X 500 is clear of it and
	// gets its own point back unchanged.
	SpawnUnit(EVornTeam::West, EVornUnitKind::Drone, Wanted, nullptr, {}, ADroneBase::StaticClass());
	EXPECT_EQ(GameMode->FindFreeDroneSpot(nullptr, FVector(500, 0, 400)), FVector(500, 0, 400));
	const FVector Aside = GameMode->FindFreeDroneSpot(nullptr, Wanted);
	EXPECT_NEAR(Distance2D(Aside, Wanted), 120.0, 0.01);
	// Same X and Y as the drone but 300 higher, so the search has to take height into account.
	EXPECT_EQ(GameMode->FindFreeDroneSpot(nullptr, FVector(0, 0, 700)), FVector(0, 0, 700)) << "far above is free";

	// Standing units: the centre when clear, else a ring point at the spacing, else the point beside.
	const FVector Centre(3000, 0, 0);
	const FVector Free = GameMode->FindRespawnSpot(nullptr, Centre, 160.f);
	EXPECT_NEAR(Distance2D(Free, Centre), 0.0, 0.01);
	EXPECT_NEAR(Free.Z, 95.0, 0.01) << "capsule centre: ground + half height + 5";
	// Raised by 90 so that the unit stands on the ground at the centre and blocks it. The next
	// search then goes out to the ring, whose radius is the 160 passed in.
	SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, Centre + FVector(0, 0, 90));
	const FVector Ring = GameMode->FindRespawnSpot(nullptr, Centre, 160.f);
	EXPECT_NEAR(Distance2D(Ring, Centre), 160.0, 0.01);
}

TEST_F(VornGameModeSpawn, ATeamKeepsTwelveUnfortifiedTrenchSegments)
{
	// One more than a team may keep. Segments are made in index order, so index 0 is the oldest
	// and the one that has to go.
	TArray<AVornTrenchSegment*> Segments;
	for (int32 I = 0; I < 13; ++I)
		Segments.push_back(AVornGameMode::SpawnTrenchSegment(World, EVornTeam::West, FVector(I * 300.0, 0, 0), FRotator::ZeroRotator, 1.f, 0.f));
	// The limit is counted for each team. If East's segment counted against West, Segments[1]
	// would be gone as well.
	AVornGameMode::SpawnTrenchSegment(World, EVornTeam::East, FVector(0, 3000, 0), FRotator::ZeroRotator, 1.f, 0.f);
	EXPECT_FALSE(IsValid(Segments[0])) << "the oldest goes first";
	for (int32 I = 1; I < 13; ++I) EXPECT_TRUE(IsValid(Segments[I]));
	// The segment was asked for at height 0 and stands 60 above it.
	EXPECT_EQ(Segments[12]->GetActorLocation().Z, 60.0);
	EXPECT_EQ(Segments[12]->GetBuilderTeam(), EVornTeam::West);
}
