#pragma once
// Fills a world from a map file. A map is a JSON object:
//   "GameMode":         the map's game mode class (used when the travel URL names none)
//   "Terrain":          {"Origin": [X, Y, Z], "CellSize": 500, "Columns": 9, "Rows": 9,
//                        "Heights": [Columns * Rows numbers, row by row; omitted for flat ground],
//                        "Material": "Dirt",
//                        "CellMaterials": {"Names": ["Dirt", "Mud"], "Cells": [one index per cell]},
//                        "Regions": [{"Material": "Mud", "Min": [X, Y], "Max": [X, Y]}]}
//                       becomes an ALandscape holding the height field
//   "WaterBodies":      [{"Name", "Location", "Rotation", "Scale", "Properties"}]: AWaterBody actors
//   "NavigationBounds": [{"Name", "Min": [X, Y, Z], "Max": [X, Y, Z]}]: ANavMeshBoundsVolume actors
//   "Actors":           [{"Class", "Name", "Location", "Rotation", "Scale", "Tags", "Properties"}]
// Vectors are [X, Y, Z] or {"X": ..}; rotations [Pitch, Yaw, Roll], {"Yaw": ..} or a yaw alone; a scale
// may be one number. Each placed actor is spawned deferred, gets its tags and its declared fields by
// name, then finishes spawning, so BeginPlay sees the authored values.
// Every problem (unknown class, unknown field, bad value, unknown key) is one warning naming the file and
// the entry; the entry (or only the bad value) is skipped and the rest of the map loads.
#include "Engine/Core/CoreTypes.h"

class UWorld;
class FMapFile;

class FMapLoader
{
public:
	// Spawns the map's contents into the world (normally before it begins play). Returns the number of
	// problems warned about.
	static int32 SpawnMapContents(UWorld* World, const FMapFile& Map);
	// Reads and spawns; false when the map could not be read (nothing is spawned then).
	static bool LoadMap(UWorld* World, std::string_view MapName, int32* OutNumProblems = nullptr);
};
