#pragma once
// The abilities of usable items. While an item with an ActiveAbility sits in active inventory slot s,
// the inventory grants its ability with input id 10 + s; the unit's cast entry activates it like any
// ability. UVornItemAbility ties activation to the inventory (the slot must hold a usable item) and
// spends one charge of a consumable when the ability commits (CommitItem); each subclass is one item's
// effect. Every item ability is level 1 and costs no energy; its cooldown belongs to the slot.
//
// A cast point comes from the client's order, so every point is checked to be a finite number, and
// placements and the suppressor's target are checked against the cast range again on the server.
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class AVornStructure;
class AVornUnitBase;
class AVornWardDrone;
class UVornInventoryComponent;

class UVornItemAbility : public UVornGameplayAbility
{
	VORN_CLASS(UVornItemAbility, UVornGameplayAbility)

public:
	UVornItemAbility();
	// Abstract: only the item classes are granted.
	~UVornItemAbility() override = 0;

	// The owning unit's inventory.
	UVornInventoryComponent* GetInventory() const;
	// The inventory slot of the current grant: GetSlotIndex() - 10.
	int32 GetInventorySlot() const;
	// CommitAbility, then one charge of the slot's consumable and the log line.
	bool CommitItem(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo);

	// The engine's and the base checks, then the inventory must say the slot's item can be used.
	bool CanActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayTagContainer* SourceTags = nullptr, const FGameplayTagContainer* TargetTags = nullptr,
		FGameplayTagContainer* OptionalRelevantTags = nullptr) const override;

protected:
	// Ends at once, cancelled: nothing spent unless the commit itself succeeded.
	void Cancel(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo);
	// Ends normally after the effect.
	void Finish(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo);
	// The cast point when it is a finite number.
	bool GetFiniteCastLocation(FVector& OutLocation) const;
	// Point within the cast range of the caster (horizontally), with a little slack for the click.
	bool IsWithinCastRange(const AVornUnitBase* Caster, const FVector& Point, float ExtraSlack = 0.f) const;
	// Moves the caster to Spot keeping its rotation, without a collision test.
	static void TeleportCaster(AVornUnitBase* Caster, const FVector& Spot);
};

// Heals TotalHeal over Seconds.
class UGA_ItemBandage : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemBandage, UVornItemAbility)

public:
	UGA_ItemBandage();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	float TotalHeal = 120.f;
	float Seconds = 12.f;
};

// Restores TotalEnergy over Seconds.
class UGA_ItemEnergyRation : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemEnergyRation, UVornItemAbility)

public:
	UGA_ItemEnergyRation();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	float TotalEnergy = 150.f;
	float Seconds = 10.f;
};

// Return to base: channels, then puts the caster beside its own structure nearest to the clicked point.
class UGA_ItemReturnOrder : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemReturnOrder, UVornItemAbility)

public:
	UGA_ItemReturnOrder();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	// Any end (completion, cancellation, death) clears the channel.
	void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled) override;
	void OnChannelComplete();

	// The living structure (command post included) of Team horizontally nearest to Point; the first
	// found keeps a tie. Null when Team has none.
	static AVornStructure* FindNearestOwnStructure(const UObject* WorldContext, EVornTeam Team, const FVector& Point);

	float ChannelSeconds = 3.f;
	float ArriveOffset = 300.f;

	// Server only, while channelling.
	FTimerHandle ChannelTimer;
	TWeakObjectPtr<AVornStructure> DestinationStructure;
};

// A short jump towards the clicked point, refused shortly after taking damage.
class UGA_ItemUplink : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemUplink, UVornItemAbility)

public:
	UGA_ItemUplink();
	bool CanActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayTagContainer* SourceTags = nullptr, const FGameplayTagContainer* TargetTags = nullptr,
		FGameplayTagContainer* OptionalRelevantTags = nullptr) const override;
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	// Where the jump from the caster towards Point ends: at most MaxDistance away, on the navigation mesh
	// when the world has one. OutSpot is the caster's location when no walkable spot can be found.
	bool FindLandingSpot(const AVornUnitBase* Caster, const FVector& Point, FVector& OutSpot) const;

	float MaxDistance = 1200.f;
	float DamageLockSeconds = 3.f;
};

// Magic immunity for Seconds; stuns, slows and silences on the user go at once.
class UGA_ItemEMPArmor : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemEMPArmor, UVornItemAbility)

public:
	UGA_ItemEMPArmor();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	float Seconds = 5.f;
};

// Allies within Radius (the user always, once) move faster for Seconds.
class UGA_ItemAssaultBoots : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemAssaultBoots, UVornItemAbility)

public:
	UGA_ItemAssaultBoots();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	float Radius = 900.f;
	float SpeedFraction = 0.2f;
	float Seconds = 6.f;
};

// Puts a ward drone of WardClass above the clicked point; the base class has none and always ends cancelled.
class UGA_ItemPlaceWard : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemPlaceWard, UVornItemAbility)

public:
	UGA_ItemPlaceWard();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	// The ward to place.
	TSubclassOf<AVornWardDrone> WardClass;
};

class UGA_ItemObserverWard : public UGA_ItemPlaceWard
{
	VORN_CLASS(UGA_ItemObserverWard, UGA_ItemPlaceWard)

public:
	UGA_ItemObserverWard();
};

class UGA_ItemDetectorWard : public UGA_ItemPlaceWard
{
	VORN_CLASS(UGA_ItemDetectorWard, UGA_ItemPlaceWard)

public:
	UGA_ItemDetectorWard();
};

// Enemies within Radius are revealed for Seconds, invisible or not.
class UGA_ItemMarkerGas : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemMarkerGas, UVornItemAbility)

public:
	UGA_ItemMarkerGas();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	float Radius = 1000.f;
	float Seconds = 12.f;
};

// Silences a living enemy unit for Seconds.
class UGA_ItemSuppressor : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemSuppressor, UVornItemAbility)

public:
	UGA_ItemSuppressor();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;

	float Seconds = 5.f;
};
