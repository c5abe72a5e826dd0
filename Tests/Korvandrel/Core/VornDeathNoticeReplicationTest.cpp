// A commander's death over the loopback network: the victim's client gets the death notice with its
// killer and respawn time, every client's feed gets the kill, and the killer's gold arrives.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Korvandrel/VornTestWorld.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"

TEST(VornDeathNoticeReplication, TheVictimHearsWhoKilledItAndWhenItComesBack)
{
	FVornNetSessionSettings Settings;
	Settings.GameModeClass = AVornGameMode::StaticClass();
	Settings.NumClients = 2;
	// The test spawns its own commanders below, at known places and with known names.
	VornTest::WithoutPlayerUnits(Settings);
	FVornNetSession Session(Settings);
	ASSERT_TRUE(Session.IsReady());
	UWorld* Server = Session.GetServerWorld();
	AVornPlayerState* Killer = Session.GetServerController(0)->GetPlayerState<AVornPlayerState>();
	AVornPlayerState* Victim = Session.GetServerController(1)->GetPlayerState<AVornPlayerState>();
	Killer->SetTeam(EVornTeam::West);
	Victim->SetTeam(EVornTeam::East);
	// Makes a level 1 commander on the server and ties it to its player in both directions: the
	// unit gets the player as its owner and the player gets the unit as commander.
	const auto Commander = [&](AVornPlayerState* Player, const FVector& Where, const char* Name) {
		AVornUnitBase* Unit = AVornGameMode::SpawnUnit(Server, AVornUnitBase::StaticClass(), FTransform(Where), Player->GetTeam(), Player, 1);
		Unit->UnitKind = EVornUnitKind::Commander;
		Unit->DisplayName = Name;
		Player->SetCommander(Unit);
		return Unit;
	};
	AVornUnitBase* KillerUnit = Commander(Killer, FVector(0.0, 0.0, 0.0), "Fuzileiro");
	AVornUnitBase* VictimUnit = Commander(Victim, FVector(300.0, 0.0, 0.0), "Medica");
	// Gives both units time to appear on the clients, so that the notice can refer to a killer the
	// victim's client already knows.
	Session.Tick(0.5f);
	// Both joined with the starting gold.
	const int32 GoldBefore = Killer->GetReliableGold();

	VictimUnit->Die(KillerUnit);
	AVornPlayerController* VictimClient = Cast<AVornPlayerController>(Session.GetClientController(1));
	// LastDeathNotice.Time is negative until a notice arrives, so this waits for the message
	// itself. The same sign shows below that the killer's client got none.
	ASSERT_TRUE(Session.TickUntil([&] { return VictimClient->LastDeathNotice.Time >= 0.f; }, 2.f));
	EXPECT_EQ(VictimClient->LastDeathNotice.KillerName, Killer->GetPlayerName() + " (Fuzileiro)");
	// The client holds its own copy of the killer, so the pointer is compared with that copy and
	// not with the server's unit.
	EXPECT_EQ(VictimClient->LastDeathNotice.Killer.Get(), Session.FindClientActor<AVornUnitBase>(1, KillerUnit));
	// At level 1 this is 4 + 2 x 1 = 6 s.
	EXPECT_NEAR(VictimClient->LastDeathNotice.RespawnSeconds, 6.f, 0.5f) << "4 s and 2 s per level";
	AVornPlayerController* KillerClient = Cast<AVornPlayerController>(Session.GetClientController(0));
	EXPECT_LT(KillerClient->LastDeathNotice.Time, 0.f) << "the notice goes to the victim alone";

	const AVornGameState* KillerView = AVornGameState::Get(Session.GetClientWorld(0));
	ASSERT_TRUE(Session.TickUntil([&] { return !KillerView->GetKillEvents().empty(); }, 2.f));
	EXPECT_TRUE(KillerView->GetKillEvents().back().Event.bFirstBlood);
	const AVornPlayerState* KillerCopy = Session.FindClientActor<AVornPlayerState>(0, Killer);
	// Gold replicates separately from the kill event, so the client's copy may lag behind it. The
	// gain is measured only once both sides agree.
	ASSERT_TRUE(Session.TickUntil([&] { return KillerCopy->GetReliableGold() == Killer->GetReliableGold(); }, 2.f));
	EXPECT_EQ(KillerCopy->GetReliableGold() - GoldBefore, AVornGameMode::GetCommanderBounty(1, 0) + 135);
}
