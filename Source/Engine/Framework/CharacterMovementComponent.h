#pragma once
// A character's movement: a kinematic walker driven by the server alone (clients receive the result by
// replication, so on a client it does nothing). Each frame it takes the velocity path following asks
// for (or the input), accelerates and brakes toward it, and moves the capsule in its mode:
//   walking  along the floor found under the capsule (walkable angle, step height), stepping up low
//            obstacles, sliding along what blocks it, falling off ledges;
//   falling  under gravity until it lands on a walkable floor;
//   flying   free in three dimensions, sliding along what blocks it;
//   none     not at all.
// Then it turns toward its movement at RotationRate (bOrientRotationToMovement) or toward the
// controller's aim (bUseControllerDesiredRotation).
#include "Engine/Collision/HitResult.h"
#include "Engine/Framework/CharacterNetworkMoveData.h"
#include "Engine/Framework/KeptCapsule.h"
#include "Engine/Framework/PawnMovementComponent.h"

class ACharacter;
class ALandscape;
class UCollisionScene;

enum EMovementMode : uint8
{
	MOVE_None,
	MOVE_Walking,
	MOVE_NavWalking,
	MOVE_Falling,
	MOVE_Swimming,
	MOVE_Flying,
	MOVE_Custom,
	MOVE_MAX,
};

// What the floor check found under the capsule.
struct FFindFloorResult
{
	bool bBlockingHit = false;
	bool bWalkableFloor = false;
	// Found by the line trace that follows a sweep which met only an edge.
	bool bLineTrace = false;
	// Height of the capsule's bottom above the floor (the sweep's measure).
	float FloorDist = 0.f;
	float LineDist = 0.f;
	FHitResult HitResult;

	bool IsWalkableFloor() const { return bBlockingHit && bWalkableFloor; }
	void Clear() { *this = FFindFloorResult(); }
	float GetDistanceToFloor() const { return bLineTrace ? LineDist : FloorDist; }
	// In line: every walking step's floor is set so.
	void SetFromSweep(const FHitResult& InHit, float InSweepFloorDist, bool bIsWalkableFloor)
	{
		bBlockingHit = InHit.IsValidBlockingHit();
		bWalkableFloor = bIsWalkableFloor;
		bLineTrace = false;
		FloorDist = InSweepFloorDist;
		LineDist = 0.f;
		// A floor check sweeps straight into its result's hit.
		if (&InHit != &HitResult) HitResult = InHit;
	}
	void SetFromLineTrace(const FHitResult& InHit, float InSweepFloorDist, float InLineDist, bool bIsWalkableFloor);
};

struct FStepDownResult
{
	// The floor was found at the end of the step.
	bool bComputedFloor = false;
	FFindFloorResult FloorResult;
};

class UCharacterMovementComponent : public UPawnMovementComponent
{
	VORN_CLASS(UCharacterMovementComponent, UPawnMovementComponent)

public:
	UCharacterMovementComponent();

	// Units the capsule keeps between its bottom and the floor.
	static constexpr float MinFloorDist = 1.9f;
	static constexpr float MaxFloorDist = 2.4f;

	float MaxWalkSpeed = 600.f;
	float MaxFlySpeed = 600.f;
	float MaxAcceleration = 2048.f;
	float BrakingDecelerationWalking = 2048.f;
	float BrakingDecelerationFalling = 0.f;
	float BrakingDecelerationFlying = 0.f;
	// Friction on the ground: how quickly a change of direction takes hold, and (times
	// BrakingFrictionFactor) how quickly the character stops.
	float GroundFriction = 8.f;
	float BrakingFrictionFactor = 2.f;
	float GravityScale = 1.f;
	float MaxStepHeight = 45.f;
	// Turn toward the direction of movement at RotationRate (degrees per second per axis; negative turns
	// at once).
	bool bOrientRotationToMovement = false;
	// Turn toward the controller's aim at RotationRate.
	bool bUseControllerDesiredRotation = false;
	FRotator RotationRate = FRotator(0, 360, 0);
	bool bCanWalkOffLedges = true;
	bool bUseRVOAvoidance = false;
	// Path following's velocity is reached through MaxAcceleration rather than at once.
	bool bRequestedMoveUseAcceleration = true;
	// Long frames are cut into steps of at most this many seconds.
	float MaxSimulationTimeStep = 0.05f;
	int32 MaxSimulationIterations = 8;
	// The mode a character takes when it begins play (unless one was set before), and when it lands.
	EMovementMode DefaultLandMovementMode = MOVE_Walking;

	EMovementMode MovementMode = MOVE_None;
	uint8 CustomMovementMode = 0;
	// The floor under the capsule as of the last check.
	FFindFloorResult CurrentFloor;

	ACharacter* GetCharacterOwner() const;

	void SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode = 0);
	// Stops and stays put until a new mode is set.
	void DisableMovement();

	// Degrees; the floor slope a character can walk up. Clamped to [0, 90].
	void SetWalkableFloorAngle(float InWalkableFloorAngle);
	float GetWalkableFloorAngle() const { return WalkableFloorAngle; }
	// The cosine of the walkable angle: floors whose normal has at least this Z are walkable.
	float GetWalkableFloorZ() const { return WalkableFloorZ; }
	bool IsWalkable(const FHitResult& Hit) const;

	// The mode and its limits follow from this component's fields alone, and are final: a step asks for
	// them many times, and in this class's own code each asking is then answered in line.
	float GetMaxSpeed() const final;
	float GetMaxAcceleration() const { return MaxAcceleration; }
	float GetMaxBrakingDeceleration() const;
	float GetGravityZ() const final { return Super::GetGravityZ() * GravityScale; }
	bool IsMovingOnGround() const final { return MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking; }
	bool IsFalling() const final { return MovementMode == MOVE_Falling; }
	bool IsFlying() const final { return MovementMode == MOVE_Flying; }
	// The acceleration of the current frame (from input; path following's is kept apart).
	const FVector& GetCurrentAcceleration() const { return Acceleration; }

	void RequestDirectMove(const FVector& MoveVelocity, bool bForceMaxSpeed) override;
	void StopActiveMovement() override;
	// Velocity, acceleration and the pending request and input all become zero.
	void StopMovementImmediately() override;

	// The floor under a capsule at CapsuleLocation: a downward sweep reaching MaxStepHeight below the
	// capsule, then a line trace when the sweep only met an edge. DownwardSweepResult, when given, is
	// a sweep just made straight down that can stand in for the first one. bCanUseCachedLocation (a
	// capsule that did not move this step) lets the last such answer stand while nothing it depended on
	// changed.
	void FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloorResult, bool bCanUseCachedLocation = false,
		const FHitResult* DownwardSweepResult = nullptr) const;
	// Moves the capsule up or down so that it floats between MinFloorDist and MaxFloorDist above
	// CurrentFloor.
	void AdjustFloorHeight();
	bool CanStepUp(const FHitResult& Hit) const;
	// Out of other characters the capsule stands inside, by half the overlap (at most a radius), stopped
	// by anything else that blocks; false when there was nothing to leave or no room. Characters whose
	// own push-out fails (a crowd on one spot) spread out this way.
	bool PushApartFromPawns();
	// Up by the step height, forward by Delta, back down onto a floor; undone (false) when that does not
	// lead onto walkable ground within the step height.
	bool StepUp(const FVector& GravDir, const FVector& Delta, const FHitResult& Hit, FStepDownResult* OutStepDownResult = nullptr);
	// A horizontal move turned to run along the floor's slope.
	FVector ComputeGroundMovementDelta(const FVector& Delta, const FHitResult& RampHit, bool bHitFromLineTrace) const;

	float SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal, FHitResult& Hit, bool bHandleImpact = false) override;
	void TwoWallAdjust(FVector& Delta, const FHitResult& Hit, const FVector& OldHitNormal) const override;
	void HandleImpact(const FHitResult& Hit, float TimeSlice = 0.f, const FVector& MoveDelta = FVector::ZeroVector) override;

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	// A move reads most of this component, the component it moves and its owner's state.
	void PrefetchForTick() const override;
	void BeginPlay() override;

	// Off, the floor after a move over level terrain is always swept for (tests compare both answers);
	// how many floors were answered from the level ground instead.
	static bool bAnswerFloorFromLevelGround;
	uint64 GetNumLevelGroundFloors() const { return NumLevelGroundFloors; }
	// Off, no floor is answered from the one kept as the ground's (tests compare both answers); how many
	// were, nothing else within reach of the checks.
	static bool bAnswerFloorFromGroundAlone;
	uint64 GetNumGroundAloneFloors() const { return NumGroundAloneFloors; }
	// Off, the drop onto level ground is worked out anew for every floor answered from it (tests compare
	// both answers); how many floors took the last one's again.
	static bool bKeepLevelDrop;
	uint64 GetNumKeptLevelDrops() const { return NumKeptLevelDrops; }

	// Server: a move a client sent for this character (ACharacter::ServerMovePacked). The server alone
	// moves characters, so the base applies nothing.
	virtual void ServerMove_HandleMoveData(const FCharacterNetworkMoveData& MoveData);

protected:
	// One frame of movement (server only).
	virtual void PerformMovement(float DeltaTime);
	void StartNewPhysics(float DeltaTime, int32 Iterations);
	virtual void PhysWalking(float DeltaTime, int32 Iterations);
	virtual void PhysFalling(float DeltaTime, int32 Iterations);
	virtual void PhysFlying(float DeltaTime, int32 Iterations);
	void MoveAlongFloor(const FVector& InVelocity, float DeltaSeconds, FStepDownResult* OutStepDownResult);
	bool IsValidLandingSpot(const FVector& CapsuleLocation, const FHitResult& Hit) const;
	void ProcessLanded(const FHitResult& Hit, float RemainingTime, int32 Iterations);
	virtual void OnMovementModeChanged(EMovementMode /*PreviousMovementMode*/, uint8 /*PreviousCustomMode*/) {}

	// Velocity toward the acceleration or the path's request, with friction and braking.
	void CalcVelocity(float DeltaTime, float Friction, bool bFluid, float BrakingDeceleration);
	// TurnShare: how much of a change of direction this step lets through (friction times the step, at most 1).
	bool ApplyRequestedMove(float DeltaTime, float MaxAccel, float MaxSpeed, double TurnShare, FVector& OutAcceleration, float& OutRequestedSpeed);
	void ApplyVelocityBraking(float DeltaTime, float Friction, float BrakingDeceleration);

	// Turning, after the move. ComputeOrientToMovementRotation gives the rotation to turn toward; the
	// turn itself goes at most GetDeltaRotation per frame.
	virtual void PhysicsRotation(float DeltaTime);
	virtual FRotator ComputeOrientToMovementRotation(const FRotator& CurrentRotation, float DeltaTime) const;
	FRotator GetDeltaRotation(float DeltaTime) const;

	float GetSimulationTimeStep(float RemainingTime, int32 Iterations) const;
	void GetCapsuleSize(float& OutRadius, float& OutHalfHeight) const;
	bool IsWithinEdgeTolerance(const FVector& CapsuleLocation, const FVector& TestImpactPoint, float CapsuleRadius) const;

	FVector Acceleration = FVector::ZeroVector;
	bool bForceNextFloorCheck = true;
	// Where this component left the capsule; a capsule found elsewhere was moved from outside (a
	// teleport) and looks for its floor again.
	FVector LastUpdateLocation = FVector::ZeroVector;

private:
	// What the sweeps of one floor check read of the character, looked up once for all of them (and
	// once for a walking step's floor check and the neighbourhood kept for it).
	struct FFloorCheck
	{
		const UPrimitiveComponent* Primitive = nullptr;
		UCollisionScene* Scene = nullptr;
		float Radius = 0.f;
		float HalfHeight = 0.f;
		bool bCapsule = false;
	};
	FFloorCheck MakeFloorCheck() const;
	// The scaled size of the unattached capsule last read for a floor check: every walking step reads it,
	// and reading it anew asks for the capsule's shape scale.
	mutable FKeptCapsule KeptCapsule;
	void FindFloorWith(const FFloorCheck& Check, const FVector& CapsuleLocation, FFindFloorResult& OutFloorResult, bool bCanUseCachedLocation,
		const FHitResult* DownwardSweepResult) const;
	// Has the collision scene keep the bodies a walking step of Travel from Location can meet, for its
	// move, floor checks and overlap update to share one gather (a capsule's steps).
	void KeepNeighbourhoodForStep(const FFloorCheck& Check, const FVector& Location, double Travel) const;
	// After a move over level terrain: the floor ComputeFloorDist's first sweep would find there, worked out
	// from the ground's height once the scene shows nothing else under the capsule; false where that cannot
	// be shown, for the sweeps to answer (they fill the whole result).
	bool FindFloorOnLevelGround(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance, FFindFloorResult& OutFloorResult) const;
	// Whether the terrain under the square of half side Radius around Location stands level, wholly on the
	// field (OutLevel: its height in the world).
	// In line at the floor check: nearly every step stays on the rectangle kept from the one before.
	// KeptLandscape: the kept rectangle's terrain, as the caller read it.
	[[gnu::always_inline]] inline bool IsLevelUnder(const ALandscape& Landscape, const ALandscape* KeptLandscape, const FVector& Location, double Radius, double& OutLevel) const;
	// The same for the square MinX..MaxX by MinY..MaxY, read from the field (and kept for the steps after).
	bool ReadLevelUnder(const ALandscape& Landscape, double MinX, double MinY, double MaxX, double MaxY, double& OutLevel) const;
	// A rectangle of the field found level last time, for the steps after it: a walk over level ground
	// reads the field's heights again only as it leaves the rectangle.
	struct FLevelGround
	{
		TWeakObjectPtr<const ALandscape> Landscape;
		uint32 FieldChanges = 0;
		double MinX = 0.0, MinY = 0.0, MaxX = -1.0, MaxY = -1.0;
		double Level = 0.0;
	};
	mutable FLevelGround LevelGround;
	// The first floor sweep's drop onto a level, as FindFloorOnLevelGround last worked it out: what it
	// met there and how far, the same for every capsule alike at that height over that level, wherever
	// it stands (a walk over level ground keeps its height step after step).
	struct FLevelDrop
	{
		bool bValid = false;
		// What it was worked out for.
		struct FFor
		{
			double StartZ = 0.0;
			double Level = 0.0;
			float Radius = 0.f;
			float HalfHeight = 0.f;
			float SweepDistance = 0.f;
			float WalkableFloorZ = 0.f;
		} For;
		// The sweep (its length and its shortened capsule's half height, as asked and as made) and its contact.
		float TraceDistance = 0.f;
		float ShapeHalfHeight = 0.f;
		double ProofHalfHeight = 0.0;
		double Time = 0.0;
		float HitTime = 0.f;
		float Distance = 0.f;
		float SweepResult = 0.f;
		// How far down from the capsule the proof that nothing else lies under it reaches.
		double ProofDrop = 0.0;
	};
	mutable FLevelDrop LevelDrop;
	mutable uint64 NumKeptLevelDrops = 0;
	// The drop from the height For.StartZ onto For.Level of a capsule of that size reaching its sweep distance
	// (it depends on nothing else); false where it does not land on a walkable floor within reach.
	bool WorkOutLevelDrop(const FLevelDrop::FFor& For, FLevelDrop& OutDrop) const;
	mutable uint64 NumLevelGroundFloors = 0;
	mutable uint64 NumGroundAloneFloors = 0;
	bool FloorSweep(const FFloorCheck& Check, FHitResult& OutHit, const FVector& Start, const FVector& End, float Radius, float HalfHeight) const;
	void ComputeFloorDist(const FFloorCheck& Check, const FVector& CapsuleLocation, float LineDistance, float SweepDistance,
		FFindFloorResult& OutFloorResult, float SweepRadius, const FHitResult* DownwardSweepResult) const;

	// The floor last found for a capsule standing still, with what it depended on: reused while the
	// capsule stays put and the collision scene's footprint of the space the floor checks search is
	// unchanged (UCollisionScene::ComputeQueryFootprint), so that a standing unit does not sweep for
	// its floor every frame and still notices a floor that moved, vanished or stopped blocking.
	// Where the floor is the one the ground alone gives there (found where the checks could meet nothing
	// else, IsOverGroundAlone, or worked out from the level ground), the footprint is left out: the floor
	// holds while the checks can still meet nothing else and the ground (its terrain revision) and how
	// the checks answer it are the same (AnswerFromGroundFloor, for any floor check there).
	struct FStandingFloor
	{
		bool bValid = false;
		bool bGroundAlone = false;
		bool bFootprint = false;
		// Worked out from the level ground after its proof looked at the bodies (FindFloorOnLevelGround):
		// that proof's drop, straight down from Location to ProofEndZ as a capsule of the floor's radius
		// and ProofHalfHeight.
		bool bFromLevelGround = false;
		double ProofEndZ = 0.0;
		double ProofHalfHeight = 0.0;
		ECollisionResponse ToGround = ECR_Ignore;
		FVector Location = FVector::ZeroVector;
		float Radius = 0.f;
		float HalfHeight = 0.f;
		float SweepDistance = 0.f;
		float WalkableFloorZ = 0.f;
		uint64 GroundRevision = 0;
		FFindFloorResult Floor;
		TArray<uint64> Footprint;
	};
	// Whether the floor checks at CapsuleLocation can meet no body at all in Region, only the ground
	// (UCollisionScene::IsUprightAxisClearOfBodies): they ignore the character's own actor alone. OutToGround:
	// how they answer the ground.
	bool IsOverGroundAlone(const FFloorCheck& Check, const FBox& Region, const FVector& CapsuleLocation, ECollisionResponse& OutToGround) const;
	// The space every floor check at CapsuleLocation searches.
	static FBox FloorCheckRegion(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance);
	// Whether the kept floor was found for a check at CapsuleLocation with this capsule, reach and slope.
	bool IsStandingFloorFor(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance) const;
	// Keeps Floor as the one found there (the caller says what it depended on).
	void KeepStandingFloor(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance, const FFindFloorResult& Floor) const;
	// The kept floor, where it is the ground's alone and still is (see FStandingFloor).
	bool AnswerFromGroundFloor(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance, FFindFloorResult& OutFloorResult) const;
	// The kept floor worked out from the level ground, where FindFloorOnLevelGround would work out the same
	// again now: all it reads holds as then, and its proof would pass (the terrain unchanged, the bodies
	// about the drop clear of it).
	bool AnswerFromKeptLevelGround(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance, FFindFloorResult& OutFloorResult) const;
	mutable FStandingFloor StandingFloor;
	mutable TArray<uint64> ScratchFloorFootprint;
	// The floor a walking step's step up found on the way, read by that same step: kept here with only
	// its flag reset by each step, so that the many steps that never step up do not each build a floor
	// record. A step that hands over to another mode's physics (which may walk again) reads it no more.
	FStepDownResult StepDown;

	float WalkableFloorAngle = 44.765f;
	float WalkableFloorZ = 0.71f;
	// A mode chosen before BeginPlay (DisableMovement in a constructor) is kept.
	bool bMovementModeChosen = false;

public:
	// The updated component's world rotation, as its GetComponentRotation gives it (zero without one),
	// worked out again only when its quaternion differs bit for bit from the one it came from (or, for a
	// component following no parent's rotation, its relative rotator from the one it was read for): most
	// frames a unit does not turn, and the rotator costs three arc tangents.
	const FRotator& GetUpdatedRotation() const;

private:
	// The same for the updated component already looked up, and normalized (the same cache).
	const FRotator& GetRotationOf(const USceneComponent& Updated) const;
	const FRotator& GetNormalizedRotationOf(const USceneComponent& Updated) const;
	mutable FQuat UpdatedRotationQuat;
	mutable FRotator UpdatedRotation;
	// The same normalized, as the turn starts from, and whether a turn toward its own yaw leaves it as it
	// is (it is upright within the turn's tolerance).
	mutable FRotator UpdatedRotationNormalized;
	mutable bool bUpdatedRotationKeptAsIs = false;
	mutable bool bUpdatedRotationKnown = false;
	// The relative rotator the rotation was last read for, where the component followed no parent's
	// rotation (and the flag is set).
	mutable FRotator UpdatedRotationRelative;
	mutable bool bUpdatedRotationFromRelative = false;
};
