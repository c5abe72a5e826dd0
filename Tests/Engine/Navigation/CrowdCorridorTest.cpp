// What the crowd's steering relies on of the navigation library's path corridor: shortening a corridor of
// one polygon by line of sight leaves it as it is, so the crowd skips that ray.
#include "Engine/Navigation/NavigationTestWorld.h"

#include "Engine/Core/RandomStream.h"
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
