/*
 * Implements the skeletal mesh class; BoneParents is listed beside Bones because it pairs by
 * index.
 */
#include "Engine/World/Assets/SkeletalMesh.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(USkeletalMesh)

VORN_BEGIN_PROPERTIES(USkeletalMesh)
	VORN_PROPERTY(MaterialSlots);
	VORN_PROPERTY(Sockets);
	VORN_PROPERTY(Bones);
	VORN_PROPERTY(BoneParents);
VORN_END_PROPERTIES()
