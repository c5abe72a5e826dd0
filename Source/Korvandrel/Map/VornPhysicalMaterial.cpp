/*
 * Turns a ground's terrain into the two answers the dig test needs, whether it can be dug and how
 * fast, with unlisted terrains refused and given normal speed.
 */
#include "Korvandrel/Map/VornPhysicalMaterial.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UVornPhysicalMaterial)

VORN_BEGIN_PROPERTIES(UVornPhysicalMaterial)
	VORN_PROPERTY(Terrain);
VORN_END_PROPERTIES()

UVornPhysicalMaterial::UVornPhysicalMaterial() = default;

bool UVornPhysicalMaterial::CanDig() const
{
	return Terrain == EVornTerrain::Dirt || Terrain == EVornTerrain::Grass || Terrain == EVornTerrain::Mud || Terrain == EVornTerrain::DeepMud;
}

float UVornPhysicalMaterial::DigSpeedFactor() const
{
	return Terrain == EVornTerrain::DeepMud ? 0.7f : 1.f;
}
