// A commander's right of way through its own troops: crowd avoidance groups that let the commander
// ignore its troops while they still avoid it, and troops in its path that step aside for a moment.
#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Navigation/CrowdFollowingComponent.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornStallStats.h"
#include "Korvandrel/Units/VornCharacterMovement.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	// (group mask, groups ignored) of a unit, or false for units the groups leave alone.
	bool GetAvoidanceMasks(const AVornUnitBase* Unit, bool bPriority, int32& OutGroup, int32& OutIgnore)
	{
		const bool bWest = Unit->GetTeam() == EVornTeam::West;
		if (!bWest && Unit->GetTeam() != EVornTeam::East) return false;
		// Groups are single bits: 1 for troops without priority, 2 for commanders, 4 for West
		// troops and 8 for East troops. With priority on, a West commander ignores 4 but still
		// avoids 8.
		const int32 SideGroup = bWest ? 4 : 8;
		switch (Unit->UnitKind)
		{
		case EVornUnitKind::SquadSoldier:
		case EVornUnitKind::LaneCreep:
			OutGroup = bPriority ? SideGroup : 1;
			// Troops ignore nobody in either mode, so they keep steering around the commander even
			// while it ignores them.
			OutIgnore = 0;
			return true;
		case EVornUnitKind::Commander:
			OutGroup = 2;
			OutIgnore = bPriority ? SideGroup : 0;
			return true;
		default:
			return false;
		}
	}
}

// Reads the setting at each call, so switching the priority takes effect at the next one.
// Unchanged masks return early and leave the crowd agent alone.
void UVornOrderComponent::ApplyAvoidanceGroups()
{
	const AVornUnitBase* Unit = GetUnit();
	int32 Group = 0;
	int32 Ignore = 0;
	if (!Unit || !GetAvoidanceMasks(Unit, UVornGameSettings::Get()->bCommanderMovePriority, Group, Ignore)) return;
	if (Group == AvoidanceGroup && Ignore == AvoidanceIgnoreGroups) return;
	SetAvoidanceGroups(*Unit, Group, Ignore);
}

void UVornOrderComponent::SetAvoidanceGroups(const AVornUnitBase& Unit, int32 Group, int32 Ignore)
{
	const AAIController* Controller = GetAIController();
	UCrowdFollowingComponent* Crowd = Controller ? Cast<UCrowdFollowingComponent>(Controller->GetPathFollowingComponent()) : nullptr;
	if (!Unit.GetCharacterMovement() || !Crowd) return;
	// The false arguments hold back the agent update, so both masks reach the crowd together in
	// the one call below.
	Crowd->SetAvoidanceGroup(Group, false);
	Crowd->SetGroupsToIgnore(Ignore, false);
	Crowd->UpdateCrowdAgentParams();
	// Remembered only after the crowd has them. If the crowd component is still missing, the early
	// return above leaves the old values and the next ApplyAvoidanceGroups tries again.
	AvoidanceGroup = Group;
	AvoidanceIgnoreGroups = Ignore;
	VORN_LOG(LogVorn, VeryVerbose, "%s: grupo de desvio %d, ignora %d", Unit.GetName().c_str(), Group, Ignore);
}

// Runs on the commander's component, but the moves it starts belong to the troops' own components.
// It looks along the walking direction for slow or standing allied troops inside a corridor and
// sends each one sideways.
void UVornOrderComponent::CheckPassage()
{
	AVornUnitBase* Commander = GetUnit();
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	if (!Commander || !Commander->IsCommander() || !Settings->bCommanderMovePriority || !Settings->bAlliesYieldToCommander) return;
	if (!IsMoving()) return;
	const float Now = WorldNow();
	if (Now < NextPassageCheckTime) return;
	NextPassageCheckTime = Now + 0.15f;

	const AAIController* Controller = GetAIController();
	const UPathFollowingComponent* PathFollowing = Controller ? Controller->GetPathFollowingComponent() : nullptr;
	FVector Direction = PathFollowing ? PathFollowing->GetCurrentDirection() : FVector::ZeroVector;
	Direction.Z = 0.0;
	// Without a usable path direction the actual velocity stands in. If that is zero too, there is
	// no line to clear.
	if (std::abs(Direction.X) <= 0.0001 && std::abs(Direction.Y) <= 0.0001) Direction = FVector(Commander->GetVelocity().X, Commander->GetVelocity().Y, 0.0);
	Direction = Direction.GetSafeNormal();
	if (Direction.IsNearlyZero() || !UNavigationSystemV1::GetCurrent(GetWorld())) return;
	// Positive Lateral values lie on this side: for a direction of (1, 0) it is (0, 1).
	const FVector Perpendicular(-Direction.Y, Direction.X, 0.0);

	const float OwnRadius = GetCapsuleRadius(Commander);
	const FVector Origin = Commander->GetActorLocation();
	for (AVornUnitBase* Troop : GatherUnits(GetWorld(), Origin, OwnRadius + 240.f))
	{
		if (!Commander->IsAlliedTroop(Troop)) continue;
		UVornOrderComponent* Orders = Troop->GetOrderComponent();
		if (!Orders || Orders->bGivingWay || Troop->IsInAttackWindup() || Troop->IsStunned() || Troop->IsRooted() || Troop->IsChanneling()) continue;
		if (Orders->GetCurrentOrderType() == EVornOrderType::Dig || Troop->GetVelocity().Size2D() > 120.0) continue;

		const FVector Offset(Troop->GetActorLocation().X - Origin.X, Troop->GetActorLocation().Y - Origin.Y, 0.0);
		const double Ahead = Offset.X * Direction.X + Offset.Y * Direction.Y;
		// Half the corridor's width: radii of 40 and 40 give 100. Only troops less than 100 off
		// the line and from 0 to 260 ahead are asked to move.
		const double Joint = GetCapsuleRadius(Troop) + OwnRadius + 20.0;
		if (Ahead < 0.0 || Ahead > Joint + 160.0) continue;
		const double Lateral = Offset.X * Perpendicular.X + Offset.Y * Perpendicular.Y;
		if (std::abs(Lateral) >= Joint) continue;
		// Troops right on the line pick a side by their index, so that neighbours split.
		const double Side = std::abs(Lateral) > 5.0 ? (Lateral > 0.0 ? 1.0 : -1.0) : (Troop->GetUniqueID() % 2 == 1 ? 1.0 : -1.0);
		// Aims 30 units past the corridor's edge. With a Joint of 100, a troop 30 off the line
		// steps 100 and ends 130 off it; one 90 off would need only 40, which is raised to 90.
		const double Step = std::clamp(Joint - std::abs(Lateral) + 30.0, 90.0, 220.0);
		FVector Spot;
		bool bFound = false;
		// The side the troop already leans to comes first. The other, which leads across the
		// commander's line, is used only when the first has no mesh nearby.
		for (const double Try : {Side, -Side})
		{
			const FVector Wanted = Troop->GetActorLocation() + Perpendicular * (Try * Step);
			if (ProjectToNavigation(Wanted, FVector(60.0, 60.0, 250.0), Spot))
			{
				// The projection lies on the floor, so the troop's own height is put back.
				Spot.Z = Wanted.Z;
				bFound = true;
				break;
			}
		}
		if (!bFound) continue;
		// Walking time plus 0.2 s: a step of 100 at speed 300 gives about 0.53 s. The floor of 150
		// on the speed keeps very slow troops from dividing by almost nothing.
		const float Seconds = std::clamp(static_cast<float>(Step) / std::max(Troop->GetMoveSpeed(), 150.f) + 0.2f, 0.3f, 1.f);
		Orders->StartGiveWay(Spot, Seconds);
		VornStallStats::CountPassage(IsOwnedByBot());
		VORN_LOG(LogVorn, VeryVerbose, "Passagem: %s da passagem a %s (%.0f para o lado, %.1f s)", Troop->GetName().c_str(), Commander->GetName().c_str(),
			Step, Seconds);
	}
}

// Interrupts the troop's walk and attack without touching its order. A second call during a
// give-way is refused, so the end time cannot be pushed back again and again.
void UVornOrderComponent::StartGiveWay(const FVector& Point, float Seconds)
{
	AVornUnitBase* Unit = GetUnit();
	if (!Unit || !GetOwnerHasAuthority() || Unit->bIsDead || Unit->IsInAttackWindup() || bGivingWay) return;
	if (Unit->IsAttacking()) Unit->ClearAttack();
	bGivingWay = true;
	GiveWayEndTime = WorldNow() + Seconds;
	GiveWayPoint = Point;
	MoveToPoint(Point, 20.f);
	// The later of the two times is kept, so a longer lock set elsewhere is not cut short.
	if (UVornCharacterMovement* Movement = Cast<UVornCharacterMovement>(Unit->GetCharacterMovement()))
		Movement->RotationLockUntil = std::max(Movement->RotationLockUntil, GiveWayEndTime + 0.2f);
}

void UVornOrderComponent::GiveWayStep()
{
	const AVornUnitBase* Unit = GetUnit();
	bool bOver = WorldNow() >= GiveWayEndTime || Unit->IsRooted();
	if (!bOver)
	{
		RequestMoveToPoint(GiveWayPoint, 20.f);
		// HasArrived speaks of the last requested goal, so it counts only when that goal is the
		// give-way point.
		bOver = !GoalDiffersFrom(GiveWayPoint) && HasArrived();
	}
	if (!bOver) return;
	bGivingWay = false;
	GiveWayEndTime = 0.f;
	// Refusals met while stepping aside must not count towards giving up the order itself.
	FailedMoveRequests = 0;
	StopMovingIfMoving();
}
