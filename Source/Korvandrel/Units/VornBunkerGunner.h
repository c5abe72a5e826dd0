#pragma once
// The machine gunner of a plain bunker: a separate unit standing at the gun. While it lives the bunker
// fires; no unit ever picks it as a target, and the bunker's cover spares it part of the bullets and
// blows that reach it.
#include "Korvandrel/Units/VornUnitBase.h"

class AVornStructure;

class AVornBunkerGunner : public AVornUnitBase
{
	VORN_CLASS(AVornBunkerGunner, AVornUnitBase)

public:
	AVornBunkerGunner();

	bool IsTargetable() const override { return false; }
	float GetDamageTakenMultiplier(const FVornDamageInfo& Info) const override;
	bool AcceptsOrders() const override { return false; }

	void BeginPlay() override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	// The bunker whose gun it works; replicated with the first update only.
	TObjectPtr<AVornStructure> Bunker;

	void OnRep_Bunker();
};
