#pragma once
// The penalties the avoidance sampler (FCrowdAvoidance) gives a round of samples, written once for any
// width of lanes: CrowdAvoidance.cpp weighs four samples at once, CrowdAvoidanceWide.cpp eight where the
// processor has AVX2. Each lane goes through the very float operations one sample goes through, so every
// width gives the same costs to the bit, but for MulAdd (A * B + C): the eight lanes fuse it, rounding once.
// It is used only for dot products and the side penalty's sum, where a rounding moves a cost by as much and
// no more; the sweep's discriminant is not fused, so that its root stays no larger than |B| and a sweep
// between bodies apart never reads as overlapping.
//
// The eight-lane file is built for AVX2. What it shares with the rest of the program must not come out of
// it compiled so: this header holds only plain structs, templates over the lane type, which each file
// instantiates with lane types of its own (internal to it), and functions internal to each file that
// includes it (static), and calls nothing else.
#include "Engine/Core/CoreTypes.h"

#include <recastnavigation/DetourObstacleAvoidance.h>

#include <cfloat>
#include <cstddef>

// The circles as added, eight at a time: each block of eight circles holds each of their values side by
// side, so that their terms are worked out several circles at once, and a circle's values lie at fixed
// steps from its first. The blocks hold room for the most circles rounded up to eight: the last lanes
// read past the circles added.
enum ECrowdCircleValue
{
	CrowdAddedPosX,
	CrowdAddedPosY,
	CrowdAddedPosZ,
	CrowdAddedVelX,
	CrowdAddedVelZ,
	CrowdAddedDesiredX,
	CrowdAddedDesiredZ,
	CrowdAddedRadius,
	CrowdAddedNumValues
};

struct FCrowdCircleColumns
{
	static constexpr int32 BlockCircles = 8;
	float* Values;

	// Where value Value of circle Circle lies, the same value of the circles after it in its block following.
	float* At(int32 Value, int32 Circle) const
	{
		const size_t Index = static_cast<size_t>(Circle);
		return Values + Index / BlockCircles * (BlockCircles * CrowdAddedNumValues) + static_cast<size_t>(Value) * BlockCircles + Index % BlockCircles;
	}
};

struct FCrowdSegmentTerms
{
	bool bTouch;
	// Along the wall from its start, and across it (for a wall the agent touches).
	float AlongX, AlongZ, AcrossX;
	// From the wall's start to the agent, and the cross product of the two.
	float ToAgentX, ToAgentZ, Cross;
};

// What stays the same over one agent's samples; Limit is the square of the top speed (and a little),
// beyond which no sample is kept.
struct FCrowdSampleInputs
{
	float VelX, VelZ, DesiredX, DesiredZ;
	float InvMaxSpeed, WeightDesired, WeightCurrent, WeightSide, WeightImpact, HorizTime, InvHorizTime, Limit;
};

// What each sample costs before the early outs: straying from the desired and the current velocity,
// the earliest hit and the whole penalty, one array each. The whole penalty of a sample beyond the top
// speed, which is never kept, is infinite.
struct FCrowdSampleCost
{
	float Desired, Current, TimeMin, Total;
};

struct FCrowdSampleCosts
{
	// The widest lanes: a round's last lanes read this far past its samples.
	static constexpr int32 MaxWidth = 8;
	static constexpr int32 MaxSamples = DT_MAX_PATTERN_DIVS * DT_MAX_PATTERN_RINGS + 1 + MaxWidth;
	float Desired[MaxSamples], Current[MaxSamples], TimeMin[MaxSamples], Total[MaxSamples];

	FCrowdSampleCost Of(int32 i) const { return {Desired[i], Current[i], TimeMin[i], Total[i]}; }
};

// Two agents' costs as the eight lanes weigh them together, four samples of each side by side: the first
// agent's in the lower four of every eight, the second's in the upper, so that a group of both is written
// and read at once. Side(Agent) reads one agent's costs as FCrowdSampleCosts reads them.
struct FCrowdPairCosts
{
	static constexpr int32 MaxSamples = (FCrowdSampleCosts::MaxSamples + 3) / 4 * 8;
	float Desired[MaxSamples], Current[MaxSamples], TimeMin[MaxSamples], Total[MaxSamples];

	static int32 IndexOf(int32 Agent, int32 i) { return i / 4 * 8 + Agent * 4 + i % 4; }
	struct FSide
	{
		const FCrowdPairCosts& Costs;
		int32 Agent;
		FCrowdSampleCost Of(int32 i) const
		{
			const int32 At = IndexOf(Agent, i);
			return {Costs.Desired[At], Costs.Current[At], Costs.TimeMin[At], Costs.Total[At]};
		}
	};
	FSide Side(int32 Agent) const { return {*this, Agent}; }
};

// Whether sample i of Costs (FCrowdSampleCosts, or one agent's side of FCrowdPairCosts) beats the time of
// impact below which it could not beat the best so far, at MinPenalty.
template <typename FCosts>
static inline bool CrowdBeatsImpactBar(const FCosts& Costs, int32 i, float MinPenalty, float WeightImpact, float HorizTime)
{
	const FCrowdSampleCost Cost = Costs.Of(i);
	const float Remaining = MinPenalty - Cost.Desired - Cost.Current;
	const float Threshold = (WeightImpact / Remaining - 0.1f) * HorizTime;
	return !(Threshold - HorizTime > -FLT_EPSILON || Cost.TimeMin < Threshold);
}

// The sample the library keeps among Count samples, going through them in its order: each cheaper than
// the best so far whose time of impact does not rule it out. -1 for none.
template <typename FCosts>
static inline int32 CrowdChooseInOrder(const FCosts& Costs, int32 Count, float WeightImpact, float HorizTime)
{
	float MinPenalty = FLT_MAX;
	int32 Best = -1;
	for (int32 i = 0; i < Count; ++i)
	{
		// A sample no cheaper than the best so far is passed over whatever its time of impact says.
		const float Total = Costs.Of(i).Total;
		if (!(Total < MinPenalty) || !CrowdBeatsImpactBar(Costs, i, MinPenalty, WeightImpact, HorizTime)) continue;
		MinPenalty = Total;
		Best = i;
	}
	return Best;
}

// The library keeps each sample cheaper than the best so far that beats that bar, in order, so the one
// kept last is the cheapest whenever that one is kept. When every other sample costs at least Bar, the
// best so far when the cheapest comes costs Bar or more (it is one of them, or FLT_MAX), and a dearer
// best so far only lowers the bar while the remaining penalty is a finite number above zero (and the
// bar falls with the best at all): the cheapest, sample i, is kept if it beats the bar set at Bar.
// Bar is the cheapest total a little raised (CrowdBarAbove), far above the roundings of the bar's terms.
static inline float CrowdBarAbove(float Cheapest)
{
	const float Raised = Cheapest * (1.f + 1.f / 65536.f);
	return FLT_MAX < Raised ? FLT_MAX : Raised;
}
template <typename FCosts>
static inline bool CrowdCheapestKept(const FCosts& Costs, int32 i, float Bar, float WeightImpact, float HorizTime)
{
	const FCrowdSampleCost Cost = Costs.Of(i);
	const float Remaining = Bar - Cost.Desired - Cost.Current;
	return Remaining > 0.f && Remaining <= FLT_MAX && CrowdBeatsImpactBar(Costs, i, Bar, WeightImpact, HorizTime);
}

// What an agent's rounds of samples read and write, in one record: rings of samples around the desired
// direction (X and Z apart, so that a round's samples are placed four or eight at a time), the round's
// candidates (the best so far plus the pattern times the spread; a pair's rounds place them as they weigh
// them and keep none) and their costs.
struct FCrowdSampleRounds
{
	static constexpr int32 MaxSamples = FCrowdSampleCosts::MaxSamples;
	float PatternX[MaxSamples], PatternZ[MaxSamples];
	float CandidateX[MaxSamples], CandidateZ[MaxSamples];
	FCrowdSampleCosts Costs;
	float Result[3];
	float Spread = 0.f;
};

// The next round samples around the sample a round kept (the agent stands where it kept none), at half
// the spread. The sample is placed again as it was placed for the round (the best so far plus its place
// in the pattern times the spread, rounded as each lane rounds them), so that a round need not keep its
// candidates.
static inline void CrowdKeepSample(FCrowdSampleRounds& Rounds, int32 Best)
{
	const float X = Best < 0 ? 0.f : Rounds.Result[0] + Rounds.PatternX[Best] * Rounds.Spread;
	const float Z = Best < 0 ? 0.f : Rounds.Result[2] + Rounds.PatternZ[Best] * Rounds.Spread;
	Rounds.Result[0] = X;
	Rounds.Result[1] = 0.f;
	Rounds.Result[2] = Z;
	Rounds.Spread *= 0.5f;
}

// What the sweep of the samples reads of one circle, worked out once per agent, each value in every lane.
template <typename FLanes>
struct TCrowdCircleLanes
{
	FLanes VelX, VelZ;
	// Offset from the agent and the squared gap between the two bodies, for the sweep.
	FLanes OffsetX, OffsetZ, Gap;
	// Toward the circle at half length and across it on the side to pass at twice, for the side penalty,
	// which halves the share toward the circle and doubles the share across it (scalings by two are exact).
	FLanes DirX, DirZ, NormalX, NormalZ;
};

template <typename FLanes>
struct TCrowdSegmentLanes
{
	bool bTouch;
	FLanes AlongX, AlongZ, AcrossX, ToAgentX, ToAgentZ, Cross;

	static TCrowdSegmentLanes Of(const FCrowdSegmentTerms& T)
	{
		return {T.bTouch, FLanes::Splat(T.AlongX), FLanes::Splat(T.AlongZ), FLanes::Splat(T.AcrossX), FLanes::Splat(T.ToAgentX),
			FLanes::Splat(T.ToAgentZ), FLanes::Splat(T.Cross)};
	}
};

// What the sweep reads of each circle, in the order of the lane terms above, one row per term.
enum ECrowdCircleTerm
{
	CrowdCircleVelX,
	CrowdCircleVelZ,
	CrowdCircleOffsetX,
	CrowdCircleOffsetZ,
	CrowdCircleGap,
	CrowdCircleDirX,
	CrowdCircleDirZ,
	CrowdCircleNormalX,
	CrowdCircleNormalZ,
	CrowdCircleNumTerms
};

// A circle whose gap is at least this does not overlap the agent, and no sample's sweep then starts
// inside it: with the bodies apart, the nearer root is below zero only where the farther one is not above
// it (the root of B * B rounded is |B| again, which holds while that square is a normal float, and the
// floor keeps it one for every sweep that has roots). So the fix for bodies already overlapping is left
// out while no circle is below the floor; a gap that is not a number (a stand-in) never overlaps either.
inline constexpr float CrowdClearGap = 1e-30f;

// What a circle's terms are worked out from, each value in lanes: the circle's as added, and those of the
// agent it is seen from.
template <typename FLanes>
struct TCrowdCircleValues
{
	FLanes PosX, PosY, PosZ, VelX, VelZ, DesiredX, DesiredZ, Radius;
};

template <typename FLanes>
struct TCrowdViewerLanes
{
	FLanes PosX, PosY, PosZ, Radius, DesiredX, DesiredZ;

	static TCrowdViewerLanes Of(const float* Pos, float Radius, const float* DesiredVel)
	{
		return {FLanes::Splat(Pos[0]), FLanes::Splat(Pos[1]), FLanes::Splat(Pos[2]), FLanes::Splat(Radius), FLanes::Splat(DesiredVel[0]), FLanes::Splat(DesiredVel[2])};
	}
};

// The circles' values, Load(Value) giving the lanes of one value.
template <typename FLanes, typename FLoad>
TCrowdCircleValues<FLanes> CrowdCircleValuesOf(FLoad&& Load)
{
	return {Load(CrowdAddedPosX), Load(CrowdAddedPosY), Load(CrowdAddedPosZ), Load(CrowdAddedVelX), Load(CrowdAddedVelZ), Load(CrowdAddedDesiredX),
		Load(CrowdAddedDesiredZ), Load(CrowdAddedRadius)};
}

// The terms of the circles in the lanes of Circle, each lane with the very float operations the library
// uses on one circle. In line, so that the values and terms stay in registers.
template <typename FLanes>
__attribute__((always_inline)) inline TCrowdCircleLanes<FLanes> CrowdCircleTermsOf(const TCrowdCircleValues<FLanes>& Circle, const TCrowdViewerLanes<FLanes>& Agent)
{
	const FLanes One = FLanes::Splat(1.f), SideBias = FLanes::Splat(0.01f);
	const FLanes OffsetX = Circle.PosX - Agent.PosX, OffsetY = Circle.PosY - Agent.PosY, OffsetZ = Circle.PosZ - Agent.PosZ;
	// The direction toward the circle is made a unit over its height too, as the library makes it.
	const FLanes InvLength = One / Sqrt(OffsetX * OffsetX + OffsetY * OffsetY + OffsetZ * OffsetZ);
	const FLanes DirX = OffsetX * InvLength, DirZ = OffsetZ * InvLength;
	// Pass on the side the two desired velocities already lean to.
	const FLanes RelativeX = Circle.DesiredX - Agent.DesiredX, RelativeZ = Circle.DesiredZ - Agent.DesiredZ;
	const auto Leans = Less(RelativeX * DirZ - DirX * RelativeZ, SideBias);
	const FLanes NormalX = Select(Leans, Negate(DirZ), DirZ), NormalZ = Select(Leans, DirX, Negate(DirX));
	const FLanes Reach = Agent.Radius + Circle.Radius;
	const FLanes Gap = (OffsetX * OffsetX + OffsetZ * OffsetZ) - Reach * Reach;
	const FLanes Half = FLanes::Splat(0.5f), Two = FLanes::Splat(2.f);
	return {Circle.VelX, Circle.VelZ, OffsetX, OffsetZ, Gap, DirX * Half, DirZ * Half, NormalX * Two, NormalZ * Two};
}

// The terms of FLanes::Width circles from First on around an agent at Pos, side by side in each row (the
// lanes past the circles added hold what the columns hold there). Tells whether any of the first Count
// may overlap the agent (its gap below the floor).
template <typename FLanes>
bool CrowdCircleTerms(const FCrowdCircleColumns& In, int32 First, int32 Count, const float* Pos, float Radius, const float* DesiredVel,
	float (&Terms)[CrowdCircleNumTerms][FLanes::Width])
{
	const TCrowdCircleLanes<FLanes> Lanes = CrowdCircleTermsOf(
		CrowdCircleValuesOf<FLanes>([&](int32 Value) { return FLanes::Load(In.At(Value, First)); }),
		TCrowdViewerLanes<FLanes>::Of(Pos, Radius, DesiredVel));
	Lanes.VelX.Store(Terms[CrowdCircleVelX]);
	Lanes.VelZ.Store(Terms[CrowdCircleVelZ]);
	Lanes.OffsetX.Store(Terms[CrowdCircleOffsetX]);
	Lanes.OffsetZ.Store(Terms[CrowdCircleOffsetZ]);
	Lanes.Gap.Store(Terms[CrowdCircleGap]);
	Lanes.DirX.Store(Terms[CrowdCircleDirX]);
	Lanes.DirZ.Store(Terms[CrowdCircleDirZ]);
	Lanes.NormalX.Store(Terms[CrowdCircleNormalX]);
	Lanes.NormalZ.Store(Terms[CrowdCircleNormalZ]);
	return AnyInLanes(Less(Lanes.Gap, FLanes::Splat(CrowdClearGap)), Count);
}

// A circle's lanes from its terms in the rows, Make(Row) giving each lane of one term.
template <typename FCircle, typename FMake>
FCircle CrowdCircleOfTerms(FMake&& Make)
{
	return {Make(CrowdCircleVelX), Make(CrowdCircleVelZ), Make(CrowdCircleOffsetX), Make(CrowdCircleOffsetZ), Make(CrowdCircleGap), Make(CrowdCircleDirX),
		Make(CrowdCircleDirZ), Make(CrowdCircleNormalX), Make(CrowdCircleNormalZ)};
}

// A circle whose every term is Map of that term of Circle.
template <typename FCircle, typename FMap>
FCircle CrowdMapCircle(const FCircle& Circle, FMap&& Map)
{
	return {Map(Circle.VelX), Map(Circle.VelZ), Map(Circle.OffsetX), Map(Circle.OffsetZ), Map(Circle.Gap), Map(Circle.DirX), Map(Circle.DirZ), Map(Circle.NormalX),
		Map(Circle.NormalZ)};
}

// The lanes of each circle around an agent at Pos, the circles' terms worked out FLanes::Width circles at
// a time. Tells whether any circle may overlap the agent (its gap below the floor).
template <typename FLanes, typename FCircle>
bool PrepareCrowdCircles(const FCrowdCircleColumns& In, int32 NumCircles, const float* Pos, float Radius, const float* DesiredVel, FCircle* Out)
{
	bool bMayOverlap = false;
	for (int32 First = 0; First < NumCircles; First += FLanes::Width)
	{
		// Each term of the group's circles side by side, then each circle's in all its lanes.
		float Terms[CrowdCircleNumTerms][FLanes::Width];
		bMayOverlap |= CrowdCircleTerms<FLanes>(In, First, NumCircles - First, Pos, Radius, DesiredVel, Terms);
		for (int32 Lane = 0; Lane < FLanes::Width && First + Lane < NumCircles; ++Lane)
			static_cast<TCrowdCircleLanes<FLanes>&>(Out[First + Lane]) =
				CrowdCircleOfTerms<TCrowdCircleLanes<FLanes>>([&](int32 Term) { return FLanes::Splat(Terms[Term][Lane]); });
	}
	return bMayOverlap;
}

// What one agent's samples read of it, in the lanes that weigh them: every lane holds the same agent's
// values, or (weighing two agents at once) each half of the lanes its own agent's.
template <typename FLanes>
struct TCrowdAgentLanes
{
	FLanes VelX, VelZ, DesiredX, DesiredZ, InvSpeed;
	// The count of circles the side penalty is shared over (one for an agent without circles).
	FLanes SideScale;
	FLanes Limit;

	static float SideScaleOf(int32 NumCircles) { return NumCircles > 0 ? static_cast<float>(NumCircles) : 1.f; }
	static TCrowdAgentLanes Of(const FCrowdSampleInputs& In, int32 NumCircles)
	{
		return {FLanes::Splat(In.VelX), FLanes::Splat(In.VelZ), FLanes::Splat(In.DesiredX), FLanes::Splat(In.DesiredZ), FLanes::Splat(In.InvMaxSpeed),
			FLanes::Splat(SideScaleOf(NumCircles)), FLanes::Splat(In.Limit)};
	}
};

// The costs of NumGroups groups of FLanes::Width samples: Groups.Load(Group, X, Z) gives a group's
// samples and Groups.Store(Group, Desired, Current, TimeMin, Total) takes their costs (the whole penalty
// infinite beyond the agent's top speed). The weights come from Shared, what belongs to the agent from
// Agent. FCircle and FSegment are (or derive from) the lane terms above. A circle whose gap is not a number never hits and, for samples that are finite numbers,
// adds nothing to the side penalty; a segment along nothing never hits either. Where no circle may overlap
// the agent (bMayOverlap false: every gap at the floor or above, or not a number), the sweep leaves out the
// fix for bodies already overlapping, which could not change a lane then.
// Nor is a hit's time then ever minus zero (with the gap above zero, a sweep that meets has B above its
// root): so EarlierHit(TimeMin, HitMin, Slow) may take the earlier of TimeMin and HitMin where HitMin is
// not below zero, is a number and its lane is not Slow (the bodies barely moving apart), by any rule that
// does that, such as ordering the times by their bits.
template <bool bMayOverlap, typename FLanes, typename FCircle, typename FSegment, typename FGroups>
void WeighCrowdSampleGroupsOf(const FCircle* CirclesBegin, int32 NumCircles, const FSegment* SegmentsBegin, int32 NumSegments, const FCrowdSampleInputs& Shared,
	const TCrowdAgentLanes<FLanes>& Agent, int32 NumGroups, const FGroups& Groups)
{
	const FLanes Zero = FLanes::Splat(0.f), One = FLanes::Splat(1.f), Half = FLanes::Splat(0.5f), Two = FLanes::Splat(2.f);
	const FLanes VelX = Agent.VelX, VelZ = Agent.VelZ;
	const FLanes DesiredX = Agent.DesiredX, DesiredZ = Agent.DesiredZ;
	const FLanes InvSpeed = Agent.InvSpeed;
	const FLanes WeightDesired = FLanes::Splat(Shared.WeightDesired), WeightCurrent = FLanes::Splat(Shared.WeightCurrent);
	const FLanes Horizon = FLanes::Splat(Shared.HorizTime), MinA = FLanes::Splat(0.0001f), MinDenominator = FLanes::Splat(1e-6f);
	const FLanes SideScale = Agent.SideScale;
	const FLanes WeightSide = FLanes::Splat(Shared.WeightSide), WeightImpact = FLanes::Splat(Shared.WeightImpact);
	const FLanes TenthOfOne = FLanes::Splat(0.1f), InvHorizon = FLanes::Splat(Shared.InvHorizTime);
	const FLanes Limit = Agent.Limit, Infinity = FLanes::Splat(__builtin_inff());
	const FCircle* CirclesEnd = CirclesBegin + NumCircles;
	const FSegment* SegmentsEnd = SegmentsBegin + NumSegments;
	for (int32 Group = 0; Group < NumGroups; ++Group)
	{
		FLanes X, Z;
		Groups.Load(Group, X, Z);
		// Straying from the desired and the current velocity.
		const FLanes ToDesiredX = DesiredX - X, ToDesiredZ = DesiredZ - Z;
		const FLanes Desired = WeightDesired * (Sqrt(ToDesiredX * ToDesiredX + ToDesiredZ * ToDesiredZ) * InvSpeed);
		const FLanes ToCurrentX = VelX - X, ToCurrentZ = VelZ - Z;
		const FLanes Current = WeightCurrent * (Sqrt(ToCurrentX * ToCurrentX + ToCurrentZ * ToCurrentZ) * InvSpeed);

		FLanes TimeMin = Horizon;
		FLanes Side = Zero;
		// Reciprocal velocity: each side takes half the avoiding.
		const FLanes DoubledX = X * Two - VelX, DoubledZ = Z * Two - VelZ;
		// Two circles a turn, so that the count of the turns weighs less.
#pragma GCC unroll 2
		for (const FCircle* Circle = CirclesBegin; Circle != CirclesEnd; ++Circle)
		{
			// Sweep of the two bodies along the relative velocity.
			const FLanes RelativeX = DoubledX - Circle->VelX, RelativeZ = DoubledZ - Circle->VelZ;
			const FLanes A = MulAdd(RelativeX, RelativeX, RelativeZ * RelativeZ);
			const FLanes B = MulAdd(RelativeX, Circle->OffsetX, RelativeZ * Circle->OffsetZ);
			const FLanes D = B * B - A * Circle->Gap;
			const FLanes InvA = One / A;
			const FLanes Root = Sqrt(D);
			FLanes HitMin = (B - Root) * InvA;
			if constexpr (bMayOverlap)
			{
				const FLanes HitMax = (B + Root) * InvA;
				// Already overlapping: avoid more.
				HitMin = Select(Less(HitMin, Zero) & Less(Zero, HitMax), Negate(HitMin) * Half, HitMin);
			}
			// No hit when the bodies barely move apart or the sweep misses (D < 0, so HitMin is not a number,
			// which Min passes over as it passes over a later hit).
			if constexpr (bMayOverlap)
				TimeMin = Select(NotLess(A, MinA) & LessEqual(Zero, HitMin), Min(HitMin, TimeMin), TimeMin);
			else
				TimeMin = EarlierHit(TimeMin, HitMin, Less(A, MinA));

			// Half the share toward the circle, twice the share across it (the terms are scaled so).
			const FLanes HalfTowardAndHalf = MulAdd(RelativeX, Circle->DirX, MulAdd(RelativeZ, Circle->DirZ, Half));
			const FLanes TwiceAcross = MulAdd(RelativeX, Circle->NormalX, RelativeZ * Circle->NormalZ);
			// Clamped to 0..1 as the library clamps, a share that is not a number staying so.
			Side = Side + Min(One, Max(Zero, Min(HalfTowardAndHalf, TwiceAcross)));
		}
		for (const FSegment* Segment = SegmentsBegin; Segment != SegmentsEnd; ++Segment)
		{
			FLanes Hit = Zero;
			decltype(Less(Zero, Zero)) Hits;
			if (Segment->bTouch)
				Hits = NotLess(Segment->AcrossX * X + Segment->AlongX * Z, Zero);
			else
			{
				// Where along the sample's ray from the agent (0..1) it crosses the wall, if it does.
				const FLanes Denominator = Z * Segment->AlongX - X * Segment->AlongZ;
				const FLanes Inverse = One / Denominator;
				Hit = Segment->Cross * Inverse;
				const FLanes Along = (Z * Segment->ToAgentX - X * Segment->ToAgentZ) * Inverse;
				Hits = NotLess(Abs(Denominator), MinDenominator) & NotLess(Hit, Zero) & NotLess(One, Hit) & LessEqual(Zero, Along) & LessEqual(Along, One);
			}
			// Walls ahead weigh less than agents.
			Hit = Hit * Two;
			TimeMin = Select(Hits, Min(Hit, TimeMin), TimeMin);
		}
		if (NumCircles > 0) Side = Side / SideScale;
		const FLanes SidePenalty = WeightSide * Side;
		const FLanes ImpactPenalty = WeightImpact * (One / (TenthOfOne + TimeMin * InvHorizon));
		// As the library squares the sample to test it against the top speed.
		const FLanes Total = Select(NotGreater(X * X + Z * Z, Limit), Desired + Current + SidePenalty + ImpactPenalty, Infinity);
		Groups.Store(Group, Desired, Current, TimeMin, Total);
	}
}

template <typename FLanes, typename FCircle, typename FSegment, typename FGroups>
void WeighCrowdSampleGroups(const FCircle* CirclesBegin, int32 NumCircles, bool bMayOverlap, const FSegment* SegmentsBegin, int32 NumSegments,
	const FCrowdSampleInputs& Shared, const TCrowdAgentLanes<FLanes>& Agent, int32 NumGroups, const FGroups& Groups)
{
	if (bMayOverlap)
		WeighCrowdSampleGroupsOf<true>(CirclesBegin, NumCircles, SegmentsBegin, NumSegments, Shared, Agent, NumGroups, Groups);
	else
		WeighCrowdSampleGroupsOf<false>(CirclesBegin, NumCircles, SegmentsBegin, NumSegments, Shared, Agent, NumGroups, Groups);
}

// The costs of Count samples (X and Z of each) of one agent, FLanes::Width at a time; the arrays are read
// up to the next whole width.
template <typename FLanes, typename FCircle, typename FSegment>
void ProcessCrowdSamples(const FCircle* CirclesBegin, int32 NumCircles, bool bMayOverlap, const FSegment* SegmentsBegin, int32 NumSegments,
	const float* CandidateX, const float* CandidateZ, int32 Count, const FCrowdSampleInputs& In, FCrowdSampleCosts& Out)
{
	struct FGroups
	{
		const float* CandidateX;
		const float* CandidateZ;
		FCrowdSampleCosts& Out;
		void Load(int32 Group, FLanes& X, FLanes& Z) const
		{
			X = FLanes::Load(CandidateX + Group * FLanes::Width);
			Z = FLanes::Load(CandidateZ + Group * FLanes::Width);
		}
		void Store(int32 Group, FLanes Desired, FLanes Current, FLanes TimeMin, FLanes Total) const
		{
			const int32 First = Group * FLanes::Width;
			Desired.Store(Out.Desired + First);
			Current.Store(Out.Current + First);
			TimeMin.Store(Out.TimeMin + First);
			Total.Store(Out.Total + First);
		}
	};
	WeighCrowdSampleGroups<FLanes>(CirclesBegin, NumCircles, bMayOverlap, SegmentsBegin, NumSegments, In, TCrowdAgentLanes<FLanes>::Of(In, NumCircles),
		(Count + FLanes::Width - 1) / FLanes::Width, FGroups{CandidateX, CandidateZ, Out});
}

#if defined(VORN_CROWD_WIDE_LANES)
// Eight lanes at once (CrowdAvoidanceWide.cpp, built for AVX2): call these only where the processor has it.
namespace CrowdWideLanes
{
	// The bytes the eight-lane terms of so many obstacles take, on storage aligned to 32 bytes.
	size_t StorageSize(int32 MaxCircles, int32 MaxSegments);
	// Tells whether any circle may overlap the agent, which Process is then told.
	bool Prepare(void* Storage, int32 MaxCircles, const FCrowdCircleColumns& Circles, int32 NumCircles, const float* Pos, float Radius,
		const float* DesiredVel, const FCrowdSegmentTerms* Segments, int32 NumSegments);
	void Process(const void* Storage, int32 MaxCircles, int32 NumCircles, bool bMayOverlap, int32 NumSegments, const float* CandidateX,
		const float* CandidateZ, int32 Count, const FCrowdSampleInputs& In, FCrowdSampleCosts& Out);

	// Two agents' samples at once, four lanes each. The terms of both agents' obstacles (none of their
	// walls touching its agent) are joined into Storage, the lower lanes holding the first agent's, the
	// upper the second's.
	struct FPairObstacles
	{
		const FCrowdCircleColumns* Circles;
		int32 NumCircles;
		const float* Pos;
		float Radius;
		const float* DesiredVel;
		const FCrowdSegmentTerms* Segments;
		int32 NumSegments;
	};
	// Tells whether any circle of either agent may overlap its agent, which ProcessPair is then told.
	bool PreparePair(void* Storage, int32 MaxCircles, const FPairObstacles& First, const FPairObstacles& Second);
	// The costs of both agents' Count samples, each agent's from its own candidates, velocities and speed,
	// the weights (the same for both) from the first's inputs. Each agent's candidates are placed here
	// around its best so far (Result plus its pattern times Spread, as a lone agent's are placed), and only
	// their costs are written out for the choice. Only samples that are finite numbers may be weighed so:
	// the stand-ins add nothing to the side penalty of those alone.
	struct FPairAgent
	{
		FCrowdSampleRounds* Rounds;
		const FCrowdSampleInputs* In;
		int32 NumCircles;
	};
	// Rounds rounds of them, one call: after each round each agent keeps its best sample (ChooseBoth; its
	// Result and Spread, which the next round reads again), so that what stays the same over the rounds is
	// set up once. bBarFallsWithBest as for the weights (see FCrowdAvoidance::ChooseSample).
	void ProcessPair(const void* Storage, int32 MaxCircles, int32 NumCircles, bool bMayOverlap, int32 NumSegments, int32 Count, int32 Rounds,
		bool bBarFallsWithBest, const FPairAgent& First, const FPairAgent& Second);
	// The sample each of two agents keeps among its Count samples, as FCrowdAvoidance::ChooseSample keeps
	// it, both agents' costs looked over at once.
	void ChooseBoth(const FCrowdSampleCosts& Low, const FCrowdSampleCosts& High, int32 Count, float WeightImpact, float HorizTime, bool bBarFallsWithBest,
		int32 (&Best)[2]);
}
#endif
