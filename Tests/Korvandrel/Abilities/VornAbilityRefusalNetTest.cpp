// Abusive casts a client can craft, sent as real packets: the server checks range, placement, charges and
// ownership again and refuses without spending anything.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/Abilities/GameplayAbilityGrant.h"
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Abilities/VornGrenade.h"
#include "Korvandrel/Abilities/Zones/VornSmokeCloud.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Engine/Collision/SphereComponent.h"
#include "Korvandrel/Map/VornCapturePoint.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"
#include "Korvandrel/VornTestWorld.h"

#include <memory>

namespace
{
	constexpr int32 SmokeSlot = 1, TeleportSlot = 5, GrenadeSlot = 6;

	class VornAbilityRefusalNet : public testing::Test
	{
	protected:
		// The player joins its team before the commander is spawned for that same team and player.
		// The last wait matters to Send, which needs the client's copy of the commander.
		void SetUp() override
		{
			FVornNetSessionSettings Settings;
			Settings.GameModeClass = AVornGameMode::StaticClass();
			VornTest::WithoutPlayerUnits(Settings);
			Session = std::make_unique<FVornNetSession>(Settings);
			ASSERT_TRUE(Session->IsReady());
			Player()->SetTeam(EVornTeam::West);
			Session->Tick(0.2f);
			Commander = Cast<AVornCommander>(AVornGameMode::SpawnUnit(Session->GetServerWorld(), AVornCommanderAssault::StaticClass(),
				FTransform(FVector(0.0, 0.0, 100.0)), EVornTeam::West, Player(), 1));
			ASSERT_NE(Commander, nullptr);
			// Keeps the commander replicated to the client wherever it stands.
			Commander->bAlwaysRelevant = true;
			// Stops it from picking fights on its own, so what the tests observe comes from the
			// order they sent.
			Commander->GetOrderComponent()->bAutoAttack = false;
			// A slot without a spec is passed over silently.
			for (int32 Slot : {SmokeSlot, TeleportSlot, GrenadeSlot})
				if (FGameplayAbilitySpec* Spec = Commander->FindOwnAbilitySpec(Slot)) Spec->Level = 1;
			ASSERT_TRUE(Session->TickUntil([&] { return Session->FindClientActor<AVornUnitBase>(0, Commander) != nullptr; }, 2.f));
		}
		void TearDown() override
		{
			// The session goes first, so nothing in it is still running when the shared settings
			// object returns to its defaults for the next test.
			Session.reset();
			UVornGameSettings::StaticClass()->ResetDefaultObject();
		}
		AVornPlayerState* Player() const { return Cast<AVornPlayerController>(Session->GetServerController(0))->GetVornPlayerState(); }
		// The order is issued through the client's controller and names the client's copy of the
		// unit, because the server's pointer means nothing on that side. The tick afterwards gives
		// the order one second to arrive and take effect, so callers can check the server state
		// right away.
		void Send(int32 Slot, const FVector& Point)
		{
			FVornOrder Order;
			Order.Type = EVornOrderType::CastAbility;
			Order.AbilityIndex = Slot;
			Order.TargetLocation = Point;
			AVornUnitBase* Mine = Session->FindClientActor<AVornUnitBase>(0, Commander);
			Cast<AVornPlayerController>(Session->GetClientController(0))->ServerIssueOrder(TArray<AVornUnitBase*>{Mine}, Order, false);
			Session->Tick(1.f);
		}
		// Looks at the server's world only, so replicated copies on the client are not counted.
		template <class T> int32 Count() const
		{
			int32 N = 0;
			for (TActorIterator<T> It(Session->GetServerWorld()); It; ++It) ++N;
			return N;
		}
		// Reads the tag on the server's commander; the tests take a missing tag as a sign that the
		// cast was not paid for.
		bool CoolsDown(int32 Slot) const { return Commander->HasStateTag(UVornGameplayAbility::GetCooldownTagForSlot(Slot)); }

		std::unique_ptr<FVornNetSession> Session;
		// The server's actor, which belongs to the session's world and must not be used once
		// Session is reset.
		AVornCommander* Commander = nullptr;
	};
}

TEST_F(VornAbilityRefusalNet, AGrenadeWithoutChargesIsRefusedAndAFarOneLandsWithinReach)
{
	Commander->GrenadeCharges = 0;
	// A target only 300 away is well within reach, so the empty charges are what is left to refuse
	// the throw.
	Send(GrenadeSlot, FVector(300.0, 0.0, 0.0));
	EXPECT_EQ(Count<AVornGrenade>(), 0);
	EXPECT_FALSE(CoolsDown(GrenadeSlot));

	Commander->RefillGrenadeCharges();
	Send(GrenadeSlot, FVector(1.0e7, 0.0, 0.0));
	// The order walks into range first; wherever the throw starts, it lands within range + 50 of the thrower.
	for (TActorIterator<AVornGrenade> It(Session->GetServerWorld()); It; ++It)
		EXPECT_LE(FVector::Dist2D(It->LandingPoint, It->StartLocation), 850.0 + 40.0);
}

TEST_F(VornAbilityRefusalNet, ATeleportToAPointTheTeamDoesNotHoldSpendsNothing)
{
	AVornGameMode* GameMode = Cast<AVornGameMode>(Session->GetGameMode());
	// Removes the waiting time, so that it cannot be the reason for the refusal.
	GameMode->OutpostTeleportUnlockSeconds = 0.f;
	AVornCapturePoint* Enemy = Session->SpawnServerActor<AVornCapturePoint>(FVector(3000.0, 0.0, 0.0));
	// Four steps of 30 push the point over to East; the assert below confirms this before the cast
	// relies on it.
	for (int32 Step = 0; Step < 4; ++Step) Enemy->StepServer(30.f, 0, 1);
	ASSERT_EQ(Enemy->GetOwnerTeam(), EVornTeam::East);
	// Aims at the point itself, so a poorly placed target cannot explain the refusal.
	Send(TeleportSlot, Enemy->GetActorLocation());
	EXPECT_FALSE(CoolsDown(TeleportSlot));
	EXPECT_FALSE(Commander->HasStateTag(TAG_State_Channeling));
	// The commander starts 3000 from the point. The upper bound allows 1 unit of drift, and the
	// lower one leaves room for a second of walking while still catching a teleport, which would
	// end close to the point.
	EXPECT_LT(FVector::Dist2D(Commander->GetActorLocation(), Enemy->GetActorLocation()), 3000.0 + 1.0);
	EXPECT_GT(FVector::Dist2D(Commander->GetActorLocation(), Enemy->GetActorLocation()), 1000.0) << "not teleported beside it";
}
