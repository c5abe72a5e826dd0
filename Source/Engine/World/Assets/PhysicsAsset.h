#pragma once
// The bodies of a skeletal mesh's ragdoll; only its path matters headless.
#include "Engine/World/Assets/AssetObject.h"

class UPhysicsAsset : public UAssetObject
{
	VORN_CLASS(UPhysicsAsset, UAssetObject)
};
