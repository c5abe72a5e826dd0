/*
 * Decides whether a side may dig at a point by running tests in turn, each able to refuse.
 * CanDigAt traces down for the ground, checks its terrain and slope, then tests the ground point
 * found, not the point asked for, against no-dig volumes and enemy buildings. CanDigLine repeats
 * this along a segment's length and keeps the slowest ground.
 */
#include "Korvandrel/Map/VornTrenchRules.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Collision/PhysicalMaterial.h"
#include "Engine/Core/Log.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornNoDigVolume.h"
#include "Korvandrel/Map/VornPhysicalMaterial.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>
#include <cmath>

namespace
{
	bool IsNearLivingEnemyStructure(const UWorld& World, const FVector& Location, EVornTeam Team)
	{
		// A side of None has no enemies, so the distance test never refuses it.
		if (Team == EVornTeam::None) return false;
		const double Limit = UVornTrenchRules::EnemyStructureDistance * UVornTrenchRules::EnemyStructureDistance;
		for (TActorIterator<AVornUnitBase> It(&World); It; ++It)
		{
			const AVornUnitBase* Unit = *It;
			if (!Unit->IsStructure() || Unit->bIsDead) continue;
			const EVornTeam Other = Unit->GetTeam();
			// Only the enemy's buildings: a neutral camp's building is nobody's front line.
			if (Other == EVornTeam::None || Other == EVornTeam::Neutral || Other == Team) continue;
			// Distance is measured flat and squared, so height is ignored; a building exactly 900
			// away does not refuse.
			const FVector Delta = Unit->GetActorLocation() - Location;
			if (Delta.X * Delta.X + Delta.Y * Delta.Y < Limit) return true;
		}
		return false;
	}

	bool IsInsideNoDigVolume(const UWorld& World, const FVector& Location)
	{
		for (TActorIterator<AVornNoDigVolume> It(&World); It; ++It)
			if (It->Contains(Location)) return true;
		return false;
	}
}

bool UVornTrenchRules::CanDigAt(const UObject* WorldContext, const FVector& Point, EVornTeam Team, float& OutSpeedFactor, FVector& OutGroundPoint)
{
	OutSpeedFactor = 1.f;
	OutGroundPoint = Point;
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return false;

	FCollisionQueryParams Params(FName("TrenchCheck"));
	Params.bReturnPhysicalMaterial = true;
	FHitResult Hit;
	const FVector Up(0.0, 0.0, GroundSearchDistance);
	// Only world-static objects are traced, so a trench's own zone, which is world-dynamic, is not
	// taken for ground.
	if (!World->LineTraceSingleByObjectType(Hit, Point + Up, Point - Up, FCollisionObjectQueryParams(ECC_WorldStatic), Params)) return false;
	// Set before the later tests, so a refused point still reports its ground.
	OutGroundPoint = Hit.Location;

	const UPhysicalMaterial* Material = Hit.GetPhysMaterial();
	const UVornPhysicalMaterial* Ground = Cast<UVornPhysicalMaterial>(Material);
	if (!Ground || !Ground->CanDig())
	{
		const AActor* HitActor = Hit.GetActor();
		const FString TerrainName = Ground ? FString(EnumToString(Ground->Terrain)) : Material ? Material->GetName() : FString("None");
		VORN_LOG(LogVorn, Verbose, "CanDigAt (%.0f, %.0f): terreno %s em %s", Point.X, Point.Y, TerrainName.c_str(),
			HitActor ? HitActor->GetName().c_str() : "None");
		return false;
	}
	// Clamped because rounding could push the value past 1, where acos gives NaN and the slope
	// test would let it through.
	const double CosSlope = std::clamp(Hit.ImpactNormal.GetSafeNormal().Z, -1.0, 1.0);
	// A ramp authored at exactly the limit measures a hair above it from its float heights.
	constexpr double SlopeToleranceDegrees = 1e-3;
	if (std::acos(CosSlope) * 180.0 / 3.14159265358979323846 > MaxSlopeDegrees + SlopeToleranceDegrees) return false;
	if (IsInsideNoDigVolume(*World, Hit.Location)) return false;
	if (IsNearLivingEnemyStructure(*World, Hit.Location, Team)) return false;
	OutSpeedFactor = Ground->DigSpeedFactor();
	return true;
}

bool UVornTrenchRules::CanDigLine(const UObject* WorldContext, const FVector& Center, const FVector& Direction, EVornTeam Team, float& MinSpeedFactor)
{
	MinSpeedFactor = 1.f;
	// Offsets run -100, -50, 0, 50 and 100 along Direction, which must have length 1 for that
	// spacing. One refused point refuses the line; MinSpeedFactor then covers only the points
	// before it.
	for (int32 Step = -2; Step <= 2; ++Step)
	{
		float SpeedFactor = 1.f;
		FVector Ground;
		if (!CanDigAt(WorldContext, Center + Direction * (50.0 * Step), Team, SpeedFactor, Ground)) return false;
		MinSpeedFactor = std::min(MinSpeedFactor, SpeedFactor);
	}
	return true;
}
