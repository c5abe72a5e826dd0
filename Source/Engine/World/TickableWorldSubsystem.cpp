/*
 * Implements the class boilerplate for a base whose Tick does nothing.
 */
#include "Engine/World/TickableWorldSubsystem.h"

VORN_IMPLEMENT_CLASS(UTickableWorldSubsystem)
