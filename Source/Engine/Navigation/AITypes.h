#pragma once
// Records of AI movement: request ids, move requests, the path follower's status, the results a move
// ends with (a code and flags saying why) and the answers a move request gets.
#include "Engine/Core/Math.h"
#include "Engine/Object/WeakObjectPtr.h"

class AActor;
class UNavigationQueryFilter;

// Identifies one move request of a path follower. AnyRequest matches every id; CurrentRequest stands for
// whatever request is running.
struct FAIRequestID
{
	static const FAIRequestID AnyRequest;
	static const FAIRequestID CurrentRequest;
	static const FAIRequestID InvalidRequest;

	constexpr FAIRequestID() = default;
	explicit constexpr FAIRequestID(uint32 InId) : Id(InId) {}

	uint32 GetID() const { return Id; }
	bool IsValid() const { return Id != InvalidRequest.Id; }
	// AnyRequest is equivalent to every id.
	bool IsEquivalent(FAIRequestID Other) const { return Id == Other.Id || Id == AnyRequest.Id || Other.Id == AnyRequest.Id; }
	bool operator==(const FAIRequestID& O) const { return Id == O.Id; }
	bool operator!=(const FAIRequestID& O) const { return Id != O.Id; }

private:
	uint32 Id = 0xffffffffu;
};

namespace EPathFollowingStatus
{
	enum Type : uint8
	{
		// No request.
		Idle,
		// A request waiting for its path (the mesh under it changed and a new path is due).
		Waiting,
		// A request on hold; ResumeMove goes on along the same path.
		Paused,
		Moving,
	};
}
const char* LexToString(EPathFollowingStatus::Type Status);

namespace EPathFollowingResult
{
	enum Type : uint8
	{
		// Reached the goal (or the end of a partial path).
		Success,
		// Stopped making progress.
		Blocked,
		// Lost its path: the mesh changed and no new path reaches the goal.
		OffPath,
		// Stopped by a new request, a stop or the owner.
		Aborted,
		// The request could not start (no path, no goal).
		Invalid,
	};
}
const char* LexToString(EPathFollowingResult::Type Result);

// Why a move ended; a result carries any number of them.
namespace FPathFollowingResultFlags
{
	using Type = uint16;
	inline constexpr Type None = 0;
	inline constexpr Type Success = 1 << 0;
	inline constexpr Type Blocked = 1 << 1;
	inline constexpr Type OffPath = 1 << 2;
	// Aborted by a caller (StopMovement, a new request, AbortMove).
	inline constexpr Type UserAbort = 1 << 3;
	// The controller or its pawn went away.
	inline constexpr Type OwnerFinished = 1 << 4;
	inline constexpr Type InvalidPath = 1 << 5;
	// The controller's StopMovement.
	inline constexpr Type MovementStop = 1 << 6;
	// Replaced by a new request.
	inline constexpr Type NewRequest = 1 << 7;
	// Forced by the game (scripted stops and restarts).
	inline constexpr Type ForcedScript = 1 << 8;
	// Finished at once: the agent already stood at the goal.
	inline constexpr Type AlreadyAtGoal = 1 << 9;
	// "UserAbort+NewRequest"; "None" without flags.
	FString ToString(Type Flags);
}

struct FPathFollowingResult
{
	EPathFollowingResult::Type Code = EPathFollowingResult::Invalid;
	FPathFollowingResultFlags::Type Flags = FPathFollowingResultFlags::None;

	FPathFollowingResult() = default;
	FPathFollowingResult(EPathFollowingResult::Type InCode, FPathFollowingResultFlags::Type ExtraFlags);
	// The code follows from the flags (Success, Blocked, OffPath, InvalidPath, else Aborted).
	explicit FPathFollowingResult(FPathFollowingResultFlags::Type InFlags);

	bool HasFlag(FPathFollowingResultFlags::Type Flag) const { return (Flags & Flag) != 0; }
	bool IsSuccess() const { return Code == EPathFollowingResult::Success; }
	bool IsFailure() const { return Code != EPathFollowingResult::Success && Code != EPathFollowingResult::Aborted; }
	bool IsInterrupted() const { return Code == EPathFollowingResult::Aborted; }
	// "Aborted[UserAbort+MovementStop]".
	FString ToString() const;
};

namespace EPathFollowingRequestResult
{
	enum Type : uint8
	{
		Failed,
		AlreadyAtGoal,
		RequestSuccessful,
	};
}
const char* LexToString(EPathFollowingRequestResult::Type Result);

struct FPathFollowingRequestResult
{
	FAIRequestID MoveId = FAIRequestID::InvalidRequest;
	EPathFollowingRequestResult::Type Code = EPathFollowingRequestResult::Failed;
	operator EPathFollowingRequestResult::Type() const { return Code; }
};

// What happens to the pawn's speed when a move is aborted or paused.
enum class EPathFollowingVelocityMode : uint8
{
	Reset,
	Keep,
};

// A request to walk to a point or to an actor (whose moves the path follows).
struct FAIMoveRequest
{
	FAIMoveRequest() = default;
	explicit FAIMoveRequest(const AActor* InGoalActor);
	explicit FAIMoveRequest(const FVector& InGoalLocation);

	FAIMoveRequest& SetGoalActor(const AActor* InGoalActor);
	FAIMoveRequest& SetGoalLocation(const FVector& InGoalLocation);
	FAIMoveRequest& SetUsePathfinding(bool bPathfinding) { bUsePathfinding = bPathfinding; return *this; }
	FAIMoveRequest& SetAllowPartialPath(bool bAllow) { bAllowPartialPath = bAllow; return *this; }
	FAIMoveRequest& SetProjectGoalLocation(bool bProject) { bProjectGoalOnNavigation = bProject; return *this; }
	FAIMoveRequest& SetCanStrafe(bool bStrafe) { bCanStrafe = bStrafe; return *this; }
	FAIMoveRequest& SetReachTestIncludesAgentRadius(bool bInclude) { bReachTestIncludesAgentRadius = bInclude; return *this; }
	FAIMoveRequest& SetReachTestIncludesGoalRadius(bool bInclude) { bReachTestIncludesGoalRadius = bInclude; return *this; }
	FAIMoveRequest& SetRequireNavigableEndLocation(bool bRequire) { bRequireNavigableEndLocation = bRequire; return *this; }
	// Negative: the path follower's default acceptance radius.
	FAIMoveRequest& SetAcceptanceRadius(float Radius) { AcceptanceRadius = Radius; return *this; }
	FAIMoveRequest& SetNavigationFilter(TSubclassOf<UNavigationQueryFilter> Filter) { FilterClass = Filter; return *this; }
	// A projected goal replaces the asked one.
	void UpdateGoalLocation(const FVector& NewLocation) { GoalLocation = NewLocation; }

	// A request needs a goal: an actor, or a point for location requests.
	bool IsValid() const { return bInitialized && (!bMoveToActor || GoalActor.IsValid()); }
	bool IsMoveToActorRequest() const { return bMoveToActor; }
	AActor* GetGoalActor() const { return bMoveToActor ? GoalActor.Get() : nullptr; }
	FVector GetGoalLocation() const { return GoalLocation; }
	// The goal actor's location for actor requests, the goal point otherwise.
	FVector GetDestination() const;
	bool IsUsingPathfinding() const { return bUsePathfinding; }
	bool IsUsingPartialPaths() const { return bAllowPartialPath; }
	bool IsProjectingGoal() const { return bProjectGoalOnNavigation; }
	bool CanStrafe() const { return bCanStrafe; }
	bool IsReachTestIncludingAgentRadius() const { return bReachTestIncludesAgentRadius; }
	bool IsReachTestIncludingGoalRadius() const { return bReachTestIncludesGoalRadius; }
	bool IsNavigableEndLocationRequired() const { return bRequireNavigableEndLocation; }
	float GetAcceptanceRadius() const { return AcceptanceRadius; }
	TSubclassOf<UNavigationQueryFilter> GetNavigationFilter() const { return FilterClass; }
	FString ToString() const;

private:
	TWeakObjectPtr<AActor> GoalActor;
	FVector GoalLocation = FVector::ZeroVector;
	TSubclassOf<UNavigationQueryFilter> FilterClass;
	float AcceptanceRadius = -1.f;
	bool bInitialized = false;
	bool bMoveToActor = false;
	bool bUsePathfinding = true;
	bool bAllowPartialPath = true;
	bool bProjectGoalOnNavigation = true;
	bool bCanStrafe = false;
	bool bReachTestIncludesAgentRadius = true;
	bool bReachTestIncludesGoalRadius = true;
	bool bRequireNavigableEndLocation = true;
};
