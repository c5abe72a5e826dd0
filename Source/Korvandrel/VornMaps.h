#pragma once
// The maps a player can choose in the menu and the lobby, in the order they are listed.
#include "Engine/Core/Name.h"

struct FVornPlayableMap
{
	FName MapName;
	FString Label;
	FString Description;
};

namespace VornMapUtil
{
	// Four rows, filled once at program start; the menu and the lobby read them by index 0 to 3.
	const TArray<FVornPlayableMap>& PlayableMaps();
	// The row of a map, or null when the map is not playable.
	const FVornPlayableMap* FindPlayableMap(FName MapName);
	// The label of a map; "?" for a map that is not in the table.
	FString GetMapLabel(FName MapName);
}
