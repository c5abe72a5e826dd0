/*
 * Implements the physics asset class, which adds no properties here.
 */
#include "Engine/World/Assets/PhysicsAsset.h"

VORN_IMPLEMENT_CLASS(UPhysicsAsset)
