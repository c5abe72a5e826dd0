#pragma once
// Small records shared by the navigation system, its navigation data and the path followers: locations
// on the mesh, query results, path-finding queries and the agent shape the mesh is built for.
#include "Engine/Core/Log.h"
#include "Engine/Core/Math.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <memory>

DECLARE_LOG_CATEGORY_EXTERN(LogNavigation, Log, All)

class ANavigationData;
class FNavigationQueryFilter;
class FNavigationPath;

// A polygon of the navigation mesh; 0 is no polygon.
using NavNodeRef = uint64;
inline constexpr NavNodeRef INVALID_NAVNODEREF = 0;

// An extent of zero asks for the navigation data's default query extent.
inline constexpr FVector INVALID_NAVEXTENT = FVector(0, 0, 0);

using FSharedConstNavQueryFilter = std::shared_ptr<const FNavigationQueryFilter>;
using FNavPathSharedPtr = std::shared_ptr<FNavigationPath>;

// A point on the navigation mesh and the polygon it lies on.
struct FNavLocation
{
	FVector Location = FVector::ZeroVector;
	NavNodeRef NodeRef = INVALID_NAVNODEREF;

	FNavLocation() = default;
	explicit FNavLocation(const FVector& InLocation, NavNodeRef InNodeRef = INVALID_NAVNODEREF)
		: Location(InLocation), NodeRef(InNodeRef) {}
	bool HasNodeRef() const { return NodeRef != INVALID_NAVNODEREF; }
	operator FVector() const { return Location; }
};

namespace ENavigationQueryResult
{
	enum Type : uint8
	{
		Invalid,
		// Bad input or no navigation data to ask.
		Error,
		// The query ran and found nothing.
		Fail,
		Success,
	};
}

// The shape of the agents the mesh is built for and that queries assume.
struct FNavAgentProperties
{
	float AgentRadius = 34.f;
	float AgentHeight = 144.f;
	float AgentStepHeight = 45.f;
};

// One path request: where from, where to, on which data, with which filter.
struct FPathFindingQuery
{
	TWeakObjectPtr<ANavigationData> NavData;
	FSharedConstNavQueryFilter QueryFilter;
	FVector StartLocation = FVector::ZeroVector;
	FVector EndLocation = FVector::ZeroVector;
	// Who asks (a controller or a pawn); meta filters pick their filter by it.
	FWeakObjectPtr Owner;
	// A goal that cannot be reached gives the path to the reachable point nearest to it.
	bool bAllowPartialPaths = true;
	// When false, a goal off the mesh (a structure's centre) is searched for with growing extents and the
	// path ends on the mesh as close to it as the mesh allows.
	bool bRequireNavigableEndLocation = true;

	FPathFindingQuery() = default;
	FPathFindingQuery(const UObject* InOwner, ANavigationData* InNavData, const FVector& Start, const FVector& End,
		FSharedConstNavQueryFilter InQueryFilter = nullptr);
};

struct FPathFindingResult
{
	FNavPathSharedPtr Path;
	ENavigationQueryResult::Type Result = ENavigationQueryResult::Invalid;

	FPathFindingResult() = default;
	explicit FPathFindingResult(ENavigationQueryResult::Type InResult) : Result(InResult) {}
	bool IsSuccessful() const { return Result == ENavigationQueryResult::Success; }
	bool IsPartial() const;
};

namespace FNavigationMath
{
	// The navigation libraries work in single precision with Y up; the world is Z up.
	inline void ToRecast(const FVector& V, float* Out)
	{
		Out[0] = static_cast<float>(V.X);
		Out[1] = static_cast<float>(V.Z);
		Out[2] = static_cast<float>(V.Y);
	}
	inline FVector FromRecast(const float* V) { return FVector(V[0], V[2], V[1]); }
	// A distance in plan view beyond any rounding of the libraries' single-precision tests of which side of
	// an edge a point lies, about points no farther than Extent from the origin: a unit, and a part in a
	// hundred thousand of Extent, where floats are coarser. A shortcut that holds only clear of an edge by
	// it answers as the libraries' own tests would.
	inline double BeyondRounding(double Extent) { return 1.0 + 1e-5 * Extent; }
}
