#pragma once
// The separation of a steering agent: each neighbour closer than the separation distance (but not on top
// of it) pushes the agent away along the plane, the more the closer, and the pushes are averaged over the
// neighbours that pushed. Each neighbour's offset and push are worked out in the lanes of one register, with
// the very float operations of the plain loop over one neighbour after another, and summed in the
// neighbours' order, so the sums are the plain loop's to the last bit.
#include "Engine/Core/CoreTypes.h"

#include <cstddef>

namespace CrowdSeparation
{
	// The pushes summed, and how many neighbours pushed (a whole number).
	struct FPush
	{
		float Disp[3];
		float Weight;
	};

	// The push on an agent at Pos from Count neighbours, the i-th standing at the three floats Indices[i] *
	// StrideBytes bytes past Positions, which a fourth float follows (read with them, not used), within
	// Distance at full Weight.
	FPush Of(const float* Pos, const float* Positions, size_t StrideBytes, const int32* Indices, int32 Count, float Distance, float Weight);
}
