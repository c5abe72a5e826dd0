// AVornBotController: what the bot sees around its commander in one think tick, the unit it fights,
// and the spatial questions about the lane and its structures: exposure to enemy fire, the lane's front,
// an enemy building to attack under the cover of own creeps, an own structure to fall back behind.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornLaneCreep.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornTurret.h"

#include <algorithm>

namespace
{
	// Outer bound of what Perceive collects. The narrower limits in this file, such as 900 for
	// allies or 1300 for commander targets, only work as written while they stay below it.
	constexpr float SensingRadius = 1700.f;

	float Distance2D(const AActor* A, const AActor* B)
	{
		return static_cast<float>(FVector::Dist2D(A->GetActorLocation(), B->GetActorLocation()));
	}

	// An empty list gives false, so without own creeps nothing counts as tanked.
	bool AnyWithin(const TArray<AVornUnitBase*>& Units, const AActor* Around, float Radius)
	{
		return std::any_of(Units.begin(), Units.end(), [&](const AVornUnitBase* Unit) { return Distance2D(Unit, Around) <= Radius; });
	}

	float GetCollisionRadius(const AVornUnitBase* Unit)
	{
		const UCapsuleComponent* Capsule = Unit->GetCapsuleComponent();
		return Capsule ? Capsule->GetScaledCapsuleRadius() : 0.f;
	}
}

// Expects a fresh Perception: the lists and EnemyThreat are added to, not reset, and the nearest
// distances are compared with the values they arrive with.
void AVornBotController::Perceive(AVornUnitBase* Commander, FVornBotPerception& Perception) const
{
	const UWorld* World = GetWorld();
	if (!Commander || !World) return;
	Perception.OwnThreat = GetUnitThreat(Commander);
	TArray<FOverlapResult> Overlaps;
	World->OverlapMultiByObjectType(Overlaps, Commander->GetActorLocation(), FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
		FCollisionShape::MakeSphere(SensingRadius));
	for (const FOverlapResult& Overlap : Overlaps)
	{
		AVornUnitBase* Unit = Cast<AVornUnitBase>(Overlap.GetActor());
		// Dropped before the team tests, so neutral units and bunker gunners enter neither the
		// lists nor the threat sums.
		if (!Unit || Unit == Commander || !Unit->IsAlive() || Unit->GetTeam() == EVornTeam::Neutral
			|| Unit->GetUnitKind() == EVornUnitKind::BunkerGunner)
			continue;
		const float Distance = Distance2D(Unit, Commander);
		const EVornUnitKind Kind = Unit->GetUnitKind();
		if (Unit->IsAllyOf(Commander))
		{
			// Own buildings are left out of the allies and of OwnThreat.
			if (Kind == EVornUnitKind::Structure || Kind == EVornUnitKind::Ancient) continue;
			Perception.Allies.push_back(Unit);
			if (Kind == EVornUnitKind::LaneCreep) Perception.AllyCreeps.push_back(Unit);
			// Allies count within 900 but enemies within 1100 further down. With one of each at
			// 1000, only the enemy adds threat, which tilts the balance toward caution.
			if (Distance <= 900.f) Perception.OwnThreat += GetUnitThreat(Unit);
			continue;
		}
		if (!Unit->IsEnemyOf(Commander) || !Commander->CanSee(Unit)) continue;
		switch (Kind)
		{
		case EVornUnitKind::Commander:
			Perception.EnemyCommanders.push_back(Unit);
			if (Distance < Perception.NearestEnemyCommanderDistance)
			{
				Perception.NearestEnemyCommander = Unit;
				Perception.NearestEnemyCommanderDistance = Distance;
			}
			break;
		case EVornUnitKind::SquadSoldier:
		case EVornUnitKind::Drone: Perception.EnemySoldiers.push_back(Unit); break;
		case EVornUnitKind::LaneCreep: Perception.EnemyCreeps.push_back(Unit); break;
		case EVornUnitKind::Structure:
		case EVornUnitKind::Ancient:
			if (!Cast<AVornStructure>(Unit)) break;
			// Unarmed buildings are kept only if they are barracks or a command post;
			// FindTankedStructureTarget picks from that list.
			if (Unit->Stats.AttackDamage <= 0.f)
			{
				if (Cast<AVornBarracks>(Unit) || Cast<AVornAncient>(Unit)) Perception.EnemyUnarmedStructures.push_back(Unit);
				break;
			}
			Perception.EnemyArmedStructures.push_back(Unit);
			// The nearest armed building that can reach the commander, with 200 to spare: a range
			// of 800 threatens from 1000 on.
			if (Unit->CanAttack() && Distance <= Unit->GetAttackRange() + 200.f
				&& (!Perception.ThreatTower || Distance2D(Perception.ThreatTower, Commander) > Distance))
				Perception.ThreatTower = Unit;
			break;
		default: break;
		}
		// Buildings stop here, so they cannot become NearestEnemy. Of the armed ones, only the
		// final ThreatTower adds its weight, after the loop.
		if (Kind == EVornUnitKind::Structure || Kind == EVornUnitKind::Ancient) continue;
		// Lane creeps are not a nearest enemy, so a creep wave alone does not set off the
		// near-enemy rules in UpdateStateTransitions. They still add to EnemyThreat.
		if (Kind != EVornUnitKind::LaneCreep && Distance < Perception.NearestEnemyDistance)
		{
			Perception.NearestEnemy = Unit;
			Perception.NearestEnemyDistance = Distance;
		}
		if (Distance <= 1100.f) Perception.EnemyThreat += GetUnitThreat(Unit);
	}
	// Has to wait for the end of the loop: until then a nearer tower may turn up and AllyCreeps is
	// incomplete.
	if (Perception.ThreatTower)
	{
		Perception.EnemyThreat += GetUnitThreat(Perception.ThreatTower);
		Perception.bThreatTowerTanked = AnyWithin(Perception.AllyCreeps, Perception.ThreatTower, 700.f);
	}
}

// Commanders come before soldiers and soldiers before creeps; a later group is looked at only if
// the earlier one yields nothing. A bot carrying intel gets no target.
AVornUnitBase* AVornBotController::ChooseFightTarget(AVornUnitBase* Commander, const FVornBotPerception& Perception) const
{
	if (!Commander || Objective == EVornBotObjective::IntelCarry) return nullptr;
	const bool bFarmCreeps = Difficulty == EVornBotDifficulty::Easy && !Perception.EnemyCreeps.empty() && Objective == EVornBotObjective::None;
	if (Perception.EnemyCommanders.empty() && Perception.EnemySoldiers.empty() && !bFarmCreeps) return nullptr;

	const bool bRoute = LaneRoute.size() >= 2;
	float Window = FLT_MAX;
	if (bRoute)
	{
		float Limit = FLT_MAX;
		const float Front = GetLaneFront(Commander, Limit);
		// How far along the route a target may stand. With the front at 3000 and the limit at 3500
		// this is min(3900, 3700) = 3700.
		Window = std::min(Front + 900.f, Limit + 200.f);
	}
	const bool bUntankedTower = Perception.ThreatTower && !Perception.bThreatTowerTanked;
	auto Passes = [&](const AVornUnitBase* Unit) {
		// Under a tower that no own creep is tanking, only a unit at a quarter of its health or
		// less is worth the shots.
		if (bUntankedTower && Unit->GetHealthFraction() > 0.25f) return false;
		// An objective can lie off the lane, so plain distance replaces the route window here.
		if (Objective != EVornBotObjective::None) return Distance2D(Unit, Commander) <= 1100.f;
		if (Unit->GetUnitKind() != EVornUnitKind::LaneCreep && bRoute)
		{
			float Lateral = 0.f;
			const float Along = GetRouteDistance(Unit->GetActorLocation(), &Lateral);
			if (Along > Window || Lateral > 1500.f) return false;
		}
		return true;
	};

	AVornUnitBase* Best = nullptr;
	// Compares health fractions, so 300 of 1000 is preferred to 250 of 500. The soldiers below are
	// compared by absolute health.
	for (AVornUnitBase* Enemy : Perception.EnemyCommanders)
		if (Distance2D(Enemy, Commander) <= 1300.f && Passes(Enemy) && (!Best || Enemy->GetHealthFraction() < Best->GetHealthFraction()))
			Best = Enemy;
	if (Best) return Best;
	for (AVornUnitBase* Enemy : Perception.EnemySoldiers)
		if (Passes(Enemy) && (!Best || Enemy->GetHealth() < Best->GetHealth())) Best = Enemy;
	if (Best) return Best;
	if (bFarmCreeps)
		for (AVornUnitBase* Creep : Perception.EnemyCreeps)
			if (Passes(Creep)) return Creep;
	return nullptr;
}

// True as soon as one hostile armed structure reaches the location without an own living creep
// within 900 of it.
bool AVornBotController::IsUnderEnemyTower(const AVornUnitBase* Commander, const FVector& Location) const
{
	const UWorld* World = GetWorld();
	if (!Commander || !World) return false;
	const EVornTeam Team = Commander->GetTeam();
	for (TActorIterator<AVornStructure> It(World); It; ++It)
	{
		const AVornStructure* Structure = *It;
		// A commander without a team treats all living structures as hostile.
		if (!Structure->IsAlive() || (Team != EVornTeam::None && Structure->GetTeam() == Team)) continue;
		if (Structure->Stats.AttackDamage <= 0.f || !Structure->CanAttack()) continue;
		if (FVector::Dist2D(Structure->GetActorLocation(), Location) > Structure->GetAttackRange() + 200.f) continue;
		// Creeps can give cover only when both sides have a team, so these cases skip the search.
		if (Team == EVornTeam::None || Structure->GetTeam() == EVornTeam::None) return true;
		bool bCovered = false;
		for (TActorIterator<AVornLaneCreep> Creep(World); Creep && !bCovered; ++Creep)
			bCovered = Creep->IsAlive() && Creep->GetTeam() == Team && Distance2D(*Creep, Structure) <= 900.f;
		if (!bCovered) return true;
	}
	return false;
}

// Returns how far along the route the own side holds the lane. OutLimit is the point not to pass
// because of uncovered enemy fire, and stays FLT_MAX when nothing restricts it.
float AVornBotController::GetLaneFront(const AVornUnitBase* Commander, float& OutLimit) const
{
	OutLimit = FLT_MAX;
	const UWorld* World = GetWorld();
	if (!Commander || !World) return 500.f;
	const EVornTeam Team = Commander->GetTeam();
	const float Here = GetRouteDistance(Commander->GetActorLocation());
	// Stays at -1 without creeps near the lane, so the structures decide the result.
	float CreepFront = -1.f;
	float StructureFront = 0.f;
	TArray<FVector> CreepLocations;
	for (TActorIterator<AVornLaneCreep> It(World); It; ++It)
	{
		if (!It->IsAlive() || It->GetTeam() != Team) continue;
		float Lateral = 0.f;
		const float Along = GetRouteDistance(It->GetActorLocation(), &Lateral);
		if (Lateral > 900.f) continue;
		CreepLocations.push_back(It->GetActorLocation());
		CreepFront = std::max(CreepFront, Along);
	}
	for (TActorIterator<AVornStructure> It(World); It; ++It)
	{
		const AVornStructure* Structure = *It;
		if (!Structure->IsAlive() || Structure->Stats.AttackDamage <= 0.f) continue;
		float Lateral = 0.f;
		const float Along = GetRouteDistance(Structure->GetActorLocation(), &Lateral);
		if (Lateral > 1200.f) continue;
		if (Structure->GetTeam() == Team)
		{
			// Units of the AVornTurret class do not move the front, and FindRetreatStructure
			// leaves them out as well.
			if (!Cast<AVornTurret>(Structure)) StructureFront = std::max(StructureFront, Along);
		}
		else if (Team != EVornTeam::None && Structure->GetTeam() != EVornTeam::None && Along > Here - 300.f)
		{
			// Hostile structures more than 300 behind the commander were already skipped by the
			// condition above, or a passed one would pull the limit back behind the bot.
			const bool bCovered = std::any_of(CreepLocations.begin(), CreepLocations.end(),
				[&](const FVector& Creep) { return FVector::Dist2D(Creep, Structure->GetActorLocation()) <= 700.0; });
			// An uncovered structure at 5000 with a range of 800 sets the limit to 3900; the
			// lowest such value wins.
			if (!bCovered) OutLimit = std::min(OutLimit, Along - Structure->GetAttackRange() - 300.f);
		}
	}
	// With a structure at 2000, creeps at 3200 give 3200 while creeps at 2300 give 2500. With
	// neither, the front is 500.
	return std::max(StructureFront + 500.f, CreepFront);
}

// Picks the nearest unarmed enemy building that has own creeps within 800 and whose defences are
// all tanked or out of reach.
AVornUnitBase* AVornBotController::FindTankedStructureTarget(const AVornUnitBase* Commander, const FVornBotPerception& Perception) const
{
	if (!Commander) return nullptr;
	AVornUnitBase* Result = nullptr;
	float BestDistance = FLT_MAX;
	const float Range = Commander->GetAttackRange();
	for (AVornUnitBase* Structure : Perception.EnemyUnarmedStructures)
	{
		const float Distance = Distance2D(Structure, Commander);
		// A range of 600 and a collision radius of 200 allow targets up to 1300 away.
		if (Distance >= BestDistance || Distance > Range + GetCollisionRadius(Structure) + 500.f) continue;
		if (!AnyWithin(Perception.AllyCreeps, Structure, 800.f)) continue;
		// A tower with range 800 matters to a commander with range 600 up to 1600 from the
		// building. Without armed structures the test passes.
		const bool bDefencesTanked = std::all_of(Perception.EnemyArmedStructures.begin(), Perception.EnemyArmedStructures.end(),
			[&](const AVornUnitBase* Tower) {
				return Distance2D(Tower, Structure) > Tower->GetAttackRange() + Range + 200.f || AnyWithin(Perception.AllyCreeps, Tower, 700.f);
			});
		if (!bDefencesTanked) continue;
		Result = Structure;
		BestDistance = Distance;
	}
	return Result;
}

// Returns the own armed structure furthest along the route that is still at least 250 behind
// RouteDistance. From 3000, one at 2800 is too close and one at 2700 beats one at 1500. Null means
// there is nothing to fall back behind.
AVornStructure* AVornBotController::FindRetreatStructure(float RouteDistance) const
{
	const AVornPlayerState* State = GetVornPlayerState();
	const UWorld* World = GetWorld();
	if (!State || !World) return nullptr;
	AVornStructure* Best = nullptr;
	float BestAlong = 0.f;
	for (TActorIterator<AVornStructure> It(World); It; ++It)
	{
		AVornStructure* Structure = *It;
		if (!Structure->IsAlive() || Structure->GetTeam() != State->GetTeam() || Structure->Stats.AttackDamage <= 0.f || Cast<AVornTurret>(Structure))
			continue;
		float Lateral = 0.f;
		const float Along = GetRouteDistance(Structure->GetActorLocation(), &Lateral);
		if (Lateral > 1200.f || Along > RouteDistance - 250.f) continue;
		if (!Best || Along > BestAlong)
		{
			Best = Structure;
			BestAlong = Along;
		}
	}
	return Best;
}

// The zero vector also stands for a missing player state or game mode, and callers cannot tell it
// from a real base at the origin.
FVector AVornBotController::GetBaseLocation() const
{
	const AVornPlayerState* State = GetVornPlayerState();
	const AVornGameMode* GameMode = AVornGameMode::Get(this);
	return State && GameMode ? GameMode->GetTeamBaseLocation(State->GetTeam()) : FVector::ZeroVector;
}
