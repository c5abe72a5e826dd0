#pragma once
// Process-wide tallies of commander stalls (vorn.TravaStats): how long commanders stand still with an
// order to walk and why, how long they stand in range of their target without firing, and how many
// passages they asked of their troops; one record for human players and one for bots. The order
// component fills them; a summary is logged every 60 s of world time.
#include "Engine/Core/CoreTypes.h"

#include <array>

struct FVornStallStats
{
	static constexpr int32 CauseCount = 7;

	float MoveOrderSeconds = 0.f;
	float StallSeconds = 0.f;
	int32 StallCount = 0;
	int32 LongStallCount = 0;
	float StallMax = 0.f;
	std::array<float, CauseCount> CauseSeconds{};
	TArray<float> StallDurations;
	float ShotReadySeconds = 0.f;
	int32 ShotStallCount = 0;
	float ShotStallTotal = 0.f;
	float ShotStallMax = 0.f;
	float ShotTurningSeconds = 0.f;
	float ShotWalkingSeconds = 0.f;
	float ShotOtherSeconds = 0.f;
};

namespace VornStallStats
{
	// Index 0 the commanders of human players, 1 those of bots.
	FVornStallStats& GetRecord(bool bBot);
	int32 GetPassagesRequested(bool bBot);
	void CountPassage(bool bBot);
	// The window of the tallies: a clock that ran back (a new world) clears them; the summary is due
	// every 60 s of world time.
	void AdvanceClock(float WorldTime);
	void LogSummary(float WorldTime);
	// Forgets everything, as at the start of the process.
	void Reset();
	// "bate em tropa/unidade aliada" ... "outro".
	const char* GetCauseLabel(int32 Cause);
	// "tropas aliadas" ... "estruturas".
	const char* GetContactLabel(int32 Contact);
}
