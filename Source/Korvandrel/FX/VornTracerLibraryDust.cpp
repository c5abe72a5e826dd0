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
	// Drawn one per statement (the duration first, as the game has always drawn them): a call's
	// arguments are taken in the compiler's order.
	const float PlumeSeconds = FVornFXRand::FRandRange(2.4f, 3.4f);
	const float PlumeRadius = Radius * FVornFXRand::FRandRange(0.45f, 0.62f);
	SpawnSmokePlume(WorldContext, At, PlumeRadius, 0.f, PlumeSeconds);
}
