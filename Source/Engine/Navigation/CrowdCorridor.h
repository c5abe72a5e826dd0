#pragma once
// Corridor work the crowd does without the navigation library's general routines, where their outcome is
// certain and the library would spend most of its time finding the same polygons again:
// - feet that stand on the corridor's first polygon: the library's surface walk from the corridor's
//   position would stop on that very polygon at once, leave the corridor as it is and put the position at
//   the feet, at the surface's height; only that height is asked of the library, and not even that on a
//   polygon whose surface lies level at one height;
// - the validity check of the corridor's first polygons, whose lookups then serve the corner search;
// - the corners toward the target over a corridor of ground polygons: the same funnel over the same portals
//   with the same float operations, each polygon looked up once (the navigation data's path search takes
//   its path's points from the same funnel); over a short corridor that stayed as it was (the same polygons
//   and target), the same funnel over the portals kept from the last search;
// - the line-of-sight shortening of a short corridor whose ray runs through the corridor's own polygons
//   in order into its last: the library's merge of the ray's polygons would give the corridor back;
// - checks whose answer cannot change while the mesh stays as it is (the navigation data counts every
//   rebuild of its tiles): whether the target lies on the corridor's last polygon, and whether a local
//   boundary's or a kept corridor's polygons still pass the filter.
// Each returns "not done" wherever the library's answer could differ, and the caller asks the library.
#include "Engine/Core/CoreTypes.h"

#include <recastnavigation/DetourLocalBoundary.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourPathCorridor.h>

#include <cstring>

namespace CrowdCorridor
{
	// Whether the filter lets the polygon pass, as the library's own test (which it keeps to itself) does:
	// its query filter, built without virtual filters, passes a polygon by its flags alone. The kept
	// boundary check, the ray's way out and the navigation data's kept nearest answer rely on that.
#ifdef DT_VIRTUAL_QUERYFILTER
#error "the kept filter checks take query filters to pass polygons by their flags alone"
#endif
	inline bool PassesFilter(const dtQueryFilter& Filter, const dtPoly& Poly)
	{
		return (Poly.flags & Filter.getIncludeFlags()) != 0 && (Poly.flags & Filter.getExcludeFlags()) == 0;
	}

	// The library's squared plan distance from a point to a segment (dtDistancePtSegSqr2D), with its float
	// operations in its order, in line: the corner search asks it of every agent's first portal, and the
	// library keeps it out of line. (Built, as the library is, without fused multiply-adds.)
	inline float DistancePtSegSqr2D(const float* Point, const float* P, const float* Q)
	{
		const float PQX = Q[0] - P[0];
		const float PQZ = Q[2] - P[2];
		float DX = Point[0] - P[0];
		float DZ = Point[2] - P[2];
		const float D = PQX * PQX + PQZ * PQZ;
		float T = PQX * DX + PQZ * DZ;
		if (D > 0) T /= D;
		if (T < 0)
			T = 0;
		else if (T > 1)
			T = 1;
		DX = P[0] + T * PQX - Point[0];
		DZ = P[2] + T * PQZ - Point[2];
		return DX * DX + DZ * DZ;
	}

	// The longest corridor whose corners are found here.
	constexpr int32 MaxFunnelPolys = 64;

	// A polygon where the mesh keeps it.
	struct FPolyOnMesh
	{
		const dtMeshTile* Tile;
		const dtPoly* Poly;
	};

	// A corridor's polygons, looked up once for one step's validity check and corner search.
	struct FCorridorPolys
	{
		FPolyOnMesh Polys[MaxFunnelPolys];
		// The whole corridor, or 0 where it is longer than MaxFunnelPolys or has a polygon the mesh lacks.
		int32 Num = 0;
	};

	// The mesh's polygons by reference, found as dtNavMesh::getTileAndPolyByRef finds them (the tile by
	// the reference's index in the mesh's one array of tiles, then its salt and the polygon's index
	// checked) without a call into the library for each. Made again whenever the mesh may have changed.
	class FMeshPolys
	{
	public:
		explicit FMeshPolys(const dtNavMesh& InMesh);

		bool LookUp(dtPolyRef Ref, FPolyOnMesh& Out) const
		{
			if (!Ref) return false;
			const unsigned int TileIndex = static_cast<unsigned int>((Ref >> PolyBits) & TileMask);
			if (TileIndex >= static_cast<unsigned int>(MaxTiles)) return false;
			const dtMeshTile& Tile = Tiles[TileIndex];
			const unsigned int Salt = static_cast<unsigned int>((Ref >> SaltShift) & SaltMask);
			const unsigned int PolyIndex = static_cast<unsigned int>(Ref & PolyMask);
			if (Tile.salt != Salt || !Tile.header || PolyIndex >= static_cast<unsigned int>(Tile.header->polyCount)) return false;
			Out = {&Tile, &Tile.polys[PolyIndex]};
			return true;
		}
		// The polygon a link of the mesh leads to, found as dtNavMesh::getTileAndPolyByRefUnsafe finds
		// it: by its tile's and its own index, unchecked.
		FPolyOnMesh Linked(dtPolyRef Ref) const
		{
			const dtMeshTile& Tile = Tiles[(Ref >> PolyBits) & TileMask];
			return {&Tile, &Tile.polys[Ref & PolyMask]};
		}

	private:
		const dtMeshTile* Tiles;
		int32 MaxTiles;
		// How the mesh splits a reference into salt, tile and polygon (as dtNavMesh::decodePolyId does),
		// read once: the library works the masks out from the mesh's bit counts at every decoding.
		dtPolyRef SaltMask, TileMask, PolyMask;
		unsigned int PolyBits, SaltShift;
	};

	// Answers as dtIntersectSegmentPoly2D over the polygon's corners from P0 to P1 (the same float
	// operations in the same order), with its exit edge in OutSegMax (-1 where the segment does not leave),
	// reading the corners where the tile keeps them instead of copying them.
	bool SegmentExit(const FPolyOnMesh& Found, const float* P0, const float* P1, int32& OutSegMax);

	// Answers as dtNavMeshQuery::isValidPolyRef with this filter, keeping where the polygon is.
	inline bool LookUpValid(const FMeshPolys& Mesh, dtPolyRef Ref, const dtQueryFilter& Filter, FPolyOnMesh& Out)
	{
		return Mesh.LookUp(Ref, Out) && PassesFilter(Filter, *Out.Poly);
	}

	// Whether a polygon's surface lies level at one height, and which, and a circle well inside it, as last
	// found; it holds while the polygon and the mesh's change count are the same.
	struct FLevelCheck
	{
		dtPolyRef Poly = 0;
		uint64 MeshChange = 0;
		bool bKnown = false;
		bool bLevel = false;
		float Height = 0.f;
		// Its centre and its radius squared, below zero for none: feet within it stand on the polygon for the
		// crossing test too, whatever its rounding, as the circle keeps a margin from every edge beyond it.
		float InnerX = 0.f, InnerZ = 0.f, InnerRadiusSqr = -1.f;
	};

	// Moves the corridor's position to Feet as dtPathCorridor::movePosition would with the same query and
	// filter, and returns true, when the feet stand on its first polygon; otherwise changes nothing and
	// returns false. First, when given, is the first polygon as looked up; Level, when given, is used and
	// kept up for the first polygon with the mesh at MeshChange (feet within its circle need no crossing test).
	bool MoveWithinFirstPolygon(dtPathCorridor& Corridor, const float* Feet, const dtNavMeshQuery& Query, const dtQueryFilter* Filter,
		const FPolyOnMesh* First = nullptr, FLevelCheck* Level = nullptr, uint64 MeshChange = 0);

	// Answers as dtPathCorridor::isValid(MaxLookAhead, ...) with this filter, looking the corridor's
	// polygons up into Polys on the way.
	bool IsValid(const dtPathCorridor& Corridor, int32 MaxLookAhead, const FMeshPolys& Mesh, const dtQueryFilter& Filter, FCorridorPolys& Polys);

	// Whether a corridor's target lies on its last polygon, as last found; it holds while the polygon, the
	// target and the mesh's change count are the same.
	struct FEndCheck
	{
		dtPolyRef Poly = 0;
		float Pos[3] = {0, 0, 0};
		uint64 MeshChange = 0;
		bool bKnown = false;
		bool bInside = false;
	};

	// A local boundary (the library's, with its calls) whose validity check is asked of the library again
	// only when the mesh's change count or the filter's flags differ from when it last said yes, or the
	// boundary was filled again since: its polygons and their flags change with nothing else.
	class FLocalBoundary
	{
	public:
		void reset();
		void update(dtPolyRef Ref, const float* Pos, float CollisionQueryRange, dtNavMeshQuery* Query, const dtQueryFilter* Filter);
		bool isValid(dtNavMeshQuery* Query, const dtQueryFilter* Filter, uint64 MeshChange);
		const float* getCenter() const { return Boundary.getCenter(); }
		int getSegmentCount() const { return Boundary.getSegmentCount(); }
		const float* getSegment(int i) const { return Boundary.getSegment(i); }

	private:
		dtLocalBoundary Boundary;
		bool bKnownValid = false;
		uint64 ValidAtChange = 0;
		unsigned short IncludeFlags = 0, ExcludeFlags = 0;
	};

	// What a corner search over a short corridor of ground polygons found that depends only on the corridor's
	// polygons, its target, the filter's flags and the mesh, not on its position: that every polygon is on the
	// mesh and passes the filter, the portals between them and the point the funnel ends at. An agent walking
	// to its target keeps its corridor for many steps and only moves along it: the next searches walk the
	// funnel from the new position over the kept portals, and need no validity check of the same polygons.
	struct FCornerKeep
	{
		static constexpr int32 MaxPolys = 6;
		// None kept while 0.
		int32 NumPolys = 0;
		dtPolyRef Path[MaxPolys] = {};
		float Target[3] = {};
		float ClosestEnd[3] = {};
		float Portals[MaxPolys - 1][2][3] = {};
		uint64 MeshChange = 0;
		unsigned short IncludeFlags = 0, ExcludeFlags = 0;
		// Where a search from the kept portals last saw the end in straight sight from a position on the first
		// polygon, and how far (squared) from there a position on it keeps that sight, below zero for none.
		float SightFrom[3] = {};
		float SightReachSqr = -1.f;
	};

	// Whether Keep was made for this corridor's polygons and target, under this filter's flags, with the mesh
	// at MeshChange: the corridor is then valid as far as the validity check looks, and FindKeptCorners finds
	// its corners.
	inline bool HoldsCorridor(const FCornerKeep& Keep, const dtPathCorridor& Corridor, const dtQueryFilter& Filter, uint64 MeshChange);

	// Writes what dtNavMeshQuery::findStraightPath would for this path from StartPos to EndPos (without
	// options) and returns the point count, or -1 as FindCorners does where only the library can tell;
	// the other arguments are those of FindCorners.
	int32 FindStraightPath(const dtPolyRef* Path, int32 NumPolys, const float* StartPos, const float* EndPos, const FMeshPolys& Mesh,
		const dtNavMeshQuery* Query, const FCorridorPolys* Known, bool bStartInFirstPolygon, FEndCheck* EndCheck, uint64 MeshChange,
		float* Verts, unsigned char* Flags, dtPolyRef* Refs, int32 MaxPoints);

	// Writes what dtPathCorridor::findCorners would with the same arguments and returns the corner count,
	// or returns -1 having written nothing useful where the corridor is not plain ground the funnel can
	// walk alone (an off-mesh link, a polygon or portal the mesh does not have, a link over part of a tile
	// border edge, a point that is no number, a corridor longer than MaxFunnelPolys). Known, when given,
	// holds the corridor's polygons as it stands; bStartInFirstPolygon says its position is known to lie
	// on its first polygon (the crossing test the library makes would say so); EndCheck, when given, is
	// used and kept up for the target with the mesh at MeshChange.
	// Keep, when given with a filter, is filled for the later searches of the same corridor where its
	// corners were found here, it is no longer than FCornerKeep::MaxPolys and every polygon passes the filter.
	int32 FindCorners(const dtPathCorridor& Corridor, const FMeshPolys& Mesh, const dtNavMeshQuery* Query, const FCorridorPolys* Known,
		bool bStartInFirstPolygon, FEndCheck* EndCheck, uint64 MeshChange, float* CornerVerts, unsigned char* CornerFlags, dtPolyRef* CornerPolys,
		int32 MaxCorners, FCornerKeep* Keep = nullptr, const dtQueryFilter* KeepFilter = nullptr);

	// Writes what FindCorners (and so dtPathCorridor::findCorners) would for a corridor that Keep holds (see
	// HoldsCorridor), from its position as it stands; -1 as FindCorners where only the library can tell.
	// A position on the first polygon within the sight's reach of where the end was last seen in straight
	// sight sees it too, and only the end is a corner; a search that sees it keeps where from in Keep.
	int32 FindKeptCorners(FCornerKeep& Keep, const dtPathCorridor& Corridor, const FMeshPolys& Mesh, const dtNavMeshQuery* Query,
		bool bStartInFirstPolygon, float* CornerVerts, unsigned char* CornerFlags, dtPolyRef* CornerPolys, int32 MaxCorners);

	// True when dtPathCorridor::optimizePathVisibility toward Next with this range and filter certainly
	// leaves the corridor as it is and so need not be asked (its ray runs through the corridor's own
	// polygons in order into the last); false where only the library can tell. Corridors of more than
	// MaxShortcutPolys polygons are left to the library. Known, when given, holds the corridor's polygons
	// as this step's validity check found them.
	constexpr int32 MaxShortcutPolys = 8;
	bool IsVisibilityShortcutIdle(const dtPathCorridor& Corridor, const float* Next, float PathOptimizationRange, const FMeshPolys& Mesh,
		const dtQueryFilter* Filter, const FCorridorPolys* Known);

	inline bool HoldsCorridor(const FCornerKeep& Keep, const dtPathCorridor& Corridor, const dtQueryFilter& Filter, uint64 MeshChange)
	{
		const int32 NumPolys = Corridor.getPathCount();
		return Keep.NumPolys == NumPolys && NumPolys > 0 && Keep.MeshChange == MeshChange && Keep.IncludeFlags == Filter.getIncludeFlags() &&
			Keep.ExcludeFlags == Filter.getExcludeFlags() && std::memcmp(Keep.Path, Corridor.getPath(), sizeof(dtPolyRef) * static_cast<size_t>(NumPolys)) == 0 &&
			std::memcmp(Keep.Target, Corridor.getTarget(), sizeof(Keep.Target)) == 0;
	}
}
