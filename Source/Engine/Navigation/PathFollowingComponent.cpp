/*
 * Walks a pawn along a navigation path, one request at a time, and reports how each request ended.
 * RequestMove stores the path and goal and sets the status to Moving. While the move runs, a tick
 * renews the path if the ground or the goal changed, tests for arrival, advances past path points
 * and asks the movement component for velocity towards the next one. An active move ends through
 * OnPathFinished, which clears the state before it broadcasts, so a handler may start another
 * request in the middle of a tick. TickPlace and TickGoal hold what was measured in the current
 * tick and are emptied at its end.
 */
#include "Engine/Navigation/PathFollowingComponent.h"

#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PawnMovementComponent.h"
#include "Engine/Navigation/NavigationData.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UPathFollowingComponent)

namespace
{
	// Shared by all components, so two components do not hand out the same id until the counter
	// wraps.
	uint32 NextRequestId = 1;

	FAIRequestID MakeRequestId()
	{
		// Skip the reserved values when the counter wraps.
		if (NextRequestId >= FAIRequestID::CurrentRequest.GetID()) NextRequestId = 1;
		return FAIRequestID(NextRequestId++);
	}

	double GoalRadiusOf(const APawn* GoalPawn)
	{
		return GoalPawn ? GoalPawn->GetSimpleCollisionRadius() : 0.0;
	}
}

UPathFollowingComponent::UPathFollowingComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
	// Ticks before physics, so the movement asked for here is known before the physics step of the
	// same frame.
	PrimaryComponentTick.TickGroup = TG_PrePhysics;
}

void UPathFollowingComponent::SetMovementComponent(UPawnMovementComponent* MoveComp)
{
	MovementComp = MoveComp;
}

FVector UPathFollowingComponent::GetAgentFeetLocation() const
{
	const APawn* Pawn = GetPawn();
	if (!Pawn) return FVector::ZeroVector;
	return Pawn->GetActorLocation() - FVector(0, 0, Pawn->GetSimpleCollisionHalfHeight());
}

// In line, as the goal test and the block check below: the tick of every walking pawn runs them, and
// called out of line they cost about as much as the work they do.
[[gnu::always_inline]] inline UPathFollowingComponent::FAgentPlace UPathFollowingComponent::GetAgentPlace(const APawn& Pawn)
{
	FAgentPlace Agent;
	Pawn.GetSimpleCollisionCylinder(Agent.Radius, Agent.HalfHeight);
	Agent.Feet = Pawn.GetActorLocation() - FVector(0, 0, Agent.HalfHeight);
	return Agent;
}

float UPathFollowingComponent::GetAgentRadius() const
{
	const APawn* Pawn = GetPawn();
	return Pawn ? Pawn->GetSimpleCollisionRadius() : 0.f;
}

void UPathFollowingComponent::RequestMovement(const FVector& Velocity, bool bForceMaxSpeed) const
{
	UPawnMovementComponent* Movement = MovementComp.Get();
	// A NaN velocity is dropped here, before it can reach the movement component and the pawn's
	// position.
	if (!Movement || Velocity.ContainsNaN()) return;
	if (Movement->UseAccelerationForPathFollowing())
	{
		// An input along the way, as strong as the share of the maximum speed asked for.
		const double MaxSpeed = std::max<double>(Movement->GetMaxSpeed(), 1.0);
		// With a maximum speed of 600, a velocity of 300 gives an input of 0.5 and one of 900 is
		// capped at 1. The floor of 1 on the maximum speed keeps a pawn that cannot move from
		// causing a division by zero.
		const double Share = bForceMaxSpeed ? 1.0 : std::min(Velocity.Size() / MaxSpeed, 1.0);
		Movement->RequestPathMove(Velocity.GetSafeNormal() * Share);
		return;
	}
	Movement->RequestDirectMove(Velocity, bForceMaxSpeed);
}

void UPathFollowingComponent::StopPawn() const
{
	UPawnMovementComponent* Movement = MovementComp.Get();
	if (!Movement) return;
	Movement->StopMovementImmediately();
}

double UPathFollowingComponent::GetWorldTime() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetTimeSeconds() : 0.0;
}

bool UPathFollowingComponent::HasPartialPath() const
{
	return Path && Path->IsPartial();
}

FVector UPathFollowingComponent::GetPathDestination() const
{
	return HasValidPath() ? Path->GetEndLocation() : FVector::ZeroVector;
}

FVector UPathFollowingComponent::GetCurrentDirection() const
{
	// A paused or idle pawn has no direction, even if a paused one still holds its path.
	if (Status != EPathFollowingStatus::Moving && Status != EPathFollowingStatus::Waiting) return FVector::ZeroVector;
	const APawn* Pawn = GetPawn();
	if (!HasValidPath() || !Pawn) return FVector::ZeroVector;
	// In plan the feet are where the pawn stands (its cylinder only lowers them), so its cylinder is not read.
	FVector Direction = GetCurrentTargetLocation() - Pawn->GetActorLocation();
	Direction.Z = 0;
	return Direction.GetSafeNormal();
}

float UPathFollowingComponent::GetWaypointRadius() const
{
	// Half the agent's radius, but at least 10 units: a radius of 34 gives 17, a radius of 12
	// gives 10 instead of 6.
	return std::max(GetAgentRadius() * 0.5f, 10.f);
}

// Tests a request that need not be the one being followed: it uses no path, only the request's own
// destination and radii.
bool UPathFollowingComponent::HasReached(const FAIMoveRequest& Request) const
{
	const APawn* Pawn = GetPawn();
	if (!Pawn) return false;
	// The pawn's cylinder is read once for its feet, radius and height.
	const FAgentPlace Agent = GetAgentPlace(*Pawn);
	const FVector& Feet = Agent.Feet;
	const FVector Goal = Request.GetDestination();
	// A negative radius asks for the default; zero is taken as given. The radii then add up: an
	// acceptance of 50 with an agent and a goal pawn of radius 34 each gives 118 when both are
	// included.
	double Radius = Request.GetAcceptanceRadius() < 0 ? DefaultAcceptanceRadius : Request.GetAcceptanceRadius();
	if (Request.IsReachTestIncludingAgentRadius()) Radius += Agent.Radius;
	const APawn* GoalPawn = Request.IsMoveToActorRequest() ? Cast<APawn>(Request.GetGoalActor()) : nullptr;
	if (Request.IsMoveToActorRequest() && Request.IsReachTestIncludingGoalRadius()) Radius += GoalRadiusOf(GoalPawn);
	// Goals are given on the ground or at an actor's centre; the height only has to be about right.
	const double GoalFeetZ = Request.IsMoveToActorRequest() ? Goal.Z - (GoalPawn ? GoalPawn->GetSimpleCollisionHalfHeight() : 0.0) : Goal.Z;
	// Twice the half height is the pawn's full height: 88 allows 176 units of difference, while a
	// small pawn with 40 gets the floor of 100 rather than 80.
	const double HeightTolerance = std::max(Agent.HalfHeight * 2.0, 100.0);
	return FVector::Dist2D(Feet, Goal) <= Radius && std::fabs(Feet.Z - GoalFeetZ) <= HeightTolerance;
}

// Measures against the goal actor's present place when the path leads all the way to it, otherwise
// against the end of the path. The goal's radius counts only in the first case, since the end of a
// path has no body around it.
[[gnu::always_inline]] inline bool UPathFollowingComponent::HasReachedDestination(const FAgentPlace& Agent) const
{
	if (!HasValidPath()) return false;
	const FGoalPlace GoalPlace = GetGoalPlace();
	const AActor* Goal = GoalPlace.Actor;
	// A partial path ends where the goal cannot be reached from; a point goal is where its path ends.
	const bool bUseGoalActor = Goal && !Path->IsPartial();
	FVector Target = bUseGoalActor ? GoalPlace.Location : Path->GetEndLocation();
	double Radius = AcceptanceRadius;
	if (bReachTestIncludesAgentRadius) Radius += Agent.Radius;
	if (bUseGoalActor && bReachTestIncludesGoalRadius) Radius += GoalRadiusOf(Cast<APawn>(Goal));
	// Whether the goal is a pawn, and where its feet are, is asked only once the pawn is near enough in
	// plan (a walking pawn is not).
	if (!(FVector::Dist2D(Agent.Feet, Target) <= Radius)) return false;
	// A pawn's location is the centre of its cylinder, so it is lowered to the feet to compare
	// like with like.
	if (const APawn* GoalPawn = bUseGoalActor ? Cast<APawn>(Goal) : nullptr) Target.Z -= GoalPawn->GetSimpleCollisionHalfHeight();
	const double HeightTolerance = std::max(Agent.HalfHeight * 2.0, 100.0);
	return std::fabs(Agent.Feet.Z - Target.Z) <= HeightTolerance;
}

FAIRequestID UPathFollowingComponent::RequestMove(const FAIMoveRequest& Request, FNavPathSharedPtr InPath)
{
	// Checked before the running request is touched, so a refused request leaves the current move
	// as it was.
	if (!InPath || !InPath->IsValid() || !Request.IsValid()) return FAIRequestID::InvalidRequest;
	if (Status != EPathFollowingStatus::Idle)
	{
		// The old request ends without stopping the pawn: the new one takes over its speed.
		OnPathFinished(FPathFollowingResult(EPathFollowingResult::Aborted, FPathFollowingResultFlags::NewRequest),
			EPathFollowingVelocityMode::Keep);
	}
	CurrentRequestId = MakeRequestId();
	Path = std::move(InPath);
	GoalActor = Request.GetGoalActor();
	// Drops a goal measured for the previous request, in case this call comes from a handler
	// inside a tick.
	TickGoal.Actor = nullptr;
	GoalLocation = Request.GetDestination();
	// The place the path was made for, kept apart from the goal so that the tick can tell how far
	// a goal actor has moved since.
	PathGoalLocation = GoalLocation;
	AcceptanceRadius = Request.GetAcceptanceRadius() < 0 ? DefaultAcceptanceRadius : Request.GetAcceptanceRadius();
	bReachTestIncludesAgentRadius = Request.IsReachTestIncludingAgentRadius();
	bReachTestIncludesGoalRadius = Request.IsReachTestIncludingGoalRadius();
	bCanStrafe = Request.CanStrafe();
	LastRepathTime = GetWorldTime();
	Status = EPathFollowingStatus::Moving;
	SetMoveSegment(0);
	ResetBlockDetection();
	OnNewPath();
	return CurrentRequestId;
}

FAIRequestID UPathFollowingComponent::RequestMoveWithImmediateFinish(EPathFollowingResult::Type Result, FPathFollowingResultFlags::Type ExtraFlags)
{
	if (Status != EPathFollowingStatus::Idle)
		OnPathFinished(FPathFollowingResult(EPathFollowingResult::Aborted, FPathFollowingResultFlags::NewRequest),
			EPathFollowingVelocityMode::Keep);
	CurrentRequestId = MakeRequestId();
	// Copied because a handler may start another request during the broadcast and change the
	// current id. Handlers hear of this id before the caller receives it.
	const FAIRequestID Finished = CurrentRequestId;
	OnRequestFinished.Broadcast(Finished, FPathFollowingResult(Result, ExtraFlags));
	return Finished;
}

void UPathFollowingComponent::AbortMove(const UObject& /*Instigator*/, FPathFollowingResultFlags::Type AbortFlags, FAIRequestID RequestID,
	EPathFollowingVelocityMode VelocityMode)
{
	if (Status == EPathFollowingStatus::Idle) return;
	// An id from an earlier request is ignored, so a late abort cannot end the move that replaced
	// it.
	if (RequestID != FAIRequestID::CurrentRequest && !RequestID.IsEquivalent(CurrentRequestId)) return;
	OnPathFinished(FPathFollowingResult(EPathFollowingResult::Aborted, AbortFlags | FPathFollowingResultFlags::UserAbort), VelocityMode);
}

FAIRequestID UPathFollowingComponent::PauseMove(FAIRequestID RequestID, EPathFollowingVelocityMode VelocityMode)
{
	if (Status != EPathFollowingStatus::Moving && Status != EPathFollowingStatus::Waiting) return FAIRequestID::InvalidRequest;
	if (RequestID != FAIRequestID::CurrentRequest && !RequestID.IsEquivalent(CurrentRequestId)) return FAIRequestID::InvalidRequest;
	// The path and segment index are kept, so ResumeMove carries on from the same segment.
	Status = EPathFollowingStatus::Paused;
	if (VelocityMode == EPathFollowingVelocityMode::Reset) StopPawn();
	return CurrentRequestId;
}

void UPathFollowingComponent::ResumeMove(FAIRequestID RequestID)
{
	if (Status != EPathFollowingStatus::Paused) return;
	if (RequestID != FAIRequestID::CurrentRequest && !RequestID.IsEquivalent(CurrentRequestId)) return;
	Status = EPathFollowingStatus::Moving;
	// Samples from before the pause lie where the pawn stood still and could make it look blocked
	// right after resuming.
	ResetBlockDetection();
	OnNewPath();
}

// The order matters: the id is saved, the state cleared and the pawn stopped before the broadcast.
// A handler that starts a new move then finds an idle component, and nothing after the broadcast
// undoes what it set up.
void UPathFollowingComponent::OnPathFinished(const FPathFollowingResult& Result, EPathFollowingVelocityMode VelocityMode)
{
	const FAIRequestID Finished = CurrentRequestId;
	Status = EPathFollowingStatus::Idle;
	Path.reset();
	GoalActor.Reset();
	TickGoal.Actor = nullptr;
	BlockSamples.clear();
	if (bStopMovementOnFinish && VelocityMode == EPathFollowingVelocityMode::Reset) StopPawn();
	OnMoveEnded();
	// Handlers may start the next request from here.
	OnRequestFinished.Broadcast(Finished, Result);
}

void UPathFollowingComponent::SetMoveSegment(int32 SegmentStartIndex)
{
	MoveSegmentStartIndex = std::max(0, SegmentStartIndex);
}

// Makes a new path from the pawn's feet to the goal as it is now. On failure it returns false with
// the old path still in place, and the callers in the tick end the move as OffPath.
bool UPathFollowingComponent::Repath()
{
	if (!Path) return false;
	// Refers into the present path, which therefore must not be replaced until the new one is
	// complete.
	const FPathFindingQuery& Old = Path->GetQuery();
	const FVector Start = GetAgentFeetLocation();
	const FVector End = GoalActor.IsValid() ? GoalActor->GetActorLocation() : (Path->IsDirect() ? GoalLocation : Old.EndLocation);
	// Set before the search, so a failed attempt also counts towards the minimum interval.
	LastRepathTime = GetWorldTime();
	FNavPathSharedPtr NewPath;
	if (Path->IsDirect())
	{
		// A direct path is just a straight line of two points and needs no navigation data.
		NewPath = std::make_shared<FNavigationPath>(TArray<FVector>{Start, End});
		NewPath->SetIsDirect(true);
		NewPath->SetQuery(Old);
	}
	else
	{
		const ANavigationData* NavData = Old.NavData.Get();
		if (!NavData) return false;
		FPathFindingQuery Query = Old;
		Query.StartLocation = Start;
		Query.EndLocation = End;
		FPathFindingResult Result = NavData->FindPath(Query);
		if (!Result.IsSuccessful() || !Result.Path || !Result.Path->IsValid()) return false;
		NewPath = Result.Path;
	}
	Path = std::move(NewPath);
	PathGoalLocation = End;
	SetMoveSegment(0);
	ResetBlockDetection();
	OnNewPath();
	return true;
}

void UPathFollowingComponent::ResetBlockDetection()
{
	BlockSamples.clear();
	// The first sample is due at once. With 3 samples at intervals of 0.5 seconds, the earliest
	// verdict comes about 1 second after a reset.
	NextBlockSampleTime = GetWorldTime();
}

[[gnu::always_inline]] inline bool UPathFollowingComponent::UpdateBlockDetection()
{
	// At least two samples are needed: a single one equals its own mean and would count as blocked
	// at once.
	if (!bUseBlockDetection || BlockDetectionSampleCount < 2) return false;
	const double Now = GetWorldTime();
	return !(Now < NextBlockSampleTime) && SampleBlockDetection(Now);
}

// Keeps a sliding window of the latest feet positions and calls the pawn blocked when all of them
// lie close to their mean in plan. With 3 samples and a distance of 10, positions 0, 4 and 8 along
// a line have mean 4 and are blocked; 0, 40 and 80 have mean 40 and are not.
bool UPathFollowingComponent::SampleBlockDetection(double Now)
{
	NextBlockSampleTime = Now + BlockDetectionInterval;
	BlockSamples.push_back(GetFeetThisTick());
	if (static_cast<int32>(BlockSamples.size()) > BlockDetectionSampleCount) BlockSamples.erase(BlockSamples.begin());
	if (static_cast<int32>(BlockSamples.size()) < BlockDetectionSampleCount) return false;
	FVector Mean = FVector::ZeroVector;
	for (const FVector& Sample : BlockSamples) Mean += Sample;
	Mean /= static_cast<double>(BlockSamples.size());
	for (const FVector& Sample : BlockSamples)
		if (FVector::DistSquared2D(Sample, Mean) > FMath::Square(static_cast<double>(BlockDetectionDistance))) return false;
	return true;
}

void UPathFollowingComponent::UpdatePathSegment(float /*DeltaTime*/, const APawn& Pawn)
{
	const FAgentPlace Agent = GetAgentPlace(Pawn);
	// Arrival is tested against the goal and not the current segment, so a move can end with path
	// points still ahead.
	if (HasReachedDestination(Agent))
	{
		OnPathFinished(FPathFollowingResult(EPathFollowingResult::Success, FPathFollowingResultFlags::None));
		return;
	}
	TickPlace = Agent;
	const FVector& Feet = Agent.Feet;
	const TArray<FNavPathPoint>& Points = Path->GetPathPoints();
	// Intermediate points are passed when the pawn is near them or beyond them along their segment.
	// The waypoint radius stays the same while the segments advance.
	float WaypointRadius = -1.f;
	// Several points can be passed in one tick, as when a fast pawn crosses short segments.
	while (!IsOnLastSegment())
	{
		if (WaypointRadius < 0.f) WaypointRadius = GetWaypointRadius();
		const FVector& From = Points[MoveSegmentStartIndex].Location;
		const FVector& To = Points[MoveSegmentStartIndex + 1].Location;
		FVector Segment = To - From;
		Segment.Z = 0;
		const double Length = Segment.Size();
		FVector ToAgent = Feet - From;
		ToAgent.Z = 0;
		const bool bNear = FVector::Dist2D(Feet, To) <= WaypointRadius;
		// The dot product over the length is how far the pawn has come along the segment. On a
		// segment from (0, 0) to (300, 0), feet at (310, 80) have come 310 and pass the point,
		// though they are about 81 away from it. A segment with almost no length has no direction,
		// so only nearness passes it.
		const bool bPassed = Length > FMath::KindaSmallNumber && FVector::DotProduct(ToAgent, Segment) / Length >= Length;
		if (!bNear && !bPassed) break;
		SetMoveSegment(MoveSegmentStartIndex + 1);
	}
}

void UPathFollowingComponent::FollowPathSegment(float DeltaTime)
{
	// The velocity below is a division by this time.
	if (DeltaTime <= 0.f) return;
	// Asks for the velocity that would cover the remaining distance in this one tick: 10 units in
	// 0.02 seconds is 500 units per second.
	FVector ToTarget = GetCurrentTargetLocation() - GetFeetThisTick();
	ToTarget.Z = 0;
	// Full speed until the last segment; on it the request shrinks to land on the goal.
	RequestMovement(ToTarget / DeltaTime, !IsOnLastSegment());
}

void UPathFollowingComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	if (Status == EPathFollowingStatus::Idle || Status == EPathFollowingStatus::Paused) return;
	if (!GetOwnerHasAuthority()) return;
	const FAIRequestID Request = CurrentRequestId;
	// The status alone is not enough: a handler may have ended this request and started another,
	// which is Moving too. The id tells them apart.
	auto StillCurrent = [this, Request]() { return Status != EPathFollowingStatus::Idle && CurrentRequestId == Request; };

	// The pawn read here is the one the segment update measures: nothing before it changes the pawn.
	const APawn* Pawn = GetPawn();
	if (!Pawn)
	{
		OnPathFinished(FPathFollowingResult(EPathFollowingResult::Aborted, FPathFollowingResultFlags::OwnerFinished));
		return;
	}
	if (Status == EPathFollowingStatus::Waiting)
	{
		// Left at Waiting, the component would search for a new path every tick. This search does
		// not wait for the minimum interval.
		Status = EPathFollowingStatus::Moving;
		if (!Repath())
		{
			OnPathFinished(FPathFollowingResult(EPathFollowingResult::OffPath, FPathFollowingResultFlags::None));
			return;
		}
	}

	const FGoalPlace Goal = GetGoalPlace();
	// A point goal never had an actor; this ends only requests whose goal actor has gone.
	if (!Goal.Actor && GoalActor.IsStale())
	{
		OnPathFinished(FPathFollowingResult(EPathFollowingResult::Aborted, FPathFollowingResultFlags::InvalidPath));
		return;
	}
	if (Goal.Actor)
	{
		// Measured from where the goal was when the path was made, so slow drift adds up: at 5
		// units a tick and a limit of 100, it is exceeded on the 21st tick. Within the minimum
		// interval the old path is kept.
		const bool bMovedFar = FVector::Dist2D(Goal.Location, PathGoalLocation) > GoalRepathDistance;
		if (bMovedFar && GetWorldTime() - LastRepathTime >= MinRepathInterval && !Repath())
		{
			OnPathFinished(FPathFollowingResult(EPathFollowingResult::OffPath, FPathFollowingResultFlags::None));
			return;
		}
	}
	// Nothing below moves the goal; a request ending or starting in a handler clears what was read.
	if (Goal.Actor) TickGoal = Goal;

	// Ground rebuilt under the path: keep walking the old path this frame, take a new one the next.
	if (Path && !Path->IsDirect())
	{
		if (const ANavigationData* NavData = Path->GetNavigationDataUsed())
		{
			// If the changes miss the path, its count is brought up to date, so later ticks ask
			// only about newer changes. If they touch it, the count stays as it is and the new
			// path replaces it.
			if (NavData->DoChangesTouchPath(Path->GetNavigationChangeCount(), *Path))
				Status = EPathFollowingStatus::Waiting;
			else
				Path->SetNavigationChangeCount(NavData->GetChangeCount());
		}
		else
		{
			OnPathFinished(FPathFollowingResult(EPathFollowingResult::OffPath, FPathFollowingResultFlags::None));
			return;
		}
	}

	UpdatePathSegment(DeltaTime, *Pawn);
	if (StillCurrent()) FollowPathSegment(DeltaTime);
	// Blocking is sampled while the tick's feet position is still held, but the move is ended only
	// after both places are cleared, so a handler that starts a new move does not work with them.
	// A path waiting for renewal is not sampled.
	const bool bBlocked = StillCurrent() && Status == EPathFollowingStatus::Moving && UpdateBlockDetection();
	// The places measured are this tick's alone.
	TickPlace.reset();
	TickGoal.Actor = nullptr;
	if (bBlocked) OnPathFinished(FPathFollowingResult(EPathFollowingResult::Blocked, FPathFollowingResultFlags::None));
}

FVector UPathFollowingComponent::GetFeetThisTick() const
{
	// Outside the part of the tick that measured the pawn, the feet are read afresh.
	return TickPlace ? TickPlace->Feet : GetAgentFeetLocation();
}

void UPathFollowingComponent::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	// Listeners still hear the end of a running move, and this comes before the base class ends
	// play. The pawn's velocity is left alone.
	if (Status != EPathFollowingStatus::Idle)
		OnPathFinished(FPathFollowingResult(EPathFollowingResult::Aborted, FPathFollowingResultFlags::OwnerFinished),
			EPathFollowingVelocityMode::Keep);
	Super::EndPlay(EndPlayReason);
}
