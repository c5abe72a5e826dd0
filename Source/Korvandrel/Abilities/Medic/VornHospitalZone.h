#pragma once
// The Medic's field hospital: a green ground zone that heals its side's units inside every pulse and
// brings back, once per tent, a unit it healed that dies inside it, 1.5 s later with ReviveFraction of
// its health.
#include "Korvandrel/Abilities/Zones/VornZoneActor.h"

class AVornHospitalZone : public AVornZoneActor
{
	VORN_CLASS(AVornHospitalZone, AVornZoneActor)

public:
	void Pulse() override;
	FColor GetZoneColor() const override;
	// Server: a watched unit died; inside the tent and not revived by it before, it comes back.
	void HandleUnitDied(AVornUnitBase* Victim, AVornUnitBase* Killer);
	void EndPlay(EEndPlayReason::Type Reason) override;

	static constexpr float ReviveDelaySeconds = 1.5f;

	float HealPerSecond = 40.f;
	float ReviveFraction = 0.25f;
	TArray<TWeakObjectPtr<AVornUnitBase>> WatchedUnits;
	TArray<TWeakObjectPtr<AVornUnitBase>> RevivedUnits;

	// The revive of Victim, if it is still dead.
	static void ReviveVictim(TWeakObjectPtr<AVornUnitBase> Victim, float Fraction);

private:
	static bool Holds(const TArray<TWeakObjectPtr<AVornUnitBase>>& Units, const AVornUnitBase* Unit);
};
