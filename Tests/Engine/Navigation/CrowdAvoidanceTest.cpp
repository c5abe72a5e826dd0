// The crowd's velocity sampler against Detour's adaptive obstacle avoidance: on the same obstacles both
// must choose the very same velocity, bit for bit, or agents would walk differently from before. The
// sampler weighs four samples at once, or eight where the processor has AVX2: both widths are compared.
// The eight lanes fuse some of the sweep's multiplications and additions, so their costs may differ from
// the library's by roundings: where two samples' costs tie that closely, they may keep the other one, which
// a scene now and then shows and no more.
#include "Engine/Navigation/CrowdAvoidance.h"

#include "Engine/Core/RandomStream.h"

#include <gtest/gtest.h>
#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace
{
	struct FLibraryDeleter
	{
		void operator()(dtObstacleAvoidanceQuery* Query) const { dtFreeObstacleAvoidanceQuery(Query); }
	};

	dtObstacleAvoidanceParams RandomParams(FRandomStream& Random)
	{
		dtObstacleAvoidanceParams Params;
		Params.velBias = Random.FRandRange(0.f, 1.f);
		Params.weightDesVel = Random.FRandRange(0.f, 4.f);
		Params.weightCurVel = Random.FRandRange(0.f, 2.f);
		Params.weightSide = Random.FRandRange(0.f, 2.f);
		Params.weightToi = Random.FRandRange(0.5f, 5.f);
		Params.horizTime = Random.FRandRange(0.5f, 5.f);
		Params.gridSize = 33;
		Params.adaptiveDivs = static_cast<unsigned char>(Random.RandRange(0, 6) * 2 + 1);
		Params.adaptiveRings = static_cast<unsigned char>(Random.RandRange(1, 4));
		Params.adaptiveDepth = static_cast<unsigned char>(Random.RandRange(1, 5));
		return Params;
	}

	void RandomPlanar(FRandomStream& Random, float Extent, float* Out)
	{
		Out[0] = Random.FRandRange(-Extent, Extent);
		Out[1] = 0;
		Out[2] = Random.FRandRange(-Extent, Extent);
	}
	// One agent among random obstacles: the crowd's own patterns most of the time, any pattern otherwise;
	// up to more obstacles than fit, some touching or overlapping the agent, some standing still.
	struct FScene
	{
		struct FCircle
		{
			float P[3], R, V[3], DV[3];
		};
		struct FSegment
		{
			float P[3], Q[3];
		};
		dtObstacleAvoidanceParams Params;
		float Radius, MaxSpeed;
		float Pos[3], Vel[3], DesiredVel[3];
		std::vector<FCircle> Circles;
		std::vector<FSegment> Segments;

		template <typename FSampler>
		void AddTo(FSampler& Sampler) const
		{
			for (const FCircle& C : Circles)
			{
				if constexpr (std::is_same_v<FSampler, FCrowdAvoidance>)
					Sampler.AddCircle(C.P, C.R, C.V, C.DV);
				else
					Sampler.addCircle(C.P, C.R, C.V, C.DV);
			}
			for (const FSegment& S : Segments)
			{
				if constexpr (std::is_same_v<FSampler, FCrowdAvoidance>)
					Sampler.AddSegment(S.P, S.Q);
				else
					Sampler.addSegment(S.P, S.Q);
			}
		}
	};

	FScene RandomScene(FRandomStream& Random, int32 MaxCircles, int32 MaxSegments, float TouchChance)
	{
		FScene Scene;
		Scene.Params = RandomParams(Random);
		if (Random.RandBool(0.6f))
		{
			const unsigned char Patterns[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
			const int32 Quality = Random.RandRange(0, 3);
			Scene.Params = {0.4f, 2.0f, 0.75f, 0.75f, 2.5f, 2.5f, 33, Patterns[Quality][0], Patterns[Quality][1], Patterns[Quality][2]};
		}
		Scene.Radius = Random.FRandRange(10.f, 60.f);
		Scene.MaxSpeed = Random.RandBool(0.05f) ? 0.f : Random.FRandRange(50.f, 800.f);
		RandomPlanar(Random, 2000.f, Scene.Pos);
		Scene.Pos[1] = Random.FRandRange(-50.f, 50.f);
		RandomPlanar(Random, Scene.MaxSpeed, Scene.Vel);
		RandomPlanar(Random, Scene.MaxSpeed, Scene.DesiredVel);
		if (Random.RandBool(0.1f)) dtVset(Scene.DesiredVel, 0, 0, 0);

		const int32 Circles = Random.RandRange(0, MaxCircles + 2);
		for (int32 i = 0; i < Circles; ++i)
		{
			FScene::FCircle C;
			RandomPlanar(Random, Random.RandBool(0.3f) ? Scene.Radius * 2.f : 400.f, C.P);
			dtVadd(C.P, C.P, Scene.Pos);
			C.P[1] = Scene.Pos[1] + Random.FRandRange(-40.f, 40.f);
			RandomPlanar(Random, Random.RandBool(0.3f) ? 0.f : 600.f, C.V);
			RandomPlanar(Random, 600.f, C.DV);
			// Stacked on the agent (no direction toward it), or moving as it moves.
			if (Random.RandBool(0.05f)) dtVcopy(C.P, Scene.Pos);
			if (Random.RandBool(0.05f)) dtVcopy(C.V, Scene.Vel);
			C.R = Random.FRandRange(10.f, 60.f);
			Scene.Circles.push_back(C);
		}
		const int32 Segments = Random.RandRange(0, MaxSegments + 2);
		for (int32 i = 0; i < Segments; ++i)
		{
			FScene::FSegment S;
			RandomPlanar(Random, 500.f, S.P);
			RandomPlanar(Random, 500.f, S.Q);
			dtVadd(S.P, S.P, Scene.Pos);
			dtVadd(S.Q, S.Q, Scene.Pos);
			// A wall that ends at the agent, so it touches it.
			if (Random.RandBool(TouchChance)) dtVcopy(S.P, Scene.Pos);
			Scene.Segments.push_back(S);
		}
		return Scene;
	}

	// Each scene's obstacles added to its own sampler, the two sampled as a pair; tells whether they were
	// weighed together. With bOneParams, both queries point at the first scene's parameters, as the crowd's
	// agents of one quality do (what a sampling takes from them is then worked out once).
	bool SampleTogether(FCrowdAvoidance& First, FCrowdAvoidance& Second, const FScene (&Scenes)[2], float (&Out)[2][3], bool bOneParams = false)
	{
		FCrowdAvoidance* const Samplers[2] = {&First, &Second};
		FCrowdAvoidance::FQuery Queries[2];
		for (int32 i = 0; i < 2; ++i)
		{
			const FScene& S = Scenes[i];
			Samplers[i]->Reset();
			S.AddTo(*Samplers[i]);
			Queries[i] = {S.Pos, S.Radius, S.MaxSpeed, S.Vel, S.DesiredVel, Out[i], bOneParams ? &Scenes[0].Params : &S.Params};
		}
		return FCrowdAvoidance::SampleVelocityAdaptivePair(First, Queries[0], Second, Queries[1]);
	}
}

TEST(CrowdAvoidance, ChoosesTheLibrarysVelocityToTheBit)
{
	constexpr int32 MaxCircles = 6, MaxSegments = 8;
	std::unique_ptr<dtObstacleAvoidanceQuery, FLibraryDeleter> Library(dtAllocObstacleAvoidanceQuery());
	ASSERT_TRUE(Library->init(MaxCircles, MaxSegments));
	FCrowdAvoidance Narrow(MaxCircles, MaxSegments), Wide(MaxCircles, MaxSegments);
	Narrow.SetWideLanes(false);
	EXPECT_FALSE(Narrow.UsesWideLanes());
	EXPECT_EQ(Wide.UsesWideLanes(), FCrowdAvoidance::HasWideLanes());
	FCrowdAvoidance* const Samplers[] = {&Narrow, &Wide};
	FRandomStream Random(2718);
	constexpr int32 Rounds = 20000;
	int32 Differences = 0, WideTies = 0;
	for (int32 Round = 0; Round < Rounds && Differences < 5; ++Round)
	{
		const FScene Scene = RandomScene(Random, MaxCircles, MaxSegments, 0.15f);
		float OutLibrary[3], OutOurs[3];
		Library->reset();
		for (FCrowdAvoidance* Ours : Samplers) Ours->Reset();
		Scene.AddTo(*Library);
		for (FCrowdAvoidance* Ours : Samplers) Scene.AddTo(*Ours);
		const int32 LibrarySamples =
			Library->sampleVelocityAdaptive(Scene.Pos, Scene.Radius, Scene.MaxSpeed, Scene.Vel, Scene.DesiredVel, OutLibrary, &Scene.Params);
		bool bSame = true;
		for (FCrowdAvoidance* Ours : Samplers)
		{
			ASSERT_EQ(Ours->GetCircleCount(), Library->getObstacleCircleCount());
			ASSERT_EQ(Ours->GetSegmentCount(), Library->getObstacleSegmentCount());
			int32 OurSamples = -1;
			Ours->SampleVelocityAdaptive(Scene.Pos, Scene.Radius, Scene.MaxSpeed, Scene.Vel, Scene.DesiredVel, OutOurs, Scene.Params, &OurSamples);
			// The crowd does not ask for the count: the velocity must not depend on it.
			float OutUncounted[3];
			Ours->SampleVelocityAdaptive(Scene.Pos, Scene.Radius, Scene.MaxSpeed, Scene.Vel, Scene.DesiredVel, OutUncounted, Scene.Params);
			const bool bThisSame = LibrarySamples == OurSamples && std::memcmp(OutLibrary, OutOurs, sizeof(OutOurs)) == 0 &&
				std::memcmp(OutLibrary, OutUncounted, sizeof(OutUncounted)) == 0;
			if (!bThisSame && Ours->UsesWideLanes() && std::memcmp(OutOurs, OutUncounted, sizeof(OutOurs)) == 0)
			{
				++WideTies;
				continue;
			}
			EXPECT_TRUE(bThisSame) << "round " << Round << (Ours->UsesWideLanes() ? ", eight lanes" : ", four lanes") << ": library (" << OutLibrary[0]
								   << ", " << OutLibrary[2] << ") from " << LibrarySamples << " samples, ours (" << OutOurs[0] << ", " << OutOurs[2]
								   << ") from " << OurSamples;
			bSame = bSame && bThisSame;
		}
		if (!bSame) ++Differences;
	}
	EXPECT_LE(WideTies, Rounds / 2000);
}

// Two agents sampled together choose what each chooses alone: their samples share the lanes only when
// they sample alike, and each must then weigh its own obstacles only, however many the other has. More
// circles than eight lanes hold are weighed in several groups, each with its own stand-ins.
TEST(CrowdAvoidance, TwoAgentsSampledTogetherChooseAsEachAlone)
{
	constexpr int32 MaxSegments = 8, Rounds = 20000;
	for (const int32 MaxCircles : {6, 20})
	{
		SCOPED_TRACE(testing::Message() << MaxCircles << " circles at most");
		FCrowdAvoidance Alone(MaxCircles, MaxSegments), First(MaxCircles, MaxSegments), Second(MaxCircles, MaxSegments);
		FRandomStream Random(1414);
		int32 Differences = 0, Together = 0;
		for (int32 Round = 0; Round < Rounds && Differences < 5; ++Round)
		{
			// Mostly agents that sample alike (the same pattern, no wall touching them), which are weighed
			// together, and some that are not.
			FScene Scenes[2] = {RandomScene(Random, MaxCircles, MaxSegments, 0.02f), RandomScene(Random, MaxCircles, MaxSegments, 0.02f)};
			const bool bSameParams = Random.RandBool(0.8f);
			if (bSameParams) Scenes[1].Params = Scenes[0].Params;
			if (Random.RandBool(0.02f)) Scenes[1].DesiredVel[0] = 1e30f;
			// A top speed at the float range's end and a desired velocity near it, with as many circles as
			// the other agent or not: such samples are weighed together only where no stand-ins are.
			if (Random.RandBool(0.04f))
			{
				Scenes[1].MaxSpeed = 2e38f;
				dtVset(Scenes[1].DesiredVel, Random.FRandRange(1.5e38f, 2e38f), 0.f, Random.FRandRange(-1e37f, 1e37f));
				if (Random.RandBool(0.5f)) Scenes[1].Circles = Scenes[0].Circles;
			}
			float OutAlone[2][3], OutTogether[2][3];
			for (int32 i = 0; i < 2; ++i)
			{
				const FScene& S = Scenes[i];
				Alone.Reset();
				S.AddTo(Alone);
				Alone.SampleVelocityAdaptive(S.Pos, S.Radius, S.MaxSpeed, S.Vel, S.DesiredVel, OutAlone[i], S.Params);
			}
			if (SampleTogether(First, Second, Scenes, OutTogether, bSameParams && Random.RandBool(0.5f))) ++Together;
			const bool bSame = std::memcmp(OutAlone, OutTogether, sizeof(OutAlone)) == 0;
			EXPECT_TRUE(bSame) << "round " << Round << ": alone (" << OutAlone[0][0] << ", " << OutAlone[0][2] << ") and (" << OutAlone[1][0] << ", "
							   << OutAlone[1][2] << "), together (" << OutTogether[0][0] << ", " << OutTogether[0][2] << ") and (" << OutTogether[1][0]
							   << ", " << OutTogether[1][2] << ")";
			if (!bSame) ++Differences;
		}
		// Else only the one-after-the-other fallback was compared.
		if (First.UsesWideLanes())
			EXPECT_GT(Together, Rounds / 2);
		else
			EXPECT_EQ(Together, 0);
	}
}

// Circles added together (as the crowd adds an agent's neighbours) are the circles the library is given
// one by one: from any count already added, over the blocks the sampler keeps them in, and past the most
// it holds. The four lanes then choose the library's velocity to the bit.
TEST(CrowdAvoidance, CirclesAddedTogetherAreTheLibrarysCircles)
{
	constexpr int32 MaxCircles = 20, MaxSegments = 8;
	std::unique_ptr<dtObstacleAvoidanceQuery, FLibraryDeleter> Library(dtAllocObstacleAvoidanceQuery());
	ASSERT_TRUE(Library->init(MaxCircles, MaxSegments));
	FCrowdAvoidance Together(MaxCircles, MaxSegments);
	Together.SetWideLanes(false);
	FRandomStream Random(1618);
	int32 Differences = 0, PastTheMost = 0;
	for (int32 Round = 0; Round < 2000 && Differences < 5; ++Round)
	{
		FScene Scene = RandomScene(Random, MaxCircles, MaxSegments, 0.02f);
		while (!Scene.Circles.empty() && Random.RandBool(0.3f) && Scene.Circles.size() < static_cast<size_t>(MaxCircles + 6))
			Scene.Circles.push_back(Scene.Circles[Scene.Circles.size() / 2]);
		Library->reset();
		Together.Reset();
		Scene.AddTo(*Library);
		// Some one by one first, the rest at once.
		const int32 Count = static_cast<int32>(Scene.Circles.size());
		const int32 Before = Random.RandRange(0, Count);
		for (int32 i = 0; i < Before; ++i)
		{
			const FScene::FCircle& C = Scene.Circles[static_cast<size_t>(i)];
			Together.AddCircle(C.P, C.R, C.V, C.DV);
		}
		Together.AddCircles(Count - Before, [&](int32 i) {
			const FScene::FCircle& C = Scene.Circles[static_cast<size_t>(Before + i)];
			return FCrowdAvoidance::FCircle{C.P, C.R, C.V, C.DV};
		});
		for (const FScene::FSegment& S : Scene.Segments) Together.AddSegment(S.P, S.Q);
		ASSERT_EQ(Together.GetCircleCount(), Library->getObstacleCircleCount());
		PastTheMost += Count > MaxCircles;
		float Out[2][3];
		Library->sampleVelocityAdaptive(Scene.Pos, Scene.Radius, Scene.MaxSpeed, Scene.Vel, Scene.DesiredVel, Out[0], &Scene.Params);
		Together.SampleVelocityAdaptive(Scene.Pos, Scene.Radius, Scene.MaxSpeed, Scene.Vel, Scene.DesiredVel, Out[1], Scene.Params);
		const bool bSame = std::memcmp(Out[0], Out[1], sizeof(Out[0])) == 0;
		EXPECT_TRUE(bSame) << "round " << Round << ": " << Before << " of " << Count << " circles one by one";
		if (!bSame) ++Differences;
	}
	EXPECT_GT(PastTheMost, 100);
}

// Circles that all but touch the agent, a rounding either side of touching: a sweep that starts within a
// rounding of contact is where the fix for bodies already overlapping could matter, and the sampler
// leaves it out while every circle is clear of the agent. Alone at either width and in pairs, the
// sampler must still choose the library's velocity.
TEST(CrowdAvoidance, CirclesTouchingTheAgentChooseAsTheLibrary)
{
	constexpr int32 MaxCircles = 6, MaxSegments = 8, Rounds = 4000;
	std::unique_ptr<dtObstacleAvoidanceQuery, FLibraryDeleter> Library(dtAllocObstacleAvoidanceQuery());
	ASSERT_TRUE(Library->init(MaxCircles, MaxSegments));
	FCrowdAvoidance Narrow(MaxCircles, MaxSegments), Wide(MaxCircles, MaxSegments), Second(MaxCircles, MaxSegments);
	Narrow.SetWideLanes(false);
	FRandomStream Random(3141);
	int32 Differences = 0, WideTies = 0, GapsBelowZero = 0, GapsAboveZero = 0;
	FScene Scenes[2];
	float OutLibrary[2][3];
	for (int32 Round = 0; Round < Rounds && Differences < 5; ++Round)
	{
		for (int32 i = 0; i < 2; ++i)
		{
			FScene& S = Scenes[i];
			S = RandomScene(Random, MaxCircles, 0, 0.f);
			if (i == 1) S.Params = Scenes[0].Params;
			for (FScene::FCircle& C : S.Circles)
			{
				// At the sum of the radii, give or take a step or two of the last bit; moving toward the
				// agent, away from it, across it or standing.
				const float Angle = Random.FRandRange(0.f, 6.2831853f);
				const float Reach = (S.Radius + C.R) * (1.f + static_cast<float>(Random.RandRange(-2, 2)) * 6e-8f);
				C.P[0] = S.Pos[0] + std::cos(Angle) * Reach;
				C.P[1] = S.Pos[1];
				C.P[2] = S.Pos[2] + std::sin(Angle) * Reach;
				const float Gap = dtSqr(C.P[0] - S.Pos[0]) + dtSqr(C.P[2] - S.Pos[2]) - dtSqr(S.Radius + C.R);
				GapsBelowZero += Gap < 0.f;
				GapsAboveZero += Gap > 0.f;
			}
			Library->reset();
			S.AddTo(*Library);
			Library->sampleVelocityAdaptive(S.Pos, S.Radius, S.MaxSpeed, S.Vel, S.DesiredVel, OutLibrary[i], &S.Params);
		}
		// The four lanes choose the library's velocity; the eight alone what they choose in a pair, and the
		// library's but for close ties.
		auto SampleAlone = [](FCrowdAvoidance& Sampler, const FScene& S, float* Out) {
			Sampler.Reset();
			S.AddTo(Sampler);
			Sampler.SampleVelocityAdaptive(S.Pos, S.Radius, S.MaxSpeed, S.Vel, S.DesiredVel, Out, S.Params);
		};
		float OutNarrow[3], OutWide[2][3];
		SampleAlone(Narrow, Scenes[0], OutNarrow);
		SampleAlone(Wide, Scenes[0], OutWide[0]);
		SampleAlone(Wide, Scenes[1], OutWide[1]);
		float OutTogether[2][3];
		SampleTogether(Wide, Second, Scenes, OutTogether);
		bool bSame = std::memcmp(OutLibrary[0], OutNarrow, sizeof(OutNarrow)) == 0 && std::memcmp(OutWide, OutTogether, sizeof(OutTogether)) == 0;
		if (bSame && std::memcmp(OutLibrary, OutWide, sizeof(OutWide)) != 0 && Wide.UsesWideLanes())
			++WideTies;
		else
			bSame = bSame && std::memcmp(OutLibrary, OutWide, sizeof(OutWide)) == 0;
		EXPECT_TRUE(bSame) << "round " << Round << ": library (" << OutLibrary[0][0] << ", " << OutLibrary[0][2] << ") and (" << OutLibrary[1][0] << ", "
						   << OutLibrary[1][2] << "), together (" << OutTogether[0][0] << ", " << OutTogether[0][2] << ") and (" << OutTogether[1][0] << ", "
						   << OutTogether[1][2] << ")";
		if (!bSame) ++Differences;
	}
	EXPECT_LE(WideTies, Rounds / 100);
	// Both sides of touching were weighed.
	EXPECT_GT(GapsBelowZero, Rounds / 4);
	EXPECT_GT(GapsAboveZero, Rounds / 4);
}

// A round's choice is made at once for the cheapest sample where it beats the bar its time of impact sets
// when every other sample is dearer than a bar a little above it, and in the library's order otherwise.
// Each set of costs here is also chosen by the library's rule, written plainly; the sets hold what could
// tell the two apart: a cheapest sample whose time of impact rules it out (so that a dearer one is kept),
// one right at the bar a best before it sets, ties and near ties, samples beyond the top speed (infinite),
// totals that are no number or FLT_MAX, and weights under which the bar does not fall as the best grows.
// Two agents' rounds chosen together (as a pair's are) keep what each keeps alone.
TEST(CrowdAvoidance, ChoosingTheCheapestAtOnceKeepsWhatTheLibrarysOrderKeeps)
{
	auto LibraryChoice = [](const FCrowdSampleCosts& Costs, int32 Count, float WeightImpact, float HorizTime) {
		float MinPenalty = FLT_MAX;
		int32 Best = -1;
		for (int32 i = 0; i < Count; ++i)
		{
			const float Threshold = (WeightImpact / (MinPenalty - Costs.Desired[i] - Costs.Current[i]) - 0.1f) * HorizTime;
			if (Threshold - HorizTime > -FLT_EPSILON || Costs.TimeMin[i] < Threshold) continue;
			if (Costs.Total[i] < MinPenalty)
			{
				MinPenalty = Costs.Total[i];
				Best = i;
			}
		}
		return Best;
	};
	FRandomStream Random(1732);
	int32 Differences = 0, CheapestPassedOver = 0, AtTheBar = 0, Kept = 0;
	for (int32 Round = 0; Round < 100000 && Differences < 5; ++Round)
	{
		// The crowd's counts of samples (three, four and six groups of four), and others.
		const int32 Counts[] = {11, 12, 15, 22, 24, 5, 30};
		const int32 Count = Counts[Random.RandRange(0, 6)];
		float WeightImpact = 2.5f, HorizTime = 2.5f;
		if (Random.RandBool(0.3f))
		{
			WeightImpact = Random.FRandRange(0.f, 5.f);
			HorizTime = Random.FRandRange(0.1f, 5.f);
		}
		if (Random.RandBool(0.02f)) WeightImpact = -WeightImpact;
		if (Random.RandBool(0.02f)) HorizTime = Random.RandBool(0.5f) ? -HorizTime : std::numeric_limits<float>::infinity();
		// Two agents' costs of the same count, as a pair's rounds choose them together.
		FCrowdSampleCosts Pair[2];
		int32 Expected[2];
		for (int32 Agent = 0; Agent < 2; ++Agent)
		{
			FCrowdSampleCosts& Costs = Pair[Agent];
			for (int32 i = 0; i < FCrowdSampleCosts::MaxSamples; ++i) Costs.Desired[i] = Costs.Current[i] = Costs.TimeMin[i] = Costs.Total[i] = std::nanf("");
			const bool bConsistent = Random.RandBool(0.7f);
			for (int32 i = 0; i < Count; ++i)
			{
				Costs.Desired[i] = Random.FRandRange(0.f, 4.f);
				Costs.Current[i] = Random.FRandRange(0.f, 1.5f);
				Costs.TimeMin[i] = Random.RandBool(0.4f) ? HorizTime : Random.FRandRange(0.f, std::max(HorizTime, 0.f));
				// As the sampler sums them, or costs that its time of impact may rule out.
				Costs.Total[i] = bConsistent ? Costs.Desired[i] + Costs.Current[i] + Random.FRandRange(0.f, 0.75f) +
						WeightImpact * (1.f / (0.1f + Costs.TimeMin[i] * (1.f / HorizTime)))
											 : Random.FRandRange(0.f, 12.f);
				if (Random.RandBool(0.05f)) Costs.Total[i] = std::numeric_limits<float>::infinity();
				if (Random.RandBool(0.01f)) Costs.Total[i] = Random.RandBool(0.5f) ? std::nanf("") : FLT_MAX;
			}
			const int32 Other = Random.RandRange(0, Count - 1), Cheap = Random.RandRange(0, Count - 1);
			if (Random.RandBool(0.1f)) Costs.Total[Other] = Costs.Total[Cheap];
			if (Random.RandBool(0.1f)) Costs.Total[Other] = std::nextafter(Costs.Total[Cheap], Random.RandBool(0.5f) ? 0.f : FLT_MAX);
			if (Random.RandBool(0.2f) && Other < Cheap)
			{
				// The cheapest comes after a best so far (costing Other's total) and sits within a rounding
				// of the bar that best sets.
				Costs.Total[Other] = 10.f;
				Costs.TimeMin[Other] = HorizTime;
				Costs.Total[Cheap] = Random.FRandRange(0.f, 10.f);
				float Threshold = (WeightImpact / (Costs.Total[Other] - Costs.Desired[Cheap] - Costs.Current[Cheap]) - 0.1f) * HorizTime;
				for (int32 Step = Random.RandRange(-2, 2); Step != 0; Step += Step < 0 ? 1 : -1)
					Threshold = std::nextafter(Threshold, Step < 0 ? -FLT_MAX : FLT_MAX);
				Costs.TimeMin[Cheap] = Threshold;
				++AtTheBar;
			}
			Expected[Agent] = LibraryChoice(Costs, Count, WeightImpact, HorizTime);
			const int32 Chosen = FCrowdAvoidance::ChooseSample(Costs, Count, WeightImpact, HorizTime);
			EXPECT_EQ(Chosen, Expected[Agent]) << "round " << Round << ", " << Count << " samples";
			if (Chosen != Expected[Agent]) ++Differences;
			float Cheapest = FLT_MAX;
			for (int32 i = 0; i < Count; ++i) Cheapest = Costs.Total[i] < Cheapest ? Costs.Total[i] : Cheapest;
			CheapestPassedOver += Expected[Agent] >= 0 && Costs.Total[Expected[Agent]] != Cheapest;
			Kept += Expected[Agent] >= 0;
		}
		int32 Together[2];
		FCrowdAvoidance::ChooseSamples(Pair[0], Pair[1], Count, WeightImpact, HorizTime, Together);
		EXPECT_TRUE(Together[0] == Expected[0] && Together[1] == Expected[1])
			<< "round " << Round << ", " << Count << " samples: together " << Together[0] << " and " << Together[1] << ", alone " << Expected[0] << " and "
			<< Expected[1];
		if (Together[0] != Expected[0] || Together[1] != Expected[1]) ++Differences;
	}
	EXPECT_GT(CheapestPassedOver, 5000);
	EXPECT_GT(AtTheBar, 5000);
	EXPECT_GT(Kept, 100000);
}
