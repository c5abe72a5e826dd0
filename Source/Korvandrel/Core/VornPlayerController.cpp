#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornPlayerController)

namespace
{
	constexpr int32 MaxReceivedHitEvents = 48;

	AVornPlayerController* GetControllerOf(const AVornPlayerState* PlayerState)
	{
		return PlayerState ? Cast<AVornPlayerController>(PlayerState->GetOwningController()) : nullptr;
	}

	int8 ClampSlot(int32 SourceSlot)
	{
		if (SourceSlot < 0) return -1;
		return static_cast<int8>(std::min(SourceSlot, 127));
	}
}

AVornPlayerController::AVornPlayerController() = default;

AVornPlayerState* AVornPlayerController::GetVornPlayerState() const
{
	return Cast<AVornPlayerState>(PlayerState.Get());
}

FVornHitEvent AVornPlayerController::MakeHitEvent(AVornUnitBase* Target, AVornUnitBase* Source)
{
	FVornHitEvent Event;
	Event.Target = Target;
	if (Target) Event.Location = Target->GetActorLocation();
	if (!Source || !Target) return Event;
	Event.SourceKind = static_cast<uint8>(Source->GetUnitKind());
	const double Distance = FVector::Dist(Target->GetActorLocation(), Source->GetActorLocation());
	Event.DistanceTens = static_cast<uint8>(std::min(255.0, std::floor(Distance / 10.0 + 0.5)));
	return Event;
}

void AVornPlayerController::ReportDamageHit(AVornUnitBase* Target, const FVornDamageInfo& Info, float Amount, bool bKilled)
{
	if (!IsValid(Target) || !Target->HasAuthority() || !(Amount > 0.f)) return;
	FVornHitEvent Event = MakeHitEvent(Target, Info.Source.Get());
	Event.Amount = static_cast<uint16>(std::clamp(std::floor(static_cast<double>(Amount) + 0.5), 1.0, 65535.0));
	if (Info.bCritical) Event.Flags |= FVornHitEvent::FlagCritical;
	if (Info.bPrecise) Event.Flags |= FVornHitEvent::FlagPrecise;
	if (bKilled) Event.Flags |= FVornHitEvent::FlagKill;
	if (Info.AreaRadius > 1.f) Event.Flags |= FVornHitEvent::FlagArea;
	Event.Type = Info.Type;
	Event.Slot = ClampSlot(Info.SourceSlot);
	RouteHitEvent(Target, Info.Source.Get(), Event);
}

void AVornPlayerController::ReportImmuneHit(AVornUnitBase* Target, const FVornDamageInfo& Info)
{
	if (!IsValid(Target) || !Target->HasAuthority()) return;
	FVornHitEvent Event = MakeHitEvent(Target, Info.Source.Get());
	Event.Flags |= FVornHitEvent::FlagImmune;
	Event.Type = Info.Type;
	Event.Slot = ClampSlot(Info.SourceSlot);
	RouteHitEvent(Target, Info.Source.Get(), Event);
}

void AVornPlayerController::ReportMissHit(AVornUnitBase* Attacker, AVornUnitBase* Target)
{
	if (!IsValid(Attacker) || !IsValid(Target) || !Target->HasAuthority()) return;
	FVornHitEvent Event = MakeHitEvent(Target, Attacker);
	Event.Flags |= FVornHitEvent::FlagMiss;
	Event.Type = Attacker->Stats.AttackDamageType;
	RouteHitEvent(Target, Attacker, Event);
}

bool AVornPlayerController::IsVisibleForHitEvent(const AVornUnitBase* Unit, EVornTeam Team)
{
	if (!UVornGameSettings::Get()->bFogOfWarEnabled || !Unit) return true;
	const UWorld* World = Unit->GetWorld();
	const UVornVisionSubsystem* Vision = World ? World->GetSubsystem<UVornVisionSubsystem>() : nullptr;
	if (!Vision) return true;
	return Vision->IsUnitVisibleToTeam(Unit, Team);
}

void AVornPlayerController::RouteHitEvent(AVornUnitBase* Target, AVornUnitBase* Attacker, const FVornHitEvent& Event)
{
	if (!Target) return;
	const bool bRealAttacker = IsValid(Attacker) && Attacker != Target;

	// The attacker's copy: only for an enemy that its player's side can see hit; soldiers' basic attacks
	// are too many to show.
	AVornPlayerController* AttackerController = nullptr;
	if (bRealAttacker && Attacker->IsEnemyOf(Target))
	{
		AVornPlayerState* AttackerPlayer = Attacker->GetOwningPlayerState();
		AttackerController = GetControllerOf(AttackerPlayer);
		const bool bSoldierBasicAttack = Attacker->GetUnitKind() == EVornUnitKind::SquadSoldier && Event.Slot == -1;
		if (AttackerController && IsVisibleForHitEvent(Target, AttackerPlayer->GetTeam()) && !bSoldierBasicAttack)
		{
			FVornHitEvent Copy = Event;
			if (Attacker->GetUnitKind() == EVornUnitKind::Commander) Copy.Flags |= FVornHitEvent::FlagByCommander;
			QueueHitEvent(AttackerController, Copy);
		}
	}

	// The victim's copy, for commanders: an attacker the victim's side cannot see stays anonymous.
	if (Target->GetUnitKind() != EVornUnitKind::Commander) return;
	AVornPlayerController* VictimController = GetControllerOf(Target->GetOwningPlayerState());
	if (!VictimController || VictimController == AttackerController) return;
	FVornHitEvent Copy = Event;
	if (bRealAttacker && !IsVisibleForHitEvent(Attacker, Target->GetTeam()))
	{
		if (Copy.Flags & FVornHitEvent::FlagMiss) return;
		Copy.SourceKind = 0;
		Copy.DistanceTens = 0;
		Copy.Slot = -1;
		Copy.Flags &= ~FVornHitEvent::FlagPrecise;
	}
	Copy.Flags |= FVornHitEvent::FlagVictimCopy;
	QueueHitEvent(VictimController, Copy);
}

void AVornPlayerController::QueueHitEvent(AVornPlayerController* Controller, const FVornHitEvent& Event)
{
	if (!IsValid(Controller) || !Controller->HasAuthority()) return;
	TArray<FVornHitEvent>& Pending = Controller->PendingHitEvents;
	if (static_cast<int32>(Pending.size()) >= MaxPendingHitEvents) Pending.erase(Pending.begin());
	Pending.push_back(Event);
	FTimerManager& Timers = Controller->GetWorldTimerManager();
	if (!Timers.IsTimerActive(Controller->HitFlushTimer))
		Timers.SetTimer(Controller->HitFlushTimer, FTimerDelegate::CreateWeakLambda(Controller, [Controller]() { FlushHitEvents(Controller); }),
			HitFlushSeconds, false);
}

void AVornPlayerController::FlushHitEvents(AVornPlayerController* Controller)
{
	if (!IsValid(Controller) || Controller->PendingHitEvents.empty()) return;
	TArray<FVornHitEvent> Batch = std::move(Controller->PendingHitEvents);
	Controller->PendingHitEvents.clear();
	Controller->ClientHitEvents(Batch);
}

void AVornPlayerController::ClientHitEvents_Implementation(const TArray<FVornHitEvent>& Events)
{
	for (const FVornHitEvent& Event : Events)
	{
		if (static_cast<int32>(ReceivedHitEvents.size()) >= MaxReceivedHitEvents) ReceivedHitEvents.erase(ReceivedHitEvents.begin());
		ReceivedHitEvents.push_back(Event);
	}
}

void AVornPlayerController::ClientDeathRecap_Implementation(const FVornDeathRecap& Recap)
{
	LastDeathRecap = Recap;
	const UWorld* World = GetWorld();
	DeathRecapTime = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	VORN_LOG(LogVorn, Verbose, "Resumo da morte: %d fonte(s), luta de %.1f s, por %s", static_cast<int32>(Recap.Lines.size()),
		Recap.FightSeconds, Recap.KillerName.c_str());
}

void AVornPlayerController::VornDebugDeathAnim(const FString& AnimName)
{
	AVornUnitBase::SetForcedDeathAnimation(AnimName);
	VORN_LOG(LogVorn, Log, "Morte forcada: '%s'", AnimName.c_str());
}
