// The drone's hum: started at begin play and on revival, faded out at death, louder in flight than at
// rest, and scaled by one over the square root of the drones humming nearby, so a swarm sounds about as
// loud as the square root of its size, not the sum.
#include "Korvandrel/Units/VornDroneBase.h"

#include "Engine/Core/Log.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornAudioSettings.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/Korvandrel.h"

#include <algorithm>
#include <cmath>

void ADroneBase::StartHum()
{
	if (bIsDead || HumComponent) return;
	HumComponent = UVornAudioLibrary::SpawnDroneHum(this, Team);
	// A new component plays at the settings' volume: the next update gives it the drone's own.
	LastHumVolume = -1.f;
}

void ADroneBase::RefreshLifeStateVisuals()
{
	Super::RefreshLifeStateVisuals();
	if (!bIsDead)
	{
		// A revived drone hums again.
		if (HasActorBegunPlay()) StartHum();
		return;
	}
	if (UAudioComponent* Hum = HumComponent.Get()) Hum->FadeOut(0.3f, 0.f);
	HumComponent = nullptr;
}

void ADroneBase::UpdateHumVolume(float DeltaSeconds, float SpeedFraction)
{
	UAudioComponent* Hum = HumComponent.Get();
	const UVornAudioSettings* Audio = UVornAudioLibrary::GetAudioSettings();
	if (!Hum || !Audio) return;

	// Idle hum below 10 % of the move speed, full hum from 40 %.
	const float Target = Audio->DroneHumIdleScale + (1.f - Audio->DroneHumIdleScale) * std::clamp((SpeedFraction - 0.1f) * 3.3333333f, 0.f, 1.f);
	HumLevel = HumLevel < 0.f ? Target : Ease(HumLevel, Target, DeltaSeconds, 4.f);

	HumCrowdTimer -= DeltaSeconds;
	if (!(HumCrowdTimer > 0.f))
	{
		HumCrowdCount = 1;
		HumCrowdTimer = 0.5f + FVornFXRand::FRandRange(0.f, 0.1f);
		const FVector Here = GetActorLocation();
		const double RadiusSquared = static_cast<double>(Audio->DroneHumCrowdRadius) * Audio->DroneHumCrowdRadius;
		for (TActorIterator<ADroneBase> It(GetWorld()); It; ++It)
		{
			const ADroneBase* Other = *It;
			if (Other == this || Other->bIsDead || !Other->HumComponent) continue;
			const FVector There = Other->GetActorLocation();
			const double DX = There.X - Here.X, DY = There.Y - Here.Y;
			if (DX * DX + DY * DY <= RadiusSquared) ++HumCrowdCount;
		}
	}
	HumCrowdFactor = Ease(HumCrowdFactor, 1.f / std::sqrt(static_cast<float>(HumCrowdCount)), DeltaSeconds, 4.f);

	const float Volume = Audio->DroneHumVolume * HumLevel * HumCrowdFactor;
	if (std::fabs(Volume - LastHumVolume) <= 0.002f) return;
	Hum->SetVolumeMultiplier(Volume);
	LastHumVolume = Volume;
	VORN_LOG(LogVorn, VeryVerbose, "Zumbido: %s vel=%.0f%% juntos=%d volume=%.3f", GetName().c_str(), SpeedFraction * 100.f, HumCrowdCount, Volume);
}
