// AVornBotController: the objective walk, one order per think tick toward the objective the bot holds.
// Bots with neighbouring numbers fan out around a goal instead of stacking on one spot.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornUnitBase.h"

namespace
{
	FVector Direction2D(const FVector& From, const FVector& To)
	{
		return FVector(To.X - From.X, To.Y - From.Y, 0.0).GetSafeNormal2D();
	}

	FVector Rotated(const FVector& Direction, float Degrees)
	{
		return FRotator(0.0, Degrees, 0.0).RotateVector(Direction);
	}

	// Center + Distance along Direction, at the commander's height.
	FVector GoalAt(const FVector& Center, const FVector& Direction, float Distance, double Z)
	{
		FVector Goal = Center + Direction * Distance;
		Goal.Z = Z;
		return Goal;
	}
}

bool AVornBotController::IsObjectiveWalkState() const
{
	switch (BotState)
	{
	case EVornBotState::Laning: return Objective != EVornBotObjective::None;
	case EVornBotState::Fighting: return Objective == EVornBotObjective::IntelSteal || Objective == EVornBotObjective::IntelReturn;
	case EVornBotState::Retreating:
	case EVornBotState::Resting: return Objective == EVornBotObjective::IntelCarry;
	default: return false;
	}
}

void AVornBotController::TickObjective(AVornUnitBase* Commander, const FVornBotPerception& /*Perception*/)
{
	AActor* Target = ObjectiveTarget.Get();
	if (!Commander || !Target || IsCommanderBusy(Commander)) return;
	UVornOrderComponent* Orders = Commander->GetOrderComponent();
	const FVector Base = GetBaseLocation();
	const FVector Here = Commander->GetActorLocation();
	const FVector There = Target->GetActorLocation();
	// -1, 0 or +1: neighbouring bot numbers take neighbouring places around a goal.
	const float Fan = static_cast<float>(BotIndex % 3 - 1);

	switch (Objective)
	{
	case EVornBotObjective::CapturePoint:
	{
		const FVector Goal = GoalAt(There, Rotated(Direction2D(There, Base), 40.f * Fan), 310.f, Here.Z);
		if (FVector::Dist2D(Here, There) > 370.0)
		{
			OrderMoveTo(Commander, Goal, EVornOrderType::AttackMove);
		}
		else if (LastOrderType != EVornOrderType::Stop && !(Orders && Orders->HasOrders()))
		{
			// Standing in the circle is the whole job: no order, the point does the rest.
			LastOrderType = EVornOrderType::Stop;
			LastOrderTarget.Reset();
		}
		break;
	}
	case EVornBotObjective::Rune:
		// Aim a little past the crate so the walk runs over it rather than stopping short.
		OrderMoveTo(Commander, GoalAt(There, Direction2D(Here, There), 90.f, Here.Z), EVornOrderType::MoveNoAttack);
		break;
	case EVornBotObjective::Hangar:
	{
		AVornUnitBase* Hangar = Cast<AVornUnitBase>(Target);
		if (!Hangar) break;
		int32 Group = 1;
		int32 Arrived = FVector::Dist2D(Here, There) <= 1600.0 ? 1 : 0;
		for (const AVornBotController* Bot : GetSideBots())
		{
			const AVornUnitBase* Other = Bot != this ? Bot->GetCommander() : nullptr;
			if (!Other || !Other->IsAlive() || Bot->Objective != EVornBotObjective::Hangar || Bot->ObjectiveTarget.Get() != Target) continue;
			++Group;
			if (FVector::Dist2D(Other->GetActorLocation(), There) <= 1600.0) ++Arrived;
		}
		if (Arrived >= Group || Hangar->WasDamagedWithin(4.f) || (Arrived >= 2 && Now() - ObjectiveStartTime > 45.f))
		{
			OrderAttack(Commander, Hangar);
			break;
		}
		const FVector Gather = GoalAt(There, Rotated(Direction2D(There, Base), 25.f * Fan), 1150.f, Here.Z);
		if (FVector::Dist2D(Here, Gather) > 260.0) OrderMoveTo(Commander, Gather, EVornOrderType::MoveNoAttack);
		break;
	}
	case EVornBotObjective::IntelCarry:
	{
		FVector Post = Base;
		const EVornTeam Team = Commander->GetTeam();
		for (TActorIterator<AVornAncient> It(GetWorld()); It; ++It)
		{
			if (!It->IsAlive() || It->GetTeam() != Team) continue;
			Post = It->GetActorLocation();
			break;
		}
		// Stop short of the post on the side the carrier comes from: delivery reaches that far.
		OrderMoveTo(Commander, GoalAt(Post, Direction2D(Post, Here), 450.f, Here.Z), EVornOrderType::MoveNoAttack);
		break;
	}
	case EVornBotObjective::HuntCarrier:
	{
		const AVornIntelCase* Case = Cast<AVornIntelCase>(Target);
		AVornUnitBase* Carrier = Case ? Case->GetCarrier() : nullptr;
		if (!Carrier || !Carrier->IsAlive()) break;
		if (Commander->CanSee(Carrier)) OrderAttack(Commander, Carrier);
		else OrderMoveTo(Commander, Carrier->GetActorLocation(), EVornOrderType::AttackMove);
		break;
	}
	case EVornBotObjective::IntelSteal:
	case EVornBotObjective::IntelReturn:
	{
		if (!Orders || (Orders->GetCurrentOrderType() == EVornOrderType::PickUp && Now() - LastPickUpOrderTime <= 6.f)) break;
		LastPickUpOrderTime = Now();
		LastOrderTarget.Reset();
		FVornOrder Order;
		Order.Type = EVornOrderType::PickUp;
		Order.TargetActor = Target;
		Order.TargetLocation = There;
		Orders->IssueOrder(Order, false);
		LastOrderType = EVornOrderType::PickUp;
		break;
	}
	default: break;
	}
}
