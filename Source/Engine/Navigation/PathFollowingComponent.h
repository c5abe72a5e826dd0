#pragma once
// The path follower of an AI controller: it takes a move request with its path and, every tick on the
// machine with authority, drives the possessed pawn's movement component along it (RequestDirectMove
// toward the end of the current segment), until the pawn stands within the acceptance radius of the goal.
// It follows a moving goal actor (a new path when the goal has moved far enough), asks for a new path
// when the navigation mesh under its path is rebuilt, reports a pawn that stops making progress as
// Blocked, and tells OnRequestFinished how each request ended.
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/Framework/PawnMovementComponent.h"
#include "Engine/Navigation/AITypes.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationTypes.h"
#include "Engine/World/Actor.h"
#include "Engine/World/ActorComponent.h"

#include <optional>

class APawn;

class UPathFollowingComponent : public UActorComponent
{
	VORN_CLASS(UPathFollowingComponent, UActorComponent)

public:
	UPathFollowingComponent();

	// Acceptance radius of requests that give a negative one.
	float DefaultAcceptanceRadius = 5.f;
	// A pawn whose last BlockDetectionSampleCount positions, sampled every BlockDetectionInterval
	// seconds, all lie within BlockDetectionDistance of their mean is blocked.
	bool bUseBlockDetection = true;
	float BlockDetectionDistance = 10.f;
	float BlockDetectionInterval = 0.5f;
	int32 BlockDetectionSampleCount = 10;
	// A goal actor that moved this far (plan view) from where its path ends gets a new path, at most
	// every MinRepathInterval seconds.
	float GoalRepathDistance = 100.f;
	float MinRepathInterval = 0.2f;
	// The pawn stops when a request finishes (not when a new request replaces it).
	bool bStopMovementOnFinish = true;

	// Every request ends here once: with its id and how it ended.
	TMulticastDelegate<void(FAIRequestID, const FPathFollowingResult&)> OnRequestFinished;

	// Starts following Path for Request; a running request ends first (Aborted, NewRequest). Invalid id
	// for a missing or invalid path.
	virtual FAIRequestID RequestMove(const FAIMoveRequest& Request, FNavPathSharedPtr InPath);
	// A request that ends at once with Result (already at the goal, or refused).
	FAIRequestID RequestMoveWithImmediateFinish(EPathFollowingResult::Type Result,
		FPathFollowingResultFlags::Type ExtraFlags = FPathFollowingResultFlags::None);
	// Ends the request (Aborted with UserAbort and AbortFlags) when RequestID is it or CurrentRequest.
	virtual void AbortMove(const UObject& Instigator, FPathFollowingResultFlags::Type AbortFlags,
		FAIRequestID RequestID = FAIRequestID::CurrentRequest, EPathFollowingVelocityMode VelocityMode = EPathFollowingVelocityMode::Reset);
	FAIRequestID PauseMove(FAIRequestID RequestID = FAIRequestID::CurrentRequest,
		EPathFollowingVelocityMode VelocityMode = EPathFollowingVelocityMode::Reset);
	void ResumeMove(FAIRequestID RequestID = FAIRequestID::CurrentRequest);
	// Whether the pawn already stands at the request's goal by its reach test.
	bool HasReached(const FAIMoveRequest& Request) const;

	EPathFollowingStatus::Type GetStatus() const { return Status; }
	FAIRequestID GetCurrentRequestId() const { return CurrentRequestId; }
	const FNavPathSharedPtr& GetPath() const { return Path; }
	bool HasValidPath() const { return Path && Path->IsValid(); }
	bool HasPartialPath() const;
	// Index of the path point the current segment starts at.
	int32 GetCurrentPathIndex() const { return MoveSegmentStartIndex; }
	// Plan-view unit direction toward the end of the current segment; zero while not moving.
	virtual FVector GetCurrentDirection() const;
	// In line: the crowd follower asks for it every tick it heads for a goal actor, and the turn asks
	// through the direction.
	FVector GetCurrentTargetLocation() const
	{
		if (!HasValidPath()) return GoalLocation;
		// On the last stretch toward a goal actor the pawn heads for where the goal is now, which may have
		// moved a little since the path was found.
		if (const FGoalPlace Goal = GetGoalPlace(); Goal.Actor && IsOnLastSegment() && !Path->IsPartial())
		{
			FVector Target = Goal.Location;
			Target.Z = Path->GetEndLocation().Z;
			return Target;
		}
		const TArray<FNavPathPoint>& Points = Path->GetPathPoints();
		const int32 Index = std::min<int32>(MoveSegmentStartIndex + 1, static_cast<int32>(Points.size()) - 1);
		return Points[Index].Location;
	}
	// The last point of the path (the origin without one).
	FVector GetPathDestination() const;
	AActor* GetMoveGoal() const { return GoalActor.Get(); }
	float GetAcceptanceRadius() const { return AcceptanceRadius; }

	// The movement component of the pawn being driven (the controller sets it at possession).
	virtual void SetMovementComponent(UPawnMovementComponent* MoveComp);
	// Both in line: every tick, every crowd read of the agent and every velocity request ask for them.
	UPawnMovementComponent* GetMovementComponent() const { return MovementComp.Get(); }
	APawn* GetPawn() const
	{
		const UPawnMovementComponent* Movement = MovementComp.Get();
		return Movement ? Movement->GetPawnOwner() : nullptr;
	}
	// Where the pawn stands on the ground (the bottom of its collision cylinder).
	FVector GetAgentFeetLocation() const;
	float GetAgentRadius() const;
	// Asks the pawn's movement for a velocity (clamped to its maximum speed, raised to it when
	// bForceMaxSpeed).
	void RequestMovement(const FVector& Velocity, bool bForceMaxSpeed) const;

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;

protected:
	// Finishes the request when the goal is reached and moves on to the next segment when its end is.
	virtual void UpdatePathSegment(float DeltaTime, const APawn& Pawn);
	// Asks the movement for the velocity of this frame.
	virtual void FollowPathSegment(float DeltaTime);
	// A new path is being followed (a request or a new path for the same request).
	virtual void OnNewPath() {}
	// The request ended; its result is about to be broadcast.
	virtual void OnMoveEnded() {}
	// Distance at which an intermediate path point counts as reached.
	virtual float GetWaypointRadius() const;
	void OnPathFinished(const FPathFollowingResult& Result, EPathFollowingVelocityMode VelocityMode = EPathFollowingVelocityMode::Reset);
	// The pawn's feet and collision cylinder, read once for the checks of one tick.
	struct FAgentPlace
	{
		FVector Feet = FVector::ZeroVector;
		float Radius = 0.f;
		float HalfHeight = 0.f;
	};
	static FAgentPlace GetAgentPlace(const APawn& Pawn);
	// The goal actor (null for none or one gone) and where it stands: read once in a tick, as nothing in
	// a tick moves it, and else from the goal.
	struct FGoalPlace
	{
		const AActor* Actor = nullptr;
		FVector Location = FVector::ZeroVector;
	};
	FGoalPlace GetGoalPlace() const
	{
		if (TickGoal.Actor) return TickGoal;
		const AActor* Goal = GoalActor.Get();
		return {Goal, Goal ? Goal->GetActorLocation() : FVector::ZeroVector};
	}
	bool HasReachedDestination(const FAgentPlace& Agent) const;
	// In line, as HasValidPath: the segment update, the velocity request and the target ask several times a tick.
	bool IsOnLastSegment() const { return !HasValidPath() || MoveSegmentStartIndex + 2 >= static_cast<int32>(Path->GetPathPoints().size()); }
	// Asks for a new path from where the pawn stands to the goal; false when none is found.
	bool Repath();
	void StopPawn() const;

private:
	void SetMoveSegment(int32 SegmentStartIndex);
	bool UpdateBlockDetection();
	// The sample a moving pawn takes every BlockDetectionInterval, kept out of line so that the check of
	// every other tick stays small.
	__attribute__((noinline)) bool SampleBlockDetection(double Now);
	void ResetBlockDetection();
	double GetWorldTime() const;
	// Where the pawn stands in this tick: the place the segment update measured once it keeps following,
	// else read from the pawn. Asking the movement for a velocity does not move the pawn, so the velocity
	// request and the block sample after the update see it where the update did.
	FVector GetFeetThisTick() const;

	EPathFollowingStatus::Type Status = EPathFollowingStatus::Idle;
	FAIRequestID CurrentRequestId = FAIRequestID::InvalidRequest;
	FNavPathSharedPtr Path;
	TWeakObjectPtr<UPawnMovementComponent> MovementComp;
	TWeakObjectPtr<AActor> GoalActor;
	FVector GoalLocation = FVector::ZeroVector;
	// Where the goal actor stood when its path was found.
	FVector PathGoalLocation = FVector::ZeroVector;
	int32 MoveSegmentStartIndex = 0;
	float AcceptanceRadius = 5.f;
	bool bReachTestIncludesAgentRadius = true;
	bool bReachTestIncludesGoalRadius = true;
	bool bCanStrafe = false;
	double LastRepathTime = -1.e9;
	TArray<FVector> BlockSamples;
	double NextBlockSampleTime = 0.0;
	// Set by the segment update when the pawn keeps following, cleared when the tick ends.
	std::optional<FAgentPlace> TickPlace;
	// Set once the tick has checked a goal actor, cleared when the tick ends and whenever the goal actor
	// changes (a request ending or starting, which a handler may do inside the tick).
	FGoalPlace TickGoal;
};
