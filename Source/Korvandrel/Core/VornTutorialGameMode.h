#pragma once
// The tutorial's match: one scripted part at a time, with features locked for its player and some bot
// damage softened.
#include "Korvandrel/Core/VornGameMode.h"

#include <functional>

// Features the tutorial can lock; each is one bit of the lock mask.
VORN_ENUM(EVornTutorialFeature, uint8, Shop, Items, Dig, LevelUp, Talents, AbilityD, AbilityF)

// One lesson of a part: what the player is told, and optional callables the part's table fills.
struct FVornTutorialStep
{
	// Short name for logs ("mover", "atacar").
	FName Id;
	FString Chapter;
	FString Instruction;
	FString Objective;
	// Polled while the step is open; a step without one waits to be skipped.
	std::function<bool()> IsDone;
	std::function<void()> OnEnter;
	std::function<void()> OnExit;
};

// What the completion screen shows of a finished part.
struct FVornTutorialSummary
{
	int32 Part = 0;
	FString PartTitle;
	// World seconds the part took.
	float Seconds = 0.f;
	// Gained during the part.
	int32 Kills = 0;
	int32 Deaths = 0;
	int32 CompletedSteps = 0;
	// Every step not completed.
	int32 SkippedSteps = 0;
	int32 StepCount = 0;
	FString Message;
	bool bHasNextPart = false;
	// All three parts are saved as done.
	bool bAllPartsDone = false;
	bool bFailed = false;
};

class AVornTutorialGameMode : public AVornGameMode
{
	VORN_CLASS(AVornTutorialGameMode, AVornGameMode)

public:
	AVornTutorialGameMode();

	// The part being played, 1 to 3.
	int32 Part = 1;
	// Bit n locks the feature of value n.
	uint32 FeatureLockMask = 0;
	// The player the locks apply to.
	TWeakObjectPtr<AVornPlayerState> TutorialPlayer;

	bool IsFeatureLocked(EVornTutorialFeature Feature) const;
	void SetFeatureLocked(EVornTutorialFeature Feature, bool bLocked);

	// Halves the damage East bots deal to West units in the first part.
	float GetDamageMultiplier(const AVornUnitBase* Victim, const FVornDamageInfo& Info) const override;

	static AVornTutorialGameMode* GetTutorialGameMode(const UObject* WorldContext);

	// "TutorialPart" of the travel options, 1 to 3 (1 for a missing or unreadable value).
	void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) override;
	// Starts the step tick.
	void BeginPlay() override;

	// ---- Travel ----------------------------------------------------------------------------------------
	void ExitToMenu();
	// L_Sandbox for that part (clamped to 1..3) with the player's commander.
	void OpenTutorialPart(int32 NewPart);
	// The name of the local player's commander in CommanderClasses; "Assault" when unknown.
	FName GetPlayerCommanderName() const;
	static FString GetPartTitle(int32 PartNumber);

	// ---- The part's steps (VornTutorialGameModeSteps.cpp) ------------------------------------------------
	// Appends a step and returns it for the caller to fill further.
	FVornTutorialStep& AddStep(FName Id, const FString& Chapter, const FString& Instruction, const FString& Objective);
	// Every 0.1 s: starts the part once the local commander is alive and in play, then completes open
	// steps whose condition holds and moves on 1 s after a completion (1.5 s after the last).
	void TickSteps();
	void StartStep(int32 Index);
	void CompleteStep();
	void ExitStep();
	// The open (or completed, pausing) step is left at once for the next; the last one ends the part.
	void SkipCurrentStep();
	// Forward only, by skipping (at most 64 steps); before the part starts it is remembered for then.
	void GotoStep(int32 Index);
	void CompletePart();
	// The part has started, no completion screen, no free play, and the current index is valid.
	bool IsStepRunning() const;
	int32 GetStepCount() const { return static_cast<int32>(Steps.size()); }
	int32 GetCurrentStepIndex() const { return CurrentStepIndex; }
	bool IsCompletionScreenShown() const { return bCompletionScreen; }

	TArray<FVornTutorialStep> Steps;
	// 0 not finished, 1 completed, 2 skipped; one per step.
	TArray<uint8> StepStatus;
	// The step being played, 0-based; -1 before the first.
	int32 CurrentStepIndex = -1;
	// World time of the current step's completion; -1 while it is open.
	float StepDoneTime = -1.f;
	float StepStartTime = 0.f;
	float PartStartTime = 0.f;
	// The player's kills and deaths when the part started.
	int32 PartStartKills = 0;
	int32 PartStartDeaths = 0;
	bool bPartStarted = false;
	bool bFreePlay = false;
	bool bCompletionScreen = false;
	bool bPartFailed = false;
	// The current step's OnExit already ran.
	bool bStepExited = true;
	// A GotoStep typed before the part started; -1 for none.
	int32 PendingGotoStep = -1;
	// GotoStep is passing through a step on its way further.
	bool bPassingSteps = false;
	FVornTutorialSummary Summary;
	FTimerHandle StepTimer;

	static constexpr int32 MaxGotoSkips = 64;
};
