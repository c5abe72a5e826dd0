#pragma once
// A world subsystem with a per-frame Tick, run by the world after the actor and component ticks.
#include "Engine/World/WorldSubsystem.h"

class UTickableWorldSubsystem : public UWorldSubsystem
{
	VORN_CLASS(UTickableWorldSubsystem, UWorldSubsystem)

public:
	virtual void Tick(float /*DeltaTime*/) {}
	// Asked every frame before Tick.
	virtual bool IsTickable() const { return true; }
	// Whether Tick also runs while the world is paused.
	virtual bool IsTickableWhenPaused() const { return false; }
	virtual TStatId GetStatId() const { return TStatId(); }
};
