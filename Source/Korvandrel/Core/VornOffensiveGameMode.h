#pragma once
// The capture-point match: every rule of the match game mode, plus its own scoring. Capture points held
// by a side pay that side's players gold and drain the other side's morale (a central point weighs two);
// intel captures drain morale too; a side loses at zero morale or when the other side has captured the
// intel case IntelCapturesToWin times.
#include "Korvandrel/Core/VornGameMode.h"

// What the scoring reads of one capture point.
struct FVornCapturePointState
{
	// None while nobody holds it.
	EVornTeam OwnerTeam = EVornTeam::None;
	bool bIsCentral = false;
};

class AVornOffensiveGameMode : public AVornGameMode
{
	VORN_CLASS(AVornOffensiveGameMode, AVornGameMode)

public:
	AVornOffensiveGameMode();

	int32 IntelCapturesToWin = 3;
	// Lost by the side whose intel case was captured.
	float MoralePerIntelCapture = 100.f;
	// Paid for each held point to each player of the holding side.
	float GoldPerPointPerSecond = 0.5f;

	// The world's game mode is the capture-point match.
	static bool IsOffensiveMode(const UObject* WorldContext);

	// One second of scoring over the world's capture points.
	void ScoreCapturePoints();
	// One second of scoring over these points (what the timer step does with the world's points).
	void ScorePoints(const TArray<FVornCapturePointState>& Points);
	// The owner and weight of every capture point of the world.
	TArray<FVornCapturePointState> GatherCapturePoints() const;

	void OnIntelCaptured(EVornTeam CapturingTeam, EVornTeam CaseTeam) override;
	void BeginPlay() override;

protected:
	FTimerHandle ScoringTimer;
	// Gold not yet paid, West then East.
	float GoldRemainder[2] = {0.f, 0.f};
};
