// The tutorial part's list of steps: starting, completing, skipping and jumping ahead, and the end of the
// part with its completion screen.
#include "Korvandrel/Core/VornTutorialGameMode.h"

#include "Engine/Core/Log.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"

#include <algorithm>

namespace
{
	constexpr uint8 StatusOpen = 0, StatusCompleted = 1, StatusSkipped = 2;
	// The pause after a completed step before the next one, longer after the last.
	constexpr float StepPauseSeconds = 1.f;
	constexpr float LastStepPauseSeconds = 1.5f;

	// Steps may be filled in after begin play: the status list follows the step list.
	void MarkStep(AVornTutorialGameMode& Tutorial, int32 Index, uint8 Status)
	{
		Tutorial.StepStatus.resize(Tutorial.Steps.size(), StatusOpen);
		Tutorial.StepStatus[static_cast<size_t>(Index)] = Status;
	}
}

// The returned reference points into Steps, so a caller should finish filling in the step before
// adding another: growing the array can move its elements.
FVornTutorialStep& AVornTutorialGameMode::AddStep(FName Id, const FString& Chapter, const FString& Instruction, const FString& Objective)
{
	FVornTutorialStep& Step = Steps.emplace_back();
	Step.Id = Id;
	Step.Chapter = Chapter;
	Step.Instruction = Instruction;
	Step.Objective = Objective;
	StepStatus.push_back(StatusOpen);
	return Step;
}

// Also true during the pause after a completed step, since StepDoneTime is not looked at.
// SkipCurrentStep relies on this to cut that pause.
bool AVornTutorialGameMode::IsStepRunning() const
{
	return bPartStarted && !bFreePlay && !bCompletionScreen && CurrentStepIndex >= 0 && CurrentStepIndex < GetStepCount();
}

void AVornTutorialGameMode::TickSteps()
{
	if (bFreePlay) return;
	const UWorld* World = GetWorld();
	if (!World) return;
	const float Now = static_cast<float>(World->GetTimeSeconds());
	// Until the local commander exists, is alive and has begun play, every tick ends here and
	// tries again. Kills and deaths are noted at the start so that CompletePart can report only
	// what this part added.
	if (!bPartStarted)
	{
		const AVornPlayerState* Player = VornUnitUtil::GetLocalPlayerState(this);
		const AVornUnitBase* Commander = Player ? Player->GetCommander() : nullptr;
		if (!Commander || !Commander->IsAlive() || !Commander->HasActorBegunPlay()) return;
		bPartStarted = true;
		PartStartTime = Now;
		PartStartKills = Player->Kills;
		PartStartDeaths = Player->Deaths;
		StartStep(0);
		// A jump asked for before the start was only stored. It runs after step 0 has started,
		// because GotoStep moves on from a running step, and bPartStarted is already set, so it is
		// not stored a second time.
		if (PendingGotoStep != -1)
		{
			const int32 Index = PendingGotoStep;
			PendingGotoStep = -1;
			GotoStep(Index);
		}
		return;
	}
	if (bCompletionScreen || CurrentStepIndex < 0 || CurrentStepIndex >= GetStepCount()) return;
	const FVornTutorialStep& Step = Steps[static_cast<size_t>(CurrentStepIndex)];
	// A negative StepDoneTime means the current step is still open. A step without IsDone is not
	// completed from here and waits for CompleteStep or a skip.
	if (StepDoneTime < 0.f)
	{
		if (Step.IsDone && Step.IsDone()) CompleteStep();
		return;
	}
	const bool bLast = CurrentStepIndex == GetStepCount() - 1;
	// With a step done at 20.0 s, the next one starts on the first tick at or after 21.0 s; after
	// the last step the part ends at or after 21.5 s.
	if (Now - StepDoneTime < (bLast ? LastStepPauseSeconds : StepPauseSeconds)) return;
	if (bLast)
		CompletePart();
	else
		StartStep(CurrentStepIndex + 1);
}

void AVornTutorialGameMode::StartStep(int32 Index)
{
	if (Index < 0 || Index >= GetStepCount()) return;
	// Must come before CurrentStepIndex changes, because ExitStep finds the step to leave through
	// it. On the first start the index is expected to be out of range, and then nothing is left.
	ExitStep();
	StepStartTime = GetWorld() ? static_cast<float>(GetWorld()->GetTimeSeconds()) : 0.f;
	CurrentStepIndex = Index;
	bStepExited = false;
	StepDoneTime = -1.f;
	const FVornTutorialStep& Step = Steps[static_cast<size_t>(Index)];
	// Runs after the index, times and flags are set, so a callback that asks about the current
	// step, or completes it at once, acts on the new step.
	if (Step.OnEnter) Step.OnEnter();
	VORN_LOG(LogVorn, Log, "Tutorial: parte %d passo %d/%d (%s): %s", Part, Index + 1, GetStepCount(), Step.Id.ToString().c_str(), Step.Objective.c_str());
}

// Only marks the step and stamps the time; OnExit and the move to the next step follow from
// TickSteps after the pause. A second call during the pause is ignored, so the stamp and the pause
// do not start over.
void AVornTutorialGameMode::CompleteStep()
{
	if (CurrentStepIndex < 0 || CurrentStepIndex >= GetStepCount() || StepDoneTime >= 0.f) return;
	const float Now = GetWorld() ? static_cast<float>(GetWorld()->GetTimeSeconds()) : 0.f;
	StepDoneTime = Now;
	MarkStep(*this, CurrentStepIndex, StatusCompleted);
	VORN_LOG(LogVorn, Log, "Tutorial: parte %d passo %d/%d (%s) concluido em %.1f s", Part, CurrentStepIndex + 1, GetStepCount(),
		Steps[static_cast<size_t>(CurrentStepIndex)].Id.ToString().c_str(), Now - StepStartTime);
}

void AVornTutorialGameMode::ExitStep()
{
	if (CurrentStepIndex < 0 || CurrentStepIndex >= GetStepCount() || bStepExited) return;
	// Set before the callback, so an OnExit that leads back here does not run twice.
	bStepExited = true;
	if (const auto& OnExit = Steps[static_cast<size_t>(CurrentStepIndex)].OnExit) OnExit();
}

void AVornTutorialGameMode::SkipCurrentStep()
{
	if (!IsStepRunning()) return;
	if (StepDoneTime < 0.f)
	{
		MarkStep(*this, CurrentStepIndex, StatusSkipped);
		VORN_LOG(LogVorn, Log, "Tutorial: parte %d passo %d/%d (%s) pulado", Part, CurrentStepIndex + 1, GetStepCount(),
			Steps[static_cast<size_t>(CurrentStepIndex)].Id.ToString().c_str());
	}
	// A completed step keeps its mark: skipping it only cuts its pause.
	if (CurrentStepIndex == GetStepCount() - 1)
		CompletePart();
	else
		StartStep(CurrentStepIndex + 1);
}

void AVornTutorialGameMode::GotoStep(int32 Index)
{
	if (!bPartStarted)
	{
		PendingGotoStep = Index;
		VORN_LOG(LogVorn, Log, "Tutorial: ir ao passo %d quando a parte comecar", Index + 1);
		return;
	}
	// Clamped to the existing steps: with 6 steps, Index 9 becomes 5 and a negative Index becomes
	// 0. Only a target ahead of the current step is accepted.
	const int32 Target = std::max(std::min(Index, GetStepCount() - 1), 0);
	if (bFreePlay || bCompletionScreen || !IsStepRunning() || CurrentStepIndex >= Target)
	{
		VORN_LOG(LogVorn, Warning, "Tutorial: ir ao passo %d ignorado (passo atual %d, so para frente)", Target + 1, CurrentStepIndex + 1);
		return;
	}
	for (int32 Skips = 0; Skips < MaxGotoSkips && IsStepRunning() && CurrentStepIndex < Target; ++Skips)
	{
		// Set before the skip so that the OnEnter it triggers can read it. Going from step index 1
		// to 4, it is true while 2 and 3 are entered and false when 4 is. Passed steps still run
		// their OnEnter and OnExit.
		bPassingSteps = CurrentStepIndex + 1 < Target;
		SkipCurrentStep();
	}
	bPassingSteps = false;
}

void AVornTutorialGameMode::CompletePart()
{
	if (bCompletionScreen) return;
	ExitStep();
	Summary = FVornTutorialSummary();
	Summary.Part = Part;
	Summary.PartTitle = GetPartTitle(Part);
	Summary.StepCount = GetStepCount();
	Summary.Seconds = GetWorld() ? static_cast<float>(GetWorld()->GetTimeSeconds()) - PartStartTime : 0.f;
	if (const AVornPlayerState* Player = VornUnitUtil::GetLocalPlayerState(this))
	{
		Summary.Kills = Player->Kills - PartStartKills;
		Summary.Deaths = Player->Deaths - PartStartDeaths;
	}
	StepStatus.resize(Steps.size(), StatusOpen);
	// A step still open when the part ends counts as skipped, so the two counts add up to
	// StepCount: 4 completed, 1 skipped and 1 open give 4 and 2.
	for (uint8 Status : StepStatus)
		(Status == StatusCompleted ? Summary.CompletedSteps : Summary.SkippedSteps)++;
	Summary.bFailed = bPartFailed;
	// Bit n of the saved progress: part n + 1 done.
	int32 Progress = VornInterfaceOptions::GetTutorialProgress();
	if (!bPartFailed && Part >= 1 && Part <= 3)
	{
		Progress |= 1 << (Part - 1);
		VornInterfaceOptions::SetTutorialProgress(Progress);
	}
	Summary.bHasNextPart = Part < 3;
	// 7 is 1 + 2 + 4, the bits of all three parts, in whatever order they were finished.
	Summary.bAllPartsDone = Progress == 7;
	if (bPartFailed)
		Summary.Message = "O Posto caiu: tente de novo";
	else if (Part >= 3)
		Summary.Message = "Tutorial completo: os cinco Comandantes estao prontos";
	else
		Summary.Message = Printf("Parte %d liberada", Part + 1);
	bCompletionScreen = true;
	// Free play after a part has the whole game.
	FeatureLockMask = 0;
	VORN_LOG(LogVorn, Log, "Tutorial (resumo parte %d): %s, %.0f s, abates %d, mortes %d, cumpridos %d de %d, pulados %d, progresso salvo %d", Part,
		bPartFailed ? "derrota" : "concluida", Summary.Seconds, Summary.Kills, Summary.Deaths, Summary.CompletedSteps, Summary.StepCount, Summary.SkippedSteps,
		Progress);
}
