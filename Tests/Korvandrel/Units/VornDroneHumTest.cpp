// The drone's hum: which sound, idle and flying loudness, the crowd scaling, death and revival, and the
// machines where no hum plays.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/AssetsTestContent.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornDroneBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <cmath>

// Spawns drones into a fresh test world, lets simulated time run, then reads the sound component,
// level, crowd count and crowd factor that each drone keeps. The fixture starts with fog off and a
// fixed random seed, so a test that needs fog or another kind of world sets that up before it
// spawns its drones. Expected volumes are products of the settings' 0.18, the drone's own level
// and the crowd factor, which is why the tests place drones either far apart or close together on
// purpose.
class VornDroneHum : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Settings()->bFogOfWarEnabled = false;
		FVornRand::Seed(11);
	}

	ADroneBase* Drone(EVornTeam Team, const FVector& Location)
	{
		ADroneBase* Spawned = static_cast<ADroneBase*>(SpawnUnit(Team, EVornUnitKind::Drone, Location, nullptr, {}, ADroneBase::StaticClass()));
		// Without a gun, drones of opposing sides cannot shoot one another and end a hum in
		// mid-test.
		Spawned->bHasGun = false;
		return Spawned;
	}

	// A drone with no hum gives -1, which no volume check can confuse with a silent hum at 0.
	static float Volume(const ADroneBase* Drone) { return Drone->HumComponent ? Drone->HumComponent->VolumeMultiplier : -1.f; }
};

TEST_F(VornDroneHum, EastDronesHumTheEastSoundEveryOtherSideTheWest)
{
	const struct
	{
		EVornTeam Team;
		const char* Sound;
	} Cases[] = {
		{EVornTeam::West, "/Game/Audio/S_ZumbidoDroneOeste.S_ZumbidoDroneOeste"},
		{EVornTeam::East, "/Game/Audio/S_ZumbidoDroneLeste.S_ZumbidoDroneLeste"},
		{EVornTeam::None, "/Game/Audio/S_ZumbidoDroneOeste.S_ZumbidoDroneOeste"},
	};
	float Step = 0.f;
	for (const auto& Case : Cases)
	{
		// The step grows inside the argument, so the drones stand at 3000, 6000 and 9000, too far
		// apart to count as a crowd.
		const ADroneBase* Hummer = Drone(Case.Team, FVector(Step += 3000.f, 0.0, 0.0));
		ASSERT_NE(Hummer->HumComponent, nullptr) << static_cast<int>(Case.Team);
		const UAudioComponent* Hum = Hummer->HumComponent.Get();
		EXPECT_EQ(Hum->GetSoundPath().ToString(), Case.Sound);
		EXPECT_TRUE(Hum->IsPlaying());
		EXPECT_EQ(Hum->GetAttachParent(), Hummer->GetRootComponent());
		EXPECT_NEAR(Hum->VolumeMultiplier, 0.18f, 1e-6) << "the settings' volume until the first update";
		// The pitch at spawn is only known to lie within 5 % of 1, hence a range and not a value.
		EXPECT_GE(Hum->PitchMultiplier, 0.95f);
		EXPECT_LE(Hum->PitchMultiplier, 1.05f);
	}
}

// A reset of the asset cache destroys the audio settings and may come with other content: in a folder
// without them there are none, and once the game's content is back drones hum again.
TEST_F(VornDroneHum, DronesHumAgainOnceTheAssetCacheComesBackToTheGameContent)
{
	ASSERT_NE(UVornAudioLibrary::GetAudioSettings(), nullptr);
	{
		// The other content folder applies only while this object lives; its end at the closing
		// brace brings the game's content back for the checks below.
		FAssetsTestContent Elsewhere("VornHumElsewhere");
		EXPECT_EQ(UVornAudioLibrary::GetAudioSettings(), nullptr);
	}
	ASSERT_NE(UVornAudioLibrary::GetAudioSettings(), nullptr);
	EXPECT_NE(Drone(EVornTeam::West, FVector::ZeroVector)->HumComponent, nullptr);
}

// Idle below a tenth of the move speed at 0.35 of the full hum, full from 40 %; the pitch rises in flight.
TEST_F(VornDroneHum, FlyingDroneHumsLouderAndHigherThanAnIdleOne)
{
	ADroneBase* Idle = Drone(EVornTeam::West, FVector(0.0, 0.0, 0.0));
	// At 5000 apart the two drones are no crowd, so their volumes differ by level alone.
	ADroneBase* Flying = Drone(EVornTeam::West, FVector(0.0, 5000.0, 0.0));
	const float Frame = 0.125f;
	// 24 frames of 0.125 s make 3 s, enough for both levels to settle at their targets.
	for (int32 I = 0; I < 24; ++I)
	{
		// A step of speed times frame covers ground at the full move speed, well over the 40 % at
		// which the hum is full. It comes before the tick so that each tick sees the drone
		// displaced.
		Flying->SetActorLocation(Flying->GetActorLocation() + FVector(Flying->GetMoveSpeed() * Frame, 0.0, 0.0));
		Advance(Frame, Frame);
	}
	EXPECT_NEAR(Idle->HumLevel, 0.35f, 1e-4);
	EXPECT_NEAR(Flying->HumLevel, 1.f, 1e-3);
	EXPECT_NEAR(Volume(Idle), 0.18f * 0.35f, 0.0021f);
	EXPECT_NEAR(Volume(Flying), 0.18f, 0.0021f);
	EXPECT_NEAR(Idle->HumComponent->PitchMultiplier, 1.f, 1e-6);
	EXPECT_NEAR(Flying->HumComponent->PitchMultiplier, 1.2f, 1e-4);
}

TEST_F(VornDroneHum, TenDronesTogetherEachHumAtOneOverRootTenOfALoneDrone)
{
	Log.Clear();
	// Raised before the drones tick, because the lines checked below are logged at this level
	// only.
	LogVorn.SetVerbosity(ELogVerbosity::VeryVerbose);
	TArray<ADroneBase*> Swarm;
	// The swarm spans 720 from first to last, so every member has the other nine within its crowd
	// radius and counts 10 with itself.
	for (int32 I = 0; I < 10; ++I) Swarm.push_back(Drone(EVornTeam::East, FVector(80.0 * I, 40.0 * (I % 3), 0.0)));
	// Just outside the crowd radius of the nearest swarm drone.
	ADroneBase* Lone = Drone(EVornTeam::East, FVector(720.0 + 905.0, 0.0, 0.0));
	Advance(3.0);

	EXPECT_EQ(Lone->HumCrowdCount, 1);
	ASSERT_GT(Volume(Lone), 0.f);
	for (const ADroneBase* Member : Swarm)
	{
		EXPECT_EQ(Member->HumCrowdCount, 10);
		EXPECT_NEAR(Member->HumCrowdFactor, 1.f / std::sqrt(10.f), 1e-3);
		// The ratio cancels the volume they share and leaves the crowd factor, about 0.316.
		EXPECT_NEAR(Volume(Member) / Volume(Lone), 1.f / std::sqrt(10.f), 0.035f);
	}
	EXPECT_TRUE(Log.Contains("Zumbido: ")) << "the very verbose line reports each change";
	EXPECT_TRUE(Log.Contains("juntos=10 volume="));

	// Dead drones stop counting at the next count.
	for (int32 I = 1; I < 10; ++I) Swarm[I]->OnBatteryDepleted();
	Advance(3.0);
	EXPECT_EQ(Swarm[0]->HumCrowdCount, 1);
	EXPECT_NEAR(Volume(Swarm[0]), Volume(Lone), 0.0025f);
}

TEST_F(VornDroneHum, DeathFadesTheHumOutAndRevivalStartsANewOne)
{
	ADroneBase* Hummer = Drone(EVornTeam::West, FVector::ZeroVector);
	Advance(1.0);
	// Death clears the drone's own pointer while the sound lives on to fade, so a weak pointer
	// follows the old component until it is destroyed.
	TWeakObjectPtr<UAudioComponent> Old = Hummer->HumComponent.Get();
	ASSERT_TRUE(Old.IsValid());
	Hummer->OnBatteryDepleted();
	ASSERT_TRUE(Hummer->bIsDead);
	EXPECT_EQ(Hummer->HumComponent, nullptr);
	ASSERT_TRUE(Old.IsValid());
	EXPECT_TRUE(Old->IsPlaying()) << "fading, not cut";
	Advance(0.5);
	EXPECT_FALSE(Old.IsValid()) << "gone after its 0.3 s fade";

	Hummer->Revive(FVector::ZeroVector, 1.f);
	Advance(0.25);
	ASSERT_NE(Hummer->HumComponent, nullptr);
	EXPECT_TRUE(Hummer->HumComponent->IsPlaying());
	// 0.18 * 0.35 = 0.063, the idle loudness, and not the 0.18 a hum has before its first update.
	EXPECT_NEAR(Volume(Hummer), 0.18f * 0.35f, 0.0021f) << "the new hum gets the drone's own volume";
}

TEST_F(VornDroneHum, NoHumOnADedicatedServer)
{
	// Takes the place of the world from SetUp, so it must come before the drone is spawned.
	CreateTestWorld(NM_DedicatedServer);
	const ADroneBase* Silent = Drone(EVornTeam::West, FVector::ZeroVector);
	Advance(1.0);
	EXPECT_EQ(Silent->HumComponent, nullptr);
	TArray<UAudioComponent*> Sounds;
	Silent->GetComponents(Sounds);
	// An empty list shows that no sound component was made at all, not merely that the pointer is
	// null.
	EXPECT_TRUE(Sounds.empty());
}

TEST_F(VornDroneHum, DroneHiddenByFogStartsPaused)
{
	Settings()->bFogOfWarEnabled = true;
	AddPlayer("Ana", EVornTeam::West);
	Drone(EVornTeam::West, FVector::ZeroVector);
	// Gives the West drone time to establish sight before the East drones appear.
	Advance(0.25);
	// No time passes after this spawn, so the pause has to be in place from the start. The drone
	// is about 12700 away from the only West viewer, the other one 300.
	const ADroneBase* Hidden = Drone(EVornTeam::East, FVector(9000.0, 9000.0, 0.0));
	const ADroneBase* Seen = Drone(EVornTeam::East, FVector(300.0, 0.0, 0.0));
	ASSERT_TRUE(Hidden->bHiddenByFog);
	ASSERT_NE(Hidden->HumComponent, nullptr);
	EXPECT_TRUE(Hidden->HumComponent->GetPaused());
	ASSERT_NE(Seen->HumComponent, nullptr);
	EXPECT_FALSE(Seen->HumComponent->GetPaused());
}
