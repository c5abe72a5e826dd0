// What the crowd's steering relies on of the navigation library's path corridor: shortening a corridor of
// one polygon by line of sight leaves it as it is, so the crowd skips that ray; and its own move of the
// corridor to feet on the first polygon ends exactly where the library's surface walk ends.
#include "Engine/Navigation/NavigationTestWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Navigation/CrowdCorridor.h"
#include "Engine/Navigation/RecastNavMesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourPathCorridor.h>

#include <cstring>

using NavigationCrowdCorridor = FNavigationTest;

TEST_F(NavigationCrowdCorridor, OnePolygonCorridorIsNeverShortened)
{
	LoadArena();
	const dtNavMesh* Mesh = NavSys->GetRecastNavMesh()->GetDetourNavMesh();
	ASSERT_NE(Mesh, nullptr);
	dtNavMeshQuery* Query = dtAllocNavMeshQuery();
	ASSERT_TRUE(dtStatusSucceed(Query->init(Mesh, 512)));
	dtQueryFilter Filter;
	dtPathCorridor Corridor;
	ASSERT_TRUE(Corridor.init(64));
	FRandomStream Random(3301);
	int32 Tried = 0;
	for (int32 Round = 0; Round < 2000; ++Round)
	{
		// Anywhere on the arena, toward anywhere: along the block's walls and across them.
		const float Centre[3] = {Random.FRandRange(-2000.f, 2000.f), 0.f, Random.FRandRange(-2000.f, 2000.f)};
		const float Extent[3] = {200.f, 250.f, 200.f};
		float Pos[3];
		dtPolyRef Ref = 0;
		if (dtStatusFailed(Query->findNearestPoly(Centre, Extent, &Filter, &Ref, Pos)) || Ref == 0) continue;
		Corridor.reset(Ref, Pos);
		const float Next[3] = {Pos[0] + Random.FRandRange(-3000.f, 3000.f), Pos[1], Pos[2] + Random.FRandRange(-3000.f, 3000.f)};
		Corridor.optimizePathVisibility(Next, Random.FRandRange(10.f, 3000.f), Query, &Filter);
		ASSERT_EQ(Corridor.getPathCount(), 1) << "round " << Round;
		EXPECT_EQ(Corridor.getFirstPoly(), Ref);
		EXPECT_EQ(std::memcmp(Corridor.getPos(), Pos, sizeof(Pos)), 0);
		++Tried;
	}
	EXPECT_GT(Tried, 1000);
	dtFreeNavMeshQuery(Query);
}

TEST_F(NavigationCrowdCorridor, MovingOnTheFirstPolygonIsTheSurfaceWalk)
{
	LoadArena();
	dtNavMeshQuery* Query = dtAllocNavMeshQuery();
	ASSERT_TRUE(dtStatusSucceed(Query->init(NavSys->GetRecastNavMesh()->GetDetourNavMesh(), 2048)));
	dtQueryFilter Filter;
	dtPathCorridor Ours, Library;
	ASSERT_TRUE(Ours.init(256) && Library.init(256));
	TArray<dtPolyRef> Path(256);
	FRandomStream Random(5519);
	auto RandomPoint = [&](float* Out, dtPolyRef& Ref) {
		const float Centre[3] = {Random.FRandRange(-2000.f, 2000.f), 0.f, Random.FRandRange(-2000.f, 2000.f)};
		const float Extent[3] = {200.f, 250.f, 200.f};
		return dtStatusSucceed(Query->findNearestPoly(Centre, Extent, &Filter, &Ref, Out)) && Ref != 0;
	};
	int32 Moved = 0, Fast = 0;
	for (int32 Round = 0; Round < 3000; ++Round)
	{
		// Corridors of one polygon and of many, feet a step away (mostly on the first polygon) or far off it.
		float Start[3], End[3];
		dtPolyRef StartRef = 0, EndRef = 0;
		if (!RandomPoint(Start, StartRef) || !RandomPoint(End, EndRef)) continue;
		int32 NumPolys = 0;
		Query->findPath(StartRef, EndRef, Start, End, &Filter, Path.data(), &NumPolys, 256);
		if (NumPolys <= 0) continue;
		for (dtPathCorridor* Corridor : {&Ours, &Library})
		{
			Corridor->reset(StartRef, Start);
			Corridor->setCorridor(End, Path.data(), NumPolys);
		}
		const float Step = Random.RandBool(0.8f) ? 60.f : 800.f;
		const float Feet[3] = {Start[0] + Random.FRandRange(-Step, Step), Start[1] + Random.FRandRange(-20.f, 20.f), Start[2] + Random.FRandRange(-Step, Step)};
		const bool bFast = CrowdCorridor::MoveWithinFirstPolygon(Ours, Feet, *Query, &Filter);
		const bool bOursMoved = bFast || Ours.movePosition(Feet, Query, &Filter);
		const bool bLibraryMoved = Library.movePosition(Feet, Query, &Filter);
		ASSERT_EQ(bOursMoved, bLibraryMoved) << "round " << Round;
		ASSERT_EQ(std::memcmp(Ours.getPos(), Library.getPos(), sizeof(float) * 3), 0) << "round " << Round;
		ASSERT_EQ(std::memcmp(Ours.getTarget(), Library.getTarget(), sizeof(float) * 3), 0) << "round " << Round;
		ASSERT_EQ(TArray<dtPolyRef>(Ours.getPath(), Ours.getPath() + Ours.getPathCount()),
			TArray<dtPolyRef>(Library.getPath(), Library.getPath() + Library.getPathCount()))
			<< "round " << Round;
		Moved += bLibraryMoved;
		Fast += bFast;
	}
	// Most moves stay on the first polygon, and the rest go through the library's walk.
	EXPECT_GT(Fast, 1000);
	EXPECT_GT(Moved - Fast, 100);
	dtFreeNavMeshQuery(Query);
}
