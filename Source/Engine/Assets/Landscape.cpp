/*
 * Registers the terrain actor class and finds a world's first landscape.
 */
#include "Engine/Assets/Landscape.h"

#include "Engine/World/ActorIterator.h"

VORN_IMPLEMENT_CLASS(ALandscape)

ALandscape* ALandscape::FindLandscape(const UWorld* World)
{
	TActorIterator<ALandscape> It(World);
	return It ? *It : nullptr;
}
