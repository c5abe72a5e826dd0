#pragma once
// A path follower that steers through the world's crowd: its pawn is an agent of the crowd manager,
// which moves along the same polygon corridor as the path and swerves around other agents (local
// avoidance and separation) before the velocity reaches the movement component. Avoidance groups decide
// who swerves for whom: an agent ignores the agents whose group mask shares a bit with its own
// groups-to-ignore mask, while they may still avoid it.
#include "Engine/Navigation/CrowdManager.h"
#include "Engine/Navigation/PathFollowingComponent.h"

class UCharacterMovementComponent;

enum class ECrowdSimulationState : uint8
{
	// Steered by the crowd and avoided by other agents.
	Enabled,
	// Moves by plain path following; other agents still avoid it.
	ObstacleOnly,
	// Not part of the crowd at all.
	Disabled,
};

namespace ECrowdAvoidanceQuality
{
	enum Type : uint8
	{
		Low,
		Medium,
		Good,
		High,
	};
}

// What the crowd manager reads from an agent every frame; a change updates the agent at once.
struct FCrowdAgentSettings
{
	float Radius = 34.f;
	float Height = 176.f;
	float MaxSpeed = 600.f;
	float MaxAcceleration = 2048.f;
	ECrowdSimulationState State = ECrowdSimulationState::Enabled;
	ECrowdAvoidanceQuality::Type AvoidanceQuality = ECrowdAvoidanceQuality::Good;
	bool bSeparation = false;
	float SeparationWeight = 2.f;
	float AvoidanceRangeMultiplier = 1.f;
	bool bObstacleAvoidance = true;
	bool bAnticipateTurns = false;
	bool bOptimizeVisibility = true;
	bool bOptimizeTopology = true;
	int32 AvoidanceGroup = 1;
	int32 GroupsToIgnore = 0;

	bool operator==(const FCrowdAgentSettings& O) const = default;
};

// What the crowd reads of an agent every step: where the pawn's feet are and how fast it moves, the
// settings taken from the pawn and its movement (shape, speed, acceleration, masks), and how many times
// the component's own steering choices have changed. While that count stays, the steering choices
// compare equal to those last read, so a step compares these few values instead of every setting.
struct FCrowdAgentState
{
	FVector FeetLocation = FVector::ZeroVector;
	FVector Velocity = FVector::ZeroVector;
	float Radius = 1.f;
	float Height = 1.f;
	float MaxSpeed = 0.f;
	float MaxAcceleration = 0.f;
	int32 AvoidanceGroup = 0;
	int32 GroupsToIgnore = 0;
	uint32 SteeringChanges = 0;

	// Whether Settings hold this state's values of the pawn and its movement.
	bool HoldsPawnValues(const FCrowdAgentSettings& Settings) const
	{
		return Settings.Radius == Radius && Settings.Height == Height && Settings.MaxSpeed == MaxSpeed &&
			Settings.MaxAcceleration == MaxAcceleration && Settings.AvoidanceGroup == AvoidanceGroup && Settings.GroupsToIgnore == GroupsToIgnore;
	}
};

class UCrowdFollowingComponent : public UPathFollowingComponent
{
	VORN_CLASS(UCrowdFollowingComponent, UPathFollowingComponent)

public:
	UCrowdFollowingComponent();

	// Each setter updates the crowd agent at once unless told not to.
	void SetCrowdSimulationState(ECrowdSimulationState NewState);
	ECrowdSimulationState GetCrowdSimulationState() const { return Steering.State; }
	bool IsCrowdSimulationEnabled() const { return Steering.State == ECrowdSimulationState::Enabled; }
	void SetCrowdAvoidanceQuality(ECrowdAvoidanceQuality::Type Quality, bool bUpdateAgent = true);
	void SetCrowdSeparation(bool bEnable, bool bUpdateAgent = true);
	void SetCrowdSeparationWeight(float Weight, bool bUpdateAgent = true);
	// Scales how far around itself the agent looks for others to avoid.
	void SetCrowdAvoidanceRangeMultiplier(float Multiplier, bool bUpdateAgent = true);
	void SetCrowdObstacleAvoidance(bool bEnable, bool bUpdateAgent = true);
	void SetCrowdAnticipateTurns(bool bEnable, bool bUpdateAgent = true);
	void SetCrowdOptimizeVisibility(bool bEnable, bool bUpdateAgent = true);
	void SetCrowdOptimizeTopology(bool bEnable, bool bUpdateAgent = true);
	// Whether the pawn should face its velocity (read by the movement's owner; the crowd only steers).
	void SetCrowdRotateToVelocity(bool bEnable) { bRotateToVelocity = bEnable; }
	bool IsCrowdRotateToVelocity() const { return bRotateToVelocity; }

	// Avoidance masks (bits 1, 2, 4, 8, ...). The movement component's own masks win when it has them.
	void SetAvoidanceGroup(int32 GroupMask, bool bUpdateAgent = true);
	void SetGroupsToIgnore(int32 GroupMask, bool bUpdateAgent = true);
	int32 GetAvoidanceGroup() const;
	int32 GetGroupsToIgnore() const;

	// Sends the current settings (shape, speed, masks, steering options) to the crowd now.
	void UpdateCrowdAgentParams() const;
	FCrowdAgentSettings GetCrowdAgentSettings() const;
	// What the crowd reads each step, and the whole settings made of it with the steering choices.
	FCrowdAgentState ReadCrowdAgentState() const;
	FCrowdAgentSettings MakeCrowdAgentSettings(const FCrowdAgentState& State) const;
	bool IsCrowdAgentRegistered() const;

	// Called by the crowd manager after each crowd step with the agent's new velocity.
	virtual void ApplyCrowdAgentVelocity(const FVector& NewVelocity, const FVector& DestPathCorner, bool bIsNearEndOfPath);
	// The direction the crowd moves the agent in (plan view); zero when it stands.
	FVector GetCrowdAgentMoveDirection() const { return CrowdMoveDirection; }
	// Whether this move is steered by the crowd (enabled, registered, on a navigation path).
	bool IsCrowdSteering() const;
	// The same without asking the crowd about the registration (the crowd asks this of its own agents).
	bool WantsCrowdSteering() const;

	FVector GetCurrentDirection() const override;
	void SetMovementComponent(UPawnMovementComponent* MoveComp) override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;

protected:
	void FollowPathSegment(float DeltaTime) override;
	void OnNewPath() override;
	void OnMoveEnded() override;
	float GetWaypointRadius() const override;

private:
	void RefreshRegistration() const;
	// Every steering choice is written here, which counts the writes that change it (a value that is no
	// number always counts: it never compares equal).
	template <class T> void SetSteering(T FCrowdAgentSettings::*Field, T Value)
	{
		if (!(Steering.*Field == Value)) ++SteeringChanges;
		Steering.*Field = Value;
	}

	// The crowd this component is an agent of and its record there, set as the crowd takes and drops
	// it: the per-tick question whether this move is steered, and the crowd's calls of every frame, need
	// no look-up. The crowd reads the record only while this component is not being destroyed.
	friend class UCrowdManager;
	UCrowdManager* AgentCrowd = nullptr;
	UCrowdManager::FAgent* CrowdAgent = nullptr;
	// The crowd that has this component as an agent, or null.
	UCrowdManager* GetAgentCrowd() const { return CrowdAgent && !IsBeingDestroyed() ? AgentCrowd : nullptr; }
	// The steering choices of this agent; its shape and speed are read from the pawn when sent.
	FCrowdAgentSettings Steering;
	uint32 SteeringChanges = 0;
	// The movement component as a character's, cast once when it is set; read only while
	// GetMovementComponent answers, which is then the same object.
	const UCharacterMovementComponent* CharacterMovement = nullptr;
	bool bRotateToVelocity = true;
	FVector CrowdMoveDirection = FVector::ZeroVector;
};
