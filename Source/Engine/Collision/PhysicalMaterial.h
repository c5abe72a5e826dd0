#pragma once
// What a surface is made of. Traces that ask for it (bReturnPhysicalMaterial) report the physical
// material of what they hit; the game derives its own kinds of ground from this class. Physical
// materials are data assets: Content/PhysicalMaterials/PM_<Name>.json gives the material the map's
// surfaces call <Name> (see UCollisionScene::ResolvePhysicalMaterial).
#include "Engine/Assets/DataAsset.h"
#include "Engine/Core/Enum.h"

enum EPhysicalSurface : uint8
{
	SurfaceType_Default,
	SurfaceType1,
	SurfaceType2,
	SurfaceType3,
	SurfaceType4,
	SurfaceType5,
	SurfaceType6,
	SurfaceType7,
	SurfaceType8,
	SurfaceType9,
	SurfaceType10,
	SurfaceType11,
	SurfaceType12,
	SurfaceType13,
	SurfaceType14,
	SurfaceType15,
	SurfaceType16,
	SurfaceType_Max,
};

template <> struct TEnumReflection<EPhysicalSurface>
{
	static const FEnumInfo& Get();
};

class UPhysicalMaterial : public UDataAsset
{
	VORN_CLASS(UPhysicalMaterial, UDataAsset)

public:
	UPhysicalMaterial();

	float Friction = 0.7f;
	float Restitution = 0.3f;
	// Grams per cubic centimetre.
	float Density = 1.f;
	EPhysicalSurface SurfaceType = SurfaceType_Default;

	// The surface type of a material, SurfaceType_Default for none.
	static EPhysicalSurface DetermineSurfaceType(const UPhysicalMaterial* PhysicalMaterial);
};
