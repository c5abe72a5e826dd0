// The precision-shot run of a commander: in-band shots at one target count steps, and the shot after
// enough steps is precise. Moving since the last shot costs one step, a pause in firing drops the run,
// a change of target may cost steps. The game mode keeps the statistics; the tooltips describe the stat.
#include "Korvandrel/Units/VornCommander.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Keeps each commander's count of steps towards a precise shot and decides, as a shot is
	// taken, whether it is the precise one. TryPrecisionShot works out which steps survive
	// movement and a change of target, then stores the result through SetPrecision, which also
	// starts or stops the repeating movement check. A second, single-run timer drops the run when
	// firing pauses. The verdict waits in bLastShotPrecise until OnAttackHit uses it up to tally
	// the bonus damage, so a shot has to be judged before its hit is reported.
	constexpr float MoveCheckSeconds = 0.2f;

	bool IsBuilding(const AVornUnitBase* Unit)
	{
		return Unit && Unit->IsStructure();
	}

	bool IsCommanderUnit(const AVornUnitBase* Unit)
	{
		return Unit && Unit->GetUnitKind() == EVornUnitKind::Commander;
	}

	// Whole numbers without decimals, others with up to two ("1.5", "780").
	FString FormatTooltipNumber(float Value)
	{
		// 780 prints as "780.00", loses its zeros and then the point. The point stops the
		// trimming, so "780" does not shrink to "78".
		FString Text = Printf("%.2f", Value);
		while (!Text.empty() && Text.back() == '0') Text.pop_back();
		if (!Text.empty() && Text.back() == '.') Text.pop_back();
		return Text;
	}
}

FVornPrecisionStats* AVornCommander::FindPrecisionStats() const
{
	// The record is found by DisplayName, so commanders with the same name share one. The result
	// is null without a game mode, and callers have to test for it.
	AVornGameMode* Rules = AVornGameMode::Get(this);
	return Rules ? &Rules->FindOrAddPrecisionStats(DisplayName) : nullptr;
}

int32 AVornCommander::GetPrecisionStepsNeeded() const
{
	if (!UVornGameSettings::Get()->bPrecisionShots) return 0;
	// The precise shot is not itself a step: PrecisionShots of 3 needs 2 steps, and 1 needs none.
	return std::max(Stats.PrecisionShots - 1, 0);
}

int32 AVornCommander::GetEffectivePrecisionSteps() const
{
	if (PrecisionSteps == 0) return 0;
	// The flag covers a move the timer has noticed, the distance one it has not. Either way the
	// loss is a single step, however far the commander went: 2 stored steps count as 1.
	const bool bMoved = bPrecisionMoved ||
		FVector::Dist2D(GetActorLocation(), PrecisionShotLocation) > UVornGameSettings::Get()->PrecisionMoveTolerance;
	return bMoved ? std::max(PrecisionSteps - 1, 0) : PrecisionSteps;
}

bool AVornCommander::IsPrecisionShotReady() const
{
	return Stats.PrecisionShots > 0 && UVornGameSettings::Get()->bPrecisionShots && PrecisionTarget &&
		GetEffectivePrecisionSteps() >= GetPrecisionStepsNeeded();
}

void AVornCommander::SetPrecision(AVornUnitBase* Target, int32 Steps)
{
	// Steps are kept in a byte, so they are clamped before the cast; 256 would otherwise wrap to
	// 0.
	const uint8 Clamped = static_cast<uint8>(std::clamp(Steps, 0, 255));
	if (Target == PrecisionTarget.Get() && Clamped == PrecisionSteps) return;
	PrecisionTarget = Target;
	PrecisionSteps = Clamped;
	UWorld* World = GetWorld();
	if (World) PrecisionChangeTime = static_cast<float>(World->GetRealTimeSeconds());
	ForceNetUpdate();
	if (!World) return;
	FTimerManager& Timers = World->GetTimerManager();
	if (Clamped > 0)
	{
		// Started only when idle: setting it again on every shot would keep pushing the next check
		// back.
		if (!Timers.IsTimerActive(PrecisionMoveTimer))
			Timers.SetTimer(PrecisionMoveTimer, this, &AVornCommander::CheckPrecisionMovement, MoveCheckSeconds, true);
		return;
	}
	Timers.ClearTimer(PrecisionMoveTimer);
	bPrecisionMoved = false;
}

void AVornCommander::CheckPrecisionMovement()
{
	UWorld* World = GetWorld();
	if (!World) return;
	if (PrecisionSteps == 0)
	{
		World->GetTimerManager().ClearTimer(PrecisionMoveTimer);
		return;
	}
	// Once flagged, walking further costs and records nothing more until a shot or an emptied run
	// clears the flag.
	if (bPrecisionMoved) return;
	if (FVector::Dist2D(GetActorLocation(), PrecisionShotLocation) <= UVornGameSettings::Get()->PrecisionMoveTolerance) return;
	bPrecisionMoved = true;
	PrecisionChangeTime = static_cast<float>(World->GetRealTimeSeconds());
	ForceNetUpdate();
	if (FVornPrecisionStats* Record = FindPrecisionStats()) ++Record->StepsLostToMovement;
}

int32 AVornCommander::ApplyTargetSwitchLoss(int32 Steps)
{
	// With a switch cost of 1, a run of 2 steps keeps 1, while a run of 1 drops to 0 and is
	// recorded as an opened aim. A run already at 0 is not recorded.
	const int32 Left = Steps - UVornGameSettings::Get()->PrecisionTargetSwitchSteps;
	if (Steps > 0 && Left < 1)
		if (FVornPrecisionStats* Record = FindPrecisionStats()) ++Record->AimOpened;
	return std::max(Left, 0);
}

bool AVornCommander::TryPrecisionShot(AVornUnitBase* Target, bool bAtRisk)
{
	// Cleared ahead of the early returns, so a shot that is not judged cannot inherit the verdict
	// of the one before.
	bLastShotPrecise = false;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	UWorld* World = GetWorld();
	if (!HasAuthority() || !World || !Settings->bPrecisionShots || Stats.PrecisionShots <= 0 || !Target) return false;
	FTimerManager& Timers = World->GetTimerManager();
	const auto RestartForgetTimer = [&] {
		Timers.SetTimer(PrecisionForgetTimer, this, &AVornCommander::OnPrecisionForgotten, Settings->PrecisionForgetSeconds, false);
	};

	// Shots at buildings keep a run alive but neither count nor appear in the statistics.
	if (IsBuilding(Target))
	{
		if (PrecisionSteps > 0) RestartForgetTimer();
		return false;
	}

	FVornPrecisionStats* Record = FindPrecisionStats();
	const bool bAtCommander = IsCommanderUnit(Target);
	const FVector Location = GetActorLocation();

	const int32 Needed = GetPrecisionStepsNeeded();
	int32 Count = GetEffectivePrecisionSteps();
	// A movement the 0.2 s check had not seen yet.
	if (Count < PrecisionSteps && !bPrecisionMoved && Record) ++Record->StepsLostToMovement;
	// If OnAttackTargetChanged has already moved the run to this target, the pointers match and
	// the switch is not charged twice.
	if (PrecisionTarget && PrecisionTarget.Get() != Target) Count = ApplyTargetSwitchLoss(Count);

	// Reset only after the effective count was read, since that count depends on both values. From
	// here on movement is measured from this shot's position.
	bPrecisionMoved = false;
	PrecisionShotLocation = Location;

	const double Distance = FVector::Dist2D(Target->GetActorLocation(), Location);
	const bool bInBand = !bAtRisk && Distance >= Stats.PrecisionMinDistance &&
		(Stats.PrecisionMaxDistance <= 0.f || Distance <= Stats.PrecisionMaxDistance);
	bool bPrecise = false;
	// With Needed at 2, in-band shots raise the count from 0 to 1 and then 2; the third finds 2
	// and is precise. The count is tested before it grows, and the next run starts from 0.
	if (bInBand && Count >= Needed)
	{
		SetPrecision(Target, 0);
		bLastShotPrecise = true;
		bPrecise = true;
		Count = 0;
		Timers.ClearTimer(PrecisionForgetTimer);
	}
	else
	{
		// A shot that may miss is treated as out of band: it never counts.
		if (bInBand) ++Count;
		// An out-of-band shot stores the count it found, so it adds nothing but does not end the
		// run either.
		SetPrecision(Target, Count);
		if (Count < 1)
			Timers.ClearTimer(PrecisionForgetTimer);
		else
			RestartForgetTimer();
	}

	if (Record)
	{
		++Record->Shots;
		if (bInBand) ++Record->InBandShots;
		if (bPrecise) ++Record->PreciseShots;
		if (bAtCommander)
		{
			++Record->CommanderShots;
			if (bInBand) ++Record->CommanderInBandShots;
			if (bPrecise) ++Record->CommanderPreciseShots;
		}
	}
	VORN_LOG(LogVorn, VeryVerbose, "Certeiro: %s em %s dist=%.0f %s passos=%d/%d%s", GetName().c_str(), Target->GetName().c_str(), Distance,
		bAtRisk ? "bloqueado" : (bInBand ? "na faixa" : "fora da faixa"), std::min(Count, 255), Needed, bPrecise ? " CERTEIRO" : "");
	return bPrecise;
}

void AVornCommander::OnAttackTargetChanged(AVornUnitBase* NewTarget)
{
	if (!HasAuthority() || !NewTarget || NewTarget == PrecisionTarget.Get()) return;
	if (IsBuilding(NewTarget) || !UVornGameSettings::Get()->bPrecisionShots || Stats.PrecisionShots <= 0) return;
	// The stored steps are used here, not the effective ones: a pending movement loss stays
	// flagged and is taken at the next shot. Taking it here too would charge it twice.
	int32 Steps = PrecisionSteps;
	if (PrecisionTarget) Steps = ApplyTargetSwitchLoss(Steps);
	SetPrecision(NewTarget, Steps);
}

void AVornCommander::ResetPrecision()
{
	if (!HasAuthority()) return;
	// Has to be read before SetPrecision empties the run, or no opened aim would ever be recorded.
	if (GetEffectivePrecisionSteps() > 0)
		if (FVornPrecisionStats* Record = FindPrecisionStats()) ++Record->AimOpened;
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(PrecisionForgetTimer);
	SetPrecision(nullptr, 0);
}

void AVornCommander::OnPrecisionForgotten()
{
	VORN_LOG(LogVorn, VeryVerbose, "Certeiro: %s abriu a mira (%.0f s sem atirar)", GetName().c_str(),
		UVornGameSettings::Get()->PrecisionForgetSeconds);
	ResetPrecision();
}

void AVornCommander::OnAttackHit(AVornUnitBase* Target, float Damage)
{
	Super::OnAttackHit(Target, Damage);
	if (!bLastShotPrecise || !HasAuthority()) return;
	// Used up here, so a second hit reported for the same shot adds no second bonus.
	bLastShotPrecise = false;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	float Multiplier = std::max(Stats.PrecisionMultiplier, 1.f);
	if (Settings->CriticalMultiplier > Multiplier && HasStateTag(TAG_Item_Critical)) Multiplier = Settings->CriticalMultiplier;
	// Damage already includes the multiplier, so the bonus is worked back from it: 104 at x2 gives
	// 104 - 52 = 52. The floor of 1 above keeps the divisor away from zero.
	const float Bonus = Damage - Damage / Multiplier;
	VORN_LOG(LogVorn, Verbose, "Certeiro: %s acertou %s com %.0f de dano (x%.2f, +%.0f)", GetName().c_str(),
		Target ? Target->GetName().c_str() : "?", Damage, Multiplier, Bonus);
	FVornPrecisionStats* Record = FindPrecisionStats();
	if (!Record) return;
	Record->BonusDamage += Bonus;
	if (IsCommanderUnit(Target)) Record->CommanderBonusDamage += Bonus;
}

void AVornCommander::OnRep_Precision()
{
	// Stamped from this machine's own clock, as the server's real time would mean nothing here.
	if (const UWorld* World = GetWorld()) PrecisionChangeTime = static_cast<float>(World->GetRealTimeSeconds());
}

// ---------------------------------------------------------------------------------------------------
// Tooltip texts
// ---------------------------------------------------------------------------------------------------

FString VornUnitText::FormatPrecisionShots(const FVornUnitStats& Stats)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	if (!Settings->bPrecisionShots || Stats.PrecisionShots <= 0) return FString();
	// The Medic's stats, with a switch cost of at least 1, give "o 3o tiro seguido no mesmo alvo,
	// ate 450, sai certeiro: dano x1.4".
	return Printf("o %do tiro seguido%s, %s, sai certeiro: dano x%s", Stats.PrecisionShots,
		Settings->PrecisionTargetSwitchSteps >= 1 ? " no mesmo alvo" : "", FormatPrecisionBand(Stats).c_str(),
		FormatTooltipNumber(Stats.PrecisionMultiplier).c_str());
}

FString VornUnitText::FormatPrecisionBand(const FVornUnitStats& Stats)
{
	if (!(Stats.PrecisionMinDistance > 0.f)) return Printf("ate %s", FormatTooltipNumber(Stats.PrecisionMaxDistance).c_str());
	if (Stats.PrecisionMaxDistance > 0.f)
		return Printf("de %s a %s", FormatTooltipNumber(Stats.PrecisionMinDistance).c_str(), FormatTooltipNumber(Stats.PrecisionMaxDistance).c_str());
	// A maximum of 0 means no upper bound, as for the Sniper: "de 780 para longe".
	return Printf("de %s para longe", FormatTooltipNumber(Stats.PrecisionMinDistance).c_str());
}
