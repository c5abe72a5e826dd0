/*
 * Holds the class macro for the subsystem base; its hooks are inline.
 */
#include "Engine/World/Subsystem.h"

VORN_IMPLEMENT_CLASS(USubsystem)
