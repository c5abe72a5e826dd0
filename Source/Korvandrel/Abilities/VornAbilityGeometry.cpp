/*
 * Answers two spatial questions for abilities: whether a point lies inside a telegraph shape, and
 * where near a centre a unit can be put down. The shape test reduces each point to its distances
 * along and across a flat unit direction, then reports how deep inside it lies. The spot search
 * walks rings of candidates around the centre, checks them against the ground and the navigation
 * data, and relaxes its demands step by step until it must settle for a plain offset.
 */
#include "Korvandrel/Abilities/VornAbilityGeometry.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Navigation/NavigationData.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationQueryFilter.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/Actor.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/FX/VornGroundIndicators.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Candidates whose navigation projection lands farther than this above or below the ground under them
	// sit on a ledge or in a pit, not where the unit would stand.
	constexpr double MaxProjectionHeightGap = 60.0;
	const FVector ProjectionExtent(250.0, 250.0, 100.0);

	// Rotates in the ground plane and drops height: (1, 0) turned by 90 degrees becomes (0, 1).
	FVector TurnAboutVertical(const FVector& Dir, double Degrees)
	{
		const double Radians = FMath::DegreesToRadians(Degrees);
		const double C = std::cos(Radians);
		const double S = std::sin(Radians);
		return FVector(Dir.X * C - Dir.Y * S, Dir.X * S + Dir.Y * C, 0.0);
	}
}

// ---- Shape containment --------------------------------------------------------------------------------

FVector VornAbilityGeometry::HorizontalDirection(const FVector& Direction)
{
	const FVector Flat(Direction.X, Direction.Y, 0.0);
	const double SizeSquared = Flat.SizeSquared();
	// Below a length of 0.0001 the zero vector is returned instead of dividing by almost nothing.
	if (SizeSquared < 1e-8) return FVector::ZeroVector;
	return Flat / std::sqrt(SizeSquared);
}

// Signed, so points behind come out negative. Dir must have unit length, here and in Across, for
// the result to be a distance.
double VornAbilityGeometry::Along(const FVector& Offset, const FVector& Dir)
{
	return Offset.X * Dir.X + Offset.Y * Dir.Y;
}

double VornAbilityGeometry::Across(const FVector& Offset, const FVector& Dir)
{
	return std::abs(Offset.X * Dir.Y - Offset.Y * Dir.X);
}

// Each case sets Depth to the distance to the nearest limit, widened by Slack. Zero or more is
// inside, so the border counts.
bool FVornTelegraphShape::Contains(const FVector& Origin, const FVector& Direction, const FVector& Center, const FVector& Point,
	float Slack, float* OutDepth) const
{
	using namespace VornAbilityGeometry;
	const FVector Dir = HorizontalDirection(Direction);
	double Depth = -1.0;
	switch (Shape)
	{
	case 1: // circle around Center
		Depth = Slack + Radius - FVector::Dist2D(Point, Center);
		break;
	case 2: // line from Origin
	{
		const FVector Offset = Point - Origin;
		const double A = Along(Offset, Dir);
		// Points slightly behind the origin still pass within Slack. Example: Width 140, Length
		// 1200 and no slack, for a point 500 along and 50 across, gives min(70 - 50, 1200 - 500) =
		// 20.
		if (A < -Slack) Depth = -1.0;
		else Depth = std::min(Width / 2.0 + Slack - Across(Offset, Dir), Slack + Length - A);
		break;
	}
	case 3: // box centred on Center: Length across the direction, Width along it
	{
		const FVector Offset = Point - Center;
		Depth = std::min(Length / 2.0 + Slack - Across(Offset, Dir), Width / 2.0 + Slack - std::abs(Along(Offset, Dir)));
		break;
	}
	case 4: // cone from Origin
	{
		const FVector Offset = FVector(Point.X - Origin.X, Point.Y - Origin.Y, 0.0);
		const double H = Offset.Size2D();
		// Right at the tip the angle means little, and at H = 0 the division below would fail.
		if (H <= Slack)
		{
			Depth = Slack;
			break;
		}
		// Rounding can push the quotient just past 1, where acos returns NaN.
		const double Cosine = FMath::Clamp((Offset.X * Dir.X + Offset.Y * Dir.Y) / H, -1.0, 1.0);
		const double Phi = FMath::RadiansToDegrees(std::acos(Cosine));
		// Distance from the nearer edge line of the cone, positive inside; a point behind the origin is
		// measured from the origin.
		const double Side = Phi > HalfAngle + 90.0 ? -H : H * std::sin(FMath::DegreesToRadians(HalfAngle - Phi));
		Depth = std::min(Slack + Radius - H, Side + Slack);
		break;
	}
	default:
		Depth = -1.0;
		break;
	}
	// Clamped at zero, so a caller tells the border from outside by the return value, not by the
	// depth.
	if (OutDepth) *OutDepth = static_cast<float>(std::max(Depth, 0.0));
	return Depth >= 0.0;
}

// ---- Free spot ------------------------------------------------------------------------------------------

FVector VornAbilityGeometry::FindFreeSpot(const UObject* WorldContext, const FVector& Center, const FVector& Direction, float Distance,
	const FVector& Reference)
{
	constexpr double Tiny = 0.0001;
	FVector Dir = HorizontalDirection(Direction);
	if (std::abs(Direction.X) <= Tiny && std::abs(Direction.Y) <= Tiny && std::abs(Direction.Z) <= Tiny) Dir = FVector(1.0, 0.0, 0.0);

	const FVector Fallback(Center.X + Dir.X * Distance, Center.Y + Dir.Y * Distance, Center.Z);
	const UWorld* World = WorldContext ? UGameplayStatics::GetWorldFromContextObject(WorldContext) : nullptr;
	if (!World) return Fallback;
	const UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(World);
	if (!NavSys) return Fallback;

	// A zero Reference means none was given, which switches off the path requirement.
	const bool bHasReference = std::abs(Reference.X) > Tiny || std::abs(Reference.Y) > Tiny || std::abs(Reference.Z) > Tiny;

	// First usable candidate of the ring at Radius, optionally with a full path on foot to Reference.
	auto SearchRing = [&](double Radius, bool bNeedPath, FVector& OutSpot) -> bool {
		for (int32 K = 0; K < 8; ++K)
		{
			// Fans out from the wanted direction, alternating sides: 0, -45, 45, -90, 90, -135,
			// 135, -180. Candidates closest to Dir are therefore tried first.
			const double Turn = ((K + 1) / 2) * 45.0 * ((K % 2) ? -1.0 : 1.0);
			const FVector Turned = TurnAboutVertical(Dir, Turn);
			const FVector Position(Center.X + Turned.X * Radius, Center.Y + Turned.Y * Radius, Center.Z);
			const double Ground = AVornGroundIndicators::TraceGroundZ(World, Position, static_cast<float>(Center.Z));
			FNavLocation Projected;
			if (!NavSys->ProjectPointToNavigation(FVector(Position.X, Position.Y, Ground), Projected, ProjectionExtent)) continue;
			if (std::abs(Projected.Location.Z - Ground) >= MaxProjectionHeightGap) continue;
			if (bNeedPath)
			{
				const FNavPathSharedPtr Path =
					UNavigationSystemV1::FindPathToLocationSynchronously(World, Projected.Location, Reference);
				// A partial path stops short of Reference, so the spot would be cut off from it.
				if (!Path || !Path->IsValid() || Path->IsPartial()) continue;
			}
			OutSpot = Projected.Location;
			return true;
		}
		return false;
	};

	FVector Spot;
	// Prefers a connected spot at the asked distance, then a connected one farther out (100
	// becomes 180), and only then gives up the path.
	if (SearchRing(Distance, bHasReference, Spot)) return Spot;
	if (SearchRing(Distance * 1.8, bHasReference, Spot)) return Spot;
	if (SearchRing(Distance, false, Spot)) return Spot;
	// Nothing fitted: keep the plain offset, but at the traced ground height.
	return FVector(Fallback.X, Fallback.Y, AVornGroundIndicators::TraceGroundZ(World, Fallback, static_cast<float>(Center.Z)));
}
