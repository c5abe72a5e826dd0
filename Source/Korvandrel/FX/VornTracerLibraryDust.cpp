// The drifting smoke puffs of ground zones.
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornTracerLibrary.h"

#include <cmath>

void UVornTracerLibrary::SpawnDustPuff(const UObject* WorldContext, const FVector& Centre, float Radius)
{
	if (Radius <= 0.f) return;
	const double Distance = 0.7 * Radius * std::sqrt(FVornFXRand::FRand());
	const double Angle = FVornFXRand::FRandRange(0.f, 2.f * static_cast<float>(FMath::Pi));
	const FVector At = Centre + FVector(Distance * std::cos(Angle), Distance * std::sin(Angle), 0.0);
	SpawnSmokePlume(WorldContext, At, Radius * FVornFXRand::FRandRange(0.45f, 0.62f), 0.f, FVornFXRand::FRandRange(2.4f, 3.4f));
}
