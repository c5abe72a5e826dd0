/*
 * Builds the type-and-name identity of a data asset and its text form.
 */
#include "Engine/Assets/PrimaryDataAsset.h"

VORN_IMPLEMENT_CLASS(UPrimaryDataAsset)

FString FPrimaryAssetId::ToString() const
{
	// An id with only one half set also gives the empty string.
	return IsValid() ? PrimaryAssetType.ToString() + ":" + PrimaryAssetName.ToString() : FString();
}

FPrimaryAssetId UPrimaryDataAsset::GetPrimaryAssetId() const
{
	FPrimaryAssetId Id;
	Id.PrimaryAssetType = FName(GetClass()->GetName());
	Id.PrimaryAssetName = GetAssetPath().IsNull() ? GetFName() : FName(GetAssetPath().GetAssetName());
	return Id;
}
