#include "Korvandrel/FX/VornFXRand.h"

namespace
{
	FProcessRandomStream& PresentationStream()
	{
		// Its own salt, so that it never starts in step with the combat stream.
		static FProcessRandomStream Rand(0x5F3759DFull);
		return Rand;
	}
}

FRandomStream& FVornFXRand::Stream()
{
	return PresentationStream().Get();
}

void FVornFXRand::Seed(int32 Seed)
{
	PresentationStream().Seed(Seed);
}
