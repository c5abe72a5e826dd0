// AVornBotController: the orders a bot hands its commander (an unchanged order is not sent again while
// the commander still carries it out), the busy test that keeps a bot from cutting its own casts, the
// threat weight of units, and the state transitions applied once per think tick.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/World/World.h"
#include "Korvandrel/Economy/VornShop.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"

namespace
{
	// A missing component counts as idle, so the callers do not suppress the order on its account.
	bool IsOrderComponentBusy(const UVornOrderComponent* Orders)
	{
		return Orders && Orders->HasOrders();
	}
}

// Common exit of the attack, move and stop orders. It records the type alone; the callers store
// target and location themselves before calling.
void AVornBotController::IssueBotOrder(AVornUnitBase* Commander, const FVornOrder& Order)
{
	UVornOrderComponent* Orders = Commander ? Commander->GetOrderComponent() : nullptr;
	if (!Orders) return;
	Orders->IssueOrder(Order, false);
	// An instant cast leaves the current order running: the walk it interrupted is still the last one.
	if (Order.Type == EVornOrderType::CastAbility && Orders->GetCurrentOrderType() != EVornOrderType::CastAbility) return;
	LastOrderType = Order.Type;
}

// An attack on the same target is sent again once the commander has run out of orders, because the
// memory alone does not prove it is still attacking.
void AVornBotController::OrderAttack(AVornUnitBase* Commander, AVornUnitBase* Target)
{
	if (!Commander || !Target) return;
	if (LastOrderType == EVornOrderType::Attack && LastOrderTarget == Target && IsOrderComponentBusy(Commander->GetOrderComponent())) return;
	LastOrderTarget = Target;
	FVornOrder Order;
	Order.Type = EVornOrderType::Attack;
	Order.TargetActor = Target;
	Order.TargetLocation = Target->GetActorLocation();
	IssueBotOrder(Commander, Order);
}

void AVornBotController::OrderMoveTo(AVornUnitBase* Commander, const FVector& Point, EVornOrderType Type)
{
	if (!Commander) return;
	// LastOrderLocation changes only when an order goes out, so small shifts add up: a goal
	// creeping 60 per tick is ignored at 60 and 120 and sent again at 180. A commander winding up
	// an attack is left alone even if its order queue is empty, so the repeated move does not cut
	// the blow.
	if (Type == LastOrderType && FVector::Dist2D(Point, LastOrderLocation) < 150.f
		&& (IsOrderComponentBusy(Commander->GetOrderComponent()) || Commander->IsInAttackWindup()))
		return;
	LastOrderLocation = Point;
	// A move has no target, and a leftover one would describe an attack that is over.
	LastOrderTarget.Reset();
	FVornOrder Order;
	Order.Type = Type;
	Order.TargetLocation = Point;
	IssueBotOrder(Commander, Order);
}

// Has no test for an unchanged order: each call sends a stop.
void AVornBotController::OrderStop(AVornUnitBase* Commander)
{
	if (!Commander) return;
	LastOrderTarget.Reset();
	FVornOrder Order;
	Order.Type = EVornOrderType::Stop;
	Order.TargetLocation = Commander->GetActorLocation();
	IssueBotOrder(Commander, Order);
}

bool AVornBotController::IsCommanderBusy(const AVornUnitBase* Commander) const
{
	if (!Commander) return false;
	// A channel counts as busy for as long as it lasts, without the time limit used below.
	if (Commander->IsChanneling()) return true;
	const UVornOrderComponent* Orders = Commander->GetOrderComponent();
	// A cast order blocks the bot for at most 2.5 seconds after LastCastTime, so one that lingers
	// cannot freeze its decisions.
	return Orders && Orders->GetCurrentOrderType() == EVornOrderType::CastAbility && Now() - LastCastTime < 2.5f;
}

// Current health scaled by damage and kind. A commander with 1000 health and 40 damage weighs 1000
// * 2 * 1.6 = 3200, a lane creep with 400 health and 20 damage 400 * 1.5 * 0.35 = 210. A wounded
// unit weighs less.
float AVornBotController::GetUnitThreat(const AVornUnitBase* Unit)
{
	if (!Unit) return 0.f;
	float KindFactor = 1.f;
	switch (Unit->GetUnitKind())
	{
	case EVornUnitKind::Commander: KindFactor = 1.6f; break;
	case EVornUnitKind::LaneCreep: KindFactor = 0.35f; break;
	case EVornUnitKind::Neutral: KindFactor = 0.4f; break;
	case EVornUnitKind::Drone: KindFactor = 0.3f; break;
	case EVornUnitKind::Structure:
	case EVornUnitKind::Ancient: KindFactor = 2.f; break;
	case EVornUnitKind::BunkerGunner: KindFactor = 0.f; break;
	default: break;
	}
	return Unit->GetHealth() * (1.f + 0.025f * Unit->GetAttackDamage()) * KindFactor;
}

// The clocks are brought up to date first, then the switch picks at most one transition per call,
// so the order of its tests is their priority.
void AVornBotController::UpdateStateTransitions(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	if (!Commander) return;
	const FVornBotDifficultyRules& Rules = FVornBotDifficultyRules::Get(Difficulty);
	const float Time = Now();
	const float Health = Commander->GetHealthFraction();
	const bool bEnemyNear = Perception.NearestEnemy && Perception.NearestEnemyDistance <= 1100.f;
	const bool bTowerDanger = Perception.ThreatTower && !Perception.bThreatTowerTanked;

	if (bEnemyNear)
	{
		// Two separate clocks: this one lets a fight end, LastDangerTime holds a retreat. Tower
		// danger and recent damage refresh only the latter.
		LastEnemyNearTime = Time;
		LastDangerTime = Time;
	}
	else if (bTowerDanger || Commander->WasDamagedWithin(2.f))
	{
		LastDangerTime = Time;
	}
	// The bot waits for EngageAllowedTime unless it was just hit or the enemy is within 600.
	const bool bMayEngage = Perception.Target
		&& (Time >= EngageAllowedTime || Commander->WasDamagedWithin(1.f) || Perception.NearestEnemyDistance <= 600.f);

	switch (BotState)
	{
	case EVornBotState::Laning:
	case EVornBotState::Fighting:
		// Low health is tested before the threat comparison, so it forces a retreat even from a
		// fight the bot is winning.
		if (Health < Rules.RetreatFraction)
		{
			SetBotState(EVornBotState::Retreating);
		}
		else if (bEnemyNear)
		{
			// If FleeFactor were 1.5, an own threat of 2000 would flee above 3000. Starting a
			// fight also needs a second in the current state, which damps flicker.
			if (Perception.EnemyThreat > Perception.OwnThreat * Rules.FleeFactor) SetBotState(EVornBotState::Retreating);
			else if (!bTowerDanger && bMayEngage && Perception.OwnThreat >= Perception.EnemyThreat * Rules.FightFactor
				&& Time - StateEnterTime >= 1.f)
				SetBotState(EVornBotState::Fighting);
		}
		else if (BotState == EVornBotState::Fighting
			&& (Time - LastEnemyNearTime > 3.f || (bTowerDanger && Time - StateEnterTime > 4.f)))
		{
			// With no enemy near, the fight lapses after 3 seconds, or sooner if an untanked tower
			// threatens and the state is older than 4 seconds.
			SetBotState(EVornBotState::Laning);
		}
		break;
	case EVornBotState::Retreating:
	{
		const AVornShop* Shop = GetMainShop();
		// Reaching the shop ends the retreat whatever the danger. Elsewhere it takes 5 quiet
		// seconds and 0.15 health above the retreat limit: a limit of 0.3 needs 0.45, so the bot
		// does not turn back on the edge.
		if (Shop && Shop->IsInRange(Commander->GetActorLocation())) SetBotState(EVornBotState::Resting);
		else if (Time - LastDangerTime > 5.f && Health >= Rules.RetreatFraction + 0.15f) SetBotState(EVornBotState::Laning);
		break;
	}
	case EVornBotState::Resting:
		// Health and energy must both have recovered; a near enemy can pull the bot out earlier,
		// but only above half health and with a target.
		if (Health >= 0.95f && Commander->GetEnergy() >= 0.6f * Commander->GetMaxEnergy()) SetBotState(EVornBotState::Laning);
		else if (bEnemyNear && Health > 0.5f && Perception.Target) SetBotState(EVornBotState::Fighting);
		break;
	default: break;
	}
}
