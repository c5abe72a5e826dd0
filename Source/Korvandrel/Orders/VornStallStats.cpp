/*
 * Keeps both records in one static state that callers fill through the reference from GetRecord
 * and through CountPassage. AdvanceClock drives the rest: it clears the tallies when time runs
 * back and calls LogSummary when one is due. A summary does not clear anything, so each one covers
 * the whole time since the last clearing.
 */
#include "Korvandrel/Orders/VornStallStats.h"

#include "Engine/Core/Log.h"
#include "Korvandrel/Korvandrel.h"

#include <algorithm>

namespace
{
	struct FStallState
	{
		std::array<FVornStallStats, 2> Records;
		std::array<int32, 2> PassagesRequested{};
		float LastStatTime = 0.f;
		float NextSummaryTime = 60.f;
	};

	FStallState& State()
	{
		static FStallState Stats;
		return Stats;
	}

	// Indexed like CauseSeconds, so the order here must match the cause numbers that callers use.
	constexpr const char* CauseLabels[FVornStallStats::CauseCount] = {"bate em tropa/unidade aliada", "bate no proprio esquadrao", "bate em inimigo",
		"bate em estrutura", "bate no cenario", "multidao sem velocidade", "outro"};
	constexpr const char* ContactLabels[5] = {"tropas aliadas", "esquadrao", "outros aliados", "inimigos", "estruturas"};
}

namespace VornStallStats
{
	FVornStallStats& GetRecord(bool bBot)
	{
		return State().Records[bBot ? 1 : 0];
	}

	int32 GetPassagesRequested(bool bBot)
	{
		return State().PassagesRequested[bBot ? 1 : 0];
	}

	void CountPassage(bool bBot)
	{
		++State().PassagesRequested[bBot ? 1 : 0];
	}

	void AdvanceClock(float WorldTime)
	{
		FStallState& S = State();
		// One second of slack: a step from 100 to 99.5 keeps the tallies, while 100 to 3 clears
		// them and puts the next summary at 63.
		if (WorldTime + 1.f < S.LastStatTime)
		{
			S.Records = {};
			S.PassagesRequested = {};
			S.NextSummaryTime = WorldTime + 60.f;
		}
		S.LastStatTime = WorldTime;
		if (WorldTime >= S.NextSummaryTime)
		{
			// Counted from now rather than from the missed due time, so a long jump yields one
			// summary, not a burst.
			S.NextSummaryTime = WorldTime + 60.f;
			LogSummary(WorldTime);
		}
	}

	void LogSummary(float WorldTime)
	{
		FStallState& S = State();
		for (int32 Index = 0; Index < 2; ++Index)
		{
			FVornStallStats& R = S.Records[Index];
			if (!(R.MoveOrderSeconds > 0.f) && !(R.ShotReadySeconds > 0.f)) continue;
			// Sorts the stored durations in place, so their order of arrival is lost.
			std::sort(R.StallDurations.begin(), R.StallDurations.end());
			// Takes the upper middle for an even count: 0.4, 0.5, 0.9 and 2.0 give 0.9.
			const float Median = R.StallDurations.empty() ? 0.f : R.StallDurations[R.StallDurations.size() / 2];
			FString Causes;
			for (int32 Cause = 0; Cause < FVornStallStats::CauseCount; ++Cause)
			{
				if (!(R.CauseSeconds[Cause] > 0.f)) continue;
				Causes += Printf("%s%s %.1f s", Causes.empty() ? "" : ", ", CauseLabels[Cause], R.CauseSeconds[Cause]);
			}
			const float Share = R.MoveOrderSeconds > 0.f ? R.StallSeconds * 100.f / R.MoveOrderSeconds : 0.f;
			VORN_LOG(LogVorn, Log,
				"Travada (resumo, t=%.0f) %s: andar: %.0f s com ordem de andar, %.1f s parado em %d travadas de 0,3 s+ (%.1f%%; %d de 1 s+, maior %.1f s, mediana %.2f s) | causas: %s | atirar: %.1f s pronto no alcance sem atirar, %d travadas de 0,2 s+ (%.1f s, maior %.2f s; virando %.1f, andando %.1f, outro %.1f) | passagens pedidas %d",
				WorldTime, Index == 0 ? "jogador" : "bots", R.MoveOrderSeconds, R.StallSeconds, R.StallCount, Share, R.LongStallCount, R.StallMax, Median,
				Causes.empty() ? "-" : Causes.c_str(), R.ShotReadySeconds, R.ShotStallCount, R.ShotStallTotal, R.ShotStallMax, R.ShotTurningSeconds,
				R.ShotWalkingSeconds, R.ShotOtherSeconds, S.PassagesRequested[Index]);
		}
	}

	void Reset()
	{
		// Also puts the next summary back to 60 s of world time.
		State() = FStallState();
	}

	const char* GetCauseLabel(int32 Cause)
	{
		return Cause >= 0 && Cause < FVornStallStats::CauseCount ? CauseLabels[Cause] : "?";
	}

	const char* GetContactLabel(int32 Contact)
	{
		return Contact >= 0 && Contact < 5 ? ContactLabels[Contact] : "?";
	}
}
