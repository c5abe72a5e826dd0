/*
 * Turns combat and interface events into entries of the world's effect record, each with a sound
 * name, a place and, for some, a volume, pitch or kind. The playing methods find the tracer
 * subsystem through their context and do nothing without one. Shots and impacts also need the
 * audio settings, and they and gore pass a per-frame budget counted from the record itself, so no
 * counter has to be reset.
 */
#include "Korvandrel/FX/VornAudioLibrary.h"

#include "Korvandrel/FX/VornAudioSettings.h"

#include "Engine/World/Actor.h"
#include "Engine/World/World.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"


namespace
{
	bool bHitMarkers = true;

	// Counts the sounds of one kind started this frame on this world.
	bool WithinBudget(UVornTracerSubsystem& Subsystem, FName Kind)
	{
		int32 SameFrame = 0;
		const UWorld* World = Subsystem.GetWorld();
		const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
		// Walks back from the newest record and stops at the first one older than the current
		// time, so it relies on new records being added at the end. With 12 of a kind already
		// there, 12 < 12 fails and the 13th is dropped.
		for (auto It = Subsystem.GetRecords().rbegin(); It != Subsystem.GetRecords().rend() && It->Time >= Now; ++It)
			if (It->Kind == Kind) ++SameFrame;
		return SameFrame < UVornAudioLibrary::PlayBudgetPerFrame;
	}
}

void UVornAudioLibrary::PlayShot(AActor* Owner, EVornWeapon /*Weapon*/, const FVector& Location, bool bFromCommander)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(Owner);
	const UVornAudioSettings* Audio = GetAudioSettings();
	if (!Subsystem || !Audio || !WithinBudget(*Subsystem, "SoundShot")) return;
	// The random factor lies in [0.88, 1.04). With the default volumes a commander's shot records
	// about 0.62 to 0.73, another unit's about 0.34 to 0.40.
	const float Volume = Audio->ShotVolume * (bFromCommander ? 1.f : Audio->MinionShotScale) * (0.88f + FVornFXRand::FRand() * 0.16f);
	Subsystem->Record("SoundShot", Location, 0.f, FLinearColor::White, Volume);
}

void UVornAudioLibrary::PlayImpact(AActor* Owner, const FVector& Location, bool bHitUnit)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(Owner);
	const UVornAudioSettings* Audio = GetAudioSettings();
	// The two names are budgeted apart, so a burst of ground hits cannot use up the budget of unit
	// hits.
	const FName Kind = bHitUnit ? "SoundImpactUnit" : "SoundImpactGround";
	if (!Subsystem || !Audio || !WithinBudget(*Subsystem, Kind)) return;
	Subsystem->Record(Kind, Location, 0.f, FLinearColor::White, Audio->ImpactVolume);
}

void UVornAudioLibrary::PlayHitFeedback(AActor* Owner, int32 Kind, float Pitch)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(Owner);
	if (!Subsystem || Kind < HitConfirm || Kind > HitGrenade) return;
	const UWorld* World = Subsystem->GetWorld();
	const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	// The gap is shared by all kinds: a HitKill 0.05 s after a HitConfirm is dropped.
	if (const FVornFXRecord* Last = Subsystem->FindLatest("SoundHitFeedback"); Last && Now - Last->Time < 0.08f) return;
	// The kind travels as the size, the pitch as the value.
	Subsystem->Record("SoundHitFeedback", FVector::ZeroVector, static_cast<float>(Kind), FLinearColor::White, Pitch);
}

void UVornAudioLibrary::PlayDeath(const UObject* WorldContext, const FVector& Location)
{
	if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(WorldContext))
		Subsystem->Record("SoundDeath", Location, 0.f);
}

void UVornAudioLibrary::PlayGore(const UObject* WorldContext, const FVector& Location, bool bBurst)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(WorldContext);
	if (!Subsystem || !WithinBudget(*Subsystem, "SoundGore")) return;
	Subsystem->Record("SoundGore", Location, 0.f, FLinearColor::White, bBurst ? 1.f : 0.f);
}

void UVornAudioLibrary::PlayUI(const UObject* WorldContext, EVornUISound Sound)
{
	if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(WorldContext))
		Subsystem->Record("SoundUI", FVector::ZeroVector, static_cast<float>(Sound));
}

bool UVornAudioLibrary::GetHitMarkers()
{
	return bHitMarkers;
}

void UVornAudioLibrary::SetHitMarkers(bool bOn)
{
	bHitMarkers = bOn;
}
