#pragma once
// The component that moves a pawn: the scene component it moves (the pawn's root unless set), the
// velocity, the moves asked for by path following and by input, and the building blocks every kind of
// movement uses: a safe move that sweeps and steps out of what it starts inside, sliding along what
// blocks it, and an impact hook. How a pawn moves each frame is the subclass's business.
#include "Engine/Core/Math.h"
#include "Engine/World/ActorComponent.h"
#include "Engine/World/EngineTypes.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/SceneComponent.h"

#include <memory>

class APawn;
struct FHitResult;

class UPawnMovementComponent : public UActorComponent
{
	VORN_CLASS(UPawnMovementComponent, UActorComponent)

public:
	UPawnMovementComponent();

	// Units per second, in world space.
	FVector Velocity = FVector::ZeroVector;
	// Path following sends accelerations (RequestPathMove) instead of velocities (RequestDirectMove).
	bool bUseAccelerationForPaths = false;
	// Whether a walk's moves may be answered from the contacts they were last blocked by (see the kept
	// contacts below); off, every move sweeps (tests compare both ways).
	bool bKeepBlockingContacts = true;
	// Whether a kept round body that has moved is told to stop a move from across the ground (see
	// AnswerRoundContactAcrossTheGround) rather than by sweeping it; off, it is swept (tests compare both).
	static bool bAnswerRoundContactsAcrossTheGround;
	// How many moves kept contacts have answered in all.
	uint64 GetNumKeptContactAnswers() const { return NumKeptContactAnswers; }

	// In line: the move, the turn and path following ask for it several times a frame. The weak handle
	// reads null once the owner it was cast from is gone, so a new owner is cast again even where it
	// takes the old one's place in memory. No owner is answered first: the handle of an owner that has
	// gone reads null too, and would hand back its pawn.
	APawn* GetPawnOwner() const
	{
		AActor* Owner = GetOwner();
		if (!Owner) return nullptr;
		return PawnOwnerOf.Get() == Owner ? PawnOwner : CastPawnOwner(Owner);
	}
	// Both in line: every step of a move asks for them.
	USceneComponent* GetUpdatedComponent() const { return UpdatedComponent.Get(); }
	// The updated component when it is a primitive (it can sweep), else null.
	UPrimitiveComponent* GetUpdatedPrimitive() const { return UpdatedPrimitive.Get(); }
	void SetUpdatedComponent(USceneComponent* NewUpdatedComponent);

	// The speed the current mode allows; 0 for a component that cannot move.
	virtual float GetMaxSpeed() const { return 0.f; }
	virtual bool IsMovingOnGround() const { return false; }
	virtual bool IsFalling() const { return false; }
	virtual bool IsFlying() const { return false; }
	virtual void StopMovementImmediately() { Velocity = FVector::ZeroVector; }
	// World gravity along Z (units per second squared).
	virtual float GetGravityZ() const { return -980.f; }

	// Path following. A velocity to move at this frame (scaled to the maximum speed when bForceMaxSpeed),
	// or an input to accelerate along; both are asked again every frame while a path is followed.
	virtual void RequestDirectMove(const FVector& MoveVelocity, bool bForceMaxSpeed);
	virtual void RequestPathMove(const FVector& MoveInput);
	virtual void StopActiveMovement();
	bool UseAccelerationForPathFollowing() const { return bUseAccelerationForPaths; }
	bool HasRequestedVelocity() const { return bHasRequestedVelocity; }
	const FVector& GetRequestedVelocity() const { return RequestedVelocity; }

	// Input: accumulated during the frame, consumed by the movement step.
	void AddInputVector(const FVector& WorldVector, bool bForce = false);
	FVector GetPendingInputVector() const { return PendingInput; }
	FVector ConsumeInputVector();

	// Moves the updated component (sweeping with bSweep); false when it could not move at all. In line, as
	// the safe move below: every step of a walk makes one or more (the moves, the slides, the turn), and
	// the calls around the primitive's own move cost more than their few tests.
	bool MoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit = nullptr,
		ETeleportType Teleport = ETeleportType::None)
	{
		// A primitive's move fills the hit itself.
		if (UPrimitiveComponent* Primitive = UpdatedPrimitive.Get()) return Primitive->MoveComponent(Delta, NewRotation, bSweep, OutHit, Teleport);
		return MoveUpdatedNonPrimitive(Delta, NewRotation, OutHit);
	}
	bool MoveUpdatedComponent(const FVector& Delta, const FRotator& NewRotation, bool bSweep, FHitResult* OutHit = nullptr,
		ETeleportType Teleport = ETeleportType::None)
	{
		return MoveUpdatedComponent(Delta, NewRotation.Quaternion(), bSweep, OutHit, Teleport);
	}
	// The same, but a move that starts inside something is first pushed out of it and tried again.
	bool SafeMoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult& OutHit,
		ETeleportType Teleport = ETeleportType::None)
	{
		const bool bKept = bAnswerFromKeptContacts && bSweep;
		if (bKept && KeptContacts && KeptContacts->Num > 0 && AnswerFromKeptContact(Delta, NewRotation, OutHit)) return false;
		const bool bMoved = MoveUpdatedComponent(Delta, NewRotation, bSweep, &OutHit, Teleport);
		if (OutHit.bStartPenetrating) return MoveOutOfPenetrationAndAgain(bMoved, Delta, NewRotation, bSweep, OutHit, Teleport);
		// A unit that moved keeps its contacts: the bodies stay near, and are swept alone while they are.
		if (bKept && !bMoved) KeepContact(OutHit);
		return bMoved;
	}
	bool SafeMoveUpdatedComponent(const FVector& Delta, const FRotator& NewRotation, bool bSweep, FHitResult& OutHit,
		ETeleportType Teleport = ETeleportType::None)
	{
		return SafeMoveUpdatedComponent(Delta, NewRotation.Quaternion(), bSweep, OutHit, Teleport);
	}
	// The way out of a hit that started inside something (zero for other hits).
	virtual FVector GetPenetrationAdjustment(const FHitResult& Hit) const;
	// Moves out of a start in penetration; true when it moved.
	virtual bool ResolvePenetration(const FVector& ProposedAdjustment, const FHitResult& Hit, const FQuat& NewRotation);
	// Moves along the surface hit for the rest of the move (Time of Delta); returns the share of the move
	// that was made.
	virtual float SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal, FHitResult& Hit, bool bHandleImpact = false);
	virtual FVector ComputeSlideVector(const FVector& Delta, float Time, const FVector& Normal, const FHitResult& Hit) const;
	// A slide that met a second surface: the direction along both.
	virtual void TwoWallAdjust(FVector& Delta, const FHitResult& Hit, const FVector& OldHitNormal) const;
	// Called for every blocking hit of a move.
	virtual void HandleImpact(const FHitResult& Hit, float TimeSlice = 0.f, const FVector& MoveDelta = FVector::ZeroVector);
	// The blocking overlap test a move makes at a candidate spot.
	bool IsEncroachedAt(const FVector& Location, const FQuat& Rotation) const;

	void OnRegister() override;

protected:
	// A component's world location. An unattached component's is its relative location, read without
	// building its whole world transform (whose rotation costs a sine and cosine per axis). In line: a
	// walking step asks it several times.
	static FVector GetWorldLocationOf(const USceneComponent& Component)
	{
		return Component.GetAttachParent() ? Component.GetComponentLocation() : Component.GetRelativeLocation();
	}
	// Where the moved component lies, for cache hints only (possibly stale, never read through).
	const void* PeekUpdatedComponentForPrefetch() const { return UpdatedComponent.PeekForPrefetch(); }

	// Movement happens only where the world has authority over the pawn; replication moves the copies.
	bool CanMoveOnThisMachine() const;
	// Keeps a requested velocity already checked to be a number (RequestDirectMove checks, then keeps).
	void TakeRequestedMove(const FVector& MoveVelocity, bool bForceMaxSpeed);
	void ClearRequestedMove();

	FVector RequestedVelocity = FVector::ZeroVector;
	bool bHasRequestedVelocity = false;
	bool bRequestedMoveWithMaxSpeed = false;
	// Set by moves that teleport the component (the velocity is not derived from such a move).
	bool bJustTeleported = false;

	// Kept contacts. A unit pressed into a crowd tries, frame after frame, to move into a neighbour it
	// already touches, and each such move sweeps every body near it only to be blocked without moving
	// (then slides, and is often blocked at once again). While the safe moves are told to answer from
	// kept contacts, a move blocked at once by a body is remembered with that hit, and a later move
	// heading into that body, which still blocks, is answered without sweeping the others:
	// - from the very same spot, the body standing where it stood and turned as it was, with the
	//   remembered hit. The real sweep from there would be blocked within the pull-back distance a
	//   blocked move keeps (a tenth of a unit) or, heading along the body, would glide on, which the
	//   slide along the remembered hit then does;
	// - else, while the body is round and upright and stands within a unit of touching (both have moved
	//   a little, as a crowd does), by sweeping that body alone where the move's path can meet it within
	//   that tenth of a unit: when it stops the move at once, so would the sweep of everything, which can
	//   only meet something sooner, and a move that does not move meets nothing. Only the body that stops
	//   it may differ (another met within the same tenth of a unit), and with it the slide that follows,
	//   which sweeps as ever. Where both stand upright with their cores level with each other, that sweep
	//   is told across the ground instead (AnswerRoundContactAcrossTheGround).
	// Either answer leaves the unit where it stands: it never moves it into anything, and differs from
	// the sweep's by no more than closing that small gap. After MaxKeptContactAnswers answers from one
	// contact (some two seconds of a unit held in place at 30 frames a second) a real sweep looks again,
	// for whatever else could change unseen: a body the unit has come to stand inside, whose way out only
	// the real sweep gives. That is seldom, as other bodies reach a held unit by sweeps of their own,
	// which stop short of it, and the crowd's steering keeps units apart.
	static constexpr int32 MaxKeptContactAnswers = 64;
	bool bAnswerFromKeptContacts = false;
	// Moves made in its scope answer from kept contacts (a walk's moves along the floor and their slides).
	class FScopedKeptContacts
	{
	public:
		explicit FScopedKeptContacts(UPawnMovementComponent& InMovement) : Movement(InMovement) { Movement.bAnswerFromKeptContacts = Movement.bKeepBlockingContacts; }
		~FScopedKeptContacts() { Movement.bAnswerFromKeptContacts = false; }
		FScopedKeptContacts(const FScopedKeptContacts&) = delete;
		FScopedKeptContacts& operator=(const FScopedKeptContacts&) = delete;

	private:
		UPawnMovementComponent& Movement;
	};

private:
	TWeakObjectPtr<USceneComponent> UpdatedComponent;
	// The same component when it is a primitive (null otherwise), set with it: every move and floor
	// check asks for it, and need not cast again.
	TWeakObjectPtr<UPrimitiveComponent> UpdatedPrimitive;
	FVector PendingInput = FVector::ZeroVector;
	// The owner as a pawn (null when it is none), kept for the owner it was cast from: the move, the turn
	// and path following ask for the pawn several times a frame, and the owner seldom changes.
	mutable TWeakObjectPtr<AActor> PawnOwnerOf;
	mutable APawn* PawnOwner = nullptr;
	APawn* CastPawnOwner(AActor* Owner) const;
	// The moves' seldom ways, out of line: a component that is no primitive, and a safe move that started
	// inside something (bMoved is what the first try gave).
	bool MoveUpdatedNonPrimitive(const FVector& Delta, const FQuat& NewRotation, FHitResult* OutHit);
	bool MoveOutOfPenetrationAndAgain(bool bMoved, const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult& OutHit, ETeleportType Teleport);

	// The bodies moves were last blocked by at once, each with its hit (swept from the hit's trace start),
	// where the body stood and how it was turned; made for the first such block (most units never meet
	// one, and their movement stays small for the tick's fetch hints).
	struct FKeptContacts
	{
		struct FContact
		{
			FHitResult Hit;
			FVector BodyLocation = FVector::ZeroVector;
			FQuat BodyRotation = FQuat::Identity;
			// The radii of the unit and a round upright body together; zero for a body that is not one.
			double Radii = 0.0;
			// Answers since a real sweep was blocked by it.
			int32 Answers = 0;
		};
		static constexpr int32 MaxContacts = 2;
		FContact Contacts[MaxContacts];
		int32 Num = 0;
		// Where the next contact kept replaces one (the oldest) once all are taken.
		int32 Next = 0;
		void Forget(int32 Index)
		{
			Contacts[Index] = Contacts[--Num];
			Next = 0;
		}
	};
	std::unique_ptr<FKeptContacts> KeptContacts;
	uint64 NumKeptContactAnswers = 0;
	// True with OutHit filled when a kept contact answers the move.
	bool AnswerFromKeptContact(const FVector& Delta, const FQuat& NewRotation, FHitResult& OutHit);
	// True with OutHit filled when a kept round body found near the move's path stops it at once, as told
	// across the ground without sweeping the two; false when only the sweep can tell.
	bool AnswerRoundContactAcrossTheGround(const UPrimitiveComponent& Body, const FVector& Start, const FVector& BodyLocation, const FVector& Delta,
		double Radii, double MeetTime, FHitResult& OutHit) const;
	// Learns from a swept move that did not move: a block at once by a body is kept.
	void KeepContact(const FHitResult& Hit);
};
