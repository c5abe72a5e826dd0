// Queries on the test arena's navigation mesh: projection, paths around the block, partial and invalid
// paths, random reachable points, area volumes with per-side filters and their tile rebuilds, and a map
// without navigation bounds.
#include "Engine/Navigation/NavigationTestWorld.h"

#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/NavMeshBoundsVolume.h"
#include "Engine/Collision/BoxComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Navigation/NavArea_Default.h"
#include "Engine/Navigation/NavArea_Null.h"
#include "Engine/Navigation/NavArea_Obstacle.h"
#include "Engine/Navigation/NavModifierVolume.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/RecastNavMesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourNode.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
	bool AnySegmentEnters(const FNavigationPath& Path, const FBox& Box)
	{
		// Points every 10 units along the path, in plan view.
		const TArray<FNavPathPoint>& Points = Path.GetPathPoints();
		for (size_t i = 1; i < Points.size(); ++i)
		{
			const FVector A = Points[i - 1].Location, B = Points[i].Location;
			const int32 Steps = std::max(1, static_cast<int32>(FVector::Dist2D(A, B) / 10.0));
			for (int32 s = 0; s <= Steps; ++s)
			{
				const FVector P = A + (B - A) * (static_cast<double>(s) / Steps);
				if (P.X > Box.Min.X && P.X < Box.Max.X && P.Y > Box.Min.Y && P.Y < Box.Max.Y) return true;
			}
		}
		return false;
	}

	FPathFindingQuery Query(UNavigationSystemV1* NavSys, const FVector& Start, const FVector& End, TSubclassOf<UNavigationQueryFilter> Filter = nullptr)
	{
		ANavigationData* Data = NavSys->GetDefaultNavDataInstance();
		return FPathFindingQuery(nullptr, Data, Start, End, UNavigationQueryFilter::GetQueryFilter(Data, nullptr, Filter));
	}
}

using NavigationQuery = FNavigationTest;

TEST_F(NavigationQuery, ArenaMeshIsBuiltInTilesWithTheBlockCutOut)
{
	LoadArena();
	ARecastNavMesh* Mesh = NavSys->GetRecastNavMesh();
	ASSERT_TRUE(Mesh);
	EXPECT_EQ(Mesh->GetName(), "RecastNavMesh-Default");
	EXPECT_EQ(NavSys->GetDefaultNavDataInstance(), Mesh);
	// 4000 units at 1280 per tile.
	EXPECT_EQ(Mesh->GetGenerator().GetNumTilesX(), 4);
	EXPECT_EQ(Mesh->GetGenerator().GetNumTilesY(), 4);
	EXPECT_EQ(Mesh->GetNumTiles(), 16);
	EXPECT_GT(Mesh->GetNumPolys(), 0);
	FNavLocation OnGround;
	ASSERT_TRUE(NavSys->ProjectPointToNavigation(Ground(-1500, 0), OnGround));
	EXPECT_EQ(Mesh->GetAreaClassAt(OnGround), UNavArea_Default::StaticClass());
}

TEST_F(NavigationQuery, ProjectionFindsTheMeshOnlyWhereThereIsOne)
{
	LoadArena();
	struct FCase
	{
		const char* Name;
		FVector Point;
		FVector Extent;
		bool bFound;
	};
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const FCase Cases[] = {
		{"on open ground", Ground(-1000, 500), INVALID_NAVEXTENT, true},
		{"a little above the ground", FVector(-1000, 500, 120), INVALID_NAVEXTENT, true},
		{"high above, default extent", FVector(-1000, 500, 800), INVALID_NAVEXTENT, false},
		{"high above, tall extent", FVector(-1000, 500, 800), FVector(50, 50, 1000), true},
		// Detour answers success with a null polygon when the box holds no polygon.
		{"outside the map", Ground(5000, 5000), FVector(100, 100, 100), false},
		{"inside the block, small extent", Ground(0, 0), FVector(50, 50, 250), false},
		{"inside the block, wide extent", Ground(0, 0), FVector(400, 400, 250), true},
		{"NaN point", FVector(NaN, 0, 0), INVALID_NAVEXTENT, false},
		{"negative extent", Ground(-1000, 500), FVector(-10, 50, 50), false},
		{"NaN extent", Ground(-1000, 500), FVector(50, NaN, 50), false},
	};
	for (const FCase& Case : Cases)
	{
		FNavLocation Location;
		const bool bFound = NavSys->ProjectPointToNavigation(Case.Point, Location, Case.Extent);
		EXPECT_EQ(bFound, Case.bFound) << Case.Name;
		if (bFound)
		{
			EXPECT_TRUE(Location.HasNodeRef()) << Case.Name;
			EXPECT_NEAR(Location.Location.Z, 0.0, 20.0) << Case.Name;
		}
	}
	// The nearest point to the block's centre lies on the eroded edge around it.
	FNavLocation Edge;
	ASSERT_TRUE(NavSys->ProjectPointToNavigation(Ground(0, 150), Edge, FVector(400, 400, 250)));
	EXPECT_GE(std::max(std::fabs(Edge.Location.X), std::fabs(Edge.Location.Y)), 200.0 + 30.0);

	// A filter that may enter nothing finds nothing.
	ANavigationData* Data = NavSys->GetDefaultNavDataInstance();
	FNavLocation Location;
	EXPECT_FALSE(NavSys->ProjectPointToNavigation(Ground(-1000, 500), Location, INVALID_NAVEXTENT,
		UNavigationQueryFilter::GetQueryFilter(Data, nullptr, UNavigationTestFilter_Nothing::StaticClass())));
}

// The same box asked again, right after the first answer, is answered for the mesh and the filter of
// the moment: after a rebuild under it and with a filter that keeps out of what is there now.
TEST_F(NavigationQuery, RepeatedProjectionFollowsTheMeshAndTheFilter)
{
	LoadArena();
	ANavigationData* Data = NavSys->GetDefaultNavDataInstance();
	ARecastNavMesh* Mesh = NavSys->GetRecastNavMesh();
	const auto East = UNavigationQueryFilter::GetQueryFilter(Data, nullptr, UNavigationTestFilter_East::StaticClass());
	const auto West = UNavigationQueryFilter::GetQueryFilter(Data, nullptr, UNavigationTestFilter_West::StaticClass());
	const FVector Point = Ground(-1000, 500);
	const FVector Extent(50, 50, 250);
	auto AreaAt = [&](const FSharedConstNavQueryFilter& Filter) -> UClass* {
		FNavLocation Location;
		if (!NavSys->ProjectPointToNavigation(Point, Location, Extent, nullptr, Filter)) return nullptr;
		return Mesh->GetAreaClassAt(Location);
	};
	ASSERT_EQ(AreaAt(East), UNavArea_Default::StaticClass());
	ASSERT_EQ(AreaAt(East), UNavArea_Default::StaticClass());

	const int32 Patch = NavSys->AddAreaVolume(FTransform(Point), FVector(300, 300, 200), UNavigationTestArea_West::StaticClass());
	ASSERT_GT(Patch, 0);
	ASSERT_GT(NavSys->UpdateDirtyTiles(), 0);
	EXPECT_EQ(AreaAt(West), UNavigationTestArea_West::StaticClass());
	EXPECT_EQ(AreaAt(East), nullptr);
	EXPECT_EQ(AreaAt(West), UNavigationTestArea_West::StaticClass());

	// A path into the patch right after one that may end there, for a side that keeps out of it.
	const FVector Start = Ground(-1500, 500);
	const FPathFindingResult Into = NavSys->FindPathSync(Query(NavSys, Start, Point, UNavigationTestFilter_West::StaticClass()));
	ASSERT_TRUE(Into.IsSuccessful());
	EXPECT_FALSE(Into.IsPartial());
	EXPECT_NEAR(FVector::Dist2D(Into.Path->GetEndLocation(), Point), 0.0, 1.0);
	const FPathFindingResult Kept = NavSys->FindPathSync(Query(NavSys, Start, Point, UNavigationTestFilter_East::StaticClass()));
	EXPECT_TRUE(!Kept.IsSuccessful() || Kept.IsPartial());

	ASSERT_TRUE(NavSys->RemoveAreaVolume(Patch));
	NavSys->UpdateDirtyTiles();
	EXPECT_EQ(AreaAt(West), UNavArea_Default::StaticClass());
	EXPECT_EQ(AreaAt(East), UNavArea_Default::StaticClass());
}

TEST_F(NavigationQuery, PathGoesAroundTheBlock)
{
	LoadArena();
	const FPathFindingResult Result = NavSys->FindPathSync(Query(NavSys, Ground(-1500, 0), Ground(1500, 0)));
	ASSERT_TRUE(Result.IsSuccessful());
	ASSERT_TRUE(Result.Path && Result.Path->IsValid());
	const FNavigationPath& Path = *Result.Path;
	EXPECT_FALSE(Path.IsPartial());
	EXPECT_GE(Path.GetPathPoints().size(), 3u);
	EXPECT_NEAR(Path.GetEndLocation().X, 1500, 1);
	EXPECT_NEAR(Path.GetEndLocation().Y, 0, 1);
	EXPECT_FALSE(AnySegmentEnters(Path, FBox(FVector(-200, -200, 0), FVector(200, 200, 0))));
	EXPECT_GT(Path.GetLength(), 3000.0);
	EXPECT_LT(Path.GetLength(), 3300.0);
	EXPECT_NEAR(Path.GetCost(), Path.GetLength(), 1.0);
	EXPECT_FALSE(Path.GetPathCorridor().empty());

	// The static form checks both ways of failing.
	FNavPathSharedPtr Static = UNavigationSystemV1::FindPathToLocationSynchronously(World, Ground(-1500, 0), Ground(1500, 0));
	ASSERT_TRUE(Static);
	EXPECT_TRUE(Static->IsValid());
	EXPECT_FALSE(Static->IsPartial());
}

TEST_F(NavigationQuery, PathsOffTheMeshAreInvalid)
{
	LoadArena();
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	struct FCase
	{
		const char* Name;
		FVector Start, End;
	};
	const FCase Cases[] = {
		{"start outside the map", Ground(6000, 0), Ground(1500, 0)},
		{"goal outside the map", Ground(-1500, 0), Ground(6000, 0)},
		{"goal inside the block", Ground(-1500, 0), Ground(0, 0)},
		{"NaN goal", Ground(-1500, 0), FVector(NaN, 0, 0)},
	};
	for (const FCase& Case : Cases)
	{
		const FPathFindingResult Result = NavSys->FindPathSync(Query(NavSys, Case.Start, Case.End));
		EXPECT_FALSE(Result.IsSuccessful()) << Case.Name;
		EXPECT_FALSE(Result.Path && Result.Path->IsValid()) << Case.Name;
		FNavPathSharedPtr Static = UNavigationSystemV1::FindPathToLocationSynchronously(World, Case.Start, Case.End);
		ASSERT_TRUE(Static) << Case.Name;
		EXPECT_FALSE(Static->IsValid()) << Case.Name;
	}
	// A goal that need not be navigable (a structure in its own hole) ends on the mesh beside it.
	FPathFindingQuery ToBlock = Query(NavSys, Ground(-1500, 0), Ground(0, 0));
	ToBlock.bRequireNavigableEndLocation = false;
	const FPathFindingResult Beside = NavSys->FindPathSync(ToBlock);
	ASSERT_TRUE(Beside.IsSuccessful());
	EXPECT_TRUE(Beside.IsPartial());
	EXPECT_LT(FVector::Dist2D(Beside.Path->GetEndLocation(), Ground(0, 0)), 400.0);
}

TEST_F(NavigationQuery, UnreachableGoalGivesPartialPath)
{
	LoadArena();
	// A pen of null area around (1000, 1000): its inside is mesh that cannot be reached.
	const TSubclassOf<UNavArea> Null = UNavArea_Null::StaticClass();
	NavSys->AddAreaVolume(FTransform(FVector(1000, 1300, 0)), FVector(360, 60, 200), Null);
	NavSys->AddAreaVolume(FTransform(FVector(1000, 700, 0)), FVector(360, 60, 200), Null);
	NavSys->AddAreaVolume(FTransform(FVector(1300, 1000, 0)), FVector(60, 360, 200), Null);
	NavSys->AddAreaVolume(FTransform(FVector(700, 1000, 0)), FVector(60, 360, 200), Null);
	EXPECT_GT(NavSys->UpdateDirtyTiles(), 0);

	FNavLocation Inside;
	ASSERT_TRUE(NavSys->ProjectPointToNavigation(Ground(1000, 1000), Inside));

	const FPathFindingResult Partial = NavSys->FindPathSync(Query(NavSys, Ground(-1500, -1500), Ground(1000, 1000)));
	ASSERT_TRUE(Partial.IsSuccessful());
	ASSERT_TRUE(Partial.Path->IsValid());
	EXPECT_TRUE(Partial.IsPartial());
	const FVector End = Partial.Path->GetEndLocation();
	// It stops outside the pen, at the reachable ground nearest to the goal.
	EXPECT_FALSE(FBox(FVector(640, 640, -100), FVector(1360, 1360, 100)).IsInsideXY(End));
	EXPECT_LT(FVector::Dist2D(End, Ground(1000, 1000)), 500.0);

	FPathFindingQuery Strict = Query(NavSys, Ground(-1500, -1500), Ground(1000, 1000));
	Strict.bAllowPartialPaths = false;
	const FPathFindingResult Refused = NavSys->FindPathSync(Strict);
	EXPECT_FALSE(Refused.IsSuccessful());
	EXPECT_FALSE(Refused.Path && Refused.Path->IsValid());
}

TEST_F(NavigationQuery, RandomReachablePointsStayWithinTheRadiusAndReachable)
{
	LoadArena();
	const FVector Origin = Ground(-1200, -1200);
	for (int32 i = 0; i < 100; ++i)
	{
		FNavLocation Point;
		ASSERT_TRUE(NavSys->GetRandomReachablePointInRadius(Origin, 600.f, Point));
		EXPECT_LE(FVector::Dist2D(Point.Location, Origin), 600.0);
		EXPECT_TRUE(Point.HasNodeRef());
		const FPathFindingResult Path = NavSys->FindPathSync(Query(NavSys, Origin, Point.Location));
		ASSERT_TRUE(Path.IsSuccessful());
		EXPECT_FALSE(Path.IsPartial());
	}
	// Inside a closed pen, only the pen's ground is reachable, however large the radius.
	const TSubclassOf<UNavArea> Null = UNavArea_Null::StaticClass();
	NavSys->AddAreaVolume(FTransform(FVector(1000, 1300, 0)), FVector(360, 60, 200), Null);
	NavSys->AddAreaVolume(FTransform(FVector(1000, 700, 0)), FVector(360, 60, 200), Null);
	NavSys->AddAreaVolume(FTransform(FVector(1300, 1000, 0)), FVector(60, 360, 200), Null);
	NavSys->AddAreaVolume(FTransform(FVector(700, 1000, 0)), FVector(60, 360, 200), Null);
	NavSys->UpdateDirtyTiles();
	for (int32 i = 0; i < 50; ++i)
	{
		FNavLocation Point;
		ASSERT_TRUE(NavSys->GetRandomReachablePointInRadius(Ground(1000, 1000), 2000.f, Point));
		EXPECT_TRUE(FBox(FVector(760, 760, -100), FVector(1240, 1240, 100)).IsInsideXY(Point.Location)) << Point.Location.ToString();
	}

	const double NaN = std::numeric_limits<double>::quiet_NaN();
	FNavLocation Unused;
	EXPECT_FALSE(NavSys->GetRandomReachablePointInRadius(Origin, 0.f, Unused));
	EXPECT_FALSE(NavSys->GetRandomReachablePointInRadius(Origin, -50.f, Unused));
	EXPECT_FALSE(NavSys->GetRandomReachablePointInRadius(Origin, static_cast<float>(NaN), Unused));
	EXPECT_FALSE(NavSys->GetRandomReachablePointInRadius(FVector(NaN, 0, 0), 100.f, Unused));
	EXPECT_FALSE(NavSys->GetRandomReachablePointInRadius(Ground(7000, 0), 100.f, Unused));
}

// The arena with posts of null area all over it, which cut the ground into many polygons, a closed pen
// around (1000, 1000) whose inside is unreachable (a search for it opens every polygon outside) and a
// patch of the East side's area; with a Detour query of the test's own on the mesh, as large as the
// mesh's own.
class NavigationQueryOnPosts : public FNavigationTest
{
protected:
	void SetUp() override
	{
		FNavigationTest::SetUp();
		LoadArena();
		const TSubclassOf<UNavArea> Null = UNavArea_Null::StaticClass();
		for (double X = -1800; X <= 1800; X += 300)
			for (double Y = -1800; Y <= 1800; Y += 300)
				if (std::abs(X) > 400 || std::abs(Y) > 400) NavSys->AddAreaVolume(FTransform(FVector(X, Y, 0)), FVector(40, 40, 200), Null);
		NavSys->AddAreaVolume(FTransform(FVector(1000, 1300, 0)), FVector(360, 60, 200), Null);
		NavSys->AddAreaVolume(FTransform(FVector(1000, 700, 0)), FVector(360, 60, 200), Null);
		NavSys->AddAreaVolume(FTransform(FVector(1300, 1000, 0)), FVector(60, 360, 200), Null);
		NavSys->AddAreaVolume(FTransform(FVector(700, 1000, 0)), FVector(60, 360, 200), Null);
		NavSys->AddAreaVolume(FTransform(FVector(-1000, 1000, 0)), FVector(500, 500, 200), UNavigationTestArea_East::StaticClass());
		ASSERT_GT(NavSys->UpdateDirtyTiles(), 0);
		Mesh = NavSys->GetRecastNavMesh();
		ASSERT_TRUE(Mesh);
		Reference.reset(dtAllocNavMeshQuery());
		ASSERT_TRUE(Reference && dtStatusSucceed(Reference->init(Mesh->GetDetourNavMesh(), 16384)));
	}

	ARecastNavMesh* Mesh = nullptr;
	std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> Reference{nullptr, dtFreeNavMeshQuery};
};

TEST_F(NavigationQueryOnPosts, ProjectionFindsWhatDetoursNearestPolygonSearchFinds)
{
	ANavigationData* Data = NavSys->GetDefaultNavDataInstance();
	// Each point is asked with every filter in turn: the side's filter passes fewer polygons than the
	// default one and none in the East patch, and the default one passes more than the side's.
	const FSharedConstNavQueryFilter Default = Mesh->GetDefaultQueryFilter();
	const FSharedConstNavQueryFilter Filters[] = {
		Default, UNavigationQueryFilter::GetQueryFilter(Data, nullptr, UNavigationTestFilter_West::StaticClass()), Default};
	const FVector Extents[] = {FVector(50, 50, 250), FVector(400, 400, 250), FVector(80, 80, 250), FVector(5, 5, 40), FVector(1500, 1500, 600)};

	// The points: random ones above, on and below the ground, in and off the mesh, and every corner of
	// every polygon and the middle of every edge, where neighbours tie.
	TArray<FVector> Points;
	FRandomStream Random(17);
	for (int32 i = 0; i < 3000; ++i)
		Points.emplace_back(Random.FRandRange(-2300, 2300), Random.FRandRange(-2300, 2300), Random.FRandRange(-300, 300));
	const dtNavMesh* Detour = Mesh->GetDetourNavMesh();
	for (int32 TileIndex = 0; TileIndex < Detour->getMaxTiles(); ++TileIndex)
	{
		const dtMeshTile* Tile = Detour->getTile(TileIndex);
		if (!Tile || !Tile->header) continue;
		for (int32 PolyIndex = 0; PolyIndex < Tile->header->polyCount; ++PolyIndex)
		{
			const dtPoly& Poly = Tile->polys[PolyIndex];
			for (int32 j = 0; j < Poly.vertCount; ++j)
			{
				const FVector A = FNavigationMath::FromRecast(&Tile->verts[Poly.verts[j] * 3]);
				const FVector B = FNavigationMath::FromRecast(&Tile->verts[Poly.verts[(j + 1) % Poly.vertCount] * 3]);
				for (const double Height : {0.0, 60.0})
				{
					Points.push_back(A + FVector(0, 0, Height));
					Points.push_back((A + B) * 0.5 + FVector(0, 0, Height));
				}
			}
		}
	}

	int32 Found = 0, Missed = 0, AskedAgain = 0;
	for (const FVector& Point : Points)
		for (const FVector& Extent : Extents)
			for (const FSharedConstNavQueryFilter& Filter : Filters)
			{
				float Center[3], HalfExtents[3], Nearest[3];
				FNavigationMath::ToRecast(Point, Center);
				FNavigationMath::ToRecast(Extent, HalfExtents);
				dtPolyRef Ref = 0;
				ASSERT_TRUE(dtStatusSucceed(Reference->findNearestPoly(Center, HalfExtents, Filter->GetDetourFilter(), &Ref, Nearest)));
				const FVector Expected = FNavigationMath::FromRecast(Nearest);
				// A polygon reaching into the box with its nearest point outside it is no hit.
				const bool bHit = Ref != 0 && std::fabs(Expected.X - Point.X) <= Extent.X + 1.0 && std::fabs(Expected.Y - Point.Y) <= Extent.Y + 1.0 &&
					std::fabs(Expected.Z - Point.Z) <= Extent.Z + 1.0;
				FNavLocation Projected;
				ASSERT_EQ(Mesh->ProjectPoint(Point, Projected, Extent, Filter), bHit) << Point.ToString() << " " << Extent.ToString();
				if (!bHit)
				{
					++Missed;
					continue;
				}
				++Found;
				EXPECT_EQ(Projected.NodeRef, Ref) << Point.ToString() << " " << Extent.ToString();
				EXPECT_EQ(Projected.Location.X, Expected.X) << Point.ToString() << " " << Extent.ToString();
				EXPECT_EQ(Projected.Location.Y, Expected.Y) << Point.ToString() << " " << Extent.ToString();
				EXPECT_EQ(Projected.Location.Z, Expected.Z) << Point.ToString() << " " << Extent.ToString();

				// The point found and points near it (a mover's goal just projected, its feet on the same
				// polygon), asked at once with boxes of several sizes, are answered as Detour answers them:
				// on corners and edges as well, and within and beyond a climb of the ground.
				struct FAgain
				{
					FVector Offset;
					FVector Extent;
				};
				const FAgain Agains[] = {{FVector(0, 0, 0), FVector(50, 50, 250)}, {FVector(0, 0, 0), FVector(5, 5, 40)},
					{FVector(0, 0, 0), FVector(400, 400, 250)}, {FVector(3, -2, 0), FVector(50, 50, 250)}, {FVector(-7, 5, 30), FVector(50, 50, 250)},
					{FVector(12, 9, -45), FVector(5, 5, 40)}, {FVector(-1, 0, 70), FVector(50, 50, 250)}};
				for (const FAgain& Again : Agains)
				{
					const FVector Asked = Projected.Location + Again.Offset;
					float AgainCenter[3], AgainExtent[3], AgainNearest[3];
					FNavigationMath::ToRecast(Asked, AgainCenter);
					FNavigationMath::ToRecast(Again.Extent, AgainExtent);
					dtPolyRef AgainRef = 0;
					ASSERT_TRUE(dtStatusSucceed(Reference->findNearestPoly(AgainCenter, AgainExtent, Filter->GetDetourFilter(), &AgainRef, AgainNearest)));
					const FVector AgainExpected = FNavigationMath::FromRecast(AgainNearest);
					const bool bAgainHit = AgainRef != 0 && std::fabs(AgainExpected.X - Asked.X) <= Again.Extent.X + 1.0 &&
						std::fabs(AgainExpected.Y - Asked.Y) <= Again.Extent.Y + 1.0 && std::fabs(AgainExpected.Z - Asked.Z) <= Again.Extent.Z + 1.0;
					FNavLocation Reprojected;
					ASSERT_EQ(Mesh->ProjectPoint(Asked, Reprojected, Again.Extent, Filter), bAgainHit) << Asked.ToString() << " after " << Point.ToString();
					if (!bAgainHit) continue;
					++AskedAgain;
					EXPECT_EQ(Reprojected.NodeRef, AgainRef) << Asked.ToString() << " " << Again.Extent.ToString() << " after " << Point.ToString();
					EXPECT_EQ(Reprojected.Location.X, AgainExpected.X) << Asked.ToString() << " " << Again.Extent.ToString() << " after " << Point.ToString();
					EXPECT_EQ(Reprojected.Location.Y, AgainExpected.Y) << Asked.ToString() << " " << Again.Extent.ToString() << " after " << Point.ToString();
					EXPECT_EQ(Reprojected.Location.Z, AgainExpected.Z) << Asked.ToString() << " " << Again.Extent.ToString() << " after " << Point.ToString();
				}
			}
	EXPECT_GT(Found, 1000);
	EXPECT_GT(Missed, 1000);
	EXPECT_GT(AskedAgain, 3 * Found);
}

TEST_F(NavigationQueryOnPosts, PathSearchesOfAnySizeMatchDetoursOnAFullPool)
{
	const FSharedConstNavQueryFilter Filter = Mesh->GetDefaultQueryFilter();
	struct FCase
	{
		const char* Name;
		FVector Start, End;
	};
	const FCase Cases[] = {
		{"beside a post", Ground(-1650, -1650), Ground(-1350, -1650)},
		{"across the posts", Ground(-1650, -1650), Ground(1650, 1650)},
		{"around the block", Ground(-1650, 150), Ground(1650, -150)},
		{"into the pen", Ground(-1650, -1650), Ground(1000, 1000)},
		{"out of the pen", Ground(1000, 1000), Ground(-1650, -1650)},
	};
	int32 MostNodes = 0;
	for (const FCase& Case : Cases)
	{
		const FPathFindingResult Result = NavSys->FindPathSync(Query(NavSys, Case.Start, Case.End));
		ASSERT_TRUE(Result.IsSuccessful()) << Case.Name;

		float Extent[3], Start[3], End[3], StartPoint[3], EndPoint[3];
		FNavigationMath::ToRecast(Mesh->GetDefaultQueryExtent(), Extent);
		FNavigationMath::ToRecast(Case.Start, Start);
		FNavigationMath::ToRecast(Case.End, End);
		dtPolyRef StartRef = 0, EndRef = 0;
		ASSERT_TRUE(dtStatusSucceed(Reference->findNearestPoly(Start, Extent, Filter->GetDetourFilter(), &StartRef, StartPoint)) && StartRef);
		ASSERT_TRUE(dtStatusSucceed(Reference->findNearestPoly(End, Extent, Filter->GetDetourFilter(), &EndRef, EndPoint)) && EndRef);
		TArray<dtPolyRef> Polys(4096);
		int32 NumPolys = 0;
		const dtStatus Status = Reference->findPath(StartRef, EndRef, StartPoint, EndPoint, Filter->GetDetourFilter(), Polys.data(), &NumPolys, 4096);
		ASSERT_TRUE(dtStatusSucceed(Status)) << Case.Name;
		EXPECT_FALSE(dtStatusDetail(Status, DT_OUT_OF_NODES)) << Case.Name;
		if (StartRef != EndRef) MostNodes = std::max(MostNodes, Reference->getNodePool()->getNodeCount());
		const TArray<NavNodeRef> Corridor(Polys.begin(), Polys.begin() + NumPolys);
		EXPECT_EQ(Result.Path->GetPathCorridor(), Corridor) << Case.Name;
		EXPECT_EQ(Result.IsPartial(), Corridor.back() != EndRef) << Case.Name;
	}
	// The larger searches need more nodes than the short pool holds, so its fallback is what they met.
	EXPECT_GT(MostNodes, ARecastNavMesh::ShortSearchNodes);
}

TEST_F(NavigationQuery, SideAreaMakesOneFilterDetourWhileTheOtherCrosses)
{
	LoadArena();
	// A wall of West area from the south edge to y = 0, across the straight way from (-1500, -1000)
	// to (1500, -1000).
	const int32 Wall = NavSys->AddAreaVolume(FTransform(FVector(1000, -1000, 0)), FVector(60, 1000, 200),
		UNavigationTestArea_West::StaticClass());
	ASSERT_GT(Wall, 0);
	const int32 Rebuilt = NavSys->UpdateDirtyTiles();
	// Only the tiles under the wall (and the border the build reads around them) are rebuilt.
	EXPECT_GT(Rebuilt, 0);
	EXPECT_LE(Rebuilt, 6);
	const FBox WallBox(FVector(940, -2000, -200), FVector(1060, 0, 200));

	const FVector Start = Ground(-1500, -1000), End = Ground(1500, -1000);
	const FPathFindingResult West = NavSys->FindPathSync(Query(NavSys, Start, End, UNavigationTestFilter_West::StaticClass()));
	const FPathFindingResult East = NavSys->FindPathSync(Query(NavSys, Start, End, UNavigationTestFilter_East::StaticClass()));
	ASSERT_TRUE(West.IsSuccessful() && East.IsSuccessful());
	EXPECT_FALSE(West.IsPartial());
	EXPECT_FALSE(East.IsPartial());
	EXPECT_NEAR(West.Path->GetLength(), 3000.0, 20.0);
	EXPECT_TRUE(AnySegmentEnters(*West.Path, WallBox));
	EXPECT_FALSE(AnySegmentEnters(*East.Path, WallBox));
	EXPECT_GT(East.Path->GetLength(), West.Path->GetLength() + 500.0);

	// The meta filter picks by the querier's side; without a side it keeps out of both areas.
	ACharacter* WestUnit = SpawnWalker(-1500, -1000);
	WestUnit->Tags.push_back(FName("West"));
	ANavigationData* Data = NavSys->GetDefaultNavDataInstance();
	const TSubclassOf<UNavigationQueryFilter> Team = UNavigationTestFilter_Team::StaticClass();
	EXPECT_EQ(UNavigationQueryFilter::GetQueryFilter(Data, ControllerOf(WestUnit), Team)->GetFilterClass(), UNavigationTestFilter_West::StaticClass());
	EXPECT_EQ(UNavigationQueryFilter::GetQueryFilter(Data, nullptr, Team)->GetFilterClass(), UNavigationTestFilter_Team::StaticClass());
	FNavPathSharedPtr Neutral = UNavigationSystemV1::FindPathToLocationSynchronously(World, Start, End, nullptr, Team);
	ASSERT_TRUE(Neutral && Neutral->IsValid());
	EXPECT_FALSE(AnySegmentEnters(*Neutral, WallBox));
	FNavPathSharedPtr ForWest = UNavigationSystemV1::FindPathToLocationSynchronously(World, Start, End, WestUnit, Team);
	ASSERT_TRUE(ForWest && ForWest->IsValid());
	EXPECT_TRUE(AnySegmentEnters(*ForWest, WallBox));

	// A costly area is crossed only by filters that do not pay for it.
	ASSERT_TRUE(NavSys->UpdateAreaVolume(Wall, FTransform(FVector(1000, -1000, 0)), FVector(60, 1000, 200), UNavArea_Obstacle::StaticClass()));
	NavSys->UpdateDirtyTiles();
	const FPathFindingResult Costly = NavSys->FindPathSync(Query(NavSys, Start, End));
	ASSERT_TRUE(Costly.IsSuccessful());
	EXPECT_FALSE(AnySegmentEnters(*Costly.Path, WallBox));

	// Removed, the straight way is open to everyone again.
	ASSERT_TRUE(NavSys->RemoveAreaVolume(Wall));
	EXPECT_FALSE(NavSys->RemoveAreaVolume(Wall));
	NavSys->UpdateDirtyTiles();
	const FPathFindingResult Open = NavSys->FindPathSync(Query(NavSys, Start, End, UNavigationTestFilter_East::StaticClass()));
	ASSERT_TRUE(Open.IsSuccessful());
	EXPECT_NEAR(Open.Path->GetLength(), 3000.0, 20.0);
}

TEST_F(NavigationQuery, ModifierVolumesAndDynamicObstaclesFollowTheirMoves)
{
	LoadArena();
	FActorSpawnParameters Deferred;
	Deferred.bDeferConstruction = true;
	ANavModifierVolume* Volume = World->SpawnActor<ANavModifierVolume>(FVector(-1000, 1000, 0), FRotator::ZeroRotator, Deferred);
	ASSERT_TRUE(Volume);
	Volume->BoxExtent = FVector(150, 150, 200);
	Volume->AreaClassName = FName("NavArea_Null");
	Volume->FinishSpawning(FTransform(FVector(-1000, 1000, 0)));
	TickFrames(1);
	FNavLocation Probe;
	EXPECT_FALSE(NavSys->ProjectPointToNavigation(Ground(-1000, 1000), Probe, FVector(20, 20, 250)));
	EXPECT_GT(NavSys->GetLastRebuiltTileCount(), 0);

	// Moved: the old place opens, the new one closes.
	Volume->SetActorLocation(FVector(-1000, -1000, 0));
	TickFrames(1);
	EXPECT_TRUE(NavSys->ProjectPointToNavigation(Ground(-1000, 1000), Probe, FVector(20, 20, 250)));
	EXPECT_FALSE(NavSys->ProjectPointToNavigation(Ground(-1000, -1000), Probe, FVector(20, 20, 250)));
	Volume->Destroy();
	TickFrames(1);
	EXPECT_TRUE(NavSys->ProjectPointToNavigation(Ground(-1000, -1000), Probe, FVector(20, 20, 250)));

	// A box component on an ordinary actor marks its side's area while it affects navigation.
	ANavigationTestGoal* Holder = World->SpawnActor<ANavigationTestGoal>(FVector(1000, -1000, 0));
	UBoxComponent* Box = NewObject<UBoxComponent>(Holder, nullptr, FName("Wall"));
	Box->SetupAttachment(Holder->GetRootComponent());
	Box->InitBoxExtent(FVector(100, 60, 120));
	Box->RegisterComponent();
	NavSys->RegisterDynamicObstacle(Box, UNavigationTestArea_East::StaticClass());
	TickFrames(1);
	const FSharedConstNavQueryFilter WestFilter =
		UNavigationQueryFilter::GetQueryFilter(NavSys->GetDefaultNavDataInstance(), nullptr, UNavigationTestFilter_West::StaticClass());
	EXPECT_FALSE(NavSys->ProjectPointToNavigation(Ground(1000, -1000), Probe, FVector(20, 20, 250), nullptr, WestFilter));
	ASSERT_TRUE(NavSys->ProjectPointToNavigation(Ground(1000, -1000), Probe, FVector(20, 20, 250)));
	EXPECT_EQ(NavSys->GetRecastNavMesh()->GetAreaClassAt(Probe), UNavigationTestArea_East::StaticClass());
	Box->SetCanEverAffectNavigation(false);
	TickFrames(1);
	EXPECT_TRUE(NavSys->ProjectPointToNavigation(Ground(1000, -1000), Probe, FVector(20, 20, 250), nullptr, WestFilter));
}

TEST_F(NavigationQuery, SolidActorsSpawnedDuringPlayCutTheMeshUntilDestroyed)
{
	LoadArena();
	ANavigationTestGoal* Crate = World->SpawnActor<ANavigationTestGoal>(FVector(-1000, 1000, 100));
	UBoxComponent* Box = NewObject<UBoxComponent>(Crate, nullptr, FName("Body"));
	Box->SetupAttachment(Crate->GetRootComponent());
	Box->InitBoxExtent(FVector(150, 150, 100));
	Box->RegisterComponent();
	// Components added after the spawn are picked up by a full build.
	NavSys->Build();
	FNavLocation Probe;
	EXPECT_FALSE(NavSys->ProjectPointToNavigation(Ground(-1000, 1000), Probe, FVector(20, 20, 250)));
	Crate->Destroy();
	NavSys->UpdateDirtyTiles();
	EXPECT_TRUE(NavSys->ProjectPointToNavigation(Ground(-1000, 1000), Probe, FVector(20, 20, 250)));
	// Pawns walk on the mesh; they do not cut it.
	SpawnWalker(1000, 1000);
	NavSys->Build();
	EXPECT_TRUE(NavSys->ProjectPointToNavigation(Ground(1000, 1000), Probe, FVector(20, 20, 250)));
}

TEST_F(NavigationQuery, MapWithoutBoundsLogsOneErrorAndHasNoMesh)
{
	FTestLogSink Sink;
	ALandscape* Terrain = World->SpawnActor<ALandscape>(FVector::ZeroVector);
	FHeightField Field;
	Field.Origin = FVector(-1000, -1000, 0);
	Field.CellSize = 500;
	Field.Columns = Field.Rows = 5;
	Field.Heights.assign(25, 0.f);
	Terrain->SetHeightField(Field);
	World->SetMapName("L_NoBounds");
	World->BeginPlay();
	NavSys = UNavigationSystemV1::GetCurrent(World);
	ASSERT_TRUE(NavSys);
	NavSys->Build();
	EXPECT_EQ(Sink.Count("has no NavMeshBoundsVolume"), 1);
	EXPECT_FALSE(NavSys->GetDefaultNavDataInstance());
	FNavLocation Location;
	EXPECT_FALSE(NavSys->ProjectPointToNavigation(FVector::ZeroVector, Location));
	EXPECT_FALSE(NavSys->FindPathSync(FPathFindingQuery(nullptr, nullptr, FVector(-500, 0, 0), FVector(500, 0, 0))).IsSuccessful());
	EXPECT_FALSE(NavSys->GetRandomReachablePointInRadius(FVector::ZeroVector, 300.f, Location));

	// Bounds placed later and a rebuild give the world its mesh.
	FActorSpawnParameters Deferred;
	Deferred.bDeferConstruction = true;
	ANavMeshBoundsVolume* Bounds = World->SpawnActor<ANavMeshBoundsVolume>(FVector(0, 0, 0), FRotator::ZeroRotator, Deferred);
	Bounds->BoxExtent = FVector(1000, 1000, 500);
	Bounds->FinishSpawning(FTransform(FVector::ZeroVector));
	NavSys->Build();
	EXPECT_TRUE(NavSys->ProjectPointToNavigation(FVector::ZeroVector, Location));
}

TEST(NavigationSystem, IsNotMadeForClientWorlds)
{
	UWorld* Client = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("NavigationClientWorld"), NM_Client);
	EXPECT_FALSE(UNavigationSystemV1::GetCurrent(Client));
	Client->DestroyWorld();
	UWorld* Server = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("NavigationServerWorld"), NM_DedicatedServer);
	EXPECT_TRUE(UNavigationSystemV1::GetCurrent(Server));
	Server->DestroyWorld();
}

// The full build spreads its tiles over several threads: every tile it builds is counted, once.
TEST(NavigationGenerator, AFullBuildCountsEveryTileOnce)
{
	FRecastNavMeshGenerator Generator(FRecastBuildSettings(), 1);
	Generator.SetBounds({FBox(FVector(0, 0, -500), FVector(40000, 40000, 500))});
	FDetourNavMeshPtr Mesh;
	for (int32 Build = 1; Build <= 3; ++Build)
	{
		ASSERT_TRUE(Generator.BuildAll(Mesh));
		EXPECT_EQ(Generator.GetTotalBuiltTileCount(), Build * static_cast<int64>(Generator.GetNumTilesX()) * Generator.GetNumTilesY());
	}
}

// Bounds far wider than the tiles refuse the build with one error at once: the tile count is never
// overflowed into a small number, a loop without end or a giant allocation.
TEST(NavigationGenerator, BoundsNeedingTooManyTilesAreRefusedAtOnce)
{
	const FRecastBuildSettings Settings; // tiles of 64 x 20 = 1280 units
	struct FCase
	{
		const char* What;
		double Width;
		bool bBuilds;
	};
	const FCase Cases[] = {
		{"a lane map", 16000, true},
		{"64 x 64 tiles, the most", 64 * 1280, true},
		{"one tile more across", 64 * 1280 + 1, false},
		{"2^16 x 2^16 tiles: their count wraps to 0 in 32 bits", 83886080, false},
		{"1e8: the count overflows", 1e8, false},
		{"1e300", 1e300, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		FTestLogSink Sink;
		FRecastNavMeshGenerator Generator(Settings, 1);
		Generator.SetBounds({FBox(FVector(0, 0, -500), FVector(Case.Width, Case.Width, 500))});
		FDetourNavMeshPtr Mesh;
		const bool bBuilt = Case.bBuilds ? true : Generator.BuildAll(Mesh);
		EXPECT_EQ(Generator.GetNumTilesX() > 0, Case.bBuilds);
		if (Case.bBuilds) continue;
		EXPECT_FALSE(bBuilt);
		EXPECT_FALSE(Mesh);
		EXPECT_EQ(Sink.Count("more than 4096; nothing is built"), 1);
		// A change marked far away is no tile of an empty grid.
		Generator.MarkDirty(FBox(FVector(-1e300, -1e300, 0), FVector(1e300, 1e300, 1)));
		EXPECT_FALSE(Generator.HasDirtyTiles());
	}
}
