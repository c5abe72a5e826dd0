#pragma once
// The game's kind of ground. The map's surfaces name their physical material ("Mud"), and the collision
// scene finds the asset /Game/PhysicalMaterials/PM_<Name>, which is one of these: ground checks read its
// terrain for the units' speed, their sinking into water and the dig rules.
#include "Engine/Collision/PhysicalMaterial.h"
#include "Engine/Core/Enum.h"

VORN_ENUM(EVornTerrain, uint8, Dirt, Grass, Mud, DeepMud, Water, Asphalt, Concrete, Rock)

class UVornPhysicalMaterial : public UPhysicalMaterial
{
	VORN_CLASS(UVornPhysicalMaterial, UPhysicalMaterial)

public:
	UVornPhysicalMaterial();

	EVornTerrain Terrain = EVornTerrain::Dirt;

	// Dirt, grass, mud and deep mud can be dug; water, asphalt, concrete and rock cannot.
	bool CanDig() const;
	// 0.7 for deep mud, 1 for every other terrain (also those that cannot be dug).
	float DigSpeedFactor() const;
};
