// The crowd's separation, worked out four neighbours at a time, against the plain loop over one neighbour
// after another that agents always steered with: the same pushes to the last bit and the same count of
// neighbours that push, or agents would walk differently.
#include "Engine/Navigation/CrowdSeparation.h"

#include "Engine/Core/RandomStream.h"

#include <gtest/gtest.h>
#include <recastnavigation/DetourCommon.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
	// A neighbour's place as the crowd keeps it, among other values.
	struct FNeighbour
	{
		float Pos[3];
		float Height;
	};

	CrowdSeparation::FPush PlainSeparation(const float* Pos, const std::vector<FNeighbour>& All, const std::vector<int32>& Indices, float Distance, float Weight)
	{
		CrowdSeparation::FPush Push{{0.f, 0.f, 0.f}, 0.f};
		for (const int32 Index : Indices)
		{
			float Diff[3];
			dtVsub(Diff, Pos, All[static_cast<size_t>(Index)].Pos);
			Diff[1] = 0;
			const float DistSqr = dtVlenSqr(Diff);
			if (DistSqr < 0.00001f || DistSqr > dtSqr(Distance)) continue;
			const float Dist = dtMathSqrtf(DistSqr);
			const float W = Weight * (1.f - dtSqr(Dist / Distance));
			dtVmad(Push.Disp, Push.Disp, Diff, W / Dist);
			Push.Weight += 1.f;
		}
		return Push;
	}

	CrowdSeparation::FPush LaneSeparation(const float* Pos, const std::vector<FNeighbour>& All, const std::vector<int32>& Indices, float Distance, float Weight)
	{
		return CrowdSeparation::Of(Pos, All.data()->Pos, sizeof(FNeighbour), Indices.data(), static_cast<int32>(Indices.size()), Distance, Weight);
	}

	// Bit for bit, so that a zero's sign and a value that is no number count too.
	void ExpectSamePush(const CrowdSeparation::FPush& Expected, const CrowdSeparation::FPush& Actual, const char* What)
	{
		EXPECT_EQ(0, std::memcmp(Expected.Disp, Actual.Disp, sizeof(Expected.Disp)))
			<< What << ": expected " << Expected.Disp[0] << " " << Expected.Disp[1] << " " << Expected.Disp[2] << ", got " << Actual.Disp[0] << " "
			<< Actual.Disp[1] << " " << Actual.Disp[2];
		EXPECT_EQ(Expected.Weight, Actual.Weight) << What;
	}
}

// Neighbours at the edges of what pushes: on top of the agent, just off
// the nearest that pushes, at the separation distance and just beyond, above and below it, and lists that
// end inside a group of four or run past one.
TEST(CrowdSeparationTest, EdgesOfThePushMatchOneAtATime)
{
	const float OnTop = std::sqrt(0.00001f);
	const float Range = 150.f;
	struct FCase
	{
		const char* Name;
		// Each neighbour's offset from the agent.
		std::vector<std::array<float, 3>> Offsets;
		int32 Pushing;
	};
	const FCase Cases[] = {
		{"none", {}, 0},
		{"on top", {{0.f, 0.f, 0.f}}, 0},
		{"straight above", {{0.f, 80.f, 0.f}}, 0},
		{"just within the nearest", {{OnTop * 0.999f, 0.f, 0.f}}, 0},
		{"just off the nearest", {{OnTop * 1.001f, 0.f, 0.f}}, 1},
		{"at the distance", {{Range, 0.f, 0.f}, {0.f, 0.f, -Range}}, 2},
		{"just beyond", {{Range * 1.0001f, 0.f, 0.f}, {0.f, 0.f, Range * 1.0001f}}, 0},
		{"heights apart", {{30.f, -200.f, 40.f}, {-30.f, 500.f, 40.f}, {12.f, 0.f, -7.f}}, 3},
		{"a group and one", {{10.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {-3.f, 0.f, 9.f}, {200.f, 0.f, 0.f}, {1.f, 0.f, 1.f}}, 3},
		{"one neighbour nine times", {{5.f, 0.f, 5.f}, {5.f, 0.f, 5.f}, {5.f, 0.f, 5.f}, {5.f, 0.f, 5.f}, {5.f, 0.f, 5.f}, {5.f, 0.f, 5.f}, {5.f, 0.f, 5.f}, {5.f, 0.f, 5.f}, {5.f, 0.f, 5.f}}, 9},
	};
	const float Pos[3] = {0.5f, 17.f, -0.25f};
	for (const FCase& Case : Cases)
	{
		std::vector<FNeighbour> All;
		std::vector<int32> Indices;
		for (const std::array<float, 3>& Offset : Case.Offsets)
		{
			Indices.push_back(static_cast<int32>(All.size()));
			All.push_back({{Pos[0] + Offset[0], Pos[1] + Offset[1], Pos[2] + Offset[2]}, 180.f});
		}
		// The list may be empty: the lanes read no neighbour then.
		All.push_back({{0.f, 0.f, 0.f}, 0.f});
		const CrowdSeparation::FPush Expected = PlainSeparation(Pos, All, Indices, Range, 2.f);
		ExpectSamePush(Expected, LaneSeparation(Pos, All, Indices, Range, 2.f), Case.Name);
		EXPECT_EQ(static_cast<float>(Case.Pushing), Expected.Weight) << Case.Name;
	}
	// An agent whose place is no number is pushed by every neighbour (no comparison of its distances
	// holds), and only by them: the lanes past the last one read no neighbour.
	const float Lost[3] = {std::nanf(""), 0.f, 0.f};
	const std::vector<FNeighbour> Two = {{{1.f, 0.f, 1.f}, 180.f}, {{2.f, 0.f, 2.f}, 180.f}};
	const CrowdSeparation::FPush LostPush = LaneSeparation(Lost, Two, {0, 1}, Range, 2.f);
	ExpectSamePush(PlainSeparation(Lost, Two, {0, 1}, Range, 2.f), LostPush, "no number");
	EXPECT_EQ(2.f, LostPush.Weight);
}

// Crowds of random agents, each looking at up to nine of them (any of them, itself too, some more than
// once) at every scale from a tight block to a sparse field, some standing on top of one another and some
// at the very edge of the separation distance.
TEST(CrowdSeparationTest, RandomNeighbourhoodsMatchOneAtATime)
{
	FRandomStream Random(20261221);
	for (int32 Trial = 0; Trial < 4000; ++Trial)
	{
		const float Range = Random.FRandRange(1.f, 400.f);
		const float Spread = Range * Random.FRandRange(0.1f, 3.f);
		std::vector<FNeighbour> All(static_cast<size_t>(Random.RandRange(1, 40)));
		for (FNeighbour& Other : All)
			Other = {{Random.FRandRange(-Spread, Spread) + 5000.f, Random.FRandRange(-50.f, 50.f), Random.FRandRange(-Spread, Spread) - 3000.f}, 180.f};
		// Now and then two stand on one spot, or exactly a separation distance apart along one axis.
		if (All.size() > 1 && Random.RandRange(0, 3) == 0) std::memcpy(All[1].Pos, All[0].Pos, sizeof(All[0].Pos));
		if (All.size() > 2 && Random.RandRange(0, 3) == 0)
		{
			std::memcpy(All[2].Pos, All[0].Pos, sizeof(All[0].Pos));
			All[2].Pos[0] += Range;
		}
		std::vector<int32> Indices(static_cast<size_t>(Random.RandRange(0, 9)));
		for (int32& Index : Indices) Index = Random.RandRange(0, static_cast<int32>(All.size()) - 1);
		const float* Pos = All[0].Pos;
		const float Weight = Random.FRandRange(0.1f, 4.f);
		ExpectSamePush(PlainSeparation(Pos, All, Indices, Range, Weight), LaneSeparation(Pos, All, Indices, Range, Weight), "random");
		if (HasFailure()) break;
	}
}
