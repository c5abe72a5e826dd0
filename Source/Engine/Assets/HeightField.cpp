/*
 * Answers questions about a height grid: whether it is well formed, and its height, normal,
 * material and bounds. Point queries use Locate to turn a world position into a cell and a
 * fraction; height and normal then choose the same one of the cell's two triangles. The queries do
 * not call IsValid: they check the array sizes they index and fall back to a plain answer, but
 * take CellSize as given.
 */
#include "Engine/Assets/HeightField.h"

#include "Engine/Core/StringFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Cell coordinates of a point clamped to the grid: the cell index and the fraction inside it.
	void Locate(const FHeightField& Field, double X, double Y, int32& OutColumn, int32& OutRow, double& OutFx, double& OutFy)
	{
		const double GridX = Field.ToGridX(X);
		const double GridY = Field.ToGridY(Y);
		// Needs at least two columns. The limit gives the far edge to the last cell: with 5
		// columns of 100 units from 0, X = 400 is grid 4, so column 3 with fraction 1.
		OutColumn = std::min(static_cast<int32>(GridX), Field.Columns - 2);
		OutRow = std::min(static_cast<int32>(GridY), Field.Rows - 2);
		OutFx = GridX - OutColumn;
		OutFy = GridY - OutRow;
	}
}

bool FHeightField::IsValid(FString* OutError) const
{
	auto Fail = [OutError](FString Why) {
		if (OutError) *OutError = std::move(Why);
		return false;
	};
	if (Columns < 2 || Rows < 2) return Fail(Printf("needs at least 2 x 2 vertices, has %d x %d", Columns, Rows));
	// Widened before multiplying, as the product of two large int32 values would overflow.
	if (static_cast<int64>(Columns) * Rows > MaxVertices) return Fail(Printf("%d x %d vertices is more than %d", Columns, Rows, MaxVertices));
	if (!std::isfinite(CellSize) || CellSize <= 0.0) return Fail("cell size must be a positive number");
	if (!std::isfinite(Origin.X) || !std::isfinite(Origin.Y) || !std::isfinite(Origin.Z)) return Fail("origin is not finite");
	if (static_cast<int64>(Heights.size()) != static_cast<int64>(Columns) * Rows)
		return Fail(Printf("has %zu heights for %d x %d vertices", Heights.size(), Columns, Rows));
	for (const float H : Heights)
		if (!std::isfinite(H)) return Fail("a height is not finite");
	if (!CellMaterials.empty())
	{
		const int64 Cells = static_cast<int64>(Columns - 1) * (Rows - 1);
		if (static_cast<int64>(CellMaterials.size()) != Cells)
			return Fail(Printf("has %zu cell materials for %lld cells", CellMaterials.size(), static_cast<long long>(Cells)));
		for (const uint8 Index : CellMaterials)
			if (Index >= CellMaterialNames.size()) return Fail(Printf("cell material index %d has no material name", Index));
	}
	return true;
}

double FHeightField::GetVertexHeight(int32 Column, int32 Row) const
{
	// The inner max keeps the upper bound at 0 for an empty grid, because std::clamp needs low <=
	// high.
	Column = std::clamp(Column, 0, std::max(Columns - 1, 0));
	Row = std::clamp(Row, 0, std::max(Rows - 1, 0));
	const size_t Index = static_cast<size_t>(Row) * Columns + Column;
	return Origin.Z + (Index < Heights.size() ? Heights[Index] : 0.f);
}

FVector FHeightField::GetVertex(int32 Column, int32 Row) const
{
	return FVector(Origin.X + Column * CellSize, Origin.Y + Row * CellSize, GetVertexHeight(Column, Row));
}

double FHeightField::GetHeightAt(double X, double Y) const
{
	if (Columns < 2 || Rows < 2 || Heights.size() != static_cast<size_t>(Columns) * Rows) return Origin.Z;
	int32 C = 0, R = 0;
	double Fx = 0, Fy = 0;
	Locate(*this, X, Y, C, R, Fx, Fy);
	const double H00 = GetVertexHeight(C, R), H10 = GetVertexHeight(C + 1, R);
	const double H01 = GetVertexHeight(C, R + 1), H11 = GetVertexHeight(C + 1, R + 1);
	// Lower triangle (00, 10, 11) when Fx >= Fy, upper triangle (00, 11, 01) otherwise.
	if (Fx >= Fy) return H00 + (H10 - H00) * Fx + (H11 - H10) * Fy;
	// On the diagonal both formulas give H00 + (H11 - H00) * Fx, so the triangles meet without a
	// step. In the lower one, heights 0, 10 and 30 at 00, 10 and 11 with Fx 0.5 and Fy 0.25 give 5
	// + 5 = 10.
	return H00 + (H11 - H01) * Fx + (H01 - H00) * Fy;
}

FVector FHeightField::GetNormalAt(double X, double Y) const
{
	if (Columns < 2 || Rows < 2 || Heights.size() != static_cast<size_t>(Columns) * Rows) return FVector(0, 0, 1);
	int32 C = 0, R = 0;
	double Fx = 0, Fy = 0;
	Locate(*this, X, Y, C, R, Fx, Fy);
	const double H00 = GetVertexHeight(C, R), H10 = GetVertexHeight(C + 1, R);
	const double H01 = GetVertexHeight(C, R + 1), H11 = GetVertexHeight(C + 1, R + 1);
	const double Dx = Fx >= Fy ? (H10 - H00) : (H11 - H01); // height change per cell along X
	const double Dy = Fx >= Fy ? (H11 - H10) : (H01 - H00);
	// The upward normal of a slope is (-dz/dx, -dz/dy, 1). A rise of 100 along X over a cell of
	// 100 gives (-1, 0, 1) before normalizing.
	const FVector Normal(-Dx / CellSize, -Dy / CellSize, 1.0);
	return Normal.GetSafeNormal();
}

FName FHeightField::GetMaterialAt(double X, double Y) const
{
	for (auto It = Regions.rbegin(); It != Regions.rend(); ++It)
		if (X >= It->MinX && X <= It->MaxX && Y >= It->MinY && Y <= It->MaxY) return It->Material;
	// Locate clamps, so without ContainsXY a point off the grid would take the material of an edge
	// cell.
	if (!CellMaterials.empty() && ContainsXY(X, Y) && CellMaterials.size() == static_cast<size_t>(Columns - 1) * (Rows - 1))
	{
		int32 C = 0, R = 0;
		double Fx = 0, Fy = 0;
		Locate(*this, X, Y, C, R, Fx, Fy);
		// A row has one cell fewer than vertices: with 5 columns, cell (2, 1) is 1 * 4 + 2 = 6.
		const uint8 Index = CellMaterials[static_cast<size_t>(R) * (Columns - 1) + C];
		if (Index < CellMaterialNames.size()) return CellMaterialNames[Index];
	}
	return DefaultMaterial;
}

FBox FHeightField::GetBounds() const
{
	// The empty test also protects the dereferences below, since minmax_element returns end
	// iterators for an empty range.
	if (Columns < 2 || Rows < 2 || Heights.empty()) return FBox();
	const auto [Low, High] = std::minmax_element(Heights.begin(), Heights.end());
	return FBox(FVector(Origin.X, Origin.Y, Origin.Z + *Low), FVector(Origin.X + GetSizeX(), Origin.Y + GetSizeY(), Origin.Z + *High));
}
