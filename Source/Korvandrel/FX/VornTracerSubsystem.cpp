/*
 * Turns requests for trails, decals, sprites and smoke into entries of one time-stamped list,
 * which the counting and lookup methods read back. The spawn methods pack their parameters into
 * the few record fields and hand them to Record. Smoke becomes a sprite or a plain puff depending
 * on the stored frame counts. Apart from the list, named token budgets let callers limit how often
 * they ask for effects.
 */
#include "Korvandrel/FX/VornTracerSubsystem.h"

#include "Engine/World/World.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/VornGameSettings.h"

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

void UVornTracerSubsystem::AddBloodDecal(const FVector& Location, float Radius, bool bPool, float GrowSeconds, float Yaw, float Stretch,
	float LifetimeSeconds, bool bSmallDrop)
{
	if (!VornInterfaceOptions::GetViolence() || !UVornGameSettings::Get()->bBloodDecals) return;
	// Negated comparisons turn NaN away too, which a plain <= 0 test would let through.
	if (!(Radius > 0.f) || !(LifetimeSeconds > 0.f)) return;
	Record(bPool ? "BloodPool" : bSmallDrop ? "BloodDrop" : "BloodDecal", Location, Radius, FLinearColor(0.35f, 0.02f, 0.02f, 1.f),
		LifetimeSeconds, FVector(std::clamp(Stretch, 0.3f, 4.f), GrowSeconds, Yaw));
}

bool UVornTracerSubsystem::HasFlipbook(int32 Type) const
{
	return Type >= 0 && Type < NumFlipbooks && FlipbookFrames[Type] > 0;
}

void UVornTracerSubsystem::SetFlipbookFrames(int32 Type, int32 Frames)
{
	if (Type >= 0 && Type < NumFlipbooks) FlipbookFrames[Type] = std::max(Frames, 0);
}

void UVornTracerSubsystem::SpawnFlipbook(int32 Type, const FVector& Location, float Size, float Lifetime, const FVornFlipbookSettings& Settings)
{
	if (!HasFlipbook(Type)) return;
	// The order must match the Flipbook constants, since Type indexes this array; HasFlipbook has
	// already kept it in range.
	static const FName Kinds[NumFlipbooks] = {"FlipbookExplosion", "FlipbookFlame", "FlipbookSmoke", "FlipbookBlood"};
	// The lifetime travels as the value and the velocity as the far end.
	Record(Kinds[Type], Location, std::max(Size, 5.f), Settings.Tint, std::max(Lifetime, 0.05f), Settings.Velocity);
}

void UVornTracerSubsystem::SpawnSmokePuff(const FVector& Location, float Size, const FLinearColor& Colour, float Lifetime, float Growth,
	float Opacity, const FVector& Drift)
{
	if (HasFlipbook(FlipbookSmoke))
	{
		FVornFlipbookSettings Sprite;
		Sprite.Velocity = Drift;
		Sprite.Tint = Colour * 1.5f;
		Sprite.Growth = Growth;
		Sprite.PeakOpacity = Opacity;
		// The latest start, 0.5, plus the span of 0.45 ends at 0.95, so playback stays within the
		// sheet.
		Sprite.FirstFrame = FVornFXRand::FRandRange(0.f, 0.5f);
		Sprite.FrameSpan = 0.45f;
		Sprite.RollDegrees = FVornFXRand::FRandRange(0.f, 360.f);
		Sprite.FadeIn = 0.12f;
		Sprite.FadeOut = 0.55f;
		Sprite.LateRamp = 0.6f;
		Sprite.Drag = 0.45f;
		SpawnFlipbook(FlipbookSmoke, Location, 1.6f * Size, Lifetime, Sprite);
		return;
	}
	Record("SmokePuff", Location, std::max(Size, 5.f), Colour, std::max(Lifetime, 0.05f), Drift);
}

bool UVornTracerSubsystem::SpendEffectToken(FName Budget, float Needed, float RefillPerSecond, float Capacity)
{
	const UWorld* World = GetWorld();
	const double Now = World ? World->GetTimeSeconds() : 0.0;
	const auto Found = EffectBudgets.find(Budget);
	if (Found == EffectBudgets.end())
	{
		EffectBudgets[Budget] = FEffectBudget{std::max(Capacity, 0.f), Now};
	}
	// Needed is a threshold, not the price. With 3 tokens, a refill of 4 per second and a capacity
	// of 10, a call 0.5 s later finds 5; Needed 5 passes and leaves 4, and an immediate repeat is
	// refused. A refused call still banks its refill and moves the time on, so no time is counted
	// twice.
	FEffectBudget& Entry = EffectBudgets[Budget];
	const double Elapsed = std::max(0.0, Now - Entry.RefillTime);
	Entry.Tokens = static_cast<float>(std::min<double>(Capacity, Entry.Tokens + Elapsed * std::max(RefillPerSecond, 0.f)));
	Entry.RefillTime = Now;
	if (Entry.Tokens < Needed) return false;
	Entry.Tokens -= 1.f;
	return true;
}

void UVornTracerSubsystem::Record(FName Kind, const FVector& Location, float Size, const FLinearColor& Colour, float Value, const FVector& End)
{
	// At 4096 entries the oldest 2048 go at once, so the costly shift to the front is rare. This
	// and the push_back below can move entries: don't keep a pointer from FindLatest across a
	// Record call.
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
	// Entries are appended in call order, so the first match from the back is the newest.
	for (auto It = Records.rbegin(); It != Records.rend(); ++It)
		if (It->Kind == Kind) return &*It;
	return nullptr;
}
