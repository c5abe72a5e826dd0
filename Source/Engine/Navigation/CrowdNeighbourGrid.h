#pragma once
// The crowd agents' footprints on a grid of square cells, built once per crowd step and asked by every
// agent which footprints touch the box around it.
//
// An answer is what a walk over the box's cells row by row would meet (within a cell the footprint added
// last first, each footprint once, at the cell of the box it first covers), cut to the first MaxHits in
// that order. The walk is never made: each hit carries its place in it (Order), so the caller can break
// ties between equally near agents by it, and only an answer longer than MaxHits is ordered at all.
#include "Engine/Core/CoreTypes.h"

#include <algorithm>

class FCrowdNeighbourGrid
{
public:
	struct FHit
	{
		// The hit's place in the row-by-row walk of the box: smaller comes first.
		uint64 Order;
		int32 Id;
	};

	explicit FCrowdNeighbourGrid(float CellSize);

	void Clear();
	// Ids must not be negative.
	void AddItem(int32 Id, float MinX, float MinY, float MaxX, float MaxY);
	// Writes at most MaxHits hits, in no particular order, and returns how many.
	int32 QueryItems(float MinX, float MinY, float MaxX, float MaxY, FHit* OutHits, int32 MaxHits);
	// Hands QueryItems' answer to Visit(Id, Order), one hit at a time in no particular order, without
	// gathering it, when the walk meets no more than MaxHits footprints before it may stop. Returns
	// false, having stopped part way, when it meets more: only QueryItems knows which are the first.
	template <typename FVisit>
	bool VisitItems(float MinX, float MinY, float MaxX, float MaxY, int32 MaxHits, FVisit&& Visit);

private:
	struct FItem
	{
		int32 Id, MinX, MinY, MaxX, MaxY;
	};

	int32 Cell(float Coordinate) const;
	void Sort();
	// The walk both answers share: Visit(const FItem&, Order) for each footprint touching the cell box,
	// stopping when it returns false, or before a row past the box's first once MaxHits were met.
	template <typename FVisit>
	void Walk(int32 QMinX, int32 QMinY, int32 QMaxX, int32 QMaxY, int32 MaxHits, FVisit&& Visit);

	float InvCellSize;
	// Sorted by first row, then first column, once per step, on the first query.
	TArray<FItem> Items;
	TArray<FHit> Found;
	// Where each row's footprints begin in the sorted list.
	TArray<int32> RowStarts;
	int32 FirstRow = 0;
	int32 MaxSpanX = 1;
	int32 MaxSpanY = 1;
	bool bSorted = true;
};

template <typename FVisit>
void FCrowdNeighbourGrid::Walk(int32 QMinX, int32 QMinY, int32 QMaxX, int32 QMaxY, int32 MaxHits, FVisit&& Visit)
{
	if (!bSorted) Sort();
	const uint64 Width = static_cast<uint64>(static_cast<int64>(QMaxX) - QMinX + 1);
	int32 Met = 0;
	// Footprints reaching into the box start at most a span short of it, row by row.
	const int32 LastRow = FirstRow + static_cast<int32>(RowStarts.size()) - 2;
	for (int32 Row = std::max(QMinY - MaxSpanY + 1, FirstRow); Row <= std::min(QMaxY, LastRow); ++Row)
	{
		// Rows up to the box's first fold into its first row of cells; past it, each row comes wholly
		// after the ones before, so once enough are found the rest cannot be among the first.
		if (Row > QMinY && Met >= MaxHits) return;
		const FItem* RowBegin = Items.data() + RowStarts[static_cast<size_t>(Row - FirstRow)];
		const FItem* RowEnd = Items.data() + RowStarts[static_cast<size_t>(Row - FirstRow) + 1];
		const FItem* It = std::lower_bound(RowBegin, RowEnd, QMinX - MaxSpanX + 1, [](const FItem& Item, int32 X) { return Item.MinX < X; });
		// The first cell of the box, row by row, that a footprint covers; in a cell the newest first. All
		// footprints of the row start on it.
		const uint64 RowCells = static_cast<uint64>(std::max(Row, QMinY) - QMinY) * Width;
		for (; It != RowEnd && It->MinX <= QMaxX; ++It)
		{
			if (It->MaxX < QMinX || It->MaxY < QMinY) continue;
			const uint64 CellIndex = RowCells + static_cast<uint64>(std::max(It->MinX, QMinX) - QMinX);
			++Met;
			if (!Visit(*It, (CellIndex << 32) | static_cast<uint64>(0x7FFFFFFF - It->Id))) return;
		}
	}
}

template <typename FVisit>
bool FCrowdNeighbourGrid::VisitItems(float MinX, float MinY, float MaxX, float MaxY, int32 MaxHits, FVisit&& Visit)
{
	const int32 QMinX = Cell(MinX), QMinY = Cell(MinY), QMaxX = Cell(MaxX), QMaxY = Cell(MaxY);
	if (QMaxX < QMinX || QMaxY < QMinY || MaxHits <= 0) return true;
	int32 Met = 0;
	bool bAll = true;
	Walk(QMinX, QMinY, QMaxX, QMaxY, MaxHits, [&](const FItem& Item, uint64 Order) {
		if (++Met > MaxHits) return bAll = false;
		Visit(Item.Id, Order);
		return true;
	});
	return bAll;
}
