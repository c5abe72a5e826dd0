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

class UVornTracerSubsystem : public UWorldSubsystem
{
	VORN_CLASS(UVornTracerSubsystem, UWorldSubsystem)

public:
	UVornTracerSubsystem();

	// None without a world or on a dedicated server.
	static UVornTracerSubsystem* Get(const UObject* WorldContext);

	void SpawnShotTrail(UFXSystemAsset* System, const FVector& Start, const FVector& End, float Duration, const FLinearColor& Colour,
		float Scale);

	// A pooled blood decal on the ground under Location; a negative Yaw picks one at random.
	void AddBloodDecal(const FVector& Location, float Radius, bool bPool, float GrowSeconds, float Yaw, float Stretch, float LifetimeSeconds,
		bool bSmallDrop);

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
};
