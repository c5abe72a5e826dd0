#pragma once
// The controller of a unit driven by the game's AI on the server. It possesses its pawn and walks it with
// move requests: to a point (MoveToLocation) or to an actor that the path follows as it moves
// (MoveToActor), through its path-following component ("PathFollowingComponent"; subclasses may give it
// the crowd-following class), with the controller's default navigation filter unless a request names
// one. Every request ends in OnMoveCompleted and ReceiveMoveCompleted.
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/Framework/Controller.h"
#include "Engine/Navigation/AITypes.h"
#include "Engine/Navigation/NavigationTypes.h"
#include "Engine/Navigation/PathFollowingComponent.h"

class UNavigationQueryFilter;

class AAIController : public AController
{
	VORN_CLASS(AAIController, AController)

public:
	AAIController();

	static const FName PathFollowingComponentName;

	// The game's AI logic (behaviour trees, in engines that have them) starts at possession.
	bool bStartAILogicOnPossess = false;
	// At possession the control rotation takes the pawn's rotation.
	bool bSetControlRotationFromPawnOrientation = true;
	// Filter of requests that name none (a meta filter picks one per querier).
	TSubclassOf<UNavigationQueryFilter> DefaultNavigationFilterClass;
	// Whether the running move lets the pawn face elsewhere than its way.
	bool bAllowStrafe = false;

	// Every request's end: its id and result code.
	TMulticastDelegate<void(FAIRequestID, EPathFollowingResult::Type)> ReceiveMoveCompleted;

	// A walk to Dest. AcceptanceRadius < 0 takes the follower's default; bStopOnOverlap counts the pawn's
	// radius in the reach test; bProjectDestinationToNavigation moves the goal onto the mesh first (and
	// refuses when it is not near the mesh); a null FilterClass takes DefaultNavigationFilterClass.
	EPathFollowingRequestResult::Type MoveToLocation(const FVector& Dest, float AcceptanceRadius = -1.f, bool bStopOnOverlap = true,
		bool bUsePathfinding = true, bool bProjectDestinationToNavigation = false, bool bCanStrafe = true,
		TSubclassOf<UNavigationQueryFilter> FilterClass = {}, bool bAllowPartialPath = true);
	// A walk to Goal that follows it as it moves.
	EPathFollowingRequestResult::Type MoveToActor(AActor* Goal, float AcceptanceRadius = -1.f, bool bStopOnOverlap = true,
		bool bUsePathfinding = true, bool bCanStrafe = true, TSubclassOf<UNavigationQueryFilter> FilterClass = {},
		bool bAllowPartialPath = true);
	// The request form of both. A refused request (no pawn, no path, a goal that cannot be projected)
	// answers Failed and still ends with an Invalid result; a pawn already at the goal answers
	// AlreadyAtGoal and ends with Success.
	virtual FPathFollowingRequestResult MoveTo(const FAIMoveRequest& MoveRequest, FNavPathSharedPtr* OutPath = nullptr);
	// Follows Path for the request; the id of the new move, or InvalidRequest.
	FAIRequestID RequestMove(const FAIMoveRequest& MoveRequest, FNavPathSharedPtr Path);
	// Ends the running move (Aborted, MovementStop).
	virtual void StopMovement();

	// The query a move request paths with: from the pawn's feet to the goal, on the default navigation
	// data, with the request's filter for this controller. False without navigation data when the
	// request uses path finding.
	virtual bool BuildPathfindingQuery(const FAIMoveRequest& MoveRequest, FPathFindingQuery& OutQuery) const;
	// Finds the path for a move request (a straight line when it does not use path finding). Subclasses
	// may change the query before calling this version.
	virtual void FindPathForMoveRequest(const FAIMoveRequest& MoveRequest, FPathFindingQuery& Query, FNavPathSharedPtr& OutPath) const;

	EPathFollowingStatus::Type GetMoveStatus() const;
	bool HasPartialPath() const;
	FAIRequestID GetCurrentMoveRequestID() const;
	// The end of the segment being walked, or the pawn's location when not moving.
	FVector GetImmediateMoveDestination() const;
	// In line: the movement of every walking unit asks for it on each step.
	UPathFollowingComponent* GetPathFollowingComponent() const { return PathFollowingComponent.Get(); }
	// Replaces the path follower (the old one's move ends first).
	void SetPathFollowingComponent(UPathFollowingComponent* NewComponent);

	// Called when a request ends; broadcasts ReceiveMoveCompleted.
	virtual void OnMoveCompleted(FAIRequestID RequestID, const FPathFollowingResult& Result);

	void Destroyed() override;

protected:
	// Subclasses choose the path follower's class (UCrowdFollowingComponent for crowd steering).
	explicit AAIController(UClass* PathFollowingComponentClass);
	void OnPossess(APawn* InPawn) override;
	void OnUnPossess() override;

private:
	void BindPathFollowing();

	TObjectPtr<UPathFollowingComponent> PathFollowingComponent;
};
