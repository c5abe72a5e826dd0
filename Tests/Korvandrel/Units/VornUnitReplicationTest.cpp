// Units over the loopback network with fog of war on: what a side's client receives is what that side
// sees, deaths arrive with their blow and their look, a late joiner finds a corpse at rest, and a client
// cannot play the server. Riflemen with a body from content show the fall each client builds from what it
// received: the side of the blow, the corpse at rest for a late joiner, and a revived corpse made whole.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Korvandrel/VornTestWorld.h"
#include "Engine/Assets/AssetsTestContent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/PhysicsAsset.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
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
		VornTest::WithoutPlayerUnits(Settings);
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
		Player->SetTeam(Team);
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
		return SpawnOf(AVornUnitBase::StaticClass(), Team, Kind, Location, 0.0, bAlwaysRelevant);
	}
	AVornUnitBase* SpawnOf(UClass* Class, EVornTeam Team, EVornUnitKind Kind, const FVector& Location, double Yaw, bool bAlwaysRelevant = false)
	{
		const FTransform Transform(FRotator(0.0, Yaw, 0.0), Location);
		AVornUnitBase* Unit = Session.GetServerWorld()->SpawnActorDeferred<AVornUnitBase>(
			Class, Transform, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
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
	// Sight is drawn in fog cells of 125: a unit in the edge cell of the disc is seen.
	EXPECT_LE(ArrivedAt, Sight + 125.0);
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

// ---------------------------------------------------------------------------------------------------
// Riflemen with a body from content
// ---------------------------------------------------------------------------------------------------

namespace
{
	// Every fall of the riflemen's content lasts this long.
	constexpr float FallSeconds = 1.5f;
	const FLinearColor BloodColour(0.95f, 0.07f, 0.05f, 1.f);

	// The content both ends load: a body with hips, chest and a gun socket, an idle pose, four falls
	// (front, back, left, right) and a rifle. The engine's basic shapes stay known for the placeholders.
	constexpr const char* RiflemanManifest = R"({"Assets": {
		"/Engine/BasicShapes/Plane": "StaticMesh",
		"/Engine/BasicShapes/Cube": "StaticMesh",
		"/Engine/BasicShapes/Cylinder": "StaticMesh",
		"/Engine/BasicShapes/Sphere": "StaticMesh",
		"/Game/Tests/Rifleman/M_Rifleman": "MaterialInterface",
		"/Game/Tests/Rifleman/SK_Rifleman": {"Class": "SkeletalMesh", "Properties": {
			"Bones": [{"SocketName": "pelvis", "RelativeLocation": {"X": 0, "Y": 0, "Z": 95}},
			          {"SocketName": "spine_03", "RelativeLocation": {"X": 0, "Y": 0, "Z": 140}}],
			"Sockets": [{"SocketName": "gun_rSocket", "RelativeLocation": {"X": 0, "Y": 30, "Z": 120}}],
			"MaterialSlots": [{"SlotName": "Body", "Material": "/Game/Tests/Rifleman/M_Rifleman.M_Rifleman"}]}},
		"/Game/Tests/Rifleman/SM_Rifle": {"Class": "StaticMesh", "Properties": {"BoxExtent": {"X": 40, "Y": 4, "Z": 10}}},
		"/Game/Tests/Rifleman/A_Idle": {"Class": "AnimSequence", "Properties": {"SequenceLength": 2.0}},
		"/Game/Tests/Rifleman/A_Death_Front": {"Class": "AnimSequence", "Properties": {"SequenceLength": 1.5}},
		"/Game/Tests/Rifleman/A_Death_Back": {"Class": "AnimSequence", "Properties": {"SequenceLength": 1.5}},
		"/Game/Tests/Rifleman/A_Death_Left": {"Class": "AnimSequence", "Properties": {"SequenceLength": 1.5}},
		"/Game/Tests/Rifleman/A_Death_Right": {"Class": "AnimSequence", "Properties": {"SequenceLength": 1.5}}
	}})";

	template <class T> TSoftObjectPtr<T> RiflemanAsset(const char* Name)
	{
		return TSoftObjectPtr<T>(FSoftObjectPath(FString("/Game/Tests/Rifleman/") + Name + "." + Name));
	}
}

// A soldier whose look is class data, as the roster's units have it: every machine builds the same body
// from the same content. Its falls end lying on the ground.
class AVornNetTestRifleman : public AVornUnitBase
{
	VORN_CLASS(AVornNetTestRifleman, AVornUnitBase)

public:
	AVornNetTestRifleman()
	{
		Visuals.BodyMesh = RiflemanAsset<USkeletalMesh>("SK_Rifleman");
		Visuals.WeaponMesh = RiflemanAsset<UStaticMesh>("SM_Rifle");
		Visuals.IdleAnim = RiflemanAsset<UAnimSequence>("A_Idle");
		Visuals.DeathFrontAnim = RiflemanAsset<UAnimSequence>("A_Death_Front");
		Visuals.DeathBackAnim = RiflemanAsset<UAnimSequence>("A_Death_Back");
		Visuals.DeathLeftAnim = RiflemanAsset<UAnimSequence>("A_Death_Left");
		Visuals.DeathRightAnim = RiflemanAsset<UAnimSequence>("A_Death_Right");
		Visuals.bDeathAnimLying = true;
	}
};
VORN_IMPLEMENT_CLASS(AVornNetTestRifleman)

// The same rifleman falling to its knees and going limp at the end.
class AVornNetTestLimpRifleman : public AVornNetTestRifleman
{
	VORN_CLASS(AVornNetTestLimpRifleman, AVornNetTestRifleman)

public:
	AVornNetTestLimpRifleman()
	{
		Visuals.bDeathAnimLying = false;
		Visuals.bRagdollOnDeath = true;
	}
};
VORN_IMPLEMENT_CLASS(AVornNetTestLimpRifleman)

// Written before any session starts (a fixture lists it as its first base), so every world loads its looks
// from it; put away after the session is gone.
struct FVornRiflemanContent
{
	FVornRiflemanContent()
	{
		Content.Write(FAssetManager::ManifestFileName, RiflemanManifest);
		// A body's physics asset has no text form in the manifest; the loaded mesh is the one every
		// world shares.
		if (USkeletalMesh* Body = RiflemanAsset<USkeletalMesh>("SK_Rifleman").LoadSynchronous())
			Body->PhysicsAsset = NewObject<UPhysicsAsset>(Body);
	}
	FAssetsTestContent Content{"VornNetRifleman"};
};

class VornUnitReplicationCorpse : public FVornRiflemanContent, public VornUnitReplication
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Content.Warnings().empty()) << Content.WarningsText();
		VornUnitReplication::SetUp();
	}

	AVornUnitBase* SpawnRifleman(EVornUnitKind Kind, const FVector& Location, double Yaw, bool bLimp = false)
	{
		return SpawnOf(bLimp ? AVornNetTestLimpRifleman::StaticClass() : AVornNetTestRifleman::StaticClass(), EVornTeam::West, Kind, Location, Yaw);
	}

	// A bullet from Origin whose tracer no client saw: only the death blow tells where it came from.
	static void KillFrom(AVornUnitBase* Victim, const FVector& Origin)
	{
		FVornDamageInfo Info;
		Info.Amount = 1e6f;
		Info.Type = EVornDamageType::Bullet;
		Info.Origin = Origin;
		Victim->ReceiveDamage(Info);
	}

	static int32 FallIndex(const AVornUnitBase* Unit)
	{
		const UAnimSequence* Playing = Unit->GetMesh()->GetAnimation();
		for (size_t Index = 0; Index < Unit->DeathAnimations.size(); ++Index)
			if (Playing && Unit->DeathAnimations[Index].Get() == Playing) return static_cast<int32>(Index);
		return -1;
	}

	// Blood bursts (plain puffs in blood colour headless), jets, pools and drops within 300 of Place.
	int32 CountBlood(int32 ClientIndex, const FVector& Place) const
	{
		int32 Count = 0;
		for (const FVornFXRecord& Record : ClientEffects(ClientIndex)->GetRecords())
		{
			const bool bBlood = (Record.Kind == FName("SmokePuff") && Record.Colour.Equals(BloodColour)) || Record.Kind == FName("BloodPool") ||
				Record.Kind == FName("BloodDecal") || Record.Kind == FName("BloodDrop");
			if (bBlood && FVector::Dist2D(Record.Location, Place) < 300.0) ++Count;
		}
		return Count;
	}

	// The copy built the same body as the server would: skeletal, four falls, the rifle in its hand.
	static void ExpectBuiltBody(const AVornUnitBase* Copy)
	{
		ASSERT_NE(Copy, nullptr);
		EXPECT_TRUE(Copy->bUsesSkeletalBody);
		ASSERT_NE(Copy->GetMesh()->GetSkeletalMeshAsset(), nullptr);
		ASSERT_EQ(Copy->DeathAnimations.size(), 4u);
		for (const TObjectPtr<UAnimSequence>& Fall : Copy->DeathAnimations) EXPECT_NE(Fall.Get(), nullptr);
		ASSERT_NE(Copy->WeaponMeshComponent.Get(), nullptr);
	}

	double ServerNow() const { return AVornGameState::GetServerTime(Session.GetServerWorld()); }
};

TEST_F(VornUnitReplicationCorpse, AConnectedClientSeesTheFallFromTheSideOfTheBlow)
{
	// Both face +Y, so their left is +X and their right -X; the shooter stands on the left of one, and
	// the other is killed from its left by a shot whose tracer never reached the client.
	AVornUnitBase* Shot = SpawnRifleman(EVornUnitKind::SquadSoldier, FVector(0, 0, 0), 90.0);
	AVornUnitBase* Blown = SpawnRifleman(EVornUnitKind::SquadSoldier, FVector(0, 600, 0), 90.0);
	AVornUnitBase* Shooter = Spawn(EVornTeam::East, EVornUnitKind::Commander, FVector(700, 0, 0));
	ASSERT_TRUE(Session.TickUntil([&] { return Client(WestClient, Shot) && Client(WestClient, Blown) && Client(WestClient, Shooter); }, 2.f));
	Session.Tick(0.3f);
	AVornUnitBase* ShotCopy = Client(WestClient, Shot);
	AVornUnitBase* BlownCopy = Client(WestClient, Blown);
	ExpectBuiltBody(ShotCopy);
	ExpectBuiltBody(BlownCopy);
	if (HasFatalFailure()) return;
	EXPECT_EQ(ShotCopy->WeaponMeshComponent->GetAttachParent(), ShotCopy->GetMesh());
	EXPECT_NEAR(ShotCopy->GetActorRotation().Yaw, 90.0, 0.5) << "the copy faces the way the unit does";
	ASSERT_TRUE(ShotCopy->GetActorRightVector().Equals(FVector(-1, 0, 0), 1e-3));
	ASSERT_TRUE(BlownCopy->GetActorRightVector().Equals(FVector(-1, 0, 0), 1e-3));

	const FVector Muzzle = Shooter->GetActorLocation() + FVector(0, 0, 40);
	Shooter->MulticastAttackFX(Muzzle, Shot->GetActorLocation() + FVector(0, 0, 40), Shot, 0, EVornShotFX::Normal);
	Kill(Shot, Shooter);
	KillFrom(Blown, Blown->GetActorLocation() + FVector(500, 0, 0));
	ASSERT_TRUE(Session.TickUntil([&] { return ShotCopy->bIsDead && BlownCopy->bIsDead; }, 1.f));

	// What the client decided from: the tracer it saw for one, the replicated blow for the other.
	EXPECT_GT(ShotCopy->LastShotTime, 0.f);
	EXPECT_TRUE(ShotCopy->LastShotOrigin.Equals(Muzzle, 1.0)) << ShotCopy->LastShotOrigin.ToString();
	EXPECT_LT(BlownCopy->LastShotTime, 0.f);
	EXPECT_TRUE(BlownCopy->DeathBlow.bValid);
	EXPECT_NEAR(BlownCopy->DeathBlow.Origin.X, 500.0, 1.0);
	EXPECT_NEAR(ShotCopy->DeathBlow.Origin.X, 700.0, 1.0);

	for (AVornUnitBase* Copy : {ShotCopy, BlownCopy})
	{
		const USkeletalMeshComponent* Body = Copy->GetMesh();
		const char* What = Copy == ShotCopy ? "shot" : "blow";
		EXPECT_EQ(FallIndex(Copy), 2) << What << ": the fall for a blow from the left";
		EXPECT_TRUE(Copy->FallDirection.Equals(Copy->GetActorRightVector(), 1e-6)) << What << " " << Copy->FallDirection.ToString();
		EXPECT_GE(Body->GetPosition(), 0.f) << What;
		EXPECT_LT(Body->GetPosition(), 0.1f) << What << ": the fall plays from its start";
		EXPECT_FALSE(Body->IsLooping()) << What;
		EXPECT_FLOAT_EQ(Copy->DeathAgeAtBeginPlay, 0.f) << What;
		EXPECT_FALSE(Copy->bWeaponDropped) << What << ": the hand lets go during the fall";
		EXPECT_GT(CountBlood(WestClient, Copy->GetActorLocation()), 0) << What << ": the jet of a fall seen as it happens";
	}
	// The dedicated server shows nothing.
	EXPECT_EQ(Shot->GetMesh()->GetAnimation(), nullptr);

	// The fall runs its course on the client: the rifle drops, then the body lies still in its pool.
	Session.Tick(FallSeconds + 0.3f);
	for (AVornUnitBase* Copy : {ShotCopy, BlownCopy})
	{
		EXPECT_TRUE(Copy->bWeaponDropped);
		EXPECT_FALSE(Copy->bWeaponFalling);
		EXPECT_FALSE(Copy->bRagdoll) << "a lying fall never goes limp";
	}
	EXPECT_EQ(ClientEffects(WestClient)->CountRecords("BloodPool"), 2);
}

TEST_F(VornUnitReplicationCorpse, AClientJoiningLateFindsTheRiflemanLyingStill)
{
	AVornUnitBase* Fallen = SpawnRifleman(EVornUnitKind::SquadSoldier, FVector(0, 0, 0), 90.0);
	Session.Tick(0.5f);
	KillFrom(Fallen, Fallen->GetActorLocation() + FVector(500, 0, 0));
	Session.Tick(8.f);

	const int32 Late = Session.AddClient();
	ASSERT_TRUE(Session.TickUntil([&] { return Session.GetServerController(Late) && Session.GetClientController(Late); }, 2.f));
	JoinTeam(Late, EVornTeam::West);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(Late, Fallen) != nullptr; }, 2.f));
	AVornUnitBase* Copy = Client(Late, Fallen);
	ExpectBuiltBody(Copy);
	if (HasFatalFailure()) return;
	const USkeletalMeshComponent* Body = Copy->GetMesh();
	const UStaticMeshComponent* Weapon = Copy->WeaponMeshComponent.Get();

	EXPECT_TRUE(Copy->bIsDead);
	EXPECT_GE(Copy->DeathAgeAtBeginPlay, 8.f);
	EXPECT_NEAR(Copy->DeathAgeAtBeginPlay, ServerNow() - Fallen->DeathServerTime, 0.25);
	// At the end of the fall the blow's side chose, with the rifle already on the ground beside it.
	EXPECT_EQ(FallIndex(Copy), 2);
	EXPECT_TRUE(Copy->FallDirection.Equals(Copy->GetActorRightVector(), 1e-6)) << Copy->FallDirection.ToString();
	EXPECT_FLOAT_EQ(Body->GetPosition(), FallSeconds);
	EXPECT_TRUE(Copy->bWeaponDropped);
	EXPECT_FALSE(Copy->bWeaponFalling);
	EXPECT_EQ(Weapon->GetAttachParent(), nullptr);
	EXPECT_TRUE(Weapon->GetComponentLocation().Equals(Copy->WeaponDropTo, 1e-6)) << Weapon->GetComponentLocation().ToString();
	EXPECT_LT(Copy->WeaponDropTo.Z, Copy->GetActorLocation().Z - 80.0) << "on the ground under the capsule";
	EXPECT_EQ(CountBlood(Late, Copy->GetActorLocation()), 0) << "no jet for a fall nobody saw";

	// It stays at rest: no pool either, and the corpse stops casting its shadow.
	Session.Tick(FallSeconds + 0.5f);
	EXPECT_FLOAT_EQ(Body->GetPosition(), FallSeconds);
	EXPECT_TRUE(Copy->bCorpseShadowsOff);
	EXPECT_EQ(CountBlood(Late, Copy->GetActorLocation()), 0);

	// Once revived, its next death is seen as it happens.
	Fallen->Revive(Fallen->GetActorLocation(), 1.f);
	ASSERT_TRUE(Session.TickUntil([&] { return !Copy->bIsDead; }, 1.f));
	EXPECT_FLOAT_EQ(Copy->DeathAgeAtBeginPlay, 0.f);
	EXPECT_FALSE(Copy->bWeaponDropped);
	Session.Tick(0.5f);
	KillFrom(Fallen, Fallen->GetActorLocation() + FVector(500, 0, 0));
	ASSERT_TRUE(Session.TickUntil([&] { return Copy->bIsDead; }, 1.f));
	EXPECT_EQ(FallIndex(Copy), 2);
	EXPECT_LT(Body->GetPosition(), 0.1f) << "from the start this time";
	EXPECT_FALSE(Copy->bWeaponDropped);
	EXPECT_GT(CountBlood(Late, Copy->GetActorLocation()), 0);
}

TEST_F(VornUnitReplicationCorpse, ARevivedCorpseComesBackWhole)
{
	// A creep, so that its corpse also dissolves; its falls end limp.
	AVornUnitBase* Creep = SpawnRifleman(EVornUnitKind::LaneCreep, FVector(0, 0, 0), 0.0, true);
	ASSERT_TRUE(Session.TickUntil([&] { return Client(WestClient, Creep) != nullptr; }, 2.f));
	Session.Tick(0.3f);
	AVornUnitBase* Copy = Client(WestClient, Creep);
	ExpectBuiltBody(Copy);
	if (HasFatalFailure()) return;
	USkeletalMeshComponent* Body = Copy->GetMesh();
	const UStaticMeshComponent* Weapon = Copy->WeaponMeshComponent.Get();
	ASSERT_EQ(Body->GetAnimation(), Copy->IdleAnimation.Get());

	KillFrom(Creep, Creep->GetActorLocation() + FVector(0, -500, 0));
	// The game mode removes creep corpses when they have dissolved; this one is kept for its revival.
	Creep->SetLifeSpan(0.f);
	ASSERT_TRUE(Session.TickUntil([&] { return Copy->bIsDead; }, 1.f));
	Session.Tick(FallSeconds);
	EXPECT_TRUE(Copy->bWeaponDropped);
	EXPECT_TRUE(Copy->bRagdoll);
	EXPECT_TRUE(Body->IsSimulatingPhysics());
	ASSERT_TRUE(Session.TickUntil([&] { return Copy->DissolveAmount > 0.3f; }, 10.f));
	EXPECT_TRUE(Copy->bDissolving);

	Creep->Revive(FVector(200, 0, 0), 1.f);
	ASSERT_TRUE(Session.TickUntil([&] { return !Copy->bIsDead; }, 1.f));
	Session.Tick(0.2f);
	EXPECT_FALSE(Copy->bWeaponDropped);
	EXPECT_EQ(Weapon->GetAttachParent(), Body);
	EXPECT_EQ(Weapon->GetAttachSocketName(), Copy->Visuals.WeaponSocket);
	EXPECT_FALSE(Copy->bRagdoll);
	EXPECT_FALSE(Body->IsSimulatingPhysics());
	EXPECT_FALSE(Body->IsCollisionEnabled());
	EXPECT_EQ(Body->GetAttachParent(), Copy->GetCapsuleComponent());
	EXPECT_TRUE(Body->GetRelativeLocation().Equals(Copy->Visuals.MeshOffset, 1e-6)) << Body->GetRelativeLocation().ToString();
	EXPECT_FALSE(Copy->bDissolving);
	EXPECT_EQ(Copy->DissolveAmount, 0.f);
	float Dissolve = -1.f;
	const auto* Material = Cast<UMaterialInstanceDynamic>(Body->GetMaterial(0));
	ASSERT_NE(Material, nullptr);
	ASSERT_TRUE(Material->GetScalarParameterValue("Dissolve", Dissolve));
	EXPECT_EQ(Dissolve, 0.f);
	EXPECT_EQ(Body->GetAnimation(), Copy->IdleAnimation.Get()) << "standing again";

	// Nothing of the old corpse comes back later.
	Session.Tick(12.f);
	EXPECT_FALSE(Copy->bDissolving);
	EXPECT_EQ(Copy->DissolveAmount, 0.f);
	EXPECT_FALSE(Copy->bRagdoll);
}

TEST(VornUnitReplicationHost, TheHostAndItsClientShowTheSameFall)
{
	// A listen server shows the death itself, from its own record of the shot and the blow.
	FVornRiflemanContent Rifleman;
	ASSERT_TRUE(Rifleman.Content.Warnings().empty()) << Rifleman.Content.WarningsText();
	FVornNetSessionSettings Settings = MatchSession();
	Settings.ServerNetMode = NM_ListenServer;
	Settings.NumClients = 1;
	FVornNetSession Session(Settings);
	ASSERT_TRUE(Session.IsReady());
	APlayerController* Controller = Session.GetServerController(0);
	ASSERT_NE(Controller, nullptr);
	Controller->GetPlayerState<AVornPlayerState>()->SetTeam(EVornTeam::West);

	const auto SpawnUnit = [&Session](UClass* Class, EVornTeam Team, EVornUnitKind Kind, const FVector& Location, double Yaw) {
		const FTransform Transform(FRotator(0.0, Yaw, 0.0), Location);
		AVornUnitBase* Unit = Session.GetServerWorld()->SpawnActorDeferred<AVornUnitBase>(
			Class, Transform, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		Unit->UnitKind = Kind;
		Unit->SetTeam(Team);
		Unit->MarkLifeStart();
		Unit->FinishSpawning(Transform);
		Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	};
	AVornUnitBase* Shot = SpawnUnit(AVornNetTestRifleman::StaticClass(), EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0), 90.0);
	AVornUnitBase* Blown = SpawnUnit(AVornNetTestRifleman::StaticClass(), EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 600, 0), 90.0);
	AVornUnitBase* Shooter = SpawnUnit(AVornUnitBase::StaticClass(), EVornTeam::East, EVornUnitKind::Commander, FVector(700, 0, 0), 0.0);
	const auto Copy = [&Session](const AVornUnitBase* Unit) { return Session.FindClientActor<AVornUnitBase>(0, Unit); };
	ASSERT_TRUE(Session.TickUntil([&] { return Copy(Shot) && Copy(Blown) && Copy(Shooter); }, 2.f));
	Session.Tick(0.3f);

	Shooter->MulticastAttackFX(Shooter->GetActorLocation() + FVector(0, 0, 40), Shot->GetActorLocation() + FVector(0, 0, 40), Shot, 0, EVornShotFX::Normal);
	FVornDamageInfo Info;
	Info.Amount = 1e6f;
	Info.Source = Shooter;
	Shot->ReceiveDamage(Info);
	Info.Source = nullptr;
	Info.Origin = Blown->GetActorLocation() + FVector(500, 0, 0);
	Blown->ReceiveDamage(Info);
	ASSERT_TRUE(Session.TickUntil([&] { return Copy(Shot)->bIsDead && Copy(Blown)->bIsDead; }, 1.f));

	for (const AVornUnitBase* Unit : {Shot, Blown})
	{
		const AVornUnitBase* Seen = Copy(Unit);
		ASSERT_NE(Unit->GetMesh()->GetAnimation(), nullptr) << "the host falls too";
		EXPECT_EQ(Unit->GetMesh()->GetAnimation(), Unit->DeathAnimations[2].Get()) << Unit->GetName();
		EXPECT_EQ(Seen->GetMesh()->GetAnimation(), Seen->DeathAnimations[2].Get()) << Unit->GetName();
		EXPECT_TRUE(Unit->FallDirection.Equals(Seen->FallDirection, 1e-3)) << Unit->FallDirection.ToString() << " " << Seen->FallDirection.ToString();
		EXPECT_TRUE(Unit->FallDirection.Equals(FVector(-1, 0, 0), 1e-3)) << "to its right";
	}
}
