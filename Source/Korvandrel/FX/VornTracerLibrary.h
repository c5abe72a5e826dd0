#pragma once
// Small effects of combat on machines that render: tracers, sparks, dirt, flames, smoke and blast marks.
// Every helper does nothing on a dedicated server or without a world, and never changes gameplay state.
#include "Engine/Core/Math.h"
#include "Engine/Core/SoftObjectPath.h"
#include "Korvandrel/VornTypes.h"

class AActor;
class UFXSystemAsset;
class UFXSystemComponent;
class UObject;
class UVornTracerSettings;

class UVornTracerLibrary
{
public:
	// Speed of a drawn tracer in units per second.
	static constexpr float TracerSpeed = 9000.f;

	// The tracer from Muzzle to Impact; returns its travel time in seconds (0 when none was made).
	static float SpawnShotTracer(AActor* Shooter, const UVornTracerSettings* Settings, const FVector& Muzzle, const FVector& Impact,
		EVornTeam Team, EVornWeapon Weapon, bool bFromCommander, float Scale, const FLinearColor& Colour);
	// The effect system at the path, loaded once; none for an empty or missing path.
	static UFXSystemAsset* LoadSystem(const FSoftObjectPath& SoftSystemPath);
	// A system component of Owner at Location, coloured and scaled; none without a system.
	static UFXSystemComponent* SpawnSystemComponent(AActor* Owner, UFXSystemAsset* System, const FVector& Location, const FRotator& Rotation,
		const FLinearColor& Colour, float Scale, bool bAutoDestroy);
	static void SpawnHitSparks(AActor* Owner, const FVector& Point, const FVector& Direction, float Scale);
	static void SpawnDirtImpact(AActor* Owner, const FVector& Point, float Scale);
	// Returns the flame's duration in seconds (0 when none was made).
	static float SpawnFlame(AActor* Owner, const FVector& Point, float Size);
	static void SpawnImpactBurst(AActor* Owner, const FVector& Point, float Size);
	static void SpawnSmokePlume(const UObject* WorldContext, const FVector& Location, float Size, float Darkness, float LifeSeconds);
	// The same on every machine for the same point (snapped to 10 units) and salt.
	static uint32 MakeMarkSeed(const FVector& Point, uint32 Salt);
	static void AddBlastMark(const UObject* WorldContext, EVornBlastMark Kind, const FVector& Point, float Radius, uint32 Seed);

	// The player's effects level: 0 full, above 0 drops impact and trail systems.
	static int32 GetEffectsLevel();
	static void SetEffectsLevel(int32 Level);

	// ---- Ground smoke of zones (VornTracerLibraryDust.cpp) ---------------------------------------------------
	// One drifting puff at a random point within 0.7 x Radius of Centre, 0.45 to 0.62 x Radius big, lasting
	// 2.4 to 3.4 s.
	static void SpawnDustPuff(const UObject* WorldContext, const FVector& Centre, float Radius);
};
