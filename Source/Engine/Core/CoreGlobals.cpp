#include "Engine/Core/CoreGlobals.h"

// Constant-initialised: module registrants assign these from their own static initialisers, which may run
// before this file's dynamic initialisation would have.
constinit bool GIsClient = true;
constinit bool GIsServer = false;
constinit bool GIsRunningCommandlet = false;
constinit bool GUseFixedSeed = false;

FString& GetBuildTargetName()
{
	static FString Name = "Game";
	return Name;
}
