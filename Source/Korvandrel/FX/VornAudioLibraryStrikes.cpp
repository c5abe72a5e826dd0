// The sounds of grenades and air strikes.
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"

void UVornAudioLibrary::PlayGrenadeLaunch(const UObject* WorldContext, const FVector& Location)
{
	if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(WorldContext)) Subsystem->Record("SoundGrenadeLaunch", Location, 0.f);
}

void UVornAudioLibrary::PlayAirstrikeSound(const UObject* WorldContext, int32 Kind, const FVector& Location)
{
	// The order gives Kind its meaning: Kind 2 records the whistle.
	static const FName Kinds[] = {"SoundAirstrikeSiren", "SoundAirstrikeJet", "SoundAirstrikeWhistle", "SoundAirstrikeExplosion"};
	// Must come before the table is indexed, and the 4 must follow the number of names. Kinds
	// outside 0 to 3 are ignored.
	if (Kind < 0 || Kind >= 4) return;
	if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(WorldContext)) Subsystem->Record(Kinds[Kind], Location, 0.f);
}
