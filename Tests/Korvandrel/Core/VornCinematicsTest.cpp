// The camera-cut director and the camera's music and ambience: which cut runs when, how long, where its
// shot looks, and which sound plays at which volume with which fade.
#include <gtest/gtest.h>

#include "Engine/Framework/CameraComponent.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Engine/World/Assets/SoundBase.h"
#include "Korvandrel/Core/VornCameraPawn.h"
#include "Korvandrel/Core/VornCinematics.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornSnowfall.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

namespace
{
	// A power of two, so adding up frames in a float stays exact and the tests can stop on an
	// exact time.
	constexpr float Frame = 1.f / 64.f;
}

class VornCinematicsTest : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Settings()->bFogOfWarEnabled = false;
		Player = AddPlayer("Ana", EVornTeam::West);
		Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(500.0, 0.0, 0.0), Player->GetVornPlayerState());
		Player->GetVornPlayerState()->SetCommander(Commander);
		Pawn = World->SpawnActor<AVornCameraPawn>();
		Player->Possess(Pawn);
		Cuts = Player->GetOrCreateCinematics();
	}

	// Runs whole frames until the asked time is reached, so a part of a frame counts as a full
	// one: 2.5 s is 160 frames. The small tolerance keeps a sum that falls just short from adding
	// another frame.
	void Tick(float Seconds)
	{
		for (float Done = 0.f; Done + 1e-6f < Seconds; Done += Frame) World->Tick(Frame);
	}

	// Borrowed pointers: the fixture does not delete these objects.
	AVornPlayerController* Player = nullptr;
	AVornUnitBase* Commander = nullptr;
	AVornCameraPawn* Pawn = nullptr;
	UVornCinematics* Cuts = nullptr;
};

TEST_F(VornCinematicsTest, DeathCutLastsUntilShortlyBeforeTheRespawnAndEndsByItself)
{
	struct Case { float Respawn; float Duration; };
	// The durations fit the respawn time less one second, held between 2.5 and 5 s: 10 gives 5, 4
	// gives 3, and 2 would give 1 but is raised to 2.5. No time passes between the rows, so each
	// call also replaces the cut that is still running.
	for (const Case& C : {Case{10.f, 5.f}, Case{4.f, 3.f}, Case{2.f, 2.5f}})
	{
		Cuts->PlayDeathCut(nullptr, "", FVector(100.0, 0.0, 0.0), C.Respawn);
		EXPECT_EQ(Cuts->GetKind(), EVornCinematic::Death);
		EXPECT_FLOAT_EQ(Cuts->GetDeathDuration(), C.Duration);
		EXPECT_FLOAT_EQ(Cuts->GetRespawnSecondsLeft(), C.Respawn);
	}
	// With neither a killer unit nor a name, the log writes "?" and says out of view.
	EXPECT_TRUE(Log.Contains("Cinematica: morte por ? (fora de vista), 2.5 s de corte, volta em 2.0 s"));
	Tick(2.5f);
	EXPECT_EQ(Cuts->GetKind(), EVornCinematic::None);
	EXPECT_TRUE(Log.Contains("Cinematica: fim de Death aos 2.5 s"));

	// Without a killer in view, the shot orbits the place of death at 520 units.
	Cuts->PlayDeathCut(nullptr, "", FVector(100.0, 0.0, 0.0), 10.f);
	FVornCinematicShot Shot;
	ASSERT_TRUE(Cuts->MakeDeathShot(Shot));
	// Dist2D ignores height, so only the radius of the orbit is checked here.
	EXPECT_NEAR(FVector::Dist2D(Shot.Location, FVector(100.0, 0.0, 0.0)), 520.0, 1e-6);
	EXPECT_EQ(Shot.LookAt, FVector(100.0, 0.0, 20.0));
}

TEST_F(VornCinematicsTest, ShowcasePlaysOnceInTheLastSecondsOfThePreparation)
{
	// Six seconds of preparation put the clock within the showcase's span from the first frame.
	GameState->StartMatchClock(6.f);
	Tick(Frame);
	ASSERT_EQ(Cuts->GetKind(), EVornCinematic::Showcase);
	// Camera input within 0.3 s of the start does not skip it.
	Pawn->NoteManualInput();
	Tick(0.25f);
	EXPECT_EQ(Cuts->GetKind(), EVornCinematic::Showcase);
	EXPECT_TRUE(Cuts->IsPlaying());
	EXPECT_TRUE(Pawn->bCineHasShot);
	// It ends by itself at -1.5 s and never comes back.
	Tick(4.5f);
	EXPECT_EQ(Cuts->GetKind(), EVornCinematic::None);
	// The clock is still before zero here, at about -0.2 s, so a showcase that could start again
	// would have had the time to do so.
	Tick(1.f);
	EXPECT_EQ(Log.Count("Cinematica: Showcase"), 1);
	EXPECT_FALSE(Player->IsCinematicPlaying());
}

TEST_F(VornCinematicsTest, EndingFramesTheFallenCommandPostAndOrbitsFromTheCentreSide)
{
	AVornUnitBase* West = SpawnUnit(EVornTeam::West, EVornUnitKind::Ancient, FVector(-4000.0, 0.0, 0.0), nullptr, {}, AVornAncient::StaticClass());
	AVornUnitBase* East = SpawnUnit(EVornTeam::East, EVornUnitKind::Ancient, FVector(4000.0, 0.0, 0.0), nullptr, {}, AVornAncient::StaticClass());
	ASSERT_TRUE(West && East);
	// The flag is set by hand instead of killing the post, and winner and phase are set by hand
	// too. The ending has to find its subject from this state alone.
	East->bIsDead = true;
	GameState->SetWinner(EVornTeam::West);
	GameState->SetPhase(EVornMatchPhase::Ended);
	Tick(Frame);
	EXPECT_EQ(Cuts->GetKind(), EVornCinematic::Ending);
	EXPECT_EQ(Cuts->GetEndingSubject(), East);
	FVornCinematicShot Shot;
	ASSERT_TRUE(Cuts->MakeEndingShot(Shot));
	// The first frame's angle is a hair past the centre side (-X from the East post).
	EXPECT_LT(Shot.Location.X, East->GetActorLocation().X - 990.0);
	EXPECT_EQ(Shot.FieldOfView, 48.f);

	// A death while the ending runs starts no death cut; a tutorial request is dropped.
	Cuts->PlayDeathCut(nullptr, "", FVector::ZeroVector, 8.f);
	Cuts->PlayTutorialCut(nullptr, FVector::ZeroVector, 3.f, "T", "C");
	// A request that was queued instead of dropped would start on a later tick, as tutorial cuts
	// do after a death cut, so the kind is read after one more frame.
	Tick(Frame);
	EXPECT_EQ(Cuts->GetKind(), EVornCinematic::Ending);
}

TEST_F(VornCinematicsTest, TutorialCutsWaitForADeathCutAndBlendQuickerAfterEachOther)
{
	// A respawn in 4 s gives a death cut of 3 s, which sets how long the tutorial cut below has to
	// wait.
	Cuts->PlayDeathCut(nullptr, "", FVector::ZeroVector, 4.f);
	Cuts->PlayTutorialCut(Commander, FVector::ZeroVector, 10.f, "Loja", "Compre aqui");
	// The asked length is held between 1.5 and 6 s: 10 becomes 6 here, and 1 becomes 1.5 further
	// down. It is known at once, although the cut is still waiting.
	EXPECT_FLOAT_EQ(Cuts->GetTutorialDuration(), 6.f);
	Tick(Frame);
	EXPECT_EQ(Cuts->GetKind(), EVornCinematic::Death);
	// Together with the frame before, this passes the 3 s of the death cut, and the waiting
	// tutorial cut takes over without a new request.
	Tick(3.f);
	EXPECT_EQ(Cuts->GetKind(), EVornCinematic::Tutorial);
	EXPECT_FLOAT_EQ(Pawn->CineBlendTime, 0.9f);
	Cuts->PlayTutorialCut(nullptr, FVector(0.0, 900.0, 0.0), 1.f, "Trincheira", "");
	EXPECT_FLOAT_EQ(Cuts->GetTutorialDuration(), 1.5f);
	Tick(Frame);
	// Coming straight after another tutorial cut, the camera blends in 0.6 s instead of the 0.9 s
	// of the first one.
	EXPECT_FLOAT_EQ(Pawn->CineBlendTime, 0.6f);
	EXPECT_EQ(Cuts->GetTutorialTitle(), "Trincheira");

	// Switching the setting off ends a running cut at the next tick, with a blend of 0.5 s back to
	// the player's camera. Later requests are refused and logged.
	Settings()->bCinematicCameras = false;
	Tick(Frame);
	EXPECT_EQ(Cuts->GetKind(), EVornCinematic::None);
	EXPECT_FLOAT_EQ(Pawn->CineBlendTime, 0.5f);
	Cuts->PlayTutorialCut(nullptr, FVector::ZeroVector, 3.f, "Fim", "");
	EXPECT_TRUE(Log.Contains("Cinematica: corte do tutorial 'Fim' ignorado (cortes desligados)"));
}

// ---- Music and ambience --------------------------------------------------------------------------------------

TEST_F(VornCinematicsTest, PressureMusicComesWithLowMoraleAndLeavesTwentySecondsAfter)
{
	Tick(Frame);
	ASSERT_TRUE(Pawn->MusicComponent && Pawn->WindComponent && Pawn->ArtilleryComponent) << "the content's audio settings";
	// After a single frame both sounds are already at their full volume.
	EXPECT_NEAR(Pawn->MusicComponent->GetEffectiveVolume(), 0.2f, 1e-6);
	EXPECT_NEAR(Pawn->WindComponent->GetEffectiveVolume(), 0.35f, 1e-6);
	FVector Listener;
	FRotator Facing;
	Player->GetAudioListenerPosition(Listener, Facing);
	EXPECT_EQ(Listener, Pawn->GetActorLocation() + FVector(0.0, 0.0, 300.0));

	GameState->AddMorale(EVornTeam::East, -400.f);
	// Half a second is enough for the low morale to be noticed. The 3 s after it leave time for
	// the fade, at whose end the match music is stopped and not merely silent.
	Tick(0.5f);
	EXPECT_TRUE(Pawn->bPressureMusicOn);
	ASSERT_TRUE(Pawn->PressureComponent);
	Tick(3.f);
	EXPECT_NEAR(Pawn->PressureComponent->GetEffectiveVolume(), 0.25f, 1e-4);
	EXPECT_FALSE(Pawn->MusicComponent->IsPlaying());
	EXPECT_TRUE(Log.Contains("Musica: reta final (pressao)"));

	GameState->AddMorale(EVornTeam::East, 400.f);
	// Giving the morale back does not end the pressure music at once. It is still on 19 s later
	// and goes off when the twentieth second is complete.
	Tick(19.f);
	EXPECT_TRUE(Pawn->bPressureMusicOn);
	Tick(1.f);
	EXPECT_FALSE(Pawn->bPressureMusicOn);
	EXPECT_TRUE(Log.Contains("Musica: volta a musica da partida"));
}

TEST_F(VornCinematicsTest, EndMusicPlaysOnceAndANeutralPlayerHearsVictory)
{
	Player->GetVornPlayerState()->SetTeam(EVornTeam::None);
	Tick(Frame);
	// The match music may be destroyed when the end music takes over.
	const TWeakObjectPtr<UAudioComponent> Music = Pawn->MusicComponent.Get();
	GameState->SetWinner(EVornTeam::East);
	GameState->SetPhase(EVornMatchPhase::Ended);
	// These 128 frames all see the ended phase, so a count of one shows that the music is not
	// started again on each of them.
	Tick(2.f);
	EXPECT_EQ(Log.Count("Musica: fim da partida, vitoria"), 1);
	EXPECT_TRUE(Pawn->bEndMusicPlayed);
	// Passes whether the old component was destroyed or just stopped.
	EXPECT_FALSE(Music.IsValid() && Music->IsPlaying());
}

TEST_F(VornCinematicsTest, SnowOnASnowMapRaisesTheWindAndStartsTheSnowfallWithoutRain)
{
	// The setting lists plain map names, so the prefix that a play-in-editor world may carry has
	// to be removed first.
	Settings()->SnowMaps = {UWorld::RemovePIEPrefix(World->GetMapName())};
	// No showcase of the preparation: the cut below is the test's own.
	Settings()->bCinematicCameras = false;
	Tick(Frame);
	// Rain is switched on deliberately: on a snow map it must not create a rain sound. The wind
	// rises by 1.8 instead, from 0.35 to 0.63.
	GameState->SetRaining(true);
	Tick(3.f + Frame);
	EXPECT_FALSE(Pawn->RainComponent);
	EXPECT_NEAR(Pawn->WindComponent->GetEffectiveVolume(), 0.35f * 1.8f, 1e-4);
	ASSERT_TRUE(Pawn->Snowfall.IsValid());
	EXPECT_TRUE(Pawn->Snowfall->IsSnowing());
	EXPECT_EQ(Pawn->Snowfall->GetFocus(), Pawn->GetActorLocation());

	// Once a cut is more than half blended in, the listener and the snow centre on its look-at point.
	Pawn->bCineActive = true;
	Pawn->bCineHasShot = true;
	Pawn->CineBlendTime = 0.1f;
	Pawn->CineLookAt = FVector(2000.0, 100.0, 0.0);
	// Eight frames last longer than the blend time of 0.1 s, so the blend has passed its halfway
	// point when the focus is read.
	Tick(0.125f);
	EXPECT_EQ(Pawn->Snowfall->GetFocus(), Pawn->CineLookAt);
}
