#pragma once
// The smoke grenade's cloud: its own side's units inside are in smoke (unseen by drones, harder to hit with
// shots) for a moment after every pulse. Enemies standing in it get nothing.
#include "Korvandrel/Abilities/Zones/VornZoneActor.h"

class AVornSmokeCloud : public AVornZoneActor
{
	VORN_CLASS(AVornSmokeCloud, AVornZoneActor)

public:
	bool bInitialPuffsSpawned = false;

	void Pulse() override;
	FColor GetZoneColor() const override;
	FVornIndicatorStyle GetIndicatorStyle() const override;
	// Five puffs at once, then one every 0.3 s.
	void UpdateClientVisuals(float DeltaSeconds) override;
};
