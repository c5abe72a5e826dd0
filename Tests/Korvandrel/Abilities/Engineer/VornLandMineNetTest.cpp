// The Engineer's mine over the loopback network: a client's cast order travels as a real packet, the
// abusive ones (no number, another player's Engineer, a slot that does not exist, a point beyond reach)
// lay nothing at once, and a laid mine reaches both clients but only its own side sees it.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Abilities/Engineer/VornEngineerAbilities.h"
#include "Korvandrel/Abilities/VornLandMine.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCommanderEngineer.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

#include <limits>
#include <memory>

namespace
{
	// West and East are client indexes within the session, not team values. They select a
	// controller on the server as well as on the client.
	constexpr int32 West = 0;
	constexpr int32 East = 1;
	constexpr int32 MineSlot = 1;

	// Fixture with one server and two clients, one client per side. Units are spawned on the
	// server, orders leave from the West client, and mines are counted on the server before the
	// clients' copies are looked at.
	class VornLandMineNet : public testing::Test
	{
	protected:
		void SetUp() override
		{
			FVornNetSessionSettings Settings;
			Settings.GameModeClass = AVornGameMode::StaticClass();
			Settings.NumClients = 2;
			VornTest::WithoutPlayerUnits(Settings);
			Session = std::make_unique<FVornNetSession>(Settings);
			// A fatal failure in SetUp makes the test framework skip the test body, while TearDown
			// still runs.
			ASSERT_TRUE(Session->IsReady());
			JoinTeam(West, EVornTeam::West);
			JoinTeam(East, EVornTeam::East);
		}
		void TearDown() override
		{
			// The session ends before the settings are restored, so its worlds no longer exist
			// when the values change. The default object outlives a session, and without the reset
			// altered settings would carry over into later tests.
			Session.reset();
			UVornGameSettings::StaticClass()->ResetDefaultObject();
		}

		void JoinTeam(int32 Client, EVornTeam Team)
		{
			Player(Client)->SetTeam(Team);
			// The team is set on the server and has to travel. The wait ends once the client's own
			// player state shows it; a state that has not arrived yet counts as not ready.
			ASSERT_TRUE(Session->TickUntil(
				[&] {
					const AVornPlayerController* Controller = Cast<AVornPlayerController>(Session->GetClientController(Client));
					return Controller->GetVornPlayerState() && Controller->GetVornPlayerState()->GetTeam() == Team;
				},
				2.f));
		}
		AVornPlayerState* Player(int32 Client) const
		{
			return Cast<AVornPlayerController>(Session->GetServerController(Client))->GetVornPlayerState();
		}

		// An Engineer of the client's player with its mine learned, known on both clients.
		AVornUnitBase* SpawnEngineer(int32 Owner, const FVector& At)
		{
			AVornPlayerState* Owning = Player(Owner);
			AVornUnitBase* Unit = AVornGameMode::SpawnUnit(Session->GetServerWorld(), AVornCommanderEngineer::StaticClass(), FTransform(At),
				Owning->GetTeam(), Owning, 1);
			// Relevance could otherwise withhold the unit from a client by distance, and the wait
			// below needs a copy on both.
			Unit->bAlwaysRelevant = true;
			// Keeps the Engineers from starting attacks of their own while the session ticks.
			Unit->GetOrderComponent()->bAutoAttack = false;
			if (FGameplayAbilitySpec* Spec = Unit->FindOwnAbilitySpec(MineSlot)) Spec->Level = 1;
			// SendCast looks up the West client's copy, so it must exist before this returns.
			// EXPECT is used because ASSERT cannot stand in a function that returns a value.
			EXPECT_TRUE(Session->TickUntil([&] { return Session->FindClientActor<AVornUnitBase>(West, Unit) && Session->FindClientActor<AVornUnitBase>(East, Unit); }, 2.f));
			return Unit;
		}
		// The West client orders its copy of Unit to cast Slot at Point.
		void SendCast(const AVornUnitBase* Unit, int32 Slot, const FVector& Point)
		{
			FVornOrder Order;
			Order.Type = EVornOrderType::CastAbility;
			Order.AbilityIndex = Slot;
			Order.TargetLocation = Point;
			// The order names the client's copy of the unit, as a real client would. West is the
			// sender even when the unit belongs to East, which is what the ownership case relies
			// on.
			Cast<AVornPlayerController>(Session->GetClientController(West))
				->ServerIssueOrder(TArray<AVornUnitBase*>{Session->FindClientActor<AVornUnitBase>(West, Unit)}, Order, false);
		}
		int32 ServerMines() const
		{
			int32 Count = 0;
			for (TActorIterator<AVornLandMine> It(Session->GetServerWorld()); It; ++It) ++Count;
			return Count;
		}

		std::unique_ptr<FVornNetSession> Session;
	};
}

TEST_F(VornLandMineNet, AbusiveCastOrdersLayNothing)
{
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	AVornUnitBase* Mine = SpawnEngineer(West, FVector(0.0, 0.0, 100.0));
	AVornUnitBase* Theirs = SpawnEngineer(East, FVector(0.0, 1500.0, 100.0));
	struct Case { const AVornUnitBase* Unit; int32 Slot; FVector Point; const char* Why; };
	// Each row spoils one thing and keeps the rest valid: the East Engineer's point, for example,
	// is only 100 from where it stands. The distant point comes last because it sets the Engineer
	// walking, and later rows would start from another place.
	const Case Cases[] = {
		{Mine, MineSlot, {NaN, 0.0, 0.0}, "no number"},
		{Mine, MineSlot, {0.0, std::numeric_limits<double>::infinity(), 0.0}, "infinity"},
		{Theirs, MineSlot, {100.0, 1500.0, 0.0}, "another player's Engineer"},
		{Mine, 99, {100.0, 0.0, 0.0}, "no such slot"},
		{Mine, -7, {100.0, 0.0, 0.0}, "negative slot"},
		{Mine, MineSlot, {6000.0, 0.0, 0.0}, "far beyond reach: walks, lays nothing at once"},
	};
	for (const Case& c : Cases)
	{
		SendCast(c.Unit, c.Slot, c.Point);
		// Gives the order time to reach the server and be handled. Counting after each row lets a
		// failure name the order that caused it.
		Session->Tick(0.75f);
		EXPECT_EQ(ServerMines(), 0) << c.Why;
	}
	EXPECT_FALSE(Mine->HasStateTag(UVornGameplayAbility::GetCooldownTagForSlot(MineSlot)));
}

TEST_F(VornLandMineNet, LaidMineReachesBothClientsButOnlyItsSideSeesIt)
{
	AVornUnitBase* Engineer = SpawnEngineer(West, FVector(0.0, 0.0, 100.0));
	SendCast(Engineer, MineSlot, FVector(250.0, 0.0, 0.0));
	ASSERT_TRUE(Session->TickUntil([&] { return ServerMines() == 1; }, 3.f));
	// A fresh iterator stands on the first mine, and the assertion above has made sure there is
	// exactly one.
	AVornLandMine* Laid = *TActorIterator<AVornLandMine>(Session->GetServerWorld());
	EXPECT_EQ(Laid->SourceUnit.Get(), Engineer);
	EXPECT_FALSE(Laid->IsShown()) << "a server without local players draws no mine";
	// The team is awaited along with the actor, since the checks below compare what each side sees
	// and would mean little on a copy whose team had not arrived.
	ASSERT_TRUE(Session->TickUntil(
		[&] {
			const AVornLandMine* W = Session->FindClientActor<AVornLandMine>(West, Laid);
			const AVornLandMine* E = Session->FindClientActor<AVornLandMine>(East, Laid);
			return W && E && W->GetTeam() == EVornTeam::West && E->GetTeam() == EVornTeam::West;
		},
		3.f));
	EXPECT_TRUE(Session->FindClientActor<AVornLandMine>(West, Laid)->IsShown());
	EXPECT_FALSE(Session->FindClientActor<AVornLandMine>(East, Laid)->IsShown());
}
