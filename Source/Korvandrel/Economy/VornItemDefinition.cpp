#include "Korvandrel/Economy/VornItemDefinition.h"

#include "Korvandrel/Abilities/VornGameplayAbility.h"

VORN_IMPLEMENT_CLASS(UVornItemDefinition)

UVornItemDefinition::UVornItemDefinition() = default;
