/*
 * Implements the base class that the presentation assets derive from.
 */
#include "Engine/World/Assets/AssetObject.h"

VORN_IMPLEMENT_CLASS(UAssetObject)
