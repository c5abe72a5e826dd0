#include "Korvandrel/Map/VornPhysicalMaterial.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UVornPhysicalMaterial)

VORN_BEGIN_PROPERTIES(UVornPhysicalMaterial)
	VORN_PROPERTY(Terrain);
VORN_END_PROPERTIES()

UVornPhysicalMaterial::UVornPhysicalMaterial() = default;
