#include "Engine/Navigation/CrowdAvoidance.h"

#include <recastnavigation/DetourCommon.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
	// The sampler's own value of pi: the sample directions depend on it to the last bit.
	constexpr float Pi = 3.14159265f;

	// Four floats worked on together; every operation rounds each lane as the same scalar operation does.
	constexpr int32 LaneCount = 4;
#if defined(__SSE2__)
	struct FLanes
	{
		static constexpr int32 Width = LaneCount;
		__m128 V;
		static FLanes Load(const float* P) { return {_mm_loadu_ps(P)}; }
		static FLanes Splat(float X) { return {_mm_set1_ps(X)}; }
		void Store(float* P) const { _mm_storeu_ps(P, V); }
	};
	// A mask lane is all ones or all zeros.
	using FMask = FLanes;
	inline FLanes operator+(FLanes A, FLanes B) { return {_mm_add_ps(A.V, B.V)}; }
	inline FLanes operator-(FLanes A, FLanes B) { return {_mm_sub_ps(A.V, B.V)}; }
	inline FLanes operator*(FLanes A, FLanes B) { return {_mm_mul_ps(A.V, B.V)}; }
	inline FLanes operator/(FLanes A, FLanes B) { return {_mm_div_ps(A.V, B.V)}; }
	inline FLanes Sqrt(FLanes A) { return {_mm_sqrt_ps(A.V)}; }
	inline FLanes Abs(FLanes A) { return {_mm_andnot_ps(_mm_set1_ps(-0.f), A.V)}; }
	// A < B ? A : B, as the library's dtMin, and A > B ? A : B (either gives B when one is not a number).
	inline FLanes Min(FLanes A, FLanes B) { return {_mm_min_ps(A.V, B.V)}; }
	inline FLanes Max(FLanes A, FLanes B) { return {_mm_max_ps(A.V, B.V)}; }
	inline FMask Less(FLanes A, FLanes B) { return {_mm_cmplt_ps(A.V, B.V)}; }
	inline FMask LessEqual(FLanes A, FLanes B) { return {_mm_cmple_ps(A.V, B.V)}; }
	// !(A < B), true when either is not a number.
	inline FMask NotLess(FLanes A, FLanes B) { return {_mm_cmpnlt_ps(A.V, B.V)}; }
	// !(A > B), true when either is not a number.
	inline FMask NotGreater(FLanes A, FLanes B) { return {_mm_cmpngt_ps(A.V, B.V)}; }
	// How many of the first Lanes lanes (none when not above zero) are set; the count of each four bits is
	// read from a table packed in one number, the plainest processors having no instruction for it.
	inline int32 CountInLanes(FMask M, int32 Lanes)
	{
		const int32 Bits = _mm_movemask_ps(M.V) & ((1 << std::clamp(Lanes, 0, LaneCount)) - 1);
		return static_cast<int32>((0x4332322132212110ull >> (Bits * 4)) & 0xF);
	}
	// Whether any of the first Lanes lanes is set.
	inline bool AnyInLanes(FMask M, int32 Lanes) { return (_mm_movemask_ps(M.V) & ((1 << std::clamp(Lanes, 0, LaneCount)) - 1)) != 0; }
	// A bit for each lane set, the first lane's lowest.
	inline int32 LanesSet(FMask M) { return _mm_movemask_ps(M.V); }
	// The least of the lanes, none of which may be no number.
	inline float LeastInLanes(FLanes A)
	{
		const __m128 Pairs = _mm_min_ps(A.V, _mm_movehl_ps(A.V, A.V));
		return _mm_cvtss_f32(_mm_min_ss(Pairs, _mm_shuffle_ps(Pairs, Pairs, 1)));
	}
	inline FLanes Negate(FLanes A) { return {_mm_xor_ps(A.V, _mm_set1_ps(-0.f))}; }
	inline FMask operator&(FMask A, FMask B) { return {_mm_and_ps(A.V, B.V)}; }
	inline FLanes Select(FMask M, FLanes A, FLanes B) { return {_mm_or_ps(_mm_and_ps(M.V, A.V), _mm_andnot_ps(M.V, B.V))}; }
	inline FLanes MulAdd(FLanes A, FLanes B, FLanes C) { return A * B + C; }
	// See CrowdAvoidanceLanes.h.
	inline FLanes EarlierHit(FLanes TimeMin, FLanes HitMin, FMask Slow)
	{
		return Select(FMask{_mm_andnot_ps(Slow.V, LessEqual(FLanes::Splat(0.f), HitMin).V)}, Min(HitMin, TimeMin), TimeMin);
	}
#else
	struct FLanes
	{
		static constexpr int32 Width = LaneCount;
		float V[LaneCount];
		static FLanes Load(const float* P) { FLanes R; std::memcpy(R.V, P, sizeof(R.V)); return R; }
		static FLanes Splat(float X) { return {{X, X, X, X}}; }
		void Store(float* P) const { std::memcpy(P, V, sizeof(V)); }
	};
	struct FMask
	{
		bool V[LaneCount];
	};
	template <typename FOp>
	FLanes Each(FOp Op) { FLanes R; for (int32 i = 0; i < LaneCount; ++i) R.V[i] = Op(i); return R; }
	template <typename FOp>
	FMask EachMask(FOp Op) { FMask R; for (int32 i = 0; i < LaneCount; ++i) R.V[i] = Op(i); return R; }
	inline FLanes operator+(FLanes A, FLanes B) { return Each([&](int32 i) { return A.V[i] + B.V[i]; }); }
	inline FLanes operator-(FLanes A, FLanes B) { return Each([&](int32 i) { return A.V[i] - B.V[i]; }); }
	inline FLanes operator*(FLanes A, FLanes B) { return Each([&](int32 i) { return A.V[i] * B.V[i]; }); }
	inline FLanes operator/(FLanes A, FLanes B) { return Each([&](int32 i) { return A.V[i] / B.V[i]; }); }
	inline FLanes Sqrt(FLanes A) { return Each([&](int32 i) { return dtMathSqrtf(A.V[i]); }); }
	inline FLanes Abs(FLanes A) { return Each([&](int32 i) { return std::fabs(A.V[i]); }); }
	inline FLanes Min(FLanes A, FLanes B) { return Each([&](int32 i) { return A.V[i] < B.V[i] ? A.V[i] : B.V[i]; }); }
	inline FLanes Max(FLanes A, FLanes B) { return Each([&](int32 i) { return A.V[i] > B.V[i] ? A.V[i] : B.V[i]; }); }
	inline FMask Less(FLanes A, FLanes B) { return EachMask([&](int32 i) { return A.V[i] < B.V[i]; }); }
	inline FMask LessEqual(FLanes A, FLanes B) { return EachMask([&](int32 i) { return A.V[i] <= B.V[i]; }); }
	inline FMask NotLess(FLanes A, FLanes B) { return EachMask([&](int32 i) { return !(A.V[i] < B.V[i]); }); }
	inline FMask NotGreater(FLanes A, FLanes B) { return EachMask([&](int32 i) { return !(A.V[i] > B.V[i]); }); }
	inline int32 CountInLanes(FMask M, int32 Lanes)
	{
		int32 Set = 0;
		for (int32 i = 0; i < std::clamp(Lanes, 0, LaneCount); ++i) Set += M.V[i];
		return Set;
	}
	inline bool AnyInLanes(FMask M, int32 Lanes) { return CountInLanes(M, Lanes) > 0; }
	inline int32 LanesSet(FMask M)
	{
		int32 Bits = 0;
		for (int32 i = 0; i < LaneCount; ++i) Bits |= M.V[i] << i;
		return Bits;
	}
	inline float LeastInLanes(FLanes A) { return std::min({A.V[0], A.V[1], A.V[2], A.V[3]}); }
	inline FLanes Negate(FLanes A) { return Each([&](int32 i) { return -A.V[i]; }); }
	inline FMask operator&(FMask A, FMask B) { return EachMask([&](int32 i) { return A.V[i] && B.V[i]; }); }
	inline FLanes Select(FMask M, FLanes A, FLanes B) { return Each([&](int32 i) { return M.V[i] ? A.V[i] : B.V[i]; }); }
	inline FLanes MulAdd(FLanes A, FLanes B, FLanes C) { return A * B + C; }
	inline FLanes EarlierHit(FLanes TimeMin, FLanes HitMin, FMask Slow)
	{
		return Each([&](int32 i) { return !Slow.V[i] && 0.f <= HitMin.V[i] && HitMin.V[i] < TimeMin.V[i] ? HitMin.V[i] : TimeMin.V[i]; });
	}
#endif

	void Normalize2D(float* V)
	{
		float D = dtMathSqrtf(V[0] * V[0] + V[2] * V[2]);
		if (D == 0) return;
		D = 1.0f / D;
		V[0] *= D;
		V[2] *= D;
	}

	// The angles between sample directions for each count of directions, worked out once: the sines and
	// cosines are the same every time, and they were a good part of a sampling.
	struct FStepAngles
	{
		float CosStep, SinStep, CosHalf, SinHalf;
	};

	const FStepAngles& StepAngles(int32 Divs)
	{
		static const auto Table = [] {
			std::array<FStepAngles, DT_MAX_PATTERN_DIVS + 1> Angles{};
			for (int32 Count = 1; Count <= DT_MAX_PATTERN_DIVS; ++Count)
			{
				FStepAngles& A = Angles[static_cast<size_t>(Count)];
				const float Step = (1.0f / Count) * Pi * 2;
				A.CosStep = cosf(Step);
				A.SinStep = sinf(Step);
				A.CosHalf = cosf(Step * 0.5f);
				A.SinHalf = sinf(Step * 0.5f);
			}
			return Angles;
		}();
		return Table[static_cast<size_t>(Divs)];
	}

	// Whether the bar that a sample's time of impact must beat falls as the best so far grows dearer: it
	// does while the weight of the impact keeps its sign and the horizon is a finite time ahead.
	bool ImpactBarFallsWithBest(float WeightImpact, float HorizTime) { return WeightImpact >= 0.f && HorizTime > 0.f && WeightImpact + HorizTime <= FLT_MAX; }

	// What a sampling takes from its parameters alone, worked out once for two agents sampled with the
	// same parameters.
	struct FSamplingPlan
	{
		int32 Divs, Rings, Depth;
		const FStepAngles* Angles;
		float InvHorizTime;
		bool bBarFallsWithBest;

		explicit FSamplingPlan(const dtObstacleAvoidanceParams& Params)
			: Divs(dtClamp(static_cast<int32>(Params.adaptiveDivs), 1, DT_MAX_PATTERN_DIVS)),
			  Rings(dtClamp(static_cast<int32>(Params.adaptiveRings), 1, DT_MAX_PATTERN_RINGS)), Depth(static_cast<int32>(Params.adaptiveDepth)),
			  Angles(&StepAngles(Divs)), InvHorizTime(1.0f / Params.horizTime), bBarFallsWithBest(ImpactBarFallsWithBest(Params.weightToi, Params.horizTime))
		{
		}
	};
}

struct FCrowdAvoidance::FCircleLanes : TCrowdCircleLanes<FLanes>
{
};

struct FCrowdAvoidance::FSegmentLanes : TCrowdSegmentLanes<FLanes>
{
};

FCrowdAvoidance::FCrowdAvoidance(int32 InMaxCircles, int32 InMaxSegments)
	: MaxCircles(std::max(InMaxCircles, 0)), MaxSegments(std::max(InMaxSegments, 0)), Segments(static_cast<size_t>(MaxSegments)),
	  SegmentTerms(static_cast<size_t>(MaxSegments)), CircleLanes(static_cast<size_t>(MaxCircles)), SegmentLanes(static_cast<size_t>(MaxSegments))
{
	// A block's values are read up to the widest lanes' last.
	static_assert(FCrowdSampleCosts::MaxWidth <= FCrowdCircleColumns::BlockCircles);
	const size_t Blocks = (static_cast<size_t>(MaxCircles) + FCrowdCircleColumns::BlockCircles - 1) / FCrowdCircleColumns::BlockCircles;
	CircleValues.resize(Blocks * FCrowdCircleColumns::BlockCircles * CrowdAddedNumValues);
	Circles.Values = CircleValues.data();
	SetWideLanes(true);
}

FCrowdAvoidance::~FCrowdAvoidance() = default;

bool FCrowdAvoidance::HasWideLanes()
{
#if defined(VORN_CROWD_WIDE_LANES)
	// The processor's and the system's support both (the system must save the wide registers).
	static const bool bHasWideLanes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
	return bHasWideLanes;
#else
	return false;
#endif
}

void FCrowdAvoidance::SetWideLanes(bool bWanted)
{
	bWide = bWanted && HasWideLanes();
#if defined(VORN_CROWD_WIDE_LANES)
	if (bWide && WideStorage.empty())
	{
		// The agent's own terms, then those of a pair it is sampled with.
		const size_t Size = CrowdWideLanes::StorageSize(MaxCircles, MaxSegments);
		WideStorage.resize(2 * Size + WideAlignment);
		const uintptr_t Address = reinterpret_cast<uintptr_t>(WideStorage.data());
		WideTerms = WideStorage.data() + ((WideAlignment - Address % WideAlignment) % WideAlignment);
		PairTerms = static_cast<unsigned char*>(WideTerms) + Size;
	}
#endif
}

void FCrowdAvoidance::Reset()
{
	NumCircles = 0;
	NumSegments = 0;
}

void FCrowdAvoidance::AddSegment(const float* P, const float* Q)
{
	if (NumSegments >= MaxSegments) return;
	FSegment& Segment = Segments[static_cast<size_t>(NumSegments++)];
	dtVcopy(Segment.P, P);
	dtVcopy(Segment.Q, Q);
}

void FCrowdAvoidance::Prepare(const float* Pos, float Radius, const float* DesiredVel)
{
	PrepareSegments(Pos);
	PrepareLanes(Pos, Radius, DesiredVel);
}

void FCrowdAvoidance::PrepareSegments(const float* Pos)
{
	bTouchesWall = false;
	for (int32 s = 0; s < NumSegments; ++s)
	{
		const FSegment& Segment = Segments[static_cast<size_t>(s)];
		// An agent all but on the wall is handled apart: only velocities away from it are free.
		float T, Along[3], ToAgent[3];
		const bool bTouch = dtDistancePtSegSqr2D(Pos, Segment.P, Segment.Q, T) < dtSqr(0.01f);
		dtVsub(Along, Segment.Q, Segment.P);
		dtVsub(ToAgent, Pos, Segment.P);
		SegmentTerms[static_cast<size_t>(s)] = {bTouch, Along[0], Along[2], -Along[2], ToAgent[0], ToAgent[2], dtVperp2D(Along, ToAgent)};
		bTouchesWall = bTouchesWall || bTouch;
	}
}

void FCrowdAvoidance::PrepareLanes(const float* Pos, float Radius, const float* DesiredVel)
{
#if defined(VORN_CROWD_WIDE_LANES)
	if (bWide)
	{
		bCirclesMayOverlap = CrowdWideLanes::Prepare(WideTerms, MaxCircles, Circles, NumCircles, Pos, Radius, DesiredVel, SegmentTerms.data(), NumSegments);
		return;
	}
#endif
	bCirclesMayOverlap = PrepareCrowdCircles<FLanes>(Circles, NumCircles, Pos, Radius, DesiredVel, CircleLanes.data());
	for (int32 s = 0; s < NumSegments; ++s) SegmentLanes[static_cast<size_t>(s)] = {TCrowdSegmentLanes<FLanes>::Of(SegmentTerms[static_cast<size_t>(s)])};
}

__attribute__((always_inline)) inline void FCrowdAvoidance::ProcessSamples(
	const float* CandidateX, const float* CandidateZ, int32 Count, const FCrowdSampleInputs& In, FCrowdSampleCosts& Out)
{
#if defined(VORN_CROWD_WIDE_LANES)
	if (bWide)
	{
		CrowdWideLanes::Process(WideTerms, MaxCircles, NumCircles, bCirclesMayOverlap, NumSegments, CandidateX, CandidateZ, Count, In, Out);
		return;
	}
#endif
	ProcessFourLanes(CandidateX, CandidateZ, Count, In, Out);
}

void FCrowdAvoidance::ProcessFourLanes(const float* CandidateX, const float* CandidateZ, int32 Count, const FCrowdSampleInputs& In, FCrowdSampleCosts& Out)
{
	ProcessCrowdSamples<FLanes>(
		CircleLanes.data(), NumCircles, bCirclesMayOverlap, SegmentLanes.data(), NumSegments, CandidateX, CandidateZ, Count, In, Out);
}

// One agent's sampling: its pattern of samples, the round's candidates and their costs, the best so far
// (FCrowdSampleRounds), and what it was asked.
struct FCrowdAvoidance::FSampling : FCrowdSampleRounds
{
	const FQuery& Query;
	const dtObstacleAvoidanceParams& Params;
	const FCrowdSampleInputs Inputs;
	int32 Count = 0;
	// Placed up to the widest lanes' last, which the costs read.
	int32 Placed = 0;
	int32 Depth = 0;
	const bool bBarFallsWithBest;

	FSampling(const FQuery& Query, const FSamplingPlan& Plan);
	// The candidates of the next round, around the best so far.
	void Place();
	// The best of the round's candidates by their costs, around which the next round samples.
	void Choose();
	// Whether every candidate, doubled and less the agent's velocity, stays a finite number: each lies
	// within the top speed or the first guess, give or take the spread.
	bool IsWithinBounds() const
	{
		// Summed, so that a value that is no number or infinite fails too; doubled and added a few times,
		// values below the bound stay far below the largest float.
		const float Sum = std::fabs(Result[0]) + std::fabs(Result[2]) + std::fabs(Spread) + std::fabs(Query.MaxSpeed) + std::fabs(Inputs.VelX) +
			std::fabs(Inputs.VelZ) + std::fabs(Inputs.DesiredX) + std::fabs(Inputs.DesiredZ);
		return Sum < 1e18f;
	}
};

__attribute__((always_inline)) inline FCrowdAvoidance::FSampling::FSampling(const FQuery& InQuery, const FSamplingPlan& Plan)
	: Query(InQuery), Params(*InQuery.Params),
	  Inputs{InQuery.Vel[0], InQuery.Vel[2], InQuery.DesiredVel[0], InQuery.DesiredVel[2], InQuery.MaxSpeed > 0 ? 1.0f / InQuery.MaxSpeed : FLT_MAX,
		  Params.weightDesVel, Params.weightCurVel, Params.weightSide, Params.weightToi, Params.horizTime, Plan.InvHorizTime,
		  dtSqr(InQuery.MaxSpeed + 0.001f)},
	  Depth(Plan.Depth), bBarFallsWithBest(Plan.bBarFallsWithBest)
{
	const float* DesiredVel = Query.DesiredVel;
	const float MaxSpeed = Query.MaxSpeed;
	dtVset(Query.OutVel, 0, 0, 0);

	// Rings of samples around the desired direction, every other ring turned by half a step.
	constexpr int32 MaxPattern = DT_MAX_PATTERN_DIVS * DT_MAX_PATTERN_RINGS + 1;
	const int32 Divs = Plan.Divs;
	const int32 Rings = Plan.Rings;
	const FStepAngles& Angles = *Plan.Angles;
	const float CosStep = Angles.CosStep;
	const float SinStep = Angles.SinStep;
	// The desired direction, and the same turned by half a step.
	float Directions[6];
	dtVcopy(Directions, DesiredVel);
	Normalize2D(Directions);
	Directions[3] = Directions[0] * Angles.CosHalf - Directions[2] * Angles.SinHalf;
	Directions[5] = Directions[0] * Angles.SinHalf + Directions[2] * Angles.CosHalf;
	Directions[4] = Directions[1];

	PatternX[0] = 0;
	PatternZ[0] = 0;
	++Count;
#if defined(__SSE2__)
	if (Rings == 2 && (Divs & 1) == 1)
	{
		// Both rings' steps right and left, four chains side by side: a step left is a step right by the
		// sine's negative, which rounds the same.
		const float First[2][2] = {{Directions[0] * 1.f, Directions[2] * 1.f}, {Directions[3] * 0.5f, Directions[5] * 0.5f}};
		PatternX[1] = First[0][0];
		PatternZ[1] = First[0][1];
		PatternX[1 + Divs] = First[1][0];
		PatternZ[1 + Divs] = First[1][1];
		__m128 X = _mm_setr_ps(First[0][0], First[0][0], First[1][0], First[1][0]);
		__m128 Z = _mm_setr_ps(First[0][1], First[0][1], First[1][1], First[1][1]);
		const __m128 Cos = _mm_set1_ps(CosStep), Sin = _mm_setr_ps(SinStep, -SinStep, SinStep, -SinStep);
		const __m128 NegativeSin = _mm_setr_ps(-SinStep, SinStep, -SinStep, SinStep);
		for (int32 Step = 2; Step < Divs; Step += 2)
		{
			const __m128 NextX = _mm_add_ps(_mm_mul_ps(X, Cos), _mm_mul_ps(Z, Sin));
			Z = _mm_add_ps(_mm_mul_ps(X, NegativeSin), _mm_mul_ps(Z, Cos));
			X = NextX;
			_mm_storel_pi(reinterpret_cast<__m64*>(PatternX + Step), X);
			_mm_storel_pi(reinterpret_cast<__m64*>(PatternZ + Step), Z);
			_mm_storeh_pi(reinterpret_cast<__m64*>(PatternX + Divs + Step), X);
			_mm_storeh_pi(reinterpret_cast<__m64*>(PatternZ + Divs + Step), Z);
		}
		Count += 2 * Divs;
	}
	else
#endif
	for (int32 Ring = 0; Ring < Rings; ++Ring)
	{
		const float Scale = static_cast<float>(Rings - Ring) / static_cast<float>(Rings);
		PatternX[Count] = Directions[(Ring % 2) * 3] * Scale;
		PatternZ[Count] = Directions[(Ring % 2) * 3 + 2] * Scale;
		int32 Last1 = Count;
		int32 Last2 = Last1;
		++Count;
		for (int32 i = 1; i < Divs - 1; i += 2)
		{
			// One step clockwise from the last on the right, one counter-clockwise from the last on the left.
			PatternX[Count] = PatternX[Last1] * CosStep + PatternZ[Last1] * SinStep;
			PatternZ[Count] = -PatternX[Last1] * SinStep + PatternZ[Last1] * CosStep;
			PatternX[Count + 1] = PatternX[Last2] * CosStep - PatternZ[Last2] * SinStep;
			PatternZ[Count + 1] = PatternX[Last2] * SinStep + PatternZ[Last2] * CosStep;
			Last1 = Count;
			Last2 = Count + 1;
			Count += 2;
		}
		if ((Divs & 1) == 0)
		{
			PatternX[Count] = PatternX[Last2] * CosStep - PatternZ[Last2] * SinStep;
			PatternZ[Count] = PatternX[Last2] * SinStep + PatternZ[Last2] * CosStep;
			++Count;
		}
	}
	static_assert(MaxPattern + FCrowdSampleCosts::MaxWidth <= MaxSamples);
	// The lanes past the last sample weigh no number, and cost no number: the choice passes over them.
	for (int32 i = Count; i < Count + FCrowdSampleCosts::MaxWidth; ++i) PatternX[i] = PatternZ[i] = __builtin_nanf("");
	Placed = (Count + FCrowdSampleCosts::MaxWidth - 1) / FCrowdSampleCosts::MaxWidth * FCrowdSampleCosts::MaxWidth;

	// Each round keeps the best sample and samples again around it at half the spread. Every sample is
	// weighed, those beyond the top speed too: they are rare, and passing over them when choosing is
	// cheaper than packing the others together.
	Spread = MaxSpeed * (1.0f - Params.velBias);
	dtVset(Result, DesiredVel[0] * Params.velBias, 0, DesiredVel[2] * Params.velBias);
}

void FCrowdAvoidance::FSampling::Place()
{
	const FLanes ResultX = FLanes::Splat(Result[0]), ResultZ = FLanes::Splat(Result[2]), SpreadLanes = FLanes::Splat(Spread);
	for (int32 i = 0; i < Placed; i += FLanes::Width)
	{
		const FLanes X = ResultX + FLanes::Load(PatternX + i) * SpreadLanes;
		const FLanes Z = ResultZ + FLanes::Load(PatternZ + i) * SpreadLanes;
		X.Store(CandidateX + i);
		Z.Store(CandidateZ + i);
	}
}

namespace
{
	// The cheapest of the samples where its choice is certain without going through the others (see
	// CrowdCheapestKept): every other sample costs at least the bar a little above it. Tells the sample
	// kept, or Undecided where the library's order must decide. The samples lie in NumGroups groups of
	// four, those past the last costing no number.
	constexpr int32 Undecided = -2;
	template <int32 NumGroups>
	inline int32 ChooseCheapest(const FCrowdSampleCosts& Costs, float WeightImpact, float HorizTime)
	{
		FLanes Totals[NumGroups];
		FLanes Lowest = FLanes::Splat(__builtin_inff());
		for (int32 Group = 0; Group < NumGroups; ++Group)
		{
			Totals[Group] = FLanes::Load(Costs.Total + Group * FLanes::Width);
			// (Min passes over a total that is no number, as the choice does.)
			Lowest = Min(Totals[Group], Lowest);
		}
		const float Cheapest = LeastInLanes(Lowest);
		if (!(Cheapest < FLT_MAX)) return -1;
		// Below the next sample in all but near ties.
		const float Bar = CrowdBarAbove(Cheapest);
		const FLanes BarLanes = FLanes::Splat(Bar);
		int32 Below = 0;
		for (int32 Group = 0; Group < NumGroups; ++Group) Below |= LanesSet(Less(Totals[Group], BarLanes)) << (Group * FLanes::Width);
		if (Below == 0 || (Below & (Below - 1)) != 0) return Undecided;
		const int32 i = __builtin_ctz(static_cast<unsigned>(Below));
		return CrowdCheapestKept(Costs, i, Bar, WeightImpact, HorizTime) ? i : Undecided;
	}

	// FCrowdAvoidance::ChooseSample, in line for the sampler's rounds.
	__attribute__((always_inline)) inline int32 ChooseSampleOf(
		const FCrowdSampleCosts& Costs, int32 Count, float WeightImpact, float HorizTime, bool bBarFallsWithBest)
	{
		int32 Cheapest = Undecided;
		// The crowd's patterns take three, four or six groups.
		if (bBarFallsWithBest)
			switch ((Count + FLanes::Width - 1) / FLanes::Width)
			{
			case 3: Cheapest = ChooseCheapest<3>(Costs, WeightImpact, HorizTime); break;
			case 4: Cheapest = ChooseCheapest<4>(Costs, WeightImpact, HorizTime); break;
			case 6: Cheapest = ChooseCheapest<6>(Costs, WeightImpact, HorizTime); break;
			default: break;
			}
		return Cheapest != Undecided ? Cheapest : CrowdChooseInOrder(Costs, Count, WeightImpact, HorizTime);
	}
}

__attribute__((always_inline)) inline void FCrowdAvoidance::FSampling::Choose()
{
	CrowdKeepSample(*this, ChooseSampleOf(Costs, Count, Params.weightToi, Params.horizTime, bBarFallsWithBest));
}

int32 FCrowdAvoidance::ChooseSample(const FCrowdSampleCosts& Costs, int32 Count, float WeightImpact, float HorizTime)
{
	return ChooseSampleOf(Costs, Count, WeightImpact, HorizTime, ImpactBarFallsWithBest(WeightImpact, HorizTime));
}

void FCrowdAvoidance::ChooseSamples(const FCrowdSampleCosts& First, const FCrowdSampleCosts& Second, int32 Count, float WeightImpact, float HorizTime, int32 (&Best)[2])
{
#if defined(VORN_CROWD_WIDE_LANES)
	if (HasWideLanes())
	{
		CrowdWideLanes::ChooseBoth(First, Second, Count, WeightImpact, HorizTime, ImpactBarFallsWithBest(WeightImpact, HorizTime), Best);
		return;
	}
#endif
	Best[0] = ChooseSample(First, Count, WeightImpact, HorizTime);
	Best[1] = ChooseSample(Second, Count, WeightImpact, HorizTime);
}

void FCrowdAvoidance::SampleVelocityAdaptive(const FQuery& Query, int32* OutSamples)
{
	Prepare(Query.Pos, Query.Radius, Query.DesiredVel);
	FSampling Sampling(Query, FSamplingPlan(*Query.Params));
	SamplePrepared(Sampling, OutSamples);
}

void FCrowdAvoidance::SamplePrepared(FSampling& Sampling, int32* OutSamples)
{
	int32 Samples = 0;
	const FLanes LimitLanes = FLanes::Splat(Sampling.Inputs.Limit);
	for (int32 Round = 0; Round < Sampling.Depth; ++Round)
	{
		Sampling.Place();
		// The samples within reach of the top speed count as weighed.
		if (OutSamples)
			for (int32 i = 0; i < Sampling.Count; i += FLanes::Width)
			{
				const FLanes X = FLanes::Load(Sampling.CandidateX + i), Z = FLanes::Load(Sampling.CandidateZ + i);
				Samples += CountInLanes(NotGreater(X * X + Z * Z, LimitLanes), Sampling.Count - i);
			}
		ProcessSamples(Sampling.CandidateX, Sampling.CandidateZ, Sampling.Count, Sampling.Inputs, Sampling.Costs);
		Sampling.Choose();
	}
	dtVcopy(Sampling.Query.OutVel, Sampling.Result);
	if (OutSamples) *OutSamples = Samples;
}

bool FCrowdAvoidance::SampleVelocityAdaptivePair(FCrowdAvoidance& First, const FQuery& FirstQuery, FCrowdAvoidance& Second, const FQuery& SecondQuery)
{
	First.PrepareSegments(FirstQuery.Pos);
	Second.PrepareSegments(SecondQuery.Pos);
	const FSamplingPlan Plan(*FirstQuery.Params);
	FSampling A(FirstQuery, Plan), B(SecondQuery, FirstQuery.Params == SecondQuery.Params ? Plan : FSamplingPlan(*SecondQuery.Params));
#if defined(VORN_CROWD_WIDE_LANES)
	const dtObstacleAvoidanceParams& P = A.Params;
	const dtObstacleAvoidanceParams& Q = B.Params;
	// The crowd hands agents of one quality the same parameters.
	const bool bSameSampling = &P == &Q || (P.velBias == Q.velBias && P.weightDesVel == Q.weightDesVel && P.weightCurVel == Q.weightCurVel && P.weightSide == Q.weightSide &&
		P.weightToi == Q.weightToi && P.horizTime == Q.horizTime && P.adaptiveDivs == Q.adaptiveDivs && P.adaptiveRings == Q.adaptiveRings &&
		P.adaptiveDepth == Q.adaptiveDepth);
	// The agent with fewer circles weighs stand-ins, which add nothing only to samples that are finite.
	if (bSameSampling && First.bWide && Second.bWide && First.MaxCircles == Second.MaxCircles && First.MaxSegments == Second.MaxSegments && !First.bTouchesWall &&
		!Second.bTouchesWall && (First.NumCircles == Second.NumCircles || (A.IsWithinBounds() && B.IsWithinBounds())))
	{
		auto ObstaclesOf = [](const FCrowdAvoidance& Sampler, const FQuery& Query) {
			return CrowdWideLanes::FPairObstacles{
				&Sampler.Circles, Sampler.NumCircles, Query.Pos, Query.Radius, Query.DesiredVel, Sampler.SegmentTerms.data(), Sampler.NumSegments};
		};
		const bool bMayOverlap =
			CrowdWideLanes::PreparePair(First.PairTerms, First.MaxCircles, ObstaclesOf(First, FirstQuery), ObstaclesOf(Second, SecondQuery));
		const int32 NumCircles = std::max(First.NumCircles, Second.NumCircles), NumSegments = std::max(First.NumSegments, Second.NumSegments);
		// Each round's candidates are placed as they are weighed.
		auto AgentOf = [](FSampling& S, const FCrowdAvoidance& Sampler) {
			return CrowdWideLanes::FPairAgent{&S, &S.Inputs, Sampler.NumCircles};
		};
		const CrowdWideLanes::FPairAgent Low = AgentOf(A, First), High = AgentOf(B, Second);
		CrowdWideLanes::ProcessPair(First.PairTerms, First.MaxCircles, NumCircles, bMayOverlap, NumSegments, A.Count, A.Depth, Plan.bBarFallsWithBest, Low, High);
		dtVcopy(FirstQuery.OutVel, A.Result);
		dtVcopy(SecondQuery.OutVel, B.Result);
		return true;
	}
#endif
	First.PrepareLanes(FirstQuery.Pos, FirstQuery.Radius, FirstQuery.DesiredVel);
	Second.PrepareLanes(SecondQuery.Pos, SecondQuery.Radius, SecondQuery.DesiredVel);
	First.SamplePrepared(A, nullptr);
	Second.SamplePrepared(B, nullptr);
	return false;
}
