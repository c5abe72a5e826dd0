#pragma once
// Small trench records shared by the trench segment and the callers that spawn segments.
#include "Engine/Core/CoreTypes.h"

// What a spawned segment is for: a dug segment counts against its side's cap of 12 and makes room by
// removing the oldest; a trench-line section is a wall and neither counts nor removes anything.
enum class EVornTrenchSpawn : uint8
{
	Dug,
	TrenchLine,
};
