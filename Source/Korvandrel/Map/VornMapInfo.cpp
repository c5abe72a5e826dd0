/*
 * Looks up the world's map info and turns its half extent into a number that callers can divide
 * by, falling back to the default when there is no info or the value is unusable.
 */
#include "Korvandrel/Map/VornMapInfo.h"

#include "Engine/Core/Log.h"
#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(AVornMapInfo)

VORN_BEGIN_PROPERTIES(AVornMapInfo)
	VORN_PROPERTY(HalfExtent);
	VORN_PROPERTY(MapName);
VORN_END_PROPERTIES()

AVornMapInfo::AVornMapInfo()
{
	bReplicates = true;
	bAlwaysRelevant = true;
	// Sent once when a client joins; it never changes in play.
	SetNetDormancy(DORM_Initial);
}

AVornMapInfo* AVornMapInfo::Find(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return nullptr;
	TActorIterator<AVornMapInfo> It(World);
	return It ? *It : nullptr;
}

float AVornMapInfo::GetMapHalfExtent(const UObject* WorldContext)
{
	const AVornMapInfo* Info = Find(WorldContext);
	if (!Info) return DefaultHalfExtent;
	// The comparison rejects zero, negatives and NaN; isfinite also rejects infinity.
	if (Info->HalfExtent > 0.f && std::isfinite(Info->HalfExtent)) return Info->HalfExtent;
	if (!Info->bWarnedBadExtent)
	{
		// Mutable, as the lookup is const; without it each call would log again.
		Info->bWarnedBadExtent = true;
		VORN_LOG(LogVorn, Warning, "Mapa: meia extensao %.0f de %s invalida, usando %.0f", Info->HalfExtent, Info->GetName().c_str(),
			DefaultHalfExtent);
	}
	return DefaultHalfExtent;
}
