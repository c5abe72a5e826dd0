// The avoidance sampler's penalties eight samples at once, built for AVX2 (see CrowdAvoidanceLanes.h):
// FCrowdAvoidance calls in here only where the processor has it. Everything below besides the three
// entry points is internal to this file, so that no code compiled for AVX2 is shared with the rest.
#include "Engine/Navigation/CrowdAvoidanceLanes.h"

#if defined(VORN_CROWD_WIDE_LANES)
#if !defined(__AVX2__)
#error "CrowdAvoidanceWide.cpp must be built for AVX2"
#endif
#include <immintrin.h>

namespace
{
	// Eight floats worked on together; every operation rounds each lane as the same scalar operation does
	// (and as the four-lane operations do: the same comparisons, and the same operand order for min and max).
	struct FWideLanes
	{
		static constexpr int32 Width = 8;
		__m256 V;
		static FWideLanes Load(const float* P) { return {_mm256_loadu_ps(P)}; }
		static FWideLanes Splat(float X) { return {_mm256_set1_ps(X)}; }
		void Store(float* P) const { _mm256_storeu_ps(P, V); }
	};
	inline FWideLanes operator+(FWideLanes A, FWideLanes B) { return {_mm256_add_ps(A.V, B.V)}; }
	inline FWideLanes operator-(FWideLanes A, FWideLanes B) { return {_mm256_sub_ps(A.V, B.V)}; }
	inline FWideLanes operator*(FWideLanes A, FWideLanes B) { return {_mm256_mul_ps(A.V, B.V)}; }
	inline FWideLanes operator/(FWideLanes A, FWideLanes B) { return {_mm256_div_ps(A.V, B.V)}; }
	inline FWideLanes operator&(FWideLanes A, FWideLanes B) { return {_mm256_and_ps(A.V, B.V)}; }
	inline FWideLanes Sqrt(FWideLanes A) { return {_mm256_sqrt_ps(A.V)}; }
	inline FWideLanes Abs(FWideLanes A) { return {_mm256_andnot_ps(_mm256_set1_ps(-0.f), A.V)}; }
	inline FWideLanes Min(FWideLanes A, FWideLanes B) { return {_mm256_min_ps(A.V, B.V)}; }
	inline FWideLanes Max(FWideLanes A, FWideLanes B) { return {_mm256_max_ps(A.V, B.V)}; }
	inline FWideLanes Less(FWideLanes A, FWideLanes B) { return {_mm256_cmp_ps(A.V, B.V, _CMP_LT_OS)}; }
	inline FWideLanes LessEqual(FWideLanes A, FWideLanes B) { return {_mm256_cmp_ps(A.V, B.V, _CMP_LE_OS)}; }
	inline FWideLanes NotLess(FWideLanes A, FWideLanes B) { return {_mm256_cmp_ps(A.V, B.V, _CMP_NLT_US)}; }
	inline FWideLanes Negate(FWideLanes A) { return {_mm256_xor_ps(A.V, _mm256_set1_ps(-0.f))}; }
	// Mask lanes are all ones or all zeros.
	inline FWideLanes Select(FWideLanes M, FWideLanes A, FWideLanes B) { return {_mm256_blendv_ps(B.V, A.V, M.V)}; }

	using FCircle = TCrowdCircleLanes<FWideLanes>;
	using FSegment = TCrowdSegmentLanes<FWideLanes>;

	FCircle* CirclesOf(void* Storage) { return static_cast<FCircle*>(Storage); }
	FSegment* SegmentsOf(void* Storage, int32 MaxCircles) { return reinterpret_cast<FSegment*>(CirclesOf(Storage) + MaxCircles); }
}

size_t CrowdWideLanes::StorageSize(int32 MaxCircles, int32 MaxSegments)
{
	static_assert(alignof(FCircle) <= 32 && alignof(FSegment) <= 32 && sizeof(FCircle) % alignof(FSegment) == 0);
	return static_cast<size_t>(MaxCircles) * sizeof(FCircle) + static_cast<size_t>(MaxSegments) * sizeof(FSegment);
}

void CrowdWideLanes::Prepare(void* Storage, int32 MaxCircles, const FCrowdCircleColumns& Circles, int32 NumCircles, const float* Pos, float Radius,
	const float* DesiredVel, const FCrowdSegmentTerms* Segments, int32 NumSegments)
{
	PrepareCrowdCircles<FWideLanes>(Circles, NumCircles, Pos, Radius, DesiredVel, CirclesOf(Storage));
	FSegment* SegmentLanes = SegmentsOf(Storage, MaxCircles);
	for (int32 s = 0; s < NumSegments; ++s) SegmentLanes[s] = FSegment::Of(Segments[s]);
}

void CrowdWideLanes::Process(const void* Storage, int32 MaxCircles, int32 NumCircles, int32 NumSegments, const float* CandidateX,
	const float* CandidateZ, int32 Count, const FCrowdSampleInputs& In, FCrowdSampleCosts& Out)
{
	void* Terms = const_cast<void*>(Storage);
	ProcessCrowdSamples<FWideLanes>(CirclesOf(Terms), NumCircles, SegmentsOf(Terms, MaxCircles), NumSegments, CandidateX, CandidateZ, Count, In, Out);
}
#endif
