/*
 * Implements a volume class that adds no state or behaviour to AVolume.
 */
#include "Engine/Assets/NavMeshBoundsVolume.h"

VORN_IMPLEMENT_CLASS(ANavMeshBoundsVolume)
