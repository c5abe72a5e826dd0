#include "Engine/Navigation/CrowdCorridor.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourPathCorridor.h>

bool CrowdCorridor::MoveWithinFirstPolygon(dtPathCorridor& Corridor, const float* Feet, const dtNavMeshQuery& Query, const dtQueryFilter* Filter)
{
	const int32 NumPolys = Corridor.getPathCount();
	const dtPolyRef* Path = Corridor.getPath();
	const dtNavMesh* Mesh = Query.getAttachedNavMesh();
	// Where the walk would refuse to start, it is left to refuse.
	if (NumPolys <= 0 || !Mesh || !Filter || !dtVisfinite(Feet) || !dtVisfinite(Corridor.getPos())) return false;
	const dtMeshTile* Tile = nullptr;
	const dtPoly* Poly = nullptr;
	if (dtStatusFailed(Mesh->getTileAndPolyByRef(Path[0], &Tile, &Poly))) return false;
	float Verts[DT_VERTS_PER_POLYGON * 3];
	for (int32 i = 0; i < Poly->vertCount; ++i) dtVcopy(&Verts[i * 3], &Tile->verts[Poly->verts[i] * 3]);
	if (!dtPointInPolygon(Feet, Verts, Poly->vertCount)) return false;
	// A corridor that comes back to its first polygon would be cut there by the walk's merge.
	for (int32 i = 1; i < NumPolys; ++i)
		if (Path[i] == Path[0]) return false;
	float Pos[3];
	dtVcopy(Pos, Feet);
	float Height = Corridor.getPos()[1];
	Query.getPolyHeight(Path[0], Pos, &Height);
	Pos[1] = Height;
	// The corridor has no setter for its position alone, and setting its whole path again would refuse a
	// corridor grown by merges to its full length: the position, a plain member, is written in place.
	dtVcopy(const_cast<float*>(Corridor.getPos()), Pos);
	return true;
}
