#pragma once
// The map's ground: a regular grid of heights in world space, with a physical material name for every
// point of the ground (the terrain kinds Dirt, Grass, Mud, DeepMud, Water, Asphalt, Concrete, Rock, or any
// name the game gives its surfaces).
//
// Vertex (Column, Row) sits at (Origin.X + Column * CellSize, Origin.Y + Row * CellSize) with height
// Origin.Z + Heights[Row * Columns + Column]. Each cell is two triangles split along the diagonal from
// its (0, 0) corner to its (1, 1) corner; GetHeightAt answers on those triangles, so collision built from
// the same triangles agrees with it.
#include "Engine/Core/Math.h"
#include "Engine/Core/Name.h"

#include <algorithm>

struct FHeightFieldMaterialRegion
{
	FName Material;
	// World XY rectangle (inclusive).
	double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

struct FHeightField
{
	// Vertices along one side, and in all.
	static constexpr int32 MaxColumns = 4097;
	static constexpr int32 MaxVertices = MaxColumns * MaxColumns;

	FVector Origin = FVector::ZeroVector;
	double CellSize = 100.0;
	int32 Columns = 0; // vertices along X
	int32 Rows = 0;    // vertices along Y
	TArray<float> Heights; // Columns * Rows, row by row

	// Material of the points that nothing else names.
	FName DefaultMaterial;
	// Per cell ((Columns - 1) * (Rows - 1), row by row) an index into CellMaterialNames; empty for none.
	TArray<FName> CellMaterialNames;
	TArray<uint8> CellMaterials;
	// Rectangles over everything else; the last one containing a point wins.
	TArray<FHeightFieldMaterialRegion> Regions;

	// A grid of at least 2 x 2 vertices with a height for each and a positive cell size; cell materials,
	// when given, one per cell with valid indices.
	bool IsValid(FString* OutError = nullptr) const;
	// Grid coordinate (in cells) of a world X or Y, clamped to the grid; a point that is not a number is at
	// the grid's first edge, so no query ever turns NaN into a cell index.
	// (Inline: every ground query of every unit asks them.)
	double ToGridX(double X) const { return ClampToGrid((X - Origin.X) / CellSize, Columns); }
	double ToGridY(double Y) const { return ClampToGrid((Y - Origin.Y) / CellSize, Rows); }
	double GetSizeX() const { return Columns > 1 ? (Columns - 1) * CellSize : 0.0; }
	double GetSizeY() const { return Rows > 1 ? (Rows - 1) * CellSize : 0.0; }
	bool ContainsXY(double X, double Y) const
	{
		return Columns > 1 && Rows > 1 && X >= Origin.X && Y >= Origin.Y && X <= Origin.X + GetSizeX() && Y <= Origin.Y + GetSizeY();
	}
	// Height of the ground at (X, Y); points off the grid take the height of its nearest edge.
	double GetHeightAt(double X, double Y) const;
	double GetVertexHeight(int32 Column, int32 Row) const;
	FVector GetVertex(int32 Column, int32 Row) const;
	// Unit normal of the triangle under (X, Y).
	FVector GetNormalAt(double X, double Y) const;
	// Physical material name at (X, Y): the last region containing it, else its cell's material, else the
	// default. Off the grid only regions and the default apply.
	FName GetMaterialAt(double X, double Y) const;
	// The box holding every vertex.
	FBox GetBounds() const;

private:
	static double ClampToGrid(double Cells, int32 Count) { return Cells >= 0.0 ? std::min(Cells, static_cast<double>(Count - 1)) : 0.0; }
};
