#pragma once
// The effects of one rendering world: shot trails and the record of every effect and sound the
// presentation helpers made. Headless nothing is drawn, so the record is what a viewer would have seen.
// There is none on a dedicated server.
#include "Engine/Core/Math.h"
#include "Engine/World/WorldSubsystem.h"

class UFXSystemAsset;

// One effect or sound made on this machine.
struct FVornFXRecord
{
	FName Kind;
	FVector Location = FVector::ZeroVector;
	// Trails and tracers: the far end.
	FVector End = FVector::ZeroVector;
	float Size = 0.f;
	FLinearColor Colour = FLinearColor::White;
	// Kind-specific: volume of a sound, travel time of a tracer, duration of a trail or flame.
	float Value = 0.f;
	float Time = 0.f;
};

// How one camera-facing sprite of a flipbook sheet moves and animates.
struct FVornFlipbookSettings
{
	FVector Velocity = FVector::ZeroVector;
	// Alpha is not used.
	FLinearColor Tint = FLinearColor::White;
	// Size growth over the life.
	float Growth = 0.f;
	float PeakOpacity = 1.f;
	// A constant per sprite handed to the material.
	float Variation = 0.f;
	// Seconds before the sprite shows.
	float Delay = 0.f;
	// 0..1: where in the sheet it starts, and how much of the sheet it plays over its life.
	float FirstFrame = 0.f;
	float FrameSpan = 1.f;
	float RollDegrees = 0.f;
	// Shares of the life spent fading in and out.
	float FadeIn = 0.1f;
	float FadeOut = 0.3f;
	// Final value of a material input that rises over the second half of the life.
	float LateRamp = 0.f;
	// Per-second velocity damping.
	float Drag = 0.f;
};

class UVornTracerSubsystem : public UWorldSubsystem
{
	VORN_CLASS(UVornTracerSubsystem, UWorldSubsystem)

public:
	UVornTracerSubsystem();

	// None without a world or on a dedicated server.
	static UVornTracerSubsystem* Get(const UObject* WorldContext);

	void SpawnShotTrail(UFXSystemAsset* System, const FVector& Start, const FVector& End, float Duration, const FLinearColor& Colour,
		float Scale);

	// A pooled blood decal on the ground under Location; a negative Yaw picks one at random. Nothing while
	// the player's violence option or the blood decals setting is off. The record keeps the radius as the
	// size, the lifetime as the value and (stretch, grow seconds, yaw) as the far end.
	void AddBloodDecal(const FVector& Location, float Radius, bool bPool, float GrowSeconds, float Yaw, float Stretch, float LifetimeSeconds,
		bool bSmallDrop);

	// Sprite sheets of the particle bursts: explosion, flame, smoke and blood.
	static constexpr int32 FlipbookExplosion = 0, FlipbookFlame = 1, FlipbookSmoke = 2, FlipbookBlood = 3, NumFlipbooks = 4;
	// Whether the sheet of Type is there (its frame count above 0). The renderer sets the counts when its
	// sheets load; headless none is loaded, so every caller takes its simpler particle.
	bool HasFlipbook(int32 Type) const;
	void SetFlipbookFrames(int32 Type, int32 Frames);
	// One sprite of Type; nothing without its sheet.
	void SpawnFlipbook(int32 Type, const FVector& Location, float Size, float Lifetime, const FVornFlipbookSettings& Settings);
	// One puff drifting at Drift, growing by Growth over its life: a smoke sprite when the smoke sheet is
	// there, else a plain puff (recorded as "SmokePuff" with the drift as the far end).
	void SpawnSmokePuff(const FVector& Location, float Size, const FLinearColor& Colour, float Lifetime, float Growth, float Opacity,
		const FVector& Drift);

	// A budget of effects shared by every unit of this world: tokens refill at RefillPerSecond up to
	// Capacity (a new budget starts full). True, and one token spent, when at least Needed tokens are there.
	bool SpendEffectToken(FName Budget, float Needed, float RefillPerSecond, float Capacity);

	void Record(FName Kind, const FVector& Location, float Size, const FLinearColor& Colour = FLinearColor::White, float Value = 0.f,
		const FVector& End = FVector::ZeroVector);
	const TArray<FVornFXRecord>& GetRecords() const { return Records; }
	int32 CountRecords(FName Kind) const;
	// The newest record of Kind; null when none.
	const FVornFXRecord* FindLatest(FName Kind) const;
	void ClearRecords() { Records.clear(); }

private:
	// Oldest records go first beyond this many; a long match must not grow without bound.
	static constexpr size_t MaxRecords = 4096;
	TArray<FVornFXRecord> Records;
	int32 FlipbookFrames[NumFlipbooks] = {};
	struct FEffectBudget
	{
		float Tokens = 0.f;
		double RefillTime = 0.0;
	};
	TMap<FName, FEffectBudget> EffectBudgets;
};
