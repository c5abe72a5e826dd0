// Structures: the bunker's gunner life cycle, the target choice that protects allied commanders, the
// gunner's cover, the crew gun's recoil, and the world queries over structures.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornBunkerGunner.h"
#include "Korvandrel/Units/VornDefenseTank.h"
#include "Korvandrel/Units/VornHangar.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornStructureQueries.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/VornGameSettings.h"

// Fixture for the structure rules. It writes no assets, so the tests check state, log lines and
// query results instead of meshes. Helpers spawn a structure of a given class, place a passive
// soldier and kill a unit.
class VornStructure : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Settings()->bFogOfWarEnabled = false;
	}

	// UnitKind comes from the defaults of T and the class is passed as well, so the result really
	// is a T. Setup runs during the spawn, which is how a barracks gets its LaneName before the
	// queries look at it.
	template <class T> T* Spawn(EVornTeam Team, const FVector& Location, const std::function<void(T&)>& Setup = {})
	{
		return static_cast<T*>(SpawnUnit(Team, GetDefault<T>()->UnitKind, Location, nullptr,
			[&Setup](AVornUnitBase& Unit) {
				if (Setup) Setup(static_cast<T&>(Unit));
			},
			T::StaticClass()));
	}

	// Places a unit that acts on nothing by itself. With automatic attacks off, an AttackTarget
	// set by a test stays as set, and the target choice can be checked against fixed positions.
	AVornUnitBase* Soldier(EVornTeam Team, const FVector& Location, EVornUnitKind Kind = EVornUnitKind::SquadSoldier)
	{
		AVornUnitBase* Unit = SpawnUnit(Team, Kind, Location);
		Unit->OrderComponent->bAutoAttack = false;
		// There is no ground here: the units stand where they are put.
		Unit->GetCharacterMovement()->DisableMovement();
		return Unit;
	}

	// Pure damage gets a multiplier of 1 even on a gunner, so his cover does not weaken the blow.
	static void Kill(AVornUnitBase* Unit)
	{
		FVornDamageInfo Blow;
		Blow.Amount = 1e6f;
		Blow.Type = EVornDamageType::Pure;
		Unit->ReceiveDamage(Blow);
	}
};

// Follows the gunner through death, the 15 s wait and his replacement, then through the fall of
// the bunker. The bunker can attack just while a living gunner mans it.
TEST_F(VornStructure, GunnerFallsSilentAndIsReplacedAfterTheWait)
{
	AVornStructure* Bunker = Spawn<AVornStructure>(EVornTeam::West, FVector::ZeroVector);
	AVornBunkerGunner* First = Bunker->Gunner.Get();
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(First->Bunker.Get(), Bunker);
	EXPECT_EQ(First->Team, EVornTeam::West);
	EXPECT_TRUE(Bunker->CanAttack());
	EXPECT_TRUE(Bunker->bGunManned);

	Kill(First);
	Advance(0.25);
	EXPECT_FALSE(Bunker->CanAttack());
	EXPECT_FALSE(Bunker->bGunManned);
	// Expects exactly one line, so the message must come once per death and not on every tick
	// without a gunner.
	EXPECT_EQ(Log.Count("Atirador: VornStructure_0 (Oeste) calado; outro atirador em 15 s"), 1);
	// Now 14.75 s after the kill, still inside the wait. The next half second brings it to 15.25
	// s, past the end.
	Advance(14.5);
	EXPECT_FALSE(Bunker->CanAttack());
	Advance(0.5);
	AVornBunkerGunner* Second = Bunker->Gunner.Get();
	ASSERT_NE(Second, nullptr);
	// The replacement is a new actor with a new name, not the first gunner brought back to life.
	EXPECT_NE(Second->GetName(), "VornBunkerGunner_0");
	EXPECT_TRUE(Bunker->CanAttack());

	// Killing the new gunner starts the wait again; a fallen bunker takes its gunner with it for good.
	Kill(Second);
	Advance(1.0);
	EXPECT_EQ(Log.Count("calado; outro atirador em 15 s"), 2);
	// The bunker falls one second into the second wait. The 20 s that follow outlast the 14 s
	// left, so a replacement that was still pending would show up.
	Kill(Bunker);
	Advance(20.0);
	// -1 means that no replacement is due.
	EXPECT_EQ(Bunker->GunnerRespawnTime, -1.f);
	// The dead gunner's actor may still exist or may be gone already; either will do, as long as
	// no living one is left.
	EXPECT_FALSE(Bunker->Gunner.Get() && Bunker->Gunner->IsAlive());
	for (const AVornBunkerGunner* Gunner : World->GetActorsOfClass<AVornBunkerGunner>()) EXPECT_TRUE(Gunner->bIsDead) << "no gunner after the bunker fell";
}

// Every other structure class must work without a gunner, and so must the plain bunker when the
// setting is off.
TEST_F(VornStructure, OnlyThePlainBunkerHasAGunner)
{
	const TArray<UClass*> Others = {AVornTurret::StaticClass(), AVornBarracks::StaticClass(), AVornHangar::StaticClass(),
		AVornDefenseTank::StaticClass(), AVornAncient::StaticClass()};
	double X = 0.0;
	for (UClass* Class : Others)
	{
		SCOPED_TRACE(Class->GetName());
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, static_cast<AVornUnitBase*>(Class->GetDefaultObject())->UnitKind, FVector(X += 2000.0, 0, 0),
			nullptr, {}, Class);
		AVornStructure* Structure = Cast<AVornStructure>(Unit);
		ASSERT_NE(Structure, nullptr);
		// These classes do have a GunnerClass, so having one is not what decides; UsesCrewGunner
		// is. A missing gunner then does not stop them from attacking.
		EXPECT_TRUE(Structure->GunnerClass);
		EXPECT_FALSE(Structure->UsesCrewGunner());
		EXPECT_EQ(Structure->Gunner.Get(), nullptr);
		EXPECT_TRUE(Structure->CanAttack());
		EXPECT_FALSE(Structure->AcceptsOrders());
	}
	EXPECT_TRUE(World->GetActorsOfClass<AVornBunkerGunner>().empty());

	// Changed before the bunker is spawned, because the gunner is already in place once the spawn
	// returns.
	Settings()->bBunkerGunners = false;
	AVornStructure* Bunker = Spawn<AVornStructure>(EVornTeam::West, FVector(0, 5000, 0));
	EXPECT_EQ(Bunker->Gunner.Get(), nullptr);
	EXPECT_TRUE(Bunker->CanAttack());
}

// The bunker shields its gunner from bullets and melee, which do 65% of their damage, but not from
// explosive, aerial or pure damage. Target choice must also pass him over in favour of the bunker.
TEST_F(VornStructure, GunnerIsCoveredAndNeverChosen)
{
	AVornStructure* Bunker = Spawn<AVornStructure>(EVornTeam::West, FVector::ZeroVector);
	AVornBunkerGunner* Gunner = Bunker->Gunner.Get();
	ASSERT_NE(Gunner, nullptr);
	struct FCase
	{
		EVornDamageType Type;
		float Multiplier;
	} Cases[] = {{EVornDamageType::Bullet, 0.65f}, {EVornDamageType::Melee, 0.65f}, {EVornDamageType::Explosive, 1.f},
		{EVornDamageType::Aerial, 1.f}, {EVornDamageType::Pure, 1.f}};
	for (const FCase& Case : Cases)
	{
		FVornDamageInfo Info;
		Info.Type = Case.Type;
		EXPECT_FLOAT_EQ(Gunner->GetDamageTakenMultiplier(Info), Case.Multiplier);
	}
	EXPECT_FALSE(Gunner->IsTargetable());
	AVornUnitBase* Enemy = Soldier(EVornTeam::East, FVector(300, 0, 0), EVornUnitKind::LaneCreep);
	EXPECT_EQ(Enemy->FindBestTarget(2000.f), Bunker) << "the enemy picks the bunker, never its gunner";
}

// Steps through the order of choice by changing one AttackTarget or position at a time. Distances
// from the bunker are Neutral 100, Near 200, Attacker 500 and Commander about 566, all within the
// radius of 725.
TEST_F(VornStructure, TargetChoiceProtectsAlliedCommanders)
{
	AVornStructure* Bunker = Spawn<AVornStructure>(EVornTeam::East, FVector::ZeroVector);
	Bunker->OrderComponent->bAutoAttack = false;
	AVornUnitBase* Commander = Soldier(EVornTeam::East, FVector(400, 400, 0), EVornUnitKind::Commander);
	AVornUnitBase* Near = Soldier(EVornTeam::West, FVector(200, 0, 0));
	AVornUnitBase* Attacker = Soldier(EVornTeam::West, FVector(500, 0, 0));
	AVornUnitBase* Neutral = Soldier(EVornTeam::Neutral, FVector(100, 0, 0), EVornUnitKind::Neutral);
	const float Radius = 725.f;

	// Nobody attacks: the nearest enemy, and the passing neutral is ignored.
	EXPECT_EQ(Bunker->FindBestTarget(Radius), Near);
	// A null replacement means the bunker keeps firing at its current target.
	EXPECT_EQ(Bunker->FindReplacementTargetFor(Near, Radius), nullptr);

	// An enemy attacking an allied commander near the bunker is chosen over a nearer one.
	Attacker->AttackTarget = Commander;
	EXPECT_EQ(Bunker->FindBestTarget(Radius), Attacker);
	EXPECT_EQ(Bunker->FindReplacementTargetFor(Near, Radius), Attacker);
	// Already firing at someone who attacks an allied commander: no switch.
	Near->AttackTarget = Commander;
	EXPECT_EQ(Bunker->FindReplacementTargetFor(Near, Radius), nullptr);
	// A commander beyond the radius does not count.
	Near->AttackTarget.Reset();
	Commander->SetActorLocation(FVector(3000, 0, 0));
	// Attacker still aims at the commander, who is now 3000 away and beyond the 725 radius, so the
	// choice falls back to the nearest enemy.
	EXPECT_EQ(Bunker->FindBestTarget(Radius), Near);

	// The neutral becomes a candidate once it attacks the East side.
	Neutral->AttackTarget = Commander;
	// The commander is still out of reach, yet attacking him is enough to make the neutral hostile
	// to East. At 100 he is then the nearest candidate.
	EXPECT_EQ(Bunker->FindBestTarget(Radius), Neutral);
}

// Checks each class's blocking box, given in half sizes, so the bunker's 128 means 256 across.
// Kill must switch its collision off, or a ruin would go on blocking the way.
TEST_F(VornStructure, FootprintsStandOnTheGroundAndStopBlockingWhenDestroyed)
{
	struct FCase
	{
		UClass* Class;
		FVector Extent;
	// A capsule is never shorter than it is wide, so the barracks and the tank stand at their radius.
	} Cases[] = {{AVornStructure::StaticClass(), FVector(128, 128, 125)}, {AVornBarracks::StaticClass(), FVector(220, 137, 125)},
		{AVornHangar::StaticClass(), FVector(225, 221, 125)}, {AVornDefenseTank::StaticClass(), FVector(244, 138, 120)},
		{AVornTurret::StaticClass(), FVector::ZeroVector}, {AVornAncient::StaticClass(), FVector::ZeroVector}};
	double X = 0.0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Class->GetName());
		AVornStructure* Structure = Cast<AVornStructure>(SpawnUnit(EVornTeam::West,
			static_cast<AVornUnitBase*>(Case.Class->GetDefaultObject())->UnitKind, FVector(X += 3000.0, 0, 0), nullptr, {}, Case.Class));
		ASSERT_NE(Structure, nullptr);
		EXPECT_EQ(Structure->FootprintBlocker->GetUnscaledBoxExtent(), Case.Extent);
		// The turret and the ancient have an empty box, so there is no blocking to check for them.
		if (Case.Extent.X > 0.0)
		{
			EXPECT_NE(Structure->FootprintBlocker->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
			Kill(Structure);
			EXPECT_EQ(Structure->FootprintBlocker->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
		}
	}
}

TEST_F(VornStructure, CrewGunAimTurnsAndRecoils)
{
	AVornStructure* Bunker = Spawn<AVornStructure>(EVornTeam::West, FVector::ZeroVector);
	Bunker->OrderComponent->bAutoAttack = false;
	// The wrapped turn clamps to the rate and takes the short way round.
	EXPECT_FLOAT_EQ(AVornStructure::TurnGunYaw(0.f, 90.f, 240.f, 0.25f), 60.f);
	// Across the 180 degree seam these yaws are 20 apart, within the 60 allowed, so the turn
	// arrives. Plain subtraction would see 340 and turn the other way.
	EXPECT_FLOAT_EQ(AVornStructure::TurnGunYaw(170.f, -170.f, 240.f, 0.25f), -170.f);
	EXPECT_FLOAT_EQ(AVornStructure::TurnGunYaw(0.f, -20.f, 240.f, 1.f), -20.f);
	// Without a recent windup the gun rests at the front.
	AVornUnitBase* Enemy = Soldier(EVornTeam::East, FVector(0, 500, 0));
	Bunker->AimTarget = Enemy;
	Bunker->WindupFXTime = static_cast<float>(Now());
	EXPECT_NEAR(Bunker->GetGunAimYawFrom(Bunker->GetActorLocation(), 0.f), 90.f, 1e-3);
	Advance(5.25);
	// The last windup is 5.25 s old, so the result is the front, 0, and not the 33 passed in.
	EXPECT_FLOAT_EQ(Bunker->GetGunAimYawFrom(Bunker->GetActorLocation(), 33.f), 0.f);
}

// Checks that the counts go by side, lane and owner and leave out the dead.
TEST_F(VornStructure, BarracksAndTurretQueries)
{
	AVornPlayerController* Ana = AddPlayer("Ana", EVornTeam::West);
	AVornPlayerState* Player = Ana->GetVornPlayerState();
	auto Barracks = [&](EVornTeam Team, const FVector& At, const char* Lane) {
		// LaneName is set during the spawn, so the barracks already belongs to its lane when a
		// query runs.
		return Spawn<AVornBarracks>(Team, At, [Lane](AVornBarracks& B) { B.LaneName = FName(Lane); });
	};
	AVornBarracks* TopA = Barracks(EVornTeam::West, FVector(0, 0, 0), "Top");
	Barracks(EVornTeam::West, FVector(0, 1000, 0), "Top");
	Barracks(EVornTeam::West, FVector(3000, 0, 0), "Mid");
	Barracks(EVornTeam::East, FVector(9000, 0, 0), "Top");
	EXPECT_EQ(VornUnitUtil::CountLiveBarracks(World, EVornTeam::West, FName("Top")), 2);
	// Without a lane the count covers the whole side: two in Top and one in Mid. East's barracks
	// in Top stays out of both counts.
	EXPECT_EQ(VornUnitUtil::CountLiveBarracks(World, EVornTeam::West), 3);
	Kill(TopA);
	EXPECT_EQ(VornUnitUtil::CountLiveBarracks(World, EVornTeam::West, FName("Top")), 1);
	EXPECT_EQ(VornUnitUtil::CountLiveBarracks(World, EVornTeam::East), 1);

	TArray<AVornTurret*> Turrets;
	for (int32 Index = 0; Index < 3; ++Index)
	{
		AVornTurret* Turret = static_cast<AVornTurret*>(SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(Index * 500.0, -3000, 0),
			Player, {}, AVornTurret::StaticClass()));
		// Spreads the turrets out in time, so that one is clearly the oldest. FindTurretOf is
		// expected to return the oldest living turret of the player, and the next one once that
		// has died.
		Advance(0.5);
		Turret->InitDeployed(300.f, 60.f);
		Turrets.push_back(Turret);
	}
	EXPECT_FLOAT_EQ(Turrets[0]->GetMaxHealth(), 300.f);
	EXPECT_FLOAT_EQ(Turrets[0]->GetHealth(), 300.f);
	EXPECT_EQ(VornUnitUtil::CountTurretsOf(World, Player), 3);
	EXPECT_EQ(VornUnitUtil::FindTurretOf(World, Player), Turrets[0]);
	Kill(Turrets[0]);
	EXPECT_EQ(VornUnitUtil::CountTurretsOf(World, Player), 2);
	EXPECT_EQ(VornUnitUtil::FindTurretOf(World, Player), Turrets[1]);
	EXPECT_EQ(VornUnitUtil::CountTurretsOf(World, nullptr), 0);
}

// Looks for the nearest armed structure of the own side on the way from From to Home. The four
// decoys are all nearer to From than Near is, so a choice by distance alone would pick one of
// them.
TEST_F(VornStructure, NearestFriendlyStructureOnTheWayHome)
{
	const FVector From(0, 0, 0);
	const FVector Home(10000, 0, 0);
	AVornStructure* Far = Spawn<AVornStructure>(EVornTeam::West, FVector(8000, 0, 0));
	AVornStructure* Near = Spawn<AVornStructure>(EVornTeam::West, FVector(3000, 0, 0));
	// Unarmed, behind the start, or not clearly nearer home: never cover.
	Spawn<AVornBarracks>(EVornTeam::West, FVector(1000, 0, 0));
	Spawn<AVornStructure>(EVornTeam::West, FVector(-500, 0, 0));
	// 9800 from home against 10000 at the start: a gain of 200 is too small to count as being on
	// the way.
	Spawn<AVornStructure>(EVornTeam::West, FVector(200, 0, 0));
	Spawn<AVornStructure>(EVornTeam::East, FVector(1500, 0, 0));
	EXPECT_EQ(VornUnitUtil::FindNearestFriendlyStructure(World, EVornTeam::West, From, Home), Near);
	Kill(Near);
	EXPECT_EQ(VornUnitUtil::FindNearestFriendlyStructure(World, EVornTeam::West, From, Home), Far);
	EXPECT_EQ(VornUnitUtil::FindNearestFriendlyStructure(nullptr, EVornTeam::West, From, Home), nullptr);
}

// The search tries the wanted point and then rings around it, first with a clearance of 110, then
// with 0, and gives back the wanted point if nothing fits. Each ring has 12 points, and the rings
// grow by 30 up to the 360 passed in.
TEST_F(VornStructure, TurretPlacementTriesRingsThenNoClearanceThenTheWantedPoint)
{
	const FVector Wanted(1000, 1000, 70);
	// Everything near the wanted point is taken; the first free ring point counts from angle 0.
	TArray<std::pair<FVector, float>> Asked;
	// Returns true when the point may be used. It also records each question, so the test can see
	// the order of the search.
	const auto Blocked = [&](const FVector& Point, float Clearance) {
		Asked.push_back({Point, Clearance});
		return FVector::Dist2D(Point, Wanted) > 85.0 && Point.Y >= Wanted.Y - 1.0;
	};
	const FVector Spot = VornUnitUtil::FindTurretPlacement(World, Wanted, 360.f, Blocked);
	// The rings at 30 and 60 are within the refused 85, so the one at 90 is the first that can
	// fit. Its point at angle 0 is (1090, 1000), which the Y condition just lets through.
	EXPECT_NEAR(Spot.X, 1090.0, 1e-6);
	EXPECT_NEAR(Spot.Y, 1000.0, 1e-6);
	EXPECT_EQ(Asked.front().second, 110.f);

	// Free only without clearance: the whole 110 search runs first.
	Asked.clear();
	const FVector NoClearance = VornUnitUtil::FindTurretPlacement(World, Wanted, 360.f, [&](const FVector& Point, float Clearance) {
		Asked.push_back({Point, Clearance});
		return Clearance == 0.f && FVector::Dist2D(Point, Wanted) > 50.0;
	});
	EXPECT_NEAR(FVector::Dist2D(NoClearance, Wanted), 60.0, 1e-6);
	// 1 + 144 + 1 + 12 + 1 = 159 questions. At clearance 0 the wanted point and the ring at 30 are
	// refused, and the first point of the ring at 60 is taken.
	EXPECT_EQ(Asked.size(), 1u + 12u * 12u + 1u + 12u + 1u) << "12 rings of 12 at 110, then the point, a ring and a first try at 0";

	// Nothing free: the wanted point.
	const FVector Fallback = VornUnitUtil::FindTurretPlacement(World, Wanted, 360.f, [](const FVector&, float) { return false; });
	EXPECT_NEAR(FVector::Dist2D(Fallback, Wanted), 0.0, 1e-6);
}

// An ordered focus outranks even the protection of commanders, until its time runs out or its
// target leaves the range. Attacker is nearer and aims at the commander, so he is the choice
// whenever there is no focus.
TEST_F(VornStructure, TurretFocusOverridesTheChoiceUntilItRunsOut)
{
	AVornTurret* Turret = Spawn<AVornTurret>(EVornTeam::East, FVector::ZeroVector);
	Turret->OrderComponent->bAutoAttack = false;
	AVornUnitBase* Commander = Soldier(EVornTeam::East, FVector(300, 300, 0), EVornUnitKind::Commander);
	AVornUnitBase* Focus = Soldier(EVornTeam::West, FVector(500, 0, 0));
	AVornUnitBase* Attacker = Soldier(EVornTeam::West, FVector(200, 0, 0));
	Attacker->AttackTarget = Commander;
	const float Radius = Turret->GetAttackRange() + 25.f;

	EXPECT_EQ(Turret->FindBestTarget(Radius), Attacker);
	Turret->SetFocusedTarget(Focus, 8.f);
	EXPECT_EQ(Turret->FindBestTarget(Radius), Focus);
	EXPECT_EQ(Turret->FindReplacementTargetWithFocus(Attacker, Radius), Focus);
	// The turret is already firing at its focus, so there is nothing to switch to.
	EXPECT_EQ(Turret->FindReplacementTargetWithFocus(Focus, Radius), nullptr);
	EXPECT_EQ(Turret->GetShotFX(Focus), EVornShotFX::TurretFocus);
	EXPECT_EQ(Turret->GetShotFX(Attacker), EVornShotFX::Normal);

	// A repeat extends the focus.
	Advance(6.0);
	Turret->SetFocusedTarget(Focus, 8.f);
	Advance(6.0);
	// 12 s after the first order, which alone would have ended at 8 s. The repeat at 6 s moved the
	// end to 14 s, so the next 2.5 s take it past that.
	EXPECT_EQ(Turret->GetFocusedTarget(), Focus);
	Advance(2.5);
	EXPECT_EQ(Turret->FocusedTarget.Get(), nullptr);
	EXPECT_TRUE(Log.Contains("Torreta: VornTurret_0 larga o alvo"));
	EXPECT_EQ(Turret->FindBestTarget(Radius), Attacker);

	// Out of range: dropped at the next tick. Bad orders do nothing.
	Turret->SetFocusedTarget(Focus, 8.f);
	Focus->SetActorLocation(FVector(2000, 0, 0));
	Advance(0.25);
	EXPECT_EQ(Turret->FocusedTarget.Get(), nullptr);
	Turret->SetFocusedTarget(nullptr, 8.f);
	Turret->SetFocusedTarget(Attacker, 0.f);
	// The focus was already empty, and neither a null target nor a duration of 0 may set a new
	// one.
	EXPECT_EQ(Turret->FocusedTarget.Get(), nullptr);
}
