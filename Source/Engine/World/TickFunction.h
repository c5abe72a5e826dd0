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
	// Without it the function is never registered and enabling it does nothing.
	bool bCanEverTick = false;
	// Enabled state at registration, unless SetTickFunctionEnable chose one before.
	bool bStartWithTickEnabled = true;
	bool bTickEvenWhenPaused = false;
	bool bAllowTickOnDedicatedServer = true;

	FTickFunction(const FTickFunction&) = delete;
	FTickFunction& operator=(const FTickFunction&) = delete;
	~FTickFunction();

	// An actor's and a component's are the only kinds, and a frame runs thousands of them: the world's
	// walk asks the target of the kind a function is in line, with no virtual call of the function's own
	// before the target's (UWorld::RunTickGroups).
	enum class ETarget : uint8 { Actor, Component };
	ETarget GetTargetKind() const { return TargetKind; }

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

protected:
	explicit FTickFunction(ETarget InTarget) : TargetKind(InTarget) {}

private:
	friend class UWorld;
	int8 EnableRequest = -1; // -1 none, 0 off, 1 on (asked before registration)
	int32 SlotIndex = INDEX_NONE;
	UWorld* RegisteredWorld = nullptr;
	// Where the world's list for this frame's walk holds the function (null when it is in none), so
	// that unregistering empties that place at once.
	FTickFunction** BucketPlace = nullptr;
	double Cooldown = 0.0;

	// What the world's walk reads and writes of every function every frame comes last, together, so
	// that with the target of the derived kinds right after it, it mostly fills one cache line instead
	// of the two or three the whole record spans: a frame walks thousands of these, each in its own
	// actor or component.
public:
	// Set directly before registration; on a registered function through SetTickGroup, which has the
	// world file it again.
	ETickingGroup TickGroup = TG_PrePhysics;
private:
	ETarget TargetKind;
	bool bTickEnabled = false;
	bool bHasTickedSinceEnabled = false;
public:
	// Seconds between runs; 0 or less runs every frame.
	float TickInterval = 0.f;
private:
	double AccumulatedDelta = 0.0;
	double LastTickGameTimeSeconds = -1.0;
};

struct FActorTickFunction : public FTickFunction
{
	FActorTickFunction() : FTickFunction(ETarget::Actor) {}
	AActor* Target = nullptr;
};

// A component ticks while its tick function is enabled and the component is active and registered.
struct FActorComponentTickFunction : public FTickFunction
{
	FActorComponentTickFunction() : FTickFunction(ETarget::Component) {}
	UActorComponent* Target = nullptr;
};
