/*
 * Implements the static mesh class and lists its slots, sockets and bounding box as properties.
 */
#include "Engine/World/Assets/StaticMesh.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UStaticMesh)

VORN_BEGIN_PROPERTIES(UStaticMesh)
	VORN_PROPERTY(MaterialSlots);
	VORN_PROPERTY(Sockets);
	VORN_PROPERTY(BoundsOrigin);
	VORN_PROPERTY(BoxExtent);
VORN_END_PROPERTIES()
