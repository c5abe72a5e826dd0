#include "Engine/Navigation/RecastNavMesh.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Navigation/CrowdCorridor.h"
#include "Engine/Navigation/NavArea.h"
#include "Engine/Navigation/NavArea_Default.h"
#include "Engine/Navigation/NavArea_Null.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationQueryFilter.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

VORN_IMPLEMENT_CLASS(ARecastNavMesh)

namespace
{
	constexpr int32 MaxSearchNodes = 16384;
	constexpr int32 MaxPathPolys = 4096;
	constexpr int32 MaxStraightPoints = 1024;
	constexpr int32 MaxAreaIds = 63;

	float NavRandom()
	{
		return FVornRand::Stream().FRand();
	}

	bool IsValidExtent(const FVector& Extent)
	{
		return !Extent.ContainsNaN() && Extent.X >= 0 && Extent.Y >= 0 && Extent.Z >= 0;
	}

	const dtQueryFilter* DetourFilterOf(const FSharedConstNavQueryFilter& Filter)
	{
		return Filter ? Filter->GetDetourFilter() : nullptr;
	}

	// Detour's nearest polygon search, with its answer, that measures only the polygons that could still
	// win: Detour keeps the first polygon strictly nearer than all before it, so after one right under the
	// point (distance zero) none can, nor can one whose plan bounds lie farther than the best distance.
	class FNearestPolyQuery final : public dtPolyQuery
	{
	public:
		FNearestPolyQuery(const dtNavMeshQuery& InQuery, const float* InCenter) : Query(InQuery), Center(InCenter) {}

		void process(const dtMeshTile* Tile, dtPoly** Polys, dtPolyRef* Refs, int Count) override
		{
			for (int i = 0; i < Count; ++i)
			{
				if (NearestSqr == 0.f) return;
				// The first polygon is always measured; its bounds are worked out only to rule out later ones.
				if (NearestRef != 0 && !MayBeNearer(*Tile, *Polys[i])) continue;
				float Closest[3] = {Center[0], Center[1], Center[2]};
				bool bOverPoly = false;
				Query.closestPointOnPoly(Refs[i], Center, Closest, &bOverPoly);
				// Detour's own measure, in its order: over a polygon only the height beyond the climb counts.
				float Diff[3];
				dtVsub(Diff, Center, Closest);
				float Distance;
				if (bOverPoly)
				{
					Distance = dtAbs(Diff[1]) - Tile->header->walkableClimb;
					Distance = Distance > 0 ? Distance * Distance : 0;
				}
				else
				{
					Distance = dtVlenSqr(Diff);
				}
				if (Distance < NearestSqr)
				{
					dtVcopy(NearestPoint, Closest);
					NearestSqr = Distance;
					NearestRef = Refs[i];
					bNearestOverPoly = bOverPoly;
				}
			}
		}

		dtPolyRef GetNearestRef() const { return NearestRef; }
		const float* GetNearestPoint() const { return NearestPoint; }
		bool IsNearestOverPoly() const { return bNearestOverPoly; }

	private:
		// False only when every point Detour can find on the polygon is at least the best distance away: the
		// point lies off the polygon's plan bounds (so not over it), and the distance to them, less a margin
		// far beyond the rounding of Detour's points on its edges, is no shorter.
		bool MayBeNearer(const dtMeshTile& Tile, const dtPoly& Poly) const
		{
			float MinX = FLT_MAX, MaxX = -FLT_MAX, MinZ = FLT_MAX, MaxZ = -FLT_MAX;
			auto Grow = [&](const float* Vertex) {
				MinX = std::min(MinX, Vertex[0]);
				MaxX = std::max(MaxX, Vertex[0]);
				MinZ = std::min(MinZ, Vertex[2]);
				MaxZ = std::max(MaxZ, Vertex[2]);
			};
			for (int32 j = 0; j < Poly.vertCount; ++j) Grow(&Tile.verts[Poly.verts[j] * 3]);
			// The detail mesh's own vertices: Detour finds the points on a polygon's edges among them too.
			if (Poly.getType() == DT_POLYTYPE_GROUND)
			{
				const dtPolyDetail& Detail = Tile.detailMeshes[&Poly - Tile.polys];
				for (int32 j = 0; j < Detail.vertCount; ++j) Grow(&Tile.detailVerts[(Detail.vertBase + j) * 3]);
			}
			const double Margin = FNavigationMath::BeyondRounding(std::max({std::fabs(MinX), std::fabs(MaxX), std::fabs(MinZ), std::fabs(MaxZ)}));
			const double X = std::max(std::max(static_cast<double>(MinX) - Center[0], Center[0] - static_cast<double>(MaxX)) - Margin, 0.0);
			const double Z = std::max(std::max(static_cast<double>(MinZ) - Center[2], Center[2] - static_cast<double>(MaxZ)) - Margin, 0.0);
			// The float sums Detour makes may come out a few parts in ten million short.
			return !((X * X + Z * Z) * (1.0 - 1e-5) >= NearestSqr);
		}

		const dtNavMeshQuery& Query;
		const float* Center;
		float NearestSqr = FLT_MAX;
		dtPolyRef NearestRef = 0;
		bool bNearestOverPoly = false;
		float NearestPoint[3] = {};
	};

	// Whether Point lies inside the convex polygon in plan view, farther from each of its edges than a unit
	// and a part in a hundred thousand of its place (far beyond the rounding of Detour's tests of which
	// polygon a point lies over).
	bool IsWellInside(const dtMeshTile& Tile, const dtPoly& Poly, const float* Point)
	{
		if (Poly.vertCount < 3) return false;
		const double Margin = FNavigationMath::BeyondRounding(std::max(std::fabs(Point[0]), std::fabs(Point[2])));
		const double MarginSquared = Margin * Margin;
		double Side = 0.0;
		const float* A = &Tile.verts[Poly.verts[Poly.vertCount - 1] * 3];
		for (int32 j = 0; j < Poly.vertCount; ++j)
		{
			const float* B = &Tile.verts[Poly.verts[j] * 3];
			const double EdgeX = static_cast<double>(B[0]) - A[0], EdgeZ = static_cast<double>(B[2]) - A[2];
			const double Cross = EdgeX * (static_cast<double>(Point[2]) - A[2]) - EdgeZ * (static_cast<double>(Point[0]) - A[0]);
			// The cross product is the distance from the edge's line times the edge's length.
			if (!(Cross * Cross > MarginSquared * (EdgeX * EdgeX + EdgeZ * EdgeZ))) return false;
			if (Side == 0.0) Side = Cross;
			else if ((Cross > 0.0) != (Side > 0.0)) return false;
			A = B;
		}
		return true;
	}
}

void ARecastNavMesh::FQueryDeleter::operator()(dtNavMeshQuery* Q) const
{
	dtFreeNavMeshQuery(Q);
}

ARecastNavMesh::ARecastNavMesh()
{
	AreaClasses.push_back(UNavArea_Null::StaticClass());
	AreaClasses.push_back(UNavArea_Default::StaticClass());
	// Every area class known now gets its id up front (by name, so ids are the same every run); classes
	// met later are added as they come.
	TArray<UClass*> Known = UClass::GetDerivedClasses(UNavArea::StaticClass());
	std::sort(Known.begin(), Known.end(), [](const UClass* A, const UClass* B) { return A->GetName() < B->GetName(); });
	for (UClass* AreaClass : Known) GetAreaID(AreaClass);
}

ARecastNavMesh::~ARecastNavMesh() = default;

uint8 ARecastNavMesh::GetAreaID(const UClass* AreaClass) const
{
	if (!AreaClass || !AreaClass->IsChildOf(UNavArea::StaticClass())) return 1;
	for (size_t Id = 0; Id < AreaClasses.size(); ++Id)
		if (AreaClasses[Id] == AreaClass) return static_cast<uint8>(Id);
	const UNavArea* Default = static_cast<const UNavArea*>(const_cast<UClass*>(AreaClass)->GetDefaultObject());
	if (Default && Default->IsNullArea()) return 0;
	if (AreaClasses.size() > MaxAreaIds)
	{
		VORN_LOG(LogNavigation, Warning, "Navigation: no area id left for %s; it counts as default ground", AreaClass->GetName().c_str());
		return 1;
	}
	RegisterArea(const_cast<UClass*>(AreaClass));
	return static_cast<uint8>(AreaClasses.size() - 1);
}

void ARecastNavMesh::RegisterArea(UClass* AreaClass) const
{
	AreaClasses.push_back(AreaClass);
	if (AreaClasses.size() - 1 > FRecastNavMeshGenerator::MaxAreasWithOwnFlag)
		VORN_LOG(LogNavigation, Warning, "Navigation: area %s shares its filter flag with other late areas", AreaClass->GetName().c_str());
	// Filters made before carry no cost for the new area.
	FilterCache.clear();
	DefaultFilter.reset();
}

UClass* ARecastNavMesh::GetAreaClass(uint8 AreaId) const
{
	return AreaId < AreaClasses.size() ? AreaClasses[AreaId] : nullptr;
}

UClass* ARecastNavMesh::GetAreaClassAt(const FNavLocation& Location) const
{
	if (!NavMesh || !Location.HasNodeRef()) return nullptr;
	unsigned char Area = 0;
	if (dtStatusFailed(NavMesh->getPolyArea(static_cast<dtPolyRef>(Location.NodeRef), &Area))) return nullptr;
	return GetAreaClass(Area);
}

std::shared_ptr<FNavigationQueryFilter> ARecastNavMesh::MakeFilter(UClass* FilterClass) const
{
	auto Filter = std::make_shared<FNavigationQueryFilter>();
	Filter->SetFilterClass(FilterClass);
	const UNavigationQueryFilter* Definition =
		FilterClass ? static_cast<const UNavigationQueryFilter*>(FilterClass->GetDefaultObject()) : nullptr;
	// Areas the definition names get their ids first, so that the costs below cover them.
	if (Definition)
		for (const FNavigationFilterArea& Entry : Definition->Areas) GetAreaID(Entry.AreaClass);
	for (size_t Id = 1; Id < AreaClasses.size(); ++Id)
	{
		const UNavArea* Area = static_cast<const UNavArea*>(AreaClasses[Id]->GetDefaultObject());
		Filter->SetAreaCost(static_cast<uint8>(Id), Area ? Area->DefaultCost : 1.f);
	}
	uint16 Include = 0xffff;
	if (Definition)
		for (const FNavigationFilterArea& Entry : Definition->Areas)
		{
			const uint8 Id = GetAreaID(Entry.AreaClass);
			if (Id == 0) continue;
			if (Entry.bIsExcluded) Include &= static_cast<uint16>(~FRecastNavMeshGenerator::GetAreaFlags(Id));
			if (Entry.bOverrideTravelCost) Filter->SetAreaCost(Id, std::max(Entry.TravelCostOverride, 0.f));
		}
	Filter->SetIncludeFlags(Include);
	return Filter;
}

FSharedConstNavQueryFilter ARecastNavMesh::GetDefaultQueryFilter() const
{
	return GetDefaultQueryFilterRef();
}

const FSharedConstNavQueryFilter& ARecastNavMesh::GetDefaultQueryFilterRef() const
{
	if (!DefaultFilter) DefaultFilter = MakeFilter(nullptr);
	return DefaultFilter;
}

FSharedConstNavQueryFilter ARecastNavMesh::GetQueryFilter(TSubclassOf<UNavigationQueryFilter> FilterClass) const
{
	if (!FilterClass) return GetDefaultQueryFilter();
	auto It = FilterCache.find(FilterClass.Get());
	if (It != FilterCache.end()) return It->second;
	std::shared_ptr<FNavigationQueryFilter> Filter = MakeFilter(FilterClass.Get());
	FilterCache[FilterClass.Get()] = Filter;
	return Filter;
}

bool ARecastNavMesh::HasNavigation() const
{
	return NavMesh && GetNumPolys() > 0;
}

bool ARecastNavMesh::ProjectPoint(const FVector& Point, FNavLocation& OutLocation, const FVector& Extent, FSharedConstNavQueryFilter Filter) const
{
	if (!NavMesh || !Query) return false;
	if (Point.ContainsNaN() || !IsValidExtent(Extent)) return false;
	if (!Filter) Filter = GetDefaultQueryFilter();
	if (Filter->IsEmpty()) return false;
	const FVector UsedExtent = Extent == INVALID_NAVEXTENT ? DefaultQueryExtent : Extent;

	float Center[3], HalfExtents[3], Nearest[3];
	FNavigationMath::ToRecast(Point, Center);
	FNavigationMath::ToRecast(UsedExtent, HalfExtents);
	uint64 Ref = 0;
	if (!FindNearestPoly(Center, HalfExtents, DetourFilterOf(Filter), Ref, Nearest)) return false;
	// A polygon whose bounds reach into the box may have its nearest point outside it; that is no hit.
	const FVector Found = FNavigationMath::FromRecast(Nearest);
	constexpr double Tolerance = 1.0;
	if (std::fabs(Found.X - Point.X) > UsedExtent.X + Tolerance || std::fabs(Found.Y - Point.Y) > UsedExtent.Y + Tolerance ||
		std::fabs(Found.Z - Point.Z) > UsedExtent.Z + Tolerance)
		return false;
	OutLocation = FNavLocation(Found, Ref);
	return true;
}

bool ARecastNavMesh::FindNearestPoly(const float* Center, const float* HalfExtents, const dtQueryFilter* Filter, uint64& OutRef,
	float* OutPoint) const
{
	if (!Filter) return false;
	FNearestAnswer& Last = LastNearest;
	if (IsLastAnswerFor(Center, HalfExtents, *Filter))
	{
		OutRef = Last.Ref;
		std::memcpy(OutPoint, Last.Point, sizeof(Last.Point));
		return true;
	}
	FNearestPolyQuery Nearest(*Query, Center);
	// Detour answers success with no polygon when the box holds none.
	if (dtStatusFailed(Query->queryPolygons(Center, HalfExtents, Filter, &Nearest)) || Nearest.GetNearestRef() == 0) return false;
	const dtPolyRef Ref = Nearest.GetNearestRef();
	const float* Point = Nearest.GetNearestPoint();
	std::memcpy(Last.Center, Center, sizeof(Last.Center));
	std::memcpy(Last.HalfExtents, HalfExtents, sizeof(Last.HalfExtents));
	Last.IncludeFlags = Filter->getIncludeFlags();
	Last.ExcludeFlags = Filter->getExcludeFlags();
	Last.ChangeCount = GetChangeCount();
	Last.Ref = Ref;
	std::memcpy(Last.Point, Point, sizeof(Last.Point));
	Last.bOverPoly = Nearest.IsNearestOverPoly();
	Last.bValid = true;
	OutRef = Ref;
	std::memcpy(OutPoint, Point, sizeof(Last.Point));
	return true;
}

bool ARecastNavMesh::IsLastAnswerFor(const float* Center, const float* HalfExtents, const dtQueryFilter& Filter) const
{
	FNearestAnswer& Last = LastNearest;
	if (!Last.bValid || Last.ChangeCount != GetChangeCount()) return false;
	// Boxes and points are compared bit for bit: a negative zero is a different question (its sign can
	// reach the point).
	const bool bSameBox = std::memcmp(Last.Center, Center, sizeof(Last.Center)) == 0 &&
		std::memcmp(Last.HalfExtents, HalfExtents, sizeof(Last.HalfExtents)) == 0;
	if (bSameBox) return IsAnswerFor(Last, Filter);
	// A box of any size centred on the point found over its polygon, as a mover asks of the goal it has
	// just projected, has the same answer: Detour takes the first polygon in its order at no distance from
	// the centre (over it and within a climb of its height), the answer's polygon is that far from its own
	// point, and its height there is worked out from the point's plan place alone, as it was. No other
	// polygon is at no distance from the point where it lies well inside its polygon: a neighbour across
	// an edge lies beside it, and a floor over the same spot stands an agent's height above or below it
	// (the mesh keeps no floor without that headroom), more than two climbs.
	if (!Last.bOverPoly || std::memcmp(Last.Point, Center, sizeof(Last.Point)) != 0 || !(HalfExtents[0] >= 0.f) || !(HalfExtents[1] >= 0.f) ||
		!(HalfExtents[2] >= 0.f))
		return false;
	// The polygon was found on this very mesh (its change count is the answer's).
	const dtMeshTile* Tile = nullptr;
	const dtPoly* Poly = nullptr;
	NavMesh->getTileAndPolyByRefUnsafe(static_cast<dtPolyRef>(Last.Ref), &Tile, &Poly);
	if (Poly->getType() != DT_POLYTYPE_GROUND || !(Tile->header->walkableHeight > 2.f * Tile->header->walkableClimb) ||
		!IsWellInside(*Tile, *Poly, Last.Point) || !IsAnswerFor(Last, Filter))
		return false;
	// The same answer for this box: the path search that follows a mover's projection asks it again.
	std::memcpy(Last.Center, Center, sizeof(Last.Center));
	std::memcpy(Last.HalfExtents, HalfExtents, sizeof(Last.HalfExtents));
	return true;
}

bool ARecastNavMesh::IsAnswerFor(const FNearestAnswer& Answer, const dtQueryFilter& Filter) const
{
	const uint16 Include = Filter.getIncludeFlags();
	const uint16 Exclude = Filter.getExcludeFlags();
	if (Include == Answer.IncludeFlags && Exclude == Answer.ExcludeFlags) return true;
	// A filter that passes only polygons the answer's filter passed, the answer's among them, finds it
	// too: every polygon before it in Detour's order was farther away, and none after it nearer.
	if ((Include & ~Answer.IncludeFlags) != 0 || (Answer.ExcludeFlags & ~Exclude) != 0) return false;
	const dtMeshTile* Tile = nullptr;
	const dtPoly* Poly = nullptr;
	return dtStatusSucceed(NavMesh->getTileAndPolyByRef(static_cast<dtPolyRef>(Answer.Ref), &Tile, &Poly)) && CrowdCorridor::PassesFilter(Filter, *Poly);
}

bool ARecastNavMesh::FindEndPoly(const FVector& End, const FSharedConstNavQueryFilter& Filter, bool bRequireNavigable, uint64& OutRef,
	float* OutPoint) const
{
	float Center[3], HalfExtents[3];
	FNavigationMath::ToRecast(End, Center);
	FVector Extent = DefaultQueryExtent;
	// A goal that need not be navigable (a structure standing in its own hole) takes the mesh nearest to
	// it, searched in growing boxes.
	const int32 Tries = bRequireNavigable ? 1 : 5;
	for (int32 Try = 0; Try < Tries; ++Try)
	{
		FNavigationMath::ToRecast(Extent, HalfExtents);
		if (FindNearestPoly(Center, HalfExtents, DetourFilterOf(Filter), OutRef, OutPoint)) return true;
		Extent = FVector(Extent.X * 4, Extent.Y * 4, Extent.Z * 2);
	}
	return false;
}

FPathFindingResult ARecastNavMesh::FindPath(const FPathFindingQuery& InQuery) const
{
	if (!NavMesh || !Query) return FPathFindingResult(ENavigationQueryResult::Error);
	if (InQuery.StartLocation.ContainsNaN() || InQuery.EndLocation.ContainsNaN())
		return FPathFindingResult(ENavigationQueryResult::Error);
	const FSharedConstNavQueryFilter Filter = InQuery.QueryFilter ? InQuery.QueryFilter : GetDefaultQueryFilter();
	if (Filter->IsEmpty()) return FPathFindingResult(ENavigationQueryResult::Fail);
	const dtQueryFilter* DetourFilter = Filter->GetDetourFilter();

	// The goal's polygon is looked up first: a mover that has just projected its goal asked the same.
	float StartCenter[3], HalfExtents[3], StartPoint[3], EndPoint[3];
	uint64 EndRef64 = 0;
	if (!FindEndPoly(InQuery.EndLocation, Filter, true, EndRef64, EndPoint))
	{
		if (InQuery.bRequireNavigableEndLocation || !InQuery.bAllowPartialPaths ||
			!FindEndPoly(InQuery.EndLocation, Filter, false, EndRef64, EndPoint))
			return FPathFindingResult(ENavigationQueryResult::Fail);
	}
	const dtPolyRef EndRef = static_cast<dtPolyRef>(EndRef64);
	FNavigationMath::ToRecast(InQuery.StartLocation, StartCenter);
	FNavigationMath::ToRecast(DefaultQueryExtent, HalfExtents);
	uint64 StartRef64 = 0;
	if (!FindNearestPoly(StartCenter, HalfExtents, DetourFilter, StartRef64, StartPoint)) return FPathFindingResult(ENavigationQueryResult::Fail);
	const dtPolyRef StartRef = static_cast<dtPolyRef>(StartRef64);
	// The goal was moved onto the mesh: the path ends short of where it was asked to.
	float AskedEnd[3];
	FNavigationMath::ToRecast(InQuery.EndLocation, AskedEnd);
	const bool bEndMoved = FVector::Dist2D(FNavigationMath::FromRecast(AskedEnd), FNavigationMath::FromRecast(EndPoint)) >
		std::max(DefaultQueryExtent.X, DefaultQueryExtent.Y) * 1.5;

	static thread_local TArray<dtPolyRef> Polys(MaxPathPolys);
	int32 NumPolys = 0;
	const dtStatus Status = SearchPath(StartRef, EndRef, StartPoint, EndPoint, DetourFilter, Polys.data(), NumPolys, MaxPathPolys);
	if (dtStatusFailed(Status) || NumPolys <= 0) return FPathFindingResult(ENavigationQueryResult::Fail);

	const bool bReachedEnd = Polys[NumPolys - 1] == EndRef;
	const bool bPartial = !bReachedEnd || dtStatusDetail(Status, DT_PARTIAL_RESULT) || bEndMoved;
	if (bPartial && !InQuery.bAllowPartialPaths) return FPathFindingResult(ENavigationQueryResult::Fail);

	float PathEnd[3] = {EndPoint[0], EndPoint[1], EndPoint[2]};
	if (!bReachedEnd) Query->closestPointOnPoly(Polys[NumPolys - 1], EndPoint, PathEnd, nullptr);

	float Straight[MaxStraightPoints * 3];
	unsigned char StraightFlags[MaxStraightPoints];
	dtPolyRef StraightRefs[MaxStraightPoints];
	// The path's points from the crowd's own funnel, the library's to the bit, where it walks the polygons
	// alone: the library measures both ends against every edge of their polygons even where they lie
	// inside, which costs more than the rest of the funnel.
	const CrowdCorridor::FMeshPolys MeshPolys(*NavMesh);
	int32 NumStraight = CrowdCorridor::FindStraightPath(Polys.data(), NumPolys, StartPoint, PathEnd, MeshPolys, Query.get(), nullptr, false, nullptr, 0,
		Straight, StraightFlags, StraightRefs, MaxStraightPoints);
	if (NumStraight < 0)
	{
		NumStraight = 0;
		if (dtStatusFailed(Query->findStraightPath(StartPoint, PathEnd, Polys.data(), NumPolys, Straight, StraightFlags, StraightRefs, &NumStraight,
				MaxStraightPoints)))
			return FPathFindingResult(ENavigationQueryResult::Fail);
	}
	if (NumStraight <= 0) return FPathFindingResult(ENavigationQueryResult::Fail);

	auto Path = std::make_shared<FNavigationPath>();
	TArray<FNavPathPoint>& Points = Path->GetPathPoints();
	Points.reserve(NumStraight + 1);
	double Cost = 0.0;
	for (int32 i = 0; i < NumStraight; ++i)
	{
		Points.emplace_back(FNavigationMath::FromRecast(&Straight[i * 3]), StraightRefs[i]);
		if (i == 0) continue;
		unsigned char Area = 0;
		NavMesh->getPolyArea(StraightRefs[i - 1], &Area);
		Cost += FVector::Dist(Points[i - 1].Location, Points[i].Location) * DetourFilter->getAreaCost(Area);
	}
	// A goal on the start polygon gives one point; a path still has a start and an end.
	if (Points.size() == 1) Points.push_back(Points[0]);
	Path->GetPathCorridor().assign(Polys.begin(), Polys.begin() + NumPolys);
	FPathFindingQuery Stored = InQuery;
	Stored.QueryFilter = Filter;
	Path->SetQuery(Stored);
	Path->SetIsPartial(bPartial);
	Path->SetCost(Cost);
	Path->SetNavigationChangeCount(GetChangeCount());
	Path->MarkReady();

	FPathFindingResult Result(ENavigationQueryResult::Success);
	Result.Path = std::move(Path);
	return Result;
}

uint32 ARecastNavMesh::SearchPath(uint32 StartRef, uint32 EndRef, const float* StartPoint, const float* EndPoint, const dtQueryFilter* Filter,
	uint32* OutPolys, int32& OutCount, int32 MaxPolys) const
{
	if (ShortQuery)
	{
		const dtStatus Status = ShortQuery->findPath(StartRef, EndRef, StartPoint, EndPoint, Filter, OutPolys, &OutCount, MaxPolys);
		if (!dtStatusDetail(Status, DT_OUT_OF_NODES)) return Status;
	}
	return Query->findPath(StartRef, EndRef, StartPoint, EndPoint, Filter, OutPolys, &OutCount, MaxPolys);
}

bool ARecastNavMesh::GetRandomReachablePointInRadius(const FVector& Origin, float Radius, FNavLocation& OutResult,
	FSharedConstNavQueryFilter Filter) const
{
	if (!NavMesh || !Query) return false;
	if (!std::isfinite(Radius) || Radius <= 0.f || Origin.ContainsNaN()) return false;
	if (!Filter) Filter = GetDefaultQueryFilter();
	if (Filter->IsEmpty()) return false;
	const dtQueryFilter* DetourFilter = Filter->GetDetourFilter();

	float Center[3], HalfExtents[3], StartPoint[3];
	FNavigationMath::ToRecast(Origin, Center);
	FNavigationMath::ToRecast(DefaultQueryExtent, HalfExtents);
	uint64 StartRef64 = 0;
	if (!FindNearestPoly(Center, HalfExtents, DetourFilter, StartRef64, StartPoint)) return false;
	const dtPolyRef StartRef = static_cast<dtPolyRef>(StartRef64);

	dtPolyRef RandomRef = 0;
	float RandomPoint[3];
	if (dtStatusFailed(Query->findRandomPointAroundCircle(StartRef, StartPoint, Radius, DetourFilter, &NavRandom, &RandomRef, RandomPoint)) ||
		RandomRef == 0)
		return false;
	FVector Result = FNavigationMath::FromRecast(RandomPoint);
	const FVector Start = FNavigationMath::FromRecast(StartPoint);
	// Detour picks a point anywhere in a polygon the circle reaches, which may lie outside the circle; such
	// a point is pulled back by walking the surface toward it from the start, which stays reachable.
	if (FVector::Dist2D(Result, Start) > Radius)
	{
		const FVector Direction = (Result - Start).GetSafeNormal2D();
		const FVector Target = Start + Direction * (Radius * 0.99);
		float TargetPoint[3], Moved[3];
		FNavigationMath::ToRecast(Target, TargetPoint);
		dtPolyRef Visited[64];
		int32 NumVisited = 0;
		if (dtStatusFailed(Query->moveAlongSurface(StartRef, StartPoint, TargetPoint, DetourFilter, Moved, Visited, &NumVisited, 64)) ||
			NumVisited <= 0)
			return false;
		RandomRef = Visited[NumVisited - 1];
		float Height = Moved[1];
		if (!dtStatusFailed(Query->getPolyHeight(RandomRef, Moved, &Height))) Moved[1] = Height;
		Result = FNavigationMath::FromRecast(Moved);
	}
	OutResult = FNavLocation(Result, RandomRef);
	return true;
}

FRecastNavMeshGenerator& ARecastNavMesh::GetGenerator()
{
	if (!Generator) Generator = std::make_unique<FRecastNavMeshGenerator>(BuildSettings, GetAreaID(UNavArea_Default::StaticClass()));
	return *Generator;
}

bool ARecastNavMesh::RebuildAll()
{
	FRecastNavMeshGenerator& Gen = GetGenerator();
	Gen.SetSettings(BuildSettings);
	AgentProperties.AgentRadius = Gen.GetSettings().AgentRadius;
	AgentProperties.AgentHeight = Gen.GetSettings().AgentHeight;
	AgentProperties.AgentStepHeight = Gen.GetSettings().AgentMaxClimb;
	ShortQuery.reset();
	Query.reset();
	NavMesh.reset();
	++BuildGeneration;
	FDetourNavMeshPtr Built;
	const bool bBuilt = Gen.BuildAll(Built);
	if (bBuilt)
	{
		NavMesh = std::move(Built);
		Query.reset(dtAllocNavMeshQuery());
		if (!Query || dtStatusFailed(Query->init(NavMesh.get(), MaxSearchNodes)))
		{
			VORN_LOG(LogNavigation, Error, "Navigation: the query object could not be set up");
			Query.reset();
			NavMesh.reset();
		}
		// Without the short pool every search runs on the full one.
		ShortQuery.reset(dtAllocNavMeshQuery());
		if (ShortQuery && (!NavMesh || dtStatusFailed(ShortQuery->init(NavMesh.get(), ShortSearchNodes)))) ShortQuery.reset();
	}
	RecordFullChange();
	return NavMesh != nullptr;
}

int32 ARecastNavMesh::RebuildDirtyTiles()
{
	if (!NavMesh || !Generator || !Generator->HasDirtyTiles()) return 0;
	const TArray<FBox> Rebuilt = Generator->RebuildDirtyTiles(*NavMesh);
	for (const FBox& Box : Rebuilt) RecordChange(Box);
	return static_cast<int32>(Rebuilt.size());
}

int32 ARecastNavMesh::GetNumTiles() const
{
	if (!NavMesh) return 0;
	const dtNavMesh* Mesh = NavMesh.get();
	int32 Count = 0;
	for (int32 i = 0; i < Mesh->getMaxTiles(); ++i)
	{
		const dtMeshTile* Tile = Mesh->getTile(i);
		if (Tile && Tile->header) ++Count;
	}
	return Count;
}

int32 ARecastNavMesh::GetNumPolys() const
{
	if (!NavMesh) return 0;
	const dtNavMesh* Mesh = NavMesh.get();
	int32 Count = 0;
	for (int32 i = 0; i < Mesh->getMaxTiles(); ++i)
	{
		const dtMeshTile* Tile = Mesh->getTile(i);
		if (Tile && Tile->header) Count += Tile->header->polyCount;
	}
	return Count;
}
