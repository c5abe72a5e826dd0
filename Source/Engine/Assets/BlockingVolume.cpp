/*
 * Holds only the class macro for ABlockingVolume, which adds no members.
 */
#include "Engine/Assets/BlockingVolume.h"

VORN_IMPLEMENT_CLASS(ABlockingVolume)
