/*
 * Keeps a numbered log of mesh changes, against which a path is tested for ground rebuilt since it
 * was found. Both recorders take the next number and drop the oldest entry past the limit, so the
 * log rises without gaps.
 */
#include "Engine/Navigation/NavigationData.h"

#include "Engine/Navigation/NavigationPath.h"
#include "Engine/World/SceneComponent.h"

VORN_IMPLEMENT_CLASS(ANavigationData)

ANavigationData::ANavigationData()
{
	SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
	PrimaryActorTick.bCanEverTick = false;
}

// After 70 changes the log holds 7 to 70: a path found at count 6 can still be checked, while one
// found at 5 has lost change 6 and gets true.
bool ANavigationData::DoChangesSinceTouchPath(uint64 SinceCount, const FNavigationPath& Path) const
{
	// Changes older than what is remembered may have touched anything.
	if (RecentChanges.empty() || RecentChanges.front().Count > SinceCount + 1) return true;
	for (const FChange& Change : RecentChanges)
	{
		if (Change.Count <= SinceCount) continue;
		if (Change.bEverything || Path.IntersectsXY(Change.Bounds)) return true;
	}
	return false;
}

void ANavigationData::RecordChange(const FBox& Bounds)
{
	FChange Change;
	Change.Count = ++ChangeCount;
	Change.Bounds = Bounds;
	RecentChanges.push_back(Change);
	if (RecentChanges.size() > MaxRememberedChanges) RecentChanges.erase(RecentChanges.begin());
}

void ANavigationData::RecordFullChange()
{
	FChange Change;
	Change.Count = ++ChangeCount;
	Change.bEverything = true;
	RecentChanges.push_back(Change);
	if (RecentChanges.size() > MaxRememberedChanges) RecentChanges.erase(RecentChanges.begin());
}
