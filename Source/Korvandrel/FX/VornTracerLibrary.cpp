/*
 * Turns combat events into named records of the world's tracer subsystem, carrying a point, a size
 * and, where needed, a colour, a value and a far end. Without a subsystem the spawning helpers do
 * nothing, and those that report a duration return 0. Effect systems take a second path:
 * LoadSystem finds the asset and SpawnSystemComponent builds a live component from it.
 */
#include "Korvandrel/FX/VornTracerLibrary.h"

#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Actor.h"
#include "Engine/World/Assets/FXSystemAsset.h"
#include "Engine/World/Components/FXSystemComponent.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"

#include <algorithm>
#include <cmath>

namespace
{
	// One level for the whole process, shared by all worlds; this file only stores it and leaves
	// acting on it to callers.
	int32 EffectsLevel = 0;

	// Flames of a damaged building last this long before the next one may start.
	constexpr float FlameSeconds = 1.2f;
}

float UVornTracerLibrary::SpawnShotTracer(AActor* Shooter, const UVornTracerSettings* /*Settings*/, const FVector& Muzzle, const FVector& Impact,
	EVornTeam /*Team*/, EVornWeapon /*Weapon*/, bool /*bFromCommander*/, float Scale, const FLinearColor& Colour)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(Shooter);
	if (!Subsystem || Scale <= 0.f) return 0.f;
	// A shot over 4500 units takes 4500 / 9000 = 0.5 s, which is both recorded and returned.
	const float Travel = static_cast<float>(FVector::Dist(Muzzle, Impact)) / TracerSpeed;
	Subsystem->Record("Tracer", Muzzle, Scale, Colour, Travel, Impact);
	return Travel;
}

UFXSystemAsset* UVornTracerLibrary::LoadSystem(const FSoftObjectPath& SoftSystemPath)
{
	if (SoftSystemPath.IsNull()) return nullptr;
	static TMap<FString, TWeakObjectPtr<UFXSystemAsset>> Loaded;
	const FString Key = SoftSystemPath.ToString();
	const auto Found = Loaded.find(Key);
	if (Found != Loaded.end()) return Found->second.Get();
	UFXSystemAsset* System = Cast<UFXSystemAsset>(FSoftObjectLoader::Load(SoftSystemPath, UFXSystemAsset::StaticClass()));
	// A failed load is stored as null too, so a bad path is not loaded again on later calls.
	Loaded[Key] = System;
	return System;
}

UFXSystemComponent* UVornTracerLibrary::SpawnSystemComponent(AActor* Owner, UFXSystemAsset* System, const FVector& Location,
	const FRotator& Rotation, const FLinearColor& Colour, float Scale, bool bAutoDestroy)
{
	// The subsystem is not used here; its presence only shows that this world draws effects.
	if (!Owner || !System || !UVornTracerSubsystem::Get(Owner)) return nullptr;
	UFXSystemComponent* Component = NewObject<UFXSystemComponent>(Owner);
	Component->SetAsset(System);
	Component->SetAutoDestroy(bAutoDestroy);
	Component->RegisterComponent();
	Component->SetWorldLocationAndRotation(Location, Rotation);
	Component->SetWorldScale3D(FVector(Scale, Scale, Scale));
	Component->SetColorParameter("Color", Colour);
	// Comes last, so the effect starts with its place, scale and colour already set.
	Component->Activate(true);
	return Component;
}

void UVornTracerLibrary::SpawnHitSparks(AActor* Owner, const FVector& Point, const FVector& /*Direction*/, float Scale)
{
	if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(Owner)) Subsystem->Record("HitSparks", Point, Scale);
}

void UVornTracerLibrary::SpawnDirtImpact(AActor* Owner, const FVector& Point, float Scale)
{
	if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(Owner)) Subsystem->Record("DirtImpact", Point, Scale);
}

float UVornTracerLibrary::SpawnFlame(AActor* Owner, const FVector& Point, float Size)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(Owner);
	if (!Subsystem) return 0.f;
	Subsystem->Record("Flame", Point, Size, FLinearColor(1.f, 0.5f, 0.1f, 1.f), FlameSeconds);
	return FlameSeconds;
}

void UVornTracerLibrary::SpawnImpactBurst(AActor* Owner, const FVector& Point, float Size)
{
	if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(Owner)) Subsystem->Record("ImpactBurst", Point, Size);
}

void UVornTracerLibrary::SpawnSmokePlume(const UObject* WorldContext, const FVector& Location, float Size, float Darkness, float LifeSeconds)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(WorldContext);
	if (!Subsystem || Size <= 0.f) return;
	// Darkness is turned into brightness: the 0.8 of an explosion gives a grey of 0.2. Clamping
	// keeps the colour between black and white.
	const float Grey = 1.f - std::clamp(Darkness, 0.f, 1.f);
	Subsystem->Record("SmokePlume", Location, Size, FLinearColor(Grey, Grey, Grey, 1.f), LifeSeconds);
}

uint32 UVornTracerLibrary::MakeMarkSeed(const FVector& Point, uint32 Salt)
{
	// Floor keeps the 10-unit cells even across zero: 5 falls in cell 0 and -5 in cell -1, while a
	// plain cast would put both in 0. The step through int32 lets negative cells wrap to uint32 in
	// a defined way.
	const auto Snap = [](double Value) { return static_cast<uint32>(static_cast<int32>(std::floor(Value / 10.0))); };
	uint32 Hash = 2166136261u;
	// An FNV-1a style hash taken over whole 32-bit words. Height plays no part, and the order of
	// X, Y and Salt affects the result, so it must be the same on every machine.
	for (const uint32 Part : {Snap(Point.X), Snap(Point.Y), Salt})
	{
		Hash ^= Part;
		Hash *= 16777619u;
	}
	return Hash;
}

void UVornTracerLibrary::AddBlastMark(const UObject* WorldContext, EVornBlastMark Kind, const FVector& Point, float Radius, uint32 Seed)
{
	if (Kind == EVornBlastMark::None || Radius <= 0.f) return;
	// The far end's X is a double, which holds any 32-bit seed exactly.
	if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(WorldContext))
		// The kind travels as the value and the seed in the far end, so tests and tools can tell marks apart.
		Subsystem->Record("BlastMark", Point, Radius, FLinearColor::Black, static_cast<float>(Kind), FVector(static_cast<double>(Seed), 0.0, 0.0));
}

int32 UVornTracerLibrary::GetEffectsLevel()
{
	return EffectsLevel;
}

void UVornTracerLibrary::SetEffectsLevel(int32 Level)
{
	// Negative levels are stored as 0.
	EffectsLevel = std::max(0, Level);
}
