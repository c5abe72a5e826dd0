#include "Korvandrel/Map/VornMapInfo.h"

#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"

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
	return Info ? Info->HalfExtent : DefaultHalfExtent;
}
