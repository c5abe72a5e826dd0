// The roster's state as a client receives it over the loopback network: a commander's talents, grenade
// charges and precision run (with the change time the HUD animates from), the sniper's ammunition and
// stance, and a soldier's commander and respawn time.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/Framework/PlayerController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/Units/VornSquadSoldier.h"

// Runs a server and a client in one process and checks which commander and soldier state arrives
// on the client. Each test spawns and changes units on the server, ticks the session until a
// chosen value shows up, and then compares the client's copies. OnClient maps a server actor to
// its copy, so pointers are compared within the client's world. Waits come before reads, because a
// copy does not exist until the session has ticked.
class VornCommanderReplication : public testing::Test
{
protected:
	// Static because it runs in the initialiser of Session, before SetUp: the game mode has to be
	// known when the session is built.
	static FVornNetSessionSettings MatchSession()
	{
		FVornNetSessionSettings Settings;
		Settings.GameModeClass = AVornGameMode::StaticClass();
		return Settings;
	}

	void SetUp() override
	{
		ASSERT_TRUE(Session.IsReady());
		AVornPlayerState* Player = Session.GetServerController(0)->GetPlayerState<AVornPlayerState>();
		ASSERT_NE(Player, nullptr);
		Player->SetTeam(EVornTeam::West);
	}

	// The spawn is deferred so that kind, side and life start are in place before FinishSpawning.
	// Constant relevance keeps distance and view from deciding whether the client gets the unit.
	// Auto attack is switched off so that no stray shot changes the precision run.
	template <class T> T* Spawn(EVornTeam Team, EVornUnitKind Kind, const FVector& Location)
	{
		const FTransform Transform(Location);
		T* Unit = Session.GetServerWorld()->SpawnActorDeferred<T>(T::StaticClass(), Transform, nullptr, nullptr,
			ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		Unit->UnitKind = Kind;
		Unit->bAlwaysRelevant = true;
		Unit->SetTeam(Team);
		Unit->MarkLifeStart();
		Unit->FinishSpawning(Transform);
		Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	}

	template <class T> T* OnClient(const T* Server) { return Session.FindClientActor<T>(0, Server); }

	FVornNetSession Session{MatchSession()};
};

TEST_F(VornCommanderReplication, CommanderStateReachesTheClient)
{
	AVornCommanderSniper* Sniper = Spawn<AVornCommanderSniper>(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector);
	AVornUnitBase* Enemy = Spawn<AVornUnitBase>(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(900, 0, 0));
	// Both copies must exist first: Client is dereferenced at once, and the enemy's copy is needed
	// later as the precision target.
	ASSERT_TRUE(Session.TickUntil([&] { return OnClient(Sniper) && OnClient(Enemy); }, 2.f));
	AVornCommanderSniper* Client = OnClient(Sniper);
	EXPECT_TRUE(Client->ChosenTalents.empty()) << "no choice yet";
	EXPECT_EQ(Client->GetTalentChoice(0), -1);
	EXPECT_EQ(Client->GetGrenadeCharges(), 3);
	EXPECT_EQ(Client->GetTalentTierCount(), 4) << "class data is there without replication";
	EXPECT_NE(Client->GetSquadComponent(), nullptr);

	ASSERT_TRUE(Sniper->ChooseTalent(1, 1, 15));
	ASSERT_TRUE(Sniper->ConsumeGrenadeCharge());
	Sniper->ToggleAmmoMode();
	const float ChangeBefore = Client->PrecisionChangeTime;
	// The first shot is not yet precise and returns false, but it counts as step 1 of the run.
	ASSERT_FALSE(Sniper->TryPrecisionShot(Enemy, false));
	ASSERT_EQ(Sniper->PrecisionSteps, 1);
	// All changes above were made without a tick between them. The wait watches only the steps,
	// and the talents, charges and ammunition are expected to have arrived by then.
	ASSERT_TRUE(Session.TickUntil([&] { return Client->PrecisionSteps == 1; }, 2.f));
	EXPECT_EQ(Client->PrecisionTarget.Get(), OnClient(Enemy));
	EXPECT_GT(Client->PrecisionChangeTime, ChangeBefore) << "the client animates the pip from the change";
	EXPECT_EQ(Client->PrecisionShotLocation, Sniper->PrecisionShotLocation);
	EXPECT_EQ(Client->ChosenTalents, (TArray<int32>{-1, 1, -1, -1}));
	EXPECT_EQ(Client->GetTalentChoice(1), 1);
	EXPECT_EQ(Client->GetGrenadeCharges(), 2);
	EXPECT_EQ(Client->GetAmmoMode(), EVornSpecialAmmo::Piercing);

	// A client cannot choose for itself: the choice is the server's.
	EXPECT_FALSE(Client->ChooseTalent(0, 0, 30));
	EXPECT_EQ(Client->GetTalentChoice(0), -1);

	Sniper->ResetPrecision();
	// Steps and target are separate values, so the wait asks for both to be cleared.
	ASSERT_TRUE(Session.TickUntil([&] { return Client->PrecisionSteps == 0 && !Client->PrecisionTarget; }, 2.f));
}

TEST_F(VornCommanderReplication, SoldierKnowsItsCommanderAndRespawnOnTheClient)
{
	AVornCommander* Leader = Spawn<AVornCommander>(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector);
	AVornSquadSoldier* Soldier = Spawn<AVornSquadSoldier>(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(200, 0, 0));
	Soldier->SetCommander(Leader);
	Soldier->SetRespawnServerTime(42.5f);
	// Waits for the commander as well as the time, because the reference can only resolve once the
	// leader has its own copy. 42.5 is exact in a float, so the plain comparison is sound.
	ASSERT_TRUE(Session.TickUntil([&] {
		const AVornSquadSoldier* Client = OnClient(Soldier);
		return Client && Client->GetCommander() && Client->RespawnServerTime == 42.5f;
	}, 2.f));
	EXPECT_EQ(OnClient(Soldier)->GetCommander(), OnClient(Leader));
	EXPECT_TRUE(OnClient(Soldier)->RecentDamage.empty()) << "the damage log stays on the server";
}
