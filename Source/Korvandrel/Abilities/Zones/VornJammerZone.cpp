#include "Korvandrel/Abilities/Zones/VornJammerZone.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/World/Assets/FXSystemAsset.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/Units/VornDroneBase.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(AVornJammerZone)

namespace
{
	constexpr float SparkSeconds = 0.22f;
	// Enough to destroy any drone at once.
	constexpr float KamikazeKillDamage = 99999.f;
}

void AVornJammerZone::Pulse()
{
	// A kill re-enters game code (death handlers, reflection): the list holds only weak references.
	TArray<TWeakObjectPtr<AVornUnitBase>> Inside;
	for (AVornUnitBase* Unit : FindUnitsInside()) Inside.push_back(Unit);
	for (const TWeakObjectPtr<AVornUnitBase>& Weak : Inside)
	{
		AVornUnitBase* Unit = Weak.Get();
		if (!Unit || !Unit->IsAlive() || !IsEnemyTeam(Unit)) continue;
		if (Cast<AVornKamikazeDrone>(Unit))
			Unit->ReceiveDamage(FVornDamageInfo{.Amount = KamikazeKillDamage, .Type = EVornDamageType::Pure, .Source = SourceUnit.Get()});
		else if (ADroneBase* Drone = Cast<ADroneBase>(Unit))
			Drone->ApplyJam(JamSeconds);
		else
			// Kept for 2.5 pulses: a unit inside stays slowed, one that left loses it soon after.
			UVornEffectLibrary::ApplySlow(Unit, PulseInterval * 2.5f, SlowMultiplier, SourceUnit.Get());
	}
}

FColor AVornJammerZone::GetZoneColor() const
{
	return FColor(169, 7, 228, 255);
}

FVornIndicatorStyle AVornJammerZone::GetIndicatorStyle() const
{
	FVornIndicatorStyle Style = Super::GetIndicatorStyle();
	Style.Color = FLinearColor(0.62f, 0.3f, 1.f, 1.f);
	Style.Fill = 0.09f;
	Style.Pulse = 7.f;
	return Style;
}

UFXSystemAsset* AVornJammerZone::GetSparkSystem()
{
	// Shared by every jammer zone for the rest of the run.
	static TWeakObjectPtr<UFXSystemAsset> Kept;
	static FSoftObjectPath KeptPath;
	const FSoftObjectPath& Wanted = UVornGameSettings::Get()->JammerSparkSystem;
	if (Wanted.IsNull())
	{
		Kept.Reset();
		return nullptr;
	}
	if (!Kept.IsValid() || !(KeptPath == Wanted))
	{
		Kept = UVornTracerLibrary::LoadSystem(Wanted);
		KeptPath = Wanted;
	}
	return Kept.Get();
}

void AVornJammerZone::UpdateClientVisuals(float DeltaSeconds)
{
	VisualElapsed += DeltaSeconds;
	if (VisualElapsed < SparkSeconds) return;
	VisualElapsed = 0.f;
	UFXSystemAsset* System = GetSparkSystem();
	if (!System) return;
	// Uniform over the disc of 0.9 x Radius.
	const double Distance = 0.9 * Radius * std::sqrt(FVornFXRand::FRand());
	const double Angle = FVornFXRand::FRandRange(0.f, 2.f * static_cast<float>(FMath::Pi));
	const FVector At = GetActorLocation() + FVector(Distance * std::cos(Angle), Distance * std::sin(Angle), 40.0);
	UVornTracerLibrary::SpawnSystemComponent(this, System, At, FRotator(0.0, FVornFXRand::FRandRange(0.f, 360.f), 0.0),
		FLinearColor::White, 1.6f, true);
}
