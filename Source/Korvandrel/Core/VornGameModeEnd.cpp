// The end of a match (once, with its winner, closing the match record at once), the debug weather, and
// the diagnostics summary of the match written every 60 s and at the end.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornServerSubsystem.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	// 100 x Part / Base; 0 when the base is below 1.
	float Percent(float Part, float Base)
	{
		// Keeps a weapon without shots from dividing by 0. 3 of 12 gives 25.
		return Base < 1.f ? 0.f : 100.f * Part / Base;
	}
}

// Only the first call counts: once the phase is Ended, later calls return, so a second Ancient
// falling or a late abandonment cannot change the winner.
void AVornGameMode::EndMatch(EVornTeam Winner)
{
	AVornGameState* GameState = AVornGameState::Get(this);
	if (!GameState || GameState->GetPhase() == EVornMatchPhase::Ended) return;
	// Set before the phase, so that code reacting to Ended already finds the winner.
	GameState->SetWinner(Winner);
	GameState->SetPhase(EVornMatchPhase::Ended);
	VORN_LOG(LogVorn, Log, "Partida encerrada: vitoria do time %s aos %s%s", VornTeamUtil::GetTeamDisplayName(Winner).c_str(),
		GameState->GetClockString().c_str(), GameState->WasEndedByAbandon() ? " (abandono do outro time)" : "");
	// The record is closed with this result now rather than at its next tick.
	if (UVornServerSubsystem* Server = UVornServerSubsystem::Get(this); Server && !Server->GetMatchDir().empty())
		Server->TickMatchRecord(0.f);
	// Last, so the summary closes the match log after the result.
	LogMatchStatistics();
}

bool AVornGameMode::IsMatchOver() const
{
	const AVornGameState* GameState = AVornGameState::Get(this);
	return GameState && GameState->GetPhase() == EVornMatchPhase::Ended;
}

bool AVornGameMode::IsMatchWonByWest() const
{
	const AVornGameState* GameState = AVornGameState::Get(this);
	// IsMatchOver is false without a game state, so testing it first also protects the pointer.
	return IsMatchOver() && GameState->GetWinnerTeam() == EVornTeam::West;
}

void AVornGameMode::DebugSetWeather(bool bRaining)
{
	AVornGameState* GameState = AVornGameState::Get(this);
	if (!GameState) return;
	// MatchTick stops rain once this time has passed, so without a new end time debug rain would
	// be gone on the next tick. The planned rains stay in the list and still come.
	RainEndMatchTime = GameState->GetMatchTime() + UVornGameSettings::Get()->RainDurationSeconds;
	GameState->SetRaining(bRaining);
}

// Largest count first; ties keep the map's key order because the sort is stable. A=2, B=5, C=2
// becomes "B=5 A=2 C=2".
FString AVornGameMode::SummarizeCounts(const TSortedMap<FString, int32>& Counts)
{
	if (Counts.empty()) return "-";
	TArray<std::pair<FString, int32>> Sorted(Counts.begin(), Counts.end());
	std::stable_sort(Sorted.begin(), Sorted.end(), [](const auto& A, const auto& B) { return A.second > B.second; });
	FString Text;
	for (const auto& [Key, Count] : Sorted) Text += Printf("%s%s=%d", Text.empty() ? "" : " ", Key.c_str(), Count);
	return Text;
}

// Takes the values by copy because it sorts them. P is a fraction from 0 to 1, clamped, and a
// result between two values is interpolated: for 1, 2, 4, 8 and P = 0.5, X is 1.5 and the result 2
// + 0.5 x (4 - 2) = 3.
float AVornGameMode::Percentile(TArray<float> Values, float P)
{
	if (Values.empty()) return 0.f;
	std::sort(Values.begin(), Values.end());
	const float X = std::clamp(P, 0.f, 1.f) * static_cast<float>(Values.size() - 1);
	const size_t Low = static_cast<size_t>(std::floor(X));
	// At P = 1 Low is already the last index, and Low + 1 would read past the end.
	const size_t High = std::min(Low + 1, Values.size() - 1);
	return Values[Low] + (X - static_cast<float>(Low)) * (Values[High] - Values[Low]);
}

// Writes one line for soldiers, one per telegraphed ability, one for commander deaths and one for
// precision shots, leaving out those without data. It clears none of the records it reads, so each
// summary covers the match so far.
void AVornGameMode::LogMatchStatistics()
{
	const AVornGameState* GameState = AVornGameState::Get(this);
	if (!GameState || !GameState->IsMatchClockRunning()) return;
	const float MatchTime = GameState->GetMatchTime();
	// Nothing is written before match time 0, when rates per minute would mean nothing.
	if (!(MatchTime > 0.f)) return;
	const FString Clock = GameState->GetClockString();

	const FVornSoldierDeathStats& Soldiers = GetSoldierDeathStats();
	// The minutes are kept at 0.01 or more so that the first instants do not divide by almost 0.
	// 30 deaths in 600 s give 3.0 a minute.
	VORN_LOG(LogVorn, Log,
		"Esquadrao (resumo) %s: soldados mortos=%d (%.1f/min) comandantes mortos=%d | assassino: %s | com Comandante morto=%d | no "
		"alcance de estrutura=%d (descoberta=%d) | modo: %s | ordem: %s",
		Clock.c_str(), Soldiers.Total, static_cast<float>(Soldiers.Total) / std::max(MatchTime / 60.f, 0.01f), CommanderDeaths,
		SummarizeCounts(Soldiers.ByKiller).c_str(), Soldiers.WithCommanderDead, Soldiers.UnderEnemyStructure, Soldiers.Uncovered,
		SummarizeCounts(Soldiers.ByMode).c_str(), SummarizeCounts(Soldiers.ByOrder).c_str());
	LogPrecisionSummary(Clock);

	for (const auto& [Key, Record] : TelegraphRecords)
	{
		// Hits are summed over all casts, so the line divides them by Count, or shows 0 when there
		// was no cast, only cancelled ones for example.
		const FVornTelegraphStats& T = Record.Totals;
		VORN_LOG(LogVorn, Log,
			"Reacao (resumo) %s: %s: %d lancamento(s), %d cancelado(s) no preparo, %.1f alvo(s) por lancamento | Comandantes na area no "
			"inicio %d, atingidos %d, escaparam %d, dava para sair a tempo %d (saida mediana %.2f s) | todas as unidades: na area %d, "
			"escaparam %d, entraram %d, dava para sair %d",
			Clock.c_str(), Record.AbilityName.c_str(), Record.Count, Record.CancelCount,
			Record.Count < 1 ? 0.f : static_cast<float>(T.Hits) / static_cast<float>(Record.Count), T.CommandersAtStart, T.HitCommanders,
			T.EscapedCommanders, T.CommandersCouldEscape, Percentile(T.CommanderEscapeSeconds, 0.5f), T.InAreaAtStart, T.Escaped, T.Entered,
			T.CouldEscape);
	}

	// The divisions by Count below rely on this test for a value of at least 1.
	if (!CommanderDeathRecords.empty())
	{
		const float Count = static_cast<float>(CommanderDeathRecords.size());
		TArray<float> Fights, FullHealthFights;
		int32 ManyEnemies = 0, Stunned = 0;
		float Explosive = 0.f, BiggestHit = 0.f;
		// Labels in order of first appearance with their fight lengths.
		TArray<std::pair<FString, TArray<float>>> ByLabel;
		for (const FVornCommanderDeathRecord& Record : CommanderDeathRecords)
		{
			Fights.push_back(Record.FightSeconds);
			// A subset of the fights, those begun with 90% health or more. It may stay empty, and
			// Percentile then reports 0.
			if (Record.StartHealthFraction >= 0.9f) FullHealthFights.push_back(Record.FightSeconds);
			if (Record.EnemyCommanders >= 2) ++ManyEnemies;
			if (Record.StunSeconds > 0.f) ++Stunned;
			// Sums of fractions; multiplied by 100 / Count they become mean percentages. 0.2 and
			// 0.6 over two deaths give 40%.
			Explosive += Record.ExplosiveFraction;
			BiggestHit += Record.BiggestHitFraction;
			// A linear search keeps the labels in order of first appearance, which a map would
			// lose. The iterator is taken again from insert, since adding an element can
			// invalidate the old one.
			auto It = std::find_if(ByLabel.begin(), ByLabel.end(), [&](const auto& Entry) { return Entry.first == Record.Name; });
			if (It == ByLabel.end()) It = ByLabel.insert(ByLabel.end(), {Record.Name, {}});
			It->second.push_back(Record.FightSeconds);
		}
		FString PerClass;
		// Number of deaths per label with the median fight length in brackets.
		for (const auto& [Label, Seconds] : ByLabel)
			PerClass += Printf("%s%s %d (%.1f s)", PerClass.empty() ? "" : ", ", Label.c_str(), static_cast<int32>(Seconds.size()),
				Percentile(Seconds, 0.5f));
		VORN_LOG(LogVorn, Log,
			"Mortes de Comandante (resumo) %s: %d morte(s); luta mediana %.1f s (p25 %.1f, p75 %.1f); de vida cheia (90%%+) %d com mediana "
			"%.1f s; 2+ Comandantes inimigos %.0f%%; atordoado %.0f%%; dano explosivo medio %.0f%%; maior golpe medio %.0f%% da vida | por "
			"classe (mediana): %s",
			Clock.c_str(), static_cast<int32>(CommanderDeathRecords.size()), Percentile(Fights, 0.5f), Percentile(Fights, 0.25f),
			Percentile(Fights, 0.75f), static_cast<int32>(FullHealthFights.size()), Percentile(FullHealthFights, 0.5f),
			100.f / Count * static_cast<float>(ManyEnemies), 100.f / Count * static_cast<float>(Stunned), 100.f / Count * Explosive,
			100.f / Count * BiggestHit, PerClass.c_str());
	}

	if (!PrecisionStats.empty())
	{
		FString Entries;
		for (const auto& [Key, Entry] : PrecisionStats)
		{
			const FString& Label = Entry.first;
			const FVornPrecisionStats& S = Entry.second;
			const float Shots = static_cast<float>(S.Shots);
			// Commander shots have their own base, so those percentages are shares of shots at
			// commanders, not of all shots.
			const float CommanderShots = static_cast<float>(S.CommanderShots);
			Entries += Printf("%s%s: %d tiro(s), na faixa %.0f%%, certeiros %d (%.0f%%), +%.0f de dano | em Comandantes %d tiro(s), na "
							  "faixa %.0f%%, certeiros %d (%.0f%%), +%.0f | mira aberta %d, passos por andar %d",
				Entries.empty() ? "" : " || ", Label.c_str(), S.Shots, Percent(static_cast<float>(S.InBandShots), Shots), S.PreciseShots,
				Percent(static_cast<float>(S.PreciseShots), Shots), S.BonusDamage, S.CommanderShots,
				Percent(static_cast<float>(S.CommanderInBandShots), CommanderShots), S.CommanderPreciseShots,
				Percent(static_cast<float>(S.CommanderPreciseShots), CommanderShots), S.CommanderBonusDamage, S.AimOpened,
				S.StepsLostToMovement);
		}
		// All entries go out as a single log line, separated by " || ".
		VORN_LOG(LogVorn, Log, "Certeiro (resumo) %s: %s", Clock.c_str(), Entries.c_str());
	}
}
