#pragma once
// Corridor work the crowd does without the navigation library's general routines, where their outcome is
// certain and the library would spend most of its time finding the same polygons again:
// - feet that stand on the corridor's first polygon: the library's surface walk from the corridor's
//   position would stop on that very polygon at once, leave the corridor as it is and put the position at
//   the feet, at the surface's height; only that height is asked of the library;
// - the corners toward the target over a corridor of ground polygons: the same funnel over the same portals
//   with the same float operations, each polygon looked up once;
// - the line-of-sight shortening of a corridor of two polygons whose ray leaves the first polygon into the
//   second: the library's merge of the ray's polygons would give the same two polygons back.
// Each returns "not done" wherever the library's answer could differ, and the caller asks the library.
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

	// The longest corridor whose corners are found here.
	constexpr int32 MaxFunnelPolys = 64;

	// Writes what dtPathCorridor::findCorners would with the same arguments and returns the corner count,
	// or returns -1 having written nothing useful where the corridor is not plain ground the funnel can
	// walk alone (an off-mesh link, a polygon or portal the mesh does not have, a link over part of a tile
	// border edge, a point that is no number, a corridor longer than MaxFunnelPolys).
	int32 FindCorners(const dtPathCorridor& Corridor, const dtNavMesh& Mesh, const dtNavMeshQuery* Query, float* CornerVerts, unsigned char* CornerFlags, dtPolyRef* CornerPolys,
		int32 MaxCorners);

	// True when dtPathCorridor::optimizePathVisibility toward Next with this range and filter certainly
	// leaves the corridor as it is and so need not be asked; false where only the library can tell.
	bool IsVisibilityShortcutIdle(const dtPathCorridor& Corridor, const float* Next, float PathOptimizationRange, const dtNavMesh& Mesh,
		const dtQueryFilter* Filter);
}
