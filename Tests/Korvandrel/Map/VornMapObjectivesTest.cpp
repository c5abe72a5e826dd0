// The map's objectives: the capture point's timing and owner machine, its gun and outpost pay; the intel
// case's states; runes by type and their schedule; quad bikes; neutral camps and their refill; map info.
#include "Korvandrel/VornTestWorld.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"

#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Map/VornCapturePoint.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Map/VornMapInfo.h"
#include "Korvandrel/Map/VornNeutralCamp.h"
#include "Korvandrel/Map/VornRune.h"
#include "Korvandrel/Map/VornRuneSpawner.h"
#include "Korvandrel/Map/VornVehiclePickup.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameplayTags.h"
#include "Engine/Collision/SphereComponent.h"

#include <cmath>

// Flat ground at height 0 over the whole test square, so the units stand.
class FVornMapObjectWorld : public FVornTestWorld
{
protected:
	// The base SetUp has to run first, because the ground is spawned into the World it creates.
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		AddGround();
	}
	// Starts at the corner (-8000, -8000) and lays 40 cells of 400 each way, 16000 in all, so the
	// ground ends at +8000. It is kept apart from SetUp because a test that rebuilds its world
	// must lay the ground again.
	void AddGround() { VornTestSpawnFlatGround(World, FVector(-8000.0, -8000.0, 0.0), 400.0, 40); }
};

TEST(VornCapturePointRules, CaptureTimeShrinksWithOccupantsDownToTheFloor)
{
	struct FCase { int32 Units; float Seconds; };
	// Each extra unit takes 1.5 s off the 8 s until the floor of 4 s holds: three units give 8 - 2
	// * 1.5 = 5, while four would give 3.5 and get 4.
	for (const FCase& Case : {FCase{1, 8.f}, {2, 6.5f}, {3, 5.f}, {4, 4.f}, {6, 4.f}})
		EXPECT_FLOAT_EQ(AVornCapturePoint::GetCaptureSeconds(Case.Units, 8.f, 4.f), Case.Seconds) << Case.Units;
}

TEST(VornCapturePointRules, OwnerChangesOnlyAtTheEndsAndWhenCrossingZero)
{
	struct FCase { EVornTeam Owner; float Capture; EVornTeam Expected; };
	const EVornTeam N = EVornTeam::None, W = EVornTeam::West, E = EVornTeam::East;
	// Capture runs from -1 (East's end) to 1 (West's end). A neutral point gets an owner only at
	// an end, so 0.99 is still neutral. An owner keeps the point while the value stays on its
	// side, but 0.005 already counts as zero. A step that lands on the far end, West at -1, hands
	// the point straight to East.
	for (const FCase& Case : {FCase{N, 1.f, W}, {N, -1.f, E}, {N, 0.99f, N}, {N, -0.5f, N}, {W, 0.5f, W}, {W, 0.005f, N},
			 {W, -0.2f, N}, {E, -0.5f, E}, {E, 0.f, N}, {E, 0.3f, N}, {W, -1.f, E}})
		EXPECT_EQ(AVornCapturePoint::GetOwnerAfterStep(Case.Owner, Case.Capture), Case.Expected)
			<< static_cast<int>(Case.Owner) << " at " << Case.Capture;
}

class VornCapturePoint : public FVornMapObjectWorld
{
protected:
	// The name is set after the spawn and appears in the log lines the tests look for, as "Ponto
	// Alfa".
	AVornCapturePoint* AddPoint(const FVector& Location = FVector::ZeroVector)
	{
		AVornCapturePoint* Point = World->SpawnActor<AVornCapturePoint>(Location);
		Point->PointName = "Alfa";
		return Point;
	}
};

TEST_F(VornCapturePoint, OneCommanderTakesANeutralPointInEightSecondsAndAnEnemyTurnsItBackThroughNeutral)
{
	AVornCapturePoint* Point = AddPoint();
	AVornUnitBase* West = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(0.0, 100.0, 100.0));
	int32 Changes = 0;
	Point->OnCaptured.AddLambda([&Changes](AVornCapturePoint*, EVornTeam) { ++Changes; });
	// One unit needs 8 s, so the checks sit on both sides of that moment, at 7.6 s and 8.4 s,
	// which leaves room for the length of a step.
	Advance(7.6);
	EXPECT_EQ(Point->GetOwnerTeam(), EVornTeam::None);
	Advance(0.8);
	EXPECT_EQ(Point->GetOwnerTeam(), EVornTeam::West);
	// 8.4 s of capturing still gives exactly 1, since the value stops at the end.
	EXPECT_FLOAT_EQ(Point->GetCapture(), 1.f);
	EXPECT_TRUE(Log.Contains("Ponto Alfa: capturado pelo time Oeste"));
	// The point's sight follows its owner, so the side that holds it sees from it.
	EXPECT_EQ(Point->GetVision()->TeamOverride, EVornTeam::West);

	// Lane creeps and dead units change nothing; both sides present freeze it.
	SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(0.0, -100.0, 100.0));
	Advance(2.0);
	EXPECT_FLOAT_EQ(Point->GetCapture(), 1.f);
	// Unlike a lane creep, a squad soldier counts as an occupant, so from here on the point is
	// contested.
	AVornUnitBase* East = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100.0, -100.0, 100.0));
	Advance(2.0);
	EXPECT_FLOAT_EQ(Point->GetCapture(), 1.f);
	// With West gone, East pulls the value down by 1/8 per second: after 7.6 s it is 0.05 and
	// still West's, and after 8.4 s it has passed zero.
	West->Destroy();
	Advance(7.6);
	EXPECT_EQ(Point->GetOwnerTeam(), EVornTeam::West);
	Advance(0.8);
	EXPECT_EQ(Point->GetOwnerTeam(), EVornTeam::None);
	EXPECT_TRUE(Log.Contains("Ponto Alfa: neutralizado"));
	// This makes 16.4 s of East alone, past the 16 s needed to go from 1 through 0 to -1.
	Advance(8.0);
	EXPECT_EQ(Point->GetOwnerTeam(), EVornTeam::East);
	// OnCaptured also fires when the point turns neutral: West, none, East.
	EXPECT_EQ(Changes, 3);
	EXPECT_TRUE(East->IsAlive());
}

TEST_F(VornCapturePoint, GunShootsTheNearestEnemyInsideItsRangeButNeverStructures)
{
	AVornCapturePoint* Point = AddPoint();
	// StepServer takes the seconds and then the West and East occupant counts, so a test can
	// capture the point in one call without placing units or running the world.
	Point->StepServer(8.f, 1, 0);
	ASSERT_EQ(Point->GetOwnerTeam(), EVornTeam::West);
	AVornUnitBase* Far = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(650.0, 0.0, 100.0));
	AVornUnitBase* Near = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(0.0, 500.0, 100.0));
	SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector(0.0, 100.0, 100.0));
	SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(700.0, 0.0, 100.0));
	SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(0.0, 50.0, 100.0));
	// The structure at 100 and West's own creep at 50 are both closer, but neither is a target, so
	// the choice falls on the East creep at 500 rather than the one at 650.
	EXPECT_EQ(Point->FindTurretTarget(), Near);
	const float Health = Near->GetHealth();
	// One second is enough for a shot, and the shot leaves the timer at 0.
	Point->StepServer(1.f, 0, 0);
	EXPECT_LT(Near->GetHealth(), Health);
	EXPECT_FLOAT_EQ(Point->GetTurretTimer(), 0.f);
	Near->Destroy();
	EXPECT_EQ(Point->FindTurretTarget(), Far);
}

TEST_F(VornCapturePoint, OutpostPaysItsOwnersAndKeepsItsTimerWhileNeutral)
{
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::West);
	AVornPlayerController* Enemy = AddPlayer("Bia", EVornTeam::East);
	AVornPlayerState* State = Player->GetPlayerState<AVornPlayerState>();
	AVornPlayerState* EnemyState = Enemy->GetPlayerState<AVornPlayerState>();
	AVornCapturePoint* Point = AddPoint(FVector(5000.0, 5000.0, 0.0));
	Point->bOutpost = true;
	Point->StepServer(8.f, 1, 0);
	// Read after the capture, so that the gain checked below is the outpost's pay alone.
	const float XP = State->GetXP();
	Point->StepServer(20.f, 0, 0);
	// The step that neutralizes the point still counts in full, because West owned it when the
	// step began. The 8 s of the first capture did not count, as the point had no owner then: 20 +
	// 8 = 28.
	Point->StepServer(8.f, 0, 1); // neutral again with 28 s counted
	EXPECT_EQ(Point->GetOwnerTeam(), EVornTeam::None);
	EXPECT_FLOAT_EQ(Point->GetOutpostTimer(), 28.f);
	Point->StepServer(8.f, 1, 0); // neutral while it counts: nothing paid, nothing lost
	EXPECT_FLOAT_EQ(Point->GetOutpostTimer(), 28.f);
	// 28 + 2 = 30 s of ownership, which brings the 25 XP to West's player and nothing to East's.
	Point->StepServer(2.f, 0, 0);
	EXPECT_FLOAT_EQ(State->GetXP(), XP + 25.f);
	EXPECT_FLOAT_EQ(EnemyState->GetXP(), 0.f);
	EXPECT_EQ(Point->GetValue(), 1);
	Point->bIsCentral = true;
	EXPECT_EQ(Point->GetValue(), 2);
}

class VornIntelCase : public FVornMapObjectWorld
{
protected:
	AVornIntelCase* AddCase(EVornTeam Team, const FVector& Location)
	{
		// The place where the case is spawned is also its home, the spot it returns to.
		AVornIntelCase* Case = World->SpawnActor<AVornIntelCase>(Location);
		Case->OwnerTeam = Team;
		return Case;
	}
};

TEST_F(VornIntelCase, EnemyCarriesItDeathDropsItOnTheGroundAndItGoesHomeAfterTenSeconds)
{
	AVornIntelCase* Case = AddCase(EVornTeam::West, FVector(-3000.0, 0.0, 400.0));
	AVornUnitBase* Own = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-3000.0, 100.0, 100.0));
	AVornUnitBase* Thief = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(-2000.0, 0.0, 100.0));
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(-2000.0, 100.0, 100.0));

	struct FCase { AVornUnitBase* Unit; bool bCan; };
	// At its base the case can be taken only by an enemy, and only by a commander: its own side
	// and an enemy soldier are both refused.
	for (const FCase& Touch : {FCase{Own, false}, {Soldier, false}, {Thief, true}}) EXPECT_EQ(Case->CanInteract(Touch.Unit), Touch.bCan);
	Case->HandleTouch(Own);
	EXPECT_EQ(Case->GetIntelState(), EIntelState::AtBase);
	Case->HandleTouch(Thief);
	ASSERT_EQ(Case->GetIntelState(), EIntelState::Carried);
	EXPECT_EQ(Case->GetCarrier(), Thief);
	EXPECT_TRUE(Thief->HasStateTag(TAG_State_Carrying_Intel));
	EXPECT_TRUE(Thief->HasStateTag(TAG_State_Revealed));
	// While it is carried, its own side cannot touch it; they have to bring the carrier down
	// first.
	EXPECT_FALSE(Case->CanInteract(Own));

	// Moves the carrier away from the pickup spot and lets the world run, so the drop point below
	// can only come from where the carrier is when it dies.
	Thief->SetActorLocation(FVector(-1000.0, 500.0, 100.0));
	Advance(0.5);
	FVornDamageInfo Kill;
	Kill.Amount = 100000.f;
	Kill.Type = EVornDamageType::Pure;
	Thief->ReceiveDamage(Kill);
	// No time passes between the hit and this check: the case drops within the damage call itself.
	ASSERT_EQ(Case->GetIntelState(), EIntelState::Dropped);
	EXPECT_FALSE(Thief->HasStateTag(TAG_State_Carrying_Intel));
	// On the ground under the carrier (flat ground at 0 here), not at the home spot's height of 400: at
	// most 100 above it.
	const FVector Dropped = Case->GetActorLocation();
	EXPECT_NEAR(Dropped.X, -1000.0, 1.0);
	EXPECT_NEAR(Dropped.Y, 500.0, 1.0);
	EXPECT_NEAR(Dropped.Z, 100.0, 1.0);
	EXPECT_TRUE(Log.Contains("Carga de Inteligencia do time Oeste caiu no chao"));
	// Once dropped, the case can be touched by its own side too, which was refused both at base
	// and while carried.
	EXPECT_TRUE(Case->CanInteract(Own));
	Advance(10.2);
	EXPECT_EQ(Case->GetIntelState(), EIntelState::AtBase);
	EXPECT_EQ(Case->GetActorLocation(), FVector(-3000.0, 0.0, 400.0));
}

TEST_F(VornIntelCase, DeliveryAtALivingOwnCommandPostStartsTheCooldown)
{
	AVornIntelCase* Case = AddCase(EVornTeam::West, FVector(-3000.0, 0.0, 100.0));
	AVornUnitBase* Thief = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(-3000.0, 200.0, 100.0));
	SpawnUnit(EVornTeam::East, EVornUnitKind::Ancient, FVector(3000.0, 0.0, 100.0), nullptr, FUnitSetup(), AVornAncient::StaticClass());
	Case->HandleTouch(Thief);
	// This is 800 short of the command post. Nothing calls HandleTouch for the delivery; the case
	// finds the post in range while the world runs.
	Thief->SetActorLocation(FVector(2200.0, 0.0, 100.0));
	Advance(0.4);
	EXPECT_EQ(Case->GetIntelState(), EIntelState::Cooldown);
	EXPECT_TRUE(Case->IsHidden());
	EXPECT_FALSE(Case->CanInteract(Thief));
	EXPECT_TRUE(Log.Contains("entregou a Carga de Inteligencia do time Oeste"));
	// Just over the 90 s cooldown, in coarser steps of 0.5 s to keep the long wait cheap.
	Advance(90.2, 0.5f);
	EXPECT_EQ(Case->GetIntelState(), EIntelState::AtBase);
	EXPECT_FALSE(Case->IsHidden());
}

class VornRune : public FVornMapObjectWorld
{
};

TEST(VornRuneSchedule, SpotsSpawnOnEvenMinutesAndBountySpotsEveryThird)
{
	struct FCase { int32 Minute; bool bPlain; bool bBounty; };
	// Plain spots go by minutes divisible by 2, bounty spots by minutes divisible by 3. Minutes 0
	// and 6 are both, 2 is only plain and 9 only bounty.
	for (const FCase& Case : {FCase{0, true, true}, {1, false, false}, {2, true, false}, {3, false, true}, {6, true, true}, {9, false, true}})
	{
		EXPECT_EQ(AVornRuneSpawner::IsSpawnMinute(Case.Minute, false), Case.bPlain) << Case.Minute;
		EXPECT_EQ(AVornRuneSpawner::IsSpawnMinute(Case.Minute, true), Case.bBounty) << Case.Minute;
	}
}

TEST_F(VornRune, EachTypeGivesItsEffectToTheCommanderWhoWalksIn)
{
	struct FCase { EVornRuneType Type; FGameplayTag Tag; };
	for (const FCase& Case : {FCase{EVornRuneType::DoubleDamage, TAG_State_DamageBuff}, {EVornRuneType::Haste, TAG_State_MoveSpeedBuff},
			 {EVornRuneType::Shield, TAG_State_ArmorBuff}, {EVornRuneType::Camouflage, TAG_State_Invisible}})
	{
		AVornRuneSpawner* Spawner = World->SpawnActor<AVornRuneSpawner>(FVector(0.0, 0.0, 0.0));
		AVornRune* Rune = Spawner->SpawnRune();
		ASSERT_TRUE(Rune);
		// Sets the type over whatever the spawner gave the rune, so each case tests the effect it
		// names.
		Rune->SetRuneType(Case.Type);
		SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(0.0, 30.0, 60.0));
		Advance(0.25);
		ASSERT_TRUE(IsValid(Rune)) << "a soldier never takes a rune";
		AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(0.0, 0.0, 60.0));
		Advance(0.25);
		EXPECT_FALSE(IsValid(Spawner->GetCurrent()));
		EXPECT_TRUE(Commander->HasStateTag(Case.Tag)) << VornEnumText::GetRuneTypeText(Case.Type);
		// Each type gets a new world, so no soldier, commander or buff from the last case is left
		// over. The ground went with the old world and has to be laid again.
		DestroyTestWorld();
		CreateTestWorld(NM_Standalone);
		AddGround();
	}
}

TEST_F(VornRune, BountyPaysEveryPlayerOfTheTakersSideAndANewSpawnReplacesAnOldRune)
{
	AVornPlayerState* West = AddPlayer("Ana", EVornTeam::West)->GetPlayerState<AVornPlayerState>();
	AVornPlayerState* East = AddPlayer("Bia", EVornTeam::East)->GetPlayerState<AVornPlayerState>();
	const int32 WestGold = West->GetGold(), EastGold = East->GetGold();
	AVornRuneSpawner* Spawner = World->SpawnActor<AVornRuneSpawner>(FVector(4000.0, 4000.0, 0.0));
	// Must be set before SpawnRune, which reads it to choose the rune's type.
	Spawner->bBounty = true;
	AVornRune* First = Spawner->SpawnRune();
	EXPECT_EQ(First->GetRuneType(), EVornRuneType::Bounty);
	AVornRune* Second = Spawner->SpawnRune();
	EXPECT_FALSE(IsValid(First));
	// The taker is neither player's own unit and stands far from the rune. Take is called
	// directly, and the 80 gold goes by the taker's team.
	Second->Take(SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-4000.0, 0.0, 100.0)));
	EXPECT_EQ(West->GetGold(), WestGold + 80);
	EXPECT_EQ(East->GetGold(), EastGold);
}

class VornVehiclePickup : public FVornMapObjectWorld
{
};

TEST_F(VornVehiclePickup, ACommanderTakesTheBikeWhichComesBackAfterNinetySeconds)
{
	AVornVehiclePickup* Bike = World->SpawnActor<AVornVehiclePickup>(FVector(0.0, 0.0, 0.0));
	SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0.0, 50.0, 60.0));
	Advance(0.5);
	EXPECT_TRUE(Bike->IsAvailable());
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(0.0, 0.0, 60.0));
	Advance(0.5);
	EXPECT_FALSE(Bike->IsAvailable());
	EXPECT_TRUE(Commander->HasStateTag(TAG_State_MoveSpeedBuff));
	EXPECT_TRUE(Log.Contains("pegou o quadriciclo"));
	EXPECT_TRUE(Log.Contains("(+40% por 20 s)"));
	// At most 89.5 s have passed since the bike was taken, so it is still away; the 1.5 s that
	// follow carry it past 90 s.
	Advance(89.0, 0.5f);
	EXPECT_FALSE(Bike->IsAvailable());
	Advance(1.5, 0.5f);
	// Still standing there, he takes it again as soon as it is back.
	EXPECT_FALSE(Bike->IsAvailable());
	// The count tells a second pickup from a bike that never came back, since IsAvailable is false
	// in both cases.
	EXPECT_TRUE(Log.Count("pegou o quadriciclo") == 2);
	EXPECT_FALSE(AVornVehiclePickup::IsOnWestHalf(FVector(100.0, -100.0, 0.0)));
}

class VornNeutralCamp : public FVornMapObjectWorld
{
};

TEST(VornNeutralCampTiers, TierSetsCountAngleAndLevel)
{
	struct FCase { EVornCampTier Tier; int32 Count; double Degrees; int32 Level; };
	for (const FCase& Case : {FCase{EVornCampTier::Small, 2, 180.0, 1}, {EVornCampTier::Medium, 3, 120.0, 3},
			 {EVornCampTier::Large, 4, 90.0, 5}, {EVornCampTier::Ancient, 1, 360.0, 12}})
	{
		const AVornNeutralCamp::FTierInfo Info = AVornNeutralCamp::GetTierInfo(Case.Tier);
		EXPECT_EQ(Info.Count, Case.Count);
		// The creeps share a full circle, so the step is 360 degrees over the count, for example
		// 360 / 4 = 90. AngleStep is in radians and is converted here.
		EXPECT_NEAR(Info.AngleStep * 180.0 / 3.14159265358979323846, Case.Degrees, 1e-9);
		EXPECT_EQ(Info.Level, Case.Level);
	}
}

TEST_F(VornNeutralCamp, FillsAtStartAndRefillsOnlyWhenEveryCreepIsDead)
{
	const FTransform Where(FVector(2000.0, 2000.0, 0.0));
	// The spawn is deferred because the camp fills itself when spawning finishes; a tier set after
	// that would come too late for the first creeps.
	AVornNeutralCamp* Camp = World->SpawnActorDeferred<AVornNeutralCamp>(AVornNeutralCamp::StaticClass(), Where);
	Camp->Tier = EVornCampTier::Large;
	World->FinishSpawning(Camp, Where);
	ASSERT_EQ(Camp->GetAliveCount(), 4);
	// A copy of the list, kept so that the first creeps can still be killed and compared after the
	// camp refills.
	const TArray<TObjectPtr<AVornUnitBase>> First = Camp->GetCreeps();
	const FVector Spot = First[1]->GetActorLocation();
	// Creep 1 stands one 90 degree step round a circle of radius 120: (2000 + 120 * cos 90, 2000 +
	// 120 * sin 90) = (2000, 2120).
	EXPECT_NEAR(Spot.X, 2000.0, 1.0);
	EXPECT_NEAR(Spot.Y, 2120.0, 1.0);
	EXPECT_EQ(First[0]->GetTeam(), EVornTeam::Neutral);
	EXPECT_EQ(First[0]->GetUnitLevel(), 5);

	FVornDamageInfo Kill;
	Kill.Amount = 100000.f;
	Kill.Type = EVornDamageType::Pure;
	// Stops one short of the end, so three of the four die and the last keeps the camp occupied.
	for (size_t Index = 0; Index + 1 < First.size(); ++Index) First[Index]->ReceiveDamage(Kill);
	Camp->TrySpawn();
	EXPECT_EQ(Camp->GetAliveCount(), 1) << "one creep alive: no refill";
	First.back()->ReceiveDamage(Kill);
	Camp->TrySpawn();
	EXPECT_EQ(Camp->GetAliveCount(), 4);
	EXPECT_NE(Camp->GetCreeps()[0].Get(), First[0].Get());
}

class VornMapInfo : public FVornMapObjectWorld
{
};

TEST_F(VornMapInfo, AMapWithoutInfoIsEightThousandAndAnInfoAnywhereGivesItsExtent)
{
	EXPECT_FLOAT_EQ(AVornMapInfo::GetMapHalfExtent(nullptr), 8000.f);
	EXPECT_FLOAT_EQ(AVornMapInfo::GetMapHalfExtent(World), 8000.f);
	// Placed away from the centre, since only its HalfExtent matters. The 8000 read just before is
	// not kept: the next read finds the new info.
	AVornMapInfo* Info = World->SpawnActor<AVornMapInfo>(FVector(3000.0, -2000.0, 0.0));
	Info->HalfExtent = 12000.f;
	EXPECT_FLOAT_EQ(AVornMapInfo::GetMapHalfExtent(World), 12000.f);
}

TEST_F(VornMapInfo, AHalfExtentOfZeroOrLessFallsBackToEightThousandWithOneWarning)
{
	for (const float Bad : {0.f, -4000.f})
	{
		SCOPED_TRACE(Bad);
		DestroyTestWorld();
		CreateTestWorld(NM_Standalone);
		AVornMapInfo* Info = World->SpawnActor<AVornMapInfo>(FVector::ZeroVector);
		Info->HalfExtent = Bad;
		// Cleared after the world is set up, so the count below covers only the two reads that
		// follow.
		Log.Clear();
		EXPECT_FLOAT_EQ(AVornMapInfo::GetMapHalfExtent(World), 8000.f);
		// The second read falls back in the same way but adds no second warning.
		EXPECT_FLOAT_EQ(AVornMapInfo::GetMapHalfExtent(World), 8000.f);
		EXPECT_EQ(Log.Count("meia extensao"), 1);
		// The fog grid reads the same extent: cells of 8000 / 64.
		UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(World);
		ASSERT_NE(Vision, nullptr);
		// The extent is read again and set by hand because the info was spawned after the world
		// was made. Taken as it stands, the bad value would give cells of 0 or -62.5.
		Vision->SetHalfExtent(UVornVisionSubsystem::ReadMapHalfExtent(World));
		EXPECT_FLOAT_EQ(Vision->GetCellSize(), 125.f);
	}
}
