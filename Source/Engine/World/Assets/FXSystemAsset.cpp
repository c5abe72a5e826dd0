/*
 * Implements the effect asset class and lists its duration as a property.
 */
#include "Engine/World/Assets/FXSystemAsset.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UFXSystemAsset)

VORN_BEGIN_PROPERTIES(UFXSystemAsset)
	VORN_PROPERTY(Duration);
VORN_END_PROPERTIES()
