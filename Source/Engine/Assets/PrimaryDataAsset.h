#pragma once
// A data asset that is looked up by its own identity (type and name) rather than only by path: shop
// catalogs, settings assets.
#include "Engine/Assets/DataAsset.h"

struct FPrimaryAssetId
{
	FName PrimaryAssetType;
	FName PrimaryAssetName;

	bool IsValid() const { return PrimaryAssetType.IsValid() && PrimaryAssetName.IsValid(); }
	// "Type:Name"; "" when invalid.
	FString ToString() const;
	bool operator==(const FPrimaryAssetId& O) const { return PrimaryAssetType == O.PrimaryAssetType && PrimaryAssetName == O.PrimaryAssetName; }
};

class UPrimaryDataAsset : public UDataAsset
{
	VORN_CLASS(UPrimaryDataAsset, UDataAsset)

public:
	// The type is the class name, the name is the asset's own name (the last part of its path, or the
	// object name for one made at run time).
	virtual FPrimaryAssetId GetPrimaryAssetId() const;
};
