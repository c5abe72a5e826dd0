#pragma once
// One item of the shop, as content describes it: its id, name, and the ability it gives while it sits
// in an active inventory slot.
#include "Engine/Assets/PrimaryDataAsset.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Korvandrel/VornTypes.h"

class UVornGameplayAbility;

class UVornItemDefinition : public UPrimaryDataAsset
{
	VORN_CLASS(UVornItemDefinition, UPrimaryDataAsset)

public:
	UVornItemDefinition();

	FName ItemId;
	FText DisplayName;
	EVornItemCategory Category = EVornItemCategory::Component;
	int32 Cost = 0;
	// Granted while the item sits in an active slot; the item can then be used.
	TSubclassOf<UVornGameplayAbility> ActiveAbility;
	// Each use spends a charge.
	bool bConsumable = false;
	int32 MaxCharges = 1;
};
