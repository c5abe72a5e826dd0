#pragma once
// Marks the part of the map where the navigation mesh is built.
#include "Engine/Assets/Volume.h"

class ANavMeshBoundsVolume : public AVolume
{
	VORN_CLASS(ANavMeshBoundsVolume, AVolume)
};
