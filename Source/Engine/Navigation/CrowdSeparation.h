#pragma once
// The separation of a steering agent: each neighbour closer than the separation distance (but not on top
// of it) pushes the agent away along the plane, the more the closer, and the pushes are averaged over the
// neighbours that pushed. Each neighbour's offset and push are worked out in the lanes of one register, with
// the very float operations of the plain loop over one neighbour after another, and summed in the
// neighbours' order, so the sums are the plain loop's to the last bit.
#include "Engine/Core/CoreTypes.h"

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CrowdSeparation
{
	// The pushes summed, and how many neighbours pushed (a whole number).
	struct FPush
	{
		float Disp[3];
		float Weight;
	};

	inline const float* PositionOf(const float* Positions, size_t StrideBytes, int32 Index)
	{
		return reinterpret_cast<const float*>(reinterpret_cast<const char*>(Positions) + static_cast<size_t>(Index) * StrideBytes);
	}

	// Neighbours this near stand on top of the agent and give no direction to go.
	inline constexpr float OnTopSqr = 0.00001f;

	// The push on an agent at Pos from Count neighbours, the i-th standing at the three floats Indices[i] *
	// StrideBytes bytes past Positions, which a fourth float follows (read with them, not used), within
	// Distance at full Weight. In line (every steering agent weighs its neighbours each step): a file that
	// calls it is kept from contracting its sums, as the crowd's is.
	inline FPush Of(const float* Pos, const float* Positions, size_t StrideBytes, const int32* Indices, int32 Count, float Distance, float Weight)
	{
		FPush Push{{0.f, 0.f, 0.f}, 0.f};
		const float DistanceSqr = Distance * Distance;
#if defined(__SSE2__)
		// Each neighbour's offset and push in the lanes of one register (across, up, along, and a fourth lane
		// no one reads), the offset's height and the fourth lane zero: each lane rounds as the plain loop's
		// value does, and the distance and weight are the plain loop's scalar operations.
		const __m128 Plane = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
		const __m128 Agent = _mm_setr_ps(Pos[0], Pos[1], Pos[2], 0.f);
		__m128 Sum = _mm_setzero_ps();
		for (int32 i = 0; i < Count; ++i)
		{
			const __m128 Diff = _mm_and_ps(_mm_sub_ps(Agent, _mm_loadu_ps(PositionOf(Positions, StrideBytes, Indices[i]))), Plane);
			const __m128 Squares = _mm_mul_ps(Diff, Diff);
			// (The height's square, zero, would add nothing to the across square, which is never minus zero.)
			const float DistSqr = _mm_cvtss_f32(_mm_add_ss(Squares, _mm_movehl_ps(Squares, Squares)));
			if (DistSqr < OnTopSqr || DistSqr > DistanceSqr) continue;
			const float Dist = _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(DistSqr)));
			const float Ratio = Dist / Distance;
			Sum = _mm_add_ps(Sum, _mm_mul_ps(Diff, _mm_set1_ps(Weight * (1.f - Ratio * Ratio) / Dist)));
			Push.Weight += 1.f;
		}
		float Sums[4];
		_mm_storeu_ps(Sums, Sum);
		Push.Disp[0] = Sums[0];
		Push.Disp[1] = Sums[1];
		Push.Disp[2] = Sums[2];
#else
		for (int32 i = 0; i < Count; ++i)
		{
			const float* Other = PositionOf(Positions, StrideBytes, Indices[i]);
			const float Diff[3] = {Pos[0] - Other[0], 0.f, Pos[2] - Other[2]};
			const float DistSqr = Diff[0] * Diff[0] + Diff[1] * Diff[1] + Diff[2] * Diff[2];
			if (DistSqr < OnTopSqr || DistSqr > DistanceSqr) continue;
			const float Dist = std::sqrt(DistSqr);
			const float Ratio = Dist / Distance;
			const float Scale = Weight * (1.f - Ratio * Ratio) / Dist;
			for (int32 k = 0; k < 3; ++k) Push.Disp[k] = Push.Disp[k] + Diff[k] * Scale;
			Push.Weight += 1.f;
		}
#endif
		return Push;
	}
}
