#include "Engine/Navigation/CrowdNeighbourGrid.h"

#include <algorithm>
#include <cmath>

FCrowdNeighbourGrid::FCrowdNeighbourGrid(float CellSize) : InvCellSize(1.f / CellSize) {}

int32 FCrowdNeighbourGrid::Cell(float Coordinate) const
{
	return static_cast<int32>(std::floor(Coordinate * InvCellSize));
}

void FCrowdNeighbourGrid::Clear()
{
	Items.clear();
	// An empty grid answers nothing, not the rows of the last step.
	RowStarts.clear();
	FirstRow = 0;
	bSorted = true;
	MaxSpanX = 1;
	MaxSpanY = 1;
}

void FCrowdNeighbourGrid::AddItem(int32 Id, float MinX, float MinY, float MaxX, float MaxY)
{
	FItem Item;
	Item.Id = Id;
	Item.MinX = Cell(MinX);
	Item.MinY = Cell(MinY);
	Item.MaxX = Cell(MaxX);
	Item.MaxY = Cell(MaxY);
	if (Item.MaxX < Item.MinX || Item.MaxY < Item.MinY) return;
	MaxSpanX = std::max(MaxSpanX, Item.MaxX - Item.MinX + 1);
	MaxSpanY = std::max(MaxSpanY, Item.MaxY - Item.MinY + 1);
	Items.push_back(Item);
	bSorted = false;
}

void FCrowdNeighbourGrid::Sort()
{
	std::sort(Items.begin(), Items.end(), [](const FItem& A, const FItem& B) {
		if (A.MinY != B.MinY) return A.MinY < B.MinY;
		return A.MinX != B.MinX ? A.MinX < B.MinX : A.Id < B.Id;
	});
	FirstRow = Items.empty() ? 0 : Items.front().MinY;
	const int32 Rows = Items.empty() ? 0 : Items.back().MinY - FirstRow + 1;
	RowStarts.assign(static_cast<size_t>(Rows) + 1, 0);
	for (const FItem& Item : Items) ++RowStarts[static_cast<size_t>(Item.MinY - FirstRow) + 1];
	for (int32 Row = 0; Row < Rows; ++Row) RowStarts[static_cast<size_t>(Row) + 1] += RowStarts[static_cast<size_t>(Row)];
	bSorted = true;
}

int32 FCrowdNeighbourGrid::QueryItems(float MinX, float MinY, float MaxX, float MaxY, FHit* OutHits, int32 MaxHits)
{
	if (!bSorted) Sort();
	const int32 QMinX = Cell(MinX), QMinY = Cell(MinY), QMaxX = Cell(MaxX), QMaxY = Cell(MaxY);
	if (QMaxX < QMinX || QMaxY < QMinY || MaxHits <= 0) return 0;
	const uint64 Width = static_cast<uint64>(static_cast<int64>(QMaxX) - QMinX + 1);
	Found.clear();
	// Footprints reaching into the box start at most a span short of it, row by row.
	const int32 LastRow = FirstRow + static_cast<int32>(RowStarts.size()) - 2;
	for (int32 Row = std::max(QMinY - MaxSpanY + 1, FirstRow); Row <= std::min(QMaxY, LastRow); ++Row)
	{
		// Rows up to the box's first fold into its first row of cells; past it, each row comes wholly
		// after the ones before, so once enough are found the rest cannot be among the first.
		if (Row > QMinY && static_cast<int32>(Found.size()) >= MaxHits) break;
		const auto RowEnd = Items.begin() + RowStarts[static_cast<size_t>(Row - FirstRow) + 1];
		auto It = std::lower_bound(Items.begin() + RowStarts[static_cast<size_t>(Row - FirstRow)], RowEnd, QMinX - MaxSpanX + 1,
			[](const FItem& Item, int32 X) { return Item.MinX < X; });
		for (; It != RowEnd && It->MinX <= QMaxX; ++It)
		{
			if (It->MaxX < QMinX || It->MaxY < QMinY) continue;
			// The first cell of the box, row by row, that the footprint covers; in a cell the newest first.
			const uint64 CellIndex = static_cast<uint64>(std::max(It->MinY, QMinY) - QMinY) * Width + static_cast<uint64>(std::max(It->MinX, QMinX) - QMinX);
			Found.push_back({(CellIndex << 32) | static_cast<uint64>(0x7FFFFFFF - It->Id), It->Id});
		}
	}
	auto ByOrder = [](const FHit& A, const FHit& B) { return A.Order < B.Order; };
	if (static_cast<int32>(Found.size()) > MaxHits) std::nth_element(Found.begin(), Found.begin() + MaxHits, Found.end(), ByOrder);
	const int32 Count = std::min<int32>(static_cast<int32>(Found.size()), MaxHits);
	std::copy_n(Found.begin(), Count, OutHits);
	return Count;
}
