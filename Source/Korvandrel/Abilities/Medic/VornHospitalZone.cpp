/*
 * Each pulse heals the side's eligible units inside the tent and subscribes once to the death of
 * each one it heals. A death inside the radius then starts a world timer that revives the victim.
 * Both lists hold weak pointers, one to avoid double subscriptions and the other to limit each
 * unit to one revive per tent. EndPlay removes the subscriptions, while revives already scheduled
 * still run.
 */
#include "Korvandrel/Abilities/Medic/VornHospitalZone.h"

#include "Engine/Core/Log.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/Medic/VornMedicAbilities.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornHospitalZone)

FColor AVornHospitalZone::GetZoneColor() const { return FColor(0, 255, 0, 255); }

bool AVornHospitalZone::Holds(const TArray<TWeakObjectPtr<AVornUnitBase>>& Units, const AVornUnitBase* Unit)
{
	return std::any_of(Units.begin(), Units.end(), [Unit](const TWeakObjectPtr<AVornUnitBase>& Held) { return Held.Get() == Unit; });
}

void AVornHospitalZone::Pulse()
{
	AVornUnitBase* Source = SourceUnit.Get();
	// Without this exit, units whose team is also None would pass the team test below.
	if (Team == EVornTeam::None) return;
	for (AVornUnitBase* Unit : FindUnitsInside())
	{
		const EVornUnitKind Kind = Unit->GetUnitKind();
		if (Unit->GetTeam() != Team || Kind == EVornUnitKind::Structure || Kind == EVornUnitKind::Drone || Kind == EVornUnitKind::Ancient) continue;
		// A tent whose Medic is gone keeps healing at the plain rate. With default triage values,
		// 40 per second becomes 50 for a unit below 40% health.
		const float Factor = Source ? UGA_Triage::GetHealMultiplier(Source, Unit) : 1.f;
		Unit->Heal(HealPerSecond * PulseInterval * Factor, Source);
		// A second subscription would make the handler run twice for one death.
		if (Holds(WatchedUnits, Unit)) continue;
		WatchedUnits.push_back(Unit);
		Unit->OnUnitDied.AddUObject(this, &AVornHospitalZone::HandleUnitDied);
	}
}

void AVornHospitalZone::HandleUnitDied(AVornUnitBase* Victim, AVornUnitBase* /*Killer*/)
{
	if (!HasAuthority() || !Victim || Holds(RevivedUnits, Victim)) return;
	// Units stay watched after walking out, so the distance is tested at death; exactly Radius
	// still counts as inside.
	if (FVector::Dist2D(Victim->GetActorLocation(), GetActorLocation()) > Radius) return;
	const EVornUnitKind Kind = Victim->GetUnitKind();
	if (Kind == EVornUnitKind::LaneCreep || Kind == EVornUnitKind::Neutral) return;
	// Recorded when the revive is scheduled, so a later death in the same tent is ignored.
	RevivedUnits.push_back(Victim);
	UWorld* World = GetWorld();
	if (!World) return;
	// Held by the world, not the tent: the revive happens even when the tent is gone by then.
	FTimerHandle Handle;
	const TWeakObjectPtr<AVornUnitBase> Weak(Victim);
	const float Fraction = ReviveFraction;
	World->GetTimerManager().SetTimer(Handle, [Weak, Fraction] { ReviveVictim(Weak, Fraction); }, ReviveDelaySeconds, false);
}

void AVornHospitalZone::ReviveVictim(TWeakObjectPtr<AVornUnitBase> Victim, float Fraction)
{
	AVornUnitBase* Unit = Victim.Get();
	// A unit that came back by other means during the delay is left as it is.
	if (!Unit || Unit->IsAlive()) return;
	Unit->Revive(Unit->GetActorLocation() + FVector(0.0, 0.0, 20.0), Fraction);
	// The commander is back: its respawn countdown ends and the pending respawn finds it alive.
	if (Unit->GetUnitKind() == EVornUnitKind::Commander)
		if (AVornPlayerState* Owner = Unit->GetOwningPlayerState()) Owner->RespawnServerTime = 0.f;
	VORN_LOG(LogVorn, Log, "Hospital de Campanha: %s voltou com %.0f%% de vida", Unit->GetName().c_str(), Fraction * 100.f);
}

void AVornHospitalZone::EndPlay(EEndPlayReason::Type Reason)
{
	for (const TWeakObjectPtr<AVornUnitBase>& Watched : WatchedUnits)
		if (AVornUnitBase* Unit = Watched.Get()) Unit->OnUnitDied.RemoveAll(this);
	WatchedUnits.clear();
	Super::EndPlay(Reason);
}
