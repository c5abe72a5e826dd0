#pragma once
// The game module's log category; every log line of the game goes to it.
#include "Engine/Core/Log.h"

DECLARE_LOG_CATEGORY_EXTERN(LogVorn, Log, All)
