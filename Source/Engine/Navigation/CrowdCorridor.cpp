#include "Engine/Navigation/CrowdCorridor.h"

#include "Engine/Navigation/NavigationTypes.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourPathCorridor.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
	using FCorridorPoly = CrowdCorridor::FPolyOnMesh;

	bool LookUp(const dtNavMesh& Mesh, dtPolyRef Ref, FCorridorPoly& Out)
	{
		return dtStatusSucceed(Mesh.getTileAndPolyByRef(Ref, &Out.Tile, &Out.Poly));
	}

	// A link over part of a tile border edge: where it is crossed decides whether it is crossed at all. The
	// mesh builder lines tiles up, so none is met; the library answers for those.
	bool IsPartialBorderLink(const dtLink& Link)
	{
		return Link.side != 0xff && (Link.bmin != 0 || Link.bmax != 255);
	}

	// The crossing test the library's edge distances make too (its point-in-polygon test, with the same
	// float operations), reading the polygon's corners where the tile keeps them instead of copying them.
	// Each corner is read once: the one before is kept from the edge before (every agent moving on its
	// polygon asks this each step).
	bool IsInside(const FCorridorPoly& Found, const float* Pos)
	{
		const float* TileVerts = Found.Tile->verts;
		const unsigned short* Corners = Found.Poly->verts;
		const int32 Count = Found.Poly->vertCount;
		if (Count <= 0) return false;
		const float X = Pos[0], Z = Pos[2];
		const float* Last = &TileVerts[Corners[Count - 1] * 3];
		float JX = Last[0], JZ = Last[2];
		bool bJAbove = JZ > Z;
		bool bInside = false;
		for (int32 i = 0; i < Count; ++i)
		{
			const float* Vi = &TileVerts[Corners[i] * 3];
			const float IX = Vi[0], IZ = Vi[2];
			const bool bIAbove = IZ > Z;
			if (bIAbove != bJAbove && X < (JX - IX) * (Z - IZ) / (JZ - IZ) + IX) bInside = !bInside;
			JX = IX;
			JZ = IZ;
			bJAbove = bIAbove;
		}
		return bInside;
	}

	// A circle about the polygon's mean corner, short of every edge's line by a margin above any rounding of
	// the crossing test near it (a unit, and more far from the origin, where floats are coarser): a point
	// inside it lies as far within every edge, so each crossing's side is told right and the test says
	// inside. None (a radius squared below zero) for a polygon too thin or whose mean corner is not on the
	// inner side of every edge.
	void InnerCircle(const FCorridorPoly& Found, float& OutX, float& OutZ, float& OutRadiusSqr)
	{
		OutRadiusSqr = -1.f;
		const float* TileVerts = Found.Tile->verts;
		const unsigned short* Corners = Found.Poly->verts;
		const int32 Count = Found.Poly->vertCount;
		if (Count < 3) return;
		double CX = 0.0, CZ = 0.0, Extent = 0.0;
		for (int32 i = 0; i < Count; ++i)
		{
			const float* V = &TileVerts[Corners[i] * 3];
			CX += V[0];
			CZ += V[2];
			Extent = std::max({Extent, std::fabs(static_cast<double>(V[0])), std::fabs(static_cast<double>(V[2]))});
		}
		CX /= Count;
		CZ /= Count;
		double Nearest = std::numeric_limits<double>::infinity();
		int32 Side = 0;
		for (int32 i = 0, j = Count - 1; i < Count; j = i++)
		{
			const float* Vi = &TileVerts[Corners[i] * 3];
			const float* Vj = &TileVerts[Corners[j] * 3];
			const double EX = static_cast<double>(Vi[0]) - Vj[0], EZ = static_cast<double>(Vi[2]) - Vj[2];
			const double Length = std::sqrt(EX * EX + EZ * EZ);
			const double Cross = EX * (CZ - Vj[2]) - EZ * (CX - Vj[0]);
			const int32 EdgeSide = Cross > 0.0 ? 1 : (Cross < 0.0 ? -1 : 0);
			if (!(Length > 0.0) || EdgeSide == 0 || (Side != 0 && EdgeSide != Side)) return;
			Side = EdgeSide;
			Nearest = std::min(Nearest, std::fabs(Cross) / Length);
		}
		const double Radius = Nearest - FNavigationMath::BeyondRounding(Extent);
		if (!(Radius > 0.0) || !std::isfinite(Radius)) return;
		OutX = static_cast<float>(CX);
		OutZ = static_cast<float>(CZ);
		OutRadiusSqr = static_cast<float>(Radius * Radius);
	}

	// The library's closest point on a polygon's boundary: the point itself where it lies inside, else the
	// library's own clamp.
	void ClosestPointOnBoundary(dtPolyRef Ref, const float* Pos, bool bInside, const dtNavMeshQuery* Query, float* Out)
	{
		if (bInside)
			dtVcopy(Out, Pos);
		else
			Query->closestPointOnPolyBoundary(Ref, Pos, Out);
	}

	// The library's surface height at a point inside a ground polygon, where the polygon and its detail mesh
	// lie level at one height Y: whichever detail triangle the library picks gives Y plus a zero (each
	// difference of heights is zero), and so does its fallback along the detail edges. A height of zero
	// below zero is left to the library (plus a zero it comes back as zero).
	bool LevelHeight(const FCorridorPoly& Found, float& OutHeight)
	{
		const dtMeshTile& Tile = *Found.Tile;
		const dtPoly& Poly = *Found.Poly;
		if (Poly.getType() != DT_POLYTYPE_GROUND || !Tile.detailMeshes) return false;
		const dtPolyDetail& Detail = Tile.detailMeshes[&Poly - Tile.polys];
		const float Y = Tile.verts[Poly.verts[0] * 3 + 1];
		const uint32 Bits = std::bit_cast<uint32>(Y);
		if (Detail.triCount == 0 || !std::isfinite(Y) || Bits == 0x80000000u) return false;
		for (int32 i = 1; i < Poly.vertCount; ++i)
			if (std::bit_cast<uint32>(Tile.verts[Poly.verts[i] * 3 + 1]) != Bits) return false;
		for (uint32 i = 0; i < Detail.vertCount; ++i)
			if (std::bit_cast<uint32>(Tile.detailVerts[(Detail.vertBase + i) * 3 + 1]) != Bits) return false;
		OutHeight = Y;
		return true;
	}

	// The portal from one ground polygon to the next as the library's query finds it: the edge of the first
	// that links to the second (in line: the funnel asks for one at every step).
	__attribute__((always_inline)) inline bool GetPortal(const FCorridorPoly& From, dtPolyRef To, float* Left, float* Right)
	{
		const dtLink* Link = nullptr;
		for (unsigned int i = From.Poly->firstLink; i != DT_NULL_LINK; i = From.Tile->links[i].next)
			if (From.Tile->links[i].ref == To)
			{
				Link = &From.Tile->links[i];
				break;
			}
		if (!Link || IsPartialBorderLink(*Link)) return false;
		const float* V0 = &From.Tile->verts[From.Poly->verts[Link->edge] * 3];
		const float* V1 = &From.Tile->verts[From.Poly->verts[(Link->edge + 1) % static_cast<int32>(From.Poly->vertCount)] * 3];
		dtVcopy(Left, V0);
		dtVcopy(Right, V1);
		return true;
	}

	// The straight path's list as the library appends to it: a point on the last one only updates its flags
	// and polygon. False once the list is full or has reached its end.
	struct FStraightPath
	{
		float* Verts;
		unsigned char* Flags;
		dtPolyRef* Refs;
		int32 Max;
		int32 Count = 0;

		bool Append(const float* Pos, unsigned char Flag, dtPolyRef Ref)
		{
			if (Count > 0 && dtVequal(&Verts[(Count - 1) * 3], Pos))
			{
				Flags[Count - 1] = Flag;
				Refs[Count - 1] = Ref;
				return true;
			}
			dtVcopy(&Verts[Count * 3], Pos);
			Flags[Count] = Flag;
			Refs[Count] = Ref;
			++Count;
			return Count < Max && Flag != DT_STRAIGHTPATH_END;
		}
	};
}

bool CrowdCorridor::SegmentExit(const FPolyOnMesh& Found, const float* P0, const float* P1, int32& OutSegMax)
{
	constexpr float Eps = 0.000001f;
	const float* TileVerts = Found.Tile->verts;
	const unsigned short* Corners = Found.Poly->verts;
	const int32 Count = Found.Poly->vertCount;
	float TMin = 0.f, TMax = 1.f;
	OutSegMax = -1;
	const float DirX = P1[0] - P0[0], DirZ = P1[2] - P0[2];
	for (int32 i = 0, j = Count - 1; i < Count; j = i++)
	{
		const float* Vi = &TileVerts[Corners[i] * 3];
		const float* Vj = &TileVerts[Corners[j] * 3];
		const float EdgeX = Vi[0] - Vj[0], EdgeZ = Vi[2] - Vj[2];
		const float DiffX = P0[0] - Vj[0], DiffZ = P0[2] - Vj[2];
		const float N = EdgeZ * DiffX - EdgeX * DiffZ;
		const float D = DirZ * EdgeX - DirX * EdgeZ;
		if (std::fabs(D) < Eps)
		{
			// Parallel to the edge: outside it, the segment misses the polygon.
			if (N < 0.f) return false;
			continue;
		}
		const float T = N / D;
		if (D < 0.f)
		{
			// Entering across this edge.
			if (T > TMin)
			{
				TMin = T;
				if (TMin > TMax) return false;
			}
		}
		else if (T < TMax)
		{
			// Leaving across this edge.
			TMax = T;
			OutSegMax = j;
			if (TMax < TMin) return false;
		}
	}
	return true;
}

CrowdCorridor::FMeshPolys::FMeshPolys(const dtNavMesh& InMesh) : Tiles(InMesh.getTile(0)), MaxTiles(InMesh.getMaxTiles())
{
	// A reference of all ones decodes into the three masks; the polygon's index takes the lowest bits,
	// the tile's the next.
	unsigned int Salt, Tile, Poly;
	InMesh.decodePolyId(~static_cast<dtPolyRef>(0), Salt, Tile, Poly);
	SaltMask = Salt;
	TileMask = Tile;
	PolyMask = Poly;
	PolyBits = static_cast<unsigned int>(std::popcount(Poly));
	SaltShift = PolyBits + static_cast<unsigned int>(std::popcount(Tile));
}

bool CrowdCorridor::MoveWithinFirstPolygon(dtPathCorridor& Corridor, const float* Feet, const dtNavMeshQuery& Query, const dtQueryFilter* Filter,
	const FPolyOnMesh* KnownFirst, FLevelCheck* Level, uint64 MeshChange)
{
	const int32 NumPolys = Corridor.getPathCount();
	const dtPolyRef* Path = Corridor.getPath();
	const dtNavMesh* Mesh = Query.getAttachedNavMesh();
	// Where the walk would refuse to start, it is left to refuse.
	if (NumPolys <= 0 || !Mesh || !Filter || !dtVisfinite(Feet) || !dtVisfinite(Corridor.getPos())) return false;
	FCorridorPoly First;
	if (KnownFirst)
		First = *KnownFirst;
	else if (!LookUp(*Mesh, Path[0], First))
		return false;
	const bool bLevelKnown = Level && Level->bKnown && Level->Poly == Path[0] && Level->MeshChange == MeshChange;
	const bool bWellInside = bLevelKnown && dtSqr(Feet[0] - Level->InnerX) + dtSqr(Feet[2] - Level->InnerZ) < Level->InnerRadiusSqr;
	if (!bWellInside && !IsInside(First, Feet)) return false;
	// A corridor that comes back to its first polygon would be cut there by the walk's merge.
	for (int32 i = 1; i < NumPolys; ++i)
		if (Path[i] == Path[0]) return false;
	float Pos[3];
	dtVcopy(Pos, Feet);
	float Height = Corridor.getPos()[1];
	bool bLevel;
	if (bLevelKnown)
	{
		bLevel = Level->bLevel;
		if (bLevel) Height = Level->Height;
	}
	else
	{
		bLevel = LevelHeight(First, Height);
		if (Level)
		{
			*Level = {Path[0], MeshChange, true, bLevel, Height};
			InnerCircle(First, Level->InnerX, Level->InnerZ, Level->InnerRadiusSqr);
		}
	}
	if (!bLevel) Query.getPolyHeight(Path[0], Pos, &Height);
	Pos[1] = Height;
	// The corridor has no setter for its position alone, and setting its whole path again would refuse a
	// corridor grown by merges to its full length: the position, a plain member, is written in place.
	dtVcopy(const_cast<float*>(Corridor.getPos()), Pos);
	return true;
}

bool CrowdCorridor::IsValid(const dtPathCorridor& Corridor, int32 MaxLookAhead, const FMeshPolys& Mesh, const dtQueryFilter& Filter, FCorridorPolys& Polys)
{
	const int32 NumPolys = Corridor.getPathCount();
	const dtPolyRef* Path = Corridor.getPath();
	const int32 Checked = std::min(NumPolys, MaxLookAhead);
	const int32 Wanted = NumPolys <= MaxFunnelPolys ? NumPolys : 0;
	Polys.Num = 0;
	bool bAllFound = true;
	for (int32 i = 0; i < std::max(Checked, Wanted); ++i)
	{
		FCorridorPoly Found{};
		const bool bFound = Mesh.LookUp(Path[i], Found);
		if (i < Checked && (!bFound || !PassesFilter(Filter, *Found.Poly))) return false;
		if (i >= Wanted) continue;
		bAllFound = bAllFound && bFound;
		Polys.Polys[i] = Found;
	}
	Polys.Num = bAllFound ? Wanted : 0;
	return true;
}

namespace
{
	// The funnel from ClosestStart to ClosestEnd over the path's portals, each asked of PortalOf(i, Left,
	// Right) (false where the library would cut the corridor short: -1 then), in line where it is walked.
	template <typename FPortalOf>
	__attribute__((always_inline)) inline int32 RunFunnel(const dtPolyRef* Path, int32 NumPolys, const float* ClosestStart, const float* ClosestEnd,
		FPortalOf&& PortalOf, float* CornerVerts, unsigned char* CornerFlags, dtPolyRef* CornerPolys, int32 MaxCorners)
	{
		FStraightPath Out{CornerVerts, CornerFlags, CornerPolys, MaxCorners};
		bool bOpen = Out.Append(ClosestStart, DT_STRAIGHTPATH_START, Path[0]);
		if (bOpen && NumPolys > 1)
		{
			float Apex[3], PortalLeft[3], PortalRight[3];
			dtVcopy(Apex, ClosestStart);
			dtVcopy(PortalLeft, Apex);
			dtVcopy(PortalRight, Apex);
			int32 ApexIndex = 0, LeftIndex = 0, RightIndex = 0;
			dtPolyRef LeftPolyRef = Path[0], RightPolyRef = Path[0];
			// A side's point becomes the apex and a corner, and the funnel starts again from it (the loop's step
			// then takes the portal after it); false once the corners are complete.
			auto RestartAt = [&](const float* Corner, int32 CornerIndex, dtPolyRef CornerRef, int32& Portal) __attribute__((always_inline)) {
				dtVcopy(Apex, Corner);
				ApexIndex = CornerIndex;
				if (!Out.Append(Apex, CornerRef ? 0 : DT_STRAIGHTPATH_END, CornerRef))
				{
					bOpen = false;
					return false;
				}
				dtVcopy(PortalLeft, Apex);
				dtVcopy(PortalRight, Apex);
				LeftIndex = RightIndex = ApexIndex;
				Portal = ApexIndex;
				return true;
			};
			for (int32 i = 0; i < NumPolys; ++i)
			{
				const float* Left;
				const float* Right;
				if (i + 1 < NumPolys)
				{
					if (!PortalOf(i, Left, Right)) return -1;
					// Starting right on the first portal, the funnel starts past it.
					if (i == 0)
					{
						if (CrowdCorridor::DistancePtSegSqr2D(Apex, Left, Right) < dtSqr(0.001f)) continue;
					}
				}
				else
				{
					Left = ClosestEnd;
					Right = ClosestEnd;
				}

				if (dtTriArea2D(Apex, PortalRight, Right) <= 0.0f)
				{
					if (dtVequal(Apex, PortalRight) || dtTriArea2D(Apex, PortalLeft, Right) > 0.0f)
					{
						dtVcopy(PortalRight, Right);
						RightPolyRef = i + 1 < NumPolys ? Path[i + 1] : 0;
						RightIndex = i;
					}
					else
					{
						// The right side crossed the left: the left's point becomes a corner.
						if (!RestartAt(PortalLeft, LeftIndex, LeftPolyRef, i)) break;
						continue;
					}
				}

				if (dtTriArea2D(Apex, PortalLeft, Left) >= 0.0f)
				{
					if (dtVequal(Apex, PortalLeft) || dtTriArea2D(Apex, PortalRight, Left) < 0.0f)
					{
						dtVcopy(PortalLeft, Left);
						LeftPolyRef = i + 1 < NumPolys ? Path[i + 1] : 0;
						LeftIndex = i;
					}
					else
					{
						if (!RestartAt(PortalRight, RightIndex, RightPolyRef, i)) break;
						continue;
					}
				}
			}
		}
		if (bOpen) Out.Append(ClosestEnd, DT_STRAIGHTPATH_END, 0);
		return Out.Count;
	}

	// The funnel of FindStraightPath, in line in FindCorners too: the crowd finds corners for every agent
	// it steers, and a call with all these arguments costs it more than the call saves. Keep, when given
	// with KeepFilter, is filled as FindCorners says.
	__attribute__((always_inline)) inline int32 WalkFunnel(const dtPolyRef* Path, int32 NumPolys, const float* StartPos, const float* EndPos,
		const CrowdCorridor::FMeshPolys& Mesh, const dtNavMeshQuery* Query, const CrowdCorridor::FCorridorPolys* Known, bool bStartInFirstPolygon,
		CrowdCorridor::FEndCheck* EndCheck, uint64 MeshChange, float* CornerVerts, unsigned char* CornerFlags, dtPolyRef* CornerPolys, int32 MaxCorners,
		CrowdCorridor::FCornerKeep* Keep, const dtQueryFilter* KeepFilter)
	{
		using CrowdCorridor::MaxFunnelPolys;
		if (NumPolys <= 0 || NumPolys > MaxFunnelPolys || MaxCorners <= 0 || !Path[0] || !dtVisfinite(StartPos) || !dtVisfinite(EndPos)) return -1;
		// Every polygon is looked up once (or was, for the validity check); the funnel may come back to a portal
		// after it moves its apex.
		FCorridorPoly Found[MaxFunnelPolys];
		const bool bKnown = Known && Known->Num == NumPolys;
		const FCorridorPoly* const Polys = bKnown ? Known->Polys : Found;
		for (int32 i = 0; i < NumPolys; ++i)
		{
			if (!bKnown && !Mesh.LookUp(Path[i], Found[i])) return -1;
			if (Polys[i].Poly->getType() != DT_POLYTYPE_GROUND) return -1;
		}
		const dtPolyRef LastPoly = Path[NumPolys - 1];
		bool bEndInside;
		if (EndCheck && EndCheck->bKnown && EndCheck->Poly == LastPoly && EndCheck->MeshChange == MeshChange && std::memcmp(EndCheck->Pos, EndPos, sizeof(EndCheck->Pos)) == 0)
			bEndInside = EndCheck->bInside;
		else
		{
			bEndInside = IsInside(Polys[NumPolys - 1], EndPos);
			if (EndCheck)
			{
				EndCheck->Poly = LastPoly;
				dtVcopy(EndCheck->Pos, EndPos);
				EndCheck->MeshChange = MeshChange;
				EndCheck->bKnown = true;
				EndCheck->bInside = bEndInside;
			}
		}
		float ClosestStart[3], ClosestEnd[3];
		ClosestPointOnBoundary(Path[0], StartPos, bStartInFirstPolygon || IsInside(Polys[0], StartPos), Query, ClosestStart);
		ClosestPointOnBoundary(LastPoly, EndPos, bEndInside, Query, ClosestEnd);

		float Portals[MaxFunnelPolys][2][3];
		bool bPortalKnown[MaxFunnelPolys] = {};
		auto PortalOf = [&](int32 i, const float*& Left, const float*& Right) __attribute__((always_inline)) {
			if (!bPortalKnown[i])
			{
				// A corridor whose polygons no longer link is cut short by the library: left to it.
				if (!GetPortal(Polys[i], Path[i + 1], Portals[i][0], Portals[i][1])) return false;
				bPortalKnown[i] = true;
			}
			Left = Portals[i][0];
			Right = Portals[i][1];
			return true;
		};
		const int32 Count = RunFunnel(Path, NumPolys, ClosestStart, ClosestEnd, PortalOf, CornerVerts, CornerFlags, CornerPolys, MaxCorners);
		if (Count < 0 || !Keep || !KeepFilter || NumPolys > CrowdCorridor::FCornerKeep::MaxPolys) return Count;
		// What the next searches of the same corridor need: every portal (the funnel from another position may
		// reach further), and every polygon passing the filter, as the validity check would find them.
		for (int32 i = 0; i < NumPolys; ++i)
		{
			const float* Left;
			const float* Right;
			if (!CrowdCorridor::PassesFilter(*KeepFilter, *Polys[i].Poly) || (i + 1 < NumPolys && !PortalOf(i, Left, Right))) return Count;
		}
		Keep->NumPolys = NumPolys;
		std::memcpy(Keep->Path, Path, sizeof(dtPolyRef) * static_cast<size_t>(NumPolys));
		dtVcopy(Keep->Target, EndPos);
		dtVcopy(Keep->ClosestEnd, ClosestEnd);
		std::memcpy(Keep->Portals, Portals, sizeof(Keep->Portals[0]) * static_cast<size_t>(NumPolys - 1));
		Keep->MeshChange = MeshChange;
		Keep->IncludeFlags = KeepFilter->getIncludeFlags();
		Keep->ExcludeFlags = KeepFilter->getExcludeFlags();
		Keep->SightReachSqr = -1.f;
		return Count;
	}

	// How near the corridor's position a corner is dropped.
	constexpr float MinTargetDist = 0.01f;

	// How far (squared) a start may move from Start with End still in straight sight through every portal,
	// below zero where the sight is not clear by a margin. Each portal's corners lie on either side of the
	// sight line and the start and the end on either side of the portal's line, each a margin (a unit, and
	// more far from the origin, beyond any rounding of the funnel's tests) and more away: a start moved less
	// than the reach keeps them so, the sight line turning about the end by no more than brings any corner
	// to within the margin of it. The funnel then sees the end as the only corner past the start.
	float SightReachSqr(const float* Start, const float* End, const float (*Portals)[2][3], int32 NumPortals)
	{
		double Extent = 0.0;
		for (const float* P : {Start, End})
			Extent = std::max({Extent, std::fabs(static_cast<double>(P[0])), std::fabs(static_cast<double>(P[2]))});
		for (int32 i = 0; i < NumPortals; ++i)
			for (const float* P : Portals[i])
				Extent = std::max({Extent, std::fabs(static_cast<double>(P[0])), std::fabs(static_cast<double>(P[2]))});
		const double Margin = FNavigationMath::BeyondRounding(Extent);
		const double SX = static_cast<double>(Start[0]) - End[0], SZ = static_cast<double>(Start[2]) - End[2];
		const double Sight = std::sqrt(SX * SX + SZ * SZ);
		if (!(Sight > 2.0 * Margin) || !std::isfinite(Sight)) return -1.f;
		double Reach = Sight - Margin;
		for (int32 i = 0; i < NumPortals; ++i)
		{
			double Side[2];
			for (int32 k = 0; k < 2; ++k)
			{
				const float* P = Portals[i][k];
				const double PX = static_cast<double>(P[0]) - End[0], PZ = static_cast<double>(P[2]) - End[2];
				Side[k] = (SX * PZ - SZ * PX) / Sight;
				const double Clear = std::fabs(Side[k]) - Margin;
				if (!(Clear > 0.0)) return -1.f;
				Reach = std::min(Reach, Clear * Sight / (std::sqrt(PX * PX + PZ * PZ) + Clear));
			}
			if (!(Side[0] * Side[1] < 0.0)) return -1.f;
			const float* L = Portals[i][0];
			const float* R = Portals[i][1];
			const double EX = static_cast<double>(R[0]) - L[0], EZ = static_cast<double>(R[2]) - L[2];
			const double Length = std::sqrt(EX * EX + EZ * EZ);
			if (!(Length > 0.0)) return -1.f;
			const double StartSide = (EX * (static_cast<double>(Start[2]) - L[2]) - EZ * (static_cast<double>(Start[0]) - L[0])) / Length;
			const double EndSide = (EX * (static_cast<double>(End[2]) - L[2]) - EZ * (static_cast<double>(End[0]) - L[0])) / Length;
			if (!(StartSide * EndSide < 0.0) || !(std::fabs(EndSide) > Margin)) return -1.f;
			Reach = std::min(Reach, std::fabs(StartSide) - Margin);
		}
		return Reach > 0.0 ? static_cast<float>(Reach * Reach) : -1.f;
	}

	// The corridor drops corners at its own position, and nothing follows an off-mesh link (there is none
	// on ground polygons). The test is written as the library writes it, so that the two drop the same
	// corners whatever the distances.
	int32 DropCornersAtStart(const float* StartPos, int32 Count, float* CornerVerts, unsigned char* CornerFlags, dtPolyRef* CornerPolys)
	{
		int32 Dropped = 0;
		while (Dropped < Count && !(CornerFlags[Dropped] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
			!(dtVdist2DSqr(&CornerVerts[Dropped * 3], StartPos) > dtSqr(MinTargetDist)))
			++Dropped;
		const int32 NumCorners = Count - Dropped;
		if (Dropped > 0)
			for (int32 i = 0; i < NumCorners; ++i)
			{
				CornerFlags[i] = CornerFlags[i + Dropped];
				CornerPolys[i] = CornerPolys[i + Dropped];
				dtVcopy(&CornerVerts[i * 3], &CornerVerts[(i + Dropped) * 3]);
			}
		return NumCorners;
	}
}

int32 CrowdCorridor::FindStraightPath(const dtPolyRef* Path, int32 NumPolys, const float* StartPos, const float* EndPos, const FMeshPolys& Mesh,
	const dtNavMeshQuery* Query, const FCorridorPolys* Known, bool bStartInFirstPolygon, FEndCheck* EndCheck, uint64 MeshChange, float* Verts,
	unsigned char* Flags, dtPolyRef* Refs, int32 MaxPoints)
{
	return WalkFunnel(Path, NumPolys, StartPos, EndPos, Mesh, Query, Known, bStartInFirstPolygon, EndCheck, MeshChange, Verts, Flags, Refs, MaxPoints, nullptr,
		nullptr);
}

int32 CrowdCorridor::FindCorners(const dtPathCorridor& Corridor, const FMeshPolys& Mesh, const dtNavMeshQuery* Query, const FCorridorPolys* Known,
	bool bStartInFirstPolygon, FEndCheck* EndCheck, uint64 MeshChange, float* CornerVerts, unsigned char* CornerFlags, dtPolyRef* CornerPolys,
	int32 MaxCorners, FCornerKeep* Keep, const dtQueryFilter* KeepFilter)
{
	const float* StartPos = Corridor.getPos();
	const int32 Count = WalkFunnel(Corridor.getPath(), Corridor.getPathCount(), StartPos, Corridor.getTarget(), Mesh, Query, Known,
		bStartInFirstPolygon, EndCheck, MeshChange, CornerVerts, CornerFlags, CornerPolys, MaxCorners, Keep, KeepFilter);
	return Count < 0 ? -1 : DropCornersAtStart(StartPos, Count, CornerVerts, CornerFlags, CornerPolys);
}

int32 CrowdCorridor::FindKeptCorners(FCornerKeep& Keep, const dtPathCorridor& Corridor, const FMeshPolys& Mesh, const dtNavMeshQuery* Query,
	bool bStartInFirstPolygon, float* CornerVerts, unsigned char* CornerFlags, dtPolyRef* CornerPolys, int32 MaxCorners)
{
	// The kept search checked the target, the polygons and their portals; only the position is new.
	const float* StartPos = Corridor.getPos();
	if (MaxCorners <= 0 || !dtVisfinite(StartPos)) return -1;
	float ClosestStart[3];
	if (!bStartInFirstPolygon)
	{
		FCorridorPoly First;
		if (!Mesh.LookUp(Keep.Path[0], First)) return -1;
		bStartInFirstPolygon = IsInside(First, StartPos);
	}
	if (bStartInFirstPolygon && MaxCorners >= 2 && dtVdist2DSqr(StartPos, Keep.SightFrom) < Keep.SightReachSqr)
	{
		// The funnel's start and end: the start dropped where it stands, the end where it lies at the start.
		if (!(dtVdist2DSqr(Keep.ClosestEnd, StartPos) > dtSqr(MinTargetDist))) return 0;
		dtVcopy(CornerVerts, Keep.ClosestEnd);
		CornerFlags[0] = DT_STRAIGHTPATH_END;
		CornerPolys[0] = 0;
		return 1;
	}
	ClosestPointOnBoundary(Keep.Path[0], StartPos, bStartInFirstPolygon, Query, ClosestStart);
	auto PortalOf = [&Keep](int32 i, const float*& Left, const float*& Right) __attribute__((always_inline)) {
		Left = Keep.Portals[i][0];
		Right = Keep.Portals[i][1];
		return true;
	};
	const int32 Count = RunFunnel(Keep.Path, Keep.NumPolys, ClosestStart, Keep.ClosestEnd, PortalOf, CornerVerts, CornerFlags, CornerPolys, MaxCorners);
	if (bStartInFirstPolygon && Count == 2 && CornerFlags[0] == DT_STRAIGHTPATH_START && CornerFlags[1] == DT_STRAIGHTPATH_END)
	{
		dtVcopy(Keep.SightFrom, StartPos);
		Keep.SightReachSqr = SightReachSqr(StartPos, Keep.ClosestEnd, Keep.Portals, Keep.NumPolys - 1);
	}
	return DropCornersAtStart(StartPos, Count, CornerVerts, CornerFlags, CornerPolys);
}

bool CrowdCorridor::IsVisibilityShortcutIdle(const dtPathCorridor& Corridor, const float* Next, float PathOptimizationRange, const FMeshPolys& Mesh,
	const dtQueryFilter* Filter, const FCorridorPolys* Known)
{
	const dtPolyRef* Path = Corridor.getPath();
	const float* Pos = Corridor.getPos();
	const int32 NumPolys = Corridor.getPathCount();
	if (NumPolys < 2 || NumPolys > MaxShortcutPolys || !Filter || !dtVisfinite(Pos) || !dtVisfinite(Next)) return false;
	// The ray the shortening casts: toward the corner, stretched to the range.
	float Goal[3];
	dtVcopy(Goal, Next);
	float Dist = dtVdist2D(Pos, Goal);
	if (Dist < 0.01f) return true;
	Dist = dtMin(Dist + 0.01f, PathOptimizationRange);
	float Delta[3];
	dtVsub(Delta, Goal, Pos);
	dtVmad(Goal, Pos, Delta, PathOptimizationRange / Dist);
	if (!dtVisfinite(Goal)) return false;

	// The ray's polygons are found one after another, each beyond the edge through which it leaves the one
	// before: while they are the corridor's own in order up to its last, the merge of the ray's polygons
	// into the corridor (from its far end back, each at its first place among them) gives it back unchanged.
	for (int32 k = 1; k < NumPolys; ++k)
		for (int32 j = 0; j < k; ++j)
			if (Path[j] == Path[k]) return false;
	const bool bKnown = Known && Known->Num == NumPolys;
	for (int32 k = 0; k + 1 < NumPolys; ++k)
	{
		FCorridorPoly Poly;
		if (bKnown)
			Poly = Known->Polys[k];
		else if (!Mesh.LookUp(Path[k], Poly))
			return false;
		int32 SegMax;
		if (!SegmentExit(Poly, Pos, Goal, SegMax) || SegMax < 0) return false;
		dtPolyRef Beyond = 0;
		for (unsigned int i = Poly.Poly->firstLink; i != DT_NULL_LINK; i = Poly.Tile->links[i].next)
		{
			const dtLink& Link = Poly.Tile->links[i];
			if (static_cast<int32>(Link.edge) != SegMax) continue;
			const dtPoly* NextPoly = Mesh.Linked(Link.ref).Poly;
			if (NextPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
			if (!PassesFilter(*Filter, *NextPoly)) continue;
			if (IsPartialBorderLink(Link)) return false;
			Beyond = Link.ref;
			break;
		}
		if (Beyond != Path[k + 1]) return false;
	}
	return true;
}

void CrowdCorridor::FLocalBoundary::reset()
{
	Boundary.reset();
	bKnownValid = false;
}

void CrowdCorridor::FLocalBoundary::update(dtPolyRef Ref, const float* Pos, float CollisionQueryRange, dtNavMeshQuery* Query, const dtQueryFilter* Filter)
{
	Boundary.update(Ref, Pos, CollisionQueryRange, Query, Filter);
	bKnownValid = false;
}

bool CrowdCorridor::FLocalBoundary::isValid(dtNavMeshQuery* Query, const dtQueryFilter* Filter, uint64 MeshChange)
{
	if (bKnownValid && Filter && ValidAtChange == MeshChange && IncludeFlags == Filter->getIncludeFlags() && ExcludeFlags == Filter->getExcludeFlags())
		return true;
	const bool bValid = Boundary.isValid(Query, Filter);
	bKnownValid = bValid && Filter;
	if (bKnownValid)
	{
		ValidAtChange = MeshChange;
		IncludeFlags = Filter->getIncludeFlags();
		ExcludeFlags = Filter->getExcludeFlags();
	}
	return bValid;
}
