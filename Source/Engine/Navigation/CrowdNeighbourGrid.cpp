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
	int32 Count = 0;
	VisitItems(MinX, MinY, MaxX, MaxY, MaxHits, [&](int32 Id, uint64 Order) { OutHits[Count++] = {Order, Id}; });
	return Count;
}
