/*
 * Checks a cast point against the ability's range and spawns ground zones for a caster, reporting
 * refusal through false or null.
 */
#include "Korvandrel/Abilities/VornAbilityCast.h"

#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Abilities/Zones/VornZoneActor.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <cmath>

bool VornAbilityCast::IsFinite(const FVector& Point)
{
	// Rejects NaN and infinity in any coordinate. Z matters too, because the range test is
	// horizontal and would let a bad height through.
	return std::isfinite(Point.X) && std::isfinite(Point.Y) && std::isfinite(Point.Z);
}

bool VornAbilityCast::GetPlacementPoint(const UVornGameplayAbility& Ability, const AVornUnitBase* Caster, FVector& OutPoint)
{
	// Written even when the cast is refused, so callers must look at the result first.
	OutPoint = Ability.GetCastLocation();
	if (!Caster || !IsFinite(OutPoint)) return false;
	// A range of 600 accepts points up to 750 away.
	const double Reach = Ability.GetCastRangeFor(Caster, Ability.GetAbilityLevel()) + CastRangeSlack;
	return FVector::Dist2D(Caster->GetActorLocation(), OutPoint) <= Reach;
}

AVornZoneActor* VornAbilityCast::PlaceZone(UClass* ZoneClass, AVornUnitBase* Caster, const FVector& Point, float Radius, float LifeSeconds)
{
	UWorld* World = Caster ? Caster->GetWorld() : nullptr;
	if (!World || !ZoneClass || !ZoneClass->IsChildOf(AVornZoneActor::StaticClass())) return nullptr;
	FActorSpawnParameters Parameters;
	Parameters.Owner = Caster;
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AVornZoneActor* Zone = World->SpawnActor<AVornZoneActor>(ZoneClass, Point, FRotator::ZeroRotator, Parameters);
	// Radius, lifetime and source arrive only here, after the spawn.
	if (Zone) Zone->InitZone(Caster, Radius, LifeSeconds);
	return Zone;
}
