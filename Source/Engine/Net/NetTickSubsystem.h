#pragma once
// Runs the net driver of its world once a frame, after the actors ticked (so what they changed goes out
// the same frame), also while the world is paused.
#include "Engine/World/TickableWorldSubsystem.h"

class UNetTickSubsystem : public UTickableWorldSubsystem
{
	VORN_CLASS(UNetTickSubsystem, UTickableWorldSubsystem)

public:
	void Tick(float DeltaTime) override;
	bool IsTickableWhenPaused() const override { return true; }
	void Deinitialize() override;
};
