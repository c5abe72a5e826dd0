/*
 * Maps a side to the navigation area its trench walls carry and to the query filter its units path
 * with. The two areas differ only in class and draw colour; the filters do the work by excluding
 * them. A query made with the team filter goes through GetSimpleFilterForAgent, which finds the
 * querier's side and returns one of the plain filters from GetFilterClassForTeam.
 */
#include "Korvandrel/Map/VornTrenchNavigation.h"

#include "Engine/Framework/Controller.h"
#include "Engine/Navigation/NavArea_Null.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(UVornNavArea_TrenchWest)
VORN_IMPLEMENT_CLASS(UVornNavArea_TrenchEast)
VORN_IMPLEMENT_CLASS(UVornNavFilter_West)
VORN_IMPLEMENT_CLASS(UVornNavFilter_East)
VORN_IMPLEMENT_CLASS(UVornNavFilter_Neutral)
VORN_IMPLEMENT_CLASS(UVornNavFilter_Team)

UVornNavArea_TrenchWest::UVornNavArea_TrenchWest()
{
	DrawColor = FColor(60, 120, 255, 255);
}

UVornNavArea_TrenchEast::UVornNavArea_TrenchEast()
{
	DrawColor = FColor(255, 70, 60, 255);
}

UVornNavFilter_West::UVornNavFilter_West()
{
	AddExcludedArea(UVornNavArea_TrenchEast::StaticClass());
}

UVornNavFilter_East::UVornNavFilter_East()
{
	AddExcludedArea(UVornNavArea_TrenchWest::StaticClass());
}

UVornNavFilter_Neutral::UVornNavFilter_Neutral()
{
	AddExcludedArea(UVornNavArea_TrenchWest::StaticClass());
	AddExcludedArea(UVornNavArea_TrenchEast::StaticClass());
}

UVornNavFilter_Team::UVornNavFilter_Team()
{
	AddExcludedArea(UVornNavArea_TrenchWest::StaticClass());
	AddExcludedArea(UVornNavArea_TrenchEast::StaticClass());
	// Marks the filter as one to be resolved per querier through GetSimpleFilterForAgent; the
	// exclusions above hold when no querier is given.
	bIsMetaFilter = true;
}

TSubclassOf<UNavigationQueryFilter> UVornNavFilter_Team::GetSimpleFilterForAgent(const UObject& Querier) const
{
	const UObject* Agent = &Querier;
	// A controller without a pawn leaves Agent null, the cast then gives null, and the neutral
	// filter is the answer.
	if (const AController* Controller = Cast<AController>(Agent)) Agent = Controller->GetPawn();
	const AVornUnitBase* Unit = Cast<AVornUnitBase>(Agent);
	return VornTrenchNavigation::GetFilterClassForTeam(Unit ? Unit->GetTeam() : EVornTeam::None);
}

TSubclassOf<UNavigationQueryFilter> VornTrenchNavigation::GetFilterClassForTeam(EVornTeam Team)
{
	if (Team == EVornTeam::West) return UVornNavFilter_West::StaticClass();
	if (Team == EVornTeam::East) return UVornNavFilter_East::StaticClass();
	return UVornNavFilter_Neutral::StaticClass();
}

TSubclassOf<UNavArea> VornTrenchNavigation::GetTrenchAreaClassForTeam(EVornTeam Team)
{
	if (Team == EVornTeam::West) return UVornNavArea_TrenchWest::StaticClass();
	if (Team == EVornTeam::East) return UVornNavArea_TrenchEast::StaticClass();
	return UNavArea_Null::StaticClass();
}
