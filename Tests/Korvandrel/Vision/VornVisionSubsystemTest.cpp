// Who sees whom: the sight discs of a side's sources, the buildings and carriers everyone sees,
// camouflage and smoke, the sight radius of a source, sources that are not units, and the bucketed
// discs checked against a plain scan.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

// A vision source that is no unit, as capture points and air strikes are.
class AVornVisionTestBeacon : public AActor
{
	VORN_CLASS(AVornVisionTestBeacon, AActor)

public:
	AVornVisionTestBeacon()
	{
		SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
		Vision = CreateDefaultSubobject<UVornVisionComponent>("Vision");
	}

	UVornVisionComponent* Vision = nullptr;
};

VORN_IMPLEMENT_CLASS(AVornVisionTestBeacon)

class VornVisionSubsystem : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Vision = UVornVisionSubsystem::Get(World);
		ASSERT_NE(Vision, nullptr);
		ASSERT_TRUE(UVornGameSettings::Get()->bFogOfWarEnabled);
	}

	AVornUnitBase* Spawn(EVornTeam Team, EVornUnitKind Kind, const FVector& Location, const FUnitSetup& Setup = FUnitSetup())
	{
		AVornUnitBase* Unit = SpawnUnit(Team, Kind, Location, nullptr, Setup);
		Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	}
	AVornUnitBase* Tagged(EVornTeam Team, const FVector& Location, std::initializer_list<FGameplayTag> Tags)
	{
		AVornUnitBase* Unit = Spawn(Team, EVornUnitKind::LaneCreep, Location);
		for (const FGameplayTag& Tag : Tags) Unit->AbilitySystem->AddLooseGameplayTag(Tag);
		return Unit;
	}
	AVornVisionTestBeacon* Beacon(const FVector& Location, EVornTeam Team, float Radius)
	{
		AVornVisionTestBeacon* Beacon = World->SpawnActor<AVornVisionTestBeacon>(Location);
		Beacon->Vision->bUseTeamOverride = true;
		Beacon->Vision->TeamOverride = Team;
		Beacon->Vision->DayRadiusOverride = Radius;
		return Beacon;
	}

	// What West sees of each point, asked inside one world frame (where the frame's buckets answer).
	TArray<uint8> SeenInFrame(const TArray<FVector>& Points)
	{
		TArray<uint8> Seen;
		FTimerHandle Handle;
		World->GetTimerManager().SetTimer(
			Handle,
			[&] {
				for (const FVector& Point : Points) Seen.push_back(Vision->IsVisibleToTeam(Point, EVornTeam::West));
			},
			0.01f, false);
		Advance(0.125);
		EXPECT_EQ(Seen.size(), Points.size());
		return Seen;
	}

	UVornVisionSubsystem* Vision = nullptr;
};

TEST_F(VornVisionSubsystem, WhoSeesWhom)
{
	// West: a soldier on the ground, a drone in the air and a detector, each with the default 1800.
	AVornUnitBase* Scout = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0));
	Spawn(EVornTeam::West, EVornUnitKind::Drone, FVector(0, 6000, 0), [](AVornUnitBase& U) { U.VisionComponent->bFlying = true; });
	Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, -6000, 0),
		[](AVornUnitBase& U) { U.VisionComponent->bRevealsInvisible = true; });
	AVornUnitBase* Camp = Spawn(EVornTeam::Neutral, EVornUnitKind::Neutral, FVector(-9000, 0, 0));

	AVornUnitBase* Near = Tagged(EVornTeam::East, FVector(1000, 0, 0), {});
	AVornUnitBase* Edge = Tagged(EVornTeam::East, FVector(1800, 0, 0), {});
	AVornUnitBase* Far = Tagged(EVornTeam::East, FVector(2500, 0, 0), {});
	AVornUnitBase* Tower = Spawn(EVornTeam::East, EVornUnitKind::Structure, FVector(2500, 100, 0));
	AVornUnitBase* Post = Spawn(EVornTeam::East, EVornUnitKind::Ancient, FVector(9000, 9000, 0));
	AVornUnitBase* Carrier = Tagged(EVornTeam::East, FVector(2500, -100, 0), {TAG_State_Carrying_Intel});
	AVornUnitBase* Camo = Tagged(EVornTeam::East, FVector(1000, 100, 0), {TAG_State_Invisible});
	AVornUnitBase* Detected = Tagged(EVornTeam::East, FVector(0, -5000, 0), {TAG_State_Invisible});
	AVornUnitBase* Revealed = Tagged(EVornTeam::East, FVector(1000, -100, 0), {TAG_State_Invisible, TAG_State_Revealed});
	AVornUnitBase* AirOnly = Tagged(EVornTeam::East, FVector(0, 5000, 0), {});
	AVornUnitBase* SmokeAir = Tagged(EVornTeam::East, FVector(100, 5000, 0), {TAG_State_InSmoke});
	AVornUnitBase* SmokeGround = Tagged(EVornTeam::East, FVector(1000, 200, 0), {TAG_State_InSmoke});

	struct Case
	{
		const char* Name;
		const AVornUnitBase* Unit;
		EVornTeam Team;
		bool bVisible;
	};
	const Case Cases[] = {
		{"within the scout's sight", Near, EVornTeam::West, true},
		{"on the edge of it", Edge, EVornTeam::West, true},
		{"beyond it", Far, EVornTeam::West, false},
		{"a building", Tower, EVornTeam::West, true},
		{"the command post", Post, EVornTeam::West, true},
		{"an intel carrier", Carrier, EVornTeam::West, true},
		{"camouflaged in plain sight", Camo, EVornTeam::West, false},
		{"camouflaged before a detector", Detected, EVornTeam::West, true},
		{"camouflage revealed", Revealed, EVornTeam::West, true},
		{"seen from the air", AirOnly, EVornTeam::West, true},
		{"smoke hides from the air", SmokeAir, EVornTeam::West, false},
		{"but not from the ground", SmokeGround, EVornTeam::West, true},
		{"own side anywhere", Far, EVornTeam::East, true},
		{"East sees the scout from the near creep", Scout, EVornTeam::East, true},
		{"East does not see the camp", Camp, EVornTeam::East, false},
		{"neutrals see their own", Camp, EVornTeam::Neutral, true},
		{"no vision for neutrals", Near, EVornTeam::Neutral, false},
		{"nor for no side", Near, EVornTeam::None, false},
		{"no unit", nullptr, EVornTeam::West, false},
	};
	for (const Case& C : Cases) EXPECT_EQ(Vision->IsUnitVisibleToTeam(C.Unit, C.Team), C.bVisible) << C.Name;
	EXPECT_TRUE(Vision->IsVisibleToTeam(FVector(1700, 0, 0), EVornTeam::West));
	EXPECT_TRUE(Vision->IsVisibleToTeam(FVector(0, 7700, 0), EVornTeam::West)) << "aerial sight counts for places";
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(1900, 0, 0), EVornTeam::West));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(0, 0, 0), EVornTeam::Neutral));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(NAN, 0, 0), EVornTeam::West));

	// The dead see nothing.
	Scout->Die(nullptr);
	EXPECT_FALSE(Vision->IsUnitVisibleToTeam(Near, EVornTeam::West));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(0, 0, 0), EVornTeam::West));

	// Without fog of war everything is seen.
	Settings()->bFogOfWarEnabled = false;
	for (const AVornUnitBase* Unit : {Near, Far, Camo, SmokeAir}) EXPECT_TRUE(Vision->IsUnitVisibleToTeam(Unit, EVornTeam::West));
	EXPECT_TRUE(Vision->IsVisibleToTeam(FVector(50000, 0, 0), EVornTeam::West));
}

TEST_F(VornVisionSubsystem, SightRadiusOfASource)
{
	struct Case
	{
		const char* Name;
		std::function<void(AVornUnitBase&)> Setup;
		bool bNight;
		bool bRaining;
		float Radius;
	};
	auto Tags = [](std::initializer_list<FGameplayTag> List) {
		return [List = TArray<FGameplayTag>(List)](AVornUnitBase& U) {
			for (const FGameplayTag& Tag : List) U.AbilitySystem->AddLooseGameplayTag(Tag);
		};
	};
	auto Flying = [](AVornUnitBase& U) { U.VisionComponent->bFlying = true; };
	const Case Cases[] = {
		{"day", nullptr, false, false, 1800.f},
		{"night", nullptr, true, false, 800.f},
		{"thermal keeps its day sight", [](AVornUnitBase& U) { U.VisionComponent->bThermal = true; }, true, false, 1800.f},
		{"day override", [](AVornUnitBase& U) { U.VisionComponent->DayRadiusOverride = 500.f; }, false, false, 500.f},
		{"night override", [](AVornUnitBase& U) { U.VisionComponent->NightRadiusOverride = 300.f; }, true, false, 300.f},
		{"rain on the ground", nullptr, false, true, 1800.f},
		{"rain in the air", Flying, false, true, 1440.f},
		{"talent", Tags({TAG_Talent_Vision}), false, false, 2100.f},
		{"trench", Tags({TAG_State_InTrench}), false, false, 1950.f},
		{"rain shortens the talent, not the trench",
			[&](AVornUnitBase& U) {
				Flying(U);
				Tags({TAG_Talent_Vision, TAG_State_InTrench})(U);
			},
			false, true, 1830.f},
	};
	for (const Case& C : Cases)
	{
		AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector::ZeroVector);
		if (C.Setup) C.Setup(*Unit);
		EXPECT_FLOAT_EQ(Unit->VisionComponent->GetRadius(C.bNight, C.bRaining), C.Radius) << C.Name;
	}

	// The world's rain reaches the discs.
	AVornUnitBase* Drone = Spawn(EVornTeam::East, EVornUnitKind::Drone, FVector(20000, 0, 0), Flying);
	AVornUnitBase* Target = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(21600, 0, 0));
	EXPECT_TRUE(Drone->CanSee(Target));
	GameState->SetRaining(true);
	EXPECT_FALSE(Drone->CanSee(Target));
	EXPECT_TRUE(Drone->CanSee(Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(21400, 0, 0))));
}

TEST_F(VornVisionSubsystem, SourcesThatAreNoUnits)
{
	const int32 UnitSources = Vision->GetNumSources();
	AVornVisionTestBeacon* Strike = Beacon(FVector(10000, 0, 0), EVornTeam::East, 500.f);
	Strike->Vision->LocationOffset = FVector(1000, 0, 0);
	EXPECT_EQ(Vision->GetNumSources(), UnitSources + 1);
	Vision->RegisterSource(Strike->Vision);
	EXPECT_EQ(Vision->GetNumSources(), UnitSources + 1) << "listed once";

	EXPECT_TRUE(Vision->IsVisibleToTeam(FVector(11400, 0, 0), EVornTeam::East)) << "it sees from its offset";
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(10000, 0, 0), EVornTeam::East));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(11400, 0, 0), EVornTeam::West));
	EXPECT_EQ(Strike->Vision->GetSourceTeam(), EVornTeam::East);

	struct Case
	{
		const char* Name;
		bool bUseTeamOverride;
		EVornTeam Team;
		float Radius;
	};
	const Case Inactive[] = {
		{"no radius", true, EVornTeam::West, 0.f},
		{"a neutral side", true, EVornTeam::Neutral, 500.f},
		{"no side without a unit", false, EVornTeam::West, 500.f},
	};
	for (const Case& C : Inactive)
	{
		AVornVisionTestBeacon* Dark = Beacon(FVector(-10000, 0, 0), C.Team, C.Radius);
		Dark->Vision->bUseTeamOverride = C.bUseTeamOverride;
		EXPECT_FALSE(Dark->Vision->IsActiveSource()) << C.Name;
		EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(-10000, 0, 0), EVornTeam::West)) << C.Name;
		Dark->Destroy();
	}

	// A unit may see for another side.
	AVornUnitBase* Lent = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 10000, 0));
	Lent->VisionComponent->bUseTeamOverride = true;
	Lent->VisionComponent->TeamOverride = EVornTeam::East;
	Lent->VisionComponent->DayRadiusOverride = 700.f;
	EXPECT_TRUE(Vision->IsVisibleToTeam(FVector(0, 10600, 0), EVornTeam::East));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(0, 10600, 0), EVornTeam::West));

	// Sources leave with their owner.
	Strike->Destroy();
	EXPECT_EQ(Vision->GetNumSources(), UnitSources + 1);
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(11400, 0, 0), EVornTeam::East));
}

TEST_F(VornVisionSubsystem, DiscsAgreeWithAPlainScan)
{
	FRandomStream Random(2024);
	TArray<AVornUnitBase*> Units;
	for (int32 Index = 0; Index < 300; ++Index)
	{
		const EVornTeam Team = Index % 2 ? EVornTeam::East : EVornTeam::West;
		const FVector Location(Random.FRandRange(-8000.f, 8000.f), Random.FRandRange(-8000.f, 8000.f), 0.f);
		const float Radius = Index % 7 == 0 ? 0.f : Random.FRandRange(100.f, 2500.f);
		const bool bFlying = Random.RandBool(0.2f);
		Units.push_back(Spawn(Team, EVornUnitKind::SquadSoldier, Location, [&](AVornUnitBase& U) {
			U.Stats.VisionRadiusDay = Radius;
			U.VisionComponent->bFlying = bFlying;
		}));
	}
	// A unit of radius 0 sees nothing; every other sees its disc, edge included.
	auto Model = [&](const FVector& Point, EVornTeam Team) {
		for (const AVornUnitBase* Unit : Units)
		{
			const double Radius = Unit->Stats.VisionRadiusDay;
			if (Unit->GetTeam() != Team || Radius <= 0.0) continue;
			const double DX = Point.X - Unit->GetActorLocation().X;
			const double DY = Point.Y - Unit->GetActorLocation().Y;
			if (DX * DX + DY * DY <= Radius * Radius) return true;
		}
		return false;
	};
	// Between frames every answer is gathered afresh; a sample of them, as relevancy would ask.
	TArray<uint8> Fresh;
	for (int32 Index = 0; Index < 300; Index += 3)
		for (EVornTeam Team : {EVornTeam::West, EVornTeam::East}) Fresh.push_back(Vision->IsUnitVisibleToTeam(Units[Index], Team));

	// Within a frame the answers come from the frame's bucketed discs.
	int32 Seen = 0;
	TArray<uint8> InFrame;
	FTimerHandle Handle;
	World->GetTimerManager().SetTimer(
		Handle,
		[&] {
			for (int32 Index = 0; Index < 3000; ++Index)
			{
				FVector Point(Random.FRandRange(-11000.f, 11000.f), Random.FRandRange(-11000.f, 11000.f), 0.f);
				// Every fourth point just inside or outside some disc's edge.
				if (Index % 4 == 0)
				{
					const AVornUnitBase* Unit = Units[Random.RandRange(0, 299)];
					const FVector Direction = Random.VRand().GetSafeNormal2D();
					Point = Unit->GetActorLocation() + Direction * (Unit->Stats.VisionRadiusDay + (Index % 8 ? -0.5 : 0.5));
				}
				for (EVornTeam Team : {EVornTeam::West, EVornTeam::East})
				{
					const bool bExpected = Model(Point, Team);
					Seen += bExpected;
					ASSERT_EQ(Vision->IsVisibleToTeam(Point, Team), bExpected) << Point.X << ", " << Point.Y << " team " << EnumToString(Team);
				}
			}
			for (int32 Index = 0; Index < 300; Index += 3)
				for (EVornTeam Team : {EVornTeam::West, EVornTeam::East}) InFrame.push_back(Vision->IsUnitVisibleToTeam(Units[Index], Team));
		},
		0.01f, false);
	Advance(0.125);
	EXPECT_GT(Seen, 1000) << "the scene is neither empty nor all seen";
	EXPECT_EQ(InFrame, Fresh);
}

// A side's sight discs are bucketed once and the buckets kept while they come out the same frame after
// frame; a source that moves, changes its radius or stops seeing is noticed the next frame.
TEST_F(VornVisionSubsystem, KeptBucketsFollowEveryChangeOfASource)
{
	AVornVisionTestBeacon* Moving = Beacon(FVector(0, 0, 0), EVornTeam::West, 500.f);
	Beacon(FVector(-6000, 0, 0), EVornTeam::West, 800.f);
	Beacon(FVector(0, 0, 0), EVornTeam::East, 3000.f);
	const TArray<FVector> Points = {FVector(400, 0, 0), FVector(1400, 0, 0), FVector(1900, 0, 0), FVector(-6500, 0, 0), FVector(-4000, 0, 0)};

	// Nothing changes from one frame to the next: the same answers.
	const TArray<uint8> Start = {1, 0, 0, 1, 0};
	EXPECT_EQ(SeenInFrame(Points), Start);
	EXPECT_EQ(SeenInFrame(Points), Start);

	Moving->SetActorLocation(FVector(1500, 0, 0));
	EXPECT_EQ(SeenInFrame(Points), (TArray<uint8>{0, 1, 1, 1, 0}));

	Moving->Vision->DayRadiusOverride = 1200.f;
	EXPECT_EQ(SeenInFrame(Points), (TArray<uint8>{1, 1, 1, 1, 0}));

	Moving->Destroy();
	EXPECT_EQ(SeenInFrame(Points), (TArray<uint8>{0, 0, 0, 1, 0}));

	// A new source joins the side.
	Beacon(FVector(-4200, 0, 0), EVornTeam::West, 300.f);
	EXPECT_EQ(SeenInFrame(Points), (TArray<uint8>{0, 0, 0, 1, 1}));
}
