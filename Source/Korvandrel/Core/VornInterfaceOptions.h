#pragma once
#include "Engine/Core/CoreTypes.h"

// The player's interface options that game code reads every frame, kept in memory once read.
namespace VornInterfaceOptions
{
	// The deploy glow of units entering play (on by default).
	bool GetDeployFX();
	void SetDeployFX(bool bOn);
	// Blood at all (on by default).
	bool GetViolence();
	void SetViolence(bool bOn);

	// Camera shake: 0 off, 1 half, 2 full (the default); clamped to 0..2.
	int32 GetCameraShakeLevel();
	void SetCameraShakeLevel(int32 Level);
}
