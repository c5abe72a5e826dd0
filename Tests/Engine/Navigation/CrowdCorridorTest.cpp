// What the crowd's steering relies on of the navigation library's path corridor: shortening a corridor of
// one polygon by line of sight leaves it as it is, so the crowd skips that ray, and so does a ray leaving
// the first of two polygons into the second, or running along a straight sight of the target; its own
// move of the corridor to feet on the first polygon ends exactly where the library's surface walk ends;
// and its own corners (also from a corridor's kept portals), the points of a path search along the same
// polygons, and its plan distance to a segment are the library's, to the bit.
#include "Engine/Navigation/NavigationTestWorld.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Navigation/CrowdCorridor.h"
#include "Engine/Navigation/NavigationTypes.h"
#include "Engine/Navigation/RecastNavMesh.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

using NavigationCrowdCorridor = FNavigationTest;

namespace
{
	// The path between two random points of the mesh, into Path; its length, or 0 when there is none.
	int32 FindRandomPath(const dtNavMeshQuery& Query, const dtQueryFilter& Filter, const std::function<bool(float*, dtPolyRef&)>& RandomPoint, float* Start,
		float* End, TArray<dtPolyRef>& Path)
	{
		dtPolyRef StartRef = 0, EndRef = 0;
		if (!RandomPoint(Start, StartRef) || !RandomPoint(End, EndRef)) return 0;
		int32 NumPolys = 0;
		Query.findPath(StartRef, EndRef, Start, End, &Filter, Path.data(), &NumPolys, static_cast<int32>(Path.size()));
		return std::max(NumPolys, 0);
	}
}

// A mesh, a query on it and seeded corridors to hold the crowd's own corridor work against the library's.
class FNavigationCrowdCorridorMesh : public FNavigationTest
{
protected:
	void SetUp() override;
	void TearDown() override;
	bool RandomPoint(float* Out, dtPolyRef& Ref);
	// A point of the mesh near a random place up to Reach from Near along either axis.
	bool RandomPointNear(const float* Near, float Reach, float* Out, dtPolyRef& Ref);
	// A point of the polygon where the funnel meets ties: a corner, on an edge, or somewhere inside.
	void PointOf(dtPolyRef Ref, float* Out);
	const dtLink* LinkBetween(dtPolyRef From, dtPolyRef To) const;
	bool PointInPolygon(dtPolyRef Ref, const float* Point) const;
	// Where a line-of-sight shortening of the corridor is aimed: toward the corner the crowd would aim at,
	// or a point of one of its polygons; returns the ray's range: the crowd's, any, or just past the point
	// (where rays reach their end and merges happen).
	float AimShortcut(dtPathCorridor& Corridor, float* Next);

	const dtNavMesh* Mesh = nullptr;
	std::optional<CrowdCorridor::FMeshPolys> MeshPolys;
	dtNavMeshQuery* Query = dtAllocNavMeshQuery();
	dtQueryFilter Filter;
	FRandomStream Random{7207};
	TArray<AActor*> Crates;
	// Where the mesh's tiles lie.
	float Min[3] = {1e30f, 1e30f, 1e30f}, Max[3] = {-1e30f, -1e30f, -1e30f};
};
using NavigationCrowdCorridorMesh = FNavigationCrowdCorridorMesh;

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
	// Kept from round to round, as an agent keeps it from step to step.
	CrowdCorridor::FLevelCheck Level;
	for (int32 Round = 0; Round < 3000; ++Round)
	{
		// Corridors of one polygon and of many, feet a step away (mostly on the first polygon) or far off it.
		float Start[3], End[3];
		const int32 NumPolys = FindRandomPath(*Query, Filter, RandomPoint, Start, End, Path);
		if (NumPolys <= 0) continue;
		const dtPolyRef StartRef = Path[0];
		for (dtPathCorridor* Corridor : {&Ours, &Library})
		{
			Corridor->reset(StartRef, Start);
			Corridor->setCorridor(End, Path.data(), NumPolys);
		}
		// Two steps from the start, the second mostly on the polygon the first ended on; every other round
		// with the level check kept.
		for (int32 Walk = 0; Walk < 2; ++Walk)
		{
			const float* From = Library.getPos();
			const float Step = Random.RandBool(0.8f) ? 60.f : 800.f;
			const float Feet[3] = {From[0] + Random.FRandRange(-Step, Step), From[1] + Random.FRandRange(-20.f, 20.f), From[2] + Random.FRandRange(-Step, Step)};
			const bool bFast = CrowdCorridor::MoveWithinFirstPolygon(Ours, Feet, *Query, &Filter, nullptr, Round % 2 ? &Level : nullptr);
			const bool bOursMoved = bFast || Ours.movePosition(Feet, Query, &Filter);
			const bool bLibraryMoved = Library.movePosition(Feet, Query, &Filter);
			ASSERT_EQ(bOursMoved, bLibraryMoved) << "round " << Round << ", step " << Walk;
			ASSERT_EQ(std::memcmp(Ours.getPos(), Library.getPos(), sizeof(float) * 3), 0) << "round " << Round << ", step " << Walk;
			ASSERT_EQ(std::memcmp(Ours.getTarget(), Library.getTarget(), sizeof(float) * 3), 0) << "round " << Round << ", step " << Walk;
			ASSERT_EQ(TArray<dtPolyRef>(Ours.getPath(), Ours.getPath() + Ours.getPathCount()),
				TArray<dtPolyRef>(Library.getPath(), Library.getPath() + Library.getPathCount()))
				<< "round " << Round << ", step " << Walk;
			Moved += bLibraryMoved;
			Fast += bFast;
		}
	}
	// Most moves stay on the first polygon, and the rest go through the library's walk.
	EXPECT_GT(Fast, 1000);
	EXPECT_GT(Moved - Fast, 100);
	dtFreeNavMeshQuery(Query);
}

// The arena with crates set at angles: many polygons, edges at all angles, tile borders crossed by crates.
void FNavigationCrowdCorridorMesh::SetUp()
{
	FNavigationTest::SetUp();
	LoadArena();
	FRandomStream Random(4409);
	for (int32 i = 0; i < 30; ++i)
	{
		ANavigationTestGoal* Crate = World->SpawnActor<ANavigationTestGoal>(
			FVector(Random.FRandRange(-1800.0, 1800.0), Random.FRandRange(-1800.0, 1800.0), 100), FRotator(0, Random.FRandRange(0.0, 90.0), 0));
		UBoxComponent* Box = NewObject<UBoxComponent>(Crate, nullptr, FName("Body"));
		Box->SetupAttachment(Crate->GetRootComponent());
		Box->InitBoxExtent(FVector(Random.FRandRange(60.0, 250.0), Random.FRandRange(60.0, 250.0), 100));
		Box->RegisterComponent();
		Crates.push_back(Crate);
	}
	NavSys->Build();
	Mesh = NavSys->GetRecastNavMesh()->GetDetourNavMesh();
	ASSERT_NE(Mesh, nullptr);
	MeshPolys.emplace(*Mesh);
	ASSERT_TRUE(dtStatusSucceed(Query->init(Mesh, 2048)));
	for (int32 i = 0; i < Mesh->getMaxTiles(); ++i)
	{
		const dtMeshTile* Tile = Mesh->getTile(i);
		if (!Tile || !Tile->header) continue;
		dtVmin(Min, Tile->header->bmin);
		dtVmax(Max, Tile->header->bmax);
	}
}

void FNavigationCrowdCorridorMesh::TearDown()
{
	dtFreeNavMeshQuery(Query);
	FNavigationTest::TearDown();
}

bool FNavigationCrowdCorridorMesh::RandomPoint(float* Out, dtPolyRef& Ref)
{
	const float Centre[3] = {Random.FRandRange(Min[0], Max[0]), 0.f, Random.FRandRange(Min[2], Max[2])};
	const float Extent[3] = {200.f, 250.f, 200.f};
	return dtStatusSucceed(Query->findNearestPoly(Centre, Extent, &Filter, &Ref, Out)) && Ref != 0;
}

bool FNavigationCrowdCorridorMesh::RandomPointNear(const float* Near, float Reach, float* Out, dtPolyRef& Ref)
{
	const float Centre[3] = {Near[0] + Random.FRandRange(-Reach, Reach), Near[1], Near[2] + Random.FRandRange(-Reach, Reach)};
	const float Extent[3] = {200.f, 250.f, 200.f};
	return dtStatusSucceed(Query->findNearestPoly(Centre, Extent, &Filter, &Ref, Out)) && Ref != 0;
}

void FNavigationCrowdCorridorMesh::PointOf(dtPolyRef Ref, float* Out)
{
	const dtMeshTile* Tile = nullptr;
	const dtPoly* Poly = nullptr;
	Mesh->getTileAndPolyByRefUnsafe(Ref, &Tile, &Poly);
	const int32 A = Random.RandRange(0, Poly->vertCount - 1);
	const float* VA = &Tile->verts[Poly->verts[A] * 3];
	const float* VB = &Tile->verts[Poly->verts[(A + 1) % Poly->vertCount] * 3];
	switch (Random.RandRange(0, 2))
	{
	case 0: dtVcopy(Out, VA); break;
	case 1: dtVlerp(Out, VA, VB, Random.RandBool(0.5f) ? 0.5f : Random.FRand()); break;
	default:
	{
		float Centre[3] = {0, 0, 0};
		for (int32 i = 0; i < Poly->vertCount; ++i) dtVadd(Centre, Centre, &Tile->verts[Poly->verts[i] * 3]);
		dtVscale(Centre, Centre, 1.f / Poly->vertCount);
		dtVlerp(Out, Centre, VA, Random.FRand());
	}
	}
}

const dtLink* FNavigationCrowdCorridorMesh::LinkBetween(dtPolyRef From, dtPolyRef To) const
{
	const dtMeshTile* Tile = nullptr;
	const dtPoly* Poly = nullptr;
	Mesh->getTileAndPolyByRefUnsafe(From, &Tile, &Poly);
	for (unsigned int i = Poly->firstLink; i != DT_NULL_LINK; i = Tile->links[i].next)
		if (Tile->links[i].ref == To) return &Tile->links[i];
	return nullptr;
}

bool FNavigationCrowdCorridorMesh::PointInPolygon(dtPolyRef Ref, const float* Point) const
{
	const dtMeshTile* Tile = nullptr;
	const dtPoly* Poly = nullptr;
	if (dtStatusFailed(Mesh->getTileAndPolyByRef(Ref, &Tile, &Poly))) return false;
	float Verts[DT_VERTS_PER_POLYGON * 3];
	for (int32 i = 0; i < Poly->vertCount; ++i) dtVcopy(&Verts[i * 3], &Tile->verts[Poly->verts[i] * 3]);
	return dtPointInPolygon(Point, Verts, Poly->vertCount);
}

float FNavigationCrowdCorridorMesh::AimShortcut(dtPathCorridor& Corridor, float* Next)
{
	float Corners[4 * 3];
	unsigned char Flags[4];
	dtPolyRef Refs[4];
	const int32 NumCorners = Corridor.findCorners(Corners, Flags, Refs, 4, Query, &Filter);
	if (NumCorners > 0 && Random.RandBool(0.7f))
		dtVcopy(Next, &Corners[std::min(1, NumCorners - 1) * 3]);
	else
		PointOf(Corridor.getPath()[Random.RandRange(0, Corridor.getPathCount() - 1)], Next);
	if (Random.RandBool(0.4f)) return 1000.f;
	return Random.RandBool(0.5f) ? Random.FRandRange(1.f, 3000.f) : dtVdist2D(Corridor.getPos(), Next) * Random.FRandRange(1.f, 1.3f);
}

TEST_F(NavigationCrowdCorridorMesh, PolygonsAreFoundAsTheMeshFindsThem)
{
	// Polygons of the mesh, and references with a stale salt, a tile or polygon index past the end, none,
	// or any bits at all.
	int32 Found = 0, Refused = 0;
	for (int32 Round = 0; Round < 4000; ++Round)
	{
		float Point[3];
		dtPolyRef Ref = 0;
		if (!RandomPoint(Point, Ref)) continue;
		unsigned int Salt, TileIndex, PolyIndex;
		Mesh->decodePolyId(Ref, Salt, TileIndex, PolyIndex);
		switch (Random.RandRange(0, 5))
		{
		case 0: Ref = Mesh->encodePolyId(Salt + static_cast<unsigned int>(Random.RandRange(1, 3)), TileIndex, PolyIndex); break;
		case 1: Ref = Mesh->encodePolyId(Salt, static_cast<unsigned int>(Mesh->getMaxTiles() + Random.RandRange(0, 3)), PolyIndex); break;
		case 2: Ref = Mesh->encodePolyId(Salt, TileIndex, PolyIndex + static_cast<unsigned int>(Random.RandRange(0, 300))); break;
		case 3: Ref = Random.RandBool(0.1f) ? 0 : static_cast<dtPolyRef>(Random.RandRange(0, 0x7fffffff)) * 2u + (Random.RandBool(0.5f) ? 1u : 0u); break;
		default: break;
		}
		const dtMeshTile* Tile = nullptr;
		const dtPoly* Poly = nullptr;
		const bool bExpected = dtStatusSucceed(Mesh->getTileAndPolyByRef(Ref, &Tile, &Poly));
		CrowdCorridor::FPolyOnMesh Ours{nullptr, nullptr};
		ASSERT_EQ(MeshPolys->LookUp(Ref, Ours), bExpected) << "round " << Round << " ref " << Ref;
		if (!bExpected)
		{
			++Refused;
			continue;
		}
		++Found;
		ASSERT_EQ(Ours.Tile, Tile) << "round " << Round;
		ASSERT_EQ(Ours.Poly, Poly) << "round " << Round;
		// A valid reference, as a link holds it, is found unchecked where the checked look-up finds it.
		const CrowdCorridor::FPolyOnMesh Linked = MeshPolys->Linked(Ref);
		ASSERT_EQ(Linked.Tile, Tile) << "round " << Round;
		ASSERT_EQ(Linked.Poly, Poly) << "round " << Round;
	}
	EXPECT_GT(Found, 1000);
	EXPECT_GT(Refused, 1000);
}

TEST_F(NavigationCrowdCorridorMesh, CornersAreTheLibrarys)
{
	dtPathCorridor Corridor;
	ASSERT_TRUE(Corridor.init(256));
	TArray<dtPolyRef> Path(256);
	int32 Compared = 0, Ours = 0, OnPortal = 0, Valid = 0, StraightPaths = 0, Filled = 0;
	CrowdCorridor::FEndCheck EndCheck;
	for (int32 Round = 0; Round < 10000; ++Round)
	{
		float Start[3], End[3];
		int32 NumPolys = FindRandomPath(*Query, Filter, [this](float* Out, dtPolyRef& Ref) { return RandomPoint(Out, Ref); }, Start, End, Path);
		if (NumPolys <= 0) continue;
		// Corridors cut short (the target then lies off their last polygon), broken ones (two polygons
		// swapped: no portal between them), positions and targets on corners and edges, off the polygon,
		// at each other.
		if (Random.RandBool(0.3f)) NumPolys = Random.RandRange(1, NumPolys);
		if (NumPolys > 2 && Random.RandBool(0.05f)) std::swap(Path[1], Path[2]);
		// A polygon of a tile built again since (its salt moved on): the validity check fails on it.
		if (Random.RandBool(0.05f))
		{
			dtPolyRef& Stale = Path[static_cast<size_t>(Random.RandRange(0, NumPolys - 1))];
			unsigned int Salt, TileIndex, PolyIndex;
			Mesh->decodePolyId(Stale, Salt, TileIndex, PolyIndex);
			Stale = Mesh->encodePolyId(Salt + 1, TileIndex, PolyIndex);
		}
		if (Random.RandBool(0.4f)) PointOf(Path[0], Start);
		if (Random.RandBool(0.1f)) Start[0] += Random.FRandRange(-300.f, 300.f);
		if (Random.RandBool(0.4f)) PointOf(Path[static_cast<size_t>(NumPolys - 1)], End);
		if (Random.RandBool(0.05f)) dtVcopy(End, Start);
		const dtLink* First = NumPolys > 1 ? LinkBetween(Path[0], Path[1]) : nullptr;
		if (First && Random.RandBool(0.2f))
		{
			// On the edge the first polygon shares with the second, at its end or anywhere along it.
			const dtMeshTile* Tile = nullptr;
			const dtPoly* Poly = nullptr;
			Mesh->getTileAndPolyByRefUnsafe(Path[0], &Tile, &Poly);
			dtVlerp(Start, &Tile->verts[Poly->verts[First->edge] * 3], &Tile->verts[Poly->verts[(First->edge + 1) % Poly->vertCount] * 3],
				Random.RandBool(0.5f) ? 0.f : Random.FRand());
			++OnPortal;
		}
		Corridor.reset(Path[0], Start);
		Corridor.setCorridor(End, Path.data(), NumPolys);
		const int32 MaxCorners = Random.RandRange(1, 6);
		float Verts[2][6 * 3] = {};
		unsigned char Flags[2][6] = {};
		dtPolyRef Refs[2][6] = {};
		// With the polygons from the validity check and without, and with the start known to be inside
		// where the crossing test says so.
		CrowdCorridor::FCorridorPolys Polys;
		dtQueryFilter ByFlags;
		ByFlags.setIncludeFlags(static_cast<unsigned short>(Random.RandRange(0, 0xffff)));
		ByFlags.setExcludeFlags(static_cast<unsigned short>(Random.RandBool(0.8f) ? 0 : Random.RandRange(0, 0xffff)));
		const int32 LookAhead = Random.RandRange(1, 12);
		const bool bValid = CrowdCorridor::IsValid(Corridor, LookAhead, *MeshPolys, ByFlags, Polys);
		ASSERT_EQ(bValid, Corridor.isValid(LookAhead, Query, &ByFlags)) << "round " << Round;
		Valid += bValid;
		const bool bStartInside = Random.RandBool(0.5f) && PointInPolygon(Path[0], Corridor.getPos());
		const int32 Expected = Corridor.findCorners(Verts[1], Flags[1], Refs[1], MaxCorners, Query, &Filter);
		++Compared;
		// The path search's points along the same polygons: the funnel without the corridor's dropping of
		// points at its position, into lists short enough to fill or not.
		{
			constexpr int32 MaxPoints = 12;
			const int32 Room = Random.RandRange(1, MaxPoints);
			float PathVerts[2][MaxPoints * 3] = {};
			unsigned char PathFlags[2][MaxPoints] = {};
			dtPolyRef PathRefs[2][MaxPoints] = {};
			int32 LibraryCount = 0;
			const dtStatus Status = Query->findStraightPath(Corridor.getPos(), Corridor.getTarget(), Corridor.getPath(), Corridor.getPathCount(),
				PathVerts[1], PathFlags[1], PathRefs[1], &LibraryCount, Room);
			const int32 Count = CrowdCorridor::FindStraightPath(Corridor.getPath(), Corridor.getPathCount(), Corridor.getPos(), Corridor.getTarget(),
				*MeshPolys, Query, nullptr, false, nullptr, 0, PathVerts[0], PathFlags[0], PathRefs[0], Room);
			StraightPaths += Count >= 0;
			if (Count >= 0)
			{
				ASSERT_TRUE(dtStatusSucceed(Status)) << "round " << Round;
				ASSERT_EQ(Count, LibraryCount) << "round " << Round;
				Filled += Count == Room;
				for (int32 i = 0; i < Count; ++i)
				{
					ASSERT_EQ(std::memcmp(&PathVerts[0][i * 3], &PathVerts[1][i * 3], sizeof(float) * 3), 0) << "round " << Round << " point " << i;
					ASSERT_EQ(PathFlags[0][i], PathFlags[1][i]) << "round " << Round << " point " << i;
					ASSERT_EQ(PathRefs[0][i], PathRefs[1][i]) << "round " << Round << " point " << i;
				}
			}
		}
		// Twice: the second time the target's check kept from an earlier round or the first time is used.
		for (int32 Pass = 0; Pass < 2; ++Pass)
		{
			const int32 Found = CrowdCorridor::FindCorners(Corridor, *MeshPolys, Query, bValid && Random.RandBool(0.7f) ? &Polys : nullptr, bStartInside,
				Random.RandBool(0.8f) ? &EndCheck : nullptr, 1, Verts[0], Flags[0], Refs[0], MaxCorners);
			if (Found < 0) break;
			Ours += Pass == 0;
			ASSERT_EQ(Found, Expected) << "round " << Round;
			for (int32 i = 0; i < Found; ++i)
			{
				ASSERT_EQ(std::memcmp(&Verts[0][i * 3], &Verts[1][i * 3], sizeof(float) * 3), 0) << "round " << Round << " corner " << i;
				ASSERT_EQ(Flags[0][i], Flags[1][i]) << "round " << Round << " corner " << i;
				ASSERT_EQ(Refs[0][i], Refs[1][i]) << "round " << Round << " corner " << i;
			}
		}
	}
	// Broken corridors are left to the library; everything else is found here.
	EXPECT_GT(Compared, 4000);
	EXPECT_GT(Ours, Compared * 9 / 10);
	EXPECT_LT(Ours, Compared);
	EXPECT_GT(OnPortal, 500);
	EXPECT_GT(Valid, Compared / 4);
	EXPECT_LT(Valid, Compared * 3 / 4);
	EXPECT_GT(StraightPaths, Compared * 9 / 10);
	EXPECT_GT(Filled, 300);
}

TEST_F(NavigationCrowdCorridorMesh, KeptCorridorsCornersAreTheLibrarys)
{
	dtPathCorridor Corridor;
	ASSERT_TRUE(Corridor.init(256));
	TArray<dtPolyRef> Path(256);
	constexpr uint64 MeshChange = 1;
	int32 Kept = 0, Refused = 0, Compared = 0, Turns = 0, InSight = 0;
	for (int32 Round = 0; Round < 4000; ++Round)
	{
		// Short corridors (one too long to keep among them), some broken or with a polygon the filter does
		// not pass, toward targets on the last polygon and off it.
		float Start[3], End[3];
		int32 NumPolys = FindRandomPath(*Query, Filter, [this](float* Out, dtPolyRef& Ref) { return RandomPoint(Out, Ref); }, Start, End, Path);
		if (NumPolys <= 0) continue;
		NumPolys = Random.RandRange(1, std::min(NumPolys, CrowdCorridor::FCornerKeep::MaxPolys + 1));
		if (NumPolys > 2 && Random.RandBool(0.05f)) std::swap(Path[1], Path[2]);
		if (Random.RandBool(0.5f)) PointOf(Path[static_cast<size_t>(NumPolys - 1)], End);
		dtQueryFilter ByFlags;
		if (Random.RandBool(0.1f)) ByFlags.setExcludeFlags(static_cast<unsigned short>(Random.RandRange(1, 0xffff)));
		Corridor.reset(Path[0], Start);
		Corridor.setCorridor(End, Path.data(), NumPolys);
		float Verts[2][4 * 3] = {};
		unsigned char Flags[2][4] = {};
		dtPolyRef Refs[2][4] = {};
		CrowdCorridor::FCornerKeep Keep;
		const int32 Found = CrowdCorridor::FindCorners(
			Corridor, *MeshPolys, Query, nullptr, false, nullptr, MeshChange, Verts[0], Flags[0], Refs[0], 4, &Keep, &ByFlags);
		// Kept exactly where the search was done here over a corridor short enough that the validity check passes.
		const bool bKeepable = Found >= 0 && NumPolys <= CrowdCorridor::FCornerKeep::MaxPolys && Corridor.isValid(NumPolys, Query, &ByFlags);
		ASSERT_EQ(CrowdCorridor::HoldsCorridor(Keep, Corridor, ByFlags, MeshChange), bKeepable) << "round " << Round;
		if (!bKeepable)
		{
			++Refused;
			continue;
		}
		++Kept;
		// Not held for another mesh, other flags, another target or other polygons.
		dtQueryFilter Other;
		Other.setIncludeFlags(static_cast<unsigned short>(ByFlags.getIncludeFlags() ^ 1));
		EXPECT_FALSE(CrowdCorridor::HoldsCorridor(Keep, Corridor, ByFlags, MeshChange + 1));
		EXPECT_FALSE(CrowdCorridor::HoldsCorridor(Keep, Corridor, Other, MeshChange));
		// The same polygons from other places: on the first polygon (its corners and edges, the first
		// portal), near it or well off it, about where the end was last seen in straight sight (within the
		// sight's reach and past it), with the start known to be inside where it is.
		for (int32 Move = 0; Move < 10; ++Move)
		{
			float From[3];
			PointOf(Path[0], From);
			if (Random.RandBool(0.3f)) dtVlerp(From, Start, From, Random.FRand());
			if (Keep.SightReachSqr > 0.f && Random.RandBool(0.5f))
			{
				const float Angle = Random.FRandRange(0.f, 6.2831853f);
				const float Reach = std::sqrt(Keep.SightReachSqr) * Random.FRandRange(0.f, 1.5f);
				From[0] = Keep.SightFrom[0] + Reach * std::cos(Angle);
				From[2] = Keep.SightFrom[2] + Reach * std::sin(Angle);
			}
			if (Random.RandBool(0.15f)) From[0] += Random.FRandRange(-300.f, 300.f);
			Corridor.reset(Path[0], From);
			Corridor.setCorridor(End, Path.data(), NumPolys);
			ASSERT_TRUE(CrowdCorridor::HoldsCorridor(Keep, Corridor, ByFlags, MeshChange)) << "round " << Round;
			const int32 MaxCorners = Random.RandRange(1, 4);
			const bool bStartInside = Random.RandBool(0.5f) && PointInPolygon(Path[0], Corridor.getPos());
			const int32 Expected = Corridor.findCorners(Verts[1], Flags[1], Refs[1], MaxCorners, Query, &Filter);
			InSight += bStartInside && MaxCorners >= 2 && dtVdist2DSqr(Corridor.getPos(), Keep.SightFrom) < Keep.SightReachSqr;
			const int32 Ours =
				CrowdCorridor::FindKeptCorners(Keep, Corridor, *MeshPolys, Query, bStartInside, Verts[0], Flags[0], Refs[0], MaxCorners);
			ASSERT_EQ(Ours, Expected) << "round " << Round << " move " << Move;
			++Compared;
			Turns += Ours > 0 && !(Flags[1][0] & DT_STRAIGHTPATH_END);
			for (int32 i = 0; i < Ours; ++i)
			{
				ASSERT_EQ(std::memcmp(&Verts[0][i * 3], &Verts[1][i * 3], sizeof(float) * 3), 0) << "round " << Round << " corner " << i;
				ASSERT_EQ(Flags[0][i], Flags[1][i]) << "round " << Round << " corner " << i;
				ASSERT_EQ(Refs[0][i], Refs[1][i]) << "round " << Round << " corner " << i;
			}
		}
		float Moved[3];
		dtVcopy(Moved, End);
		Moved[0] += 1.f;
		Corridor.setCorridor(Moved, Path.data(), NumPolys);
		EXPECT_FALSE(CrowdCorridor::HoldsCorridor(Keep, Corridor, ByFlags, MeshChange));
		if (NumPolys > 1)
		{
			Corridor.setCorridor(End, Path.data(), NumPolys - 1);
			EXPECT_FALSE(CrowdCorridor::HoldsCorridor(Keep, Corridor, ByFlags, MeshChange));
		}
	}
	// Most corridors are kept; the funnel turns at a corner in about a third of the searches.
	EXPECT_GT(Kept, 1000);
	EXPECT_GT(Refused, 100);
	EXPECT_GT(Turns, Compared / 5);
	EXPECT_GT(InSight, Compared / 25);
}

TEST_F(NavigationCrowdCorridorMesh, FeetWithinTheKeptCircleAreOnThePolygon)
{
	// Feet about polygons whose level check (and its circle) is kept: inside, near the circle's edge, right
	// on and a hair beside the polygon's edges and corners, and off it. The move with the kept check agrees
	// with the move that makes the crossing test, both in its answer and to the bit in where it ends.
	dtPathCorridor Kept, Tested;
	ASSERT_TRUE(Kept.init(8) && Tested.init(8));
	int32 WithCircle = 0, InCircle = 0, Moved = 0, Refused = 0;
	for (int32 Round = 0; Round < 400; ++Round)
	{
		float Start[3];
		dtPolyRef Ref = 0;
		if (!RandomPoint(Start, Ref)) continue;
		const dtMeshTile* Tile = nullptr;
		const dtPoly* Poly = nullptr;
		Mesh->getTileAndPolyByRefUnsafe(Ref, &Tile, &Poly);
		CrowdCorridor::FLevelCheck Level;
		Kept.reset(Ref, Start);
		if (!CrowdCorridor::MoveWithinFirstPolygon(Kept, Start, *Query, &Filter, nullptr, &Level, 1)) continue;
		if (!(Level.InnerRadiusSqr > 0.f)) continue;
		++WithCircle;
		for (int32 Step = 0; Step < 60; ++Step)
		{
			float Feet[3];
			switch (Random.RandRange(0, 3))
			{
			case 0:
			{
				// About the circle's rim.
				const float Angle = Random.FRandRange(0.f, 6.2831853f);
				const float Reach = std::sqrt(Level.InnerRadiusSqr) * Random.FRandRange(0.9f, 1.1f);
				Feet[0] = Level.InnerX + Reach * std::cos(Angle);
				Feet[2] = Level.InnerZ + Reach * std::sin(Angle);
				break;
			}
			case 1:
			{
				// On an edge or a corner, or a hair to either side of it.
				PointOf(Ref, Feet);
				Feet[0] += Random.RandBool(0.5f) ? 0.f : Random.FRandRange(-0.01f, 0.01f);
				Feet[2] += Random.RandBool(0.5f) ? 0.f : Random.FRandRange(-0.01f, 0.01f);
				break;
			}
			default:
			{
				const int32 Corner = Random.RandRange(0, Poly->vertCount - 1);
				dtVlerp(Feet, Start, &Tile->verts[Poly->verts[Corner] * 3], Random.FRandRange(0.f, 1.2f));
			}
			}
			Feet[1] = Start[1] + Random.FRandRange(-20.f, 20.f);
			Kept.reset(Ref, Start);
			Tested.reset(Ref, Start);
			InCircle += dtSqr(Feet[0] - Level.InnerX) + dtSqr(Feet[2] - Level.InnerZ) < Level.InnerRadiusSqr;
			const bool bKept = CrowdCorridor::MoveWithinFirstPolygon(Kept, Feet, *Query, &Filter, nullptr, &Level, 1);
			const bool bTested = CrowdCorridor::MoveWithinFirstPolygon(Tested, Feet, *Query, &Filter, nullptr, nullptr, 1);
			ASSERT_EQ(bKept, bTested) << "round " << Round << " step " << Step;
			ASSERT_EQ(bTested, PointInPolygon(Ref, Feet)) << "round " << Round << " step " << Step;
			ASSERT_EQ(std::memcmp(Kept.getPos(), Tested.getPos(), sizeof(float) * 3), 0) << "round " << Round << " step " << Step;
			Moved += bKept;
			Refused += !bKept;
		}
	}
	EXPECT_GT(WithCircle, 200);
	EXPECT_GT(InCircle, 3000);
	EXPECT_GT(Moved, InCircle + 2000);
	EXPECT_GT(Refused, 2000);
}

TEST_F(NavigationCrowdCorridorMesh, IdleShortcutLeavesTwoPolygonsAsTheyAre)
{
	dtPathCorridor Corridor;
	ASSERT_TRUE(Corridor.init(64));
	int32 Idle = 0, Asked = 0, Changed = 0;
	for (int32 Round = 0; Round < 6000; ++Round)
	{
		// A polygon and one of its neighbours, or a neighbour's neighbour (the ray then reaches it through
		// another polygon, which the merge puts into the corridor); the target on it, its corners and edges too.
		float Start[3];
		dtPolyRef Path[2] = {0, 0};
		if (!RandomPoint(Start, Path[0])) continue;
		auto AnyNeighbour = [&](dtPolyRef Of, dtPolyRef Not) -> dtPolyRef {
			const dtMeshTile* Tile = nullptr;
			const dtPoly* Poly = nullptr;
			Mesh->getTileAndPolyByRefUnsafe(Of, &Tile, &Poly);
			TArray<dtPolyRef> Neighbours;
			for (unsigned int i = Poly->firstLink; i != DT_NULL_LINK; i = Tile->links[i].next)
				if (Tile->links[i].ref != Not) Neighbours.push_back(Tile->links[i].ref);
			return Neighbours.empty() ? 0 : Neighbours[static_cast<size_t>(Random.RandRange(0, static_cast<int32>(Neighbours.size()) - 1))];
		};
		Path[1] = AnyNeighbour(Path[0], 0);
		if (Path[1] && Random.RandBool(0.5f)) Path[1] = AnyNeighbour(Path[1], Path[0]);
		if (!Path[1]) continue;
		if (Random.RandBool(0.3f)) PointOf(Path[0], Start);
		float Target[3];
		PointOf(Path[1], Target);
		Corridor.reset(Path[0], Start);
		Corridor.setCorridor(Target, Path, 2);
		float Next[3];
		const float Range = AimShortcut(Corridor, Next);
		const bool bIdle = CrowdCorridor::IsVisibilityShortcutIdle(Corridor, Next, Range, *MeshPolys, &Filter, nullptr);
		Corridor.optimizePathVisibility(Next, Range, Query, &Filter);
		const bool bChanged = Corridor.getPathCount() != 2 || Corridor.getPath()[0] != Path[0] || Corridor.getPath()[1] != Path[1];
		Changed += bChanged;
		if (!bIdle)
		{
			++Asked;
			continue;
		}
		++Idle;
		ASSERT_EQ(Corridor.getPathCount(), 2) << "round " << Round;
		ASSERT_EQ(Corridor.getPath()[0], Path[0]) << "round " << Round;
		ASSERT_EQ(Corridor.getPath()[1], Path[1]) << "round " << Round;
		ASSERT_EQ(std::memcmp(Corridor.getPos(), Start, sizeof(Start)), 0) << "round " << Round;
	}
	// Rays that leave the first polygon elsewhere are left to the library, which then often changes the corridor.
	EXPECT_GT(Idle, 1000);
	EXPECT_GT(Asked, 500);
	EXPECT_GT(Changed, 100);
}

// The corner search's own plan distance to its first portal gives the library's to the bit: on the
// segment and at its ends, beyond them, from segments of no length, far from the origin (where the floats
// are coarse), and from seeded points and segments at every scale.
TEST(NavigationCrowdCorridorDistance, DistanceToASegmentIsTheLibrarys)
{
	auto ExpectSame = [](const float* Point, const float* P, const float* Q) {
		float T;
		const float Expected = dtDistancePtSegSqr2D(Point, P, Q, T);
		const float Actual = CrowdCorridor::DistancePtSegSqr2D(Point, P, Q);
		if (std::isnan(Expected))
			EXPECT_TRUE(std::isnan(Actual));
		else
			EXPECT_EQ(std::memcmp(&Expected, &Actual, sizeof(float)), 0) << Actual << ", not " << Expected;
	};
	struct FCase
	{
		const char* Name;
		float Point[3], P[3], Q[3];
	};
	const float Inf = std::numeric_limits<float>::infinity();
	const FCase Cases[] = {
		{"at an end", {1, 5, 2}, {1, 0, 2}, {4, 0, 6}},
		{"at the other end", {4, 0, 6}, {1, 0, 2}, {4, 0, 6}},
		{"on the segment", {2.5f, 0, 4}, {1, 0, 2}, {4, 0, 6}},
		{"beyond an end", {-3, 0, -1}, {1, 0, 2}, {4, 0, 6}},
		{"beyond the other end", {9, 0, 9}, {1, 0, 2}, {4, 0, 6}},
		{"beside the segment", {0, 0, 5}, {1, 0, 2}, {4, 0, 6}},
		{"a segment of no length", {3, 0, 3}, {1, 0, 2}, {1, 0, 2}},
		{"on a segment of no length", {1, 0, 2}, {1, 0, 2}, {1, 0, 2}},
		{"far from the origin, a thousandth from the segment", {12000.f, 0, -8000.001f}, {11990.f, 0, -8000.f}, {12010.f, 0, -8000.f}},
		{"a segment of no number", {0, 0, 0}, {std::nanf(""), 0, 0}, {1, 0, 1}},
		{"a point at infinity", {Inf, 0, 0}, {0, 0, 0}, {1, 0, 1}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ExpectSame(Case.Point, Case.P, Case.Q);
	}
	FRandomStream Random(4409);
	for (int32 Round = 0; Round < 20000; ++Round)
	{
		const float Scale = std::pow(10.f, static_cast<float>(Random.RandRange(-3, 5)));
		float Points[3][3];
		for (float (&Point)[3] : Points)
			for (float& Coordinate : Point) Coordinate = Random.FRandRange(-Scale, Scale);
		// Points on the segment, where the distance is a rounding away from zero.
		if (Random.RandBool(0.3f)) dtVlerp(Points[0], Points[1], Points[2], Random.FRand());
		ExpectSame(Points[0], Points[1], Points[2]);
		if (HasFailure()) break;
	}
}

TEST_F(NavigationCrowdCorridorMesh, SegmentExitIsTheLibrarys)
{
	// Segments from a polygon's corners, edges, inside and beside it to anywhere near, along and across its
	// edges, of no length, and with an end that is no number: the answer and the exit edge as the library's.
	int32 Through = 0, Missed = 0, Parallel = 0;
	for (int32 Round = 0; Round < 20000; ++Round)
	{
		float Point[3];
		dtPolyRef Ref = 0;
		if (!RandomPoint(Point, Ref)) continue;
		CrowdCorridor::FPolyOnMesh Found{nullptr, nullptr};
		ASSERT_TRUE(MeshPolys->LookUp(Ref, Found));
		float P0[3], P1[3];
		PointOf(Ref, P0);
		if (Random.RandBool(0.2f)) dtVcopy(P0, Point);
		if (Random.RandBool(0.2f)) P0[Random.RandBool(0.5f) ? 0 : 2] += Random.FRandRange(-300.f, 300.f);
		switch (Random.RandRange(0, 5))
		{
		case 0: dtVcopy(P1, P0); break;
		case 1:
		{
			// Along an edge from where the segment starts, or the edge itself (exactly parallel to it).
			const int32 A = Random.RandRange(0, Found.Poly->vertCount - 1);
			const float* VA = &Found.Tile->verts[Found.Poly->verts[A] * 3];
			const float* VB = &Found.Tile->verts[Found.Poly->verts[(A + 1) % Found.Poly->vertCount] * 3];
			float Along[3];
			dtVsub(Along, VB, VA);
			dtVmad(P1, P0, Along, Random.FRandRange(-3.f, 3.f));
			if (Random.RandBool(0.3f))
			{
				const bool bBackward = Random.RandBool(0.5f);
				dtVcopy(P0, bBackward ? VB : VA);
				dtVcopy(P1, bBackward ? VA : VB);
			}
			++Parallel;
			break;
		}
		case 2: PointOf(Ref, P1); break;
		case 3: P1[0] = std::nanf(""), P1[1] = P0[1], P1[2] = P0[2] + 10.f; break;
		default:
		{
			const float Reach = Random.RandBool(0.5f) ? 100.f : 3000.f;
			dtVset(P1, P0[0] + Random.FRandRange(-Reach, Reach), P0[1], P0[2] + Random.FRandRange(-Reach, Reach));
		}
		}
		float Verts[DT_VERTS_PER_POLYGON * 3];
		for (int32 i = 0; i < Found.Poly->vertCount; ++i) dtVcopy(&Verts[i * 3], &Found.Tile->verts[Found.Poly->verts[i] * 3]);
		float TMin, TMax;
		int32 SegMin, SegMax;
		const bool bExpected = dtIntersectSegmentPoly2D(P0, P1, Verts, Found.Poly->vertCount, TMin, TMax, SegMin, SegMax);
		int32 OurSegMax = -2;
		ASSERT_EQ(CrowdCorridor::SegmentExit(Found, P0, P1, OurSegMax), bExpected) << "round " << Round;
		ASSERT_EQ(OurSegMax, SegMax) << "round " << Round;
		Through += bExpected && SegMax >= 0;
		Missed += !bExpected;
	}
	EXPECT_GT(Through, 2000);
	EXPECT_GT(Missed, 500);
	EXPECT_GT(Parallel, 1000);
}

TEST_F(NavigationCrowdCorridorMesh, KeptChecksFollowTheMesh)
{
	// A boundary around a crate, the corners of a corridor whose target lies beside it.
	const FVector At = Crates[0]->GetActorLocation();
	float Point[3];
	FNavigationMath::ToRecast(At, Point);
	const float Extent[3] = {600.f, 250.f, 600.f};
	dtPolyRef Ref = 0;
	float OnMesh[3];
	ASSERT_TRUE(dtStatusSucceed(Query->findNearestPoly(Point, Extent, &Filter, &Ref, OnMesh)) && Ref != 0);
	const ARecastNavMesh* NavData = NavSys->GetRecastNavMesh();
	const uint64 Before = NavData->GetChangeCount();
	CrowdCorridor::FLocalBoundary Boundary;
	Boundary.update(Ref, OnMesh, 400.f, Query, &Filter);
	ASSERT_TRUE(Boundary.isValid(Query, &Filter, Before));
	// Other flags are asked of the library again, and refused here.
	dtQueryFilter Nothing;
	Nothing.setIncludeFlags(0);
	EXPECT_FALSE(Boundary.isValid(Query, &Nothing, Before));
	EXPECT_TRUE(Boundary.isValid(Query, &Filter, Before));

	// The crate taken away: the tiles about it are built again and their polygons replaced.
	Crates[0]->Destroy();
	NavSys->UpdateDirtyTiles();
	const uint64 After = NavData->GetChangeCount();
	ASSERT_GT(After, Before);
	dtLocalBoundary Library;
	Library.update(Ref, OnMesh, 400.f, Query, &Filter);
	// Only the change count tells the kept answer from the mesh's.
	EXPECT_TRUE(Boundary.isValid(Query, &Filter, Before));
	EXPECT_FALSE(Boundary.isValid(Query, &Filter, After));
	Boundary.update(Ref, OnMesh, 400.f, Query, &Filter);
	EXPECT_EQ(Boundary.isValid(Query, &Filter, After), Library.isValid(Query, &Filter));

	// A target check kept from before the change is not used after it.
	dtPolyRef NewRef = 0;
	ASSERT_TRUE(dtStatusSucceed(Query->findNearestPoly(Point, Extent, &Filter, &NewRef, OnMesh)) && NewRef != 0);
	dtPathCorridor Corridor;
	ASSERT_TRUE(Corridor.init(8));
	Corridor.reset(NewRef, OnMesh);
	CrowdCorridor::FEndCheck EndCheck{NewRef, {OnMesh[0], OnMesh[1], OnMesh[2]}, Before, true, false};
	float Verts[2][4 * 3];
	unsigned char Flags[2][4];
	dtPolyRef Refs[2][4];
	ASSERT_EQ(CrowdCorridor::FindCorners(Corridor, *MeshPolys, Query, nullptr, false, &EndCheck, After, Verts[0], Flags[0], Refs[0], 4),
		Corridor.findCorners(Verts[1], Flags[1], Refs[1], 4, Query, &Filter));
	EXPECT_TRUE(EndCheck.bInside);
	EXPECT_EQ(EndCheck.MeshChange, After);

	// A level check kept from before the change, at a height the polygon no longer has, is not used
	// after it: feet in the middle of the new polygon come down where the library's walk puts them.
	const dtMeshTile* Tile = nullptr;
	const dtPoly* Poly = nullptr;
	ASSERT_TRUE(dtStatusSucceed(Mesh->getTileAndPolyByRef(NewRef, &Tile, &Poly)));
	float Feet[3] = {0, 0, 0};
	for (int32 i = 0; i < Poly->vertCount; ++i) dtVadd(Feet, Feet, &Tile->verts[Poly->verts[i] * 3]);
	dtVscale(Feet, Feet, 1.f / Poly->vertCount);
	Feet[1] += 20.f;
	dtPathCorridor Walked;
	ASSERT_TRUE(Walked.init(8));
	Walked.reset(NewRef, OnMesh);
	CrowdCorridor::FLevelCheck Level{NewRef, Before, true, true, OnMesh[1] + 50.f};
	ASSERT_TRUE(CrowdCorridor::MoveWithinFirstPolygon(Corridor, Feet, *Query, &Filter, nullptr, &Level, After));
	ASSERT_TRUE(Walked.movePosition(Feet, Query, &Filter));
	EXPECT_EQ(std::memcmp(Corridor.getPos(), Walked.getPos(), sizeof(float) * 3), 0);
	EXPECT_EQ(Level.MeshChange, After);
}

TEST_F(NavigationCrowdCorridorMesh, IdleShortcutLeavesShortCorridorsAsTheyAre)
{
	dtPathCorridor Corridor;
	ASSERT_TRUE(Corridor.init(64));
	TArray<dtPolyRef> Path(64);
	int32 Idle = 0, Asked = 0, Changed = 0, Longer = 0;
	for (int32 Round = 0; Round < 8000; ++Round)
	{
		// Paths between nearby points (a few polygons), some with a polygon left out or swapped for one the
		// ray will not pass through, aimed at the crowd's corner or anywhere near.
		float Start[3], End[3];
		dtPolyRef StartRef = 0;
		if (!RandomPoint(Start, StartRef)) continue;
		dtPolyRef EndRef = 0;
		if (!RandomPointNear(Start, 1500.f, End, EndRef)) continue;
		int32 NumPolys = 0;
		Query->findPath(StartRef, EndRef, Start, End, &Filter, Path.data(), &NumPolys, 64);
		if (NumPolys < 2 || NumPolys > CrowdCorridor::MaxShortcutPolys + 1) continue;
		// A polygon past the second left out: a ray through it puts it back.
		if (NumPolys > 3 && Random.RandBool(0.3f))
		{
			Path.erase(Path.begin() + Random.RandRange(2, NumPolys - 2));
			Path.push_back(0);
			--NumPolys;
		}
		if (NumPolys > CrowdCorridor::MaxShortcutPolys) continue;
		if (Random.RandBool(0.2f))
		{
			const dtLink* Any = LinkBetween(Path[0], Path[1]);
			const size_t At = static_cast<size_t>(Random.RandRange(1, NumPolys - 1));
			const dtMeshTile* Tile = nullptr;
			const dtPoly* Poly = nullptr;
			Mesh->getTileAndPolyByRefUnsafe(Path[At - 1], &Tile, &Poly);
			for (unsigned int i = Poly->firstLink; Any && i != DT_NULL_LINK; i = Tile->links[i].next)
				if (Tile->links[i].ref != Path[At] && Random.RandBool(0.5f)) Path[At] = Tile->links[i].ref;
		}
		if (Random.RandBool(0.3f)) PointOf(Path[static_cast<size_t>(NumPolys - 1)], End);
		Corridor.reset(Path[0], Start);
		Corridor.setCorridor(End, Path.data(), NumPolys);
		float Next[3];
		const float Range = AimShortcut(Corridor, Next);
		const TArray<dtPolyRef> Before(Corridor.getPath(), Corridor.getPath() + Corridor.getPathCount());
		const bool bIdle = CrowdCorridor::IsVisibilityShortcutIdle(Corridor, Next, Range, *MeshPolys, &Filter, nullptr);
		// The same answer from the polygons a validity check found.
		CrowdCorridor::FCorridorPolys Known;
		if (CrowdCorridor::IsValid(Corridor, NumPolys, *MeshPolys, Filter, Known))
		{
			ASSERT_EQ(CrowdCorridor::IsVisibilityShortcutIdle(Corridor, Next, Range, *MeshPolys, &Filter, &Known), bIdle);
		}
		Corridor.optimizePathVisibility(Next, Range, Query, &Filter);
		const TArray<dtPolyRef> After(Corridor.getPath(), Corridor.getPath() + Corridor.getPathCount());
		Changed += After != Before;
		if (!bIdle)
		{
			++Asked;
			continue;
		}
		++Idle;
		Longer += NumPolys > 2;
		ASSERT_EQ(After, Before) << "round " << Round;
		ASSERT_EQ(std::memcmp(Corridor.getPos(), Start, sizeof(Start)), 0) << "round " << Round;
	}
	EXPECT_GT(Idle, 400);
	EXPECT_GT(Longer, 200);
	EXPECT_GT(Asked, 300);
	EXPECT_GT(Changed, 20);
}

TEST_F(NavigationCrowdCorridorMesh, TargetInStraightSightLeavesTheShortcutIdle)
{
	// The crowd skips the line-of-sight shortening where the corners show the target in straight sight
	// through the corridor: the library's shortening along that line must give the corridor back, but where
	// the ray grazes a portal's end (starts and targets on polygon corners and edges), where it may take
	// other polygons along the same line, which must still show the same target in straight sight.
	dtPathCorridor Corridor;
	ASSERT_TRUE(Corridor.init(256));
	TArray<dtPolyRef> Path(256);
	int32 InSight = 0, Longer = 0, Grazing = 0, GrazingChanged = 0;
	for (int32 Round = 0; Round < 20000; ++Round)
	{
		float Start[3], End[3];
		dtPolyRef StartRef = 0;
		if (!RandomPoint(Start, StartRef)) continue;
		const bool bOnEdges = Random.RandBool(0.4f);
		if (bOnEdges) PointOf(StartRef, Start);
		dtPolyRef EndRef = 0;
		if (!RandomPointNear(Start, Random.RandBool(0.5f) ? 600.f : 3000.f, End, EndRef)) continue;
		int32 NumPolys = 0;
		Query->findPath(StartRef, EndRef, Start, End, &Filter, Path.data(), &NumPolys, static_cast<int32>(Path.size()));
		if (NumPolys < 2) continue;
		if (bOnEdges && Random.RandBool(0.5f)) PointOf(Path[static_cast<size_t>(NumPolys - 1)], End);
		Corridor.reset(Path[0], Start);
		Corridor.setCorridor(End, Path.data(), NumPolys);
		float Corners[4 * 3];
		unsigned char Flags[4];
		dtPolyRef Refs[4];
		auto IsTargetInSight = [&] {
			return Corridor.findCorners(Corners, Flags, Refs, 4, Query, &Filter) == 1 && (Flags[0] & DT_STRAIGHTPATH_END);
		};
		if (!IsTargetInSight()) continue;
		++InSight;
		Longer += NumPolys > CrowdCorridor::MaxShortcutPolys;
		// The crowd's range (thirty radii of a rifleman), or any.
		const float Range = Random.RandBool(0.5f) ? 1020.f : Random.FRandRange(1.f, 3000.f);
		const float Target[3] = {Corners[0], Corners[1], Corners[2]};
		const TArray<dtPolyRef> Before(Corridor.getPath(), Corridor.getPath() + Corridor.getPathCount());
		Corridor.optimizePathVisibility(Target, Range, Query, &Filter);
		const TArray<dtPolyRef> After(Corridor.getPath(), Corridor.getPath() + Corridor.getPathCount());
		if (!bOnEdges)
		{
			ASSERT_EQ(After, Before) << "round " << Round << ", " << NumPolys << " polygons";
			continue;
		}
		++Grazing;
		if (After == Before) continue;
		++GrazingChanged;
		ASSERT_EQ(After.front(), Before.front()) << "round " << Round;
		ASSERT_EQ(After.back(), Before.back()) << "round " << Round;
		ASSERT_TRUE(IsTargetInSight()) << "round " << Round;
		ASSERT_EQ(std::memcmp(Corners, Target, sizeof(Target)), 0) << "round " << Round;
	}
	EXPECT_GT(InSight, 2000);
	EXPECT_GT(Longer, 20);
	EXPECT_GT(Grazing, 800);
	EXPECT_LT(GrazingChanged, Grazing / 20) << Grazing << " " << GrazingChanged;
}
