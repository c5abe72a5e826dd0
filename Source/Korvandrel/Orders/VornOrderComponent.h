#pragma once
// The current order of a unit and the queue behind it. Only the server copy changes them; orders are
// carried out by the component's tick on the server, and clients never run orders.
//
// The class is one room per concern:
//   VornOrderComponent.cpp          the order entry point, the queue, the life of an order, texts
//   VornOrderComponentExecution.cpp the tick and the step of each order type, engaging a target
//   VornOrderComponentTargeting.cpp automatic targets, aggro pull, priority switch, idle step and leash
//   VornOrderComponentMovement.cpp  movement requests, de-duplication, retries, path failures
//   VornOrderComponentSpacing.cpp   approach slots, back-off and sidestep of troops in a fight
//   VornOrderComponentPassage.cpp   avoidance groups and allies stepping aside for their commander
//   VornOrderComponentStalls.cpp    the commander stall statistics (vorn.TravaStats)
#include "Engine/Navigation/AITypes.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/World/ActorComponent.h"
#include "Korvandrel/VornTypes.h"

#include <array>
#include <optional>

class AAIController;
class AVornTrenchSegment;
class UPathFollowingComponent;
struct FCollisionShape;

class UVornOrderComponent : public UActorComponent
{
	VORN_CLASS(UVornOrderComponent, UActorComponent)

public:
	UVornOrderComponent();
	~UVornOrderComponent() override;

	// Orders beyond this many waiting behind the current one are dropped: a unit never needs more, and an
	// unbounded queue lets a flood of queued orders grow the server's memory.
	static constexpr int32 MaxQueuedOrders = 64;

	// A unit without an order picks targets by itself.
	bool bAutoAttack = true;

	// ---- Orders and queue -----------------------------------------------------------------------------
	// Server: replaces the current order, queues it (bQueue while something runs), fires an instant cast
	// at once, or stops everything (Stop). Ignored on clients, for dead units and for Type None.
	void IssueOrder(const FVornOrder& Order, bool bQueue);
	// Empties the queue and ends the current order at once (no authority or liveness check).
	void ClearOrders();
	// Stops the unit's path following and forgets the move request, keeping the order.
	void StopMoving();
	// StopMoving, only when a move was requested or the controller is walking.
	void StopMovingIfMoving();
	FVornOrder GetCurrentOrder() const { return CurrentOrder; }
	EVornOrderType GetCurrentOrderType() const { return CurrentOrder.Type; }
	const TArray<FVornOrder>& GetOrderQueue() const { return OrderQueue; }
	int32 GetQueuedOrderCount() const { return static_cast<int32>(OrderQueue.size()); }
	bool HasOrders() const { return CurrentOrder.Type != EVornOrderType::None || !OrderQueue.empty(); }
	bool IsHoldingPosition() const { return bHoldingPosition; }
	// A move was requested and the controller is not idle.
	bool IsMoving() const;
	// The unit of an Attack order; for other orders the enemy the component engaged by itself.
	AVornUnitBase* GetCurrentTarget() const;
	// The target the component chose by itself (attack-move, hold, idle).
	void SetAutoTarget(AVornUnitBase* Target);
	// Makes Order current; FinishOrder ends it and starts the next queued one.
	void StartOrder(const FVornOrder& Order);
	void FinishOrder();
	// Closes an announced cast telegraph.
	void CloseTelegraph();
	// "Move alvo=- ponto=X=... hab=-1".
	FString GetOrderText(const FVornOrder& Order) const;
	// Target, move status, request, distance, queue and failure counts for logs and debug commands.
	FString GetStatusText() const;

	// ---- Execution ------------------------------------------------------------------------------------
	void BeginPlay() override;
	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	// True while engaged with Target (attacking, stepping for spacing or walking toward it).
	bool EngageTarget(AVornUnitBase* Target, float DeltaSeconds, bool bChase);
	// A lane creep already past its waypoint goes on to the next one.
	bool SkipPassedWaypoint();

	// ---- Targeting --------------------------------------------------------------------------------------
	// The aggro target, else the unit's own best choice, within reach (attack range only, or the
	// acquisition range as well).
	AVornUnitBase* AcquireTarget(bool bInRangeOnly) const;
	AVornUnitBase* ApplyAggroPull(AVornUnitBase* Current);
	AVornUnitBase* ApplyPrioritySwitch(AVornUnitBase* Current);
	// Starts the walk back to LeashAnchor.
	void ReturnToPoint(const FString& Reason);

	// ---- Movement requests ------------------------------------------------------------------------------
	bool MoveToPoint(const FVector& Point, float AcceptanceRadius);
	bool MoveToActor(AActor* Goal, float AcceptanceRadius);
	// The same with repetition rules: every order step calls these.
	void RequestMoveToPoint(const FVector& Point, float AcceptanceRadius);
	void RequestMoveToActor(AActor* Goal, float AcceptanceRadius);
	bool HasArrived() const;
	// Ends the order after three refused requests in a row.
	bool GiveUpIfNoPath();
	bool IsOutOfPaths() const { return FailedMoveRequests >= 3; }
	bool RepositionOntoNavMesh();
	void OnMoveFinished(FAIRequestID RequestID, const FPathFollowingResult& Result);

	// ---- Combat spacing ---------------------------------------------------------------------------------
	// Where the unit and Target stand and the plan distance between them, read once for a whole step.
	struct FEngagePlaces
	{
		FVector Unit = FVector::ZeroVector;
		FVector Target = FVector::ZeroVector;
		double Distance = 0.0;
	};
	static FEngagePlaces MeasurePlaces(const AVornUnitBase& Unit, const AVornUnitBase& Target);
	// The same, read in line by the engaging step of every tick.
	static FEngagePlaces MeasurePlacesInLine(const AVornUnitBase& Unit, const AVornUnitBase& Target);
	bool ComputeApproachSlot(AVornUnitBase* Target, FVector& OutPoint);
	// The same from places already measured (nothing may have moved since).
	bool ComputeApproachSlot(AVornUnitBase* Target, const FEngagePlaces& Places, FVector& OutPoint);
	// The spacing steps of a unit within reach of Target, from places already measured (nothing may have
	// moved since).
	bool BackOffStep(AVornUnitBase* Target, const FEngagePlaces& Places);
	bool SidestepStep(AVornUnitBase* Target, const FEngagePlaces& Places);

	// ---- Passages -----------------------------------------------------------------------------------------
	// Every tick: sets the unit's crowd avoidance groups when they are not yet those its side and kind take.
	void ApplyAvoidanceGroups();
	void CheckPassage();
	void StartGiveWay(const FVector& Point, float Seconds);

	// ---- Stall statistics -----------------------------------------------------------------------------
	void UpdateStallStats(float DeltaSeconds);
	void EndMoveStall();
	bool IsOwnedByBot() const;

	// Process-wide counts of the spacing rules and of shots begun (read by benchmarks and debug tools).
	struct FSpacingCounts
	{
		int64 Shots = 0;
		int64 BackOffsFromTarget = 0;
		int64 BackOffsFromOthers = 0;
		int64 Sidesteps = 0;
	};
	static FSpacingCounts SpacingCounts;
	// Checks: while set, every approach slot is chosen from all the allies around the target, the answer
	// the quicker read of the allies by each point tried must give.
	static bool bApproachSlotFromAllAllies;
	// Checks: while set, a back-off reads the enemies around from the world's overlap, the answer the
	// read by bounds must give.
	static bool bSpacingFromWorldOverlap;
	// Benchmarks: while bMeasureTickCost is set, the seconds spent in the ticks of all order components.
	static bool bMeasureTickCost;
	static double MeasuredTickSeconds;

	// ---- State (server) -----------------------------------------------------------------------------------
	// Back-off step.
	float BackOffEndTime = 0.f;
	float NextBackOffCheckTime = 0.f;
	FVector BackOffPoint = FVector::ZeroVector;
	// Approach slot.
	TWeakObjectPtr<AVornUnitBase> ArrivalSlotTarget;
	FVector ArrivalSlotPoint = FVector::ZeroVector;
	float ArrivalSlotTime = -100.f;
	// Sidestep.
	float SidestepEndTime = 0.f;
	float NextSidestepCheckTime = 0.f;
	FVector SidestepPoint = FVector::ZeroVector;
	// AutoTarget came from an aggro call.
	bool bAutoTargetFromAggro = false;
	float NextPrioritySwitchTime = 0.f;
	// Movement bookkeeping.
	int32 FailedMoveRequests = 0;
	float LastFailedMoveTime = -10.f;
	float LastRepositionTime = -10.f;
	TWeakObjectPtr<UPathFollowingComponent> BoundPathFollowing;
	// How the last walk ended (written out only for the status text and the logs).
	std::optional<FPathFollowingResult> LastMoveResult;
	int32 MoveStopRetries = 0;
	FVector LastStopLocation = FVector::ZeroVector;

protected:
	FVornOrder CurrentOrder;
	// Waiting behind the current one, oldest first.
	TArray<FVornOrder> OrderQueue;

public:
	TWeakObjectPtr<AVornUnitBase> AutoTarget;
	// Leash and return; a neutral camp writes HomeLocation and bHasHome on its neutrals.
	FVector LeashAnchor = FVector::ZeroVector;
	bool bHasLeashAnchor = false;
	bool bReturning = false;
	float ReturnDeadline = 0.f;
	FVector HomeLocation = FVector::ZeroVector;
	bool bHasHome = false;
	// The current order is HoldPosition.
	bool bHoldingPosition = false;
	// The last movement request.
	bool bMoveRequested = false;
	FVector RequestedMoveGoal = FVector::ZeroVector;
	FVector MoveDestination = FVector::ZeroVector;
	TWeakObjectPtr<AActor> MoveGoalActor;
	// Seconds since the last automatic target search.
	float AcquireTimer = 0.f;
	// Passages and avoidance groups; -1 makes the first tick apply the masks.
	int32 AvoidanceGroup = -1;
	int32 AvoidanceIgnoreGroups = 0;
	float NextPassageCheckTime = 0.f;
	bool bGivingWay = false;
	float GiveWayEndTime = 0.f;
	FVector GiveWayPoint = FVector::ZeroVector;
	// Stall statistics of a commander.
	static constexpr int32 StallCauseCount = 7;
	static constexpr int32 StallContactCount = 5;
	float MoveStallSeconds = 0.f;
	std::array<float, StallCauseCount> StallCauseSeconds{};
	std::array<int32, StallContactCount> StallContacts{};
	FString StallOrderText;
	FVector StallStartLocation = FVector::ZeroVector;
	float StallMaxRequestedSpeed = 0.f;
	float ShotStallSeconds = 0.f;
	float ShotStallTurning = 0.f;
	float ShotStallWalking = 0.f;
	float ShotStallOther = 0.f;
	// A cast or pickup has begun its timed part.
	bool bActionStarted = false;
	// A cast telegraph was announced and not yet closed.
	bool bTelegraphOpen = false;
	// Seconds left of the cast point or of the pickup.
	float ActionTimeLeft = 0.f;

private:
	// Every step asks for the unit several times a frame: the class check runs again only when the owner
	// changes, and the usual answer is read in line.
	AVornUnitBase* GetUnit() const { return GetOwner() == CastOwner ? CastUnit : CastOwnerToUnit(); }
	// Keeps the owner and the unit it is, for GetUnit.
	AVornUnitBase* CastOwnerToUnit() const;
	AAIController* GetAIController() const;
	float WorldNow() const;
	// Point projected onto the default navigation mesh within Extent; false without navigation.
	bool ProjectToNavigation(const FVector& Point, const FVector& Extent, FVector& OutPoint) const;
	// The same, raised to where the owner's capsule centre stands on the projected floor.
	bool ProjectStandingSpot(const FVector& Point, const FVector& Extent, FVector& OutPoint) const;
	// The goal of a walk to Point projected onto the default navigation mesh; false without navigation.
	bool ProjectMoveGoal(const FVector& Point, FVector& OutPoint) const;
	// The scaled capsule radius of a unit; 0 without a capsule.
	static float GetCapsuleRadius(const AVornUnitBase* Unit);
	// The units whose bodies overlap a sphere around Center (or Shape there, turned by Rotation), in the
	// order the world lists their bodies. The array is reused by the next call.
	static const TArray<AVornUnitBase*>& GatherUnits(const UWorld* World, const FVector& Center, float Radius);
	static const TArray<AVornUnitBase*>& GatherUnits(const UWorld* World, const FVector& Center, const FCollisionShape& Shape, const FQuat& Rotation);
	// Each unit among Actors once, in their order, at its first body.
	static const TArray<AVornUnitBase*>& UnitsAmong(const TArray<AActor*>& Actors);
	// The units GatherUnits lists for a sphere, in the order of their ids, of those Matters keeps (a test
	// without side effects that keeps only fighters standing within Radius of Center in plan view; the
	// rest may be left out): read from the fighters filed near Center with each kept one's capsule
	// measured, and taken from the world's overlap only where a unit's answer cannot be told that way.
	// The array is reused by the next call.
	template <class FMatters>
	static const TArray<AVornUnitBase*>& GatherUnitsInSphere(const UWorld* World, const FVector& Center, float Radius, FMatters&& Matters);
	bool IsInstantCast(const FVornOrder& Order) const;
	// The resets that Stop and ClearOrders share.
	void ResetAllOrders(AVornUnitBase* Unit);
	void BindMoveFinished(AAIController* Controller);
	// The rare part of ApplyAvoidanceGroups, kept out of line so that the check every tick stays small.
	__attribute__((noinline)) void SetAvoidanceGroups(const AVornUnitBase& Unit, int32 Group, int32 Ignore);
	// RequestedMoveGoal is more than 5 away from Point on some axis.
	bool GoalDiffersFrom(const FVector& Point) const;
	// Order steps.
	void MoveStep();
	void AttackStep(float DeltaSeconds);
	void AttackMoveStep(float DeltaSeconds);
	void HoldStep(float DeltaSeconds);
	void CastStep(float DeltaSeconds);
	void DigStep(float DeltaSeconds);
	void PickUpStep(float DeltaSeconds);
	void IdleStep(float DeltaSeconds);
	void GiveWayStep();
	// After a walk that has not arrived: ends the order once the navigation refused three times.
	void MoveOrGiveUp(const FVector& Point, float AcceptanceRadius);

	// The owner as last cast by GetUnit, and the unit it is (null for an owner that is no unit).
	mutable AActor* CastOwner = nullptr;
	mutable AVornUnitBase* CastUnit = nullptr;
	// The last standing spot made, the floor it stands on and the world time it was made at.
	struct FStandingSpot
	{
		FVector Spot = FVector::ZeroVector;
		FVector Floor = FVector::ZeroVector;
		float Time = -1.f;
	};
	mutable FStandingSpot LastStandingSpot;
	// The handle of OnMoveFinished on BoundPathFollowing.
	FDelegateHandle MoveFinishedHandle;
	// The last GatherUnits call that listed this unit, so that a unit with several bodies is listed once. Both
	// stamps are 64 bits wide: the counters behind them run for the whole process, and a wrapped one would match
	// a unit stamped long ago (a slot choice would then read its entry past the end of its list).
	uint64 GatherStamp = 0;
	// The last approach-slot choice that read this unit as an ally, and where that choice keeps it.
	uint64 SlotChoiceStamp = 0;
	int32 SlotChoiceIndex = 0;
};
