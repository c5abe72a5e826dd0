#pragma once
// The jammer's zone: enemy ground units inside are slowed, enemy kamikaze drones are destroyed and other
// enemy drones jammed, every pulse. Placed by the Drone Operator's jammer and the jammer kit item.
#include "Korvandrel/Abilities/Zones/VornZoneActor.h"

class UFXSystemAsset;

class AVornJammerZone : public AVornZoneActor
{
	VORN_CLASS(AVornJammerZone, AVornZoneActor)

public:
	// Seconds an enemy drone stays jammed per pulse.
	float JamSeconds = 3.f;
	// Move-speed factor of enemy ground units inside.
	float SlowMultiplier = 0.8f;

	void Pulse() override;
	FColor GetZoneColor() const override;
	FVornIndicatorStyle GetIndicatorStyle() const override;
	// Sparks at random points of the zone every 0.22 s.
	void UpdateClientVisuals(float DeltaSeconds) override;

	// The spark system of every jammer zone, loaded once; null when the setting names none.
	static UFXSystemAsset* GetSparkSystem();
};
