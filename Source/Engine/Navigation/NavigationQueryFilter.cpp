/*
 * Collects area rules on filter classes, picks the class that applies to a querier, and wraps
 * Detour's filter as the runtime form. The rules are only listed here; the navigation data turns a
 * class into a runtime filter with its own area ids.
 */
#include "Engine/Navigation/NavigationQueryFilter.h"

#include "Engine/Navigation/NavArea.h"
#include "Engine/Navigation/NavigationData.h"

#include <recastnavigation/DetourNavMeshQuery.h>

VORN_IMPLEMENT_CLASS(UNavigationQueryFilter)

UNavigationQueryFilter::UNavigationQueryFilter() = default;

void UNavigationQueryFilter::AddExcludedArea(TSubclassOf<UNavArea> AreaClass)
{
	// An entry without a class could match no area, so it is not added.
	if (!AreaClass) return;
	FNavigationFilterArea Entry;
	Entry.AreaClass = AreaClass;
	Entry.bIsExcluded = true;
	Areas.push_back(Entry);
}

void UNavigationQueryFilter::AddTravelCostOverride(TSubclassOf<UNavArea> AreaClass, float TravelCost)
{
	if (!AreaClass) return;
	FNavigationFilterArea Entry;
	Entry.AreaClass = AreaClass;
	Entry.bOverrideTravelCost = true;
	Entry.TravelCostOverride = TravelCost;
	Areas.push_back(Entry);
}

FSharedConstNavQueryFilter UNavigationQueryFilter::GetQueryFilter(const ANavigationData* NavData, const UObject* Querier,
	TSubclassOf<UNavigationQueryFilter> FilterClass)
{
	if (!NavData) return nullptr;
	if (!FilterClass) return NavData->GetDefaultQueryFilter();
	// The class's default object is asked, so no filter instance is needed; without a querier the
	// meta class itself is used.
	const UNavigationQueryFilter* Default = FilterClass.GetDefaultObject();
	if (Default && Default->IsMetaFilter() && Querier)
	{
		// The meta class's own areas stand when it has no answer for this querier.
		if (TSubclassOf<UNavigationQueryFilter> Picked = Default->GetSimpleFilterForAgent(*Querier)) FilterClass = Picked;
	}
	return NavData->GetQueryFilter(FilterClass);
}

FNavigationQueryFilter::FNavigationQueryFilter() : Filter(std::make_unique<dtQueryFilter>()) {}

// Defined here because the unique_ptr needs the full dtQueryFilter type to delete it, and the
// header only declares it.
FNavigationQueryFilter::~FNavigationQueryFilter() = default;

// The Detour filter is copied, not shared, so changing a cost on the copy leaves the original
// alone.
FNavigationQueryFilter::FNavigationQueryFilter(const FNavigationQueryFilter& Other)
	: Filter(std::make_unique<dtQueryFilter>(*Other.Filter)), FilterClass(Other.FilterClass) {}

FNavigationQueryFilter& FNavigationQueryFilter::operator=(const FNavigationQueryFilter& Other)
{
	if (this != &Other)
	{
		*Filter = *Other.Filter;
		FilterClass = Other.FilterClass;
	}
	return *this;
}

void FNavigationQueryFilter::SetAreaCost(uint8 AreaId, float Cost)
{
	// Detour indexes its cost array without a bounds check, so ids past the end are dropped here.
	if (AreaId < DT_MAX_AREAS) Filter->setAreaCost(AreaId, Cost);
}

float FNavigationQueryFilter::GetAreaCost(uint8 AreaId) const
{
	return AreaId < DT_MAX_AREAS ? Filter->getAreaCost(AreaId) : 0.f;
}

void FNavigationQueryFilter::SetIncludeFlags(uint16 Flags)
{
	Filter->setIncludeFlags(Flags);
}

uint16 FNavigationQueryFilter::GetIncludeFlags() const
{
	return Filter->getIncludeFlags();
}
