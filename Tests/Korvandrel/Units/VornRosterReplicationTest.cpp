// The roster's replicated state over the loopback network: the command post's shield stage, the bunker's
// manned gun and its gunner, a turret's focus and a kamikaze's strike reach the clients through the real
// replication path, and each client presents them from what it received.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornBunkerGunner.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Economy/VornShopCatalog.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	constexpr int32 WestClient = 0;

	// Built by a function because the fixture's Session member takes its settings in its
	// initializer. One client is enough here, and WestClient, index 0, is that client.
	FVornNetSessionSettings RosterSession()
	{
		FVornNetSessionSettings Settings;
		Settings.GameModeClass = AVornGameMode::StaticClass();
		Settings.NumClients = 1;
		return Settings;
	}
}

// Tests change units in the server world, let Session.TickUntil run until the client's copy shows
// the change, then check what the client derives from it. A wait that runs out fails the test
// through its ASSERT.
class VornRosterReplication : public testing::Test
{
protected:
	// A failed ASSERT here makes gtest skip the test body, so no test runs without a session or a
	// player state. The team is set on the server before any unit spawns, and the tick gives it
	// time to travel.
	void SetUp() override
	{
		ASSERT_TRUE(Session.IsReady());
		APlayerController* Controller = Session.GetServerController(WestClient);
		AVornPlayerState* Player = Controller ? Controller->GetPlayerState<AVornPlayerState>() : nullptr;
		ASSERT_NE(Player, nullptr);
		Player->SetTeam(EVornTeam::West);
		Session.Tick(0.25f);
	}

	// Spawning is deferred so that tier, team and life start are already set when FinishSpawning
	// completes the unit. Tier counts for structures alone; the default 0 leaves the class's own
	// tier in place.
	template <class T> T* Spawn(EVornTeam Team, const FVector& Location, int32 Tier = 0)
	{
		const FTransform Transform(FRotator::ZeroRotator, Location);
		T* Unit = Session.GetServerWorld()->SpawnActorDeferred<T>(T::StaticClass(), Transform, nullptr, nullptr,
			ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		if (AVornStructure* Structure = Cast<AVornStructure>(Unit); Structure && Tier > 0) Structure->Tier = Tier;
		Unit->SetTeam(Team);
		Unit->MarkLifeStart();
		Unit->FinishSpawning(Transform);
		// Units of opposing teams stand close together in these tests, so auto attack is off to
		// keep them from changing each other's state unasked.
		Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	}

	// Looked up afresh at each call. The result may be null until the copy exists, so tests wait
	// for it before they dereference it.
	template <class T> T* Client(const T* Server) const { return Session.FindClientActor<T>(WestClient, Server); }

	// Goes through ReceiveDamage instead of destroying the actor, so the effects of a real death
	// follow. The blow has no source.
	static void Kill(AVornUnitBase* Unit)
	{
		FVornDamageInfo Blow;
		Blow.Amount = 1e6f;
		Blow.Type = EVornDamageType::Pure;
		Unit->ReceiveDamage(Blow);
	}

	// gtest builds a new fixture for each test, so no units or connections carry over from one
	// test to the next.
	FVornNetSession Session{RosterSession()};
};

TEST_F(VornRosterReplication, ShieldStageReachesTheClientAsItsBunkersFall)
{
	AVornAncient* Post = Spawn<AVornAncient>(EVornTeam::East, FVector(0, 0, 0));
	AVornStructure* First = Spawn<AVornStructure>(EVornTeam::East, FVector(1500, 0, 0), 4);
	AVornStructure* Second = Spawn<AVornStructure>(EVornTeam::East, FVector(-1500, 0, 0), 4);
	// Two living tier 4 bunkers give stage 2; each death takes one off, so the client should see
	// 2, 1, 0 and lose invulnerability at 0.
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Post) && Client(Post)->ShieldStage == 2; }, 3.f));
	EXPECT_TRUE(Client(Post)->IsInvulnerable(FVornDamageInfo()));
	Kill(First);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Post)->ShieldStage == 1; }, 3.f));
	Kill(Second);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Post)->ShieldStage == 0; }, 3.f));
	EXPECT_FALSE(Client(Post)->IsInvulnerable(FVornDamageInfo()));
}

TEST_F(VornRosterReplication, ClientFollowsTheMannedGunAndKnowsItsGunner)
{
	AVornStructure* Bunker = Spawn<AVornStructure>(EVornTeam::West, FVector(0, 0, 0));
	// The bunker brings its own gunner when it spawns; the test adds none.
	AVornBunkerGunner* Gunner = Bunker->Gunner.Get();
	ASSERT_NE(Gunner, nullptr);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Bunker) && Client(Gunner) && Client(Bunker)->bGunManned; }, 3.f));
	// Waited for separately, since the link may arrive after the flag. It must point to the
	// client's own bunker, as server actors live in another world.
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Gunner)->Bunker.Get() == Client(Bunker); }, 2.f));
	EXPECT_EQ(Client(Bunker)->Gunner.Get(), Client(Gunner)) << "the client's bunker registered its gunner";
	EXPECT_TRUE(Client(Bunker)->CanAttack());
	Kill(Gunner);
	ASSERT_TRUE(Session.TickUntil([&] { return !Client(Bunker)->bGunManned; }, 3.f));
	EXPECT_FALSE(Client(Bunker)->CanAttack());
}

TEST_F(VornRosterReplication, TurretFocusAndKamikazeStrikeReachTheClient)
{
	AVornTurret* Turret = Spawn<AVornTurret>(EVornTeam::West, FVector(0, 0, 0));
	AVornUnitBase* Enemy = Spawn<AVornUnitBase>(EVornTeam::East, FVector(300, 0, 0));
	Enemy->UnitKind = EVornUnitKind::LaneCreep;
	// Keeps the enemy in place, so the strike point checked below has a steady position to match.
	Enemy->GetCharacterMovement()->DisableMovement();
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Turret) && Client(Enemy); }, 3.f));
	Turret->SetFocusedTarget(Enemy, 8.f);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Turret)->FocusedTarget.Get() == Client(Enemy); }, 2.f));
	EXPECT_EQ(Client(Turret)->GetShotFX(Client(Enemy)), EVornShotFX::TurretFocus);

	AVornKamikazeDrone* Drone = Spawn<AVornKamikazeDrone>(EVornTeam::West, FVector(-3000, 0, 300));
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Drone) != nullptr; }, 2.f));
	// The fixed point passed is the origin while Enemy stands at X 300, so an indicator near X 300
	// shows that the client follows the locked unit. The 250 comes back as the indicator's radius.
	Drone->LaunchAt(Turret, Enemy, FVector::ZeroVector, 50.f, 250.f, 0.f);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Drone) && Client(Drone)->Flight.bLaunched; }, 2.f));
	FVector Point;
	float Radius = 0.f;
	float Progress = 0.f;
	ASSERT_TRUE(Client(Drone)->GetStrikeIndicator(Point, Radius, Progress));
	EXPECT_FLOAT_EQ(Radius, 250.f);
	EXPECT_NEAR(Point.X, Client(Enemy)->GetActorLocation().X, 1.0) << "the strike point follows the locked unit";
	EXPECT_GT(Client(Drone)->GetTimeToImpact(), 0.f);
	// Taken before the blast, because a lookup through Drone afterwards would use a server actor
	// that may be gone. The weak pointer simply turns invalid with the client's copy.
	const TWeakObjectPtr<AVornKamikazeDrone> ClientDrone(Client(Drone));
	ASSERT_TRUE(Session.TickUntil([&] { return !ClientDrone.IsValid(); }, 5.f)) << "the client's copy goes with the blast";
}

TEST_F(VornRosterReplication, CourierStateAndCargoReachTheClient)
{
	const UVornShopCatalog* Catalog = Cast<UVornShopCatalog>(
		FSoftObjectLoader::Load(UVornGameSettings::Get()->ShopCatalog, UVornShopCatalog::StaticClass()));
	ASSERT_NE(Catalog, nullptr);
	ASSERT_GE(Catalog->Items.size(), 2u);
	AVornCourierDrone* Courier = Spawn<AVornCourierDrone>(EVornTeam::West, FVector(0, 0, 300));
	Courier->bHoldAltitude = false;
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Courier) != nullptr; }, 2.f));
	// Both arrays list the items in the same order, so index 0 means the same item in each, as the
	// check on the client's first cargo entry expects.
	Courier->Cargo = {Catalog->Items[0], Catalog->Items[1]};
	Courier->CargoItemIds = {Catalog->Items[0]->ItemId, Catalog->Items[1]->ItemId};
	Courier->SetManualControl();
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Courier)->GetCargo().size() == 2u; }, 2.f));
	EXPECT_EQ(Client(Courier)->GetCourierState(), EVornCourierState::Manual);
	EXPECT_EQ(Client(Courier)->GetCargo()[0]->ItemId, Catalog->Items[0]->ItemId);
	// One call has two effects on the client: the cargo empties and the state goes from Manual to
	// Idle.
	Courier->ReturnCargoToStash();
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Courier)->GetCargo().empty(); }, 2.f));
	EXPECT_EQ(Client(Courier)->GetCourierState(), EVornCourierState::Idle);
}
