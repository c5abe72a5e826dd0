// Where a side may dig: the terrain kinds, slopes around 15 degrees, no-dig volumes (faces included,
// turned boxes), living enemy buildings within 900, ground that is not there, and the five points of a
// segment's line with the slowest ground deciding its speed.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/Landscape.h"
#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CollisionScene.h"
#include "Korvandrel/Map/VornNoDigVolume.h"
#include "Korvandrel/Map/VornPhysicalMaterial.h"
#include "Korvandrel/Map/VornTrenchRules.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <cmath>

class VornTrenchRules : public FVornTestWorld
{
protected:
	// A square of ground 1000 wide with its low corner at Corner, of one material, rising along X.
	ALandscape* Ground(const FVector& Corner, const char* Material, double SlopeDegrees = 0.0)
	{
		FHeightField Field;
		Field.Origin = Corner;
		Field.CellSize = 100;
		Field.Columns = 11;
		Field.Rows = 11;
		Field.DefaultMaterial = FName(Material);
		const double Rise = std::tan(SlopeDegrees * 3.14159265358979323846 / 180.0);
		for (int32 Row = 0; Row < 11; ++Row)
			for (int32 Column = 0; Column < 11; ++Column) Field.Heights.push_back(static_cast<float>(Column * 100 * Rise));
		ALandscape* Landscape = World->SpawnActor<ALandscape>();
		Landscape->SetHeightField(std::move(Field));
		UCollisionScene::Get(World)->RefreshActorGeometry(Landscape);
		return Landscape;
	}
	AVornUnitBase* Building(EVornTeam Team, const FVector& Location)
	{
		return SpawnUnit(Team, EVornUnitKind::Structure, Location + FVector(0, 0, 100));
	}
	bool Dig(const FVector& Point, EVornTeam Team = EVornTeam::West) const
	{
		float Speed = 0.f;
		FVector GroundPoint;
		return UVornTrenchRules::CanDigAt(World, Point, Team, Speed, GroundPoint);
	}
};

TEST_F(VornTrenchRules, TerrainKinds)
{
	struct Case
	{
		const char* Material;
		bool bDiggable;
		float SpeedFactor;
	};
	const Case Cases[] = {
		{"Dirt", true, 1.f},
		{"Grass", true, 1.f},
		{"Mud", true, 1.f},
		{"DeepMud", true, 0.7f},
		{"Water", false, 1.f},
		{"Asphalt", false, 1.f},
		{"Concrete", false, 1.f},
		{"Rock", false, 1.f},
		{"Lava", false, 1.f}, // a surface with no terrain kind of the game
	};
	double X = -8000.0;
	for (const Case& C : Cases)
	{
		Ground(FVector(X, 0, 0), C.Material);
		float Speed = 0.f;
		FVector GroundPoint;
		Log.Clear();
		const FVector Point(X + 500, 500, 300);
		EXPECT_EQ(UVornTrenchRules::CanDigAt(World, Point, EVornTeam::West, Speed, GroundPoint), C.bDiggable) << C.Material;
		EXPECT_FLOAT_EQ(Speed, C.SpeedFactor) << C.Material;
		EXPECT_NEAR(GroundPoint.Z, 0.0, 1e-3) << C.Material << ": the ground under the point";
		EXPECT_EQ(Log.Contains("CanDigAt (" + std::to_string(static_cast<int32>(Point.X)) + ", 500): terreno"), !C.bDiggable) << C.Material;
		X += 1500.0;
	}
	EXPECT_TRUE(Log.Contains("terreno Lava em Landscape")) << "a plain material is named as it is";

	// No ground within 2000 above or below, or no world: refused without a word.
	Log.Clear();
	float Speed = 0.f;
	FVector GroundPoint;
	EXPECT_FALSE(UVornTrenchRules::CanDigAt(World, FVector(-8000 + 500, 500, 2500), EVornTeam::West, Speed, GroundPoint));
	EXPECT_EQ(GroundPoint, FVector(-8000 + 500, 500, 2500));
	EXPECT_FALSE(UVornTrenchRules::CanDigAt(World, FVector(50000, 0, 0), EVornTeam::West, Speed, GroundPoint));
	EXPECT_FALSE(UVornTrenchRules::CanDigAt(nullptr, FVector(-7500, 500, 0), EVornTeam::West, Speed, GroundPoint));
	EXPECT_EQ(Speed, 1.f);
	EXPECT_FALSE(Log.Contains("CanDigAt"));
}

TEST_F(VornTrenchRules, SlopesNoDigVolumesAndEnemyBuildings)
{
	Ground(FVector(0, 0, 0), "Dirt", 15.0);
	Ground(FVector(2000, 0, 0), "Dirt", 16.0);
	Ground(FVector(-6000, -6000, 0), "Dirt");
	Ground(FVector(-5000, -6000, 0), "Dirt");
	EXPECT_TRUE(Dig(FVector(500, 500, 500))) << "15 degrees";
	EXPECT_FALSE(Dig(FVector(2500, 500, 500))) << "16 degrees";

	// A no-dig box of 100 x 100 around (-5500, -5500), turned 45 degrees on a second one.
	AVornNoDigVolume* Volume = World->SpawnActor<AVornNoDigVolume>(FVector(-5500, -5500, 0));
	Volume->Box->SetBoxExtent(FVector(100, 100, 300));
	EXPECT_TRUE(Volume->Contains(FVector(-5400, -5500, 0))) << "the face is inside";
	EXPECT_FALSE(Volume->Contains(FVector(-5399, -5500, 0)));
	EXPECT_FALSE(Dig(FVector(-5400, -5500, 100)));
	EXPECT_TRUE(Dig(FVector(-5390, -5500, 100)));
	// A map's negative size is read as its size.
	const FTransform Placed(FVector(-5500, -5200, 0));
	AVornNoDigVolume* FromMap = World->SpawnActorDeferred<AVornNoDigVolume>(AVornNoDigVolume::StaticClass(), Placed);
	FromMap->BoxExtent = FVector(-50, -50, -300);
	FromMap->FinishSpawning(Placed);
	EXPECT_TRUE(FromMap->Contains(FVector(-5460, -5200, 0)));
	EXPECT_FALSE(FromMap->Contains(FVector(-5440, -5200, 0)));
	AVornNoDigVolume* Turned = World->SpawnActor<AVornNoDigVolume>(FVector(-4500, -5500, 0), FRotator(0, 45, 0));
	Turned->Box->SetBoxExtent(FVector(100, 100, 300));
	EXPECT_TRUE(Turned->Contains(FVector(-4500 + 130, -5500, 0))) << "within the turned box's corner";
	EXPECT_FALSE(Turned->Contains(FVector(-4500 + 100, -5500 + 100, 0)));

	// Living enemy buildings keep diggers 900 away; dead, own and neutral ones do not.
	AVornUnitBase* Turret = Building(EVornTeam::East, FVector(-5800, -5800, 0));
	struct Case
	{
		const char* Name;
		FVector Point;
		EVornTeam Team;
		bool bDiggable;
	};
	const Case Cases[] = {
		{"899 from an enemy turret", FVector(-5800 + 899, -5800, 100), EVornTeam::West, false},
		{"901 from it", FVector(-5800 + 901, -5800, 100), EVornTeam::West, true},
		{"its own side digs beside it", FVector(-5800 + 300, -5800, 100), EVornTeam::East, true},
		{"nobody's dig is never refused by buildings", FVector(-5800 + 300, -5800, 100), EVornTeam::None, true},
	};
	for (const Case& C : Cases) EXPECT_EQ(Dig(C.Point, C.Team), C.bDiggable) << C.Name;
	Building(EVornTeam::Neutral, FVector(-4500, -5200, 0));
	EXPECT_TRUE(Dig(FVector(-4500, -5300, 100))) << "a neutral building";
	EXPECT_FALSE(Dig(FVector(-5800 + 300, -5800, 100)));
	Turret->Die(nullptr);
	EXPECT_TRUE(Dig(FVector(-5800 + 300, -5800, 100))) << "a dead enemy building";
}

TEST_F(VornTrenchRules, ALineOfFivePoints)
{
	Ground(FVector(0, 0, 0), "Dirt");
	Ground(FVector(1000, 0, 0), "DeepMud");
	Ground(FVector(-1000, 0, 0), "Asphalt");
	float Speed = 0.f;
	EXPECT_TRUE(UVornTrenchRules::CanDigLine(World, FVector(500, 500, 100), FVector(1, 0, 0), EVornTeam::West, Speed));
	EXPECT_EQ(Speed, 1.f);
	// The last of the five points (+100) lies on deep mud.
	EXPECT_TRUE(UVornTrenchRules::CanDigLine(World, FVector(950, 500, 100), FVector(1, 0, 0), EVornTeam::West, Speed));
	EXPECT_FLOAT_EQ(Speed, 0.7f);
	// The first (-100) lies on asphalt.
	EXPECT_FALSE(UVornTrenchRules::CanDigLine(World, FVector(60, 500, 100), FVector(1, 0, 0), EVornTeam::West, Speed));
	EXPECT_TRUE(UVornTrenchRules::CanDigLine(World, FVector(60, 500, 100), FVector(0, 1, 0), EVornTeam::West, Speed)) << "along Y it is all dirt";

	// The material's own answers.
	UVornPhysicalMaterial* Material = NewObject<UVornPhysicalMaterial>();
	for (EVornTerrain Terrain : {EVornTerrain::Dirt, EVornTerrain::Grass, EVornTerrain::Mud, EVornTerrain::DeepMud, EVornTerrain::Water,
			 EVornTerrain::Asphalt, EVornTerrain::Concrete, EVornTerrain::Rock})
	{
		Material->Terrain = Terrain;
		EXPECT_EQ(Material->CanDig(), static_cast<uint8>(Terrain) <= static_cast<uint8>(EVornTerrain::DeepMud)) << EnumToString(Terrain);
		EXPECT_FLOAT_EQ(Material->DigSpeedFactor(), Terrain == EVornTerrain::DeepMud ? 0.7f : 1.f);
	}
}
