#pragma once
// A data asset: an object whose declared fields are authored in a content file
// (Content/<path>.json: {"Class": "...", "Properties": {...}}) and loaded by "/Game/..." path.
#include "Engine/World/Assets/AssetObject.h"

class UDataAsset : public UAssetObject
{
	VORN_CLASS(UDataAsset, UAssetObject)

public:
	// After the asset layer has set the authored fields (derived assets build their lookups here).
	virtual void PostLoad() {}
};
