/*
 * Turns move requests into paths for a path-following component and passes on how each one ended.
 * MoveToLocation and MoveToActor pack their arguments into a request; MoveTo checks it, builds a
 * query, finds a path and starts the move through RequestMove. The follower reports back through a
 * delegate bound to OnMoveCompleted. It walks the pawn by way of the pawn's movement component, so
 * possessing, unpossessing and swapping the follower must set or clear that link, and a running
 * move is aborted before the link is cut.
 */
#include "Engine/Framework/AIController.h"

#include "Engine/Framework/Pawn.h"
#include "Engine/Navigation/NavigationData.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationQueryFilter.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/Navigation/PathFollowingComponent.h"

VORN_IMPLEMENT_CLASS(AAIController)

const FName AAIController::PathFollowingComponentName("PathFollowingComponent");

AAIController::AAIController() : AAIController(UPathFollowingComponent::StaticClass()) {}

AAIController::AAIController(UClass* PathFollowingComponentClass)
{
	bWantsPlayerState = false;
	// A null class, or one that does not derive from UPathFollowingComponent, falls back to the
	// base follower; this keeps the static_cast below valid.
	UClass* Class = PathFollowingComponentClass && PathFollowingComponentClass->IsChildOf(UPathFollowingComponent::StaticClass())
		? PathFollowingComponentClass
		: UPathFollowingComponent::StaticClass();
	PathFollowingComponent = static_cast<UPathFollowingComponent*>(CreateComponentOfClass(Class, PathFollowingComponentName));
	// Comes after the assignment, since binding reads PathFollowingComponent and does nothing
	// while it is null.
	BindPathFollowing();
}

void AAIController::BindPathFollowing()
{
	if (UPathFollowingComponent* Component = PathFollowingComponent.Get())
		Component->OnRequestFinished.AddUObject(this, &AAIController::OnMoveCompleted);
}

void AAIController::SetPathFollowingComponent(UPathFollowingComponent* NewComponent)
{
	UPathFollowingComponent* Old = PathFollowingComponent.Get();
	// Setting the follower already in use must not abort the move it is running.
	if (Old == NewComponent) return;
	if (Old)
	{
		// Aborted while the delegate is still bound, so an end broadcast by the abort reaches
		// OnMoveCompleted; after RemoveAll it would be lost.
		Old->AbortMove(*this, FPathFollowingResultFlags::OwnerFinished);
		Old->OnRequestFinished.RemoveAll(this);
		Old->SetMovementComponent(nullptr);
	}
	PathFollowingComponent = NewComponent;
	BindPathFollowing();
	if (NewComponent)
		if (APawn* Pawn = GetPawn()) NewComponent->SetMovementComponent(Pawn->GetMovementComponent());
}

void AAIController::OnPossess(APawn* InPawn)
{
	Super::OnPossess(InPawn);
	// The base class decides whether the possession takes hold. Rotation and movement are taken
	// over only when the pawn really is this controller's now.
	if (!InPawn || GetPawn() != InPawn) return;
	if (bSetControlRotationFromPawnOrientation) SetControlRotation(InPawn->GetActorRotation());
	if (UPathFollowingComponent* Component = PathFollowingComponent.Get()) Component->SetMovementComponent(InPawn->GetMovementComponent());
}

void AAIController::OnUnPossess()
{
	if (UPathFollowingComponent* Component = PathFollowingComponent.Get())
	{
		// Done before the base class lets go of the pawn, and before the movement component is
		// cleared, so the move ends with both still in place.
		Component->AbortMove(*this, FPathFollowingResultFlags::OwnerFinished);
		Component->SetMovementComponent(nullptr);
	}
	Super::OnUnPossess();
}

void AAIController::Destroyed()
{
	if (UPathFollowingComponent* Component = PathFollowingComponent.Get())
		Component->AbortMove(*this, FPathFollowingResultFlags::OwnerFinished, FAIRequestID::CurrentRequest, EPathFollowingVelocityMode::Keep);
	Super::Destroyed();
}

EPathFollowingRequestResult::Type AAIController::MoveToLocation(const FVector& Dest, float AcceptanceRadius, bool bStopOnOverlap,
	bool bUsePathfinding, bool bProjectDestinationToNavigation, bool bCanStrafe, TSubclassOf<UNavigationQueryFilter> FilterClass,
	bool bAllowPartialPath)
{
	FAIMoveRequest Request(Dest);
	Request.SetUsePathfinding(bUsePathfinding);
	Request.SetAllowPartialPath(bAllowPartialPath);
	Request.SetProjectGoalLocation(bProjectDestinationToNavigation);
	Request.SetNavigationFilter(FilterClass ? FilterClass : DefaultNavigationFilterClass);
	Request.SetAcceptanceRadius(AcceptanceRadius);
	Request.SetReachTestIncludesAgentRadius(bStopOnOverlap);
	Request.SetCanStrafe(bCanStrafe);
	return MoveTo(Request).Code;
}

EPathFollowingRequestResult::Type AAIController::MoveToActor(AActor* Goal, float AcceptanceRadius, bool bStopOnOverlap,
	bool bUsePathfinding, bool bCanStrafe, TSubclassOf<UNavigationQueryFilter> FilterClass, bool bAllowPartialPath)
{
	FAIMoveRequest Request(Goal);
	Request.SetUsePathfinding(bUsePathfinding);
	Request.SetAllowPartialPath(bAllowPartialPath);
	Request.SetNavigationFilter(FilterClass ? FilterClass : DefaultNavigationFilterClass);
	Request.SetAcceptanceRadius(AcceptanceRadius);
	Request.SetReachTestIncludesAgentRadius(bStopOnOverlap);
	// An actor goal has a size of its own, so the one flag switches on both radii here, where
	// MoveToLocation adds only the agent's.
	Request.SetReachTestIncludesGoalRadius(bStopOnOverlap);
	Request.SetCanStrafe(bCanStrafe);
	return MoveTo(Request).Code;
}

FPathFollowingRequestResult AAIController::MoveTo(const FAIMoveRequest& InRequest, FNavPathSharedPtr* OutPath)
{
	FPathFollowingRequestResult Result;
	UPathFollowingComponent* Follower = PathFollowingComponent.Get();
	// Without a follower the default result goes back, as both the refusal and the success below
	// need one to hand out a move id.
	if (!Follower) return Result;
	// A copy, because projection may rewrite the goal and the caller's request is const.
	FAIMoveRequest Request = InRequest;
	bool bCanMove = Request.IsValid() && GetPawn() != nullptr && Follower->GetMovementComponent() != nullptr;
	if (bCanMove && !Request.IsMoveToActorRequest())
	{
		// Checked ahead of the projection, so a goal that is not a number never gets into a
		// navigation query.
		if (Request.GetGoalLocation().ContainsNaN()) bCanMove = false;
		// With no navigation system the goal stays as given; only a projection that was tried and
		// failed refuses the move.
		if (bCanMove && Request.IsProjectingGoal())
			if (const UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(GetWorld()))
			{
				FNavLocation Projected;
				if (NavSys->ProjectPointToNavigation(Request.GetGoalLocation(), Projected))
					Request.UpdateGoalLocation(Projected.Location);
				else
					bCanMove = false;
			}
	}

	// Tested after the projection, so the distance is measured to the goal that would really be
	// walked to, and before path finding, so a pawn already there costs no search.
	if (bCanMove && Follower->HasReached(Request))
	{
		Result.MoveId = Follower->RequestMoveWithImmediateFinish(EPathFollowingResult::Success, FPathFollowingResultFlags::AlreadyAtGoal);
		Result.Code = EPathFollowingRequestResult::AlreadyAtGoal;
		return Result;
	}
	if (bCanMove)
	{
		FPathFindingQuery Query;
		if (BuildPathfindingQuery(Request, Query))
		{
			FNavPathSharedPtr Path;
			FindPathForMoveRequest(Request, Query, Path);
			// FindPathForMoveRequest leaves Path null when it finds nothing, so this one test
			// covers a failed search as well as an invalid path. Path is handed over by copy and
			// can still be given to OutPath below.
			const FAIRequestID Id = Path && Path->IsValid() ? RequestMove(Request, Path) : FAIRequestID::InvalidRequest;
			if (Id.IsValid())
			{
				// Set only once the move is accepted: a refused request leaves the flag as the
				// earlier move had it.
				bAllowStrafe = Request.CanStrafe();
				Result.MoveId = Id;
				Result.Code = EPathFollowingRequestResult::RequestSuccessful;
				if (OutPath) *OutPath = Path;
				return Result;
			}
		}
	}
	// A refused request still ends, so that whoever waits for the move's end hears of it.
	Result.MoveId = Follower->RequestMoveWithImmediateFinish(EPathFollowingResult::Invalid);
	Result.Code = EPathFollowingRequestResult::Failed;
	return Result;
}

FAIRequestID AAIController::RequestMove(const FAIMoveRequest& MoveRequest, FNavPathSharedPtr Path)
{
	UPathFollowingComponent* Follower = PathFollowingComponent.Get();
	return Follower ? Follower->RequestMove(MoveRequest, std::move(Path)) : FAIRequestID::InvalidRequest;
}

bool AAIController::BuildPathfindingQuery(const FAIMoveRequest& MoveRequest, FPathFindingQuery& OutQuery) const
{
	const UPathFollowingComponent* Follower = PathFollowingComponent.Get();
	if (!Follower || !GetPawn()) return false;
	const FVector Start = Follower->GetAgentFeetLocation();
	const FVector End = MoveRequest.GetDestination();
	if (!MoveRequest.IsUsingPathfinding())
	{
		// A straight walk needs only its two ends, so it carries null navigation data and works in
		// a world that has none.
		OutQuery = FPathFindingQuery(this, nullptr, Start, End);
		return true;
	}
	const UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(GetWorld());
	ANavigationData* NavData = NavSys ? NavSys->GetDefaultNavDataInstance() : nullptr;
	// Makes MoveTo answer Failed rather than fall back to a straight line.
	if (!NavData) return false;
	OutQuery = FPathFindingQuery(this, NavData, Start, End, UNavigationQueryFilter::GetQueryFilter(NavData, this, MoveRequest.GetNavigationFilter()));
	OutQuery.bAllowPartialPaths = MoveRequest.IsUsingPartialPaths();
	OutQuery.bRequireNavigableEndLocation = MoveRequest.IsNavigableEndLocationRequired();
	return true;
}

void AAIController::FindPathForMoveRequest(const FAIMoveRequest& MoveRequest, FPathFindingQuery& Query, FNavPathSharedPtr& OutPath) const
{
	if (!MoveRequest.IsUsingPathfinding())
	{
		// Two points make a single segment from the pawn's feet to the goal, with no search and no
		// check for anything in between.
		auto Direct = std::make_shared<FNavigationPath>(TArray<FVector>{Query.StartLocation, Query.EndLocation});
		Direct->SetIsDirect(true);
		Direct->SetQuery(Query);
		OutPath = std::move(Direct);
		return;
	}
	const UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(GetWorld());
	if (!NavSys) return;
	FPathFindingResult Result = NavSys->FindPathSync(Query);
	// On failure OutPath is left untouched, so callers should pass it in null, as MoveTo does.
	if (Result.IsSuccessful()) OutPath = Result.Path;
}

void AAIController::StopMovement()
{
	if (UPathFollowingComponent* Follower = PathFollowingComponent.Get())
		Follower->AbortMove(*this, FPathFollowingResultFlags::MovementStop | FPathFollowingResultFlags::ForcedScript);
}

EPathFollowingStatus::Type AAIController::GetMoveStatus() const
{
	const UPathFollowingComponent* Follower = PathFollowingComponent.Get();
	// No follower reads the same as a follower with nothing to do.
	return Follower ? Follower->GetStatus() : EPathFollowingStatus::Idle;
}

bool AAIController::HasPartialPath() const
{
	const UPathFollowingComponent* Follower = PathFollowingComponent.Get();
	return Follower && Follower->HasPartialPath();
}

FAIRequestID AAIController::GetCurrentMoveRequestID() const
{
	const UPathFollowingComponent* Follower = PathFollowingComponent.Get();
	return Follower ? Follower->GetCurrentRequestId() : FAIRequestID::InvalidRequest;
}

FVector AAIController::GetImmediateMoveDestination() const
{
	const UPathFollowingComponent* Follower = PathFollowingComponent.Get();
	// Any status but Idle counts as moving. Otherwise the pawn's place is given, or the
	// controller's own when it has no pawn.
	if (Follower && Follower->GetStatus() != EPathFollowingStatus::Idle) return Follower->GetCurrentTargetLocation();
	const APawn* Pawn = GetPawn();
	return Pawn ? Pawn->GetActorLocation() : GetActorLocation();
}

void AAIController::OnMoveCompleted(FAIRequestID RequestID, const FPathFollowingResult& Result)
{
	// Listeners get only the code; an override of this method sees the whole Result.
	ReceiveMoveCompleted.Broadcast(RequestID, Result.Code);
}
