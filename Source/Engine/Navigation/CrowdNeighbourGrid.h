#pragma once
// The crowd agents' footprints on a grid of square cells, built once per crowd step and asked by every
// agent which footprints touch the box around it.
//
// An answer is what a walk over the box's cells row by row would meet (within a cell the footprint added
// last first, each footprint once, at the cell of the box it first covers), cut to the first MaxHits in
// that order. The walk is never made: each hit carries its place in it (Order), so the caller can break
// ties between equally near agents by it, and only an answer longer than MaxHits is ordered at all.
#include "Engine/Core/CoreTypes.h"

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

private:
	struct FItem
	{
		int32 Id, MinX, MinY, MaxX, MaxY;
	};

	int32 Cell(float Coordinate) const;
	void Sort();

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
