// The combat broadcasts of a unit over the loopback network: a client receives them and presents them
// on its own copies; a dedicated server never presents anything.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/Framework/PlayerController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornTestWorld.h"

namespace
{
	// Called from the initialiser of the fixture's Session member, so the settings are complete
	// before the session is constructed from them.
	FVornNetSessionSettings MatchSession()
	{
		FVornNetSessionSettings Settings;
		Settings.GameModeClass = AVornGameMode::StaticClass();
		VornTest::WithoutPlayerUnits(Settings);
		return Settings;
	}
}

// Gives each test its own loopback session with a West shooter at the origin and an East target
// 1000 units along X. Tests broadcast from the server units, tick the session, then read the
// results from the client copies and the client's effect records. The actor and subsystem pointers
// are borrowed from the session's worlds.
class VornUnitBroadcast : public testing::Test
{
protected:
	// The order matters: the client world has effects to fetch only once the session is ready, and
	// records are cleared last so that nothing logged while joining is counted by a test. A failed
	// ASSERT here keeps the test body from running.
	void SetUp() override
	{
		ASSERT_TRUE(Session.IsReady());
		Shooter = Spawn(EVornTeam::West, EVornUnitKind::Commander, FVector(0, 0, 0));
		Target = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(1000, 0, 0));
		// The tests dereference the result of Client() without checking it, so both copies must
		// exist before any body starts.
		ASSERT_TRUE(Session.TickUntil([&] { return Client(Shooter) && Client(Target); }, 2.f));
		// Not asserted, unlike the client's: a null subsystem is acceptable on the server, and the
		// test that reads this pointer checks it first.
		ServerEffects = Session.GetServerWorld()->GetSubsystem<UVornTracerSubsystem>();
		ClientEffects = UVornTracerSubsystem::Get(Session.GetClientWorld(0));
		ASSERT_NE(ClientEffects, nullptr);
		ClientEffects->ClearRecords();
	}

	// Spawns on the server only; the client copy appears after later ticks. bAlwaysRelevant keeps
	// replication from depending on the distance to the client's viewpoint.
	AVornUnitBase* Spawn(EVornTeam Team, EVornUnitKind Kind, const FVector& Location)
	{
		AVornUnitBase* Unit = Session.SpawnServerActor<AVornUnitBase>(Location);
		Unit->bAlwaysRelevant = true;
		Unit->UnitKind = Kind;
		Unit->SetTeam(Team);
		return Unit;
	}
	// Maps a server unit to its copy on client 0. The result is null until the unit has
	// replicated, which is what SetUp polls for.
	AVornUnitBase* Client(const AVornUnitBase* Server) const { return Session.FindClientActor<AVornUnitBase>(0, Server); }
	// Presentation timestamps are compared with the client world's clock, not the server's. The
	// cast matches the float fields they are stored in.
	float ClientNow() const { return static_cast<float>(Session.GetClientWorld(0)->GetTimeSeconds()); }

	FVornNetSession Session{MatchSession()};
	AVornUnitBase* Shooter = nullptr;
	AVornUnitBase* Target = nullptr;
	UVornTracerSubsystem* ServerEffects = nullptr;
	UVornTracerSubsystem* ClientEffects = nullptr;
};

TEST_F(VornUnitBroadcast, ClientShowsAShotAndTheServerDoesNot)
{
	Shooter->SendAttackWindupFX(Target);
	Shooter->MulticastAttackFX(FVector(0, 0, 40), FVector(1000, 0, 40), Target, 0, EVornShotFX::Normal);
	// One second leaves time for both the delivery of the broadcasts and the impact sound, which
	// is recorded later than the shot.
	Session.Tick(1.f);

	AVornUnitBase* ClientShooter = Client(Shooter);
	AVornUnitBase* ClientTarget = Client(Target);
	EXPECT_EQ(ClientShooter->AimTarget.Get(), ClientTarget);
	EXPECT_GT(ClientShooter->WindupFXTime, 0.f);
	ASSERT_EQ(ClientEffects->CountRecords("Tracer"), 1);
	const FVornFXRecord* Tracer = ClientEffects->FindLatest("Tracer");
	EXPECT_NEAR(Tracer->End.X, 1000.0, 1.0);
	EXPECT_EQ(ClientEffects->CountRecords("SoundShot"), 1);
	EXPECT_EQ(ClientEffects->CountRecords("SoundImpactUnit"), 1) << "the delayed impact arrives";
	EXPECT_GT(ClientTarget->LastShotTime, 0.f);
	EXPECT_NEAR(ClientTarget->LastShotOrigin.X, 0.0, 1.0);

	// A dedicated server runs none of the bodies.
	EXPECT_EQ(UVornTracerSubsystem::Get(Session.GetServerWorld()), nullptr);
	if (ServerEffects) { EXPECT_TRUE(ServerEffects->GetRecords().empty()); }
	EXPECT_EQ(Shooter->AimTarget.Get(), nullptr);
	// World time does not run below zero, so a value under -50 can only be the unset default. The
	// client copy above has a positive time for the same field, which shows that the broadcast
	// stamped it there alone.
	EXPECT_LT(Shooter->WindupFXTime, -50.f);
	EXPECT_LT(Target->LastShotTime, -50.f);
}

TEST_F(VornUnitBroadcast, MissesAndSpecialRoundsLookDifferent)
{
	// Flags is a bit set: 1 makes the shot a miss, 2 is a critical hit and 4 a precise shot. The
	// second case sets 4 and 2 together and expects size 1.8, not the critical hit's 1.5, so
	// precise wins.
	struct FCase
	{
		uint8 Flags;
		FLinearColor Colour;
		float Scale;
	};
	// A precise shot is warm white even when it also rolled a critical hit.
	const FCase Cases[] = {{2, FLinearColor(1, 1, 1, 1), 1.5f}, {4 | 2, FLinearColor(1.0f, 0.92f, 0.62f, 1.0f), 1.8f}};
	for (const FCase& C : Cases)
	{
		// Without the clear, FindLatest could return the tracer of the previous case and hide a
		// shot that never arrived.
		ClientEffects->ClearRecords();
		Shooter->MulticastAttackFX(FVector(0, 0, 40), FVector(1000, 0, 40), Target, C.Flags, EVornShotFX::Normal);
		Session.Tick(0.1f);
		const FVornFXRecord* Tracer = ClientEffects->FindLatest("Tracer");
		ASSERT_NE(Tracer, nullptr);
		EXPECT_EQ(Tracer->Colour, C.Colour);
		EXPECT_FLOAT_EQ(Tracer->Size, C.Scale);
	}

	// A miss at a target in the open lands 120 to 260 beyond it and 60 to 90 to one side.
	for (int32 Shot = 0; Shot < 20; ++Shot)
	{
		ClientEffects->ClearRecords();
		Shooter->MulticastAttackFX(FVector(0, 0, 40), FVector(1000, 0, 40), Target, 1, EVornShotFX::Normal);
		Session.Tick(0.1f);
		const FVornFXRecord* Tracer = ClientEffects->FindLatest("Tracer");
		ASSERT_NE(Tracer, nullptr);
		EXPECT_GE(Tracer->End.X, 1000.0 + 120.0 - 1.0);
		EXPECT_LE(Tracer->End.X, 1000.0 + 260.0 + 1.0);
		EXPECT_GE(std::abs(Tracer->End.Y), 60.0 - 1.0);
		EXPECT_LE(std::abs(Tracer->End.Y), 90.0 + 1.0);
	}
	// The hits earlier in this test may have stamped the target, so the bound is relative. Twenty
	// misses at 0.1 s each take 2 s; a stamp from any miss in the last second would fail here.
	EXPECT_LT(Client(Target)->LastShotTime, ClientNow() - 1.f) << "misses do not mark the target as shot";
}

TEST_F(VornUnitBroadcast, VolleyIsSpacedAndSoundsOnce)
{
	Shooter->SendAbilityVolley(EVornShotFX::Burst, {FVector(1000, 0, 40), FVector(1000, 50, 40), FVector(1000, -50, 40)}, {Target});
	// A volley without impact points must add nothing: the totals below stay at three tracers and
	// one sound.
	Shooter->SendAbilityVolley(EVornShotFX::Burst, {}, {Target});
	Session.Tick(1.f);
	ASSERT_EQ(ClientEffects->CountRecords("Tracer"), 3);
	// Times keeps the order of the records, so the differences check both the spacing and the
	// sequence: the three shots leave at 0, 0.1 and 0.2 s.
	TArray<float> Times;
	for (const FVornFXRecord& Record : ClientEffects->GetRecords())
		if (Record.Kind == FName("Tracer")) Times.push_back(Record.Time);
	EXPECT_NEAR(Times[1] - Times[0], 0.1f, 0.02f);
	EXPECT_NEAR(Times[2] - Times[0], 0.2f, 0.02f);
	EXPECT_EQ(ClientEffects->CountRecords("SoundShot"), 1) << "a burst sounds once";
	EXPECT_EQ(Client(Shooter)->LastShotFX, EVornShotFX::Burst);
}

TEST_F(VornUnitBroadcast, HitConfirmArrivesAfterTheBulletAndRisesInPitch)
{
	// The shooter belongs to the client's player, so the pierce feedback is heard there.
	AVornPlayerState* Player = Session.GetServerController(0)->GetPlayerState<AVornPlayerState>();
	ASSERT_NE(Player, nullptr);
	Shooter->SetOwningPlayerState(Player);
	Target->SetActorLocation(FVector(4500, 0, 0));
	// The player joined on West: a West unit beside the far target keeps it out of the fog.
	Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(4400, 200, 0));
	// Lets the new owner, the moved target and the extra West unit reach the client before the
	// records are cleared and the confirmation is sent.
	Session.Tick(0.5f);
	ClientEffects->ClearRecords();

	Target->BroadcastHitConfirm(EVornShotFX::Pierce, 2, Shooter);
	ASSERT_TRUE(Session.TickUntil([&] { return ClientEffects->CountRecords("HitConfirm") > 0; }, 2.f));
	const FVornFXRecord* Feedback = ClientEffects->FindLatest("SoundHitFeedback");
	ASSERT_NE(Feedback, nullptr);
	// The record's general fields are reused for sounds: Size holds the index of the sound and
	// Value its pitch. A count of 2 gives 2^0.5, about 1.414.
	EXPECT_EQ(static_cast<int32>(Feedback->Size), UVornAudioLibrary::HitPierce);
	EXPECT_NEAR(Feedback->Value, std::pow(2.f, 0.5f), 1e-4);

	// The same confirmation played here at once: 4500 units away waits 0.3 s, 100 units 0.03 s.
	ClientEffects->ClearRecords();
	AVornUnitBase* ClientTarget = Client(Target);
	const float Start = ClientNow();
	ClientTarget->PlayHitConfirmLocal(EVornShotFX::Normal, 0, ClientTarget->GetActorLocation() + FVector(4500, 0, 0), nullptr);
	ASSERT_TRUE(Session.TickUntil([&] { return ClientEffects->CountRecords("HitConfirm") > 0; }, 1.f));
	EXPECT_NEAR(ClientNow() - Start, 0.3f, 0.02f);
	ClientEffects->ClearRecords();
	const float Near = ClientNow();
	// The wait has a lower limit. At the pace of the first call, 4500 units in 0.3 s, 100 units
	// would take only about 0.007 s.
	ClientTarget->PlayHitConfirmLocal(EVornShotFX::Normal, 0, ClientTarget->GetActorLocation() + FVector(100, 0, 0), nullptr);
	ASSERT_TRUE(Session.TickUntil([&] { return ClientEffects->CountRecords("HitConfirm") > 0; }, 1.f));
	EXPECT_NEAR(ClientNow() - Near, 0.03f, 0.02f);
	EXPECT_EQ(ClientEffects->CountRecords("SoundHitFeedback"), 0) << "only pierce shots of the local player chime";
}

TEST_F(VornUnitBroadcast, TelegraphRecordsFollowTheServer)
{
	FVornTelegraph Telegraph;
	Telegraph.Shape = 1;
	Telegraph.Center = FVector(800, 0, 0);
	Telegraph.Radius = 300.f;
	Telegraph.Duration = 2.f;
	Shooter->MulticastCastTelegraph(Telegraph);
	Shooter->ShowTimedBadge(EVornUnitBadge::CoordinatedAssault, 3.f);
	AVornUnitBase* ClientShooter = Client(Shooter);
	// A start time below -100 means that no telegraph is held, so crossing that value marks the
	// arrival on the client.
	ASSERT_TRUE(Session.TickUntil([&] { return ClientShooter->TelegraphStartTime > -100.f; }, 1.f));
	const float Arrived = ClientShooter->TelegraphStartTime;

	FVornTelegraph Shown;
	float Progress = 0.f;
	// Ticks only what is left of one second since the arrival, as the poll may notice it late. One
	// second of a 2 s Duration is a progress of 0.5.
	Session.Tick(1.f - (ClientNow() - Arrived));
	ASSERT_TRUE(ClientShooter->GetActiveTelegraph(Shown, Progress));
	EXPECT_NEAR(Progress, 0.5f, 0.02f);
	EXPECT_FLOAT_EQ(Shown.Radius, 300.f);
	EXPECT_NEAR(Shown.Center.X, 800.0, 1.0);
	EXPECT_EQ(ClientShooter->Badge, EVornUnitBadge::CoordinatedAssault);

	// 1 s plus 1.09 s is 2.09 s after the arrival, just past the limit of 2.08 s.
	Session.Tick(1.09f);
	EXPECT_FALSE(ClientShooter->GetActiveTelegraph(Shown, Progress)) << "gone after Duration + 0.08 s";

	// Sent after the telegraph has run out: the result must still be readable then.
	Shooter->MulticastTelegraphResult(2);
	ASSERT_TRUE(Session.TickUntil([&] { return ClientShooter->TelegraphResultHits == 2; }, 1.f));
	float Elapsed = 0.f;
	uint8 Hits = 0;
	EXPECT_TRUE(ClientShooter->GetRecentTelegraphResult(Shown, Elapsed, Hits));
	EXPECT_EQ(Hits, 2);

	Shooter->MulticastCastTelegraph(Telegraph);
	// The cancel has to meet a live telegraph, so the second one must be showing on the client
	// first. Cancelling puts the start time back below -100.
	ASSERT_TRUE(Session.TickUntil([&] { return ClientShooter->GetActiveTelegraph(Shown, Progress); }, 1.f));
	Shooter->MulticastCancelTelegraph();
	ASSERT_TRUE(Session.TickUntil([&] { return ClientShooter->TelegraphStartTime < -100.f; }, 1.f));

	// The server kept no presentation record of its own.
	EXPECT_LT(Shooter->TelegraphStartTime, -100.f);
	EXPECT_EQ(Shooter->TelegraphResultHits, 0);
	EXPECT_EQ(Shooter->Badge, EVornUnitBadge::None);
}
