#pragma once
// A per-frame callback registered with a world. Within a frame the world runs tick functions by tick
// group, and within a group in registration order (an actor registers its own tick before those of its
// components). A function with a tick interval runs on the first frame after it is registered or
// enabled, then once at least the interval has passed, and receives the time since its previous run.
#include "Engine/World/EngineTypes.h"

class UWorld;
class AActor;
class UActorComponent;

struct FTickFunction
{
	// Set directly before registration; on a registered function through SetTickGroup, which has the
	// world file it again.
	ETickingGroup TickGroup = TG_PrePhysics;
	// Without it the function is never registered and enabling it does nothing.
	bool bCanEverTick = false;
	// Enabled state at registration, unless SetTickFunctionEnable chose one before.
	bool bStartWithTickEnabled = true;
	bool bTickEvenWhenPaused = false;
	bool bAllowTickOnDedicatedServer = true;
	// Seconds between runs; 0 or less runs every frame.
	float TickInterval = 0.f;

	FTickFunction() = default;
	FTickFunction(const FTickFunction&) = delete;
	FTickFunction& operator=(const FTickFunction&) = delete;
	virtual ~FTickFunction();

	// Run by the world only, right after IsReadyToTick said yes.
	virtual void ExecuteTick(float DeltaTime, ELevelTick TickType) = 0;
	// Whether the target wants this frame's tick at all; a function that is not ready neither runs nor
	// counts down its interval.
	virtual bool IsReadyToTick() const { return true; }
	// Asks the cache for what the coming run reads first. The world calls it a couple of functions
	// ahead, so the walk does not wait on memory spread over many objects; it changes nothing.
	virtual void PrefetchTarget() const {}

	void RegisterTickFunction(UWorld* World);
	void UnRegisterTickFunction();
	bool IsTickFunctionRegistered() const { return RegisteredWorld != nullptr; }

	// On a registered function the new group counts from the next frame (this frame's order is settled).
	void SetTickGroup(ETickingGroup NewTickGroup);

	void SetTickFunctionEnable(bool bInEnabled);
	// Before registration: the state it will start with.
	bool IsTickFunctionEnabled() const;
	// Changes the interval; a pending wait longer than the new interval is shortened to it.
	void UpdateTickIntervalAndCoolDown(float NewTickInterval);
	// World time of the last run; -1 before the first.
	double GetLastTickGameTimeSeconds() const { return LastTickGameTimeSeconds; }

private:
	friend class UWorld;
	UWorld* RegisteredWorld = nullptr;
	int32 SlotIndex = INDEX_NONE;
	bool bTickEnabled = false;
	int8 EnableRequest = -1; // -1 none, 0 off, 1 on (asked before registration)
	bool bHasTickedSinceEnabled = false;
	double Cooldown = 0.0;
	double AccumulatedDelta = 0.0;
	double LastTickGameTimeSeconds = -1.0;
};

struct FActorTickFunction : public FTickFunction
{
	AActor* Target = nullptr;
	void ExecuteTick(float DeltaTime, ELevelTick TickType) override;
	void PrefetchTarget() const override;
};

// A component ticks while its tick function is enabled and the component is active and registered.
struct FActorComponentTickFunction : public FTickFunction
{
	UActorComponent* Target = nullptr;
	void ExecuteTick(float DeltaTime, ELevelTick TickType) override;
	bool IsReadyToTick() const override;
	void PrefetchTarget() const override;
};
