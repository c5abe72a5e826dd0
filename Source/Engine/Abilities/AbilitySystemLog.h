#pragma once
// Log category of the ability system: refused applications, missing set-by-caller values, misuse.
#include "Engine/Core/Log.h"

DECLARE_LOG_CATEGORY_EXTERN(LogAbilitySystem, Log, All)
