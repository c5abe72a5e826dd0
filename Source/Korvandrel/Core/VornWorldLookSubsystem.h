#pragma once
// The game's own look of the world on machines that render: its post-process look volume and the sun
// that turns with the team's view so that shadows fall the same way on screen for both sides.
// Headless nothing is drawn; the subsystem keeps what a renderer would apply.
#include "Engine/World/WorldSubsystem.h"

class UVornWorldLookSubsystem : public UWorldSubsystem
{
	VORN_CLASS(UVornWorldLookSubsystem, UWorldSubsystem)

public:
	// None without a world or on a dedicated server.
	static UVornWorldLookSubsystem* Get(const UObject* WorldContext);

	// Switches the game's own post-process look on or off.
	void SetLookEnabled(bool bOn);
	bool IsLookEnabled() const { return bLookEnabled; }
	// With bSunFollowsView the sun is turned by Yaw from where the map placed it.
	void RotateSunWithView(float Yaw);
	// The yaw the sun is turned by from its placed yaw.
	float GetSunViewYaw() const { return SunViewYaw; }

private:
	bool bLookEnabled = true;
	float SunViewYaw = 0.f;
};
