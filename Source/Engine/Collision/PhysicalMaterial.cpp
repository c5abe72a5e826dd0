/*
 * Lists the physical material's tunable fields for the property system, names the surface types,
 * and reads the surface type off a material that may be null.
 */
#include "Engine/Collision/PhysicalMaterial.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UPhysicalMaterial)

VORN_BEGIN_PROPERTIES(UPhysicalMaterial)
	VORN_PROPERTY(Friction);
	VORN_PROPERTY(Restitution);
	VORN_PROPERTY(Density);
	VORN_PROPERTY(SurfaceType);
VORN_END_PROPERTIES()

const FEnumInfo& TEnumReflection<EPhysicalSurface>::Get()
{
	// The names follow the order of the enum's declaration, so a new surface type has to be added
	// at the same place in both.
	static const FEnumInfo Info("EPhysicalSurface",
		"SurfaceType_Default, SurfaceType1, SurfaceType2, SurfaceType3, SurfaceType4, SurfaceType5, SurfaceType6, SurfaceType7, "
		"SurfaceType8, SurfaceType9, SurfaceType10, SurfaceType11, SurfaceType12, SurfaceType13, SurfaceType14, SurfaceType15, "
		"SurfaceType16, SurfaceType_Max");
	return Info;
}

UPhysicalMaterial::UPhysicalMaterial() = default;

EPhysicalSurface UPhysicalMaterial::DetermineSurfaceType(const UPhysicalMaterial* PhysicalMaterial)
{
	return PhysicalMaterial ? PhysicalMaterial->SurfaceType : SurfaceType_Default;
}
