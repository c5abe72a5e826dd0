#pragma once
// Velocity sampling around the other agents (circles) and the walls (segments) near a crowd agent.
//
// It chooses exactly the velocity Detour's adaptive obstacle avoidance chooses for the same obstacles
// (the same sample rings around the desired velocity, refined over the same depth, the same penalties
// with the same early outs, computed in the same order to the last bit), so agents move as they did
// with the library's sampler (for the odd counts of sample directions the crowd uses; with an even count
// the library's answers differ). The eight lanes (below) fuse the multiplications and additions of the
// sweep's dot products, rounding once where the library rounds twice: their costs differ from the
// library's by roundings, so they keep another sample only where two samples' costs tie that closely.
// What it does not repeat is the work that stays the same over one agent's samples (each obstacle's
// offset and reach, each wall's offset from the agent, are worked out once per agent, the circles'
// several circles at once).
//
// The penalties of a round's samples are worked out four at a time (eight where the processor has AVX2),
// each lane with the very operations the library uses on one sample. The library drops a sample as soon
// as its time of impact shows that it cannot beat the best one so far; that test needs the best so far,
// so it is made afterwards, sample by sample in the library's order, on the sample's whole time of
// impact: the earliest of all hits falls below the bar exactly when one of the library's running
// minimums does. The sample kept last is the cheapest wherever that one is kept at all, which is
// mostly certain without going through the others (ChooseSample). The crowd's agents take a few
// samples more than eight lanes hold: two agents that sample alike are weighed together, four lanes
// each, so that fewer lanes go empty.
#include "Engine/Core/CoreTypes.h"
#include "Engine/Navigation/CrowdAvoidanceLanes.h"

#include <recastnavigation/DetourObstacleAvoidance.h>

class FCrowdAvoidance
{
public:
	FCrowdAvoidance(int32 InMaxCircles, int32 InMaxSegments);
	~FCrowdAvoidance();
	// The circles' columns point into the sampler's own storage.
	FCrowdAvoidance(const FCrowdAvoidance&) = delete;
	FCrowdAvoidance& operator=(const FCrowdAvoidance&) = delete;

	void Reset();
	// Obstacles beyond the most the sampler was made for are left out, as the library leaves them out.
	// In line (every steered agent adds its neighbours each step), read whole before it is kept.
	struct FCircle
	{
		const float* Pos;
		float Radius;
		const float* Vel;
		const float* DesiredVel;
	};
	void AddCircle(const float* Pos, float Radius, const float* Vel, const float* DesiredVel)
	{
		AddCircles(1, [&](int32) { return FCircle{Pos, Radius, Vel, DesiredVel}; });
	}
	// Count circles, CircleOf(i) giving the i-th (from 0), as AddCircle adds them one after another: the
	// count and the columns are read once for all of them.
	template <typename FCircleOf>
	void AddCircles(int32 Count, FCircleOf&& CircleOf)
	{
		const FCrowdCircleColumns Columns = Circles;
		const int32 First = NumCircles, End = Count < MaxCircles - First ? First + Count : MaxCircles;
		constexpr int32 Step = FCrowdCircleColumns::BlockCircles;
		auto Put = [](float* At, const FCircle& C) __attribute__((always_inline)) {
			At[CrowdAddedPosX * Step] = C.Pos[0];
			At[CrowdAddedPosY * Step] = C.Pos[1];
			At[CrowdAddedPosZ * Step] = C.Pos[2];
			At[CrowdAddedVelX * Step] = C.Vel[0];
			At[CrowdAddedVelZ * Step] = C.Vel[2];
			At[CrowdAddedDesiredX * Step] = C.DesiredVel[0];
			At[CrowdAddedDesiredZ * Step] = C.DesiredVel[2];
			At[CrowdAddedRadius * Step] = C.Radius;
		};
		// Circles that all fit in the first block (the crowd's neighbours) lie side by side.
		if (End <= Step)
			for (int32 k = First; k < End; ++k) Put(Columns.Values + k, CircleOf(k - First));
		else
			for (int32 k = First; k < End; ++k) Put(Columns.At(CrowdAddedPosX, k), CircleOf(k - First));
		if (End > First) NumCircles = End;
	}
	void AddSegment(const float* P, const float* Q);
	int32 GetCircleCount() const { return NumCircles; }
	int32 GetSegmentCount() const { return NumSegments; }

	// Whether this processor weighs eight samples at once (AVX2 with fused multiplication and addition); the
	// answers are the same either way but for samples whose costs tie within roundings.
	static bool HasWideLanes();
	// Eight lanes where the processor has them (the default), or four.
	void SetWideLanes(bool bWanted);
	bool UsesWideLanes() const { return bWide; }

	// What an agent asks of the sampler.
	struct FQuery
	{
		const float* Pos;
		float Radius;
		float MaxSpeed;
		const float* Vel;
		const float* DesiredVel;
		float* OutVel;
		const dtObstacleAvoidanceParams* Params;
	};
	// Writes the chosen velocity to OutVel and, when given OutSamples, how many samples were weighed (as
	// the library counts them; counting them is a good part of placing them, and the crowd does not ask).
	void SampleVelocityAdaptive(const FQuery& Query, int32* OutSamples = nullptr);
	void SampleVelocityAdaptive(const float* Pos, float Radius, float MaxSpeed, const float* Vel, const float* DesiredVel, float* OutVel,
		const dtObstacleAvoidanceParams& Params, int32* OutSamples = nullptr)
	{
		SampleVelocityAdaptive(FQuery{Pos, Radius, MaxSpeed, Vel, DesiredVel, OutVel, &Params}, OutSamples);
	}
	// Samples for two agents, each around the obstacles added to its own sampler, choosing what each
	// one's SampleVelocityAdaptive would. Where the two sample alike (the same parameters, eight lanes,
	// no wall touching either agent, and speeds far within the float range unless both have as many
	// circles) their samples are weighed together, four lanes each, which fills the lanes a lone agent's last samples leave empty; otherwise
	// one after the other. Neither query's output may be an input of the other. Tells whether the two
	// were weighed together.
	static bool SampleVelocityAdaptivePair(FCrowdAvoidance& First, const FQuery& FirstQuery, FCrowdAvoidance& Second, const FQuery& SecondQuery);

	// The sample a round keeps among Count samples by their costs, as the library keeps them one after
	// another (a sample cheaper than the best so far whose time of impact does not rule it out), or -1 for
	// none. The costs are read up to the next whole four, and the totals past Count must be no numbers.
	static int32 ChooseSample(const FCrowdSampleCosts& Costs, int32 Count, float WeightImpact, float HorizTime);
	// The samples two agents' rounds keep, each as ChooseSample keeps it: a pair's rounds look over both
	// agents' costs at once in the eight lanes, where the processor has them.
	static void ChooseSamples(const FCrowdSampleCosts& First, const FCrowdSampleCosts& Second, int32 Count, float WeightImpact, float HorizTime, int32 (&Best)[2]);

private:
	struct FSampling;
	void SamplePrepared(FSampling& Sampling, int32* OutSamples);

	struct FSegment
	{
		float P[3], Q[3];
	};
	// What the sweep of the samples reads of each obstacle, worked out once per agent and held once for
	// each lane (CrowdAvoidanceLanes.h).
	struct FCircleLanes;
	struct FSegmentLanes;

	void Prepare(const float* Pos, float Radius, const float* DesiredVel);
	// The walls' terms, then the lanes of every obstacle for a lone agent.
	void PrepareSegments(const float* Pos);
	void PrepareLanes(const float* Pos, float Radius, const float* DesiredVel);
	// The costs of Count samples (X and Z of each), four or eight at a time: in line, so that each round
	// hands its samples to the eight lanes at once.
	void ProcessSamples(const float* CandidateX, const float* CandidateZ, int32 Count, const FCrowdSampleInputs& In, FCrowdSampleCosts& Out);
	void ProcessFourLanes(const float* CandidateX, const float* CandidateZ, int32 Count, const FCrowdSampleInputs& In, FCrowdSampleCosts& Out);
	static constexpr size_t WideAlignment = 32;

	int32 MaxCircles;
	int32 MaxSegments;
	// The circles as added, value by value, in blocks kept in CircleValues.
	TArray<float> CircleValues;
	FCrowdCircleColumns Circles;
	TArray<FSegment> Segments;
	TArray<FCrowdSegmentTerms> SegmentTerms;
	TArray<FCircleLanes> CircleLanes;
	TArray<FSegmentLanes> SegmentLanes;
	TArray<unsigned char> WideStorage;
	// Where the eight-lane terms lie in WideStorage, once it is made, and those of a pair this sampler
	// is the first of.
	void* WideTerms = nullptr;
	void* PairTerms = nullptr;
	int32 NumCircles = 0;
	int32 NumSegments = 0;
	// Whether a circle prepared for a lone agent may overlap it, so that its sweep needs the fix for that.
	bool bCirclesMayOverlap = true;
	// Whether the agent whose walls were prepared all but stands on one of them.
	bool bTouchesWall = false;
	bool bWide = false;
};
