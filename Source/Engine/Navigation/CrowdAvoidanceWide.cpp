// The avoidance sampler's penalties eight samples at once, built for AVX2 (see CrowdAvoidanceLanes.h):
// FCrowdAvoidance calls in here only where the processor has it. Everything below besides the entry
// points (CrowdWideLanes) is internal to this file, so that no code compiled for AVX2 is shared with the
// rest.
// It uses fused multiplication and addition too (MulAdd), which HasWideLanes asks the processor for as
// well; the file is built for it, but the compiler fuses nothing on its own (contraction stays off).
#include "Engine/Navigation/CrowdAvoidanceLanes.h"

#if defined(VORN_CROWD_WIDE_LANES)
#if !defined(__AVX2__) || !defined(__FMA__)
#error "CrowdAvoidanceWide.cpp must be built for AVX2 and fused multiply-add"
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
	inline FWideLanes MulAdd(FWideLanes A, FWideLanes B, FWideLanes C) { return {_mm256_fmadd_ps(A.V, B.V, C.V)}; }
	inline FWideLanes operator&(FWideLanes A, FWideLanes B) { return {_mm256_and_ps(A.V, B.V)}; }
	inline FWideLanes Sqrt(FWideLanes A) { return {_mm256_sqrt_ps(A.V)}; }
	inline FWideLanes Abs(FWideLanes A) { return {_mm256_andnot_ps(_mm256_set1_ps(-0.f), A.V)}; }
	inline FWideLanes Min(FWideLanes A, FWideLanes B) { return {_mm256_min_ps(A.V, B.V)}; }
	inline FWideLanes Max(FWideLanes A, FWideLanes B) { return {_mm256_max_ps(A.V, B.V)}; }
	inline FWideLanes Less(FWideLanes A, FWideLanes B) { return {_mm256_cmp_ps(A.V, B.V, _CMP_LT_OS)}; }
	inline FWideLanes LessEqual(FWideLanes A, FWideLanes B) { return {_mm256_cmp_ps(A.V, B.V, _CMP_LE_OS)}; }
	inline FWideLanes NotLess(FWideLanes A, FWideLanes B) { return {_mm256_cmp_ps(A.V, B.V, _CMP_NLT_US)}; }
	inline FWideLanes NotGreater(FWideLanes A, FWideLanes B) { return {_mm256_cmp_ps(A.V, B.V, _CMP_NGT_US)}; }
	inline FWideLanes Negate(FWideLanes A) { return {_mm256_xor_ps(A.V, _mm256_set1_ps(-0.f))}; }
	// Mask lanes are all ones or all zeros.
	inline FWideLanes Select(FWideLanes M, FWideLanes A, FWideLanes B) { return {_mm256_blendv_ps(B.V, A.V, M.V)}; }
	// See CrowdAvoidanceLanes.h. Read as unsigned integers, times not below zero keep their order and lie
	// below every time below zero, every no number and every Slow lane (all ones).
	inline FWideLanes EarlierHit(FWideLanes TimeMin, FWideLanes HitMin, FWideLanes Slow)
	{
		const __m256i Hit = _mm256_castps_si256(_mm256_or_ps(HitMin.V, Slow.V));
		return {_mm256_castsi256_ps(_mm256_min_epu32(Hit, _mm256_castps_si256(TimeMin.V)))};
	}
	// Whether any of the first Lanes lanes of a mask is set.
	inline bool AnyInLanes(FWideLanes M, int32 Lanes)
	{
		return (_mm256_movemask_ps(M.V) & ((1 << (Lanes < 0 ? 0 : Lanes > FWideLanes::Width ? FWideLanes::Width : Lanes)) - 1)) != 0;
	}

	using FCircle = TCrowdCircleLanes<FWideLanes>;
	using FSegment = TCrowdSegmentLanes<FWideLanes>;

	// Room for the most circles rounded up to four: a pair's circles are laid out four at a time.
	int32 CircleRoom(int32 MaxCircles) { return (MaxCircles + 3) & ~3; }
	FCircle* CirclesOf(void* Storage) { return static_cast<FCircle*>(Storage); }
	FSegment* SegmentsOf(void* Storage, int32 MaxCircles) { return reinterpret_cast<FSegment*>(CirclesOf(Storage) + CircleRoom(MaxCircles)); }
	const FCircle* CirclesOf(const void* Storage) { return static_cast<const FCircle*>(Storage); }
	const FSegment* SegmentsOf(const void* Storage, int32 MaxCircles) { return reinterpret_cast<const FSegment*>(CirclesOf(Storage) + CircleRoom(MaxCircles)); }

	// The circle in lane Lane of each half of Joined, in all four lanes of that half.
	template <int32 Lane>
	FCircle SpreadInHalves(const FCircle& Joined)
	{
		return CrowdMapCircle(Joined, [](FWideLanes Term) { return FWideLanes{_mm256_permute_ps(Term.V, Lane * 0x55)}; });
	}
	// Low in the lower four lanes, High in the upper four.
	FWideLanes Both(float Low, float High) { return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(Low)), _mm_set1_ps(High), 1)}; }
	FWideLanes JoinLoads(const float* Low, const float* High) { return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(Low)), _mm_loadu_ps(High), 1)}; }

	// The least of each half's lanes in all four lanes of that half, none of them being no number.
	FWideLanes LeastInHalves(FWideLanes A)
	{
		const FWideLanes Pairs = Min(A, FWideLanes{_mm256_permute_ps(A.V, 0x4E)});
		return Min(Pairs, FWideLanes{_mm256_permute_ps(Pairs.V, 0xB1)});
	}

	constexpr int32 Undecided = -2;

	// Each agent's choice where it is certain at once, as the four lanes make it alone (ChooseCheapest in
	// CrowdAvoidance.cpp, with the same float operations on each total): the cheapest of each agent's
	// totals and its bar, then the samples below the bar, are found for both agents together, the samples
	// lying in NumGroups groups of four. Leaves Undecided where the library's order must decide.
	template <int32 NumGroups>
	__attribute__((always_inline)) inline void ChooseBothCheapest(const FCrowdPairCosts& Costs, float WeightImpact, float HorizTime, int32 (&Best)[2])
	{
		constexpr int32 HalfWidth = FWideLanes::Width / 2;
		static_assert(NumGroups * FWideLanes::Width <= 64);
		FWideLanes Totals[NumGroups];
		FWideLanes Lowest = FWideLanes::Splat(__builtin_inff());
		for (int32 Group = 0; Group < NumGroups; ++Group)
		{
			Totals[Group] = FWideLanes::Load(Costs.Total + Group * FWideLanes::Width);
			// (Min passes over a total that is no number, as the choice does.)
			Lowest = Min(Totals[Group], Lowest);
		}
		const FWideLanes Cheapest = LeastInHalves(Lowest);
		const float CheapestLow = _mm256_cvtss_f32(Cheapest.V), CheapestHigh = _mm_cvtss_f32(_mm256_extractf128_ps(Cheapest.V, 1));
		const float BarLow = CrowdBarAbove(CheapestLow), BarHigh = CrowdBarAbove(CheapestHigh);
		const FWideLanes Bars = Both(BarLow, BarHigh);
		// Each group's lanes below the bar, eight bits a group, the first agent's in the low four.
		uint64 Below = 0;
		for (int32 Group = 0; Group < NumGroups; ++Group)
			Below |= static_cast<uint64>(_mm256_movemask_ps(Less(Totals[Group], Bars).V)) << (Group * FWideLanes::Width);
		auto ChooseOne = [&](const FCrowdPairCosts::FSide& Side, float CheapestOf, float Bar, uint64 Mine) __attribute__((always_inline)) {
			if (!(CheapestOf < FLT_MAX)) return -1;
			if (Mine == 0 || (Mine & (Mine - 1)) != 0) return Undecided;
			const int32 Bit = __builtin_ctzll(Mine);
			const int32 i = Bit / FWideLanes::Width * HalfWidth + Bit % FWideLanes::Width;
			return CrowdCheapestKept(Side, i, Bar, WeightImpact, HorizTime) ? i : Undecided;
		};
		constexpr uint64 LowLanes = 0x0F0F0F0F0F0F0F0Full;
		Best[0] = ChooseOne(Costs.Side(0), CheapestLow, BarLow, Below & LowLanes);
		Best[1] = ChooseOne(Costs.Side(1), CheapestHigh, BarHigh, (Below >> HalfWidth) & LowLanes);
	}

	// The sample each agent keeps, as FCrowdAvoidance::ChooseSample keeps it.
	__attribute__((always_inline)) inline void ChooseBothOf(
		const FCrowdPairCosts& Costs, int32 Count, float WeightImpact, float HorizTime, bool bBarFallsWithBest, int32 (&Best)[2])
	{
		Best[0] = Best[1] = Undecided;
		// The crowd's patterns take three, four or six groups.
		if (bBarFallsWithBest)
			switch ((Count + 3) / 4)
			{
			case 3: ChooseBothCheapest<3>(Costs, WeightImpact, HorizTime, Best); break;
			case 4: ChooseBothCheapest<4>(Costs, WeightImpact, HorizTime, Best); break;
			case 6: ChooseBothCheapest<6>(Costs, WeightImpact, HorizTime, Best); break;
			default: break;
			}
		if (Best[0] == Undecided) Best[0] = CrowdChooseInOrder(Costs.Side(0), Count, WeightImpact, HorizTime);
		if (Best[1] == Undecided) Best[1] = CrowdChooseInOrder(Costs.Side(1), Count, WeightImpact, HorizTime);
	}
}

size_t CrowdWideLanes::StorageSize(int32 MaxCircles, int32 MaxSegments)
{
	static_assert(alignof(FCircle) <= 32 && alignof(FSegment) <= 32 && sizeof(FCircle) % alignof(FSegment) == 0);
	return static_cast<size_t>(CircleRoom(MaxCircles)) * sizeof(FCircle) + static_cast<size_t>(MaxSegments) * sizeof(FSegment);
}

bool CrowdWideLanes::Prepare(void* Storage, int32 MaxCircles, const FCrowdCircleColumns& Circles, int32 NumCircles, const float* Pos, float Radius,
	const float* DesiredVel, const FCrowdSegmentTerms* Segments, int32 NumSegments)
{
	const bool bMayOverlap = PrepareCrowdCircles<FWideLanes>(Circles, NumCircles, Pos, Radius, DesiredVel, CirclesOf(Storage));
	FSegment* SegmentLanes = SegmentsOf(Storage, MaxCircles);
	for (int32 s = 0; s < NumSegments; ++s) SegmentLanes[s] = FSegment::Of(Segments[s]);
	return bMayOverlap;
}

void CrowdWideLanes::Process(const void* Storage, int32 MaxCircles, int32 NumCircles, bool bMayOverlap, int32 NumSegments, const float* CandidateX,
	const float* CandidateZ, int32 Count, const FCrowdSampleInputs& In, FCrowdSampleCosts& Out)
{
	void* Terms = const_cast<void*>(Storage);
	ProcessCrowdSamples<FWideLanes>(
		CirclesOf(Terms), NumCircles, bMayOverlap, SegmentsOf(Terms, MaxCircles), NumSegments, CandidateX, CandidateZ, Count, In, Out);
}
bool CrowdWideLanes::PreparePair(void* Storage, int32 MaxCircles, const FPairObstacles& First, const FPairObstacles& Second)
{
	constexpr int32 HalfWidth = FWideLanes::Width / 2;
	const int32 NumCircles = First.NumCircles > Second.NumCircles ? First.NumCircles : Second.NumCircles;
	const TCrowdViewerLanes<FWideLanes> Agents{Both(First.Pos[0], Second.Pos[0]), Both(First.Pos[1], Second.Pos[1]), Both(First.Pos[2], Second.Pos[2]),
		Both(First.Radius, Second.Radius), Both(First.DesiredVel[0], Second.DesiredVel[0]), Both(First.DesiredVel[2], Second.DesiredVel[2])};
	const FWideLanes Counts = Both(static_cast<float>(First.NumCircles), static_cast<float>(Second.NumCircles));
	const FWideLanes InQuarter{_mm256_setr_ps(0.f, 1.f, 2.f, 3.f, 0.f, 1.f, 2.f, 3.f)};
	FCircle* const Circles = CirclesOf(Storage);
	bool bMayOverlap = false;
	// Four circles of each agent at a time, the first agent's in the lower half of the lanes, then each
	// circle up to the last spread over its half.
	for (int32 From = 0; From < NumCircles; From += HalfWidth)
	{
		// (Four circles from a multiple of four lie in one block, each value of theirs a block's row apart.)
		const float* const Low = First.Circles->At(0, From);
		const float* const High = Second.Circles->At(0, From);
		FCircle Joined = CrowdCircleTermsOf(CrowdCircleValuesOf<FWideLanes>([&](int32 Value) {
			return JoinLoads(Low + Value * FCrowdCircleColumns::BlockCircles, High + Value * FCrowdCircleColumns::BlockCircles);
		}),
			Agents);
		const FWideLanes Added = Less(FWideLanes::Splat(static_cast<float>(From)) + InQuarter, Counts);
		bMayOverlap |= AnyInLanes(Less(Joined.Gap, FWideLanes::Splat(CrowdClearGap)) & Added, FWideLanes::Width);
		if (First.NumCircles != Second.NumCircles && _mm256_movemask_ps(Added.V) != 0xFF)
		{
			// The agent with fewer circles weighs stand-ins that change none of its costs: circles no sweep
			// meets (their gap is not a number) that stand still with no direction for the side penalty.
			// (With as many circles as the other, its lanes past the last are read by nothing.)
			const FWideLanes Gap = Select(Added, Joined.Gap, FWideLanes::Splat(__builtin_nanf("")));
			Joined = CrowdMapCircle(Joined, [&](FWideLanes Term) { return Select(Added, Term, FWideLanes::Splat(0.f)); });
			Joined.Gap = Gap;
		}
		FCircle* const Out = Circles + From;
		Out[0] = SpreadInHalves<0>(Joined);
		if (From + 1 < NumCircles) Out[1] = SpreadInHalves<1>(Joined);
		if (From + 2 < NumCircles) Out[2] = SpreadInHalves<2>(Joined);
		if (From + 3 < NumCircles) Out[3] = SpreadInHalves<3>(Joined);
	}
	// And walls along nothing.
	const FCrowdSegmentTerms NoSegment{};
	FSegment* const Segments = SegmentsOf(Storage, MaxCircles);
	const int32 NumSegments = First.NumSegments > Second.NumSegments ? First.NumSegments : Second.NumSegments;
	for (int32 s = 0; s < NumSegments; ++s)
	{
		const FCrowdSegmentTerms& L = s < First.NumSegments ? First.Segments[s] : NoSegment;
		const FCrowdSegmentTerms& H = s < Second.NumSegments ? Second.Segments[s] : NoSegment;
		Segments[s] = {false, Both(L.AlongX, H.AlongX), Both(L.AlongZ, H.AlongZ), Both(L.AcrossX, H.AcrossX), Both(L.ToAgentX, H.ToAgentX),
			Both(L.ToAgentZ, H.ToAgentZ), Both(L.Cross, H.Cross)};
	}
	return bMayOverlap;
}

void CrowdWideLanes::ChooseBoth(const FCrowdSampleCosts& Low, const FCrowdSampleCosts& High, int32 Count, float WeightImpact, float HorizTime,
	bool bBarFallsWithBest, int32 (&Best)[2])
{
	// Both agents' costs side by side as a pair's rounds write them, up to the next whole four.
	FCrowdPairCosts Costs;
	for (int32 Agent = 0; Agent < 2; ++Agent)
	{
		const FCrowdSampleCosts& From = Agent == 0 ? Low : High;
		for (int32 i = 0; i < (Count + 3) / 4 * 4; ++i)
		{
			const int32 At = FCrowdPairCosts::IndexOf(Agent, i);
			Costs.Desired[At] = From.Desired[i];
			Costs.Current[At] = From.Current[i];
			Costs.TimeMin[At] = From.TimeMin[i];
			Costs.Total[At] = From.Total[i];
		}
	}
	ChooseBothOf(Costs, Count, WeightImpact, HorizTime, bBarFallsWithBest, Best);
}

void CrowdWideLanes::ProcessPair(const void* Storage, int32 MaxCircles, int32 NumCircles, bool bMayOverlap, int32 NumSegments, int32 Count, int32 Rounds,
	bool bBarFallsWithBest, const FPairAgent& First, const FPairAgent& Second)
{
	constexpr int32 HalfWidth = FWideLanes::Width / 2;
	struct FGroups
	{
		FCrowdSampleRounds* L;
		FCrowdSampleRounds* H;
		FCrowdPairCosts* Costs;
		const FWideLanes ResultX, ResultZ, Spread;
		// Each agent's candidates around its best so far, placed as a lone agent's are.
		void Load(int32 Group, FWideLanes& X, FWideLanes& Z) const
		{
			const int32 At = Group * HalfWidth;
			X = ResultX + JoinLoads(L->PatternX + At, H->PatternX + At) * Spread;
			Z = ResultZ + JoinLoads(L->PatternZ + At, H->PatternZ + At) * Spread;
		}
		void Store(int32 Group, FWideLanes Desired, FWideLanes Current, FWideLanes TimeMin, FWideLanes Total) const
		{
			const int32 At = Group * FWideLanes::Width;
			Desired.Store(Costs->Desired + At);
			Current.Store(Costs->Current + At);
			TimeMin.Store(Costs->TimeMin + At);
			Total.Store(Costs->Total + At);
		}
	};
	const FCrowdSampleInputs& L = *First.In;
	const FCrowdSampleInputs& H = *Second.In;
	using FAgentLanes = TCrowdAgentLanes<FWideLanes>;
	const FAgentLanes Agents{Both(L.VelX, H.VelX), Both(L.VelZ, H.VelZ), Both(L.DesiredX, H.DesiredX), Both(L.DesiredZ, H.DesiredZ), Both(L.InvMaxSpeed, H.InvMaxSpeed),
		Both(FAgentLanes::SideScaleOf(First.NumCircles), FAgentLanes::SideScaleOf(Second.NumCircles)), Both(L.Limit, H.Limit)};
	const int32 NumGroups = (Count + HalfWidth - 1) / HalfWidth;
	FCrowdPairCosts Costs;
	for (int32 Round = 0; Round < Rounds; ++Round)
	{
		const FCrowdSampleRounds& Low = *First.Rounds;
		const FCrowdSampleRounds& High = *Second.Rounds;
		WeighCrowdSampleGroups<FWideLanes>(CirclesOf(Storage), NumCircles, bMayOverlap, SegmentsOf(Storage, MaxCircles), NumSegments, L, Agents, NumGroups,
			FGroups{First.Rounds, Second.Rounds, &Costs, Both(Low.Result[0], High.Result[0]), Both(Low.Result[2], High.Result[2]), Both(Low.Spread, High.Spread)});
		int32 Best[2];
		ChooseBothOf(Costs, Count, L.WeightImpact, L.HorizTime, bBarFallsWithBest, Best);
		CrowdKeepSample(*First.Rounds, Best[0]);
		CrowdKeepSample(*Second.Rounds, Best[1]);
	}
}
#endif
