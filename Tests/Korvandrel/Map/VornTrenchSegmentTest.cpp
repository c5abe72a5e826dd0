// Trench segments: dig times by digging power, ground and fire; diggers that drop out; completion and
// occupants with their State.InTrench; damage; the side's cap of 12, which a trench line never touches;
// and a late-joining client that finds the finished look.
#include "Korvandrel/VornTestWorld.h"

#include "Common/VornNetSession.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

class VornTrenchSegment : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		// Flat dirt for the units to stand on.
		FHeightField Field;
		Field.Origin = FVector(-5000, -5000, 0);
		Field.CellSize = 500;
		Field.Columns = 21;
		Field.Rows = 21;
		Field.Heights.assign(21 * 21, 0.f);
		Field.DefaultMaterial = FName("Dirt");
		ALandscape* Ground = World->SpawnActor<ALandscape>();
		Ground->SetHeightField(std::move(Field));
		UCollisionScene::Get(World)->RefreshActorGeometry(Ground);
	}

	AVornTrenchSegment* Dig(EVornTeam Team, const FVector& Ground, float SpeedFactor = 1.f)
	{
		return AVornTrenchSegment::SpawnSegment(World, Team, Ground, FRotator::ZeroRotator, SpeedFactor, 0.f);
	}
	AVornUnitBase* Unit(EVornTeam Team, EVornUnitKind Kind, const FVector& Location)
	{
		AVornUnitBase* Spawned = SpawnUnit(Team, Kind, Location + FVector(0, 0, 92));
		Spawned->GetOrderComponent()->bAutoAttack = false;
		return Spawned;
	}
	// A unit at its digging spot beside the segment, on its Dig order, listed as a digger.
	AVornUnitBase* Digger(AVornTrenchSegment* Segment, float Rate, double Side = 1.0)
	{
		AVornUnitBase* Spawned = Unit(Segment->GetBuilderTeam(), EVornUnitKind::SquadSoldier,
			FVector(Segment->GetActorLocation().X, Segment->GetActorLocation().Y + 140.0 * Side, 0.0));
		FVornOrder Order;
		Order.Type = EVornOrderType::Dig;
		Order.TargetActor = Segment;
		Order.TargetLocation = Segment->GetActorLocation();
		Spawned->GetOrderComponent()->IssueOrder(Order, false);
		// The test gives each digger its own rate: the order's dig step, which would enter the unit's
		// class rate every tick, stays off.
		Spawned->GetOrderComponent()->SetComponentTickEnabled(false);
		Segment->SetDigger(Spawned, Rate);
		return Spawned;
	}
	static void Hurt(AVornUnitBase* Victim)
	{
		FVornDamageInfo Info;
		Info.Amount = 1.f;
		Victim->ReceiveDamage(Info);
	}
	int32 InTrench(const AVornUnitBase* Unit) const { return Unit->GetAbilitySystemComponent()->GetTagCount(TAG_State_InTrench); }
};

TEST_F(VornTrenchSegment, DigTimesByPowerGroundAndFire)
{
	struct Case
	{
		const char* Name;
		TArray<float> Rates;
		float SpeedFactor;
		bool bShotAt;
		double Seconds;
	};
	const Case Cases[] = {
		{"one soldier", {1.f}, 1.f, false, 12.0},
		{"an Engineer alone", {2.f}, 1.f, false, 7.0},
		{"two soldiers, as an Engineer", {1.f, 1.f}, 1.f, false, 7.0},
		{"an Engineer and a soldier", {2.f, 1.f}, 1.f, false, 5.0},
		{"four soldiers", {1.f, 1.f, 1.f, 1.f}, 1.f, false, 4.0},
		{"five dig no faster", {1.f, 1.f, 1.f, 1.f, 1.f}, 1.f, false, 4.0},
		{"deep mud", {1.f}, 0.7f, false, 12.0 / 0.7},
		{"under fire", {1.f, 1.f}, 1.f, true, 14.0},
	};
	double X = -4000.0;
	for (const Case& C : Cases)
	{
		AVornTrenchSegment* Segment = Dig(EVornTeam::West, FVector(X, 2000, 0), C.SpeedFactor);
		X += 800.0;
		ASSERT_NE(Segment, nullptr);
		EXPECT_EQ(Segment->State, ETrenchState::Planned);
		TArray<AVornUnitBase*> Diggers;
		for (size_t Index = 0; Index < C.Rates.size(); ++Index) Diggers.push_back(Digger(Segment, C.Rates[Index], Index % 2 ? -1.0 : 1.0));
		const double Start = Now();
		while (!Segment->IsReady() && Now() - Start < 30.0)
		{
			// Shot at: one of the diggers is hit now and then, which slows the whole segment.
			if (C.bShotAt) Hurt(Diggers[0]);
			Advance(0.25);
			if (!Segment->IsReady() && Now() - Start > 0.3)
			{
				EXPECT_EQ(Segment->State, ETrenchState::Digging) << C.Name;
			}
		}
		EXPECT_TRUE(Segment->IsReady()) << C.Name;
		// The segment steps every 0.25 s: it finishes in the step that reaches its time.
		EXPECT_GE(Now() - Start, C.Seconds - 0.26) << C.Name;
		EXPECT_LE(Now() - Start, C.Seconds + 0.5) << C.Name;
		EXPECT_EQ(Segment->GetProgress(), 1.f);
		EXPECT_EQ(Segment->GetNumDiggers(), 0) << "the finished segment forgets its diggers";
		for (AVornUnitBase* Unit : Diggers) Unit->Destroy();
	}
	EXPECT_FLOAT_EQ(AVornTrenchSegment::GetCrowdFactor(0.5f), 1.f);
	EXPECT_FLOAT_EQ(AVornTrenchSegment::GetCrowdFactor(2.f), 12.f / 7.f);
	EXPECT_FLOAT_EQ(AVornTrenchSegment::GetCrowdFactor(3.5f), 2.4f);
	EXPECT_EQ(Log.Count("Trincheira"), static_cast<int32>(std::size(Cases)));
	EXPECT_TRUE(Log.Contains("pronta (time Oeste)"));
}

TEST_F(VornTrenchSegment, ShotsSlowForOneSecondAndDiggersDropOut)
{
	AVornTrenchSegment* Segment = Dig(EVornTeam::East, FVector(0, 0, 0));
	AVornUnitBase* First = Digger(Segment, 1.f);
	AVornUnitBase* Second = Digger(Segment, 1.f, -1.0);
	bool bHit = true;
	EXPECT_FLOAT_EQ(Segment->GatherDigPower(bHit), 2.f);
	EXPECT_FALSE(bHit);
	Hurt(Second);
	Advance(0.875);
	Segment->GatherDigPower(bHit);
	EXPECT_TRUE(bHit) << "hit 0.9 s ago";
	Advance(0.25);
	Segment->GatherDigPower(bHit);
	EXPECT_FALSE(bHit) << "hit 1.1 s ago";

	// A digger that strays, one that changes its order, one that dies: each drops out; progress pauses.
	First->SetActorLocation(Segment->GetActorLocation() + FVector(400, 0, 0));
	EXPECT_FLOAT_EQ(Segment->GatherDigPower(bHit), 1.f);
	EXPECT_EQ(Segment->GetNumDiggers(), 1);
	FVornOrder Stop;
	Stop.Type = EVornOrderType::Stop;
	Segment->SetDigger(First, 1.f);
	First->SetActorLocation(Segment->GetActorLocation() + FVector(0, 140, 92));
	First->GetOrderComponent()->IssueOrder(Stop, false);
	EXPECT_FLOAT_EQ(Segment->GatherDigPower(bHit), 1.f);
	const float Before = Segment->GetProgress();
	Second->Die(nullptr);
	Advance(1.0);
	EXPECT_EQ(Segment->GetNumDiggers(), 0);
	EXPECT_EQ(Segment->GetProgress(), Before);
	EXPECT_GT(Before, 0.f);
	EXPECT_EQ(Segment->State, ETrenchState::Digging) << "progress pauses, it never decays";
}

TEST_F(VornTrenchSegment, OccupantsOfAFinishedTrench)
{
	AVornTrenchSegment* Segment = Dig(EVornTeam::West, FVector(0, 0, 0));
	AVornUnitBase* Standing = Unit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0));
	AVornUnitBase* Drone = Unit(EVornTeam::West, EVornUnitKind::Drone, FVector(30, 0, 0));
	AVornUnitBase* Enemy = Unit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(0, 3000, 0));
	Advance(0.25);
	EXPECT_EQ(InTrench(Standing), 0) << "a trench being dug holds nobody";
	EXPECT_TRUE(Segment->GetOccupants().empty());

	Segment->CompleteDig();
	EXPECT_EQ(InTrench(Standing), 1) << "standing in it when it was finished";
	EXPECT_TRUE(Standing->HasStateTag(TAG_State_Slowed)) << "stepping in slows";
	EXPECT_EQ(InTrench(Drone), 0) << "no drone";
	Segment->CompleteDig();
	Segment->AddOccupant(Standing);
	EXPECT_EQ(InTrench(Standing), 1) << "once, however often";

	// An enemy walks in and out: trenches serve whoever stands in them.
	Enemy->SetActorLocation(FVector(50, 0, 92));
	EXPECT_EQ(InTrench(Enemy), 1);
	Advance(1.0);
	EXPECT_FALSE(Enemy->HasStateTag(TAG_State_Slowed));
	Enemy->SetActorLocation(FVector(0, 3000, 92));
	EXPECT_EQ(InTrench(Enemy), 0);
	EXPECT_TRUE(Enemy->HasStateTag(TAG_State_Slowed)) << "climbing out slows";
	EXPECT_EQ(Segment->GetOccupants().size(), 1u);

	// Destroyed by damage: the occupant loses the tag without a slow.
	Advance(1.0);
	Segment->ApplyDamage(0.f);
	Segment->ApplyDamage(NAN);
	EXPECT_EQ(Segment->GetHealth(), 600.f);
	Segment->ApplyDamage(599.f);
	EXPECT_FALSE(Segment->IsActorBeingDestroyed());
	Segment->ApplyDamage(1.f);
	EXPECT_TRUE(Log.Contains("destruida"));
	Advance(0.125);
	EXPECT_EQ(InTrench(Standing), 0);
	EXPECT_FALSE(Standing->HasStateTag(TAG_State_Slowed));
}

TEST_F(VornTrenchSegment, ASideKeepsTwelveAndATrenchLineRemovesNone)
{
	TArray<AVornTrenchSegment*> Dug;
	for (int32 Index = 0; Index < 12; ++Index)
	{
		Dug.push_back(Dig(EVornTeam::West, FVector(-4000 + 300 * Index, -3000, 0)));
		Advance(0.125);
	}
	Dig(EVornTeam::East, FVector(0, 3000, 0));
	EXPECT_EQ(AVornTrenchSegment::CountUnfortified(World, EVornTeam::West), 12);
	EXPECT_EQ(AVornTrenchSegment::FindOldestUnfortified(World, EVornTeam::West), Dug[0]);

	// The Engineer's trench line lays five walls: nothing of the side's dug trenches goes.
	for (int32 Index = 0; Index < 5; ++Index)
	{
		AVornTrenchSegment* Wall =
			AVornTrenchSegment::SpawnSegment(World, EVornTeam::West, FVector(200 * Index, 0, 0), FRotator::ZeroRotator, 1.f, 0.f, EVornTrenchSpawn::TrenchLine);
		ASSERT_NE(Wall, nullptr);
		Wall->InitAsTrenchLine(EVornTeam::West, 20.f, 5.f);
	}
	Advance(0.125);
	for (AVornTrenchSegment* Segment : Dug) EXPECT_TRUE(IsValid(Segment) && !Segment->IsActorBeingDestroyed());
	EXPECT_EQ(AVornTrenchSegment::CountUnfortified(World, EVornTeam::West), 12) << "walls are not counted";

	// The thirteenth dug segment removes the oldest first.
	AVornTrenchSegment* Thirteenth = Dig(EVornTeam::West, FVector(-4000, -2000, 0));
	EXPECT_TRUE(Dug[0]->IsActorBeingDestroyed());
	EXPECT_FALSE(Dug[1]->IsActorBeingDestroyed());
	Advance(0.125);
	EXPECT_EQ(AVornTrenchSegment::CountUnfortified(World, EVornTeam::West), 12);
	EXPECT_EQ(AVornTrenchSegment::FindOldestUnfortified(World, EVornTeam::West), Dug[1]);
	EXPECT_EQ(AVornTrenchSegment::CountUnfortified(World, EVornTeam::East), 1) << "the other side's count is its own";
	EXPECT_NEAR(Thirteenth->GetActorLocation().Z, 60.0, 1e-6) << "spawned 60 above the ground point";
}

// A client draws a segment finished on the server from the fields it receives: walls shown.
TEST(VornTrenchReplication, AClientDrawsTheFinishedTrench)
{
	FVornNetSessionSettings Settings;
	Settings.GameModeClass = AVornGameMode::StaticClass();
	Settings.NumClients = 1;
	FVornNetSession Session(Settings);
	ASSERT_TRUE(Session.IsReady());
	AVornTrenchSegment* Segment =
		AVornTrenchSegment::SpawnSegment(Session.GetServerWorld(), EVornTeam::East, FVector(0, 0, 0), FRotator::ZeroRotator, 1.f, 200.f);
	ASSERT_NE(Segment, nullptr);
	Segment->CompleteDig();
	ASSERT_TRUE(Session.TickUntil([&] { return Session.FindClientActor<AVornTrenchSegment>(0, Segment) != nullptr; }, 2.f));
	const AVornTrenchSegment* Copy = Session.FindClientActor<AVornTrenchSegment>(0, Segment);
	EXPECT_TRUE(Copy->IsReady());
	EXPECT_EQ(Copy->GetProgress(), 1.f);
	EXPECT_EQ(Copy->GetBuilderTeam(), EVornTeam::East);
	EXPECT_EQ(Copy->GetHealth(), 800.f) << "the builder's health bonus";
	EXPECT_TRUE(Copy->LeftWall->IsVisible());
	EXPECT_TRUE(Copy->RightWall->IsVisible());
	EXPECT_FALSE(Copy->HasAuthority());
}
