// Every benchmark program runs as "-FixedSeed" would have it: the process random streams that a
// benchmark does not seed itself start from a fixed seed, so a run gives the same outcome each time.
#include "Engine/Core/CoreGlobals.h"

namespace
{
	const bool bFixedSeed = (GUseFixedSeed = true);
}
