/*
 * Records one explosion with the tracer subsystem, then adds a smoke plume of half its radius and,
 * if a mark kind is given, a blast mark; without a subsystem or a positive radius none of it
 * happens.
 */
#include "Korvandrel/FX/VornImpactFX.h"

#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"

void UVornImpactFX::SpawnExplosion(const UObject* WorldContext, const FVector& Location, float Radius, bool bShake, EVornBlastMark BlastMark,
	uint16 Seed, float MarkRadius)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(WorldContext);
	if (!Subsystem || Radius <= 0.f) return;
	// The shake request travels as the record's value, 1 or 0.
	Subsystem->Record("Explosion", Location, Radius, FLinearColor(1.f, 0.6f, 0.2f, 1.f), bShake ? 1.f : 0.f);
	UVornTracerLibrary::SpawnSmokePlume(WorldContext, Location, Radius * 0.5f, 0.8f, 3.f);
	if (BlastMark != EVornBlastMark::None)
		UVornTracerLibrary::AddBlastMark(WorldContext, BlastMark, Location, MarkRadius > 0.f ? MarkRadius : Radius, Seed);
}
