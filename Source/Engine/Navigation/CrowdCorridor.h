#pragma once
// Corridor moves the crowd makes without the navigation library's general walk, where the walk's outcome
// is certain: feet that stand on the corridor's first polygon. The library's surface walk from the
// corridor's position would stop on that very polygon at once, leave the corridor as it is and put the
// position at the feet, at the surface's height; only that height is asked of the library.
#include "Engine/Core/CoreTypes.h"

#include <recastnavigation/DetourNavMesh.h>

class dtNavMeshQuery;
class dtPathCorridor;
class dtQueryFilter;

namespace CrowdCorridor
{
	// Moves the corridor's position to Feet as dtPathCorridor::movePosition would with the same query and
	// filter, and returns true, when the feet stand on its first polygon; otherwise changes nothing and
	// returns false.
	bool MoveWithinFirstPolygon(dtPathCorridor& Corridor, const float* Feet, const dtNavMeshQuery& Query, const dtQueryFilter* Filter);
}
