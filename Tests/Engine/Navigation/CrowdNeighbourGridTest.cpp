// The crowd's neighbour grid against the walk it stands in for: every cell of the box row by row, in a
// cell the footprint added last first, each footprint once, cut to the first MaxHits.
#include "Engine/Navigation/CrowdNeighbourGrid.h"

#include "Engine/Core/RandomStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
	struct FFootprint
	{
		float MinX, MinY, MaxX, MaxY;
	};

	int32 CellOf(float Coordinate, float CellSize)
	{
		return static_cast<int32>(std::floor(Coordinate * (1.f / CellSize)));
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
}

TEST(CrowdNeighbourGrid, AnswersAsTheCellWalkInItsOrder)
{
	constexpr float CellSize = 100.f;
	FRandomStream Random(1807);
	FCrowdNeighbourGrid Grid(CellSize);
	for (int32 Round = 0; Round < 300; ++Round)
	{
		// Crowded rounds (many footprints in a small field, so answers are cut) and sparse ones, with
		// footprints from much smaller than a cell to several cells wide, on both sides of zero.
		const float Field = Random.RandBool(0.5f) ? 600.f : 4000.f;
		const float MaxRadius = Random.RandBool(0.3f) ? 260.f : 45.f;
		TArray<FFootprint> Items;
		Grid.Clear();
		const int32 Count = Random.RandRange(0, 160);
		for (int32 Id = 0; Id < Count; ++Id)
		{
			const float X = Random.FRandRange(-Field, Field), Y = Random.FRandRange(-Field, Field);
			const float R = Random.FRandRange(1.f, MaxRadius);
			Items.push_back({X - R, Y - R, X + R, Y + R});
			Grid.AddItem(Id, X - R, Y - R, X + R, Y + R);
		}
		for (int32 QueryIndex = 0; QueryIndex < 8; ++QueryIndex)
		{
			const float X = Random.FRandRange(-Field, Field), Y = Random.FRandRange(-Field, Field);
			const float Range = Random.FRandRange(50.f, 900.f);
			const FFootprint Query{X - Range, Y - Range, X + Range, Y + Range};
			const int32 MaxHits = Random.RandBool(0.5f) ? 64 : Random.RandRange(1, 12);
			const TArray<int32> Expected = WalkCells(Items, Query, CellSize, MaxHits);

			TArray<FCrowdNeighbourGrid::FHit> Hits(static_cast<size_t>(MaxHits));
			const int32 Found = Grid.QueryItems(Query.MinX, Query.MinY, Query.MaxX, Query.MaxY, Hits.data(), MaxHits);
			Hits.resize(static_cast<size_t>(Found));
			std::sort(Hits.begin(), Hits.end(), [](const auto& A, const auto& B) { return A.Order < B.Order; });
			TArray<int32> Ids;
			for (const FCrowdNeighbourGrid::FHit& Hit : Hits) Ids.push_back(Hit.Id);
			ASSERT_EQ(Ids, Expected) << "round " << Round << ", query " << QueryIndex;
		}
	}
}
