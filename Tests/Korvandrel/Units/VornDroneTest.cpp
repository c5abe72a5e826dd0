// Drones: battery, jam, the drone gun's target choice and rolls, the kamikaze strike with its indicator
// and its blast, recon marking and the wards.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornDetectorWard.h"
#include "Korvandrel/Units/VornDroneBase.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornObserverWard.h"
#include "Korvandrel/Units/VornReconDrone.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

// Runs each kind of drone through short scenes in simulated time and reads the result from health,
// state tags, flight data and the log. Spawn makes the drone under test and Target makes passive
// units for it to act on, so a change in health can be put down to the drone. Time advances in
// eighths of a second, which lets a test stop one step before an event and then step onto it. Fog
// is off and the random seed fixed, so sight plays no part and the rolls repeat.
class VornDrone : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Settings()->bFogOfWarEnabled = false;
		FVornRand::Seed(7);
	}

	// The cast holds because the same T names the class that is spawned; T must be a unit class.
	template <class T> T* Spawn(EVornTeam Team, const FVector& Location)
	{
		return static_cast<T*>(SpawnUnit(Team, EVornUnitKind::Drone, Location, nullptr, {}, T::StaticClass()));
	}

	// Makes a unit that stands still, never attacks by itself, and has neither armour nor healing.
	// Health lost then equals damage dealt, which lets the tests compare exact amounts such as
	// 160.
	AVornUnitBase* Target(EVornTeam Team, const FVector& Location, EVornUnitKind Kind = EVornUnitKind::LaneCreep)
	{
		AVornUnitBase* Unit = SpawnUnit(Team, Kind, Location, nullptr, [](AVornUnitBase& U) {
			U.Stats.HealthRegen = 0.f;
			U.Stats.Armor = 0.f;
		});
		Unit->OrderComponent->bAutoAttack = false;
		// Held in place so that the distances written in the tests stay true while time advances.
		Unit->GetCharacterMovement()->DisableMovement();
		return Unit;
	}
};

TEST_F(VornDrone, ClassDefaults)
{
	struct FRow
	{
		UClass* Class;
		const char* Name;
		float Battery, Altitude, MaxHealth, MoveSpeed, Vision;
		bool bGun, bHold, bThermal;
	} Rows[] = {
		{ADroneBase::StaticClass(), "Drone", 120, 450, 120, 550, 1200, true, true, false},
		{AVornKamikazeDrone::StaticClass(), "Drone kamikaze", 8, 450, 60, 1100, 1200, false, false, false},
		{AVornReconDrone::StaticClass(), "Drone de reconhecimento", 10, 500, 120, 900, 700, true, true, true},
		{AVornObserverWard::StaticClass(), "Drone Observador", 360, 300, 100, 100, 1600, true, true, true},
		{AVornDetectorWard::StaticClass(), "Drone Detector", 420, 300, 100, 100, 900, true, true, true},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		// Reads the class default object, so the row is compared with the class's own numbers and
		// nothing has to be spawned.
		const ADroneBase* Drone = static_cast<const ADroneBase*>(Row.Class->GetDefaultObject());
		EXPECT_EQ(Drone->DisplayName, Row.Name);
		EXPECT_EQ(Drone->UnitKind, EVornUnitKind::Drone);
		EXPECT_FLOAT_EQ(Drone->BatterySeconds, Row.Battery);
		EXPECT_FLOAT_EQ(Drone->FlightAltitude, Row.Altitude);
		EXPECT_FLOAT_EQ(Drone->Stats.MaxHealth, Row.MaxHealth);
		EXPECT_FLOAT_EQ(Drone->Stats.MoveSpeed, Row.MoveSpeed);
		EXPECT_FLOAT_EQ(Drone->Stats.VisionRadiusDay, Row.Vision);
		EXPECT_EQ(Drone->bHasGun, Row.bGun);
		EXPECT_EQ(Drone->bHoldAltitude, Row.bHold);
		EXPECT_EQ(Drone->HasThermal(), Row.bThermal);
		EXPECT_FALSE(Drone->UsesNavigation());
		EXPECT_FALSE(Drone->OrderComponent->bAutoAttack);
		EXPECT_TRUE(Drone->VisionComponent->bFlying);
	}
	EXPECT_TRUE(GetDefault<AVornDetectorWard>()->VisionComponent->bRevealsInvisible);
	EXPECT_FALSE(GetDefault<AVornObserverWard>()->VisionComponent->bRevealsInvisible);
}

TEST_F(VornDrone, EmptyBatteryKillsInThatTickWithoutAShot)
{
	ADroneBase* Drone = Spawn<ADroneBase>(EVornTeam::West, FVector::ZeroVector);
	Drone->bHoldAltitude = false;
	AVornUnitBase* Enemy = Target(EVornTeam::East, FVector(200, 0, 0));
	Drone->SetBattery(0.5f);
	// The cooldown of 1 s outlasts the 0.5 s of battery, so no shot falls due before the drone
	// dies.
	Drone->GunCooldown = 1.f;
	Advance(0.5);
	EXPECT_TRUE(Drone->bIsDead);
	EXPECT_FLOAT_EQ(Drone->GetBatteryRemaining(), 0.f);
	EXPECT_FLOAT_EQ(Enemy->GetHealth(), Enemy->GetMaxHealth());
}

TEST_F(VornDrone, JamGroundsTheGunAndOrdersUntilItEnds)
{
	ADroneBase* Drone = Spawn<ADroneBase>(EVornTeam::West, FVector::ZeroVector);
	Drone->bHoldAltitude = false;
	AVornUnitBase* Enemy = Target(EVornTeam::East, FVector(300, 0, 0));
	EXPECT_TRUE(Drone->AcceptsOrders());
	Drone->ApplyJam(1.f);
	EXPECT_TRUE(Drone->bJammed);
	EXPECT_TRUE(Drone->IsOrderJammed());
	EXPECT_FALSE(Drone->AcceptsOrders());
	EXPECT_TRUE(Drone->HasStateTag(TAG_State_Jammed));
	// The test gave no order, so this one comes from the jam itself: the drone moves without
	// attacking while it refuses orders.
	EXPECT_EQ(Drone->OrderComponent->GetCurrentOrderType(), EVornOrderType::MoveNoAttack);
	// Stops the jam's move from carrying the drone away from the enemy, which must still be in gun
	// range when the jam ends.
	Drone->GetCharacterMovement()->DisableMovement();
	// One step short of the 1 s jam: 0.875 + 0.125 = 1.
	Advance(0.875);
	EXPECT_FLOAT_EQ(Enemy->GetHealth(), Enemy->GetMaxHealth());
	// The jam ends in the first tick at or after its end, and the gun shoots in that same tick.
	Advance(0.125);
	EXPECT_FALSE(Drone->bJammed);
	EXPECT_LT(Enemy->GetHealth(), Enemy->GetMaxHealth());
}

TEST_F(VornDrone, GunShootsTheNearestVisibleEnemyOfTheOtherSide)
{
	ADroneBase* Drone = Spawn<ADroneBase>(EVornTeam::West, FVector::ZeroVector);
	Drone->bHoldAltitude = false;
	// With altitude hold off and movement disabled the drone stays put, so the flat distances
	// below decide the target.
	Drone->GetCharacterMovement()->DisableMovement();
	AVornUnitBase* Far = Target(EVornTeam::East, FVector(400, 0, 0));
	AVornUnitBase* Near = Target(EVornTeam::East, FVector(0, 300, 0));
	// The neutral at 100 and the structure at 150 are both closer than Near at 300, and both must
	// be passed over. Distance alone does not pick the target.
	AVornUnitBase* Neutral = Target(EVornTeam::Neutral, FVector(100, 0, 0), EVornUnitKind::Neutral);
	Target(EVornTeam::East, FVector(600, 0, 0));
	SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector(0, -150, 0), nullptr, {}, AVornStructure::StaticClass());
	Advance(0.125);
	EXPECT_LT(Near->GetHealth(), Near->GetMaxHealth());
	const float Shot = Near->GetMaxHealth() - Near->GetHealth();
	// Damage is 12 with a roll of up to 2 either way.
	EXPECT_GE(Shot, 10.f);
	EXPECT_LE(Shot, 14.f);
	EXPECT_FLOAT_EQ(Far->GetHealth(), Far->GetMaxHealth());
	EXPECT_FLOAT_EQ(Neutral->GetHealth(), Neutral->GetMaxHealth());
	EXPECT_FLOAT_EQ(Drone->GunCooldown, 1.f);
	// One shot per interval.
	Advance(0.75);
	EXPECT_FLOAT_EQ(Near->GetMaxHealth() - Near->GetHealth(), Shot);

	// Switched off by the setting; a drone of no playing side shoots nothing.
	Settings()->DroneGunDamage = 0.f;
	// Two seconds are twice the interval, so a gun that still worked would have fired by now.
	Advance(2.0);
	EXPECT_FLOAT_EQ(Near->GetMaxHealth() - Near->GetHealth(), Shot);
	// Damage is restored before the team changes, so that only the team can be what keeps the gun
	// quiet.
	Settings()->DroneGunDamage = 12.f;
	Drone->SetTeam(EVornTeam::Neutral);
	Advance(2.0);
	EXPECT_FLOAT_EQ(Near->GetMaxHealth() - Near->GetHealth(), Shot);
}

TEST_F(VornDrone, GunMissesIntoSmokeAboutOnceInFive)
{
	// At this interval 50 s hold up to 400 shots. For a miss chance of 0.2 the share then strays
	// by about 0.02, which the tolerance of 0.06 covers three times over.
	Settings()->DroneGunInterval = 0.125f;
	ADroneBase* Drone = Spawn<ADroneBase>(EVornTeam::West, FVector::ZeroVector);
	Drone->bHoldAltitude = false;
	Drone->GetCharacterMovement()->DisableMovement();
	AVornUnitBase* Enemy = Target(EVornTeam::East, FVector(200, 0, 0));
	Enemy->Stats.MaxHealth = 100000.f;
	// Carries the new maximum over to the unit's live health. 400 shots of at most 14 take 5600,
	// so the enemy outlives the test.
	Enemy->InitAttributes();
	Enemy->AbilitySystem->AddLooseGameplayTag(TAG_State_InSmoke);
	Log.Clear();
	Advance(50.0);
	const int32 Shots = Log.Count("Tiro de drone:");
	const int32 Misses = Log.Count(" errou");
	EXPECT_GT(Shots, 300);
	EXPECT_NEAR(static_cast<double>(Misses) / Shots, 0.2, 0.06);
}

TEST_F(VornDrone, KamikazeHomesExplodesAndIsDeadToEveryoneAtOnce)
{
	AVornUnitBase* Caster = Target(EVornTeam::West, FVector(-500, 0, 0), EVornUnitKind::Commander);
	AVornKamikazeDrone* Drone = Spawn<AVornKamikazeDrone>(EVornTeam::West, FVector(0, 0, 300));
	AVornUnitBase* Victim = Target(EVornTeam::East, FVector(1100, 0, 0));
	// Stands 200 beside the victim, inside the blast radius of 250, and takes the same full
	// damage. The ally is closer still and takes none.
	AVornUnitBase* Bystander = Target(EVornTeam::East, FVector(1100, 200, 0));
	AVornUnitBase* Ally = Target(EVornTeam::West, FVector(1100, -100, 0));
	// Close to the flight path but far from the blast, it serves to ask what an enemy would choose
	// as its target.
	AVornUnitBase* Shooter = Target(EVornTeam::East, FVector(200, 0, 300));
	// The numbers are damage 160, blast radius 250 and a stun of 0.3 s. With a victim given, the
	// drone homes on it and not on the zero point.
	Drone->LaunchAt(Caster, Victim, FVector::ZeroVector, 160.f, 250.f, 0.3f);

	FVector Point;
	float Radius = 0.f;
	float Progress = 0.f;
	ASSERT_TRUE(Drone->GetStrikeIndicator(Point, Radius, Progress));
	EXPECT_FLOAT_EQ(Radius, 250.f);
	EXPECT_NEAR(Progress, 0.f, 1e-4);
	// The drone goes off 90 short of its aim point, so the time left is the remaining path at 1100
	// per second, a little under 1 s here.
	EXPECT_NEAR(Drone->GetTimeToImpact(), (Drone->Flight.LaunchDistance - 90.f) / 1100.f, 1e-3);
	Advance(0.5);
	ASSERT_TRUE(Drone->GetStrikeIndicator(Point, Radius, Progress));
	EXPECT_GT(Progress, 0.4f);
	// Shows that the drone is a valid choice in flight, which gives meaning to the opposite check
	// after the blast.
	EXPECT_EQ(Shooter->FindBestTarget(2000.f), Drone);

	// 1.125 s after launch is past the impact but still within the 0.3 s stun that began with it.
	Advance(0.625);
	EXPECT_TRUE(Drone->bExploded);
	EXPECT_FLOAT_EQ(Victim->GetMaxHealth() - Victim->GetHealth(), 160.f);
	EXPECT_FLOAT_EQ(Bystander->GetMaxHealth() - Bystander->GetHealth(), 160.f);
	EXPECT_TRUE(Victim->IsStunned());
	EXPECT_FLOAT_EQ(Ally->GetHealth(), Ally->GetMaxHealth());
	EXPECT_EQ(Victim->LastAttacker.Get(), Caster) << "the kill is the caster's";
	// From the blast on, nothing searches for or shoots at it, and its strike is over.
	EXPECT_TRUE(Drone->HasStateTag(TAG_State_Dead));
	EXPECT_FALSE(Drone->IsTargetable());
	EXPECT_NE(Shooter->FindBestTarget(2000.f), Drone);
	// The search has to find someone, or the loop below would pass without comparing a single
	// unit.
	EXPECT_TRUE(UVornEffectLibrary::FindUnitsInRadius(World, Drone->GetActorLocation(), 300.f, Shooter, EVornUnitFilter::Enemies, true,
		EVornTeam::East).empty() == false);
	for (AVornUnitBase* Unit : UVornEffectLibrary::FindUnitsInRadius(World, Drone->GetActorLocation(), 300.f, Shooter, EVornUnitFilter::Enemies,
			 true, EVornTeam::East))
		EXPECT_NE(Unit, Drone);
	EXPECT_FALSE(Drone->GetStrikeIndicator(Point, Radius, Progress));
	EXPECT_FLOAT_EQ(Drone->GetTimeToImpact(), 0.f);
	// The drone still exists in the tick of the blast but not after the next one, so from here on
	// only the weak pointer may be used.
	const TWeakObjectPtr<AVornKamikazeDrone> Weak(Drone);
	Advance(0.125);
	EXPECT_FALSE(Weak.IsValid()) << "destroyed right after the blast";
}

TEST_F(VornDrone, KamikazeBatteryEndsInTheAirOrWithoutALaunch)
{
	AVornKamikazeDrone* Flying = Spawn<AVornKamikazeDrone>(EVornTeam::West, FVector::ZeroVector);
	AVornUnitBase* Near = Target(EVornTeam::East, FVector(150, 0, 0));
	// At 10 per second the drone covers just 80 in its 8 s of battery, so it can neither reach the
	// point nor leave Near outside the radius of 300.
	Flying->FlySpeed = 10.f;
	Flying->LaunchAt(nullptr, nullptr, FVector(100000, 0, 0), 50.f, 300.f, 0.f);
	// Never launched, it must die of its empty battery without a blast. At 3000 away the other
	// drone's blast cannot touch it.
	AVornKamikazeDrone* Idle = Spawn<AVornKamikazeDrone>(EVornTeam::West, FVector(0, 3000, 0));
	// One step short of the 8 s battery: 7.875 + 0.125 = 8.
	Advance(7.875);
	EXPECT_FALSE(Flying->bExploded);
	Advance(0.125);
	EXPECT_TRUE(Flying->bExploded) << "it explodes where it is";
	EXPECT_FLOAT_EQ(Near->GetMaxHealth() - Near->GetHealth(), 50.f);
	EXPECT_FALSE(Near->IsStunned());
	EXPECT_FALSE(Idle->bExploded);
	EXPECT_TRUE(Idle->bIsDead);
}

TEST_F(VornDrone, KamikazeLockBreaksOnSmoke)
{
	AVornKamikazeDrone* Drone = Spawn<AVornKamikazeDrone>(EVornTeam::West, FVector::ZeroVector);
	AVornUnitBase* Victim = Target(EVornTeam::East, FVector(2000, 0, 0));
	Drone->LaunchAt(nullptr, Victim, FVector::ZeroVector, 50.f, 100.f, 0.f);
	Advance(0.25);
	Victim->AbilitySystem->AddLooseGameplayTag(TAG_State_InSmoke);
	Advance(0.125);
	// Smoke drops the target but keeps the last aim point, which lies 40 above the victim's
	// location.
	EXPECT_EQ(Drone->Flight.Target.Get(), nullptr);
	EXPECT_NEAR(Drone->Flight.Point.X, 2000.0, 1.0);
	EXPECT_NEAR(Drone->Flight.Point.Z, Victim->GetActorLocation().Z + 40.0, 1.0);
	// Moved 1000 aside, ten times the blast radius, so the victim can only be hit if the drone
	// still follows it.
	Victim->SetActorLocation(FVector(2000, 1000, 0));
	// 2000 at 1100 per second takes about 1.8 s, so the drone arrives within this wait.
	Advance(2.0);
	EXPECT_TRUE(Log.Contains("Drone kamikaze VornKamikazeDrone_0 explodiu: 0 atingido(s)"));
	EXPECT_FLOAT_EQ(Victim->GetHealth(), Victim->GetMaxHealth()) << "it struck the last aim point";
}

TEST_F(VornDrone, ReconMarksEnemiesOutsideSmoke)
{
	AVornReconDrone* Recon = Spawn<AVornReconDrone>(EVornTeam::West, FVector::ZeroVector);
	Recon->bHoldAltitude = false;
	Recon->bHasGun = false;
	Recon->GetCharacterMovement()->DisableMovement();
	AVornUnitBase* Open = Target(EVornTeam::East, FVector(300, 0, 0));
	// Just as far away as Open, so smoke is the only difference between the two.
	AVornUnitBase* Smoked = Target(EVornTeam::East, FVector(0, 300, 0));
	AVornUnitBase* Far = Target(EVornTeam::East, FVector(900, 0, 0));
	Smoked->AbilitySystem->AddLooseGameplayTag(TAG_State_InSmoke);
	Advance(0.5);
	EXPECT_TRUE(Open->HasStateTag(TAG_State_Marked));
	EXPECT_FALSE(Smoked->HasStateTag(TAG_State_Marked));
	EXPECT_FALSE(Far->HasStateTag(TAG_State_Marked));
	// Renewed every 0.5 s, a 0.7 s mark never lapses.
	for (int32 Step = 0; Step < 8; ++Step)
	{
		Advance(0.125);
		EXPECT_TRUE(Open->HasStateTag(TAG_State_Marked));
	}
	Smoked->AbilitySystem->RemoveLooseGameplayTag(TAG_State_InSmoke);
	// One full marking interval, so a renewal is certain to fall after the smoke is gone.
	Advance(0.5);
	EXPECT_TRUE(Smoked->HasStateTag(TAG_State_Marked));
}

TEST_F(VornDrone, WardsAreInvisibleAndNeverObey)
{
	AVornObserverWard* Ward = Spawn<AVornObserverWard>(EVornTeam::West, FVector::ZeroVector);
	EXPECT_TRUE(Ward->HasStateTag(TAG_State_Invisible));
	EXPECT_FALSE(Ward->AcceptsOrders());
	EXPECT_FLOAT_EQ(Ward->GetBatteryRemaining(), 360.f);
}
