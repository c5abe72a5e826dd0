// A side's sight discs are bucketed once and the buckets kept while the side's discs come out the same
// frame after frame; a source that moves, changes its radius or stops seeing is noticed the next frame.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/World/SceneComponent.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

// A vision source that is no unit.
class AVornDiscReuseBeacon : public AActor
{
	VORN_CLASS(AVornDiscReuseBeacon, AActor)

public:
	AVornDiscReuseBeacon()
	{
		SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
		Vision = CreateDefaultSubobject<UVornVisionComponent>("Vision");
	}

	UVornVisionComponent* Vision = nullptr;
};

VORN_IMPLEMENT_CLASS(AVornDiscReuseBeacon)

class VornVisionDiscReuse : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Vision = UVornVisionSubsystem::Get(World);
		ASSERT_NE(Vision, nullptr);
		ASSERT_TRUE(UVornGameSettings::Get()->bFogOfWarEnabled);
	}

	AVornDiscReuseBeacon* Beacon(const FVector& Location, EVornTeam Team, float Radius)
	{
		AVornDiscReuseBeacon* Beacon = World->SpawnActor<AVornDiscReuseBeacon>(Location);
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

TEST_F(VornVisionDiscReuse, KeptBucketsFollowEveryChangeOfASource)
{
	AVornDiscReuseBeacon* Moving = Beacon(FVector(0, 0, 0), EVornTeam::West, 500.f);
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
