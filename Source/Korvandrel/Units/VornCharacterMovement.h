#pragma once
// The movement of every unit. Units are moved by the server alone (their AI controller's path
// following); this component refuses every move a client sends, turns a walking unit toward a smoothed
// direction of travel instead of every wiggle of its path, lets a commander walk through its own
// soldiers and creeps, and remembers what it last bumped into.
#include "Engine/Core/YawBand.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Object/WeakObjectPtr.h"

class AActor;
class APawn;
class AVornUnitBase;

class UVornCharacterMovement : public UCharacterMovementComponent
{
	VORN_CLASS(UVornCharacterMovement, UCharacterMovementComponent)

public:
	UVornCharacterMovement();

	// Radius within which a commander's allied soldiers and creeps give way, and how often the set of
	// them is refreshed.
	static constexpr float AllyYieldRadius = 450.f;
	static constexpr float AllyYieldInterval = 0.2f;

	// Seconds; time constant of the smoothed move direction.
	float DirectionSmoothingTime = 0.15f;
	// The smoothed direction must be at least this long before the unit turns by itself.
	float MinTurnSpeed = 50.f;
	// Yaw differences below this do not turn the unit.
	float TurnDeadbandDegrees = 6.f;
	// 0..1: weight of the path's direction against the velocity's direction.
	float PathDirectionBlend = 0.7f;
	// Low-pass filtered velocity (its length is the speed).
	FVector SmoothedMoveDirection = FVector::ZeroVector;
	// World time until which the component does not turn the unit (the unit turns itself to aim).
	float RotationLockUntil = -1.f;
	// Horizontal length of the path's requested velocity; 0 when there is none.
	float RequestedSpeed = 0.f;
	TWeakObjectPtr<AActor> LastImpactActor;
	float LastImpactTime = -10.f;
	// Allies that currently ignore collisions with this commander (and it with them).
	TArray<TWeakObjectPtr<APawn>> YieldingAllies;
	// Countdown to the next ally-yield refresh.
	float AllyYieldTimer = 0.f;

	// The actor bumped into at most Seconds ago, or none.
	AActor* GetRecentImpactActor(float Seconds) const;

	// Whether a client's move has been refused (and reported) in this run.
	static bool HasReportedClientMove();

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	void PrefetchForTick() const override;
	void HandleImpact(const FHitResult& Hit, float TimeSlice = 0.f, const FVector& MoveDelta = FVector::ZeroVector) override;

protected:
	FRotator ComputeOrientToMovementRotation(const FRotator& CurrentRotation, float DeltaTime) const override;
	void PhysicsRotation(float DeltaTime) override;

public:
	void ServerMove_HandleMoveData(const FCharacterNetworkMoveData& MoveData) override;

private:
	// The commander's yield step (the tick asks first whether its owner is a commander).
	void UpdateAllyYield(AVornUnitBase* Commander, float DeltaTime);
	float GetWorldNow() const;
	// The yaw the unit turns toward from CurrentYaw, or false (OutYaw untouched) where it keeps its
	// facing: the rule of ComputeOrientToMovementRotation, which the upright turn reads in line without
	// a rotator.
	bool FindTurnYaw(double CurrentYaw, double& OutYaw) const;

	// The smoothing's share of one frame, kept for the frame time and time constant it was worked out
	// for: frames of one length follow each other, and the exponential is the same each time.
	// In line: every unit asks each frame, and the answer is almost always the kept one.
	double SmoothingAlphaFor(float DeltaTime)
	{
		if (DeltaTime != SmoothingAlphaDeltaTime || DirectionSmoothingTime != SmoothingAlphaTimeConstant) [[unlikely]]
			WorkOutSmoothingAlpha(DeltaTime);
		return SmoothingAlpha;
	}
	void WorkOutSmoothingAlpha(float DeltaTime);
	float SmoothingAlphaDeltaTime = -1.f;
	float SmoothingAlphaTimeConstant = -1.f;
	double SmoothingAlpha = 0.0;
	// The facing and the dead band around it, for telling a direction inside the band cheaply.
	mutable FYawBand FacingBand;
};
