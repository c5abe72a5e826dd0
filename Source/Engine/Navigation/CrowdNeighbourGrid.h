#pragma once
// The crowd agents' footprints on a grid of square cells, built once per crowd step and asked by every
// agent which footprints touch the box around it.
//
// An answer is what a walk over the box's cells row by row would meet (within a cell the footprint added
// last first, each footprint once, at the cell of the box it first covers), cut to the first MaxHits in
// that order. The walk is never made: each hit carries its place in it (Order), so the caller can break
// ties between equally near agents by it, and only an answer longer than MaxHits is ordered at all.
//
// FindNearest gives the nearest of such an answer to the footprints' centres without weighing most of
// it: only the window of cells that can hold a centre near enough is weighed, row after row. Which of
// its rows the answer holds is read from counts where the walk meets no more footprints than fit before
// it is past the window, and settled by counting the walk's rows otherwise. (Where centres lie away from
// their footprints, or no table of rows and columns is kept, the rows are weighed from the middle
// outward, stopping on a side once the centres of every row beyond lie farther than the nearest found.)
// Where a row's footprints from a column on begin is read from a table of rows and columns, where that
// table is small against the footprints, instead of searched for. Footprints whose rows lie too far apart
// for tables of rows are kept as added, and every query weighs them all.
//
// Queries change nothing a query reads once the grid is sorted, so threads may query one grid at once
// (footprints are added and the grid cleared by one thread, while none queries): the first query after
// footprints were added sorts them, under a lock the others wait on.
#include "Engine/Core/CoreTypes.h"
#include "Engine/Core/Math.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class FCrowdNeighbourGrid
{
public:
	struct FHit
	{
		// The hit's place in the row-by-row walk of the box: smaller comes first.
		uint64 Order;
		int32 Id;
	};
private:
	struct FItem;

public:
	// A hit weighed by its centre's squared distance in the plane; of two as near, the one the walk meets
	// first comes first.
	struct FNear
	{
		// The id beside the distance: sixteen bytes, moved at once while the nearest are kept in order.
		float DistSqr;
		int32 Id;
		// The hit's footprint in the grid, for the search alone: ties of distance are rare, so the hit's
		// place in the walk is worked out from it only when two as near are weighed against each other.
		const FItem* Item;
	};

	explicit FCrowdNeighbourGrid(float CellSize);

	void Clear();
	// Ids must not be negative. A footprint's centre is the middle of its box unless given.
	void AddItem(int32 Id, float MinX, float MinY, float MaxX, float MaxY);
	// In line: every agent of the crowd is added each step.
	void AddItem(int32 Id, float MinX, float MinY, float MaxX, float MaxY, float CentreX, float CentreY);
	// Writes at most MaxHits hits, in no particular order, and returns how many.
	int32 QueryItems(float MinX, float MinY, float MaxX, float MaxY, FHit* OutHits, int32 MaxHits) const;
	// Hands the same answer to Visit(Id, Order), one hit at a time in no particular order, without
	// writing it out.
	template <typename FVisit>
	void VisitItems(float MinX, float MinY, float MaxX, float MaxY, int32 MaxHits, FVisit&& Visit) const;
	// Of the answer for the box of half-size Range around (X, Y), the at most MaxNear hits nearest to it
	// (their centres' (CX - X)^2 + (CY - Y)^2, rounded as written, at most Range^2) that Accept(Id) takes,
	// nearest first; returns how many. The same as weighing every hit of the answer in turn.
	//
	// Given LikelyWithinSqr, the search first weighs only hits at most that far (squared), and weighs the
	// whole answer again only when fewer than MaxNear are found so: the outcome is the same whatever the
	// guess, only its cost differs.
	template <typename FAccept>
	int32 FindNearest(float X, float Y, float Range, int32 MaxHits, FNear* OutNear, int32 MaxNear, FAccept&& Accept,
		float LikelyWithinSqr = std::numeric_limits<float>::infinity()) const;

	// The cells of a box's four coordinates (MinX, MinY, MaxX, MaxY), each as one coordinate's cell is
	// found (see Cell), worked out together: every footprint added and every query asks for four.
	void CellsOf(float MinX, float MinY, float MaxX, float MaxY, int32 (&OutCells)[4]) const;

private:
	struct FItem
	{
		int32 Id, MinX, MinY, MaxX, MaxY;
		float CentreX, CentreY;
	};

	// A coordinate that is no number, or lies beyond the integers, takes the outermost cell on its side
	// (the first for no number) instead of an undefined conversion.
	int32 Cell(float Coordinate) const { return FMath::FloorToIntClamped(Coordinate * InvCellSize, INT32_MIN, INT32_MAX); }
	void Sort();
	// Sorts the footprints added since the last query (see Sort).
	void Prepare() const
	{
		if (!bSorted.load(std::memory_order_acquire)) MakeOnce(bSorted, &FCrowdNeighbourGrid::Sort);
	}
	// Runs Make, which bMade tells has not yet run, once of all the threads that ask at once: the others
	// wait for it and then read what it made.
	void MakeOnce(std::atomic<bool>& bMade, void (FCrowdNeighbourGrid::*Make)()) const;
	struct FSpan
	{
		const FItem* Begin;
		const FItem* End;
		// The box's last column: the span ends before the first footprint that starts past it.
		int32 QMaxX;
		// The row's first cell of the box, counted row by row.
		uint64 RowCells;
	};

	struct FFound
	{
		uint64 Order;
		const FItem* Item;
	};
	static bool ByOrder(const FFound& A, const FFound& B) { return A.Order < B.Order; }
	static uint64 OrderOf(const FItem& Item, uint64 RowCells, int32 QMinX)
	{
		// The first cell of the box, row by row, that the footprint covers; in a cell the newest first.
		const uint64 CellIndex = RowCells + static_cast<uint64>(std::max(Item.MinX, QMinX) - QMinX);
		return (CellIndex << 32) | static_cast<uint64>(0x7FFFFFFF - Item.Id);
	}
	// Cells of columns and rows from the first up to (not including) the end ones.
	struct FWindow
	{
		int64 FirstColumn, FirstRow, EndColumn, EndRow;
	};
	// Narrows Window to the cells where a footprint can start and still hold a centre at most WithinSqr
	// (squared) from (X, Y). A centre left of Left (where (Left - X)^2, rounded, is farther) or right of
	// Right is too far, the same for rows; and every centre lies in its footprint, no more than the
	// longest lead and no less than the shortest past where it starts. So a footprint starting left of
	// Left less the longest lead, or right of Right less the shortest, holds a centre too far (each bound
	// moved out beyond rounding; the window still reaches the cell of (X, Y)).
	__attribute__((always_inline)) void NarrowAround(float X, float Y, float WithinSqr, FWindow& Window) const
	{
		const float Reach = std::sqrt(WithinSqr) + 1.f;
		const float Left = X - Reach, Low = Y - Reach, Right = X + Reach, High = Y + Reach;
		// Far more than the rounding of any sum below; where a sum is no number (leads without end),
		// std::max keeps X or Y.
		const float Slack = 1.f + 1e-5f * (std::fabs(X) + std::fabs(Y) + Reach + LongestLeadX + LongestLeadY);
		int32 Starts[4];
		CellsOf(Left - (LongestLeadX + Slack), Low - (LongestLeadY + Slack), std::max(X, Right - ShortestLeadX + Slack), std::max(Y, High - ShortestLeadY + Slack), Starts);
		auto Square = [](float D) __attribute__((always_inline)) { return D * D; };
		if (Square(Left - X) > WithinSqr) Window.FirstColumn = std::max<int64>(Window.FirstColumn, Starts[0]);
		if (Square(Low - Y) > WithinSqr) Window.FirstRow = std::max<int64>(Window.FirstRow, Starts[1]);
		if (Square(Right - X) > WithinSqr) Window.EndColumn = std::min<int64>(Window.EndColumn, static_cast<int64>(Starts[2]) + 1);
		if (Square(High - Y) > WithinSqr) Window.EndRow = std::min<int64>(Window.EndRow, static_cast<int64>(Starts[3]) + 1);
	}
	// With the table of where rows go on, whether the rows from First to Last hold no more than MaxHits
	// footprints that start in the table's places from FromPlace up to EndPlace.
	bool AtMostFit(int32 First, int32 Last, size_t FromPlace, size_t EndPlace, int32 MaxHits) const;
	// The nearest found so far by a search around (X, Y), and how they are weighed.
	template <typename FAccept>
	struct FKeep;
	// A search's box: its first column and row of cells, and how many columns it spans.
	struct FSearchBox
	{
		int32 QMinX, QMinY;
		uint64 Width;
		// A footprint's place in the walk of the box, as the walk gives it.
		uint64 Order(const FItem& Item) const
		{
			return OrderOf(Item, static_cast<uint64>(static_cast<int64>(std::max(Item.MinY, QMinY)) - QMinY) * Width, QMinX);
		}
	};
	// Weighs the footprints of a row from It up to End, which start in FromColumn or right of it.
	template <typename FKeepOf>
	void WeighSpan(FKeepOf& Keep, int32 Row, const FItem* It, const FItem* End, int64 FromColumn, const FSearchBox& Box) const;
	// Weighs the rows from First to Last of a window of the table of rows and columns.
	template <typename FKeepOf>
	void WeighWindowRows(FKeepOf& Keep, int32 First, int32 Last, const FWindow& Window, const FSearchBox& Box) const;
	// FindNearestWithin with the table and every centre in its footprint: only the window of cells that
	// can hold a centre near enough is weighed, row after row, where the answer holds it (whole, or cut).
	template <typename FAccept>
	int32 FindNearestInWindow(float X, float Y, float Range, float WithinSqr, int32 MaxHits, FNear* OutNear, int32 MaxNear, FAccept& Accept) const;
	// Where the walk of a box cuts its answer: the rows it takes whole (from FromRow on), the hits of
	// those, and the end of the rows it cuts (none where every row up to the last counted fits).
	struct FWalkCut
	{
		int32 Met = 0;
		int32 NumWhole = 0;
		size_t CutEnd = 0;
	};
	// Counts the walk's hits of the rows from FromRow up to UsefulLast (past it nothing can be weighed),
	// and gives the spans of the rows it cuts in Spans (by their place from FromRow).
	FWalkCut CountWalk(int32 FromRow, int32 UsefulLast, int32 LastRow, int32 QMinX, int32 QMinY, int32 QMaxX, int32 MaxHits, FSpan* Spans) const;
	// Weighs the hits the answer takes of the rows it cuts, where they start from FromColumn up to (not
	// including) EndColumn: hits starting elsewhere are too far to be kept.
	template <typename FKeepOf>
	void WeighCut(FKeepOf& Keep, const FSpan* Spans, const FWalkCut& Cut, int32 FromRow, int32 MaxHits, int64 FromColumn, int64 EndColumn) const;
	// FindNearestInWindow where the walk may cut its answer before it is past the window's last row: of
	// the search around (X, Y) in the box from (QMinX, QMinY) to QMaxX, its rows from FromRow to LastRow.
	template <typename FAccept>
	int32 FindNearestInWindowCut(float X, float Y, float WithinSqr, int32 MaxHits, FNear* OutNear, int32 MaxNear, FAccept& Accept, int32 QMinX,
		int32 QMinY, int32 QMaxX, int32 FromRow, int32 LastRow, const FWindow& Window) const;
	// A row's first footprint that starts in Column or right of it, from the table's Place for Column
	// where the table is kept.
	const FItem* RowAt(int32 Row, int64 Column, size_t Place) const
	{
		return bCellStarts ? Items.data() + CellStarts[static_cast<size_t>(Row - FirstRow) * static_cast<size_t>(ColumnStride) + Place] : RowFrom(Row, Column);
	}
	// FindNearest weighing only hits at most WithinSqr far (squared), no farther than Range.
	template <typename FAccept>
	int32 FindNearestWithin(float X, float Y, float Range, float WithinSqr, int32 MaxHits, FNear* OutNear, int32 MaxNear, FAccept& Accept) const;
	// VisitItems handing over each hit's footprint.
	template <typename FVisit>
	void WalkItems(float MinX, float MinY, float MaxX, float MaxY, int32 MaxHits, FVisit&& Visit) const;
	// The footprints of a row that may reach into the box: they start at most a span short of it (or
	// from FromColumn on, when given).
	FSpan SpanOf(int32 Row, int32 QMinX, int32 QMinY, int32 QMaxX, uint64 Width) const { return SpanFrom(Row, FirstReaching(QMinX, MaxSpanX), QMinY, QMaxX, Width); }
	// The first column (or row) where a footprint up to Span cells across can start and still reach Cell;
	// no footprint starts before the first cell, so none is lost where that lies beyond the integers.
	static int32 FirstReaching(int32 Cell, int64 Span) { return static_cast<int32>(std::max<int64>(static_cast<int64>(Cell) - Span + 1, INT32_MIN)); }
	FSpan SpanFrom(int32 Row, int32 FromColumn, int32 QMinY, int32 QMaxX, uint64 Width) const;
	// The first footprint of the row that starts in Column or right of it.
	const FItem* RowFrom(int32 Row, int64 Column) const;
	// A column's place in each row of the table of where rows go on (columns beyond it take its ends).
	__attribute__((always_inline)) size_t CellPlace(int64 Column) const { return static_cast<size_t>(std::clamp<int64>(Column - CellsFirstColumn, 0, ColumnStride - 1)); }
	// Hands the hits of the rows over to Visit (all of them, or the first of them that fit), counting
	// them in Met; false once MaxHits were met.
	template <typename FVisit>
	bool VisitSpans(FSpan* RowSpans, size_t NumSpans, int32 QMinX, int32 QMinY, int32 MaxHits, int32& Met, FVisit& Visit) const;
	void CountCellsBefore();
	// Makes the counts of footprints that counting searches read (see CellsBefore and WideInCells).
	void PrepareCounts() const
	{
		if (!bCellsBefore.load(std::memory_order_acquire)) MakeOnce(bCellsBefore, &FCrowdNeighbourGrid::CountCellsBefore);
	}
	// The first Room hits of the rows' spans in walk order, in Found in no particular order.
	void GatherFirst(const FSpan* RowSpans, size_t NumSpans, int32 QMinX, int32 QMinY, size_t Room, TArray<FFound>& Found) const;
	// The same of the whole box, from every footprint of a grid whose rows lie far apart.
	void GatherApart(int32 QMinX, int32 QMinY, int32 QMaxX, int32 QMaxY, size_t Room, TArray<FFound>& Found) const;
	// Cuts Found to the first Room hits in walk order.
	static void KeepFirstFound(size_t Room, TArray<FFound>& Found);
	// A query's spans of rows: on the stack for the few rows of a box, on the heap beyond them.
	class FSpanRows
	{
	public:
		explicit FSpanRows(size_t Count)
		{
			if (Count > std::size(Local)) More.resize(Count);
			Rows = Count > std::size(Local) ? More.data() : Local;
		}
		FSpan& operator[](size_t Index) { return Rows[Index]; }
		FSpan* Data() { return Rows; }

	private:
		FSpan Local[32];
		TArray<FSpan> More;
		FSpan* Rows;
	};

	float InvCellSize;
	// Sorted by first row, then first column, once per step, on the first query (unless rows lie apart).
	TArray<FItem> Items;
	// The highest centre of the footprints of the rows up to each, and the lowest of the rows from each on.
	TArray<float> RowsMaxCentreUpTo, RowsMinCentreFrom;
	// Whether distances can be weighed row by row: not where a centre that is not a finite number makes
	// them unordered, nor (until cleared) where rows lay too far apart for tables of rows. Such a grid is
	// weighed whole.
	bool bWeighByRows = true;
	// Whether every centre lies in its footprint, so that its column tells where it is.
	bool bCentresInside = true;
	// Where each row's footprints begin in the sorted list.
	TArray<int32> RowStarts;
	// Where each row's footprints from each column on begin, over the columns footprints start in (and
	// one past them), when that table is small against the footprints; otherwise found by binary search.
	TArray<int32> CellStarts;
	// With that table, how many footprints of the rows before each start in a column before each of its
	// places (one row more than the table): those of a block of rows within a band of columns are then
	// counted from four entries. Made on the first query that counts, as few do in a sparse crowd.
	TArray<int32> CellsBefore;
	// With that table, where no footprint spans more than two columns, how many of those starting in each
	// cell span two (one entry a cell, as the table): a row's hits from a box's first row on are then
	// those starting in the box's columns and the two-wide ones of the column before. Made with
	// CellsBefore.
	TArray<int32> WideInCells;
	// With that table, where no footprint spans more than two columns or two rows, how many of the
	// sorted footprints before each span two rows, and how many span two rows and two columns: the hits
	// of the row above a box's first are then counted from its span's ends. Made with CellsBefore.
	TArray<int32> TallUpTo, TallWideUpTo;
	mutable std::atomic<bool> bCellsBefore = false;
	int64 CellsFirstColumn = 0;
	int64 ColumnStride = 0;
	bool bCellStarts = false;
	// The footprints as added and how far each row (or cell) is filled, while sorting.
	TArray<FItem> Unsorted;
	TArray<int32> Fill;
	int32 FirstRow = 0;
	int64 MaxSpanX = 1;
	int64 MaxSpanY = 1;
	// How far past its footprint's start a centre lies, at most and at least, on each axis (while every
	// centre lies in its footprint).
	float LongestLeadX = 0.f, LongestLeadY = 0.f;
	float ShortestLeadX = std::numeric_limits<float>::infinity(), ShortestLeadY = std::numeric_limits<float>::infinity();
	mutable std::atomic<bool> bSorted = true;
	mutable std::mutex MakeLock;
	// Rows too far apart for tables of rows: left unsorted, every footprint weighed by each query.
	bool bRowsApart = false;
};

inline void FCrowdNeighbourGrid::CellsOf(float MinX, float MinY, float MaxX, float MaxY, int32 (&OutCells)[4]) const
{
#if defined(__SSE2__)
	const __m128 Scaled = _mm_mul_ps(_mm_setr_ps(MinX, MinY, MaxX, MaxY), _mm_set1_ps(InvCellSize));
	// Truncation gives the lowest integer for no number and for anything beyond the integers; a negative
	// fraction (whose truncation lies above it) steps down one, which nothing below the integers does.
	const __m128i Truncated = _mm_cvttps_epi32(Scaled);
	const __m128 StepsDown = _mm_andnot_ps(_mm_cmplt_ps(Scaled, _mm_set1_ps(-2147483648.f)), _mm_cmpgt_ps(_mm_cvtepi32_ps(Truncated), Scaled));
	const __m128i Floor = _mm_add_epi32(Truncated, _mm_castps_si128(StepsDown));
	// From 2^31 up (the first float past the largest integer) the last cell.
	const __m128i High = _mm_castps_si128(_mm_cmpge_ps(Scaled, _mm_set1_ps(2147483648.f)));
	_mm_storeu_si128(reinterpret_cast<__m128i*>(OutCells), _mm_or_si128(_mm_and_si128(High, _mm_set1_epi32(INT32_MAX)), _mm_andnot_si128(High, Floor)));
#else
	OutCells[0] = Cell(MinX);
	OutCells[1] = Cell(MinY);
	OutCells[2] = Cell(MaxX);
	OutCells[3] = Cell(MaxY);
#endif
}

__attribute__((always_inline)) inline void FCrowdNeighbourGrid::AddItem(int32 Id, float MinX, float MinY, float MaxX, float MaxY, float CentreX, float CentreY)
{
	int32 Cells[4];
	CellsOf(MinX, MinY, MaxX, MaxY, Cells);
	FItem Item;
	Item.Id = Id;
	Item.MinX = Cells[0];
	Item.MinY = Cells[1];
	Item.MaxX = Cells[2];
	Item.MaxY = Cells[3];
	if (Item.MaxX < Item.MinX || Item.MaxY < Item.MinY) return;
	Item.CentreX = CentreX;
	Item.CentreY = CentreY;
	bWeighByRows = bWeighByRows && std::isfinite(CentreX) && std::isfinite(CentreY);
	bCentresInside = bCentresInside && MinX <= CentreX && CentreX <= MaxX && MinY <= CentreY && CentreY <= MaxY;
	// The widest footprint so far, in cells: one from the first cell to the last spans more cells than
	// an int32 counts, and a query at any cell must still reach back to its start.
	MaxSpanX = std::max(MaxSpanX, static_cast<int64>(Item.MaxX) - Item.MinX + 1);
	MaxSpanY = std::max(MaxSpanY, static_cast<int64>(Item.MaxY) - Item.MinY + 1);
	const float LeadX = CentreX - MinX, LeadY = CentreY - MinY;
	LongestLeadX = std::max(LongestLeadX, LeadX);
	LongestLeadY = std::max(LongestLeadY, LeadY);
	ShortestLeadX = std::min(ShortestLeadX, LeadX);
	ShortestLeadY = std::min(ShortestLeadY, LeadY);
	Items.push_back(Item);
	bSorted.store(false, std::memory_order_relaxed);
}

template <typename FVisit>
void FCrowdNeighbourGrid::VisitItems(float MinX, float MinY, float MaxX, float MaxY, int32 MaxHits, FVisit&& Visit) const
{
	WalkItems(MinX, MinY, MaxX, MaxY, MaxHits, [&](const FItem& Item, uint64 Order) __attribute__((always_inline)) { Visit(Item.Id, Order); });
}

template <typename FVisit>
void FCrowdNeighbourGrid::WalkItems(float MinX, float MinY, float MaxX, float MaxY, int32 MaxHits, FVisit&& Visit) const
{
	Prepare();
	int32 Box[4];
	CellsOf(MinX, MinY, MaxX, MaxY, Box);
	const int32 QMinX = Box[0], QMinY = Box[1], QMaxX = Box[2], QMaxY = Box[3];
	if (QMaxX < QMinX || QMaxY < QMinY || MaxHits <= 0) return;
	if (bRowsApart)
	{
		TArray<FFound> Found;
		GatherApart(QMinX, QMinY, QMaxX, QMaxY, static_cast<size_t>(MaxHits), Found);
		for (const FFound& Hit : Found) Visit(*Hit.Item, Hit.Order);
		return;
	}
	const uint64 Width = static_cast<uint64>(static_cast<int64>(QMaxX) - QMinX + 1);
	// The rows up to the box's first fold into its first row of cells; past it, each row comes wholly
	// after the ones before. So the answer is every hit of the first rows and of each row after them,
	// up to the row that does not fit whole, which alone is cut to its first ones. Rows that surely fit
	// (no more footprints in their span than room is left) are handed over as they are walked.
	const int32 FromRow = std::max(FirstReaching(QMinY, MaxSpanY), FirstRow);
	const int32 LastRow = std::min(QMaxY, FirstRow + static_cast<int32>(RowStarts.size()) - 2);
	int32 Met = 0;
	const int32 FoldedRows = std::max(std::min(QMinY, LastRow) - FromRow + 1, 0);
	FSpanRows Spans(static_cast<size_t>(FoldedRows));
	for (int32 Row = FromRow; Row < FromRow + FoldedRows; ++Row) Spans[static_cast<size_t>(Row - FromRow)] = SpanOf(Row, QMinX, QMinY, QMaxX, Width);
	if (FoldedRows > 0 && !VisitSpans(Spans.Data(), static_cast<size_t>(FoldedRows), QMinX, QMinY, MaxHits, Met, Visit)) return;
	for (int32 Row = std::max(FromRow, QMinY + 1); Row <= LastRow; ++Row)
	{
		FSpan Span = SpanOf(Row, QMinX, QMinY, QMaxX, Width);
		if (!VisitSpans(&Span, 1, QMinX, QMinY, MaxHits, Met, Visit)) return;
	}
}

inline const FCrowdNeighbourGrid::FItem* FCrowdNeighbourGrid::RowFrom(int32 Row, int64 Column) const
{
	const size_t RowIndex = static_cast<size_t>(Row - FirstRow);
	if (bCellStarts)
		return Items.data() + CellStarts[RowIndex * static_cast<size_t>(ColumnStride) + CellPlace(Column)];
	const FItem* RowBegin = Items.data() + RowStarts[RowIndex];
	const FItem* RowEnd = Items.data() + RowStarts[RowIndex + 1];
	return std::lower_bound(RowBegin, RowEnd, Column, [](const FItem& Item, int64 X) { return Item.MinX < X; });
}

inline FCrowdNeighbourGrid::FSpan FCrowdNeighbourGrid::SpanFrom(int32 Row, int32 FromColumn, int32 QMinY, int32 QMaxX, uint64 Width) const
{
	FSpan Span;
	Span.Begin = RowFrom(Row, FromColumn);
	// The rest of the row, cut to where it leaves the box only when that decides whether it fits.
	Span.End = Items.data() + RowStarts[static_cast<size_t>(Row - FirstRow) + 1];
	Span.QMaxX = QMaxX;
	// All footprints of the row start on it.
	Span.RowCells = static_cast<uint64>(std::max(Row, QMinY) - QMinY) * Width;
	return Span;
}

inline bool FCrowdNeighbourGrid::AtMostFit(int32 First, int32 Last, size_t FromPlace, size_t EndPlace, int32 MaxHits) const
{
	const size_t FirstIndex = static_cast<size_t>(First - FirstRow), EndIndex = static_cast<size_t>(Last - FirstRow) + 1;
	if (RowStarts[EndIndex] - RowStarts[FirstIndex] <= MaxHits) return true;
	// The footprints of the rows' spans, from the counts of those before them.
	PrepareCounts();
	const int32* const Before = CellsBefore.data();
	const size_t Stride = static_cast<size_t>(ColumnStride);
	auto CountBefore = [&](size_t RowIndex, size_t Place) __attribute__((always_inline)) { return static_cast<int64>(Before[RowIndex * Stride + Place]); };
	return CountBefore(EndIndex, EndPlace) - CountBefore(FirstIndex, EndPlace) - (CountBefore(EndIndex, FromPlace) - CountBefore(FirstIndex, FromPlace)) <= MaxHits;
}

template <typename FVisit>
__attribute__((always_inline)) inline bool FCrowdNeighbourGrid::VisitSpans(
	FSpan* RowSpans, size_t NumSpans, int32 QMinX, int32 QMinY, int32 MaxHits, int32& Met, FVisit& Visit) const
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
	if (!bFits)
	{
		TArray<FFound> Found;
		GatherFirst(RowSpans, NumSpans, QMinX, QMinY, Room, Found);
		for (const FFound& Hit : Found) Visit(*Hit.Item, Hit.Order);
		Met += static_cast<int32>(Found.size());
		return Met < MaxHits;
	}
	for (size_t i = 0; i < NumSpans; ++i)
		for (const FItem* It = RowSpans[i].Begin; It != RowSpans[i].End && It->MinX <= RowSpans[i].QMaxX; ++It)
		{
			if (It->MaxX < QMinX || It->MaxY < QMinY) continue;
			Visit(*It, OrderOf(*It, RowSpans[i].RowCells, QMinX));
			++Met;
		}
	return Met < MaxHits;
}

template <typename FAccept>
int32 FCrowdNeighbourGrid::FindNearest(float X, float Y, float Range, int32 MaxHits, FNear* OutNear, int32 MaxNear, FAccept&& Accept, float LikelyWithinSqr) const
{
	// A point that is nowhere has no nearest (distances from it would not be ordered).
	if (!std::isfinite(X) || !std::isfinite(Y)) return 0;
	const float RangeSqr = Range * Range;
	// Fewer than MaxNear within the guess: the nearest may lie beyond it.
	if (LikelyWithinSqr < RangeSqr)
	{
		const int32 NumNear = FindNearestWithin(X, Y, Range, LikelyWithinSqr, MaxHits, OutNear, MaxNear, Accept);
		if (NumNear >= MaxNear) return NumNear;
	}
	return FindNearestWithin(X, Y, Range, RangeSqr, MaxHits, OutNear, MaxNear, Accept);
}

template <typename FAccept>
struct FCrowdNeighbourGrid::FKeep
{
	float X, Y;
	FNear* OutNear;
	int32 MaxNear;
	FAccept& Accept;
	// How far a hit may lie and still be kept: the farthest kept once MaxNear are, else the search's
	// bound (which no hit kept lies beyond, so a hit farther than the farthest kept is beyond it too).
	float Farthest;
	FSearchBox Box;
	int32 NumNear = 0;

	// Whether a hit at DistSqr of Item comes before Kept: nearer, or as near and met first in the walk.
	__attribute__((always_inline)) bool Before(float DistSqr, const FItem& Item, const FNear& Kept) const
	{
		return DistSqr < Kept.DistSqr || (DistSqr == Kept.DistSqr && Box.Order(Item) < Box.Order(*Kept.Item));
	}
	// Keeps the nearest so far sorted. Which hits are weighed first does not change the outcome, as long
	// as distances are ordered; the cheap tests come first, and a hit's place in the walk is worked out
	// only where it can decide (a tie of distance).
	__attribute__((always_inline)) void Weigh(const FItem& Item)
	{
		const float Dx = Item.CentreX - X;
		const float Dy = Item.CentreY - Y;
		const float DistSqr = Dx * Dx + Dy * Dy;
		if (DistSqr > Farthest) return;
		if (NumNear == MaxNear && !Before(DistSqr, Item, OutNear[MaxNear - 1])) return;
		if (!Accept(Item.Id)) return;
		int32 Slot = NumNear;
		if (Slot == MaxNear)
			--Slot;
		else
			++NumNear;
		for (; Slot > 0 && Before(DistSqr, Item, OutNear[Slot - 1]); --Slot) OutNear[Slot] = OutNear[Slot - 1];
		OutNear[Slot] = {DistSqr, Item.Id, &Item};
		if (NumNear == MaxNear) Farthest = OutNear[MaxNear - 1].DistSqr;
	}
};

template <typename FKeepOf>
__attribute__((always_inline)) inline void FCrowdNeighbourGrid::WeighSpan(
	FKeepOf& Keep, int32 Row, const FItem* It, const FItem* End, int64 FromColumn, const FSearchBox& Box) const
{
	// From the box's first row and column on, every footprint of the row reaches into the box.
	if (Row >= Box.QMinY && FromColumn >= Box.QMinX)
	{
		for (; It < End; ++It) Keep.Weigh(*It);
		return;
	}
	for (; It < End; ++It)
		if (It->MaxX >= Box.QMinX && It->MaxY >= Box.QMinY) Keep.Weigh(*It);
}

template <typename FKeepOf>
__attribute__((always_inline)) inline void FCrowdNeighbourGrid::WeighWindowRows(FKeepOf& Keep, int32 First, int32 Last, const FWindow& Window, const FSearchBox& Box) const
{
	if (Last < First) return;
	// Each row's part of the window, from the same places in every row of the table.
	const FItem* const ItemsBegin = Items.data();
	const size_t Stride = static_cast<size_t>(ColumnStride);
	const size_t FromPlace = CellPlace(Window.FirstColumn), Across = CellPlace(Window.EndColumn) - FromPlace;
	const int32* Starts = CellStarts.data() + static_cast<size_t>(First - FirstRow) * Stride + FromPlace;
	if (First >= Box.QMinY && Window.FirstColumn >= Box.QMinX)
	{
		// Most windows lie inside the box, where every footprint of their rows reaches into it.
		const int32* const StartsEnd = Starts + static_cast<size_t>(Last - First + 1) * Stride;
		for (; Starts != StartsEnd; Starts += Stride)
			for (const FItem *It = ItemsBegin + Starts[0], *End = ItemsBegin + Starts[Across]; It < End; ++It)
				Keep.Weigh(*It);
		return;
	}
	for (int32 Row = First; Row <= Last; ++Row, Starts += Stride)
		WeighSpan(Keep, Row, ItemsBegin + Starts[0], ItemsBegin + Starts[Across], Window.FirstColumn, Box);
}

inline FCrowdNeighbourGrid::FWalkCut FCrowdNeighbourGrid::CountWalk(
	int32 FromRow, int32 UsefulLast, int32 LastRow, int32 QMinX, int32 QMinY, int32 QMaxX, int32 MaxHits, FSpan* Spans) const
{
	FWalkCut Cut;
	const int32* const Cells = bCellStarts ? CellStarts.data() : nullptr;
	const size_t Stride = static_cast<size_t>(ColumnStride);
	const int64 SpanFirst = static_cast<int64>(QMinX) - MaxSpanX + 1, SpanEnd = static_cast<int64>(QMaxX) + 1;
	const size_t FirstPlace = Cells ? CellPlace(SpanFirst) : 0, EndPlace = Cells ? CellPlace(SpanEnd) : 0;
	const uint64 Width = static_cast<uint64>(static_cast<int64>(QMaxX) - QMinX + 1);
	int32 GroupHits = 0;
	// With footprints at most two columns wide, the hits of a row from the box's first on are read
	// from the table: those starting in the box's columns, and the two-wide ones of the column before
	// (none where that column lies before the table's first: its place past the last holds none).
	const int32* Wide = nullptr;
	const int32 *Tall = nullptr, *TallWide = nullptr;
	size_t BoxPlace = 0, WidePlace = 0;
	if (Cells && MaxSpanX == 2)
	{
		PrepareCounts();
		Wide = WideInCells.data();
		if (MaxSpanY == 2)
		{
			Tall = TallUpTo.data();
			TallWide = TallWideUpTo.data();
		}
		BoxPlace = CellPlace(QMinX);
		WidePlace = static_cast<int64>(QMinX) - 1 >= CellsFirstColumn ? CellPlace(static_cast<int64>(QMinX) - 1) : Stride - 1;
	}
	for (int32 Row = FromRow; Row <= UsefulLast; ++Row)
	{
		int32 Hits;
		if (Wide && Row >= QMinY)
		{
			const size_t RowIndex = static_cast<size_t>(Row - FirstRow) * Stride;
			Hits = Cells[RowIndex + EndPlace] - Cells[RowIndex + BoxPlace] + Wide[RowIndex + WidePlace];
		}
		else if (Tall)
		{
			// The one row above the box's first: its two-row footprints starting in the box's columns,
			// and those of the column before that also span two columns.
			const size_t RowIndex = static_cast<size_t>(Row - FirstRow) * Stride;
			const size_t Begin = static_cast<size_t>(Cells[RowIndex + FirstPlace]), BoxBegin = static_cast<size_t>(Cells[RowIndex + BoxPlace]);
			const size_t End = static_cast<size_t>(Cells[RowIndex + EndPlace]);
			Hits = Tall[End] - Tall[BoxBegin] + TallWide[BoxBegin] - TallWide[Begin];
		}
		else
		{
			const FItem* const Begin = RowAt(Row, SpanFirst, FirstPlace);
			const FItem* const End = RowAt(Row, SpanEnd, EndPlace);
			// Every footprint of the span reaches into the box but those starting left of it that end
			// before it, and those of the rows above its first that end above it.
			Hits = static_cast<int32>(End - Begin);
			if (Row < QMinY)
			{
				for (const FItem* It = Begin; It != End; ++It) Hits -= (It->MaxX < QMinX) | (It->MaxY < QMinY);
			}
			else
			{
				for (const FItem* It = Begin; It != End && It->MinX < QMinX; ++It) Hits -= It->MaxX < QMinX;
			}
		}
		GroupHits += Hits;
		if (Row < QMinY && Row < LastRow) continue;
		if (Cut.Met + GroupHits > MaxHits)
		{
			Cut.CutEnd = static_cast<size_t>(Row - FromRow + 1);
			break;
		}
		Cut.Met += GroupHits;
		GroupHits = 0;
		Cut.NumWhole = Row - FromRow + 1;
		if (Cut.Met == MaxHits) break;
	}
	// Only the rows the answer cuts are walked again, by their spans.
	for (size_t Index = static_cast<size_t>(Cut.NumWhole); Index < Cut.CutEnd; ++Index)
	{
		const int32 Row = FromRow + static_cast<int32>(Index);
		Spans[Index] = {RowAt(Row, SpanFirst, FirstPlace), RowAt(Row, SpanEnd, EndPlace), QMaxX, static_cast<uint64>(std::max(Row, QMinY) - QMinY) * Width};
	}
	return Cut;
}

template <typename FKeepOf>
inline void FCrowdNeighbourGrid::WeighCut(
	FKeepOf& Keep, const FSpan* Spans, const FWalkCut& Cut, int32 FromRow, int32 MaxHits, int64 FromColumn, int64 EndColumn) const
{
	const int32 QMinX = Keep.Box.QMinX, QMinY = Keep.Box.QMinY;
	const size_t NumWhole = static_cast<size_t>(Cut.NumWhole);
	if (Cut.CutEnd == NumWhole + 1 && FromRow + Cut.NumWhole >= QMinY)
	{
		// One row cut: in walk order its columns come one after another, and in a column the newest
		// first, while the row is sorted by column, then id. So whole columns are taken while they fit,
		// and of the column that does not, its newest ones.
		const FSpan& Span = Spans[NumWhole];
		int32 Room = MaxHits - Cut.Met;
		const FItem* It = Span.Begin;
		const FItem* FirstColumnEnd = It;
		int32 FirstColumnHits = 0;
		for (; FirstColumnEnd != Span.End && FirstColumnEnd->MinX <= QMinX; ++FirstColumnEnd) FirstColumnHits += FirstColumnEnd->MaxX >= QMinX;
		if (FirstColumnHits > Room)
		{
			// The footprints reaching in from the left share the box's first column: rare, gathered.
			const FSpan First{It, FirstColumnEnd, QMinX, Span.RowCells};
			TArray<FFound> Found;
			GatherFirst(&First, 1, QMinX, QMinY, static_cast<size_t>(Room), Found);
			for (const FFound& Hit : Found) Keep.Weigh(*Hit.Item);
			return;
		}
		for (; It != FirstColumnEnd; ++It)
			if (It->MaxX >= QMinX && It->MinX >= FromColumn) Keep.Weigh(*It);
		Room -= FirstColumnHits;
		while (It != Span.End && Room > 0 && It->MinX < EndColumn)
		{
			const FItem* ColumnEnd = It;
			while (ColumnEnd != Span.End && ColumnEnd->MinX == It->MinX) ++ColumnEnd;
			if (ColumnEnd - It > Room) It = ColumnEnd - Room;
			Room -= static_cast<int32>(ColumnEnd - It);
			if (It->MinX < FromColumn)
				It = ColumnEnd;
			else
				for (; It != ColumnEnd; ++It) Keep.Weigh(*It);
		}
	}
	else if (Cut.CutEnd > NumWhole)
	{
		TArray<FFound> Found;
		GatherFirst(Spans + NumWhole, Cut.CutEnd - NumWhole, QMinX, QMinY, static_cast<size_t>(MaxHits - Cut.Met), Found);
		for (const FFound& Hit : Found) Keep.Weigh(*Hit.Item);
	}
}

template <typename FAccept>
__attribute__((noinline)) int32 FCrowdNeighbourGrid::FindNearestInWindow(
	float X, float Y, float Range, float WithinSqr, int32 MaxHits, FNear* OutNear, int32 MaxNear, FAccept& Accept) const
{
	int32 BoxCells[4];
	CellsOf(X - Range, Y - Range, X + Range, Y + Range, BoxCells);
	const int32 QMinX = BoxCells[0], QMinY = BoxCells[1], QMaxX = BoxCells[2], QMaxY = BoxCells[3];
	if (QMaxX < QMinX || QMaxY < QMinY) return 0;
	const int32 FromRow = std::max(FirstReaching(QMinY, MaxSpanY), FirstRow);
	const int32 LastRow = std::min(QMaxY, FirstRow + static_cast<int32>(RowStarts.size()) - 2);
	if (LastRow < FromRow) return 0;
	const int64 SpanFirst = static_cast<int64>(QMinX) - MaxSpanX + 1, SpanEnd = static_cast<int64>(QMaxX) + 1;
	FWindow Window{SpanFirst, FromRow, SpanEnd, static_cast<int64>(LastRow) + 1};
	NarrowAround(X, Y, WithinSqr, Window);
	if (Window.EndRow <= Window.FirstRow || Window.EndColumn <= Window.FirstColumn) return 0;
	const int32 WindowFirstRow = static_cast<int32>(Window.FirstRow), WindowLastRow = static_cast<int32>(Window.EndRow - 1);
	// Where the walk meets no more footprints than fit before it is past the window's last row, the
	// answer holds all of the window's (the rows up to the box's first, met together in its first row of
	// cells, end no later: the window reaches at least the row of (X, Y)). Otherwise the walk is counted,
	// out of line: in a sparse crowd no search needs it.
	if (!AtMostFit(FromRow, WindowLastRow, CellPlace(SpanFirst), CellPlace(SpanEnd), MaxHits))
		return FindNearestInWindowCut(X, Y, WithinSqr, MaxHits, OutNear, MaxNear, Accept, QMinX, QMinY, QMaxX, FromRow, LastRow, Window);
	FKeep<FAccept> Keep{X, Y, OutNear, MaxNear, Accept, WithinSqr, {QMinX, QMinY, static_cast<uint64>(static_cast<int64>(QMaxX) - QMinX + 1)}};
	WeighWindowRows(Keep, WindowFirstRow, WindowLastRow, Window, Keep.Box);
	return Keep.NumNear;
}

template <typename FAccept>
__attribute__((noinline)) int32 FCrowdNeighbourGrid::FindNearestInWindowCut(float X, float Y, float WithinSqr, int32 MaxHits, FNear* OutNear, int32 MaxNear,
	FAccept& Accept, int32 QMinX, int32 QMinY, int32 QMaxX, int32 FromRow, int32 LastRow, const FWindow& Window) const
{
	// The walk is counted up to the window's last row; of the window the rows it takes whole are
	// weighed, and the cut ones where they lie in the window.
	const int32 WindowFirstRow = static_cast<int32>(Window.FirstRow), WindowLastRow = static_cast<int32>(Window.EndRow - 1);
	FSpanRows Spans(static_cast<size_t>(LastRow - FromRow + 1));
	const FWalkCut Cut = CountWalk(FromRow, WindowLastRow, LastRow, QMinX, QMinY, QMaxX, MaxHits, Spans.Data());
	FKeep<FAccept> Keep{X, Y, OutNear, MaxNear, Accept, WithinSqr, {QMinX, QMinY, static_cast<uint64>(static_cast<int64>(QMaxX) - QMinX + 1)}};
	WeighWindowRows(Keep, WindowFirstRow, std::min(FromRow + Cut.NumWhole - 1, WindowLastRow), Window, Keep.Box);
	if (Cut.CutEnd > static_cast<size_t>(Cut.NumWhole) && FromRow + static_cast<int32>(Cut.CutEnd) - 1 >= WindowFirstRow && FromRow + Cut.NumWhole <= WindowLastRow)
		WeighCut(Keep, Spans.Data(), Cut, FromRow, MaxHits, Window.FirstColumn, Window.EndColumn);
	return Keep.NumNear;
}

template <typename FAccept>
int32 FCrowdNeighbourGrid::FindNearestWithin(float X, float Y, float Range, float WithinSqr, int32 MaxHits, FNear* OutNear, int32 MaxNear, FAccept& Accept) const
{
	if (MaxNear <= 0) return 0;
	const float RangeSqr = Range * Range;
	const float MinX = X - Range, MinY = Y - Range, MaxX = X + Range, MaxY = Y + Range;
	Prepare();
	// Most searches keep to a window of cells (the search below weighs rows from the middle outward).
	if (bWeighByRows && bCellStarts && bCentresInside && std::isfinite(Range) && MaxHits > 0) return FindNearestInWindow(X, Y, Range, WithinSqr, MaxHits, OutNear, MaxNear, Accept);
	int32 BoxCells[4];
	CellsOf(MinX, MinY, MaxX, MaxY, BoxCells);
	const int32 QMinX = BoxCells[0], QMinY = BoxCells[1], QMaxX = BoxCells[2], QMaxY = BoxCells[3];
	if (QMaxX < QMinX || QMaxY < QMinY || MaxHits <= 0) return 0;
	const uint64 Width = static_cast<uint64>(static_cast<int64>(QMaxX) - QMinX + 1);
	const FSearchBox Box{QMinX, QMinY, Width};
	FKeep<FAccept> Keep{X, Y, OutNear, MaxNear, Accept, WithinSqr, Box};
	// (FindNearest answers a point that is nowhere before it comes here.)
	if (!bWeighByRows || !std::isfinite(Range))
	{
		// Distances unordered (or rows without tables): only the whole answer tells.
		if (WithinSqr != RangeSqr) return 0;
		WalkItems(MinX, MinY, MaxX, MaxY, MaxHits, [&](const FItem& Item, uint64) __attribute__((always_inline)) { Keep.Weigh(Item); });
		return Keep.NumNear;
	}
	const int32 FromRow = std::max(FirstReaching(QMinY, MaxSpanY), FirstRow);
	const int32 LastRow = std::min(QMaxY, FirstRow + static_cast<int32>(RowStarts.size()) - 2);
	if (LastRow < FromRow) return 0;

	// Where a row's footprints from a column on begin: read from the table at the same place in every
	// row, or searched for.
	const int32* const Cells = bCellStarts ? CellStarts.data() : nullptr;
	const size_t Stride = static_cast<size_t>(ColumnStride);
	auto TablePlace = [&](int64 Column) __attribute__((always_inline)) {
		return Cells ? CellPlace(Column) : 0;
	};

	// Which rows the answer takes whole, and which group of rows it cuts (the rows up to the box's first
	// are one group, as in the walk). Rows holding no more footprints than fit need no counting.
	FWalkCut Cut;
	Cut.NumWhole = LastRow - FromRow + 1;
	const int64 SpanFirst = static_cast<int64>(QMinX) - MaxSpanX + 1, SpanEnd = static_cast<int64>(QMaxX) + 1;
	const size_t FirstPlace = TablePlace(SpanFirst), EndPlace = TablePlace(SpanEnd);
	bool bCounted = RowStarts[static_cast<size_t>(LastRow - FirstRow) + 1] - RowStarts[static_cast<size_t>(FromRow - FirstRow)] > MaxHits;
	// Past the box's first row, once every row from here on lies too far below, nothing more can be
	// weighed: the answer matters only up to the row before, and needs no counting when those rows'
	// spans (where the table tells them at once) hold no more footprints than fit.
	int32 UsefulLast = LastRow;
	if (bCounted)
	{
		// The lowest centre of the rows from one on only grows row by row, so whether they all lie too far
		// below turns once, from no to yes: the search starts at the row just past the farthest that can
		// be weighed and steps the way the answer there points.
		auto AllTooFarBelow = [&](int32 Row) __attribute__((always_inline)) {
			const float Below = RowsMinCentreFrom[static_cast<size_t>(Row - FirstRow)] - Y;
			return Below > 0.f && Below * Below > WithinSqr;
		};
		const int32 FirstUseful = std::max(FromRow, QMinY + 1);
		int32 UsefulRow = static_cast<int32>(std::clamp<int64>(static_cast<int64>(Cell(Y + std::sqrt(WithinSqr))) + 1, FirstUseful, static_cast<int64>(LastRow) + 1));
		if (UsefulRow <= LastRow && !AllTooFarBelow(UsefulRow))
			for (++UsefulRow; UsefulRow <= LastRow && !AllTooFarBelow(UsefulRow);) ++UsefulRow;
		else
			while (UsefulRow > FirstUseful && AllTooFarBelow(UsefulRow - 1)) --UsefulRow;
		UsefulLast = std::min(UsefulRow - 1, LastRow);
		if (Cells)
		{
			bCounted = UsefulLast >= FromRow && !AtMostFit(FromRow, UsefulLast, FirstPlace, EndPlace, MaxHits);
			if (!bCounted) Cut.NumWhole = UsefulLast - FromRow + 1;
		}
	}
	FSpanRows Spans(bCounted ? static_cast<size_t>(LastRow - FromRow + 1) : 0);
	if (bCounted) Cut = CountWalk(FromRow, UsefulLast, LastRow, QMinX, QMinY, QMaxX, MaxHits, Spans.Data());

	// The rows taken whole from the middle outward; the walk stops on a side once every row beyond lies
	// too far (rounding keeps the order).
	auto TooFar = [&](float Nearest) __attribute__((always_inline)) { return Nearest > Keep.Farthest; };
	auto Square = [](float D) __attribute__((always_inline)) { return D * D; };
	// Once the nearest are found, only the columns whose centres may lie nearer than the farthest of them
	// (the walk has its own stops for rows).
	FWindow Columns{FirstReaching(QMinX, MaxSpanX), FromRow, static_cast<int64>(QMaxX) + 1, static_cast<int64>(LastRow) + 1};
	// The window's places in the table (at first the span's), worked out again only when it narrows.
	size_t FromPlace = FirstPlace, ToPlace = EndPlace;
	float WindowFarthest = -1.f;
	auto Narrow = [&]() __attribute__((always_inline)) {
		if (!bCentresInside || Keep.Farthest == WindowFarthest) return;
		WindowFarthest = Keep.Farthest;
		NarrowAround(X, Y, Keep.Farthest, Columns);
		FromPlace = TablePlace(Columns.FirstColumn);
		ToPlace = TablePlace(Columns.EndColumn);
	};
	// The rows' tables and bounds from the first row of the walk on.
	const FItem* const ItemsBegin = Items.data();
	const size_t WalkFirst = static_cast<size_t>(FromRow - FirstRow);
	// (Not made while no search has needed them: then there is nothing to point into.)
	const float* const MaxCentreUpTo = RowsMaxCentreUpTo.empty() ? nullptr : RowsMaxCentreUpTo.data() + WalkFirst;
	const float* const MinCentreFrom = RowsMinCentreFrom.empty() ? nullptr : RowsMinCentreFrom.data() + WalkFirst;
	const int32* const WalkCells = Cells ? Cells + WalkFirst * Stride : nullptr;
	auto WeighRow = [&](int32 Index) __attribute__((always_inline)) {
		const int32 Row = FromRow + Index;
		Narrow();
		const FItem* It;
		const FItem* End;
		if (WalkCells)
		{
			const int32* const Starts = WalkCells + static_cast<size_t>(Index) * Stride;
			It = ItemsBegin + Starts[FromPlace];
			End = ItemsBegin + Starts[ToPlace];
		}
		else
		{
			It = RowFrom(Row, Columns.FirstColumn);
			End = RowFrom(Row, Columns.EndColumn);
		}
		WeighSpan(Keep, Row, It, End, Columns.FirstColumn, Box);
	};
	const int32 NumWhole = Cut.NumWhole;
	const int32 Middle = std::clamp(Cell(Y) - FromRow, 0, std::max(NumWhole - 1, 0));
	for (int32 Up = NumWhole > 0 ? Middle : -1, Down = Middle + 1; Up >= 0 || Down < NumWhole;)
	{
		if (Up >= 0)
		{
			const float High = MaxCentreUpTo[Up] - Y;
			if (TooFar(High < 0.f ? Square(High) : 0.f))
				Up = -1;
			else
				WeighRow(Up--);
		}
		if (Down < NumWhole)
		{
			const float Low = MinCentreFrom[Down] - Y;
			if (TooFar(Low > 0.f ? Square(Low) : 0.f))
				Down = NumWhole;
			else
				WeighRow(Down++);
		}
	}
	WeighCut(Keep, Spans.Data(), Cut, FromRow, MaxHits, std::numeric_limits<int64>::min(), std::numeric_limits<int64>::max());
	return Keep.NumNear;
}
