#pragma once
// The map's terrain as an actor: it holds the height field the map was loaded with. Collision and
// navigation read the ground from it; gameplay asks it for heights and surface kinds.
#include "Engine/Assets/HeightField.h"
#include "Engine/World/Actor.h"

class ALandscape : public AActor
{
	VORN_CLASS(ALandscape, AActor)

public:
	void SetHeightField(FHeightField InHeightField)
	{
		HeightField = std::move(InHeightField);
		++HeightFieldChanges;
	}
	const FHeightField& GetHeightField() const { return HeightField; }
	// Counts the fields set: a new field's heights can sit where the old ones were, so what was read of
	// the old one is told apart by this count, not by the address.
	uint32 GetHeightFieldChanges() const { return HeightFieldChanges; }

	// Ground height at (X, Y); off the terrain, the height of its nearest edge.
	double GetHeightAt(double X, double Y) const { return HeightField.GetHeightAt(X, Y); }
	FVector GetNormalAt(double X, double Y) const { return HeightField.GetNormalAt(X, Y); }
	bool ContainsXY(double X, double Y) const { return HeightField.ContainsXY(X, Y); }
	// Physical material name of the ground at (X, Y) ("Dirt", "Mud", ...; none where the map names none).
	FName GetPhysicalMaterialAt(double X, double Y) const { return HeightField.GetMaterialAt(X, Y); }
	FBox GetTerrainBounds() const { return HeightField.GetBounds(); }

	// The first terrain of the world, or null.
	static ALandscape* FindLandscape(const UWorld* World);

private:
	FHeightField HeightField;
	uint32 HeightFieldChanges = 0;
};
