/*
 * Sets up an information actor as hidden and without collision.
 */
#include "Engine/Framework/Info.h"

VORN_IMPLEMENT_CLASS(AInfo)

AInfo::AInfo()
{
	SetActorHiddenInGame(true);
	SetActorEnableCollision(false);
}
