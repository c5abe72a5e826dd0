// What every fuzz program and the replay of kept inputs share.
#include "FuzzTargets.h"

#include "Engine/Core/Log.h"

void VornFuzz::InitProcess()
{
	FLog::SetStdErrEnabled(false);
}
