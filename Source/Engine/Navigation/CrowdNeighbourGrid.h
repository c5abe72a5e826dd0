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
	// Hands the same answer to Visit(Id, Order), one hit at a time in no particular order, without
	// writing it out.
	template <typename FVisit>
	void VisitItems(float MinX, float MinY, float MaxX, float MaxY, int32 MaxHits, FVisit&& Visit);

private:
	struct FItem
	{
		int32 Id, MinX, MinY, MaxX, MaxY;
	};

	int32 Cell(float Coordinate) const;
	void Sort();
	struct FSpan
	{
		const FItem* Begin;
		const FItem* End;
		// The box's last column: the span ends before the first footprint that starts past it.
		int32 QMaxX;
		// The row's first cell of the box, counted row by row.
		uint64 RowCells;
	};

	static bool ByOrder(const FHit& A, const FHit& B) { return A.Order < B.Order; }
	// The footprints of a row that may reach into the box: they start at most a span short of it.
	FSpan SpanOf(int32 Row, int32 QMinX, int32 QMinY, int32 QMaxX, uint64 Width) const;
	// Hands the hits of the rows over to Visit (all of them, or the first of them that fit), counting
	// them in Met; false once MaxHits were met.
	template <typename FVisit>
	bool VisitSpans(FSpan* RowSpans, size_t NumSpans, int32 QMinX, int32 QMinY, int32 MaxHits, int32& Met, FVisit& Visit);

	float InvCellSize;
	// Sorted by first row, then first column, once per step, on the first query.
	TArray<FItem> Items;
	TArray<FHit> Found;
	// The rows up to a query box's first, which fold into its first row of cells.
	TArray<FSpan> Spans;
	// Where each row's footprints begin in the sorted list.
	TArray<int32> RowStarts;
	int32 FirstRow = 0;
	int32 MaxSpanX = 1;
	int32 MaxSpanY = 1;
	bool bSorted = true;
};

template <typename FVisit>
void FCrowdNeighbourGrid::VisitItems(float MinX, float MinY, float MaxX, float MaxY, int32 MaxHits, FVisit&& Visit)
{
	if (!bSorted) Sort();
	const int32 QMinX = Cell(MinX), QMinY = Cell(MinY), QMaxX = Cell(MaxX), QMaxY = Cell(MaxY);
	if (QMaxX < QMinX || QMaxY < QMinY || MaxHits <= 0) return;
	const uint64 Width = static_cast<uint64>(static_cast<int64>(QMaxX) - QMinX + 1);
	// The rows up to the box's first fold into its first row of cells; past it, each row comes wholly
	// after the ones before. So the answer is every hit of the first rows and of each row after them,
	// up to the row that does not fit whole, which alone is cut to its first ones. Rows that surely fit
	// (no more footprints in their span than room is left) are handed over as they are walked.
	const int32 FromRow = std::max(QMinY - MaxSpanY + 1, FirstRow);
	const int32 LastRow = std::min(QMaxY, FirstRow + static_cast<int32>(RowStarts.size()) - 2);
	int32 Met = 0;
	Spans.clear();
	for (int32 Row = FromRow; Row <= std::min(QMinY, LastRow); ++Row) Spans.push_back(SpanOf(Row, QMinX, QMinY, QMaxX, Width));
	if (!Spans.empty() && !VisitSpans(Spans.data(), Spans.size(), QMinX, QMinY, MaxHits, Met, Visit)) return;
	for (int32 Row = std::max(FromRow, QMinY + 1); Row <= LastRow; ++Row)
	{
		FSpan Span = SpanOf(Row, QMinX, QMinY, QMaxX, Width);
		if (!VisitSpans(&Span, 1, QMinX, QMinY, MaxHits, Met, Visit)) return;
	}
}

inline FCrowdNeighbourGrid::FSpan FCrowdNeighbourGrid::SpanOf(int32 Row, int32 QMinX, int32 QMinY, int32 QMaxX, uint64 Width) const
{
	const FItem* RowBegin = Items.data() + RowStarts[static_cast<size_t>(Row - FirstRow)];
	const FItem* RowEnd = Items.data() + RowStarts[static_cast<size_t>(Row - FirstRow) + 1];
	FSpan Span;
	Span.Begin = std::lower_bound(RowBegin, RowEnd, QMinX - MaxSpanX + 1, [](const FItem& Item, int32 X) { return Item.MinX < X; });
	// The rest of the row, cut to where it leaves the box only when that decides whether it fits.
	Span.End = RowEnd;
	Span.QMaxX = QMaxX;
	// All footprints of the row start on it.
	Span.RowCells = static_cast<uint64>(std::max(Row, QMinY) - QMinY) * Width;
	return Span;
}

template <typename FVisit>
__attribute__((always_inline)) inline bool FCrowdNeighbourGrid::VisitSpans(
	FSpan* RowSpans, size_t NumSpans, int32 QMinX, int32 QMinY, int32 MaxHits, int32& Met, FVisit& Visit)
{
	const size_t Room = static_cast<size_t>(MaxHits - Met);
	size_t Bound = 0;
	for (size_t i = 0; i < NumSpans; ++i) Bound += static_cast<size_t>(RowSpans[i].End - RowSpans[i].Begin);
	bool bFits = Bound <= Room;
	if (!bFits)
	{
		for (size_t i = 0; i < NumSpans; ++i)
		{
			const FItem* End = RowSpans[i].Begin;
			while (End != RowSpans[i].End && End->MinX <= RowSpans[i].QMaxX) ++End;
			Bound -= static_cast<size_t>(RowSpans[i].End - End);
			RowSpans[i].End = End;
		}
		bFits = Bound <= Room;
	}
	Found.clear();
	for (size_t i = 0; i < NumSpans; ++i)
		for (const FItem* It = RowSpans[i].Begin; It != RowSpans[i].End && It->MinX <= RowSpans[i].QMaxX; ++It)
		{
			if (It->MaxX < QMinX || It->MaxY < QMinY) continue;
			// The first cell of the box, row by row, that the footprint covers; in a cell the newest first.
			const uint64 CellIndex = RowSpans[i].RowCells + static_cast<uint64>(std::max(It->MinX, QMinX) - QMinX);
			const uint64 Order = (CellIndex << 32) | static_cast<uint64>(0x7FFFFFFF - It->Id);
			if (bFits)
			{
				Visit(It->Id, Order);
				++Met;
			}
			else
				Found.push_back({Order, It->Id});
		}
	if (!bFits)
	{
		if (Found.size() > Room)
		{
			std::nth_element(Found.begin(), Found.begin() + static_cast<std::ptrdiff_t>(Room), Found.end(), ByOrder);
			Found.resize(Room);
		}
		for (const FHit& Hit : Found) Visit(Hit.Id, Hit.Order);
		Met += static_cast<int32>(Found.size());
	}
	return Met < MaxHits;
}
