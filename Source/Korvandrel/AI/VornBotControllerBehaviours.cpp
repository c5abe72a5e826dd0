// AVornBotController: what the bot does in each state. Laning holds the lane's front, last-hits and
// pushes structures under the cover of own creeps; Fighting attacks the tick's target (and has the
// commander's own turrets focus an enemy commander); Retreating falls back to the base or behind an own
// structure; Resting waits at the main shop until health and energy are back.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Economy/VornShop.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornBunkerGunner.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

void AVornBotController::RunFighting(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	if (IsCommanderBusy(Commander)) return;
	AVornUnitBase* Target = Perception.Target;
	if (!Target)
	{
		// The target is gone: the state changes and laning runs in the same tick, so the commander
		// is not left without an order until the next one. The engage time is set 3 seconds ahead.
		SetBotState(EVornBotState::Laning);
		EngageAllowedTime = Now() + 3.f;
		RunLaning(Commander, Perception);
		return;
	}
	// The player state must exist before owners are compared below; with a null one, every turret
	// without an owner would match and be sent at the target.
	if (Target->GetUnitKind() == EVornUnitKind::Commander && Commander->GetOwningPlayerState())
	{
		const float Tolerance = UVornGameSettings::Get()->AttackRangeTolerance;
		for (TActorIterator<AVornTurret> It(GetWorld()); It; ++It)
		{
			AVornTurret* Turret = *It;
			// Turrets already on this target are skipped, so the focus and its log line are not
			// repeated every tick.
			if (Turret->GetOwningPlayerState() != Commander->GetOwningPlayerState() || Turret->GetFocusedTarget() == Target) continue;
			if (!Turret->IsEnemyTargetWithin(Target, Turret->GetAttackRange() + Tolerance)) continue;
			Turret->SetFocusedTarget(Target, 8.f);
			VORN_LOG(LogVorn, Log, "Torreta: bot %s manda %s focar %s", Commander->GetName().c_str(), Turret->GetName().c_str(), Target->GetName().c_str());
		}
	}
	OrderAttack(Commander, Target);
}

namespace
{
	AVornUnitBase* FindLastHit(const AVornUnitBase* Commander, const TArray<AVornUnitBase*>& Creeps, bool bOwnCreeps)
	{
		AVornUnitBase* Best = nullptr;
		const float Reach = Commander->GetAttackRange() + 200.f;
		// Counts on only 85% of the attack damage, leaving room for a hit that lands for less.
		// With 60 damage, a creep at 51 health or below is worth the attack.
		const float Kill = 0.85f * Commander->GetAttackDamage();
		for (AVornUnitBase* Creep : Creeps)
		{
			if (Creep->GetHealth() > Kill || FVector::Dist2D(Creep->GetActorLocation(), Commander->GetActorLocation()) > Reach) continue;
			// Own creeps need the extra permission check, since attacking one's own side is not
			// always allowed. Among those left, the lowest health wins.
			if (bOwnCreeps && !Commander->CanAttackUnit(Creep)) continue;
			if (!Best || Creep->GetHealth() < Best->GetHealth()) Best = Creep;
		}
		return Best;
	}

	bool IsCoveredByCreep(const AVornUnitBase* Unit, const TArray<AVornUnitBase*>& Creeps, float Radius)
	{
		// An empty creep list gives false, so a structure without own creeps nearby never counts
		// as covered.
		return std::any_of(Creeps.begin(), Creeps.end(),
			[&](const AVornUnitBase* Creep) { return FVector::Dist2D(Creep->GetActorLocation(), Unit->GetActorLocation()) <= Radius; });
	}
}

void AVornBotController::RunLaning(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	// The steps below run in order of priority, and each one that issues an order returns, so a
	// tick gives one order at most. A route needs two points before distances along it mean
	// anything.
	if (IsCommanderBusy(Commander) || LaneRoute.size() < 2) return;
	const FVornBotDifficultyRules& Rules = FVornBotDifficultyRules::Get(Difficulty);
	const FVector Location = Commander->GetActorLocation();
	const float Here = GetRouteDistance(Location);

	// Under an enemy tower that no creep tanks: step back out of its reach.
	if (Perception.ThreatTower && !Perception.bThreatTowerTanked)
	{
		// Both distances are measured along the route and the smaller one wins, so the bot always
		// aims at least 400 back. With the tower at 5000, range 900 and the bot at 4200, it goes
		// to min(3750, 3800) = 3750; from 3900 it goes to 3500.
		const float TowerDistance = GetRouteDistance(Perception.ThreatTower->GetActorLocation());
		OrderMoveTo(Commander, GetRoutePoint(std::min(TowerDistance - Perception.ThreatTower->GetAttackRange() - 350.f, Here - 400.f)),
			EVornOrderType::MoveNoAttack);
		return;
	}

	if (Rules.bLastHits)
	{
		if (AVornUnitBase* Creep = FindLastHit(Commander, Perception.EnemyCreeps, false))
		{
			OrderAttack(Commander, Creep);
			return;
		}
		if (Rules.bDenies)
		{
			if (AVornUnitBase* Creep = FindLastHit(Commander, Perception.AllyCreeps, true))
			{
				OrderAttack(Commander, Creep);
				return;
			}
		}
	}

	// Structures are attacked only when no enemy creeps are perceived; until then the bot sticks
	// to last hits and its holding point.
	if (Perception.EnemyCreeps.empty())
	{
		const float Reach = Commander->GetAttackRange() + 500.f;
		for (AVornUnitBase* Structure : Perception.EnemyArmedStructures)
		{
			if (Structure == Perception.ThreatTower && !Perception.bThreatTowerTanked) continue;
			// The first structure in list order that passes all the checks is taken, even if
			// another is closer.
			if (Structure->IsInvulnerable(FVornDamageInfo()) || FVector::Dist2D(Structure->GetActorLocation(), Location) > Reach) continue;
			if (!IsCoveredByCreep(Structure, Perception.AllyCreeps, 800.f)) continue;
			const AVornStructure* Manned = Cast<AVornStructure>(Structure);
			AVornBunkerGunner* Gunner = Manned ? Manned->Gunner.Get() : nullptr;
			// A living gunner in sight is attacked before the bunker itself; with none, the
			// structure is the target.
			if (Gunner && Gunner->IsAlive() && Commander->CanSee(Gunner)) OrderAttack(Commander, Gunner);
			else OrderAttack(Commander, Structure);
			return;
		}
		if (AVornUnitBase* Structure = FindTankedStructureTarget(Commander, Perception))
		{
			OrderAttack(Commander, Structure);
			return;
		}
	}

	// Hold a little behind the own side's front, never past an enemy structure nobody tanks.
	float Limit = FLT_MAX;
	// Limit goes in at FLT_MAX, so it has no effect on the minimum below unless GetLaneFront
	// lowers it.
	const float Front = GetLaneFront(Commander, Limit);
	// Keeps 250 behind the front and 600 short of the route's end, but never under 300 from its
	// start. With a route of 10000 and the front at 4000 the bot holds at 3750; with the front at
	// 400 the result of 150 is raised to 300.
	const float Hold = std::max(300.f, std::min({LaneRouteLength - 600.f, Front - 250.f, Limit}));
	const FVector HoldPoint = GetRoutePoint(Hold);
	// Within 220 of the point no new move is given, so small shifts of the front do not keep the
	// commander walking.
	if (FVector::Dist2D(HoldPoint, Location) > 220.f)
	{
		OrderMoveTo(Commander, HoldPoint, Rules.LaningOrder);
		return;
	}
	const UVornOrderComponent* Orders = Commander->GetOrderComponent();
	// Once the order queue has run dry, the remembered order is set to Stop without issuing one.
	// Testing for Stop first makes this happen once and not every tick.
	if (LastOrderType != EVornOrderType::Stop && Orders && !Orders->HasOrders())
	{
		LastOrderType = EVornOrderType::Stop;
		LastOrderTarget.Reset();
	}
}

void AVornBotController::RunRetreating(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	if (IsCommanderBusy(Commander)) return;
	const FVornBotDifficultyRules& Rules = FVornBotDifficultyRules::Get(Difficulty);
	const FVector Location = Commander->GetActorLocation();
	const float Health = Commander->GetHealthFraction();
	const FVector Base = GetBaseLocation();
	const float BaseDistance = static_cast<float>(FVector::Dist2D(Base, Location));

	// Far from home with nobody close: the recall order takes the bot home at once.
	if (Health < 0.35f && Perception.NearestEnemyDistance > 900.f && BaseDistance > 3000.f)
	{
		const int32 Slot = FindItemSlot(Commander, FName("ordem_retorno"));
		// Without the item, or if using it fails, the bot carries on and walks.
		if (Slot != -1 && UseItemSlot(Commander, Slot, nullptr, Base)) return;
	}

	FVector Destination = Base;
	const AVornStructure* Cover = FindRetreatStructure(GetRouteDistance(Location));
	// Cover is considered only with at least 45% health and the base at least 2500 away; otherwise
	// the bot goes all the way home.
	if (Cover && Health >= 0.45f && BaseDistance >= 2500.f)
	{
		const float Regen = Commander->Attributes ? Commander->Attributes->GetHealthRegen() : Commander->Stats.HealthRegen;
		// Estimates the time to regenerate up to the retreat margin. With 1000 maximum health, a
		// margin of 0.7, health at 0.6 and 10 regeneration it takes 10 seconds, so cover will do;
		// at 2 regeneration it takes 50 and the bot goes to base. The floor of 0.5 avoids dividing
		// by zero.
		const float Seconds = Commander->GetMaxHealth() * std::max(Rules.RetreatMargin - Health, 0.f) / std::max(Regen, 0.5f);
		if (Seconds <= 20.f)
		{
			const FVector CoverLocation = Cover->GetActorLocation();
			FVector Away = Base - CoverLocation;
			Away.Z = 0.0;
			// Stands 400 from the structure on the side facing the base, so that the structure
			// lies between the bot and the lane ahead.
			Destination = CoverLocation + Away.GetSafeNormal2D() * 400.0;
			Destination.Z = CoverLocation.Z;
		}
	}
	OrderMoveTo(Commander, Destination, EVornOrderType::MoveNoAttack);
}

void AVornBotController::RunResting(AVornUnitBase* Commander)
{
	if (IsCommanderBusy(Commander)) return;
	const AVornShop* Shop = GetMainShop();
	// Without a main shop the bot rests at the base location.
	const FVector Goal = Shop ? Shop->GetActorLocation() : GetBaseLocation();
	if (FVector::Dist2D(Goal, Commander->GetActorLocation()) > 500.f)
	{
		OrderMoveTo(Commander, Goal, EVornOrderType::MoveNoAttack);
		return;
	}
	// Stop is issued once on arrival; later ticks find it remembered and leave the commander
	// alone.
	if (LastOrderType != EVornOrderType::Stop) OrderStop(Commander);
}
