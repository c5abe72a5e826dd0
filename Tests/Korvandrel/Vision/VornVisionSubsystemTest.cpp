// The fog-of-war grid: the map square's cells, line of sight across blockers and heights, who sees whom
// (buildings, carriers, camouflage, smoke, the air), the sight radius rules, sources that are no units,
// explored cells, the stamped discs against a cell-by-cell walk, settled stamps against stamping every
// source, answers between frames, and the fog texture's pixels.
#include "Korvandrel/VornTestWorld.h"

#include "Common/VornNetSession.h"
#include "Engine/Assets/BlockingVolume.h"
#include "Engine/Framework/PlayerController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Engine/World/SceneComponent.h"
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

namespace
{
	constexpr int32 Grid = UVornVisionSubsystem::GridSize;
	// The default map square: cells of 125.
	constexpr double CellSize = 125.0;

	// The centre of a cell of the default square.
	FVector At(int32 CellX, int32 CellY)
	{
		return FVector((CellX + 0.5) * CellSize - 8000.0, (CellY + 0.5) * CellSize - 8000.0, 0.0);
	}
}

class VornVisionSubsystem : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Vision = UVornVisionSubsystem::Get(World);
		ASSERT_NE(Vision, nullptr);
		ASSERT_TRUE(UVornGameSettings::Get()->bFogOfWarEnabled);
		ASSERT_EQ(Vision->GetHalfExtent(), 8000.f);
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
	// A VisionBlocker box over the cells X0..X1 x Y0..Y1 (the grid is built again).
	void Blocker(int32 X0, int32 Y0, int32 X1, int32 Y1)
	{
		const FVector Center = (At(X0, Y0) + At(X1, Y1)) * 0.5;
		ABlockingVolume* Volume = World->SpawnActor<ABlockingVolume>(Center);
		Volume->BoxExtent = FVector((X1 - X0) * CellSize * 0.5 + 50.0, (Y1 - Y0) * CellSize * 0.5 + 50.0, 200.0);
		Volume->Tags.push_back(FName("VisionBlocker"));
		Vision->BuildBlockerCells();
	}
	// Terrain with a vertex at every cell centre, so each cell's height is exactly Height(X, Y).
	void Terrain(const std::function<float(int32, int32)>& Height)
	{
		FHeightField Field;
		Field.Origin = At(0, 0);
		Field.CellSize = CellSize;
		Field.Columns = Grid;
		Field.Rows = Grid;
		Field.DefaultMaterial = FName("Dirt");
		for (int32 Y = 0; Y < Grid; ++Y)
			for (int32 X = 0; X < Grid; ++X) Field.Heights.push_back(Height(X, Y));
		World->SpawnActor<ALandscape>()->SetHeightField(std::move(Field));
		Vision->BuildCellHeights();
	}
	// The update's grids against every source stamped from nothing (Step names a failure).
	void ExpectGridsStampedFromScratch(int32 Step)
	{
		FVornTeamVisionGrids Want[2];
		Vision->ComputeVisionFromScratch(Want[0], Want[1]);
		for (EVornTeam Team : {EVornTeam::West, EVornTeam::East})
		{
			const FVornTeamVisionGrids& Got = *Vision->GetTeamGrids(Team);
			const FVornTeamVisionGrids& From = Want[Team == EVornTeam::East];
			ASSERT_EQ(Got.Ground.Words, From.Ground.Words) << "step " << Step << " " << EnumToString(Team);
			ASSERT_EQ(Got.Aerial.Words, From.Aerial.Words) << "step " << Step << " " << EnumToString(Team);
			ASSERT_EQ(Got.Detection.Words, From.Detection.Words) << "step " << Step << " " << EnumToString(Team);
		}
	}
	// Places sources at random over the scene built so far (some on the map's edges or just off it, some
	// too wide for a kept mask) and checks the update's grids against a cell-by-cell walk of each disc.
	void ExpectStampsAgreeWithACellByCellWalk(FRandomStream& Random)
	{
		struct FSource
		{
			FVector Location;
			EVornTeam Team;
			float Radius;
			bool bFlying, bDetector;
		};
		TArray<FSource> Placed;
		for (int32 Index = 0; Index < 80; ++Index)
		{
			FSource Source;
			// Some sit on the map's edges or just off it.
			Source.Location = FVector(Random.FRandRange(-8300.f, 8300.f), Random.FRandRange(-8300.f, 8300.f), 0.f);
			Source.Team = Index % 2 ? EVornTeam::East : EVornTeam::West;
			Source.Radius = Index % 9 == 0 ? Random.FRandRange(4000.f, 6000.f) : Random.FRandRange(1.f, 3000.f);
			Source.bFlying = Random.RandBool(0.25f);
			Source.bDetector = Random.RandBool(0.25f);
			AVornVisionTestBeacon* Beacon = this->Beacon(Source.Location, Source.Team, Source.Radius);
			Beacon->Vision->bFlying = Source.bFlying;
			Beacon->Vision->bRevealsInvisible = Source.bDetector;
			Placed.push_back(Source);
		}
		Vision->RecomputeVision();

		FVornTeamVisionGrids Model[2];
		for (FVornTeamVisionGrids& Grids : Model)
			for (FVornBitGrid* Bits : {&Grids.Ground, &Grids.Aerial, &Grids.Detection, &Grids.Explored}) Bits->Reset(Grid * Grid);
		for (const FSource& Source : Placed)
		{
			const FVornVisionCell Center = Vision->WorldToCell(Source.Location);
			if (!UVornVisionSubsystem::IsCellInGrid(Center.X, Center.Y)) continue;
			FVornTeamVisionGrids& Grids = Model[Source.Team == EVornTeam::East];
			const int32 R = static_cast<int32>(std::ceil(Source.Radius * 64.0 / 8000.0));
			for (int32 Y = 0; Y < Grid; ++Y)
				for (int32 X = 0; X < Grid; ++X)
				{
					const int32 DX = X - Center.X, DY = Y - Center.Y;
					if (DX * DX + DY * DY > R * R) continue;
					if (!Source.bFlying && !Vision->HasLineOfSight(Center, {X, Y}, Vision->GetCellHeight(Center.X, Center.Y))) continue;
					(Source.bFlying ? Grids.Aerial : Grids.Ground).Set(X + Grid * Y);
					Grids.Explored.Set(X + Grid * Y);
					if (Source.bDetector) Grids.Detection.Set(X + Grid * Y);
				}
		}
		for (EVornTeam Team : {EVornTeam::West, EVornTeam::East})
		{
			const FVornTeamVisionGrids& Got = *Vision->GetTeamGrids(Team);
			const FVornTeamVisionGrids& Want = Model[Team == EVornTeam::East];
			EXPECT_EQ(Got.Ground.Words, Want.Ground.Words) << EnumToString(Team);
			EXPECT_EQ(Got.Aerial.Words, Want.Aerial.Words) << EnumToString(Team);
			EXPECT_EQ(Got.Detection.Words, Want.Detection.Words) << EnumToString(Team);
			EXPECT_EQ(Got.Explored.Words, Want.Explored.Words) << EnumToString(Team);
			EXPECT_GT(Got.Ground.CountSet(), 1000) << "the scene is not empty";
		}
		// A second update from kept masks gives the same grids.
		const TArray<uint32> First = Vision->GetTeamGrids(EVornTeam::West)->Ground.Words;
		Vision->RecomputeVision();
		EXPECT_EQ(Vision->GetTeamGrids(EVornTeam::West)->Ground.Words, First);
	}
	bool Seen(int32 X, int32 Y, EVornTeam Team = EVornTeam::West) const { return Vision->IsVisibleToTeam(At(X, Y), Team); }

	UVornVisionSubsystem* Vision = nullptr;
};

TEST_F(VornVisionSubsystem, CellsOfTheMapSquare)
{
	struct Case
	{
		const char* Name;
		FVector Point;
		int32 X, Y;
		bool bInside;
	};
	const Case Cases[] = {
		{"the centre", FVector(0, 0, 0), 64, 64, true},
		{"the low edge is column 0", FVector(-8000, -8000, 0), 0, 0, true},
		{"the high edge is outside", FVector(8000, 0, 0), 128, 64, false},
		{"just inside the high edge", FVector(7999.9, 7999.9, 0), 127, 127, true},
		{"just below the low edge stays negative", FVector(-8000.1, 0, 0), -1, 64, false},
		{"height plays no part", FVector(130, -130, 99999), 65, 62, true},
	};
	// Each cell's own height, so that the lookups of a point (heights, sight) show which cell they read.
	const auto Height = [](int32 X, int32 Y) { return 1.f + static_cast<float>(X) + 0.5f * static_cast<float>(Y); };
	Terrain(Height);
	for (const Case& C : Cases)
	{
		const FVornVisionCell Cell = Vision->WorldToCell(C.Point);
		EXPECT_EQ(Cell, (FVornVisionCell{C.X, C.Y})) << C.Name;
		EXPECT_EQ(UVornVisionSubsystem::IsCellInGrid(Cell.X, Cell.Y), C.bInside) << C.Name;
		EXPECT_EQ(Vision->GetGroundHeightAt(C.Point), C.bInside ? Height(C.X, C.Y) : 0.f) << C.Name;
	}
	for (const double Off : {1e12, -1e12, double(INFINITY), double(NAN)})
	{
		EXPECT_EQ(Vision->GetGroundHeightAt(FVector(Off, 0, 0)), 0.f) << Off;
		EXPECT_EQ(Vision->GetGroundHeightAt(FVector(0, Off, 0)), 0.f) << Off;
	}
	EXPECT_EQ(Vision->GetCellCenter(0, 127), FVector(-7937.5, 7937.5, 0));

	// A map square of no size would divide by zero: the default square stays, with one warning each.
	for (float Bad : {0.f, -500.f, NAN})
	{
		Log.Clear();
		Vision->SetHalfExtent(Bad);
		EXPECT_EQ(Vision->GetHalfExtent(), 8000.f);
		EXPECT_EQ(Log.Count("meia extensao do mapa"), 1) << Bad;
	}
	// Blockers off the map or with no usable size mark nothing; one across the edge marks its part.
	for (const FVector& Location : {FVector(1e12, 0, 0), FVector(NAN, 0, 0), FVector(-8100, 0, 0)})
	{
		ABlockingVolume* Volume = World->SpawnActor<ABlockingVolume>(FVector::ZeroVector);
		Volume->SetActorLocation(Location);
		Volume->BoxExtent = FVector(200, 50, 100);
		Volume->Tags.push_back(FName("VisionBlocker"));
	}
	Log.Clear();
	Vision->BuildBlockerCells();
	EXPECT_TRUE(Log.Contains("Visao: 2 celulas bloqueadas por VisionBlocker")) << "column 0 of rows 63 and 64";
	EXPECT_TRUE(Vision->IsCellBlocked(0, 63));
	EXPECT_TRUE(Vision->IsCellBlocked(0, 64));
	EXPECT_FALSE(Vision->IsCellBlocked(1, 64));

	Vision->SetHalfExtent(4000.f);
	EXPECT_EQ(Vision->GetCellSize(), 62.5f);
	EXPECT_EQ(Vision->WorldToCell(FVector(-4000, 3999, 0)), (FVornVisionCell{0, 127}));
}

TEST_F(VornVisionSubsystem, LineOfSightAcrossBlockersAndHeights)
{
	Blocker(70, 64, 70, 64);
	Terrain([](int32 X, int32 Y) {
		if (X == 64 && Y == 66) return 80.f;
		if (X == 64 && Y == 68) return 81.f;
		if (X == 63 && Y == 64) return 100.f;
		if (X == 50 && Y == 50) return 300.f;
		return 0.f;
	});
	EXPECT_TRUE(Vision->IsCellBlocked(70, 64));
	EXPECT_FALSE(Vision->IsCellBlocked(71, 64));
	EXPECT_FALSE(Vision->IsCellBlocked(-1, 64));
	EXPECT_FLOAT_EQ(Vision->GetGroundHeightAt(At(64, 68)), 81.f);
	EXPECT_EQ(Vision->GetGroundHeightAt(FVector(9000, 0, 0)), 0.f) << "outside the grid";

	struct Case
	{
		const char* Name;
		FVornVisionCell From, To;
		bool bSees;
	};
	const Case Cases[] = {
		{"open ground", {64, 64}, {64, 60}, true},
		{"the cell before a blocker", {64, 64}, {69, 64}, true},
		{"the blocker itself", {64, 64}, {70, 64}, true},
		{"one step beyond it", {64, 64}, {71, 64}, false},
		{"far beyond it", {64, 64}, {78, 64}, false},
		{"from the other side", {76, 64}, {64, 64}, false},
		{"a cell exactly at eye height", {64, 64}, {64, 66}, true},
		{"and over it", {64, 64}, {64, 67}, true},
		{"a cell above the eye", {64, 64}, {64, 68}, false},
		{"and what it hides", {64, 64}, {64, 72}, false},
		{"an adjacent cliff", {64, 64}, {63, 64}, false},
		{"high ground sees down", {64, 68}, {64, 60}, true},
		{"a hilltop sees over the cliff", {50, 50}, {63, 64}, true},
		{"the own cell", {64, 64}, {64, 64}, true},
	};
	for (const Case& C : Cases)
		EXPECT_EQ(Vision->HasLineOfSight(C.From, C.To, Vision->GetCellHeight(C.From.X, C.From.Y)), C.bSees) << C.Name;

	// The same through the update: a soldier sees up to the blocker and the rise, a drone over both.
	Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, At(64, 64));
	Vision->RecomputeVision();
	for (const Case& C : Cases)
		if (C.From == FVornVisionCell{64, 64}) { EXPECT_EQ(Seen(C.To.X, C.To.Y), C.bSees) << C.Name; }
	EXPECT_TRUE(Vision->IsExploredByTeam(At(70, 64), EVornTeam::West)) << "the blocker cell is explored";
	EXPECT_FALSE(Vision->IsExploredByTeam(At(71, 64), EVornTeam::West));
	EXPECT_FALSE(Seen(64, 80)) << "beyond the radius of 15 cells";
	EXPECT_TRUE(Seen(64, 49));

	Spawn(EVornTeam::West, EVornUnitKind::Drone, At(64, 64), [](AVornUnitBase& U) { U.VisionComponent->bFlying = true; });
	Vision->RecomputeVision();
	for (const Case& C : Cases)
		if (C.From == FVornVisionCell{64, 64}) { EXPECT_TRUE(Seen(C.To.X, C.To.Y)) << "from the air: " << C.Name; }
	EXPECT_FALSE(Seen(60, 64, EVornTeam::East));
}

TEST_F(VornVisionSubsystem, WhoSeesWhom)
{
	// West: a soldier on the ground, a drone in the air and a detector, each with the default 1800.
	AVornUnitBase* Scout = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0));
	Spawn(EVornTeam::West, EVornUnitKind::Drone, FVector(0, 6000, 0), [](AVornUnitBase& U) { U.VisionComponent->bFlying = true; });
	Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, -6000, 0),
		[](AVornUnitBase& U) { U.VisionComponent->bRevealsInvisible = true; });
	AVornUnitBase* Camp = Spawn(EVornTeam::Neutral, EVornUnitKind::Neutral, FVector(-7000, 0, 0));

	AVornUnitBase* Near = Tagged(EVornTeam::East, FVector(1000, 0, 0), {});
	AVornUnitBase* Edge = Tagged(EVornTeam::East, FVector(1850, 0, 0), {});
	AVornUnitBase* Far = Tagged(EVornTeam::East, FVector(2500, 0, 0), {});
	AVornUnitBase* Tower = Spawn(EVornTeam::East, EVornUnitKind::Structure, FVector(2500, 100, 0));
	AVornUnitBase* Post = Spawn(EVornTeam::East, EVornUnitKind::Ancient, FVector(7000, 7000, 0));
	AVornUnitBase* Carrier = Tagged(EVornTeam::East, FVector(2500, -100, 0), {TAG_State_Carrying_Intel});
	AVornUnitBase* Camo = Tagged(EVornTeam::East, FVector(1000, 100, 0), {TAG_State_Invisible});
	AVornUnitBase* Detected = Tagged(EVornTeam::East, FVector(0, -5000, 0), {TAG_State_Invisible});
	AVornUnitBase* Revealed = Tagged(EVornTeam::East, FVector(1000, -100, 0), {TAG_State_Invisible, TAG_State_Revealed});
	AVornUnitBase* AirOnly = Tagged(EVornTeam::East, FVector(0, 5000, 0), {});
	AVornUnitBase* SmokeAir = Tagged(EVornTeam::East, FVector(100, 5000, 0), {TAG_State_InSmoke});
	AVornUnitBase* SmokeGround = Tagged(EVornTeam::East, FVector(1000, 200, 0), {TAG_State_InSmoke});
	// Not on the scout's spot: two bodies on one spot part by their ids, and the scout would drift.
	AVornUnitBase* Outside = Tagged(EVornTeam::East, FVector(-300, -300, 0), {});
	// A source sees from the moment it arrives, before the next update.
	EXPECT_TRUE(Vision->IsUnitVisibleToTeam(Near, EVornTeam::West));
	EXPECT_FALSE(Vision->IsUnitVisibleToTeam(Far, EVornTeam::West));
	Advance(0.125);
	Outside->SetActorLocation(FVector(9000, 0, 0));

	struct Case
	{
		const char* Name;
		const AVornUnitBase* Unit;
		EVornTeam Team;
		bool bVisible;
	};
	const Case Cases[] = {
		{"within the scout's sight", Near, EVornTeam::West, true},
		{"in the edge cell of it", Edge, EVornTeam::West, true},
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
		{"off the map", Outside, EVornTeam::West, false},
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
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(2000, 0, 0), EVornTeam::West));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(0, 0, 0), EVornTeam::Neutral));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(NAN, 0, 0), EVornTeam::West));

	// The dead see nothing, from the next update on.
	Scout->Die(nullptr);
	EXPECT_TRUE(Vision->IsUnitVisibleToTeam(Near, EVornTeam::West)) << "until the grid is redrawn";
	Advance(0.25);
	EXPECT_FALSE(Vision->IsUnitVisibleToTeam(Near, EVornTeam::West));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(0, 0, 0), EVornTeam::West));
	EXPECT_TRUE(Vision->IsExploredByTeam(FVector(0, 0, 0), EVornTeam::West)) << "explored stays";

	// Without fog of war everything is seen.
	Settings()->bFogOfWarEnabled = false;
	for (const AVornUnitBase* Unit : {Near, Far, Camo, SmokeAir}) EXPECT_TRUE(Vision->IsUnitVisibleToTeam(Unit, EVornTeam::West));
	EXPECT_TRUE(Vision->IsVisibleToTeam(FVector(50000, 0, 0), EVornTeam::West));
}

TEST_F(VornVisionSubsystem, DetectionOnlyWhereTheDetectorSees)
{
	Blocker(70, 60, 70, 68);
	Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, At(64, 64), [](AVornUnitBase& U) { U.VisionComponent->bRevealsInvisible = true; });
	Spawn(EVornTeam::West, EVornUnitKind::Drone, At(74, 64), [](AVornUnitBase& U) { U.VisionComponent->bFlying = true; });
	AVornUnitBase* InFront = Tagged(EVornTeam::East, At(68, 64), {TAG_State_Invisible});
	AVornUnitBase* Behind = Tagged(EVornTeam::East, At(72, 64), {TAG_State_Invisible});
	AVornUnitBase* PlainBehind = Tagged(EVornTeam::East, At(72, 65), {});
	Vision->RecomputeVision();
	EXPECT_TRUE(Vision->IsUnitVisibleToTeam(InFront, EVornTeam::West));
	EXPECT_FALSE(Vision->IsUnitVisibleToTeam(Behind, EVornTeam::West)) << "the drone sees it but detects nothing";
	EXPECT_TRUE(Vision->IsUnitVisibleToTeam(PlainBehind, EVornTeam::West)) << "the drone sees over the blocker";
	EXPECT_TRUE(Vision->GetTeamGrids(EVornTeam::West)->Detection.Get(68 + Grid * 64));
	EXPECT_EQ(Vision->GetTeamGrids(EVornTeam::Neutral), nullptr);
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
		{"a flyer at night without thermal", Flying, true, false, 800.f},
		{"day override", [](AVornUnitBase& U) { U.VisionComponent->DayRadiusOverride = 500.f; }, false, false, 500.f},
		{"night override", [](AVornUnitBase& U) { U.VisionComponent->NightRadiusOverride = 300.f; }, true, false, 300.f},
		{"rain on the ground", nullptr, false, true, 1800.f},
		{"rain in the air", Flying, false, true, 1440.f},
		{"talent", Tags({TAG_Talent_Vision}), false, false, 2100.f},
		{"trench", Tags({TAG_State_InTrench}), false, false, 1950.f},
		{"talent in a trench", Tags({TAG_Talent_Vision, TAG_State_InTrench}), false, false, 2250.f},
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
		Unit->Destroy();
	}

	// The world's rain reaches the grid: 1800 is 15 cells, 1440 under rain 12.
	AVornUnitBase* Drone = Spawn(EVornTeam::East, EVornUnitKind::Drone, At(64, 64), Flying);
	AVornUnitBase* Target = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, At(78, 64));
	Vision->RecomputeVision();
	EXPECT_TRUE(Drone->CanSee(Target));
	GameState->SetRaining(true);
	Vision->RecomputeVision();
	EXPECT_FALSE(Drone->CanSee(Target));
	EXPECT_TRUE(Seen(76, 64, EVornTeam::East));
	EXPECT_FALSE(Seen(77, 64, EVornTeam::East));

	// A soldier in a trench sees one cell and a bit farther; a radius of 0 sees only its own cell.
	AVornUnitBase* Digger = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, At(20, 20), Tags({TAG_State_InTrench}));
	Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, At(100, 100), [](AVornUnitBase& U) { U.Stats.VisionRadiusDay = 0.f; });
	Vision->RecomputeVision();
	EXPECT_TRUE(Seen(36, 20)) << "1950 is 16 cells";
	EXPECT_FALSE(Seen(37, 20));
	EXPECT_TRUE(Seen(100, 100));
	for (const FVornVisionCell Next : {FVornVisionCell{101, 100}, FVornVisionCell{99, 100}, FVornVisionCell{100, 101}}) EXPECT_FALSE(Seen(Next.X, Next.Y));
	Digger->Destroy();

	// The match's night shortens sight to the night radius: 800 is 7 cells.
	Settings()->DayNightCycleSeconds = 1.f;
	GameState->StartMatchClock(0.f);
	Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, At(30, 100));
	Advance(1.25);
	ASSERT_TRUE(GameState->IsNight());
	Vision->RecomputeVision();
	EXPECT_TRUE(Seen(37, 100, EVornTeam::East));
	EXPECT_FALSE(Seen(38, 100, EVornTeam::East));
}

TEST_F(VornVisionSubsystem, SourcesThatAreNoUnits)
{
	const int32 UnitSources = Vision->GetNumSources();
	AVornVisionTestBeacon* Strike = Beacon(FVector(4000, 0, 0), EVornTeam::East, 500.f);
	Strike->Vision->LocationOffset = FVector(1000, 0, 0);
	EXPECT_EQ(Vision->GetNumSources(), UnitSources + 1);
	Vision->RegisterSource(Strike->Vision);
	EXPECT_EQ(Vision->GetNumSources(), UnitSources + 1) << "listed once";
	Vision->RecomputeVision();

	EXPECT_TRUE(Vision->IsVisibleToTeam(FVector(5400, 0, 0), EVornTeam::East)) << "it sees from its offset";
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(4000, 0, 0), EVornTeam::East));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(5400, 0, 0), EVornTeam::West));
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
		AVornVisionTestBeacon* Dark = Beacon(FVector(-4000, 0, 0), C.Team, C.Radius);
		Dark->Vision->bUseTeamOverride = C.bUseTeamOverride;
		Vision->RecomputeVision();
		EXPECT_FALSE(Dark->Vision->IsActiveSource()) << C.Name;
		EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(-4000, 0, 0), EVornTeam::West)) << C.Name;
		Dark->Destroy();
	}

	// A unit may see for another side.
	AVornUnitBase* Lent = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 4000, 0));
	Lent->VisionComponent->bUseTeamOverride = true;
	Lent->VisionComponent->TeamOverride = EVornTeam::East;
	Lent->VisionComponent->DayRadiusOverride = 700.f;
	Vision->RecomputeVision();
	EXPECT_TRUE(Vision->IsVisibleToTeam(FVector(0, 4600, 0), EVornTeam::East));
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(0, 4600, 0), EVornTeam::West));

	// Sources leave with their owner; a place once seen stays explored.
	Strike->Destroy();
	Advance(0.25);
	EXPECT_EQ(Vision->GetNumSources(), UnitSources + 1);
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(5400, 0, 0), EVornTeam::East));
	EXPECT_TRUE(Vision->IsExploredByTeam(FVector(5400, 0, 0), EVornTeam::East));
	EXPECT_FALSE(Vision->IsExploredByTeam(FVector(5400, 0, 0), EVornTeam::West));
	EXPECT_FALSE(Vision->IsExploredByTeam(FVector(-7000, 0, 0), EVornTeam::East));
}

// The kept row masks, shifted into the grid words, give the same cells as the plain walk over every
// cell of every disc: random blockers, hills, radii (also wider than a kept mask) and map edges.
TEST_F(VornVisionSubsystem, StampsAgreeWithACellByCellWalk)
{
	FRandomStream Random(2024);
	for (int32 Index = 0; Index < 40; ++Index)
	{
		const int32 X = Random.RandRange(0, Grid - 1), Y = Random.RandRange(0, Grid - 1);
		Blocker(X, Y, std::min(Grid - 1, X + Random.RandRange(0, 3)), Y);
	}
	TArray<float> Hills(Grid * Grid, 0.f);
	for (float& Height : Hills) Height = Random.FRand() < 0.08f ? Random.FRandRange(60.f, 300.f) : 0.f;
	Terrain([&](int32 X, int32 Y) { return Hills[X + Grid * Y]; });

	ExpectStampsAgreeWithACellByCellWalk(Random);
}

TEST_F(VornVisionSubsystem, StampsOnOpenGroundAgreeWithACellByCellWalk)
{
	// Most discs here meet nothing that stops the view, and take the disc for their mask; the few
	// things there are sit where a disc's rows or columns only just reach them: a short wall, a
	// plateau exactly at the eye of a source on the plain (seen over) and one cell just above it.
	FRandomStream Random(7);
	Blocker(90, 20, 93, 20);
	Terrain([](int32 X, int32 Y) {
		if (X == 30 && Y == 100) return 80.5f;
		return X >= 10 && X <= 20 && Y >= 100 && Y <= 110 ? 80.f : 0.f;
	});
	ExpectStampsAgreeWithACellByCellWalk(Random);
}

// Between frames (a timer, a bot's think) a unit's view answers from the last update's grid, however often
// it is asked: a scout that settled and then walked off still sees where it stood until the next update,
// which follows the walk; a settled scout's death shows at the next update too. A unit that walks is
// looked up in the cell it stands in now.
TEST_F(VornVisionSubsystem, OutsideTheFrameAnswersTheLastUpdate)
{
	AVornUnitBase* Scout = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 0, 0));
	AVornUnitBase* Enemy = Tagged(EVornTeam::East, FVector(1000, 0, 0), {});
	// Long enough for the scout's stamp to settle.
	Advance(UVornVisionSubsystem::SettleUpdates * 0.25 + 0.5);
	ASSERT_TRUE(Scout->CanSee(Enemy));

	Scout->SetActorLocation(FVector(4200, 0, 0));
	for (int32 Call = 0; Call < 3; ++Call) EXPECT_TRUE(Scout->CanSee(Enemy)) << "the last update saw it from the old spot";
	Advance(0.25);
	EXPECT_FALSE(Scout->CanSee(Enemy)) << "the next update follows the walk";
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(0, 0, 0), EVornTeam::West)) << "nothing left of the old disc";
	Enemy->SetActorLocation(FVector(5000, 0, 0));
	EXPECT_TRUE(Scout->CanSee(Enemy)) << "walked into the new disc";

	// Settled again, then dead: its side sees nothing from the next update.
	Advance(UVornVisionSubsystem::SettleUpdates * 0.25 + 0.5);
	ASSERT_TRUE(Scout->CanSee(Enemy));
	Scout->Die(nullptr);
	EXPECT_TRUE(Vision->IsUnitVisibleToTeam(Enemy, EVornTeam::West));
	Advance(0.25);
	EXPECT_FALSE(Vision->IsUnitVisibleToTeam(Enemy, EVornTeam::West));
}

// The update skips stamping sources that settled: over a small moving scene (walkers, sources that stand,
// change radius or flags, leave, arrive, a blocker raised and night falling) its grids stay those every
// source would stamp from nothing.
TEST_F(VornVisionSubsystem, SettledStampsAgreeWithStampingEverySource)
{
	FRandomStream Random(77);
	Terrain([](int32 X, int32 Y) { return (X / 8 + Y / 8) % 5 == 0 ? 200.f : 0.f; });
	TArray<AVornVisionTestBeacon*> Beacons;
	auto Add = [&] {
		const FVector Location(Random.FRandRange(-7000.f, 7000.f), Random.FRandRange(-7000.f, 7000.f), 0.f);
		AVornVisionTestBeacon* Placed = Beacon(Location, Random.RandBool(0.5f) ? EVornTeam::East : EVornTeam::West, Random.FRandRange(300.f, 2500.f));
		Placed->Vision->bFlying = Random.RandBool(0.2f);
		Placed->Vision->bRevealsInvisible = Random.RandBool(0.2f);
		Beacons.push_back(Placed);
	};
	for (int32 Index = 0; Index < 30; ++Index) Add();
	// Too wide for a kept mask: stamped cell by cell, and counted out of the settled grids the same way.
	Beacons.push_back(Beacon(FVector(2000, -1500, 0), EVornTeam::East, 4600.f));
	Beacons.push_back(Beacon(FVector(-2500, 1000, 0), EVornTeam::West, 4300.f));
	Beacons.back()->Vision->bRevealsInvisible = true;
	AVornUnitBase* Soldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(-3000, -3000, 0));

	for (int32 Step = 0; Step < 40; ++Step)
	{
		// A third walk every step, the rest stand; now and then one changes, leaves or arrives.
		for (size_t Index = 0; Index < Beacons.size(); Index += 3)
			Beacons[Index]->SetActorLocation(Beacons[Index]->GetActorLocation() + FVector(Random.FRandRange(-200.f, 200.f), Random.FRandRange(-200.f, 200.f), 0.0));
		if (Step % 7 == 6) Beacons[1 + Step % 5]->Vision->DayRadiusOverride += 400.f;
		if (Step % 9 == 8) Beacons[2 + Step % 4]->Vision->bRevealsInvisible ^= true;
		if (Step % 11 == 10)
		{
			Beacons.back()->Destroy();
			Beacons.pop_back();
			Add();
		}
		if (Step == 15) Blocker(60, 60, 70, 62);
		if (Step == 25) Soldier->Die(nullptr);
		if (Step == 30)
		{
			// Beacons have no night radius: at night they see nothing, flying ones aside.
			Settings()->DayNightCycleSeconds = 1.f;
			AVornGameState::Get(World)->StartMatchClock(0.f);
			Advance(1.25);
			ASSERT_TRUE(AVornGameState::Get(World)->IsNight());
		}
		Vision->RecomputeVision();
		ExpectGridsStampedFromScratch(Step);
		if (HasFatalFailure()) return;
	}
}

// Hundreds of settled stamps over the same cells (counts past a byte's reach), taken out a few at a time
// by leaving or walking off, in a random order: a cell stays in its side's sight until the last stamp
// over it is gone, as stamping every source from nothing says.
TEST_F(VornVisionSubsystem, SettledCountsOfManyOverlappingStampsFollowTheirLeaving)
{
	FRandomStream Random(5);
	TArray<AVornVisionTestBeacon*> Beacons;
	for (int32 Index = 0; Index < 400; ++Index)
	{
		const FVector Location(Random.FRandRange(-500.f, 500.f), Random.FRandRange(-500.f, 500.f), 0.f);
		AVornVisionTestBeacon* Placed = Beacon(Location, Index % 5 ? EVornTeam::West : EVornTeam::East, Random.FRandRange(900.f, 1900.f));
		Placed->Vision->bFlying = Index % 7 == 0;
		Placed->Vision->bRevealsInvisible = Index % 3 == 0;
		Beacons.push_back(Placed);
	}
	for (int32 Update = 0; Update <= UVornVisionSubsystem::SettleUpdates; ++Update) Vision->RecomputeVision();

	for (int32 Step = 0; !Beacons.empty(); ++Step)
	{
		for (int32 Gone = 0; Gone < 7 && !Beacons.empty(); ++Gone)
		{
			const int32 Index = Random.RandRange(0, static_cast<int32>(Beacons.size()) - 1);
			if (Random.RandBool(0.5f))
				Beacons[Index]->Destroy();
			else
				Beacons[Index]->SetActorLocation(FVector(6000.0, 6000.0, 0.0));
			Beacons[Index] = Beacons.back();
			Beacons.pop_back();
		}
		Vision->RecomputeVision();
		ExpectGridsStampedFromScratch(Step);
		if (HasFatalFailure()) return;
	}
	EXPECT_FALSE(Vision->IsVisibleToTeam(FVector(0, 0, 0), EVornTeam::West));
}

TEST_F(VornVisionSubsystem, FogTextureOfTheLocalSide)
{
	// One seen cell; no local player yet: nothing is drawn.
	AVornUnitBase* Eye = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, At(10, 10), [](AVornUnitBase& U) { U.Stats.VisionRadiusDay = 0.f; });
	Advance(0.25);
	EXPECT_EQ(Vision->GetFogTexture(), nullptr);
	EXPECT_TRUE(Vision->GetFogPixels().empty());

	AddPlayer("Ana", EVornTeam::West);
	Advance(0.25);
	UTexture2D* Fog = Vision->GetFogTexture();
	ASSERT_NE(Fog, nullptr);
	EXPECT_EQ(Fog->GetSizeX(), Grid);
	EXPECT_EQ(Fog->GetSizeY(), Grid);
	EXPECT_EQ(Fog->GetPixelFormat(), PF_B8G8R8A8);
	EXPECT_TRUE(Fog->SRGB);
	EXPECT_EQ(Fog->AddressX, TA_Clamp);
	EXPECT_EQ(Fog->Filter, TF_Bilinear);
	ASSERT_NE(Fog->GetResource(), nullptr);

	// The blurred value and the texel: B = G = R = value, alpha = 120 (255 - value) / 225.
	auto Pixel = [&](int32 X, int32 Y) { return Vision->GetFogPixels()[X + Grid * Y]; };
	auto Texel = [&](int32 X, int32 Y) {
		const uint8* Bytes = Fog->GetPixelData().data() + 4 * (X + Grid * Y);
		EXPECT_TRUE(Bytes[0] == Bytes[1] && Bytes[1] == Bytes[2]);
		return std::pair<int32, int32>(Bytes[0], Bytes[3]);
	};
	EXPECT_EQ(Pixel(10, 10), (255 + 8 * 30) / 9) << "one seen cell among unexplored ones";
	EXPECT_EQ(Texel(10, 10), (std::pair<int32, int32>(55, 106)));
	EXPECT_EQ(Pixel(9, 11), 55);
	EXPECT_EQ(Texel(0, 0), (std::pair<int32, int32>(30, 120))) << "a corner of four unexplored cells";
	EXPECT_EQ(Pixel(11, 12), 30);

	// Elsewhere, a wide sight: all seen gives a clear texel; the old place is only explored now.
	Eye->SetActorLocation(At(64, 64));
	Eye->Stats.VisionRadiusDay = 1000.f;
	const uint32 Revision = Fog->GetResourceRevision();
	Advance(0.25);
	EXPECT_GT(Fog->GetResourceRevision(), Revision);
	EXPECT_EQ(Vision->GetFogTexture(), Fog) << "made once";
	EXPECT_EQ(Texel(64, 64), (std::pair<int32, int32>(255, 0)));
	EXPECT_EQ(Pixel(10, 10), (105 + 8 * 30) / 9);
	// A cell on the map's edge averages six: one seen cell there, from a drone over the left edge.
	Spawn(EVornTeam::West, EVornUnitKind::Drone, At(0, 40), [](AVornUnitBase& U) { U.Stats.VisionRadiusDay = 0.f; U.VisionComponent->bFlying = true; });
	Advance(0.25);
	EXPECT_EQ(Pixel(0, 40), (255 + 5 * 30) / 6);
	EXPECT_EQ(Pixel(0, 41), (255 + 5 * 30) / 6);
}

// On a machine with a local player, units its side does not see are hidden and their sounds paused;
// they come back with their sounds once seen.
TEST_F(VornVisionSubsystem, FogHidesUnitsAndPausesTheirSounds)
{
	AddPlayer("Ana", EVornTeam::West);
	Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, At(64, 64));
	AVornUnitBase* Enemy = Tagged(EVornTeam::East, At(90, 64), {});
	UAudioComponent* Engine = NewObject<UAudioComponent>(Enemy, nullptr, "Engine");
	Engine->RegisterComponent();
	AVornUnitBase* Mate = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, At(100, 100));
	Advance(0.25);
	EXPECT_EQ(Vision->GetLocalTeam(), EVornTeam::West);
	EXPECT_TRUE(Enemy->bHiddenByFog);
	EXPECT_TRUE(Enemy->IsHidden());
	EXPECT_TRUE(Engine->GetPaused());
	EXPECT_FALSE(Mate->bHiddenByFog) << "the own side is never hidden";

	Enemy->SetActorLocation(At(70, 64) + FVector(0, 0, Enemy->GetActorLocation().Z));
	Advance(0.5);
	EXPECT_FALSE(Enemy->bHiddenByFog);
	EXPECT_FALSE(Enemy->IsHidden());
	EXPECT_FALSE(Engine->GetPaused());

	// Fog of war switched off shows everything at the next check.
	Enemy->SetActorLocation(At(90, 64) + FVector(0, 0, Enemy->GetActorLocation().Z));
	Advance(0.5);
	EXPECT_TRUE(Enemy->bHiddenByFog);
	Settings()->bFogOfWarEnabled = false;
	Enemy->UpdateFogHidden();
	EXPECT_FALSE(Enemy->bHiddenByFog);
	EXPECT_FALSE(Engine->GetPaused());
}

// A side sees through its grid on the server: an enemy behind a VisionBlocker is not sent to that
// side's client even well inside its sight radius; once it steps out beside the blocker it is.
TEST(VornVisionReplication, ClientReceivesOnlyWhatItsSideSees)
{
	FVornNetSessionSettings Settings;
	Settings.GameModeClass = AVornGameMode::StaticClass();
	Settings.NumClients = 1;
	Settings.RelevantTimeout = 0.5f;
	VornTest::WithoutPlayerUnits(Settings);
	FVornNetSession Session(Settings);
	ASSERT_TRUE(Session.IsReady());
	AVornPlayerState* Player = Session.GetServerController(0)->GetPlayerState<AVornPlayerState>();
	ASSERT_NE(Player, nullptr);
	Player->SetTeam(EVornTeam::West);

	UWorld* Server = Session.GetServerWorld();
	// A wall of blocker cells across x = 600 (columns 68 and 69), from y -400 to 400 (rows 60 to 67).
	ABlockingVolume* Wall = Server->SpawnActor<ABlockingVolume>(FVector(600, 0, 0));
	Wall->BoxExtent = FVector(100, 400, 300);
	Wall->Tags.push_back(FName("VisionBlocker"));
	UVornVisionSubsystem::Get(Server)->BuildBlockerCells();

	auto Spawn = [&](EVornTeam Team, const FVector& Location) {
		const FTransform Transform(Location);
		AVornUnitBase* Unit = Server->SpawnActorDeferred<AVornUnitBase>(
			AVornUnitBase::StaticClass(), Transform, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		Unit->UnitKind = EVornUnitKind::LaneCreep;
		Unit->SetTeam(Team);
		Unit->MarkLifeStart();
		Unit->FinishSpawning(Transform);
		Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	};
	AVornUnitBase* Scout = Spawn(EVornTeam::West, FVector(0, 0, 0));
	AVornUnitBase* Hidden = Spawn(EVornTeam::East, FVector(1200, 0, 0));
	AVornUnitBase* Open = Spawn(EVornTeam::East, FVector(1000, 1200, 0));
	Session.Tick(1.f);
	EXPECT_NE(Session.FindClientActor<AVornUnitBase>(0, Scout), nullptr);
	EXPECT_NE(Session.FindClientActor<AVornUnitBase>(0, Open), nullptr) << "in sight beside the wall";
	EXPECT_EQ(Session.FindClientActor<AVornUnitBase>(0, Hidden), nullptr) << "1200 away, behind the wall";

	Hidden->SetActorLocation(FVector(1000, 1000, 0));
	EXPECT_TRUE(Session.TickUntil([&] { return Session.FindClientActor<AVornUnitBase>(0, Hidden) != nullptr; }, 1.f));
}
