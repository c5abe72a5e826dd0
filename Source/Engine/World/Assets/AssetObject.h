#pragma once
// A presentation asset known by its content path ("/Game/Meshes/SM_Crate.SM_Crate"). Headless runs draw
// nothing, so an asset is mostly its path plus the few facts game code asks about; the asset layer fills
// them in when it loads one.
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/Object/Object.h"

class UAssetObject : public UObject
{
	VORN_CLASS(UAssetObject, UObject)

public:
	const FSoftObjectPath& GetAssetPath() const { return AssetPath; }
	void SetAssetPath(const FSoftObjectPath& InPath) { AssetPath = InPath; }
	// The path as text; "" for an object made at run time.
	FString GetPathName() const { return AssetPath.ToString(); }

private:
	FSoftObjectPath AssetPath;
};
