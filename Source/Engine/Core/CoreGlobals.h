#pragma once
// Process-wide run mode flags, set by the start-up before any world exists.
#include "Engine/Core/CoreTypes.h"

// The process renders and has a local player (a game client).
extern bool GIsClient;
// The process hosts worlds as a server (dedicated when it is not also a client).
extern bool GIsServer;
// A tool run without game (never set by the game executable; tests may set it).
extern bool GIsRunningCommandlet;
// "-FixedSeed": every process-wide random stream starts from a fixed seed instead of the clock, so that
// two runs of the same command line play out alike.
extern bool GUseFixedSeed;
// Name of the build target; the game module sets its own from a static initialiser, so the name lives in
// a function-local static that is built on first use whatever the order of the files' initialisers.
FString& GetBuildTargetName();

inline bool IsRunningCommandlet() { return GIsRunningCommandlet; }
inline bool IsRunningDedicatedServer() { return GIsServer && !GIsClient; }
