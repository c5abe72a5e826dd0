// Troops that fight one target spread out (approach slots, back-off, sidestep), allied troops step aside
// for their walking commander, and a commander's stalls are measured while vorn.TravaStats is on.
#include "Korvandrel/Orders/VornOrderTestWorld.h"

#include "Engine/Collision/CollisionProfile.h"
#include "Engine/Collision/SphereComponent.h"
#include "Engine/Core/Enum.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Navigation/CrowdFollowingComponent.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Orders/VornStallStats.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornConsoleObjects.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>
#include <tuple>

class VornOrderSpacingTest : public FVornOrderTestWorld
{
protected:
	void TearDown() override
	{
		CVarVornTravaStats->Set(0);
		VornStallStats::Reset();
		FVornOrderTestWorld::TearDown();
	}

	// A target that never fights back nor dies.
	AVornUnitBase* SpawnDummy(double X, double Y)
	{
		return Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, X, Y, false, [](AVornUnitBase& U) { U.Stats.MaxHealth = 1e6f; });
	}

	// A unit of Team at a random bearing (radians) and distance from (0, CenterY): a commander one time in
	// CommanderOdds, else a lane creep.
	AVornUnitBase* SpawnAround(FRandomStream& Random, double CenterY, float MinAngle, float MaxAngle, float MinDistance, float MaxDistance, EVornTeam Team,
		int32 CommanderOdds)
	{
		const double Angle = Random.FRandRange(MinAngle, MaxAngle);
		const double Distance = Random.FRandRange(MinDistance, MaxDistance);
		const EVornUnitKind Kind = Random.RandRange(0, CommanderOdds - 1) == 0 ? EVornUnitKind::Commander : EVornUnitKind::LaneCreep;
		return Spawn(Team, Kind, Distance * std::cos(Angle), CenterY + Distance * std::sin(Angle), false);
	}
};

TEST_F(VornOrderSpacingTest, ACreepTooCloseToItsTargetStepsBackBeforeItFires)
{
	AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -1500, 500, false);
	const double Range = Creep->GetAttackRange();
	AVornUnitBase* Target = SpawnDummy(-1500 + 0.5 * Range, 500);
	UVornOrderComponent* Orders = OrdersOf(Creep);
	Orders->IssueOrder(MakeOrder(EVornOrderType::Attack, Target->GetActorLocation(), Target), false);
	Advance(1.0 / 32.0, 1.f / 32.f);
	ASSERT_TRUE(Log.Contains("Recuo: ")) << "it backs off at once";
	EXPECT_EQ(Creep->AttackCount, 0);
	const double Step = std::clamp(1.15 * 0.85 * Range - 0.5 * Range, 80.0, 300.0);
	EXPECT_NEAR(FVector::Dist2D(Orders->BackOffPoint, Target->GetActorLocation()), 0.5 * Range + Step, 5.0);

	EXPECT_TRUE(AdvanceUntil([&] { return Creep->AttackCount > 0; }, 5.0));
	EXPECT_GT(FVector::Dist2D(Creep->GetActorLocation(), Target->GetActorLocation()), 0.5 * Range + 0.7 * Step) << "it fired from farther back";
}

TEST_F(VornOrderSpacingTest, ATroopHoldingPositionNeverStepsAside)
{
	AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -1500, 500, true);
	AVornUnitBase* Ally = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -1500, 550, false);
	SpawnDummy(-1500 + 0.5 * Creep->GetAttackRange(), 500);
	OrdersOf(Creep)->IssueOrder(MakeOrder(EVornOrderType::HoldPosition, Creep->GetActorLocation()), false);
	Advance(2.0, 1.f / 32.f);
	EXPECT_FALSE(Log.Contains("Recuo: "));
	EXPECT_FALSE(Log.Contains("Espaco: "));
	EXPECT_GT(Creep->AttackCount, 0);
	EXPECT_LT(FVector::Dist2D(Creep->GetActorLocation(), FVector(-1500, 500, 0)), 1.0);
	(void)Ally;
}

TEST_F(VornOrderSpacingTest, TwoCreepsAtEachOthersElbowSpreadOutOnce)
{
	// The target stands in range but beyond the back-off distance, so only the sidestep acts.
	Settings()->CombatMinDistanceFraction = 0.f;
	AVornUnitBase* Target = SpawnDummy(0, 500);
	const double Range = 600.0;
	AVornUnitBase* First = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -Range, 500, false);
	AVornUnitBase* Second = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -Range, 550, false);
	for (AVornUnitBase* Creep : {First, Second})
		OrdersOf(Creep)->IssueOrder(MakeOrder(EVornOrderType::Attack, Target->GetActorLocation(), Target), false);
	Advance(1.0, 1.f / 32.f);
	EXPECT_GE(Log.Count("Espaco: "), 1);
	EXPECT_GT(FVector::Dist2D(First->GetActorLocation(), Second->GetActorLocation()), 100.0);
	// Whoever stepped waits out its cooldown before another sidestep.
	const int32 Steps = Log.Count("Espaco: ");
	Advance(1.5, 1.f / 32.f);
	EXPECT_EQ(Log.Count("Espaco: "), Steps);
	EXPECT_GT(First->AttackCount + Second->AttackCount, 0);
}

TEST_F(VornOrderSpacingTest, TroopsApproachingOneTargetTakeSlotsApartOnTheRing)
{
	AVornUnitBase* Target = SpawnDummy(0, 500);
	TArray<AVornUnitBase*> Creeps;
	for (int32 Index = 0; Index < 5; ++Index) Creeps.push_back(Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -900 - 10 * Index, 500 + 40 * Index, false));
	const double Ring = Creeps[0]->GetAttackRange() * UVornGameSettings::Get()->CombatArrivalRangeFraction;
	TArray<FVector> Slots;
	for (AVornUnitBase* Creep : Creeps)
	{
		FVector Slot;
		ASSERT_TRUE(OrdersOf(Creep)->ComputeApproachSlot(Target, Slot));
		EXPECT_NEAR(FVector::Dist2D(Slot, Target->GetActorLocation()), Ring, 20.0);
		Slots.push_back(Slot);
	}
	for (size_t A = 0; A < Slots.size(); ++A)
		for (size_t B = A + 1; B < Slots.size(); ++B)
			EXPECT_GT(FVector::Dist2D(Slots[A], Slots[B]), 140.0) << A << " and " << B;
}

TEST_F(VornOrderSpacingTest, AnAlliesApproachSlotKeepsOthersOffItOnlyWhileItHoldsIt)
{
	// The first creep takes the slot straight ahead of both; the second, beside it, has to take another
	// until the first gives that slot up: by taking a slot at another target, or once a slot no longer
	// counts for the others.
	struct FCase
	{
		const char* Name;
		double Y;
		bool bNewTarget;
	};
	const FCase Cases[] = {{"a slot taken elsewhere", 500.0, true}, {"time", 2500.0, false}};
	for (const FCase& Case : Cases)
	{
		AVornUnitBase* Target = SpawnDummy(0, Case.Y);
		AVornUnitBase* First = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -900, Case.Y, false);
		AVornUnitBase* Second = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -900, Case.Y + 40, false);
		const double Ring = Second->GetAttackRange() * UVornGameSettings::Get()->CombatArrivalRangeFraction;
		auto Ahead = [&] {
			const FVector Away = Second->GetActorLocation() - Target->GetActorLocation();
			return Target->GetActorLocation() + FVector(Away.X, Away.Y, 0.0).GetSafeNormal() * Ring;
		};
		FVector Slot;
		ASSERT_TRUE(OrdersOf(First)->ComputeApproachSlot(Target, Slot)) << Case.Name;
		ASSERT_TRUE(OrdersOf(Second)->ComputeApproachSlot(Target, Slot)) << Case.Name;
		EXPECT_GT(FVector::Dist2D(Slot, Ahead()), 100.0) << Case.Name << ": the slot ahead is taken";

		if (Case.bNewTarget)
			ASSERT_TRUE(OrdersOf(First)->ComputeApproachSlot(SpawnDummy(-900, Case.Y - 900), Slot)) << Case.Name;
		else
			Advance(0.7, 1.f / 30.f);
		OrdersOf(Second)->ArrivalSlotTarget.Reset();
		ASSERT_TRUE(OrdersOf(Second)->ComputeApproachSlot(Target, Slot)) << Case.Name;
		EXPECT_LT(FVector::Dist2D(Slot, Ahead()), 30.0) << Case.Name << ": the slot ahead is free again";
	}
}

TEST_F(VornOrderSpacingTest, AnAllyStandingJustWithinSpacingOfThePointAheadKeepsATroopOffItFromEitherSideOfTheRing)
{
	// One ally on the line from the target through the point straight ahead of the troop, inside or
	// outside the ring, a hair nearer or farther than Spacing from that point.
	struct FCase
	{
		double Side;
		double Offset;
		bool bKeptOff;
	};
	const float Spacing = UVornGameSettings::Get()->CombatArrivalSpacing;
	const FCase Cases[] = {{-1.0, Spacing - 0.5, true}, {1.0, Spacing - 0.5, true}, {-1.0, Spacing + 0.5, false}, {1.0, Spacing + 0.5, false}};
	double Y = 500.0;
	for (const FCase& Case : Cases)
	{
		AVornUnitBase* Target = SpawnDummy(0, Y);
		AVornUnitBase* Troop = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -900, Y, false);
		const double Ring = Troop->GetAttackRange() * UVornGameSettings::Get()->CombatArrivalRangeFraction;
		const FVector Ahead(-Ring, Y, Target->GetActorLocation().Z);
		Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -Ring - Case.Side * Case.Offset, Y, false);
		FVector Slot;
		ASSERT_TRUE(OrdersOf(Troop)->ComputeApproachSlot(Target, Slot)) << Case.Side << " " << Case.Offset;
		EXPECT_EQ(FVector::Dist2D(Slot, Ahead) > 100.0, Case.bKeptOff) << Case.Side << " " << Case.Offset << ": slot " << Slot.ToString();
		Y += 1500.0;
	}
}

TEST_F(VornOrderSpacingTest, OnlyAnAllysSlotKeepsATroopOffItEvenWhenItsHolderChangedSides)
{
	// A troop of the other side holds the slot straight ahead of a creep: the creep takes that slot all
	// the same, unless the holder has since come over to the creep's side while still holding it. Each
	// choice is also the one read from every ally around the target.
	struct FCase
	{
		const char* Name;
		double Y;
		bool bHolderComesOver;
	};
	const FCase Cases[] = {{"an enemy's slot", 500.0, false}, {"a slot of one come over", 2500.0, true}};
	for (const FCase& Case : Cases)
	{
		AVornUnitBase* Target = SpawnDummy(0, Case.Y);
		AVornUnitBase* Holder = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, -900, Case.Y + 40, false);
		AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -900, Case.Y, false);
		const double Ring = Creep->GetAttackRange() * UVornGameSettings::Get()->CombatArrivalRangeFraction;
		const FVector Away = Creep->GetActorLocation() - Target->GetActorLocation();
		const FVector Ahead = Target->GetActorLocation() + FVector(Away.X, Away.Y, 0.0).GetSafeNormal() * Ring;
		FVector Held;
		ASSERT_TRUE(OrdersOf(Holder)->ComputeApproachSlot(Target, Held)) << Case.Name;
		ASSERT_LT(FVector::Dist2D(Held, Ahead), 60.0) << Case.Name << ": the holder takes the slot ahead of both";
		if (Case.bHolderComesOver) Holder->SetTeam(EVornTeam::West);

		UVornOrderComponent* Orders = OrdersOf(Creep);
		FVector Quick, Full;
		ASSERT_TRUE(Orders->ComputeApproachSlot(Target, Quick)) << Case.Name;
		Orders->ArrivalSlotTarget.Reset();
		UVornOrderComponent::bApproachSlotFromAllAllies = true;
		const bool bFull = Orders->ComputeApproachSlot(Target, Full);
		UVornOrderComponent::bApproachSlotFromAllAllies = false;
		ASSERT_TRUE(bFull) << Case.Name;
		EXPECT_EQ(Quick.X, Full.X) << Case.Name;
		EXPECT_EQ(Quick.Y, Full.Y) << Case.Name;
		EXPECT_EQ(Quick.Z, Full.Z) << Case.Name;
		if (Case.bHolderComesOver)
			EXPECT_GT(FVector::Dist2D(Quick, Held), 100.0) << Case.Name << ": the slot ahead is an ally's";
		else
			EXPECT_LT(FVector::Dist2D(Quick, Ahead), 30.0) << Case.Name << ": an enemy's slot keeps no one off";
	}
}

TEST_F(VornOrderSpacingTest, TroopsStepAsideForTheirWalkingCommanderOnlyWhenAllowed)
{
	for (const bool bYield : {true, false})
	{
		Settings()->bAlliesYieldToCommander = bYield;
		Log.Clear();
		AVornUnitBase* Commander = Spawn(EVornTeam::West, EVornUnitKind::Commander, -2000, 2500, false);
		AVornUnitBase* Troop = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -1700, 2500, false);
		OrdersOf(Commander)->IssueOrder(MakeOrder(EVornOrderType::Move, FVector(-500, 2500, StandZ)), false);
		bool bStepped = false;
		double MaxSideways = 0.0;
		AdvanceUntil([&] {
			bStepped = bStepped || OrdersOf(Troop)->bGivingWay;
			MaxSideways = std::max(MaxSideways, std::fabs(Troop->GetActorLocation().Y - 2500.0));
			return !OrdersOf(Commander)->HasOrders();
		}, 10.0);
		EXPECT_EQ(bStepped, bYield);
		EXPECT_EQ(Log.Contains("Passagem: "), bYield);
		if (bYield)
		{
			EXPECT_GT(MaxSideways, 60.0) << "the troop stepped off the commander's line";
		}
		EXPECT_LT(FVector::Dist2D(Commander->GetActorLocation(), FVector(-500, 2500, 0)), 120.0);
		Commander->Destroy();
		Troop->Destroy();
		Advance(0.125);
	}
}

TEST_F(VornOrderSpacingTest, StallsOfACommanderWithAWalkOrderAreCountedFromAThirdOfASecond)
{
	AVornUnitBase* Commander = Spawn(EVornTeam::West, EVornUnitKind::Commander, -2000, 0, false);
	UVornOrderComponent* Orders = OrdersOf(Commander);
	auto StallFor = [&](double Seconds) {
		Orders->IssueOrder(MakeOrder(EVornOrderType::Move, FVector(1000, 0, StandZ)), false);
		Commander->SetMoveSpeedScale(0.f);
		Advance(Seconds, 1.f / 32.f);
		Commander->SetMoveSpeedScale(1.f);
		Advance(0.5, 1.f / 32.f);
	};

	StallFor(1.25);
	EXPECT_FALSE(Log.Contains("Travada")) << "nothing is measured while vorn.TravaStats is 0";

	CVarVornTravaStats->Set(1);
	StallFor(0.25);
	EXPECT_FALSE(Log.Contains("parado com ordem de andar"));
	StallFor(1.25);
	EXPECT_EQ(Log.Count("parado com ordem de andar"), 1);
	const FVornStallStats& Record = VornStallStats::GetRecord(false);
	EXPECT_EQ(Record.StallCount, 1);
	EXPECT_EQ(Record.LongStallCount, 1);
	EXPECT_GE(Record.StallMax, 1.2f);
	EXPECT_GT(Record.MoveOrderSeconds, Record.StallSeconds);
}

TEST_F(VornOrderSpacingTest, CommandersIgnoreOnlyTheirOwnTroopsInTheCrowd)
{
	struct Case
	{
		EVornTeam Team;
		EVornUnitKind Kind;
		bool bPriority;
		int32 Group;
		int32 Ignore;
	};
	const Case Cases[] = {
		{EVornTeam::West, EVornUnitKind::LaneCreep, true, 4, 0},
		{EVornTeam::East, EVornUnitKind::SquadSoldier, true, 8, 0},
		{EVornTeam::West, EVornUnitKind::Commander, true, 2, 4},
		{EVornTeam::East, EVornUnitKind::Commander, true, 2, 8},
		{EVornTeam::West, EVornUnitKind::SquadSoldier, false, 1, 0},
		{EVornTeam::East, EVornUnitKind::Commander, false, 2, 0},
	};
	for (const Case& C : Cases)
	{
		Settings()->bCommanderMovePriority = C.bPriority;
		AVornUnitBase* Unit = Spawn(C.Team, C.Kind, -2000, 2000, false);
		AAIController* Controller = Unit->GetController<AAIController>();
		ASSERT_NE(Controller, nullptr);
		UCrowdFollowingComponent* Crowd = NewObject<UCrowdFollowingComponent>(Controller);
		Crowd->RegisterComponent();
		Controller->SetPathFollowingComponent(Crowd);
		Advance(1.0 / 32.0, 1.f / 32.f);
		EXPECT_EQ(Crowd->GetAvoidanceGroup(), C.Group) << EnumToString(C.Kind) << " " << EnumToString(C.Team);
		EXPECT_EQ(Crowd->GetGroupsToIgnore(), C.Ignore) << EnumToString(C.Kind) << " " << EnumToString(C.Team);
		Unit->Destroy();
		Advance(0.125);
	}
}

TEST_F(VornOrderSpacingTest, TheStallSummaryComesEverySixtySecondsOfWorldTimeForRecordsWithTime)
{
	CVarVornTravaStats->Set(1);
	AVornUnitBase* Commander = Spawn(EVornTeam::West, EVornUnitKind::Commander, -2500, 0, false);
	OrdersOf(Commander)->IssueOrder(MakeOrder(EVornOrderType::Move, FVector(2500, 0, StandZ)), false);
	Advance(59.0, 0.25f);
	EXPECT_FALSE(Log.Contains("Travada (resumo"));
	Advance(1.5, 0.25f);
	EXPECT_EQ(Log.Count("Travada (resumo, t=60) jogador: andar: "), 1) << Log.Find("Travada (resumo");
	EXPECT_FALSE(Log.Contains(") bots: ")) << "the bots' record has no time yet";
	Advance(60.0, 0.25f);
	EXPECT_EQ(Log.Count("Travada (resumo"), 2);
}

TEST_F(VornOrderSpacingTest, AnApproachSlotReadFromTheAlliesByItsPointsIsTheOneAllAlliesGive)
{
	// Crowds of allies around a target, from within its ring to well beyond it (some of them by the edges
	// of the band in which they stand by the points tried), some of them holding slots of their own and
	// some carrying a pack that the world's overlap meets as well as their capsule: each troop's choice
	// read from the allies by the points it tries must be exactly the one read from every ally around the
	// target.
	FRandomStream Random(20261219);
	int32 Packs = 0;
	const float Spacing = UVornGameSettings::Get()->CombatArrivalSpacing;
	for (int32 Crowd = 0; Crowd < 6; ++Crowd)
	{
		const double CenterY = 500.0 + 1500.0 * Crowd;
		AVornUnitBase* Target = SpawnDummy(0, CenterY);
		const float Ring = Target->GetAttackRange() * UVornGameSettings::Get()->CombatArrivalRangeFraction;
		TArray<AVornUnitBase*> Troops;
		const int32 Count = Random.RandRange(8, 30);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// One in three just within or beyond Spacing of the ring.
			const float Edge = Ring + (Random.RandRange(0, 1) == 0 ? -1.f : 1.f) * Random.FRandRange(Spacing - 15.f, Spacing + 1.f);
			const bool bByEdge = Random.RandRange(0, 2) == 0;
			AVornUnitBase* Troop = SpawnAround(Random, CenterY, 2.3f, 4.0f, bByEdge ? Edge : 150.f, bByEdge ? Edge : 1000.f, EVornTeam::West, 4);
			Troops.push_back(Troop);
			if (Random.RandRange(0, 2) > 0) continue;
			// A pack far enough out to the side to reach into the target's circle where the capsule does not.
			USphereComponent* Pack = NewObject<USphereComponent>(Troop, nullptr, FName("Pack"));
			Pack->SetupAttachment(Troop->GetRootComponent());
			Pack->SetRelativeLocation(FVector(Random.FRandRange(-250.f, 250.f), Random.FRandRange(-250.f, 250.f), 0.0));
			Pack->SetSphereRadius(Random.FRandRange(20.f, 120.f));
			Pack->SetCollisionProfileName(UCollisionProfile::Pawn_ProfileName);
			Pack->RegisterComponent();
			++Packs;
		}
		int32 Compared = 0;
		for (AVornUnitBase* Troop : Troops)
		{
			UVornOrderComponent* Orders = OrdersOf(Troop);
			FVector Quick, Full;
			UVornOrderComponent::bApproachSlotFromAllAllies = false;
			const bool bQuick = Orders->ComputeApproachSlot(Target, Quick);
			Orders->ArrivalSlotTarget.Reset();
			UVornOrderComponent::bApproachSlotFromAllAllies = true;
			const bool bFull = Orders->ComputeApproachSlot(Target, Full);
			UVornOrderComponent::bApproachSlotFromAllAllies = false;
			ASSERT_EQ(bQuick, bFull) << Troop->GetName();
			if (!bQuick) continue;
			++Compared;
			EXPECT_EQ(Quick.X, Full.X) << Troop->GetName();
			EXPECT_EQ(Quick.Y, Full.Y) << Troop->GetName();
			EXPECT_EQ(Quick.Z, Full.Z) << Troop->GetName();
		}
		EXPECT_GT(Compared, 0) << "crowd " << Crowd;
	}
	EXPECT_GT(Packs, 10);
}

TEST_F(VornOrderSpacingTest, ABackOffFromTheEnemiesReadByBoundsIsTheOneTheWorldsOverlapGives)
{
	// Mixed crowds around a target, some units lifted off the ground beside others so that their capsules
	// pass above or by the edge of the sphere, and some of those turned over (their capsules lie across the
	// edge or well inside it): each troop's back-off from the enemies read by bounds must be exactly the
	// one read from the world's overlap, to the bit (the pushes add up in list order).
	FRandomStream Random(20261220);
	FRandomStream Turning(1220);
	int32 BackOffs = 0;
	for (int32 Crowd = 0; Crowd < 6; ++Crowd)
	{
		const double CenterY = 500.0 + 1500.0 * Crowd;
		AVornUnitBase* Target = SpawnDummy(0, CenterY);
		TArray<AVornUnitBase*> Troops;
		TArray<AVornUnitBase*> Companions;
		const int32 Count = Random.RandRange(10, 30);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const EVornTeam Team = Random.RandRange(0, 3) == 0 ? EVornTeam::East : EVornTeam::West;
			AVornUnitBase* Unit = SpawnAround(Random, CenterY, 2.0f, 4.3f, 150.f, 650.f, Team, 5);
			if (Team == EVornTeam::West) Troops.push_back(Unit);
			const double X = Unit->GetActorLocation().X;
			const double Y = Unit->GetActorLocation().Y;
			if (Random.RandRange(0, 2) > 0) continue;
			// A companion close beside it in plan, high enough to be in or out of the sphere.
			const EVornTeam Other = Random.RandRange(0, 1) == 0 ? EVornTeam::East : EVornTeam::West;
			AVornUnitBase* Lifted = Spawn(Other, EVornUnitKind::LaneCreep, X + Random.FRandRange(-90.f, 90.f), Y + Random.FRandRange(-90.f, 90.f), false);
			Lifted->SetActorLocation(Lifted->GetActorLocation() + FVector(0.0, 0.0, Random.FRandRange(150.f, 900.f)));
			Companions.push_back(Lifted);
		}
		// One frame, so that each side sees the other.
		Advance(1.0 / 30.0, 1.f / 30.f);
		for (AVornUnitBase* Companion : Companions)
			if (Turning.RandRange(0, 1) == 0)
				Companion->SetActorRotation(FRotator(Turning.FRandRange(20.f, 90.f), Turning.FRandRange(0.f, 360.f), Turning.FRandRange(-30.f, 30.f)));
		for (AVornUnitBase* Troop : Troops)
		{
			UVornOrderComponent* Orders = OrdersOf(Troop);
			// A lifted unit's refused walk would put it back onto the mesh between the two reads.
			Orders->LastRepositionTime = 1e30f;
			auto Step = [&](bool bFromOverlap) {
				UVornOrderComponent::bSpacingFromWorldOverlap = bFromOverlap;
				Orders->BackOffEndTime = Orders->NextBackOffCheckTime = 0.f;
				const bool bStepped = Orders->BackOffStep(Target, UVornOrderComponent::MeasurePlaces(*Troop, *Target));
				UVornOrderComponent::bSpacingFromWorldOverlap = false;
				Orders->StopMoving();
				return std::make_tuple(bStepped, Orders->BackOffPoint.X, Orders->BackOffPoint.Y, Orders->BackOffPoint.Z, Orders->BackOffEndTime);
			};
			const auto Quick = Step(false);
			const auto Full = Step(true);
			EXPECT_EQ(Quick, Full) << Troop->GetName();
			if (std::get<0>(Full)) ++BackOffs;
		}
	}
	EXPECT_GT(BackOffs, 10);
}

TEST_F(VornOrderSpacingTest, AWalkToAnApproachSlotGoesWhereTheSlotsProjectionWouldTakeIt)
{
	// A walk sent to the slot in the frame it was chosen takes the floor the slot was raised from; sent
	// again a frame later, it projects the slot as any other point: both must end at the same place, in
	// the open and where the slot falls into the wall and comes out at the mesh's edge.
	struct FCase
	{
		const char* Name;
		FVector2D Target;
		FVector2D Creep;
	};
	const FCase Cases[] = {{"in the open", {0, -2500}, {-900, -2500}}, {"into the wall", {-600, 1500}, {300, 1500}}};
	for (const FCase& Case : Cases)
	{
		AVornUnitBase* Target = SpawnDummy(Case.Target.X, Case.Target.Y);
		AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, Case.Creep.X, Case.Creep.Y, false);
		UVornOrderComponent* Orders = OrdersOf(Creep);
		FVector Slot;
		ASSERT_TRUE(Orders->ComputeApproachSlot(Target, Slot)) << Case.Name;
		ASSERT_TRUE(Orders->MoveToPoint(Slot, 30.f)) << Case.Name;
		const FVector Handed = Orders->MoveDestination;
		Advance(1.0 / 30.0, 1.f / 30.f);
		Orders->StopMoving();
		ASSERT_TRUE(Orders->MoveToPoint(Slot, 30.f)) << Case.Name;
		const FVector Projected = Orders->MoveDestination;
		EXPECT_EQ(Handed.X, Projected.X) << Case.Name;
		EXPECT_EQ(Handed.Y, Projected.Y) << Case.Name;
		EXPECT_EQ(Handed.Z, Projected.Z) << Case.Name;
		EXPECT_LT(FVector::Dist2D(Projected, Slot), 1.0) << Case.Name << ": the slot stands on the mesh";
	}
}
