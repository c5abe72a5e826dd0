// Units over the loopback network with fog of war on: what a side's client receives is what that side
// sees, deaths arrive with their blow and their look, a late joiner finds a corpse at rest, and a client
// cannot play the server.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <cmath>

namespace
{
	constexpr int32 WestClient = 0;
	constexpr int32 EastClient = 1;
	// Short, so that a unit that leaves sight is gone from a client soon.
	constexpr float RelevantTimeout = 1.f;
	// The default day sight of a unit.
	constexpr double Sight = 1800.0;

	FVornNetSessionSettings MatchSession()
	{
		FVornNetSessionSettings Settings;
		Settings.GameModeClass = AVornGameMode::StaticClass();
		Settings.NumClients = 2;
		Settings.RelevantTimeout = RelevantTimeout;
		return Settings;
	}
}

class VornUnitReplication : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(UVornGameSettings::Get()->bFogOfWarEnabled) << "the shipped settings play with fog of war";
		ASSERT_TRUE(Session.IsReady());
		JoinTeam(WestClient, EVornTeam::West);
		JoinTeam(EastClient, EVornTeam::East);
	}

	void TearDown() override
	{
		if (bSettingsChanged) UVornGameSettings::StaticClass()->ResetDefaultObject();
	}

	void JoinTeam(int32 Client, EVornTeam Team)
	{
		AVornPlayerState* Player = ServerPlayer(Client);
		ASSERT_NE(Player, nullptr);
		Player->Team = Team;
		ASSERT_TRUE(Session.TickUntil(
			[&] {
				const APlayerController* Controller = Session.GetClientController(Client);
				const AVornPlayerState* Mine = Controller ? Controller->GetPlayerState<AVornPlayerState>() : nullptr;
				return Mine && Mine->GetTeam() == Team;
			},
			2.f));
	}

	AVornPlayerState* ServerPlayer(int32 Client) const
	{
		APlayerController* Controller = Session.GetServerController(Client);
		return Controller ? Controller->GetPlayerState<AVornPlayerState>() : nullptr;
	}

	// The way the game mode spawns units; they only fight when a test makes them.
	AVornUnitBase* Spawn(EVornTeam Team, EVornUnitKind Kind, const FVector& Location, bool bAlwaysRelevant = false)
	{
		const FTransform Transform(FRotator::ZeroRotator, Location);
		AVornUnitBase* Unit = Session.GetServerWorld()->SpawnActorDeferred<AVornUnitBase>(
			AVornUnitBase::StaticClass(), Transform, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		Unit->UnitKind = Kind;
		Unit->bAlwaysRelevant = bAlwaysRelevant;
		Unit->Stats.HealthRegen = 0.f;
		Unit->SetTeam(Team);
		Unit->MarkLifeStart();
		Unit->FinishSpawning(Transform);
		Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	}

	AVornUnitBase* Client(int32 Index, const AVornUnitBase* Server) const { return Session.FindClientActor<AVornUnitBase>(Index, Server); }
	UVornTracerSubsystem* ClientEffects(int32 Index) const { return UVornTracerSubsystem::Get(Session.GetClientWorld(Index)); }

	static void MoveTo(AVornUnitBase* Unit, double X, double Y = 0.0)
	{
		Unit->SetActorLocation(FVector(X, Y, Unit->GetActorLocation().Z));
	}

	static void Kill(AVornUnitBase* Victim, AVornUnitBase* Source)
	{
		FVornDamageInfo Info;
		Info.Amount = 1e6f;
		Info.Type = EVornDamageType::Bullet;
		Info.Source = Source;
		Info.bCritical = true;
		Victim->ReceiveDamage(Info);
	}

	UVornGameSettings* Settings()
	{
		bSettingsChanged = true;
		return GetMutableDefault<UVornGameSettings>();
	}

	FVornNetSession Session{MatchSession()};
	bool bSettingsChanged = false;
};

TEST_F(VornUnitReplication, EachSideReceivesWhatItSees)
{
	AVornUnitBase* Scout = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0));
	// Far beyond any distance rule: a side always has its own units and every building.
	AVornUnitBase* FarAlly = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(-40000, 0, 0));
	AVornUnitBase* Bunker = Spawn(EVornTeam::East, EVornUnitKind::Structure, FVector(40000, 0, 0));
	AVornUnitBase* Runner = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(4000, 0, 0));
	Session.Tick(1.f);

	EXPECT_NE(Client(WestClient, Scout), nullptr);
	EXPECT_NE(Client(WestClient, FarAlly), nullptr);
	EXPECT_NE(Client(WestClient, Bunker), nullptr) << "an enemy building is known unseen";
	EXPECT_EQ(Client(WestClient, Runner), nullptr) << "an enemy out of sight is not sent";
	EXPECT_NE(Client(EastClient, Runner), nullptr);
	EXPECT_NE(Client(EastClient, Bunker), nullptr);
	EXPECT_EQ(Client(EastClient, Scout), nullptr);
	EXPECT_EQ(Client(EastClient, FarAlly), nullptr);

	// The runner walks toward the scout: West receives it once it is inside the scout's sight, and the
	// runner's own sight shows the scout to East at the same distance.
	double ArrivedAt = 0.0;
	for (double X = 3000.0; X >= 1000.0; X -= 50.0)
	{
		MoveTo(Runner, X);
		Session.Tick(0.05f);
		if (Client(WestClient, Runner))
		{
			ArrivedAt = X;
			break;
		}
	}
	EXPECT_LE(ArrivedAt, Sight);
	EXPECT_GE(ArrivedAt, Sight - 200.0) << "one net update late at most";
	ASSERT_TRUE(Session.TickUntil([&] { return Client(EastClient, Scout) != nullptr; }, 0.5f));

	// And walks away: the copy outlives its sight by the relevancy timeout, then goes.
	double LeftSightTime = -1.0;
	for (double X = ArrivedAt; X <= 3000.0 && Client(WestClient, Runner); X += 50.0)
	{
		MoveTo(Runner, X);
		if (LeftSightTime < 0.0 && X > Sight) LeftSightTime = Session.GetTime();
		Session.Tick(0.05f);
	}
	ASSERT_TRUE(Session.TickUntil([&] { return Client(WestClient, Runner) == nullptr; }, 3.f));
	const double Outlived = Session.GetTime() - LeftSightTime;
	EXPECT_GE(Outlived, RelevantTimeout - 0.1);
	EXPECT_LE(Outlived, RelevantTimeout + 0.5);
	EXPECT_NE(Client(WestClient, Scout), nullptr);
	EXPECT_NE(Client(WestClient, Bunker), nullptr) << "the building stays";
	EXPECT_NE(Client(WestClient, FarAlly), nullptr);
}

TEST_F(VornUnitReplication, ClientHidesEnemiesItsSideDoesNotSee)
{
	AVornUnitBase* Scout = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0));
	AVornUnitBase* Bunker = Spawn(EVornTeam::East, EVornUnitKind::Structure, FVector(9000, 0, 0));
	// Always relevant, so the client has a copy even where its side cannot see it.
	AVornUnitBase* Drone = Spawn(EVornTeam::East, EVornUnitKind::Drone, FVector(5000, 0, 0), true);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(WestClient, Drone) && Client(WestClient, Bunker) && Client(WestClient, Scout); }, 2.f));
	Session.Tick(0.5f);

	AVornUnitBase* West = Client(WestClient, Drone);
	AVornUnitBase* East = Client(EastClient, Drone);
	EXPECT_TRUE(West->bHiddenByFog);
	EXPECT_TRUE(West->IsHidden());
	EXPECT_FALSE(West->IsVisibleToLocalPlayer());
	EXPECT_FALSE(East->bHiddenByFog) << "its own side sees it";
	EXPECT_FALSE(Client(WestClient, Bunker)->bHiddenByFog);
	EXPECT_FALSE(Client(WestClient, Scout)->bHiddenByFog);
	EXPECT_TRUE(Client(EastClient, Scout) == nullptr || Client(EastClient, Scout)->bHiddenByFog);

	// Into the scout's sight and out again: the client follows within a vision check of the move.
	MoveTo(Drone, 1000.0);
	ASSERT_TRUE(Session.TickUntil([&] { return !West->bHiddenByFog; }, 0.6f));
	EXPECT_FALSE(West->IsHidden());
	MoveTo(Drone, 5000.0);
	ASSERT_TRUE(Session.TickUntil([&] { return West->bHiddenByFog; }, 0.6f));
	EXPECT_TRUE(West->IsHidden());

	// The scout's sight goes with its death.
	MoveTo(Drone, 1000.0);
	ASSERT_TRUE(Session.TickUntil([&] { return !West->bHiddenByFog; }, 0.6f));
	Kill(Scout, nullptr);
	ASSERT_TRUE(Session.TickUntil([&] { return West->bHiddenByFog; }, 0.6f));

	// Without fog of war nothing is hidden.
	Settings()->bFogOfWarEnabled = false;
	ASSERT_TRUE(Session.TickUntil([&] { return !West->bHiddenByFog; }, 0.6f));
	EXPECT_FALSE(West->IsHidden());
}

TEST_F(VornUnitReplication, DeathArrivesWithItsBlowAndLook)
{
	AVornUnitBase* Victim = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0));
	AVornUnitBase* Hidden = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 300, 0));
	AVornUnitBase* Shooter = Spawn(EVornTeam::East, EVornUnitKind::Commander, FVector(1000, 0, 0));
	// Beyond West's sight.
	AVornUnitBase* Sniper = Spawn(EVornTeam::East, EVornUnitKind::Commander, FVector(4000, 0, 0));
	Shooter->SetOwningPlayerState(ServerPlayer(EastClient));
	ASSERT_TRUE(Session.TickUntil([&] { return Client(WestClient, Victim) && Client(WestClient, Hidden) && Client(WestClient, Shooter); }, 2.f));
	ASSERT_EQ(Client(WestClient, Sniper), nullptr);
	UVornTracerSubsystem* Effects = ClientEffects(WestClient);
	ASSERT_NE(Effects, nullptr);
	Effects->ClearRecords();

	// The combat broadcasts of a visible shooter reach the client; those of an unseen one do not.
	Shooter->SendAttackWindupFX(Victim);
	Shooter->MulticastAttackFX(FVector(1000, 0, 40), FVector(0, 0, 40), Victim, 0, EVornShotFX::Normal);
	Shooter->ShowTimedBadge(EVornUnitBadge::CoordinatedAssault, 3.f);
	Sniper->MulticastAttackFX(FVector(4000, 0, 40), FVector(0, 300, 40), Hidden, 0, EVornShotFX::Normal);
	Session.Tick(0.5f);
	AVornUnitBase* ClientShooter = Client(WestClient, Shooter);
	AVornUnitBase* ClientVictim = Client(WestClient, Victim);
	EXPECT_EQ(ClientShooter->AimTarget.Get(), ClientVictim);
	EXPECT_GT(ClientShooter->WindupFXTime, 0.f);
	EXPECT_EQ(ClientShooter->Badge, EVornUnitBadge::CoordinatedAssault);
	EXPECT_FLOAT_EQ(ClientShooter->BadgeSeconds, 3.f);
	EXPECT_EQ(Effects->CountRecords("Tracer"), 1) << "only the visible shooter's shot";
	EXPECT_GT(ClientVictim->LastShotTime, 0.f);
	EXPECT_LT(Client(WestClient, Hidden)->LastShotTime, 0.f);

	// A kill by the visible shooter.
	Kill(Victim, Shooter);
	ASSERT_TRUE(Victim->bIsDead);
	ASSERT_TRUE(Session.TickUntil([&] { return ClientVictim->bIsDead; }, 1.f));
	Session.Tick(0.2f);
	const FVornDeathBlow& Blow = ClientVictim->DeathBlow;
	EXPECT_TRUE(Blow.bValid);
	EXPECT_NEAR(Blow.Origin.X, 1000.0, 1.0) << "the blow came from the shooter";
	EXPECT_NEAR(Blow.Origin.Y, 0.0, 1.0);
	EXPECT_EQ(Blow.Type, EVornDamageType::Bullet);
	EXPECT_TRUE(Blow.bCritical);
	EXPECT_TRUE(Blow.bByCommander);
	EXPECT_EQ(Blow.SourceSlot, -1);
	EXPECT_EQ(Blow.KillerPlayer.Get(), Client(WestClient, Shooter)->GetOwningPlayerState());
	EXPECT_NE(Blow.KillerPlayer.Get(), nullptr);
	EXPECT_FLOAT_EQ(ClientVictim->DeathServerTime, Victim->DeathServerTime);
	EXPECT_NEAR(ClientVictim->DeathServerTime, AVornGameState::GetServerTime(Session.GetServerWorld()) - 0.2, 0.2);
	// The client refreshed the life-state look itself: the placeholder lies flat and the death sounds.
	EXPECT_EQ(ClientVictim->PlaceholderMesh->GetRelativeScale3D(), FVector(1.2, 1.2, 0.15));
	EXPECT_EQ(Effects->CountRecords("SoundDeath"), 1);
	EXPECT_FLOAT_EQ(ClientVictim->DeathAgeAtBeginPlay, 0.f) << "it was alive when it arrived";

	// A kill from the fog does not give the shooter's place away.
	Kill(Hidden, Sniper);
	AVornUnitBase* ClientHidden = Client(WestClient, Hidden);
	ASSERT_TRUE(Session.TickUntil([&] { return ClientHidden->bIsDead; }, 1.f));
	Session.Tick(0.2f);
	EXPECT_TRUE(ClientHidden->DeathBlow.bValid);
	EXPECT_NEAR(ClientHidden->DeathBlow.Origin.X, 0.0, 1.0);
	EXPECT_NEAR(ClientHidden->DeathBlow.Origin.Y, 300.0, 1.0);
}

TEST_F(VornUnitReplication, LateJoinerFindsTheCorpseAtRest)
{
	AVornUnitBase* Fallen = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0));
	Session.Tick(0.5f);
	Kill(Fallen, nullptr);
	Session.Tick(3.f);

	const int32 Late = Session.AddClient();
	ASSERT_TRUE(Session.TickUntil([&] { return Session.GetServerController(Late) && Session.GetClientController(Late); }, 2.f));
	JoinTeam(Late, EVornTeam::West);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Late, Fallen) != nullptr; }, 2.f));
	AVornUnitBase* Copy = Client(Late, Fallen);
	const double Age = AVornGameState::GetServerTime(Session.GetServerWorld()) - Fallen->DeathServerTime;

	EXPECT_TRUE(Copy->bIsDead);
	EXPECT_GT(Copy->DeathAgeAtBeginPlay, 3.f);
	EXPECT_NEAR(Copy->DeathAgeAtBeginPlay, Age, 0.25);
	EXPECT_EQ(Copy->PlaceholderMesh->GetRelativeScale3D(), FVector(1.2, 1.2, 0.15)) << "shown lying";
	Session.Tick(0.5f);
	EXPECT_EQ(ClientEffects(Late)->CountRecords("SoundDeath"), 0) << "no fall and no death cry for an old corpse";
	EXPECT_LT(Copy->LocalDeathTime, -50.f) << "no destruction sequence either";
}

TEST_F(VornUnitReplication, ClientCopiesCannotChangeTheFight)
{
	// Units have no calls of their own for clients to send; every gameplay entry of a copy stays local
	// and refuses without authority, and a client's broadcast reaches nobody else.
	AVornUnitBase* Soldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0), true);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(WestClient, Soldier) && Client(EastClient, Soldier); }, 2.f));
	Session.Tick(0.3f);
	AVornUnitBase* Copy = Client(WestClient, Soldier);
	const float Health = Copy->GetHealth();

	Kill(Copy, nullptr);
	Copy->Die(nullptr);
	Copy->SetTeam(EVornTeam::East);
	Copy->ShowTimedBadge(EVornUnitBadge::CoordinatedAssault, 2.f);
	Copy->MulticastTimedBadge(EVornUnitBadge::CoordinatedAssault, 2.f);
	Session.Tick(0.5f);

	EXPECT_FALSE(Copy->bIsDead);
	EXPECT_FLOAT_EQ(Copy->GetHealth(), Health);
	EXPECT_EQ(Copy->GetTeam(), EVornTeam::West);
	EXPECT_EQ(Copy->Badge, EVornUnitBadge::CoordinatedAssault) << "a client's broadcast plays on that client only";
	EXPECT_EQ(Client(EastClient, Soldier)->Badge, EVornUnitBadge::None);
	EXPECT_FALSE(Soldier->bIsDead);
	EXPECT_FLOAT_EQ(Soldier->GetHealth(), Soldier->GetMaxHealth());
	EXPECT_EQ(Soldier->GetTeam(), EVornTeam::West);
}
