#pragma once
// A strip of barbed wire the Engineer lays across the aim line: enemy foot units on it are slowed and take
// pure damage every pulse; drones fly over it. A ground zone whose pulse works on a rectangle Length long
// and 2 x (HalfWidth + 40) wide instead of the zone's circle; Radius is half its length.
#include "Korvandrel/Abilities/Zones/VornZoneActor.h"

class UStaticMesh;

class AVornBarbedWire : public AVornZoneActor
{
	VORN_CLASS(AVornBarbedWire, AVornZoneActor)

public:
	AVornBarbedWire();

	void Pulse() override;
	FColor GetZoneColor() const override;
	// The zone's disc reshaped into the strip, and the wire chunks laid along it.
	void OnRep_Radius() override;

	// Whether a unit standing at Location is on the strip.
	bool IsOnStrip(const FVector& Location) const;

	float Length = 600.f;
	float HalfWidth = 40.f;
	float DamagePerSecond = 30.f;
	// Horizontal unit vector along the strip.
	FVector Direction = FVector(1.0, 0.0, 0.0);
	// One wire chunk, 206 units long along its X axis; none when content lacks it.
	TObjectPtr<UStaticMesh> WireMesh;
	TArray<TObjectPtr<UStaticMeshComponent>> WireMeshes;

	// Units on the strip reach this far beyond the drawn half width.
	static constexpr float ReachBeyondWidth = 40.f;
};
