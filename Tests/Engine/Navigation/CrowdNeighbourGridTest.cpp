// The crowd's neighbour grid against the walk it stands in for: every cell of the box row by row, in a
// cell the footprint added last first, each footprint once, cut to the first MaxHits.
#include "Engine/Navigation/CrowdNeighbourGrid.h"

#include "Engine/Core/RandomStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <latch>
#include <set>
#include <thread>

namespace
{
	constexpr float CellSize = 100.f;

	struct FFootprint
	{
		float MinX, MinY, MaxX, MaxY;
	};

	int32 CellOf(float Coordinate, float CellSize)
	{
		const float Scaled = Coordinate * (1.f / CellSize);
		// A footprint that is no number lies in the grid's first cell.
		return std::isnan(Scaled) ? INT32_MIN : static_cast<int32>(std::floor(Scaled));
	}

	// The ids a cell-by-cell walk of Query meets, in the order it meets them.
	TArray<int32> WalkCells(const TArray<FFootprint>& Items, const FFootprint& Query, float CellSize, int32 MaxHits)
	{
		TArray<int32> Result;
		std::set<int32> Seen;
		for (int32 Y = CellOf(Query.MinY, CellSize); Y <= CellOf(Query.MaxY, CellSize); ++Y)
			for (int32 X = CellOf(Query.MinX, CellSize); X <= CellOf(Query.MaxX, CellSize); ++X)
				for (int32 Id = static_cast<int32>(Items.size()) - 1; Id >= 0; --Id)
				{
					const FFootprint& Item = Items[static_cast<size_t>(Id)];
					const bool bCovers = CellOf(Item.MinX, CellSize) <= X && X <= CellOf(Item.MaxX, CellSize) && CellOf(Item.MinY, CellSize) <= Y &&
						Y <= CellOf(Item.MaxY, CellSize);
					if (!bCovers || !Seen.insert(Id).second) continue;
					if (static_cast<int32>(Result.size()) < MaxHits) Result.push_back(Id);
				}
		return Result;
	}

	struct FCentre
	{
		float X, Y;
	};

	// A grid of random square footprints: crowded (many in a small field, so answers are cut) or sparse,
	// from much smaller than a cell to several cells wide, or all of one size as a crowd's agents are
	// (then the nearest often stand closer than a footprint's half-width), on both sides of zero; some stacked on one
	// spot, and in some grids one centre that is no number, or centres given away from their footprints
	// (so that no row's centres can be told from where its footprints start). Some grids are given their
	// footprints from the last id down, which the grid sorts for itself.
	struct FField
	{
		float Extent;
		TArray<FFootprint> Footprints;
		TArray<FCentre> Centres;
	};

	FField FillField(FRandomStream& Random, FCrowdNeighbourGrid& Grid, bool bOddCentres)
	{
		FField Field{Random.RandBool(0.5f) ? 600.f : 4000.f, {}, {}};
		const float MaxRadius = Random.RandBool(0.3f) ? 260.f : 45.f;
		const float OneRadius = Random.RandBool(0.25f) ? Random.FRandRange(20.f, 130.f) : 0.f;
		const bool bStacked = bOddCentres && Random.RandBool(0.2f), bNaN = bOddCentres && Random.RandBool(0.05f);
		const bool bCentresAway = bOddCentres && Random.RandBool(0.2f);
		Grid.Clear();
		const int32 Count = Random.RandRange(0, 200);
		const bool bIdsFalling = Random.RandBool(0.25f);
		for (int32 Id = 0; Id < Count; ++Id)
		{
			FCentre C{Random.FRandRange(-Field.Extent, Field.Extent), Random.FRandRange(-Field.Extent, Field.Extent)};
			if (bStacked && Id > 0 && Random.RandBool(0.3f)) C = Field.Centres[static_cast<size_t>(Random.RandRange(0, Id - 1))];
			if (bNaN && Id == Count / 2) C.X = std::nanf("");
			const float R = OneRadius > 0.f ? OneRadius : Random.FRandRange(1.f, MaxRadius);
			Field.Footprints.push_back({C.X - R, C.Y - R, C.X + R, C.Y + R});
			if (bCentresAway && Random.RandBool(0.3f)) C = {C.X + Random.FRandRange(-400.f, 400.f), C.Y + Random.FRandRange(-400.f, 400.f)};
			Field.Centres.push_back(C);
		}
		for (int32 Step = 0; Step < Count; ++Step)
		{
			const int32 Id = bIdsFalling ? Count - 1 - Step : Step;
			const FFootprint& Footprint = Field.Footprints[static_cast<size_t>(Id)];
			const FCentre& C = Field.Centres[static_cast<size_t>(Id)];
			Grid.AddItem(Id, Footprint.MinX, Footprint.MinY, Footprint.MaxX, Footprint.MaxY, C.X, C.Y);
		}
		return Field;
	}

	// The grid's answer in walk order.
	TArray<FCrowdNeighbourGrid::FHit> Answer(FCrowdNeighbourGrid& Grid, const FFootprint& Query, int32 MaxHits)
	{
		TArray<FCrowdNeighbourGrid::FHit> Hits(static_cast<size_t>(MaxHits));
		Hits.resize(static_cast<size_t>(Grid.QueryItems(Query.MinX, Query.MinY, Query.MaxX, Query.MaxY, Hits.data(), MaxHits)));
		std::sort(Hits.begin(), Hits.end(), [](const auto& A, const auto& B) { return A.Order < B.Order; });
		return Hits;
	}

	// A hit of the model: of two as near, the one the walk meets first comes first.
	struct FModelNear
	{
		float DistSqr;
		int32 Id;
		uint64 Order;
		bool operator<(const FModelNear& Other) const { return DistSqr < Other.DistSqr || (DistSqr == Other.DistSqr && Order < Other.Order); }
	};

	template <typename FNearOf>
	TArray<int32> IdsOf(const TArray<FNearOf>& Nearest)
	{
		TArray<int32> Ids;
		for (const FNearOf& Near : Nearest) Ids.push_back(Near.Id);
		return Ids;
	}

	// The model of FindNearest: every hit of the answer weighed in walk order, kept sorted as it comes; a
	// point that is no number has none.
	template <typename FAccept>
	TArray<FModelNear> NearestOfTheAnswer(
		FCrowdNeighbourGrid& Grid, const TArray<FCentre>& Centres, const FCentre& Q, float Range, int32 MaxHits, int32 MaxNear, const FAccept& Accept)
	{
		TArray<FModelNear> Expected;
		const bool bQueryFinite = std::isfinite(Q.X) && std::isfinite(Q.Y);
		for (const FCrowdNeighbourGrid::FHit& Hit : Answer(Grid, {Q.X - Range, Q.Y - Range, Q.X + Range, Q.Y + Range}, bQueryFinite ? MaxHits : 0))
		{
			const FCentre& C = Centres[static_cast<size_t>(Hit.Id)];
			const float Dx = C.X - Q.X, Dy = C.Y - Q.Y;
			const FModelNear Candidate{Dx * Dx + Dy * Dy, Hit.Id, Hit.Order};
			if (Candidate.DistSqr > Range * Range || !Accept(Hit.Id)) continue;
			if (static_cast<int32>(Expected.size()) == MaxNear)
			{
				if (!(Candidate < Expected.back())) continue;
				Expected.pop_back();
			}
			size_t Slot = Expected.size();
			while (Slot > 0 && Candidate < Expected[Slot - 1]) --Slot;
			Expected.insert(Expected.begin() + static_cast<std::ptrdiff_t>(Slot), Candidate);
		}
		return Expected;
	}

	template <typename FAccept>
	TArray<int32> FindNearestIds(FCrowdNeighbourGrid& Grid, const FCentre& Q, float Range, int32 MaxHits, int32 MaxNear, const FAccept& Accept,
		float Guess = std::numeric_limits<float>::infinity())
	{
		TArray<FCrowdNeighbourGrid::FNear> Nearest(static_cast<size_t>(MaxNear));
		Nearest.resize(static_cast<size_t>(Grid.FindNearest(Q.X, Q.Y, Range, MaxHits, Nearest.data(), MaxNear, Accept, Guess)));
		return IdsOf(Nearest);
	}
}

TEST(CrowdNeighbourGrid, AnswersAsTheCellWalkInItsOrder)
{
	FRandomStream Random(1807);
	FCrowdNeighbourGrid Grid(CellSize);
	for (int32 Round = 0; Round < 300; ++Round)
	{
		const FField Field = FillField(Random, Grid, false);
		for (int32 QueryIndex = 0; QueryIndex < 8; ++QueryIndex)
		{
			const float X = Random.FRandRange(-Field.Extent, Field.Extent), Y = Random.FRandRange(-Field.Extent, Field.Extent);
			const float Range = Random.FRandRange(50.f, 900.f);
			const FFootprint Query{X - Range, Y - Range, X + Range, Y + Range};
			const int32 MaxHits = Random.RandBool(0.5f) ? 64 : Random.RandRange(1, 12);
			TArray<int32> Ids;
			for (const FCrowdNeighbourGrid::FHit& Hit : Answer(Grid, Query, MaxHits)) Ids.push_back(Hit.Id);
			ASSERT_EQ(Ids, WalkCells(Field.Footprints, Query, CellSize, MaxHits)) << "round " << Round << ", query " << QueryIndex;
		}
	}
}

TEST(CrowdNeighbourGrid, NearestAreThoseOfWeighingTheWholeAnswerInWalkOrder)
{
	FRandomStream Random(4409);
	FCrowdNeighbourGrid Grid(CellSize);
	for (int32 Round = 0; Round < 400; ++Round)
	{
		// Agents stacked on one spot tie on distance; a centre that is no number leaves distances unordered.
		const FField Field = FillField(Random, Grid, true);
		const int32 Count = static_cast<int32>(Field.Centres.size());
		for (int32 QueryIndex = 0; QueryIndex < 8; ++QueryIndex)
		{
			const FCentre Q = Random.RandBool(0.3f) && Count > 0
				? Field.Centres[static_cast<size_t>(Random.RandRange(0, Count - 1))]
				: FCentre{Random.FRandRange(-Field.Extent, Field.Extent), Random.FRandRange(-Field.Extent, Field.Extent)};
			const float Range = Random.FRandRange(50.f, 900.f);
			const int32 MaxHits = Random.RandBool(0.5f) ? 64 : Random.RandRange(1, 12);
			const int32 MaxNear = Random.RandRange(1, 8);
			const int32 Refused = Random.RandRange(2, 7);
			auto Accept = [&](int32 Id) { return Id % Refused != 0; };

			const TArray<FModelNear> Expected = NearestOfTheAnswer(Grid, Field.Centres, Q, Range, MaxHits, MaxNear, Accept);

			// A guess of how far the nearest lie changes nothing, whether it is right, too near (the search
			// goes on beyond it), too far or no number.
			const float Farthest = Expected.empty() ? Range * Range : Expected.back().DistSqr;
			const float Guesses[] = {std::numeric_limits<float>::infinity(), Farthest, Farthest * Random.FRandRange(0.f, 1.f),
				Farthest * Random.FRandRange(1.f, 3.f), -1.f, std::nanf("")};
			for (const float Guess : Guesses)
				ASSERT_EQ(FindNearestIds(Grid, Q, Range, MaxHits, MaxNear, Accept, Guess), IdsOf(Expected))
					<< "round " << Round << ", query " << QueryIndex << ", guess " << Guess;
		}
	}
}

TEST(CrowdNeighbourGrid, NearestCloserThanAHalfWidthAreCutAsTheWalk)
{
	// Footprints wider than the search: every centre near enough lies in a footprint starting above the
	// box's first row, which the walk meets together with that row's own. Here it meets the newer
	// footprint first, starting in that row with its centre out of range, and the answer of one hit holds
	// only it: nothing is near, however close the guess puts the nearest.
	FCrowdNeighbourGrid Grid(CellSize);
	const TArray<FCentre> Centres = {{1000.f, 240.f}, {960.f, 310.f}};
	for (size_t Id = 0; Id < Centres.size(); ++Id)
	{
		const FCentre& C = Centres[Id];
		Grid.AddItem(static_cast<int32>(Id), C.X - 100.f, C.Y - 100.f, C.X + 100.f, C.Y + 100.f, C.X, C.Y);
	}
	const FCentre Q{1000.f, 250.f};
	auto Accept = [](int32) { return true; };
	ASSERT_TRUE(NearestOfTheAnswer(Grid, Centres, Q, 40.f, 1, 1, Accept).empty());
	for (const float Guess : {std::numeric_limits<float>::infinity(), 1600.f, 200.f, 1.f})
		EXPECT_TRUE(FindNearestIds(Grid, Q, 40.f, 1, 1, Accept, Guess).empty()) << "guess " << Guess;
}

TEST(CrowdNeighbourGrid, RowsFarApartAreAnsweredAsTheWalk)
{
	// Rows so far apart that tables of rows would outgrow the footprints (or the integers): the grid then
	// answers from every footprint, as the walk would, beside a crowd and far from it.
	struct Case
	{
		const char* Label;
		TArray<FCentre> Far;
	};
	const Case Cases[] = {
		{"rows farther apart than the integers count", {{0.f, -1.5e11f}, {300.f, 1.5e11f}, {-200.f, 1.4e11f}}},
		{"a crowd with footprints far below it", {{0.f, 5e8f}, {40.f, 5e8f + 30.f}}},
	};
	FRandomStream Random(5150);
	auto Accept = [](int32 Id) { return Id % 3 != 0; };
	for (const Case& c : Cases)
	{
		SCOPED_TRACE(c.Label);
		FCrowdNeighbourGrid Grid(CellSize);
		TArray<FFootprint> Footprints;
		TArray<FCentre> Centres;
		auto Add = [&](const FCentre& C, float R) {
			Grid.AddItem(static_cast<int32>(Centres.size()), C.X - R, C.Y - R, C.X + R, C.Y + R, C.X, C.Y);
			Footprints.push_back({C.X - R, C.Y - R, C.X + R, C.Y + R});
			Centres.push_back(C);
		};
		for (int32 Id = 0; Id < 150; ++Id) Add({Random.FRandRange(-600.f, 600.f), Random.FRandRange(-600.f, 600.f)}, Random.FRandRange(1.f, 45.f));
		for (const FCentre& C : c.Far) Add(C, 40.f);
		for (const FCentre& Q : Centres)
			for (const float Range : {150.f, 900.f})
			{
				const FFootprint Box{Q.X - Range, Q.Y - Range, Q.X + Range, Q.Y + Range};
				TArray<int32> Ids;
				for (const FCrowdNeighbourGrid::FHit& Hit : Answer(Grid, Box, 64)) Ids.push_back(Hit.Id);
				ASSERT_EQ(Ids, WalkCells(Footprints, Box, CellSize, 64)) << "at " << Q.X << ", " << Q.Y << ", range " << Range;
				ASSERT_EQ(FindNearestIds(Grid, Q, Range, 64, 6, Accept), IdsOf(NearestOfTheAnswer(Grid, Centres, Q, Range, 64, 6, Accept)))
					<< "at " << Q.X << ", " << Q.Y << ", range " << Range;
			}
	}
}

TEST(CrowdNeighbourGrid, FootprintsWiderThanTheIntegersAreMetAlongAllTheirWidth)
{
	const float Huge = 1e30f, Infinite = std::numeric_limits<float>::infinity();
	struct Case
	{
		const char* Label;
		FFootprint Wide;
		float QueryX, QueryY;
	};
	const Case Cases[] = {
		{"beyond the integers on both sides", {-Huge, -10.f, Huge, 10.f}, -5e9f, 0.f},
		{"from end to end of the floats", {-Infinite, 90.f, Infinite, 110.f}, 6e9f, 100.f},
		{"from a coordinate that is none", {std::nanf(""), -10.f, Huge, 10.f}, 7e9f, 0.f},
		{"ending beyond the integers", {-500.f, -10.f, Huge, 10.f}, 2.5e11f, 0.f},
	};
	for (const Case& c : Cases)
	{
		SCOPED_TRACE(c.Label);
		FCrowdNeighbourGrid Grid(CellSize);
		Grid.AddItem(0, -10.f, -10.f, 10.f, 10.f, 0.f, 0.f);
		Grid.AddItem(1, c.Wide.MinX, c.Wide.MinY, c.Wide.MaxX, c.Wide.MaxY, 0.f, (c.Wide.MinY + c.Wide.MaxY) * 0.5f);
		Grid.AddItem(2, 30.f, 30.f, 50.f, 50.f, 40.f, 40.f);
		FCrowdNeighbourGrid::FHit Hits[4];
		const int32 Found = Grid.QueryItems(c.QueryX - 50.f, c.QueryY - 50.f, c.QueryX + 50.f, c.QueryY + 50.f, Hits, 4);
		ASSERT_EQ(Found, 1);
		EXPECT_EQ(Hits[0].Id, 1);
	}
}

TEST(CrowdNeighbourGrid, BoxCellsAreEachCoordinatesOwnFloorClampedToTheIntegers)
{
	// Four at a time, each lane as the one-coordinate floor: fractions on both sides of zero, the floats
	// around the ends of the integers, beyond them, and no number at all.
	const float Infinite = std::numeric_limits<float>::infinity();
	const float Edges[] = {0.f, -0.f, 0.5f, -0.5f, -1.f, -1.5f, 99.99f, -99.99f, 1e-45f, -1e-45f, 8388607.5f, -8388607.5f, 16777217.f,
		2147483520.f, 2147483648.f, -2147483648.f, -2147483904.f, 1e30f, -1e30f, Infinite, -Infinite, std::nanf("")};
	const float CellSizes[] = {1.f, 100.f, 0.25f, 3.f};
	FRandomStream Random(77);
	for (const float Size : CellSizes)
	{
		const FCrowdNeighbourGrid Grid(Size);
		auto Expected = [&](float Coordinate) { return FMath::FloorToIntClamped(Coordinate * (1.f / Size), INT32_MIN, INT32_MAX); };
		for (int32 Round = 0; Round < 400; ++Round)
		{
			float Box[4];
			for (float& Coordinate : Box)
				Coordinate = Random.RandBool(0.5f) ? Edges[Random.RandRange(0, static_cast<int32>(std::size(Edges)) - 1)] * (Random.RandBool(0.5f) ? Size : 1.f)
												   : Random.FRandRange(-1e4f, 1e4f);
			int32 Cells[4];
			Grid.CellsOf(Box[0], Box[1], Box[2], Box[3], Cells);
			for (int32 i = 0; i < 4; ++i) ASSERT_EQ(Cells[i], Expected(Box[i])) << "cell size " << Size << ", coordinate " << Box[i];
		}
	}
}

TEST(CrowdNeighbourGrid, ThreadsQueryingAtOnceGetTheAnswersOfOneQueryingAlone)
{
	// The first queries after the footprints were added race to sort them; crowded fields cut answers,
	// so the spans and hits a query gathers for itself are at stake too.
	FRandomStream Random(6211);
	FCrowdNeighbourGrid Alone(CellSize), Shared(CellSize);
	auto Accept = [](int32 Id) { return Id % 5 != 0; };
	for (int32 Round = 0; Round < 40; ++Round)
	{
		const int32 Seed = Random.RandRange(0, 1 << 30);
		FRandomStream FieldRandom(Seed), SharedFieldRandom(Seed);
		const FField Field = FillField(FieldRandom, Alone, false);
		FillField(SharedFieldRandom, Shared, false);
		TArray<FCentre> Queries;
		for (int32 QueryIndex = 0; QueryIndex < 64; ++QueryIndex)
			Queries.push_back({Random.FRandRange(-Field.Extent, Field.Extent), Random.FRandRange(-Field.Extent, Field.Extent)});
		auto AnswerAll = [&](FCrowdNeighbourGrid& Grid, size_t First, size_t Step) {
			TArray<TArray<int32>> Answers(Queries.size());
			for (size_t Index = First; Index < Queries.size(); Index += Step)
			{
				const FCentre& Q = Queries[Index];
				Answers[Index] = FindNearestIds(Grid, Q, 480.f, 64, 6, Accept, Index % 2 ? 40000.f : std::numeric_limits<float>::infinity());
				for (const FCrowdNeighbourGrid::FHit& Hit : Answer(Grid, {Q.X - 300.f, Q.Y - 300.f, Q.X + 300.f, Q.Y + 300.f}, 24)) Answers[Index].push_back(Hit.Id);
			}
			return Answers;
		};
		const TArray<TArray<int32>> Expected = AnswerAll(Alone, 0, 1);
		constexpr size_t NumThreads = 4;
		TArray<TArray<TArray<int32>>> Got(NumThreads);
		{
			// All at once, so that the first queries meet the grid unsorted together.
			std::latch Start(NumThreads);
			TArray<std::thread> Threads;
			for (size_t Thread = 0; Thread < NumThreads; ++Thread)
				Threads.emplace_back([&, Thread] {
					Start.arrive_and_wait();
					Got[Thread] = AnswerAll(Shared, Thread, NumThreads);
				});
			for (std::thread& Thread : Threads) Thread.join();
		}
		for (size_t Index = 0; Index < Queries.size(); ++Index)
			ASSERT_EQ(Got[Index % NumThreads][Index], Expected[Index]) << "round " << Round << ", query " << Index;
	}
}
