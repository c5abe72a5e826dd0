#pragma once
// Trench-line walls on the navigation mesh. A wall is marked with its builder side's trench area, and
// each side's query filter excludes the other side's area: enemy paths go around a wall while the
// builder side's units, which pass through their own walls, may plan across them. Neutral queriers avoid
// every wall. Every unit controller paths with the team filter, a meta filter that picks the querier's
// side's filter.
#include "Engine/Navigation/NavArea.h"
#include "Engine/Navigation/NavigationQueryFilter.h"
#include "Korvandrel/VornTypes.h"

// Walls laid by West.
class UVornNavArea_TrenchWest : public UNavArea
{
	VORN_CLASS(UVornNavArea_TrenchWest, UNavArea)

public:
	UVornNavArea_TrenchWest();
};

// Walls laid by East.
class UVornNavArea_TrenchEast : public UNavArea
{
	VORN_CLASS(UVornNavArea_TrenchEast, UNavArea)

public:
	UVornNavArea_TrenchEast();
};

// West's paths never enter East's walls.
class UVornNavFilter_West : public UNavigationQueryFilter
{
	VORN_CLASS(UVornNavFilter_West, UNavigationQueryFilter)

public:
	UVornNavFilter_West();
};

// East's paths never enter West's walls.
class UVornNavFilter_East : public UNavigationQueryFilter
{
	VORN_CLASS(UVornNavFilter_East, UNavigationQueryFilter)

public:
	UVornNavFilter_East();
};

// Everyone else's paths enter no wall.
class UVornNavFilter_Neutral : public UNavigationQueryFilter
{
	VORN_CLASS(UVornNavFilter_Neutral, UNavigationQueryFilter)

public:
	UVornNavFilter_Neutral();
};

// The side's filter of the querying unit (a controller's pawn); without a querier it excludes both walls.
class UVornNavFilter_Team : public UNavigationQueryFilter
{
	VORN_CLASS(UVornNavFilter_Team, UNavigationQueryFilter)

public:
	UVornNavFilter_Team();

	TSubclassOf<UNavigationQueryFilter> GetSimpleFilterForAgent(const UObject& Querier) const override;
};

namespace VornTrenchNavigation
{
	// West -> UVornNavFilter_West, East -> UVornNavFilter_East, any other side -> UVornNavFilter_Neutral.
	TSubclassOf<UNavigationQueryFilter> GetFilterClassForTeam(EVornTeam Team);
	// West -> UVornNavArea_TrenchWest, East -> UVornNavArea_TrenchEast, any other side -> the null area,
	// which no path crosses.
	TSubclassOf<UNavArea> GetTrenchAreaClassForTeam(EVornTeam Team);
}
