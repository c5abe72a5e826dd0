// The crowd's velocity sampler against Detour's adaptive obstacle avoidance: on the same obstacles both
// must choose the very same velocity, bit for bit, or agents would walk differently from before. The
// sampler weighs four samples at once, or eight where the processor has AVX2: both widths are compared.
#include "Engine/Navigation/CrowdAvoidance.h"

#include "Engine/Core/RandomStream.h"

#include <gtest/gtest.h>
#include <recastnavigation/DetourCommon.h>

#include <cstring>
#include <memory>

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
	int32 Differences = 0;
	for (int32 Round = 0; Round < 20000 && Differences < 5; ++Round)
	{
		// The crowd's own patterns most of the time, any pattern otherwise; crowds of up to more
		// obstacles than fit, some touching or overlapping the agent, some standing still.
		dtObstacleAvoidanceParams Params = RandomParams(Random);
		if (Random.RandBool(0.6f))
		{
			const unsigned char Patterns[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
			const int32 Quality = Random.RandRange(0, 3);
			Params = {0.4f, 2.0f, 0.75f, 0.75f, 2.5f, 2.5f, 33, Patterns[Quality][0], Patterns[Quality][1], Patterns[Quality][2]};
		}
		const float Radius = Random.FRandRange(10.f, 60.f);
		const float MaxSpeed = Random.RandBool(0.05f) ? 0.f : Random.FRandRange(50.f, 800.f);
		float Pos[3], Vel[3], DesiredVel[3], OutLibrary[3], OutOurs[3];
		RandomPlanar(Random, 2000.f, Pos);
		Pos[1] = Random.FRandRange(-50.f, 50.f);
		RandomPlanar(Random, MaxSpeed, Vel);
		RandomPlanar(Random, MaxSpeed, DesiredVel);
		if (Random.RandBool(0.1f)) dtVset(DesiredVel, 0, 0, 0);

		Library->reset();
		for (FCrowdAvoidance* Ours : Samplers) Ours->Reset();
		const int32 Circles = Random.RandRange(0, MaxCircles + 2);
		for (int32 i = 0; i < Circles; ++i)
		{
			float P[3], V[3], DV[3];
			RandomPlanar(Random, Random.RandBool(0.3f) ? Radius * 2.f : 400.f, P);
			dtVadd(P, P, Pos);
			P[1] = Pos[1] + Random.FRandRange(-40.f, 40.f);
			RandomPlanar(Random, Random.RandBool(0.3f) ? 0.f : 600.f, V);
			RandomPlanar(Random, 600.f, DV);
			// Stacked on the agent (no direction toward it), or moving as it moves.
			if (Random.RandBool(0.05f)) dtVcopy(P, Pos);
			if (Random.RandBool(0.05f)) dtVcopy(V, Vel);
			const float R = Random.FRandRange(10.f, 60.f);
			Library->addCircle(P, R, V, DV);
			for (FCrowdAvoidance* Ours : Samplers) Ours->AddCircle(P, R, V, DV);
		}
		const int32 Segments = Random.RandRange(0, MaxSegments + 2);
		for (int32 i = 0; i < Segments; ++i)
		{
			float P[3], Q[3];
			RandomPlanar(Random, 500.f, P);
			RandomPlanar(Random, 500.f, Q);
			dtVadd(P, P, Pos);
			dtVadd(Q, Q, Pos);
			// A wall that ends at the agent, so it touches it.
			if (Random.RandBool(0.15f)) dtVcopy(P, Pos);
			Library->addSegment(P, Q);
			for (FCrowdAvoidance* Ours : Samplers) Ours->AddSegment(P, Q);
		}
		const int32 LibrarySamples = Library->sampleVelocityAdaptive(Pos, Radius, MaxSpeed, Vel, DesiredVel, OutLibrary, &Params);
		bool bSame = true;
		for (FCrowdAvoidance* Ours : Samplers)
		{
			ASSERT_EQ(Ours->GetCircleCount(), Library->getObstacleCircleCount());
			ASSERT_EQ(Ours->GetSegmentCount(), Library->getObstacleSegmentCount());
			int32 OurSamples = -1;
			Ours->SampleVelocityAdaptive(Pos, Radius, MaxSpeed, Vel, DesiredVel, OutOurs, Params, &OurSamples);
			// The crowd does not ask for the count: the velocity must not depend on it.
			float OutUncounted[3];
			Ours->SampleVelocityAdaptive(Pos, Radius, MaxSpeed, Vel, DesiredVel, OutUncounted, Params);
			const bool bThisSame = LibrarySamples == OurSamples && std::memcmp(OutLibrary, OutOurs, sizeof(OutOurs)) == 0 &&
				std::memcmp(OutLibrary, OutUncounted, sizeof(OutUncounted)) == 0;
			EXPECT_TRUE(bThisSame) << "round " << Round << (Ours->UsesWideLanes() ? ", eight lanes" : ", four lanes") << ": library (" << OutLibrary[0]
								   << ", " << OutLibrary[2] << ") from " << LibrarySamples << " samples, ours (" << OutOurs[0] << ", " << OutOurs[2]
								   << ") from " << OurSamples;
			bSame = bSame && bThisSame;
		}
		if (!bSame) ++Differences;
	}
}
