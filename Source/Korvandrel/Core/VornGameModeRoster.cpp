// The statistics the unit roster feeds: precision shots per commander name and squad soldier deaths.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Core/StringFormat.h"
#include "Korvandrel/Korvandrel.h"

// Names are keyed in lower case, so spellings that differ only in case share one entry. The first
// spelling seen is stored beside the counters and is the one the summary prints.
FVornPrecisionStats& AVornGameMode::FindOrAddPrecisionStats(const FString& Name)
{
	auto [It, bAdded] = PrecisionStats.try_emplace(StringUtil::ToLower(Name));
	if (bAdded) It->second.first = Name;
	return It->second.second;
}

const FVornPrecisionStats* AVornGameMode::FindPrecisionStats(const FString& Name) const
{
	// Uses the same lower-case key as the insert, but a miss returns null and adds no entry.
	const auto It = PrecisionStats.find(StringUtil::ToLower(Name));
	return It == PrecisionStats.end() ? nullptr : &It->second.second;
}

void AVornGameMode::RecordSoldierDeath(const FString& KillerLabel, const FString& ModeText, const FString& OrderText, bool bCommanderDead,
	bool bUnderEnemyStructure, bool bScreened)
{
	FVornSoldierDeathStats& Deaths = SoldierDeathStats;
	++Deaths.Total;
	// The index operator starts an unseen label at 0, so its first death counts 1.
	++Deaths.ByKiller[KillerLabel];
	++Deaths.ByMode[ModeText];
	++Deaths.ByOrder[OrderText];
	if (bCommanderDead) ++Deaths.WithCommanderDead;
	if (bUnderEnemyStructure)
	{
		++Deaths.UnderEnemyStructure;
		// Counted inside the structure branch, so Uncovered cannot outgrow UnderEnemyStructure
		// here, and bScreened has no effect on other deaths.
		if (!bScreened) ++Deaths.Uncovered;
	}
}

void AVornGameMode::LogPrecisionSummary(const FString& Clock) const
{
	if (PrecisionStats.empty()) return;
	// A commander with no shots has a zero denominator and shows 0%; 3 of 4 gives 75%. The precise
	// share is taken of all shots, not of those in band.
	const auto Percent = [](int32 Part, int32 Whole) { return Whole > 0 ? 100.f * static_cast<float>(Part) / static_cast<float>(Whole) : 0.f; };
	FString Entries;
	for (const auto& [Key, Entry] : PrecisionStats)
	{
		const FString& Name = Entry.first;
		const FVornPrecisionStats& R = Entry.second;
		Entries += Printf(
			"%s%s: %d tiro(s), na faixa %.0f%%, certeiros %d (%.0f%%), +%.0f de dano | em Comandantes %d tiro(s), na faixa %.0f%%, certeiros "
			"%d (%.0f%%), +%.0f | mira aberta %d, passos por andar %d",
			Entries.empty() ? "" : "; ", Name.c_str(), R.Shots, Percent(R.InBandShots, R.Shots), R.PreciseShots, Percent(R.PreciseShots, R.Shots),
			R.BonusDamage, R.CommanderShots, Percent(R.CommanderInBandShots, R.CommanderShots), R.CommanderPreciseShots,
			Percent(R.CommanderPreciseShots, R.CommanderShots), R.CommanderBonusDamage, R.AimOpened, R.StepsLostToMovement);
	}
	VORN_LOG(LogVorn, Log, "Certeiro (resumo) %s: %s", Clock.c_str(), Entries.c_str());
}
