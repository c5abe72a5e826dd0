// The statistics the unit roster feeds: precision shots per commander name and squad soldier deaths.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Core/StringFormat.h"

FVornPrecisionStats& AVornGameMode::FindOrAddPrecisionStats(const FString& Name)
{
	auto [It, bAdded] = PrecisionStats.try_emplace(StringUtil::ToLower(Name));
	if (bAdded) It->second.first = Name;
	return It->second.second;
}

const FVornPrecisionStats* AVornGameMode::FindPrecisionStats(const FString& Name) const
{
	const auto It = PrecisionStats.find(StringUtil::ToLower(Name));
	return It == PrecisionStats.end() ? nullptr : &It->second.second;
}

void AVornGameMode::RecordSoldierDeath(const FString& KillerLabel, const FString& ModeText, const FString& OrderText, bool bCommanderDead,
	bool bUnderEnemyStructure, bool bScreened)
{
	FVornSoldierDeathStats& Deaths = SoldierDeathStats;
	++Deaths.Total;
	++Deaths.ByKiller[KillerLabel];
	++Deaths.ByMode[ModeText];
	++Deaths.ByOrder[OrderText];
	if (bCommanderDead) ++Deaths.WithCommanderDead;
	if (bUnderEnemyStructure)
	{
		++Deaths.UnderEnemyStructure;
		if (!bScreened) ++Deaths.Uncovered;
	}
}
