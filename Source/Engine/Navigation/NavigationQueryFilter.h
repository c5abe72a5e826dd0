#pragma once
// Query filters. A filter class (UNavigationQueryFilter and the game's subclasses) lists area cost
// overrides and excluded areas; each navigation data turns a class into a runtime filter
// (FNavigationQueryFilter) with the area ids of its own mesh, once per class. A meta filter picks the
// filter class by the querier (a side's units get their side's filter).
#include "Engine/Navigation/NavigationTypes.h"

class UNavArea;
class dtQueryFilter;

struct FNavigationFilterArea
{
	TSubclassOf<UNavArea> AreaClass;
	// Paths found with the filter never enter an excluded area.
	bool bIsExcluded = false;
	bool bOverrideTravelCost = false;
	float TravelCostOverride = 1.f;
};

class UNavigationQueryFilter : public UObject
{
	VORN_CLASS(UNavigationQueryFilter, UObject)

public:
	UNavigationQueryFilter();

	TArray<FNavigationFilterArea> Areas;

	void AddExcludedArea(TSubclassOf<UNavArea> AreaClass);
	void AddTravelCostOverride(TSubclassOf<UNavArea> AreaClass, float TravelCost);

	// A meta filter answers with another filter class per querier; its own areas apply to queries made
	// without a querier (or when it answers with no class).
	bool IsMetaFilter() const { return bIsMetaFilter; }
	virtual TSubclassOf<UNavigationQueryFilter> GetSimpleFilterForAgent(const UObject& /*Querier*/) const { return nullptr; }

	// The runtime filter of FilterClass on NavData (meta filters resolved by Querier); the data's
	// default filter when no class is given. Null without navigation data.
	static FSharedConstNavQueryFilter GetQueryFilter(const ANavigationData* NavData, const UObject* Querier,
		TSubclassOf<UNavigationQueryFilter> FilterClass);

protected:
	bool bIsMetaFilter = false;
};

// A filter ready for queries on one navigation data: a travel cost per area id and the areas it may
// enter.
class FNavigationQueryFilter
{
public:
	FNavigationQueryFilter();
	~FNavigationQueryFilter();
	FNavigationQueryFilter(const FNavigationQueryFilter& Other);
	FNavigationQueryFilter& operator=(const FNavigationQueryFilter& Other);

	void SetAreaCost(uint8 AreaId, float Cost);
	float GetAreaCost(uint8 AreaId) const;
	// Polygons carry one flag bit per area; a filter may enter the polygons whose flags it includes.
	void SetIncludeFlags(uint16 Flags);
	uint16 GetIncludeFlags() const;
	// A filter that can enter no polygon answers every query with "not found".
	bool IsEmpty() const { return GetIncludeFlags() == 0; }

	// The filter class this was made from (null for the default filter).
	UClass* GetFilterClass() const { return FilterClass; }
	void SetFilterClass(UClass* InFilterClass) { FilterClass = InFilterClass; }

	const dtQueryFilter* GetDetourFilter() const { return Filter.get(); }

private:
	std::unique_ptr<dtQueryFilter> Filter;
	UClass* FilterClass = nullptr;
};
