// The game state and player states over the loopback network: what the server writes arrives on every
// client, kill announcements reach every client's log, level-ups are heard on the client, and the resume
// token never leaves the server.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Korvandrel/VornTestWorld.h"
#include "Engine/Framework/PlayerController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	// Writes match and player state on the server of a two-client loopback session and reads it
	// back from the clients' own copies. A test writes first, then ticks the session until one
	// chosen value has arrived, and only then compares the other fields. Client delegates have to
	// be bound before the server write that fires them, so tests that listen wait for the client's
	// copy first. Server and client actors are different objects, so references are compared
	// through the client's counterpart.
	FVornNetSessionSettings TwoClients()
	{
		FVornNetSessionSettings Settings;
		Settings.GameModeClass = AVornGameMode::StaticClass();
		Settings.NumClients = 2;
		VornTest::WithoutPlayerUnits(Settings);
		return Settings;
	}
}

class VornMatchStateReplication : public testing::Test
{
protected:
	// A fatal failure here makes gtest skip the test body, so the bodies can use the worlds and
	// controllers without checking them again.
	void SetUp() override { ASSERT_TRUE(Session.IsReady()); }

	AVornGameState* ServerState() const { return AVornGameState::Get(Session.GetServerWorld()); }
	AVornGameState* ClientState(int32 Client) const { return AVornGameState::Get(Session.GetClientWorld(Client)); }
	// Goes through the server's controller for that client, so what a test writes on the result is
	// written on the server's side.
	AVornPlayerState* ServerPlayer(int32 Client) const
	{
		return Session.GetServerController(Client)->GetPlayerState<AVornPlayerState>();
	}
	// Null until the actor has reached that client, which is why tests wait on it before using the
	// result.
	AVornPlayerState* ClientCopy(int32 Client, const AVornPlayerState* Server) const
	{
		return Session.FindClientActor<AVornPlayerState>(Client, Server);
	}

	// A member initialised with the fixture, so the session is already built when SetUp asks
	// whether it is ready, and every test gets a new one.
	FVornNetSession Session{TwoClients()};
};

TEST_F(VornMatchStateReplication, EveryClientReadsTheMatchAsTheServerWroteIt)
{
	AVornGameState* Server = ServerState();
	ASSERT_NE(Server, nullptr);
	TArray<EVornMatchPhase> HeardOnClient;
	// The listener needs client 1's copy to exist, and it must be bound before SetPhase below or
	// the change to Laning would go unheard.
	ASSERT_TRUE(Session.TickUntil([&] { return ClientState(1) != nullptr; }, 2.f));
	ClientState(1)->OnPhaseChanged.AddLambda([&](EVornMatchPhase Phase) { HeardOnClient.push_back(Phase); });

	Server->StartMatchClock(30.f);
	Server->SetPhase(EVornMatchPhase::Laning);
	Server->SetRaining(true);
	Server->SetAbandon(EVornTeam::East, 500.f);
	Server->AddKill(EVornTeam::West);
	Server->AddIntelCapture(EVornTeam::East);
	Server->AddMorale(EVornTeam::East, -120.f);
	ServerPlayer(0)->SetTeam(EVornTeam::West);
	ServerPlayer(0)->AddGold(700, true);
	// Comes after the gold is added, so that the 700 is part of the worth read below.
	Server->RecomputeNetWorth();
	// Starting gold and the commander's items count too.
	const int32 WestWorth = Server->GetNetWorth(EVornTeam::West);
	ASSERT_GE(WestWorth, 700);

	for (int32 Client = 0; Client < 2; ++Client)
	{
		// Net worth is the sign of arrival: the server computed it last, so once it matches, the
		// other fields are checked without further waiting.
		ASSERT_TRUE(Session.TickUntil([&] { return ClientState(Client)->GetNetWorth(EVornTeam::West) == WestWorth; }, 3.f)) << Client;
		const AVornGameState* Copy = ClientState(Client);
		EXPECT_TRUE(Copy->IsMatchClockRunning());
		EXPECT_EQ(Copy->GetPreparationSeconds(), 30.f);
		EXPECT_EQ(Copy->GetPhase(), EVornMatchPhase::Laning);
		EXPECT_TRUE(Copy->IsRaining());
		EXPECT_EQ(Copy->GetAbandonTeam(), EVornTeam::East);
		EXPECT_EQ(Copy->GetAbandonDeadlineServerTime(), 500.f);
		EXPECT_EQ(Copy->GetKills(EVornTeam::West), 1);
		EXPECT_EQ(Copy->GetIntelCaptures(EVornTeam::East), 1);
		EXPECT_EQ(Copy->GetMorale(EVornTeam::East), Server->GetMorale(EVornTeam::East));
		// The clock keeps running on both sides, so the times are compared within a quarter of a
		// second.
		EXPECT_NEAR(Copy->GetMatchTime(), Server->GetMatchTime(), 0.25f);
	}
	// The whole list is compared, so a second notification for the same phase would fail as well
	// as a missing one.
	EXPECT_EQ(HeardOnClient, TArray<EVornMatchPhase>{EVornMatchPhase::Laning});

	// Winner and phase are both written before the next tick, so the client that shows Ended is
	// expected to know the winner too.
	Server->SetWinner(EVornTeam::West);
	Server->SetPhase(EVornMatchPhase::Ended);
	ASSERT_TRUE(Session.TickUntil([&] { return ClientState(0)->GetPhase() == EVornMatchPhase::Ended; }, 2.f));
	EXPECT_EQ(ClientState(0)->GetWinnerTeam(), EVornTeam::West);
}

TEST_F(VornMatchStateReplication, KillAnnouncementsReachEveryClientsLog)
{
	AVornPlayerState* Killer = ServerPlayer(0);
	AVornPlayerState* Victim = ServerPlayer(1);
	// The event refers to both players, so each client must first hold the other player's state;
	// otherwise there is no local copy for the reference to resolve to.
	ASSERT_TRUE(Session.TickUntil([&] { return ClientCopy(0, Victim) && ClientCopy(1, Killer); }, 2.f));

	FVornKillEvent Event;
	Event.Kind = EVornKillEventKind::Commander;
	Event.Killer = Killer;
	Event.Victim = Victim;
	// The session has only two players, so the victim doubles as assister to give the array a
	// reference that can be checked.
	Event.Assisters = {Victim};
	Event.KillerTeam = EVornTeam::West;
	Event.VictimTeam = EVornTeam::East;
	Event.VictimLabel = "Comandante";
	Event.Gold = 245;
	Event.FirstBloodGold = 135;
	Event.MultiKill = 1;
	Event.KillerStreak = 1;
	Event.bFirstBlood = true;
	ServerState()->MulticastKillEvent(Event);

	for (int32 Client = 0; Client < 2; ++Client)
	{
		ASSERT_TRUE(Session.TickUntil([&] { return !ClientState(Client)->GetKillEvents().empty(); }, 2.f)) << Client;
		const FVornKillEventEntry& Entry = ClientState(Client)->GetKillEvents().front();
		EXPECT_EQ(Entry.Id, 1);
		EXPECT_EQ(Entry.Event.Killer.Get(), ClientCopy(Client, Killer));
		EXPECT_EQ(Entry.Event.Victim.Get(), ClientCopy(Client, Victim));
		// Fatal on purpose: the next line reads element 0.
		ASSERT_EQ(Entry.Event.Assisters.size(), 1u);
		EXPECT_EQ(Entry.Event.Assisters[0].Get(), ClientCopy(Client, Victim));
		EXPECT_EQ(Entry.Event.VictimLabel, "Comandante");
		EXPECT_EQ(Entry.Event.Gold, 245);
		EXPECT_EQ(Entry.Event.FirstBloodGold, 135);
		EXPECT_TRUE(Entry.Event.bFirstBlood);
		EXPECT_EQ(Entry.Event.VictimTeam, EVornTeam::East);
	}
}

TEST_F(VornMatchStateReplication, PlayerRecordsArriveAndLevelUpsAreHeardOnClients)
{
	AVornPlayerState* Server = ServerPlayer(0);
	// The token must be non-empty on the server, or finding it empty on the clients would prove
	// nothing.
	Server->ResumeToken = FString(64, 'f');
	Server->SetTeam(EVornTeam::East);
	// From the starting gold of the login to known pools.
	Server->AddGold(-Server->GetReliableGold(), true);
	// The second argument picks the pool: true adds to the reliable gold, false to the unreliable,
	// so the clients should read 150 and 75.
	Server->AddGold(150, true);
	Server->AddGold(75, false);
	Server->Kills = 3;
	Server->Deaths = 1;
	Server->Assists = 2;
	Server->LastHits = 40;
	Server->Denies = 4;
	Server->KillStreak = 3;
	Server->BestKillStreak = 3;
	Server->BestMultiKill = 2;
	Server->bHasReviveChip = true;
	Server->RespawnServerTime = 42.5f;
	Server->CourierRespawnServerTime = 61.f;
	Server->CommanderClass = AVornUnitBase::StaticClass();
	Server->AddPurchasedUpgradeTags(FGameplayTagContainer(TAG_Item_SquadArmament));

	TArray<int32> HeardLevels;
	// Client 1 listens to the other player's state, and is bound before the XP is added so that
	// the level change cannot be missed.
	ASSERT_TRUE(Session.TickUntil([&] { return ClientCopy(1, Server) != nullptr; }, 2.f));
	ClientCopy(1, Server)->OnLevelChanged.AddLambda([&](AVornPlayerState*, int32 NewLevel) { HeardLevels.push_back(NewLevel); });
	Server->AddXP(1000.f);

	for (int32 Client = 0; Client < 2; ++Client)
	{
		// The XP was added last, so level 3 is the sign that the record has arrived. Reaching it
		// uses up 600 of the 1000 XP, which leaves the 400 expected below.
		ASSERT_TRUE(Session.TickUntil([&] { return ClientCopy(Client, Server) && ClientCopy(Client, Server)->GetPlayerLevel() == 3; }, 3.f));
		const AVornPlayerState* Copy = ClientCopy(Client, Server);
		EXPECT_EQ(Copy->GetTeam(), EVornTeam::East);
		EXPECT_EQ(Copy->GetReliableGold(), 150);
		EXPECT_EQ(Copy->GetUnreliableGold(), 75);
		EXPECT_FLOAT_EQ(Copy->GetXP(), 400.f);
		EXPECT_EQ(Copy->GetAbilityPoints(), 3);
		EXPECT_EQ(Copy->Kills, 3);
		EXPECT_EQ(Copy->Deaths, 1);
		EXPECT_EQ(Copy->Assists, 2);
		EXPECT_EQ(Copy->LastHits, 40);
		EXPECT_EQ(Copy->Denies, 4);
		EXPECT_EQ(Copy->KillStreak, 3);
		EXPECT_EQ(Copy->BestKillStreak, 3);
		EXPECT_EQ(Copy->BestMultiKill, 2);
		EXPECT_TRUE(Copy->bHasReviveChip);
		EXPECT_EQ(Copy->RespawnServerTime, 42.5f);
		EXPECT_EQ(Copy->CourierRespawnServerTime, 61.f);
		EXPECT_EQ(Copy->CommanderClass.Get(), AVornUnitBase::StaticClass());
		// Asks for the parent tag "Item" although the tag bought lies beneath it, so this also
		// covers matching by tag hierarchy.
		EXPECT_TRUE(Copy->HasPurchasedUpgrade(FGameplayTag::RequestGameplayTag("Item")));
		EXPECT_TRUE(Copy->ResumeToken.empty()) << "the resume token never leaves the server";
	}
	// Both level-ups happen in one server call, so the client hears a single change straight to 3
	// and no separate 2.
	EXPECT_EQ(HeardLevels, TArray<int32>{3});
}
