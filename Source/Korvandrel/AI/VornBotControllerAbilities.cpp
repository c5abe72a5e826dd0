// AVornBotController: casting the commander's abilities. Every ability class carries a hint for bots
// (attack, defend, heal or buff an ally, place something, scout, escape, never), and the bot picks the
// target the hint calls for; the cast goes to the order component as a player's cast would, at most one
// per think tick, the ultimate first.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornBunkerGunner.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

namespace
{
	// The ultimate, the three basic abilities, then the grenade launcher.
	constexpr int32 CastOrder[] = {3, 0, 1, 2, 6};
	constexpr int32 UltimateSlot = 3;
	constexpr int32 GrenadeSlot = 6;

	// Distances in these rules are horizontal: a height difference never puts a unit out of reach.
	// Neither pointer is checked, so callers pass live actors.
	float Distance2D(const AActor* A, const AActor* B)
	{
		return static_cast<float>(FVector::Dist2D(A->GetActorLocation(), B->GetActorLocation()));
	}

	bool IsOnCooldown(const AVornUnitBase* Commander, int32 Slot)
	{
		const UVornAbilitySystemComponent* Abilities = Cast<UVornAbilitySystemComponent>(Commander->GetAbilitySystemComponent());
		// A commander whose component is missing or of another class counts as ready, so the
		// cooldown test alone never blocks it.
		return Abilities && Abilities->GetCooldownRemaining(UVornGameplayAbility::GetCooldownTagForSlot(Slot)) > 0.f;
	}

	// The first creep in reach that has two more within 350 of it: worth an area cast.
	AVornUnitBase* FindCreepClump(const AVornUnitBase* Commander, const TArray<AVornUnitBase*>& Creeps, float Range)
	{
		for (AVornUnitBase* Creep : Creeps)
		{
			if (Distance2D(Creep, Commander) > Range) continue;
			// The count runs over the whole list and includes the creep itself, hence 3 and not 2.
			// Only the creep aimed at must lie within Range; its neighbours may stand beyond it.
			// With Range 600, a creep at 590 qualifies even if the other two are at 800.
			const auto Around = std::count_if(Creeps.begin(), Creeps.end(), [&](const AVornUnitBase* Other) { return Distance2D(Other, Creep) <= 350.f; });
			if (Around >= 3) return Creep;
		}
		return nullptr;
	}
}

void AVornBotController::IssueCastOrder(AVornUnitBase* Commander, int32 AbilityIndex, AActor* Target, const FVector& Point)
{
	FVornOrder Order;
	Order.Type = EVornOrderType::CastAbility;
	Order.TargetActor = Target;
	// With a target, its present position overrides Point; Point matters only for casts on the
	// ground or on the bot's own spot, which come with a null target.
	Order.TargetLocation = Target ? Target->GetActorLocation() : Point;
	Order.AbilityIndex = AbilityIndex;
	IssueBotOrder(Commander, Order);
	LastCastTime = Now();
}

void AVornBotController::UseAbilities(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	if (!Commander || IsCommanderBusy(Commander) || Commander->IsSilenced() || Commander->IsChanneling()) return;
	// An Easy bot lets half of its chances go by.
	if (Difficulty == EVornBotDifficulty::Easy && FVornRand::Roll() < 0.5f) return;
	// A slot that fails a check or finds no target passes the turn to the next one. The first cast
	// issued ends the loop, which keeps it to one cast per call.
	for (const int32 Slot : CastOrder)
	{
		const UVornGameplayAbility* Ability = Commander->GetAbilityInSlot(Slot);
		const int32 Level = Commander->GetAbilityLevel(Slot);
		if (!Ability || Level < 1 || Ability->bPassive || Ability->BotUse == EVornBotAbilityUse::Never) continue;
		// Charges are looked at only for abilities that have them; a maximum of 0 means cooldown
		// and energy alone decide.
		if (Ability->GetMaxCharges() > 0 && Ability->GetCharges(Commander) < 1) continue;
		if (IsOnCooldown(Commander, Slot)) continue;
		// Energy has to be checked before TryUseAbility, because choosing a target already pushes
		// the placement and scout timers forward. The other way round, an unaffordable ability
		// would use up its wait without being cast.
		if (Commander->GetEnergy() >= Commander->GetAbilityEnergyCost(Slot) && TryUseAbility(Commander, Slot, Ability, Level, Perception)) return;
	}
}

bool AVornBotController::TryUseAbility(AVornUnitBase* Commander, int32 Slot, const UVornGameplayAbility* Ability, int32 Level,
	const FVornBotPerception& Perception)
{
	AVornUnitBase* Target = nullptr;
	FVector Point = FVector::ZeroVector;
	if (!Commander || !Ability || !ChooseAbilityTarget(Commander, Slot, Ability, Level, Perception, Target, Point)) return false;
	IssueCastOrder(Commander, Slot, Target, Point);
	VORN_LOG(LogVorn, Verbose, "Bot %d usa %s (slot %d)", BotIndex, Ability->DisplayName.c_str(), Slot);
	return true;
}

// On true, either OutTarget and OutPoint are both set, or OutTarget stays null and OutPoint alone
// says where to cast. On false nothing should be cast. The Placement and Scout cases also move
// their next allowed time, so call this only when a cast will follow.
bool AVornBotController::ChooseAbilityTarget(AVornUnitBase* Commander, int32 Slot, const UVornGameplayAbility* Ability, int32 Level,
	const FVornBotPerception& Perception, AVornUnitBase*& OutTarget, FVector& OutPoint)
{
	OutTarget = nullptr;
	OutPoint = FVector::ZeroVector;
	if (!Commander || !Ability) return false;
	// The floor of 150 gives abilities with little or no cast range, such as those centred on the
	// caster, a distance the checks below can work with.
	const float Range = std::max(UVornGameplayAbility::GetLevelValue(Ability->CastRange, Level), 150.f);
	const FVector Location = Commander->GetActorLocation();
	const bool bFighting = BotState == EVornBotState::Fighting;
	const bool bLaning = BotState == EVornBotState::Laning;
	const bool bRetreating = BotState == EVornBotState::Retreating;
	const float Time = Now();
	auto Aim = [&](AVornUnitBase* Unit) {
		OutTarget = Unit;
		OutPoint = Unit->GetActorLocation();
		return true;
	};

	switch (Ability->BotUse)
	{
	case EVornBotAbilityUse::Offensive:
	{
		// A point cast reaches a little beyond its range: the order walks the rest.
		const float Reach = Ability->bDirectional ? 0.f : 350.f;
		const float CommanderDistance = Perception.NearestEnemyCommanderDistance;
		// The extra reach counts only while fighting; in other states the enemy commander must be
		// inside the plain range. With Range 600 and a non-directional ability, a commander at 900
		// is taken in a fight (limit 950) but ignored while laning.
		if (Perception.NearestEnemyCommander && CommanderDistance <= Range + Reach && (bFighting || CommanderDistance <= Range))
			return Aim(Perception.NearestEnemyCommander);
		if (!Ability->bBotCommandersOnly)
		{
			if (bFighting)
			{
				// The nearest enemy of whatever kind gets a smaller allowance than a commander:
				// 350 * 0.57 is about 200, so Range 600 reaches to about 800. A directional
				// ability gets none.
				if (Perception.NearestEnemy && Perception.NearestEnemyDistance <= Range + Reach * 0.57f) return Aim(Perception.NearestEnemy);
			}
			else if (Slot == UltimateSlot)
			{
				// Outside a fight the ultimate is kept for an enemy commander, who was already
				// tried above; creeps never draw it.
				return false;
			}
			else if (bLaning && Difficulty != EVornBotDifficulty::Easy && Perception.EnemyCreeps.size() > 2)
			{
				if (AVornUnitBase* Creep = FindCreepClump(Commander, Perception.EnemyCreeps, Range)) return Aim(Creep);
			}
		}
		// Everything but a grenade thrown while laning ends here. A grenade arrives when neither a
		// commander nor a creep clump was found, and also when it is marked for commanders only.
		if (Slot != GrenadeSlot || !bLaning) return false;
		// A grenade at a bunker's gunner, unless that bunker fires at the bot with no creep to take it.
		for (AVornUnitBase* Armed : Perception.EnemyArmedStructures)
		{
			if (Armed == Perception.ThreatTower && !Perception.bThreatTowerTanked) continue;
			const AVornStructure* Structure = Cast<AVornStructure>(Armed);
			AVornBunkerGunner* Gunner = Structure ? Structure->Gunner.Get() : nullptr;
			if (Gunner && Gunner->IsAlive() && Commander->CanSee(Gunner) && Distance2D(Gunner, Commander) <= Range) return Aim(Gunner);
		}
		return false;
	}
	case EVornBotAbilityUse::Defensive:
		// While retreating, the enemy must be within 800 and health does not matter. Otherwise the
		// bot must be fighting with less than half its health, so laning and resting never trigger
		// this.
		if (bRetreating ? Perception.NearestEnemyDistance > 800.f : !(bFighting && Commander->GetHealthFraction() < 0.5f)) return false;
		OutPoint = Location;
		return true;
	case EVornBotAbilityUse::AllyHeal:
	{
		// Best starts at the ability's threshold and drops with every unit taken, so the lowest
		// health fraction wins. With a threshold of 0.6 and allies at 0.55, 0.4 and 0.5, the
		// second is taken. A unit exactly at the threshold is not healed.
		float Best = Ability->BotHealthThreshold;
		AVornUnitBase* Taken = nullptr;
		auto Consider = [&](AVornUnitBase* Unit) {
			if (!Unit || !Unit->IsAlive()) return;
			const EVornUnitKind Kind = Unit->GetUnitKind();
			if (Kind != EVornUnitKind::Commander && Kind != EVornUnitKind::SquadSoldier) return;
			if (Distance2D(Unit, Commander) > Range + 250.f || Unit->GetHealthFraction() >= Best) return;
			Best = Unit->GetHealthFraction();
			Taken = Unit;
		};
		// The commander goes first, and a later unit must be strictly lower to replace it, so a
		// tie goes to the bot itself.
		if (Ability->bBotSelfTarget) Consider(Commander);
		for (AVornUnitBase* Ally : Perception.Allies) Consider(Ally);
		// The null check comes first because Aim reads the unit's location.
		return Taken && Aim(Taken);
	}
	case EVornBotAbilityUse::AllyBuff:
	{
		if (!bFighting) return false;
		// Takes the first allied commander in list order that is close enough, not the nearest or
		// the weakest. The bot itself is only the fallback.
		const auto Found = std::find_if(Perception.Allies.begin(), Perception.Allies.end(), [&](const AVornUnitBase* Ally) {
			return Ally->GetUnitKind() == EVornUnitKind::Commander && Distance2D(Ally, Commander) <= Range + 200.f;
		});
		if (Found != Perception.Allies.end()) return Aim(*Found);
		return Ability->bBotSelfTarget && Aim(Commander);
	}
	case EVornBotAbilityUse::Placement:
		if (bFighting && Perception.NearestEnemy && (!Ability->bBotCommandersOnly || Perception.NearestEnemyCommander))
		{
			// Places the object between the bot and the nearest enemy, at most 300 ahead. Range
			// 300 gives 240, while Range 600 would give 480 and is cut to 300.
			OutPoint = Location + VornAbilityGeometry::HorizontalDirection(Perception.NearestEnemy->GetActorLocation() - Location) * std::min(Range * 0.8f, 300.f);
			return true;
		}
		// With no enemy within 1000 it places ahead along the lane instead. The 30 seconds are
		// shared by all placement abilities of this bot, and placements made in a fight neither
		// wait for them nor restart them.
		if (bLaning && !Ability->bBotCommandersOnly && Time >= NextPlacementTime && Perception.NearestEnemyDistance > 1000.f)
		{
			OutPoint = GetRoutePoint(GetRouteDistance(Location) + std::min(Range * 0.8f, 450.f));
			NextPlacementTime = Time + 30.f;
			return true;
		}
		return false;
	case EVornBotAbilityUse::Scout:
		// The wait starts when the point is chosen, and the point lies 1500 further along the
		// route than the bot, whatever the cast range is.
		if (!bLaning || Time < NextScoutTime) return false;
		OutPoint = GetRoutePoint(GetRouteDistance(Location) + 1500.f);
		NextScoutTime = Time + 45.f;
		return true;
	case EVornBotAbilityUse::Escape:
		if (!bRetreating || Perception.NearestEnemyDistance > 900.f) return false;
		OutPoint = Location;
		return true;
	default: return false;
	}
}
