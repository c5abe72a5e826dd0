#include "Korvandrel/FX/VornTracerSubsystem.h"

#include "Engine/World/World.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UVornTracerSubsystem)

UVornTracerSubsystem::UVornTracerSubsystem() = default;

UVornTracerSubsystem* UVornTracerSubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World || World->IsDedicatedServer()) return nullptr;
	return World->GetSubsystem<UVornTracerSubsystem>();
}

void UVornTracerSubsystem::SpawnShotTrail(UFXSystemAsset* System, const FVector& Start, const FVector& End, float Duration,
	const FLinearColor& Colour, float Scale)
{
	if (!System || Duration <= 0.f) return;
	Record("ShotTrail", Start, Scale, Colour, Duration, End);
}

void UVornTracerSubsystem::AddBloodDecal(const FVector& Location, float Radius, bool bPool, float /*GrowSeconds*/, float /*Yaw*/, float Stretch,
	float LifetimeSeconds, bool bSmallDrop)
{
	if (Radius <= 0.f || LifetimeSeconds <= 0.f) return;
	Record(bPool ? "BloodPool" : bSmallDrop ? "BloodDrop" : "BloodDecal", Location, Radius * std::max(Stretch, 0.f),
		FLinearColor(0.35f, 0.02f, 0.02f, 1.f), LifetimeSeconds);
}

void UVornTracerSubsystem::Record(FName Kind, const FVector& Location, float Size, const FLinearColor& Colour, float Value, const FVector& End)
{
	if (Records.size() >= MaxRecords) Records.erase(Records.begin(), Records.begin() + MaxRecords / 2);
	FVornFXRecord Entry;
	Entry.Kind = Kind;
	Entry.Location = Location;
	Entry.End = End;
	Entry.Size = Size;
	Entry.Colour = Colour;
	Entry.Value = Value;
	const UWorld* World = GetWorld();
	Entry.Time = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	Records.push_back(Entry);
}

int32 UVornTracerSubsystem::CountRecords(FName Kind) const
{
	int32 Count = 0;
	for (const FVornFXRecord& Entry : Records)
		if (Entry.Kind == Kind) ++Count;
	return Count;
}

const FVornFXRecord* UVornTracerSubsystem::FindLatest(FName Kind) const
{
	for (auto It = Records.rbegin(); It != Records.rend(); ++It)
		if (It->Kind == Kind) return &*It;
	return nullptr;
}
