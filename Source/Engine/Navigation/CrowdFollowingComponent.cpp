/*
 * Couples one pawn's path following to the world's crowd simulation. The steering choices live in
 * one settings struct; the setters write it, and the crowd reads it back together with the pawn's
 * shape, speed and masks. Registration follows the simulation state and the pawn, and a new path
 * is handed to the crowd only while the agent is registered and moving. The crowd's tick then
 * returns a velocity, which goes on to the movement component. Whenever crowd steering does not
 * apply, the base class follows the path itself.
 */
#include "Engine/Navigation/CrowdFollowingComponent.h"

#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Navigation/CrowdManager.h"
#include "Engine/Navigation/NavigationPath.h"

VORN_IMPLEMENT_CLASS(UCrowdFollowingComponent)

namespace
{
	template <class T> concept HasAvoidanceMasks = requires(const T& Movement) {
		Movement.GetAvoidanceGroupMask();
		Movement.GetGroupsToIgnoreMask();
	};

	// Movement components that keep avoidance masks of their own are the source of truth for them.
	template <class T> bool ReadMovementMasks(const T* Movement, int32& OutGroup, int32& OutIgnore)
	{
		// The branch not taken is discarded at compile time, so a movement class without the two
		// mask getters still compiles and the function reports false.
		if constexpr (HasAvoidanceMasks<T>)
		{
			// On false both outputs stay untouched, so callers fill them with the component's own
			// masks beforehand.
			if (!Movement) return false;
			OutGroup = static_cast<int32>(Movement->GetAvoidanceGroupMask());
			OutIgnore = static_cast<int32>(Movement->GetGroupsToIgnoreMask());
			return true;
		}
		else
			return false;
	}

	UCrowdManager* CrowdManagerOf(const UObject* Object)
	{
		return Object ? UCrowdManager::GetCurrent(Object->GetWorld()) : nullptr;
	}
}

UCrowdFollowingComponent::UCrowdFollowingComponent() = default;

// Safe to repeat: registering a known agent or unregistering an unknown one does nothing.
// ObstacleOnly stays registered, because other agents can only avoid what the crowd holds.
void UCrowdFollowingComponent::RefreshRegistration() const
{
	UCrowdManager* Crowd = CrowdManagerOf(this);
	if (!Crowd) return;
	auto* Self = const_cast<UCrowdFollowingComponent*>(this);
	if (Steering.State == ECrowdSimulationState::Disabled || !GetPawn() || IsBeingDestroyed())
		Crowd->UnregisterAgent(Self);
	else
		Crowd->RegisterAgent(Self);
}

// A first registration already sends the settings; for an agent registered earlier, the second
// call is the one that does. Without a registration it does nothing.
void UCrowdFollowingComponent::UpdateCrowdAgentParams() const
{
	RefreshRegistration();
	if (UCrowdManager* Crowd = CrowdManagerOf(this)) Crowd->UpdateAgentParams(this);
}

bool UCrowdFollowingComponent::IsCrowdAgentRegistered() const
{
	return CrowdAgent != nullptr;
}

void UCrowdFollowingComponent::SetCrowdSimulationState(ECrowdSimulationState NewState)
{
	if (NewState == Steering.State) return;
	SetSteering(&FCrowdAgentSettings::State, NewState);
	// Registration must be settled before OnNewPath, which tests it. Going from Disabled to
	// Enabled in mid-move, the agent joins here and then receives its path; in the reverse order
	// its move target would be cleared instead.
	UpdateCrowdAgentParams();
	// A move under way switches between crowd steering and plain following.
	if (GetStatus() != EPathFollowingStatus::Idle) OnNewPath();
}

// With bUpdateAgent false the choice is still stored and counted, so the crowd's next tick notices
// the changed count and applies it. Passing false merely saves repeated updates when several
// choices are set in a row. The setters below work alike.
void UCrowdFollowingComponent::SetCrowdAvoidanceQuality(ECrowdAvoidanceQuality::Type Quality, bool bUpdateAgent)
{
	SetSteering(&FCrowdAgentSettings::AvoidanceQuality, Quality);
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

void UCrowdFollowingComponent::SetCrowdSeparation(bool bEnable, bool bUpdateAgent)
{
	SetSteering(&FCrowdAgentSettings::bSeparation, bEnable);
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

void UCrowdFollowingComponent::SetCrowdSeparationWeight(float Weight, bool bUpdateAgent)
{
	// Negative weights become 0, and at 0 the crowd skips separation even when it is enabled.
	SetSteering(&FCrowdAgentSettings::SeparationWeight, std::max(Weight, 0.f));
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

void UCrowdFollowingComponent::SetCrowdAvoidanceRangeMultiplier(float Multiplier, bool bUpdateAgent)
{
	// Zero does not blind the agent: the crowd keeps a query range of at least two radii. With
	// radius 34, a multiplier of 1 gives 408 and a multiplier of 0 gives 68.
	SetSteering(&FCrowdAgentSettings::AvoidanceRangeMultiplier, std::max(Multiplier, 0.f));
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

void UCrowdFollowingComponent::SetCrowdObstacleAvoidance(bool bEnable, bool bUpdateAgent)
{
	SetSteering(&FCrowdAgentSettings::bObstacleAvoidance, bEnable);
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

void UCrowdFollowingComponent::SetCrowdAnticipateTurns(bool bEnable, bool bUpdateAgent)
{
	SetSteering(&FCrowdAgentSettings::bAnticipateTurns, bEnable);
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

void UCrowdFollowingComponent::SetCrowdOptimizeVisibility(bool bEnable, bool bUpdateAgent)
{
	SetSteering(&FCrowdAgentSettings::bOptimizeVisibility, bEnable);
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

void UCrowdFollowingComponent::SetCrowdOptimizeTopology(bool bEnable, bool bUpdateAgent)
{
	SetSteering(&FCrowdAgentSettings::bOptimizeTopology, bEnable);
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

void UCrowdFollowingComponent::SetAvoidanceGroup(int32 GroupMask, bool bUpdateAgent)
{
	SetSteering(&FCrowdAgentSettings::AvoidanceGroup, GroupMask);
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

// Agents whose group shares a bit with this mask are left out of the neighbour search. A mask of 6
// skips groups 2 and 4 but still avoids group 1.
void UCrowdFollowingComponent::SetGroupsToIgnore(int32 GroupMask, bool bUpdateAgent)
{
	SetSteering(&FCrowdAgentSettings::GroupsToIgnore, GroupMask);
	if (bUpdateAgent) UpdateCrowdAgentParams();
}

int32 UCrowdFollowingComponent::GetAvoidanceGroup() const
{
	int32 Group = Steering.AvoidanceGroup, Ignore = Steering.GroupsToIgnore;
	ReadMovementMasks(Cast<UCharacterMovementComponent>(GetMovementComponent()), Group, Ignore);
	return Group;
}

int32 UCrowdFollowingComponent::GetGroupsToIgnore() const
{
	int32 Group = Steering.AvoidanceGroup, Ignore = Steering.GroupsToIgnore;
	ReadMovementMasks(Cast<UCharacterMovementComponent>(GetMovementComponent()), Group, Ignore);
	return Ignore;
}

FCrowdAgentSettings UCrowdFollowingComponent::GetCrowdAgentSettings() const
{
	return MakeCrowdAgentSettings(ReadCrowdAgentState());
}

FCrowdAgentState UCrowdFollowingComponent::ReadCrowdAgentState() const
{
	// The movement component, the pawn that owns it and the pawn's shape are each looked up once: the
	// pawn is the movement component's owner, as GetPawn finds it. The velocity is the one of the
	// movement the crowd steers, read from it in place: the pawn's own answer would search its
	// components for its first movement, which is this one (the controller hands the follower the
	// pawn's movement at possession).
	FCrowdAgentState State;
	State.SteeringChanges = SteeringChanges;
	State.MaxSpeed = Steering.MaxSpeed;
	State.MaxAcceleration = Steering.MaxAcceleration;
	State.AvoidanceGroup = Steering.AvoidanceGroup;
	State.GroupsToIgnore = Steering.GroupsToIgnore;
	float Radius = 0.f, HalfHeight = 0.f;
	const UPawnMovementComponent* Movement = GetMovementComponent();
	if (const APawn* Pawn = Movement ? Movement->GetPawnOwner() : nullptr)
	{
		Pawn->GetSimpleCollisionCylinder(Radius, HalfHeight);
		// The actor location is taken as the middle of the collision cylinder, so a half height of
		// 88 puts the feet 88 below it.
		State.FeetLocation = Pawn->GetActorLocation() - FVector(0, 0, HalfHeight);
		State.Velocity = Movement->Velocity;
	}
	// At least 1, also without a pawn: steering divides by twice the radius when slowing down near
	// the goal.
	State.Radius = std::max(Radius, 1.f);
	State.Height = std::max(HalfHeight * 2.f, 1.f);
	if (!Movement) return State;
	State.MaxSpeed = Movement->GetMaxSpeed();
	if (const UCharacterMovementComponent* Character = CharacterMovement)
	{
		// A limit of 0 would keep the crowd from ever changing the agent's velocity.
		State.MaxAcceleration = std::max(Character->MaxAcceleration, 1.f);
		ReadMovementMasks(Character, State.AvoidanceGroup, State.GroupsToIgnore);
	}
	return State;
}

FCrowdAgentSettings UCrowdFollowingComponent::MakeCrowdAgentSettings(const FCrowdAgentState& State) const
{
	// The copy carries the steering choices; the six values overwritten below are the ones
	// HoldsPawnValues compares. A further value taken from the pawn has to be added in both
	// places, or its changes go unnoticed.
	FCrowdAgentSettings Settings = Steering;
	Settings.Radius = State.Radius;
	Settings.Height = State.Height;
	Settings.MaxSpeed = State.MaxSpeed;
	Settings.MaxAcceleration = State.MaxAcceleration;
	Settings.AvoidanceGroup = State.AvoidanceGroup;
	Settings.GroupsToIgnore = State.GroupsToIgnore;
	return Settings;
}

bool UCrowdFollowingComponent::WantsCrowdSteering() const
{
	return Steering.State == ECrowdSimulationState::Enabled && GetPath() && !GetPath()->IsDirect();
}

bool UCrowdFollowingComponent::IsCrowdSteering() const
{
	return WantsCrowdSteering() && IsCrowdAgentRegistered();
}

void UCrowdFollowingComponent::SetMovementComponent(UPawnMovementComponent* MoveComp)
{
	// The base must hold the new movement component first, since the registration below depends on
	// the pawn found through it.
	Super::SetMovementComponent(MoveComp);
	CharacterMovement = Cast<UCharacterMovementComponent>(MoveComp);
	CrowdMoveDirection = FVector::ZeroVector;
	RefreshRegistration();
}

void UCrowdFollowingComponent::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	Super::EndPlay(EndPlayReason);
	// Unregisters directly, as RefreshRegistration could keep an enabled agent that still has its
	// pawn.
	if (UCrowdManager* Crowd = CrowdManagerOf(this)) Crowd->UnregisterAgent(this);
}

void UCrowdFollowingComponent::OnNewPath()
{
	UCrowdManager* Crowd = CrowdManagerOf(this);
	if (!Crowd) return;
	// In any other case the target is cleared, so the crowd stops steering this agent but keeps it
	// as something to avoid.
	if (IsCrowdSteering() && GetStatus() == EPathFollowingStatus::Moving)
		Crowd->SetAgentMovePath(this, *GetPath());
	else
		Crowd->ClearAgentMoveTarget(this);
}

void UCrowdFollowingComponent::OnMoveEnded()
{
	CrowdMoveDirection = FVector::ZeroVector;
	if (UCrowdManager* Crowd = CrowdManagerOf(this)) Crowd->ClearAgentMoveTarget(this);
}

void UCrowdFollowingComponent::FollowPathSegment(float DeltaTime)
{
	// Crowd steering delivers its velocity after the crowd step; plain moves follow the path here.
	if (!IsCrowdSteering())
	{
		Super::FollowPathSegment(DeltaTime);
		return;
	}
	// Follows a moving goal actor only on the last segment. The crowd ignores target shifts of
	// less than one unit in plan view.
	if (GetGoalPlace().Actor && IsOnLastSegment())
		if (UCrowdManager* Crowd = GetAgentCrowd()) Crowd->UpdateAgentMoveTarget(this, GetCurrentTargetLocation());
}

// While crowd steered, the radius is twice the agent's but at least 50: an agent radius of 34
// gives 68, one of 20 gives 50.
float UCrowdFollowingComponent::GetWaypointRadius() const
{
	// Avoidance takes the pawn off the straight line between points, so points are passed more loosely.
	if (IsCrowdSteering()) return std::max(GetAgentRadius() * 2.f, 50.f);
	return Super::GetWaypointRadius();
}

void UCrowdFollowingComponent::ApplyCrowdAgentVelocity(const FVector& NewVelocity, const FVector& /*DestPathCorner*/, bool /*bIsNearEndOfPath*/)
{
	// A velocity arriving after the move has ended or paused is dropped, so it cannot set the pawn
	// moving again.
	if (GetStatus() != EPathFollowingStatus::Moving && GetStatus() != EPathFollowingStatus::Waiting) return;
	if (!WantsCrowdSteering()) return;
	FVector Planar = NewVelocity;
	Planar.Z = 0;
	// A velocity near zero normalizes to a zero vector, which makes GetCurrentDirection fall back
	// to the base class's direction.
	CrowdMoveDirection = Planar.GetSafeNormal();
	RequestMovement(Planar, false);
}

FVector UCrowdFollowingComponent::GetCurrentDirection() const
{
	if (IsCrowdSteering() && !CrowdMoveDirection.IsNearlyZero()) return CrowdMoveDirection;
	return Super::GetCurrentDirection();
}
