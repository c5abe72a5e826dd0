#include "Engine/Navigation/CrowdNeighbourGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

FCrowdNeighbourGrid::FCrowdNeighbourGrid(float CellSize) : InvCellSize(1.f / CellSize) {}

void FCrowdNeighbourGrid::Clear()
{
	Items.clear();
	// An empty grid answers nothing, not the rows of the last step.
	RowStarts.clear();
	FirstRow = 0;
	bSorted.store(true, std::memory_order_relaxed);
	bWeighByRows = true;
	bCentresInside = true;
	MaxSpanX = 1;
	MaxSpanY = 1;
	LongestLeadX = LongestLeadY = 0.f;
	ShortestLeadX = ShortestLeadY = std::numeric_limits<float>::infinity();
	bCellStarts = false;
	bCellsBefore.store(false, std::memory_order_relaxed);
	bRowsApart = false;
}

void FCrowdNeighbourGrid::AddItem(int32 Id, float MinX, float MinY, float MaxX, float MaxY)
{
	AddItem(Id, MinX, MinY, MaxX, MaxY, (MinX + MaxX) * 0.5f, (MinY + MaxY) * 0.5f);
}

void FCrowdNeighbourGrid::Sort()
{
	int32 LowRow = 0, HighRow = -1, LowColumn = 0, HighColumn = -1;
	bool bIdsRising = true;
	for (size_t i = 0; i < Items.size(); ++i)
	{
		LowRow = i == 0 ? Items[i].MinY : std::min(LowRow, Items[i].MinY);
		HighRow = i == 0 ? Items[i].MinY : std::max(HighRow, Items[i].MinY);
		LowColumn = i == 0 ? Items[i].MinX : std::min(LowColumn, Items[i].MinX);
		HighColumn = i == 0 ? Items[i].MinX : std::max(HighColumn, Items[i].MinX);
		bIdsRising = bIdsRising && (i == 0 || Items[i - 1].Id < Items[i].Id);
	}
	FirstRow = LowRow;
	// Rows far apart would make the tables of rows much larger than the footprints (or longer than the
	// integers count): such a grid keeps its footprints as added and answers from all of them.
	const int64 RowSpan = static_cast<int64>(HighRow) - LowRow + 1;
	bRowsApart = RowSpan > static_cast<int64>(Items.size()) * 16 + 1024;
	bCellStarts = false;
	bCellsBefore.store(false, std::memory_order_relaxed);
	if (bRowsApart)
	{
		RowStarts.clear();
		bWeighByRows = false;
		return;
	}
	const int32 Rows = static_cast<int32>(RowSpan);
	// The table of where rows go on from each column, when it holds no more than a few entries a footprint.
	CellsFirstColumn = LowColumn;
	ColumnStride = static_cast<int64>(HighColumn) - LowColumn + 2;
	const int64 MostCells = static_cast<int64>(Items.size()) * 16 + 1024;
	bCellStarts = !Items.empty() && ColumnStride <= MostCells && Rows <= MostCells / ColumnStride;
	Unsorted.swap(Items);
	Items.resize(Unsorted.size());
	RowStarts.resize(static_cast<size_t>(Rows) + 1);
	const size_t Stride = static_cast<size_t>(ColumnStride);
	if (bCellStarts && bIdsRising)
	{
		// Counted into their first cells, which taken row by row are the table itself (with one entry
		// more, for the counting); placed in the order added, each cell keeps its footprints by id.
		const size_t NumCells = static_cast<size_t>(Rows) * Stride;
		CellStarts.assign(NumCells + 1, 0);
		auto CellIndex = [&](const FItem& Item) {
			return static_cast<size_t>(Item.MinY - FirstRow) * Stride + static_cast<size_t>(static_cast<int64>(Item.MinX) - LowColumn);
		};
		for (const FItem& Item : Unsorted) ++CellStarts[CellIndex(Item) + 1];
		for (size_t Cell = 1; Cell <= NumCells; ++Cell) CellStarts[Cell] += CellStarts[Cell - 1];
		for (size_t Row = 0; Row < static_cast<size_t>(Rows); ++Row) RowStarts[Row] = CellStarts[Row * Stride];
		RowStarts[static_cast<size_t>(Rows)] = static_cast<int32>(Items.size());
		Fill.assign(CellStarts.begin(), CellStarts.end() - 1);
		for (const FItem& Item : Unsorted) Items[static_cast<size_t>(Fill[CellIndex(Item)]++)] = Item;
	}
	else
	{
		// Into rows by counting, then each row by first column and id: rows are short.
		std::fill(RowStarts.begin(), RowStarts.end(), 0);
		for (const FItem& Item : Unsorted) ++RowStarts[static_cast<size_t>(Item.MinY - FirstRow) + 1];
		for (int32 Row = 0; Row < Rows; ++Row) RowStarts[static_cast<size_t>(Row) + 1] += RowStarts[static_cast<size_t>(Row)];
		Fill.assign(RowStarts.begin(), RowStarts.end() - 1);
		for (const FItem& Item : Unsorted) Items[static_cast<size_t>(Fill[static_cast<size_t>(Item.MinY - FirstRow)]++)] = Item;
		auto InRow = [](const FItem& A, const FItem& B) { return A.MinX != B.MinX ? A.MinX < B.MinX : A.Id < B.Id; };
		for (int32 Row = 0; Row < Rows; ++Row)
		{
			FItem* Begin = Items.data() + RowStarts[static_cast<size_t>(Row)];
			FItem* End = Items.data() + RowStarts[static_cast<size_t>(Row) + 1];
			if (End - Begin > 32)
			{
				std::sort(Begin, End, InRow);
				continue;
			}
			for (FItem* It = Begin + 1; It < End; ++It)
			{
				const FItem Item = *It;
				FItem* Slot = It;
				for (; Slot != Begin && InRow(Item, Slot[-1]); --Slot) *Slot = Slot[-1];
				*Slot = Item;
			}
		}
		if (bCellStarts)
		{
			CellStarts.resize(static_cast<size_t>(static_cast<int64>(Rows) * ColumnStride));
			for (int32 Row = 0; Row < Rows; ++Row)
			{
				// Each footprint begins the columns from the one after the last footprint's up to its own.
				int32* RowCells = CellStarts.data() + static_cast<size_t>(Row) * Stride;
				size_t Filled = 0;
				for (int32 Index = RowStarts[static_cast<size_t>(Row)]; Index < RowStarts[static_cast<size_t>(Row) + 1]; ++Index)
				{
					const size_t Column = static_cast<size_t>(static_cast<int64>(Items[static_cast<size_t>(Index)].MinX) - LowColumn);
					if (Column < Filled) continue;
					std::fill(RowCells + Filled, RowCells + Column + 1, Index);
					Filled = Column + 1;
				}
				std::fill(RowCells + Filled, RowCells + ColumnStride, RowStarts[static_cast<size_t>(Row) + 1]);
			}
		}
	}
	// The bounds of the rows' centres serve only searches that cannot keep to a window of cells: with the
	// table and every centre in its footprint, every search does (and a footprint added sorts again).
	if (bCellStarts && bCentresInside) return;
	// An empty row lies beyond every distance.
	RowsMaxCentreUpTo.assign(static_cast<size_t>(Rows), -std::numeric_limits<float>::infinity());
	RowsMinCentreFrom.assign(static_cast<size_t>(Rows), std::numeric_limits<float>::infinity());
	for (const FItem& Item : Items)
	{
		const size_t Row = static_cast<size_t>(Item.MinY - FirstRow);
		RowsMaxCentreUpTo[Row] = std::max(RowsMaxCentreUpTo[Row], Item.CentreY);
		RowsMinCentreFrom[Row] = std::min(RowsMinCentreFrom[Row], Item.CentreY);
	}
	for (size_t Row = 1; Row < RowsMaxCentreUpTo.size(); ++Row) RowsMaxCentreUpTo[Row] = std::max(RowsMaxCentreUpTo[Row], RowsMaxCentreUpTo[Row - 1]);
	for (size_t Row = RowsMinCentreFrom.size(); Row-- > 1;) RowsMinCentreFrom[Row - 1] = std::min(RowsMinCentreFrom[Row - 1], RowsMinCentreFrom[Row]);
}

void FCrowdNeighbourGrid::CountCellsBefore()
{
	const size_t Stride = static_cast<size_t>(ColumnStride);
	const size_t Rows = RowStarts.size() - 1;
	CellsBefore.resize((Rows + 1) * Stride);
	std::fill(CellsBefore.begin(), CellsBefore.begin() + static_cast<std::ptrdiff_t>(Stride), 0);
	for (size_t Row = 0; Row < Rows; ++Row)
	{
		const int32* RowCells = CellStarts.data() + Row * Stride;
		const int32* Above = CellsBefore.data() + Row * Stride;
		int32* Below = CellsBefore.data() + (Row + 1) * Stride;
		size_t Place = 0;
#if defined(__SSE2__)
		// Four places at a time: the table is as wide as the crowd, and made once a step.
		const __m128i RowStart = _mm_set1_epi32(RowStarts[Row]);
		for (; Place + 4 <= Stride; Place += 4)
		{
			const __m128i Sum = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Above + Place)),
				_mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(RowCells + Place)), RowStart));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Below + Place), Sum);
		}
#endif
		for (; Place < Stride; ++Place) Below[Place] = Above[Place] + RowCells[Place] - RowStarts[Row];
	}
	if (MaxSpanX != 2) return;
	WideInCells.assign(Rows * Stride, 0);
	const bool bTallCounts = MaxSpanY == 2;
	TallUpTo.resize(bTallCounts ? Items.size() + 1 : 0);
	TallWideUpTo.resize(TallUpTo.size());
	int32 Tall = 0, TallWide = 0;
	for (size_t Index = 0; Index < Items.size(); ++Index)
	{
		const FItem& Item = Items[Index];
		const int32 bWide = Item.MaxX != Item.MinX, bTall = Item.MaxY != Item.MinY;
		WideInCells[static_cast<size_t>(Item.MinY - FirstRow) * Stride + static_cast<size_t>(static_cast<int64>(Item.MinX) - CellsFirstColumn)] += bWide;
		if (!bTallCounts) continue;
		TallUpTo[Index] = Tall;
		TallWideUpTo[Index] = TallWide;
		Tall += bTall;
		TallWide += bTall & bWide;
	}
	if (!bTallCounts) return;
	TallUpTo.back() = Tall;
	TallWideUpTo.back() = TallWide;
}

void FCrowdNeighbourGrid::MakeOnce(std::atomic<bool>& bMade, void (FCrowdNeighbourGrid::*Make)()) const
{
	const std::lock_guard<std::mutex> Lock(MakeLock);
	if (bMade.load(std::memory_order_relaxed)) return;
	// What the grid makes for its queries, it makes once for all of them; no query reads it before the
	// flag says it is made, and none changes it after.
	(const_cast<FCrowdNeighbourGrid*>(this)->*Make)();
	bMade.store(true, std::memory_order_release);
}

void FCrowdNeighbourGrid::GatherFirst(const FSpan* RowSpans, size_t NumSpans, int32 QMinX, int32 QMinY, size_t Room, TArray<FFound>& Found) const
{
	Found.clear();
	for (size_t i = 0; i < NumSpans; ++i)
		for (const FItem* It = RowSpans[i].Begin; It != RowSpans[i].End && It->MinX <= RowSpans[i].QMaxX; ++It)
			if (It->MaxX >= QMinX && It->MaxY >= QMinY) Found.push_back({OrderOf(*It, RowSpans[i].RowCells, QMinX), It});
	KeepFirstFound(Room, Found);
}

void FCrowdNeighbourGrid::GatherApart(int32 QMinX, int32 QMinY, int32 QMaxX, int32 QMaxY, size_t Room, TArray<FFound>& Found) const
{
	const uint64 Width = static_cast<uint64>(static_cast<int64>(QMaxX) - QMinX + 1);
	Found.clear();
	for (const FItem& Item : Items)
		if (Item.MinX <= QMaxX && Item.MaxX >= QMinX && Item.MinY <= QMaxY && Item.MaxY >= QMinY)
			Found.push_back({OrderOf(Item, static_cast<uint64>(static_cast<int64>(std::max(Item.MinY, QMinY)) - QMinY) * Width, QMinX), &Item});
	KeepFirstFound(Room, Found);
}

void FCrowdNeighbourGrid::KeepFirstFound(size_t Room, TArray<FFound>& Found)
{
	if (Found.size() <= Room) return;
	std::nth_element(Found.begin(), Found.begin() + static_cast<std::ptrdiff_t>(Room), Found.end(), ByOrder);
	Found.resize(Room);
}

int32 FCrowdNeighbourGrid::QueryItems(float MinX, float MinY, float MaxX, float MaxY, FHit* OutHits, int32 MaxHits) const
{
	int32 Count = 0;
	VisitItems(MinX, MinY, MaxX, MaxY, MaxHits, [&](int32 Id, uint64 Order) { OutHits[Count++] = {Order, Id}; });
	return Count;
}
