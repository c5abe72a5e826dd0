// Zones, grenades and air strikes as a client receives them: the course and size arrive with the actor,
// and the client draws from them.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/VornAbilityCast.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Abilities/VornGrenade.h"
#include "Korvandrel/Abilities/Zones/VornSmokeCloud.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

#include <memory>

namespace
{
	// Runs a server and a client in one session: tests place actors in the server world and then
	// look up the client's copy. Caster is the West unit that owns what they place.
	class VornAbilityActorsReplication : public testing::Test
	{
	protected:
		void SetUp() override
		{
			FVornNetSessionSettings Settings;
			Settings.GameModeClass = AVornGameMode::StaticClass();
			// Has to come before the session is built, because the constructor takes the settings.
			VornTest::WithoutPlayerUnits(Settings);
			Session = std::make_unique<FVornNetSession>(Settings);
			ASSERT_TRUE(Session->IsReady());
			AVornPlayerState* Player = Cast<AVornPlayerController>(Session->GetServerController(0))->GetVornPlayerState();
			Player->SetTeam(EVornTeam::West);
			Caster = AVornGameMode::SpawnUnit(Session->GetServerWorld(), AVornUnitBase::StaticClass(), FTransform(FVector(0.0, 0.0, 100.0)),
				EVornTeam::West, Player, 1);
			ASSERT_NE(Caster, nullptr);
			// Keeps distance and other relevancy rules from withholding the actor from the client.
			Caster->bAlwaysRelevant = true;
			Session->Tick(0.2f);
		}
		void TearDown() override
		{
			// The session goes first, while the settings are still as the test left them. The
			// defaults are then reset because they are shared by the whole process and a test may
			// have changed them.
			Session.reset();
			UVornGameSettings::StaticClass()->ResetDefaultObject();
		}
		std::unique_ptr<FVornNetSession> Session;
		AVornUnitBase* Caster = nullptr;
	};
}

TEST_F(VornAbilityActorsReplication, AZoneReachesTheClientWithItsSizeAndSide)
{
	AVornZoneActor* Zone = VornAbilityCast::PlaceZone(AVornSmokeCloud::StaticClass(), Caster, FVector(200.0, 0.0, 0.0), 350.f, 6.f);
	ASSERT_NE(Zone, nullptr);
	Zone->bAlwaysRelevant = true;
	AVornSmokeCloud* OnClient = nullptr;
	// The condition also stores the copy it finds, so OnClient is set once the wait succeeds. It
	// gives up after 2 s.
	ASSERT_TRUE(Session->TickUntil([&] { return (OnClient = Session->FindClientActor<AVornSmokeCloud>(0, Zone)) != nullptr; }, 2.f));
	Session->Tick(0.5f);
	EXPECT_FLOAT_EQ(OnClient->GetRadius(), 350.f);
	EXPECT_EQ(OnClient->GetTeam(), EVornTeam::West);
	// 0.02 x 350 gives a scale of 7; after the change to 500 below it must be 10.
	EXPECT_DOUBLE_EQ(OnClient->DiscMesh->GetRelativeScale3D().X, 0.02 * 350.0) << "the disc follows the replicated radius";
	// A plain write does not notify the server itself, so the test calls OnRep_Radius there by
	// hand. The client's disc must follow through replication.
	Zone->Radius = 500.f;
	Zone->OnRep_Radius();
	Session->Tick(0.5f);
	EXPECT_DOUBLE_EQ(OnClient->DiscMesh->GetRelativeScale3D().X, 0.02 * 500.0);
}

TEST_F(VornAbilityActorsReplication, AnAirStrikeReachesEveryClientWithItsCourse)
{
	// Writes to the class default object; TearDown puts it back.
	static_cast<UVornGameSettings*>(UVornGameSettings::StaticClass()->GetDefaultObject())->bFogOfWarEnabled = false;
	AVornAirstrike* Strike = AVornAirstrike::CallAirstrike(Caster, FVector(1000.0, 0.0, 0.0));
	ASSERT_NE(Strike, nullptr);
	AVornAirstrike* OnClient = nullptr;
	ASSERT_TRUE(Session->TickUntil([&] { return (OnClient = Session->FindClientActor<AVornAirstrike>(0, Strike)) != nullptr; }, 2.f));
	Session->Tick(0.2f);
	EXPECT_EQ(OnClient->BombCount, Strike->BombCount);
	EXPECT_EQ(OnClient->Team, EVornTeam::West);
	// Both copies are asked for the same bomb's time and place, so a client with another course
	// would give itself away.
	EXPECT_NEAR(OnClient->GetBombTime(3), Strike->GetBombTime(3), 1e-3);
	EXPECT_TRUE((OnClient->GetBombPoint(2) - Strike->GetBombPoint(2)).IsNearlyZero(0.01));
}
