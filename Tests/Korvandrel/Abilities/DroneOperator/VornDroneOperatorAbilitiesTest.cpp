// What the Drone Operator's drones are sent to do: the recon battery with and without the passive, where
// the kamikaze flies, whom the swarm picks, and how a stun cuts the swarm short.
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Abilities/DroneOperator/VornDroneOperatorAbilities.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornReconDrone.h"
#include "Korvandrel/VornGameplayTags.h"
#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/VornCommanderAbilityTest.h"

#include <map>

namespace
{
	// The tests cast through the operator's slots and then look for the drones in the world,
	// reading their aim and damage before they strike.
	class VornDroneOperatorAbilities : public FVornAbilityUnitWorld
	{
	protected:
		void SetUp() override
		{
			FVornAbilityUnitWorld::SetUp();
			// Seeding comes after the base set-up, so each test starts from the same random state
			// and the points a blind swarm picks repeat from run to run.
			FVornRand::Seed(7);
		}

		// A Drone Operator with its four keys and the passive, every key learned, energy to spare.
		AVornUnitBase* SpawnOperator(int32 Level = 1, int32 PassiveLevel = 0)
		{
			// Slots 1 and 2 hold the same kamikaze ability, which lets a test cast from one while
			// the other cools down. Slot 4 is the passive, and level 0 leaves it unlearned.
			AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector,
				{UGA_ReconDrone::StaticClass(), UGA_KamikazeDrone::StaticClass(), UGA_KamikazeDrone::StaticClass(),
					UGA_DroneSwarm::StaticClass(), UGA_SwarmControl::StaticClass()});
			for (int32 Slot = 0; Slot < 4; ++Slot) SetSlotLevel(Unit, Slot, Level);
			SetSlotLevel(Unit, 4, PassiveLevel);
			SetEnergy(Unit, 1000.f);
			return Unit;
		}
		// Returns a list of its own, so callers can destroy drones or advance the world without
		// disturbing an iterator.
		template <class T> TArray<T*> All() const
		{
			TArray<T*> Found;
			for (TActorIterator<T> It(World); It; ++It) Found.push_back(*It);
			return Found;
		}
		// Values are copied out because the drone may blow up before the test reads them. Target
		// is only compared, not followed.
		struct FSeenDrone { const AActor* Target; FVector Aim; float Damage; float Stun; };
		// Every kamikaze drone seen (by name: a blown-up drone's memory is reused) while Seconds pass.
		std::map<FString, FSeenDrone> WatchKamikazes(double Seconds)
		{
			std::map<FString, FSeenDrone> Seen;
			for (double T = 0.0; T < Seconds; T += 0.125)
			{
				// Looks before each step of 0.125 s, so drones present at the start are seen too.
				// emplace keeps the first sighting of a name, which records a drone as it was soon
				// after launch.
				for (AVornKamikazeDrone* Drone : All<AVornKamikazeDrone>())
					Seen.emplace(Drone->GetName(), FSeenDrone{Drone->StrikeTarget.Get(), Drone->AimPoint, Drone->StrikeDamage, Drone->StrikeStunSeconds});
				Advance(0.125);
			}
			return Seen;
		}
	};
}

TEST_F(VornDroneOperatorAbilities, ReconBatteryFollowsLevelAndPassive)
{
	struct Case { int32 Level; int32 PassiveLevel; float Battery; };
	// The passive adds a quarter: 8 s becomes 10 s at level 1, and 14 s becomes 17.5 s at level 4.
	const Case Cases[] = {{1, 0, 8.f}, {1, 1, 10.f}, {4, 0, 14.f}, {4, 1, 17.5f}};
	for (const Case& c : Cases)
	{
		AVornUnitBase* Operator = SpawnOperator(c.Level, c.PassiveLevel);
		ASSERT_TRUE(VornCastSlot(Operator, 0, FVector(1500.0, 0.0, 0.0)));
		const TArray<AVornReconDrone*> Drones = All<AVornReconDrone>();
		ASSERT_EQ(Drones.size(), 1u) << c.Level << "/" << c.PassiveLevel;
		AVornReconDrone* Drone = Drones[0];
		EXPECT_FLOAT_EQ(Drone->GetBatteryRemaining(), c.Battery) << c.Level << "/" << c.PassiveLevel;
		EXPECT_FLOAT_EQ(Drone->RevealRadius, 700.f);
		EXPECT_EQ(Drone->GetTeam(), EVornTeam::West);
		EXPECT_EQ(Drone->GetOwner(), Operator);
		// It leaves above its operator's head, turned towards the point.
		EXPECT_NEAR(Drone->GetActorLocation().Z - Operator->GetActorLocation().Z, 300.0, 1.0);
		EXPECT_NEAR(Drone->GetActorRotation().Yaw, 0.0, 0.01);
		// Drone and operator are removed so that the next pass again finds exactly one drone.
		Drone->Destroy();
		Operator->Destroy();
	}
}

TEST_F(VornDroneOperatorAbilities, KamikazeFollowsAUnitOrFliesToThePoint)
{
	AVornUnitBase* Operator = SpawnOperator(2);
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(900.0, 0.0, 0.0));
	ASSERT_TRUE(VornCastSlot(Operator, 1, Enemy->GetActorLocation(), Enemy));
	TArray<AVornKamikazeDrone*> Drones = All<AVornKamikazeDrone>();
	ASSERT_EQ(Drones.size(), 1u);
	EXPECT_EQ(Drones[0]->StrikeTarget.Get(), Enemy);
	EXPECT_FLOAT_EQ(Drones[0]->StrikeDamage, 160.f);
	EXPECT_FLOAT_EQ(Drones[0]->StrikeRadius, 250.f);
	EXPECT_FLOAT_EQ(Drones[0]->StrikeStunSeconds, 0.3f);
	EXPECT_GT(Drones[0]->GetTimeToImpact(), 0.f);
	// Removed before the later casts, so that the counts below see only what those casts launch.
	Drones[0]->Destroy();

	// On cooldown the second cast is refused and nothing flies.
	EXPECT_FALSE(VornCastSlot(Operator, 1, FVector(600.0, 300.0, 0.0)));
	EXPECT_TRUE(All<AVornKamikazeDrone>().empty());

	// Cast at the ground the drone has no unit to follow and aims at the point.
	ASSERT_TRUE(VornCastSlot(Operator, 2, FVector(600.0, 300.0, 0.0)));
	// Slot 2 has a cooldown of its own, so the same ability can fly again at once.
	Drones = All<AVornKamikazeDrone>();
	ASSERT_EQ(Drones.size(), 1u);
	EXPECT_EQ(Drones[0]->StrikeTarget.Get(), nullptr);
	EXPECT_NEAR(Drones[0]->AimPoint.X, 600.0, 1.0);
	EXPECT_NEAR(Drones[0]->AimPoint.Y, 300.0, 1.0);
}

TEST_F(VornDroneOperatorAbilities, WithoutEnergyNothingIsSpentOrSpawned)
{
	AVornUnitBase* Operator = SpawnOperator();
	// Lowered only now, because SpawnOperator has just filled the energy up.
	SetEnergy(Operator, 10.f);
	for (int32 Slot : {0, 1, 3}) EXPECT_FALSE(VornCastSlot(Operator, Slot, FVector(500.0, 0.0, 0.0))) << Slot;
	EXPECT_TRUE(All<AVornKamikazeDrone>().empty());
	EXPECT_TRUE(All<AVornReconDrone>().empty());
	// Still exactly 10: the refused casts took nothing, not even part of a cost.
	EXPECT_FLOAT_EQ(ASC(Operator)->GetNumericAttribute(UVornAttributeSet::GetEnergyAttribute()), 10.f);
	EXPECT_FALSE(Operator->IsChanneling());
}

TEST_F(VornDroneOperatorAbilities, SwarmDivesOnTheFirstCommanderAndSkipsSmoke)
{
	AVornUnitBase* Operator = SpawnOperator(2);
	const FVector Area(800.0, 0.0, 0.0);
	// The creep is nearer to the centre than either commander, 100 against 200, so a swarm that
	// simply took the nearest unit would fail the test.
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, Area + FVector(100.0, 0.0, 0.0));
	AVornUnitBase* First = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Area + FVector(0.0, 200.0, 0.0));
	AVornUnitBase* Second = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Area + FVector(0.0, -200.0, 0.0));
	// Neither commander may die mid-test: the first found must stay the first found.
	for (AVornUnitBase* Unit : {First, Second, Creep}) ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetMaxHealthAttribute(), 1e6f);
	// The maximum was raised on the line before, so this health does not exceed it.
	for (AVornUnitBase* Unit : {First, Second, Creep}) ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), 1e6f);
	// The expected target comes from a search of the same area and not from the order of spawning,
	// so the test does not depend on which commander the search lists first.
	const TArray<AVornUnitBase*> InArea =
		UVornEffectLibrary::FindUnitsInRadius(Operator, Area, 600.f, Operator, EVornUnitFilter::Enemies, false, EVornTeam::None);
	AVornUnitBase* Expected = nullptr;
	for (AVornUnitBase* Unit : InArea)
		if (!Expected && Unit->GetUnitKind() == EVornUnitKind::Commander) Expected = Unit;
	ASSERT_NE(Expected, nullptr);

	ASSERT_TRUE(VornCastSlot(Operator, 3, Area));
	EXPECT_TRUE(Operator->IsChanneling());
	const auto Seen = WatchKamikazes(4.5);
	// Level 2 launches 8 drones of 90 damage each, and the watch is long enough for the whole
	// swarm to leave and the channel to end.
	ASSERT_EQ(Seen.size(), 8u);
	for (const auto& [Name, Drone] : Seen)
	{
		EXPECT_EQ(Drone.Target, Expected) << Name;
		EXPECT_FLOAT_EQ(Drone.Damage, 90.f);
		EXPECT_FLOAT_EQ(Drone.Stun, 0.f);
	}
	EXPECT_FALSE(Operator->IsChanneling());

	// All of them in smoke: every drone strikes a point of the area instead.
	for (AVornUnitBase* Unit : {First, Second, Creep}) UVornEffectLibrary::ApplyInSmoke(Unit, 60.f);
	// A second operator is needed because the first one's swarm is cooling down. The smoke lasts
	// 60 s, far beyond the second watch.
	AVornUnitBase* Another = SpawnOperator(2);
	ASSERT_TRUE(VornCastSlot(Another, 3, Area));
	const auto Blind = WatchKamikazes(4.5);
	EXPECT_EQ(Blind.size(), 8u);
	for (const auto& [Name, Drone] : Blind)
	{
		EXPECT_EQ(Drone.Target, nullptr) << Name;
		// The small extra allows for rounding when a point falls on the very edge of the area.
		EXPECT_LE(FVector::Dist2D(Drone.Aim, Area), 600.0 + 1e-3);
	}
}

TEST_F(VornDroneOperatorAbilities, SwarmDroneCountAndStunCutsItShort)
{
	struct Case { float Count; bool bItem; int32 Drones; };
	// A half drone counts as a whole one: 6.5 gives 7. With the item's tag on the operator the
	// same 6.5 gives 8.
	const Case Cases[] = {{6.f, false, 6}, {6.5f, false, 7}, {6.5f, true, 8}};
	for (const Case& c : Cases)
	{
		AVornUnitBase* Operator = SpawnOperator(1);
		UGA_DroneSwarm* Swarm = AbilityIn<UGA_DroneSwarm>(Operator, 3);
		ASSERT_NE(Swarm, nullptr);
		// Set on this operator's own instance. The single entry serves level 1, the level the
		// operator was given.
		Swarm->DroneCount = {c.Count};
		// The tag must be there before the cast, since the number of drones is fixed when the
		// channel starts.
		if (c.bItem) AddTag(Operator, TAG_Item_SwarmControl);
		ASSERT_TRUE(VornCastSlot(Operator, 3, FVector(700.0, 0.0, 0.0)));
		// Read before any time passes, so no drone has left yet and this is the full count.
		EXPECT_EQ(Swarm->DronesLeft, c.Drones) << c.Count;
		Swarm->K2_CancelAbility();
		Operator->Destroy();
	}

	// Stunned at 1 s, a level 1 swarm has launched at 0.1 s and 0.767 s only; the channel goes at once.
	AVornUnitBase* Operator = SpawnOperator(1);
	// A new operator has its own instance with the usual six drones, untouched by the counts set
	// above.
	UGA_DroneSwarm* Swarm = AbilityIn<UGA_DroneSwarm>(Operator, 3);
	ASSERT_TRUE(VornCastSlot(Operator, 3, FVector(700.0, 0.0, 0.0)));
	Advance(1.0);
	// Two of the six have gone, which leaves four.
	EXPECT_EQ(Swarm->DronesLeft, 4);
	UVornEffectLibrary::ApplyStun(Operator, 2.f, nullptr);
	EXPECT_FALSE(Operator->IsChanneling());
	EXPECT_FALSE(Swarm->IsActive());
	Advance(4.0);
	// The count has not moved in 4 s, longer than the rest of the channel, so no launch was left
	// pending after the stun.
	EXPECT_EQ(Swarm->DronesLeft, 4);
}

TEST_F(VornDroneOperatorAbilities, TooltipsSayWhatTheDronesDo)
{
	const UGA_SwarmControl* Passive = GetDefault<UGA_SwarmControl>();
	// The text must match the effect: 25% more is the step from 8 s to 10 s checked in the battery
	// test.
	EXPECT_EQ(Passive->GetDescription(nullptr, 1), "O drone de reconhecimento (Q) dura 25% mais.");
	const UGA_ReconDrone* Recon = GetDefault<UGA_ReconDrone>();
	EXPECT_EQ(Recon->GetLevelSummary(), "Dura 8/10/12/14 s");
	EXPECT_NE(Recon->GetDescription(nullptr, 2).find("Lanca um drone a ate 2000 que revela 700 de raio (ve camuflados) por 10 s"), FString::npos);
	const UGA_DroneSwarm* Swarm = GetDefault<UGA_DroneSwarm>();
	// The same figures drive the swarm tests: 6 drones at level 1, 8 drones of 90 damage at level
	// 2.
	EXPECT_EQ(Swarm->GetLevelSummary(), "Drones 6/8/10; dano 60/90/120 cada");
	EXPECT_EQ(Swarm->GetKindText(), "Ativa - ponto no chao, canalizada");
	// The circle shown while aiming has to equal the drone's StrikeRadius of 250, or players would
	// misjudge who is hit.
	EXPECT_EQ(GetDefault<UGA_KamikazeDrone>()->GetTelegraphShape(nullptr).Radius, 250.f);
}
