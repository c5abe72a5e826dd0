#pragma once
// A server-side player of an empty seat: it owns a player state (a bot's), a commander, a squad and a
// courier like any human, and thinks on its own timer, whose period follows its difficulty.
#include "Engine/Framework/AIController.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/VornTypes.h"

class AVornPlayerState;

class AVornBotController : public AAIController
{
	VORN_CLASS(AVornBotController, AAIController)

public:
	AVornBotController();

	EVornBotDifficulty Difficulty = EVornBotDifficulty::Medium;
	// The lane the bot plays; none without lanes.
	FName LaneName;
	// 1-based creation number of the match.
	int32 Index = 0;
	// World seconds.
	float SpawnTime = 0.f;
	FTimerHandle ThinkTimer;

	// Stores the seat and starts the looping think timer: BotThinkInterval x 2.0 (Easy), x 1.0 (Medium)
	// or x 0.6 (Hard), the first run 1 + 0.13 x Index seconds from now so bots do not think in step.
	void InitBot(EVornBotDifficulty InDifficulty, FName InLaneName, int32 InIndex);
	// One step of the bot's brain.
	void ThinkTick();
	// The think period of a difficulty with the current settings.
	static float GetThinkInterval(EVornBotDifficulty Difficulty);

	AVornPlayerState* GetVornPlayerState() const;

	// "easy"/"facil"/"1", "medium"/"media"/"2", "hard"/"dificil"/"3" in any letter case; false and the
	// value unchanged otherwise.
	static bool ParseDifficulty(std::string_view Text, EVornBotDifficulty& InOutDifficulty);
	// "Facil", "Media", "Dificil"; "?" outside the enumeration.
	static FString GetDifficultyDisplayName(EVornBotDifficulty Difficulty);
};
