#pragma once
// The player's interface options that game code reads every frame, kept in memory once read.
namespace VornInterfaceOptions
{
	// The deploy glow of units entering play (on by default).
	bool GetDeployFX();
	void SetDeployFX(bool bOn);
	// Blood at all (on by default).
	bool GetViolence();
	void SetViolence(bool bOn);
}
