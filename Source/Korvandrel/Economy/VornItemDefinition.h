#pragma once
// One item of the shop, as content describes it: a small immutable description (id, texts, price,
// recipe, stat bonuses, passive tags and effect, active ability, and the flags that decide where and how
// it is sold and kept). The inventory's slots hold references to these; nothing changes them at run time.
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/Assets/PrimaryDataAsset.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Korvandrel/VornTypes.h"

class UGameplayEffect;
class UTexture2D;
class UVornGameplayAbility;

// Nine flat bonuses, each added to the attribute of the same name (Health to MaxHealth, Energy to
// MaxEnergy) while the item sits in an active slot. A commander's talent option uses the same record.
struct FVornItemStats
{
	float Health = 0.f;
	float HealthRegen = 0.f;
	float Energy = 0.f;
	float EnergyRegen = 0.f;
	float Armor = 0.f;
	float AttackDamage = 0.f;
	float AttackSpeed = 0.f;
	float AttackRange = 0.f;
	float MoveSpeed = 0.f;

	// All nine exactly 0: such a record applies nothing.
	bool IsZero() const;
	bool operator==(const FVornItemStats&) const = default;

	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("Health", Health);
		Visit("HealthRegen", HealthRegen);
		Visit("Energy", Energy);
		Visit("EnergyRegen", EnergyRegen);
		Visit("Armor", Armor);
		Visit("AttackDamage", AttackDamage);
		Visit("AttackSpeed", AttackSpeed);
		Visit("AttackRange", AttackRange);
		Visit("MoveSpeed", MoveSpeed);
	}
	void Serialize(FArchive& Ar);
};

class UVornItemDefinition : public UPrimaryDataAsset
{
	VORN_CLASS(UVornItemDefinition, UPrimaryDataAsset)

public:
	UVornItemDefinition();

	// The item's key: catalog lookups, network calls, bots and the HUD name an item by it.
	FName ItemId;
	// Shown to players and written into log lines.
	FText DisplayName;
	FText Description;
	TSoftObjectPtr<UTexture2D> Icon;
	EVornItemCategory Category = EVornItemCategory::Component;
	// The item's own price: the whole price without a recipe, the recipe fee of an assembled item.
	int32 Cost = 0;
	// Items consumed when this one is bought; one item may appear several times.
	TArray<TObjectPtr<UVornItemDefinition>> Components;
	FVornItemStats Stats;
	// Given while the item sits in an active slot, or kept by the player for an upgrade.
	FGameplayTagContainer PassiveTags;
	TSubclassOf<UGameplayEffect> PassiveEffect;
	// Granted while the item sits in an active slot; the item can then be used.
	TSubclassOf<UVornGameplayAbility> ActiveAbility;
	// Each use spends a charge; the item goes when its charges run out.
	bool bConsumable = false;
	// Charges of one purchase, and the charges a further stacked purchase adds.
	int32 MaxCharges = 1;
	// A further purchase adds charges to a held copy instead of taking a new slot.
	bool bStackable = false;
	// An upgrade: buying it gives its PassiveTags to the player for the match and takes no slot.
	bool bAppliesOnPurchase = false;
	bool bSideShop = false;
	// Only the secret shop sells it.
	bool bSecretShop = false;
	// No shop sells it; the game gives it (the drone hangar's prize).
	bool bNotForSale = false;

	// Cost plus the total cost of every component, recursively: the item's full value for pricing and
	// selling. A component that leads back to an item already being summed counts nothing, so a recipe
	// that contains itself ends instead of recursing forever (the catalog refuses such content at load).
	int32 GetTotalCost() const;
	// Empties PassiveTags, then adds each name that is a registered tag; other names are skipped.
	void SetPassiveTagsByName(const TArray<FName>& TagNames);
	// Type "VornItem", name ItemId (the object's own name when ItemId is none).
	FPrimaryAssetId GetPrimaryAssetId() const override;
	// Set by SetPassiveTagsByName: an editor would save the asset.
	bool IsModified() const { return bModified; }

private:
	bool bModified = false;
};

// Items cross the network and archives by the path of the catalog that holds them and their ItemId,
// so both ends find their own copy of the same definition; an item of no catalog travels as none.
FArchive& operator<<(FArchive& Ar, TObjectPtr<UVornItemDefinition>& Item);
