/*
 * Passes the version and then the items through one archive, in that order.
 */
#include "Engine/Abilities/GameplayAbilityGrantList.h"

#include "Engine/Core/Archive.h"

void FGameplayAbilitySpecContainer::Serialize(FArchive& Ar)
{
	Ar << Version << Items;
}
