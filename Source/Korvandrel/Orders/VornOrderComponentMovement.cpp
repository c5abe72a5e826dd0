// Movement requests of orders: projection onto the mesh, de-duplication of identical requests, counting
// refusals, putting a unit that left the mesh back onto it, retrying moves that stopped short, and giving
// an order up after repeated refusals.
#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/Navigation/PathFollowingComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <cmath>

namespace
{
	// Pause after a refused request before the same goal is asked for again, for points and actors
	// alike. It is measured from LastFailedMoveTime.
	constexpr float RefusedRetrySeconds = 0.25f;
}

// Compares each axis on its own with the point last asked for, not with its projection. A goal
// moved by 4 on X and 4 on Y is still the same goal, while 6 on Z alone makes it a new one.
bool UVornOrderComponent::GoalDiffersFrom(const FVector& Point) const
{
	return std::abs(RequestedMoveGoal.X - Point.X) > 5.0 || std::abs(RequestedMoveGoal.Y - Point.Y) > 5.0 ||
		std::abs(RequestedMoveGoal.Z - Point.Z) > 5.0;
}

// Gives a point on the mesh itself, at floor height. OutPoint is left untouched when there is no
// navigation or nothing lies within Extent.
bool UVornOrderComponent::ProjectToNavigation(const FVector& Point, const FVector& Extent, FVector& OutPoint) const
{
	const UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(GetWorld());
	FNavLocation Projected;
	if (!Navigation || !Navigation->ProjectPointToNavigation(Point, Projected, Extent)) return false;
	OutPoint = Projected.Location;
	return true;
}

// Gives the place where the unit's centre would be: a floor at Z 100 and a half height of 90 give
// a spot at Z 190. Without a capsule the spot is the floor point itself.
bool UVornOrderComponent::ProjectStandingSpot(const FVector& Point, const FVector& Extent, FVector& OutPoint) const
{
	if (!ProjectToNavigation(Point, Extent, OutPoint)) return false;
	// Recorded before the half height is added, because ProjectMoveGoal needs the bare mesh point
	// as Floor. Spot is overwritten with the raised point below.
	LastStandingSpot = {OutPoint, OutPoint, WorldNow()};
	const AVornUnitBase* Unit = GetUnit();
	if (const UCapsuleComponent* Capsule = Unit ? Unit->GetCapsuleComponent() : nullptr) OutPoint.Z += Capsule->GetScaledCapsuleHalfHeight();
	LastStandingSpot.Spot = OutPoint;
	return true;
}

bool UVornOrderComponent::ProjectMoveGoal(const FVector& Point, FVector& OutPoint) const
{
	// A spacing step or an approach slot hands its standing spot on to a walk in the same frame: the spot
	// stands straight above a point of the mesh, by the capsule's half height, well within the walk's
	// projection box, so that projection would come straight back down onto that point. The mesh cannot
	// change within the frame, and the spot must be the very one made.
	if (LastStandingSpot.Time == WorldNow() && LastStandingSpot.Spot == Point)
	{
		OutPoint = LastStandingSpot.Floor;
		return true;
	}
	return ProjectToNavigation(Point, FVector(400.0, 400.0, 250.0), OutPoint);
}

float UVornOrderComponent::GetCapsuleRadius(const AVornUnitBase* Unit)
{
	const UCapsuleComponent* Capsule = Unit ? Unit->GetCapsuleComponent() : nullptr;
	return Capsule ? Capsule->GetScaledCapsuleRadius() : 0.f;
}

// Runs before each request but subscribes once per path following component, moving the
// subscription over when the controller brings a new one. Without the equality check
// OnMoveFinished would run several times for one stop and use up the retries early.
void UVornOrderComponent::BindMoveFinished(AAIController* Controller)
{
	UPathFollowingComponent* PathFollowing = Controller ? Controller->GetPathFollowingComponent() : nullptr;
	if (!PathFollowing || BoundPathFollowing.Get() == PathFollowing) return;
	if (UPathFollowingComponent* Old = BoundPathFollowing.Get()) Old->OnRequestFinished.Remove(MoveFinishedHandle);
	MoveFinishedHandle = PathFollowing->OnRequestFinished.AddUObject(this, &UVornOrderComponent::OnMoveFinished);
	BoundPathFollowing = PathFollowing;
}

// True means the request was not refused, which includes a unit already at the goal. No walk is
// under way in that case, so bMoveRequested stays false and HasArrived goes by distance.
bool UVornOrderComponent::MoveToPoint(const FVector& Point, float AcceptanceRadius)
{
	AVornUnitBase* Unit = GetUnit();
	AAIController* Controller = GetAIController();
	if (!Unit || !Controller) return false;
	BindMoveFinished(Controller);

	const bool bNavigation = Unit->UsesNavigation();
	// Where the projection fails, the raw point is still requested, so that a refusal is counted
	// like any other.
	FVector Destination = Point;
	float Acceptance = AcceptanceRadius;
	FVector Projected;
	if (bNavigation && ProjectMoveGoal(Point, Projected))
	{
		Destination = Projected;
		// A goal just off the mesh is reached at its projection: the acceptance shrinks by the gap.
		const double Gap = FVector::Dist2D(Projected, Point);
		// With an acceptance of 100 and a gap of 30, the unit must come within 70 of the
		// projection, which keeps it within 100 of Point. A gap of 100 or more leaves the
		// acceptance alone, since subtracting it would leave nothing or less.
		if (Gap > 1.0 && Gap < Acceptance) Acceptance -= static_cast<float>(Gap);
	}
	const EPathFollowingRequestResult::Type Result =
		Controller->MoveToLocation(Destination, Acceptance, true, bNavigation, bNavigation, false, {}, true);

	// The point as asked and the point walked to are kept apart: GoalDiffersFrom needs the first,
	// HasArrived and OnMoveFinished the second. Were the projection stored here, a goal well off
	// the mesh would look new at each call and be requested again.
	RequestedMoveGoal = Point;
	MoveDestination = Destination;
	MoveGoalActor.Reset();
	bMoveRequested = Result == EPathFollowingRequestResult::RequestSuccessful;
	if (Result != EPathFollowingRequestResult::Failed)
	{
		FailedMoveRequests = 0;
		return true;
	}
	++FailedMoveRequests;
	LastFailedMoveTime = WorldNow();
	VORN_LOG(LogVorn, VeryVerbose, "%s: movimento para %s falhou (sem navmesh?), falha %d", Unit->GetName().c_str(), Point.ToString().c_str(),
		FailedMoveRequests);
	// The refusal may come from where the unit stands, not from the goal. Any correction helps the
	// next request; this one still reports failure.
	RepositionOntoNavMesh();
	return false;
}

bool UVornOrderComponent::MoveToActor(AActor* Goal, float AcceptanceRadius)
{
	AVornUnitBase* Unit = GetUnit();
	AAIController* Controller = GetAIController();
	if (!Unit || !Controller || !Goal) return false;
	BindMoveFinished(Controller);

	if (UPathFollowingComponent* PathFollowing = Controller->GetPathFollowingComponent();
		PathFollowing && PathFollowing->GetStatus() != EPathFollowingStatus::Idle)
	{
		// The NewRequest flag makes OnMoveFinished ignore this stop. Otherwise breaking off a walk
		// far from its destination would count as stopping short and cost a retry.
		PathFollowing->AbortMove(*this, FPathFollowingResultFlags::NewRequest | FPathFollowingResultFlags::ForcedScript);
	}

	const bool bNavigation = Unit->UsesNavigation();
	const AVornUnitBase* GoalUnit = Cast<AVornUnitBase>(Goal);
	FAIMoveRequest Request(Goal);
	// Neither radius is added in the reach test, so AcceptanceRadius is the distance from the
	// unit's location to the goal's.
	Request.SetUsePathfinding(bNavigation)
		.SetAllowPartialPath(true)
		.SetReachTestIncludesAgentRadius(false)
		.SetReachTestIncludesGoalRadius(false)
		.SetCanStrafe(false)
		.SetAcceptanceRadius(AcceptanceRadius)
		// A structure stands on ground the mesh leaves out.
		.SetRequireNavigableEndLocation(!(GoalUnit && GoalUnit->IsStructure()));
	const FPathFollowingRequestResult Result = Controller->MoveTo(Request);

	MoveGoalActor = Goal;
	// A snapshot of where the goal stood at the request. It does not follow the actor, so a later
	// distance test in HasArrived refers to this place.
	RequestedMoveGoal = Goal->GetActorLocation();
	MoveDestination = RequestedMoveGoal;
	bMoveRequested = Result.Code == EPathFollowingRequestResult::RequestSuccessful;
	if (Result.Code != EPathFollowingRequestResult::Failed)
	{
		FailedMoveRequests = 0;
		return true;
	}
	++FailedMoveRequests;
	LastFailedMoveTime = WorldNow();
	RepositionOntoNavMesh();
	return false;
}

// Can be called repeatedly with the same goal. While bMoveRequested holds, only a different point
// gets through; a changed acceptance radius alone does not. After OnMoveFinished clears the flag
// for a walk that stopped short, no refusal is on record, so the next call asks again at once.
void UVornOrderComponent::RequestMoveToPoint(const FVector& Point, float AcceptanceRadius)
{
	const bool bDiffers = GoalDiffersFrom(Point);
	if (bMoveRequested)
	{
		if (bDiffers) MoveToPoint(Point, AcceptanceRadius);
		return;
	}
	const AActor* GoalActor = MoveGoalActor.Get();
	// A live goal actor means the last request was for that actor, so its refusal does not hold
	// back a request for a point.
	const bool bLiveGoalActor = GoalActor && !GoalActor->IsActorBeingDestroyed();
	// The same point refused before is asked again only after a pause, so a unit off the mesh does not
	// flood the navigation with requests.
	if (FailedMoveRequests < 1 || bLiveGoalActor || bDiffers || WorldNow() - LastFailedMoveTime >= RefusedRetrySeconds)
		MoveToPoint(Point, AcceptanceRadius);
}

// Unlike the point version, it asks again for the same goal once path following is idle, because
// an actor may have walked on since it was reached.
void UVornOrderComponent::RequestMoveToActor(AActor* Goal, float AcceptanceRadius)
{
	if (bMoveRequested)
	{
		const AAIController* Controller = GetAIController();
		if (MoveGoalActor.Get() == Goal && Controller && Controller->GetMoveStatus() != EPathFollowingStatus::Idle) return;
		MoveToActor(Goal, AcceptanceRadius);
		return;
	}
	// MoveGoalActor is set even when a request is refused, which is how the same goal is
	// recognised here. A refusal at 10.0 s lets the next try through from 10.25 s.
	if (FailedMoveRequests > 0 && MoveGoalActor.Get() == Goal)
	{
		if (WorldNow() - LastFailedMoveTime >= RefusedRetrySeconds) MoveToActor(Goal, AcceptanceRadius);
		return;
	}
	MoveToActor(Goal, AcceptanceRadius);
}

// Idle path following counts as arrival only while bMoveRequested holds, so OnMoveFinished must
// clear that flag when a walk should be retried. Without a requested walk, the plan distance to
// MoveDestination decides. A missing controller counts as arrived, so an order does not wait for a
// walk that cannot happen.
bool UVornOrderComponent::HasArrived() const
{
	const AAIController* Controller = GetAIController();
	if (!Controller) return true;
	if (bMoveRequested) return Controller->GetMoveStatus() == EPathFollowingStatus::Idle;
	const AVornUnitBase* Unit = GetUnit();
	return Unit && FVector::Dist2D(Unit->GetActorLocation(), MoveDestination) <= 120.0;
}

bool UVornOrderComponent::GiveUpIfNoPath()
{
	if (!IsOutOfPaths()) return false;
	const AVornUnitBase* Unit = GetUnit();
	VORN_LOG(LogVorn, Verbose, "%s: ordem %s encerrada, sem caminho ate o destino (%d pedidos falharam)", Unit ? Unit->GetName().c_str() : "None",
		GetOrderText(CurrentOrder).c_str(), FailedMoveRequests);
	FinishOrder();
	return true;
}

// Arrival is tested before giving up, so a unit refused a path but already within 120 units of the
// destination finishes as arrived. The return keeps FinishOrder from being reached twice.
void UVornOrderComponent::MoveOrGiveUp(const FVector& Point, float AcceptanceRadius)
{
	RequestMoveToPoint(Point, AcceptanceRadius);
	if (HasArrived())
	{
		FinishOrder();
		return;
	}
	GiveUpIfNoPath();
}

bool UVornOrderComponent::RepositionOntoNavMesh()
{
	AVornUnitBase* Unit = GetUnit();
	if (!Unit || !Unit->UsesNavigation()) return false;
	const float Now = WorldNow();
	if (Now - LastRepositionTime < 0.5f) return false;
	// Stamped before the projection, so a failed search also waits half a second before the next
	// one.
	LastRepositionTime = Now;
	const FVector From = Unit->GetActorLocation();
	FVector To;
	if (!ProjectStandingSpot(From, FVector(450.0, 450.0, 400.0), To)) return false;
	const double Distance = FVector::Dist2D(From, To);
	// Only the plan distance counts: a unit whose spot differs in height alone is left where it
	// is.
	if (Distance < 5.0) return false;
	VORN_LOG(LogVorn, Verbose, "%s: fora da navmesh, reposicionando %.0f unidades (de %.0f %.0f para %.0f %.0f)", Unit->GetName().c_str(), Distance,
		From.X, From.Y, To.X, To.Y);
	Unit->SetActorLocation(To, false, nullptr, ETeleportType::TeleportPhysics);
	return true;
}

void UVornOrderComponent::OnMoveFinished(FAIRequestID /*RequestID*/, const FPathFollowingResult& Result)
{
	LastMoveResult = Result;
	const AVornUnitBase* Unit = GetUnit();
	if (!Unit || !bMoveRequested) return;
	// Reached, deliberately stopped or replaced by a newer request: none of these calls for a
	// retry. bMoveRequested stays set, so HasArrived goes on reading the path following status.
	if (Result.HasFlag(FPathFollowingResultFlags::Success) || Result.HasFlag(FPathFollowingResultFlags::MovementStop) ||
		Result.HasFlag(FPathFollowingResultFlags::NewRequest))
	{
		return;
	}
	const FVector Location = Unit->GetActorLocation();
	const double Distance = FVector::Dist2D(Location, MoveDestination);
	// Close enough counts as there.
	if (Distance <= 250.0) return;
	// Retries are counted per place: a stop more than 300 units from the previous one means the
	// unit made headway and gets five new tries.
	if (FVector::Dist2D(Location, LastStopLocation) > 300.0) MoveStopRetries = 0;
	LastStopLocation = Location;
	if (MoveStopRetries < 5)
	{
		// Clearing the flag makes HasArrived measure distance, and more than 250 units is beyond
		// its limit of 120. The order therefore stays open and its next move request starts a new
		// walk.
		bMoveRequested = false;
		++MoveStopRetries;
		VORN_LOG(LogVorn, Verbose, "%s: movimento parou em %s a %.0f do destino (%s), tentativa %d", Unit->GetName().c_str(),
			Location.ToString().c_str(), Distance, Result.ToString().c_str(), MoveStopRetries);
		return;
	}
	// Stuck at the same place again and again: the walk counts as arrived there.
	VORN_LOG(LogVorn, Verbose, "%s: movimento desistiu em %s a %.0f do destino (%s)", Unit->GetName().c_str(), Location.ToString().c_str(),
		Distance, Result.ToString().c_str());
}
