// Stats and levels on the attribute set, bounties, ability slots (own abilities and items behind one
// index), the cast check and the server cast entry, healing, energy grants, regeneration and the support
// auras of soldier classes.
#include "Korvandrel/Units/VornUnitBase.h"

#include "Engine/Abilities/GameplayAbilityGrant.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/FX/VornStatusFXComponent.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

namespace
{
	using FAttrs = UVornAttributeSet;

	// Slot numbers from FirstItemAbilitySlot upward address the inventory, and the methods below
	// subtract that constant to get the inventory's own index. There is no upper bound here, so a
	// number that is too high still counts as an item slot.
	bool IsItemSlot(int32 Slot) { return Slot >= AVornUnitBase::FirstItemAbilitySlot; }
	bool IsOwnSlot(int32 Slot) { return Slot >= 0 && Slot < AVornUnitBase::MaxOwnAbilitySlots; }

	// The tutorial feature that locks a slot, if any: items, the teleport (D) and the grenade launcher (F).
	bool GetTutorialFeatureOfSlot(int32 Slot, EVornTutorialFeature& OutFeature)
	{
		// Items are tested first because they cover a whole range of slots, while the other two
		// features are single numbers. On false OutFeature stays unset, so the caller may read it
		// only after true.
		if (IsItemSlot(Slot)) OutFeature = EVornTutorialFeature::Items;
		else if (Slot == 5) OutFeature = EVornTutorialFeature::AbilityD;
		else if (Slot == 6) OutFeature = EVornTutorialFeature::AbilityF;
		else return false;
		return true;
	}
}

// ---------------------------------------------------------------------------------------------------
// Attributes and levels
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::ApplyLevelStats(bool bKeepGains)
{
	if (!AbilitySystem || !Attributes) return;
	// Stats holds the values of level 1, so growth counts the levels above it: level 4 gives L =
	// 3, level 1 gives 0.
	const float L = static_cast<float>(std::max(0, Level - 1));
	// The old maxima must be read before the writes below, since the gain handed out at the end is
	// the difference between old and new.
	const float OldMaxHealth = AbilitySystem->GetNumericAttributeBase(FAttrs::GetMaxHealthAttribute());
	const float OldMaxEnergy = AbilitySystem->GetNumericAttributeBase(FAttrs::GetMaxEnergyAttribute());
	const float NewMaxHealth = Stats.MaxHealth + L * Stats.HealthPerLevel;
	const float NewMaxEnergy = Stats.MaxEnergy + L * Stats.EnergyPerLevel;

	AbilitySystem->SetNumericAttributeBase(FAttrs::GetMaxHealthAttribute(), NewMaxHealth);
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetMaxEnergyAttribute(), NewMaxEnergy);
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetAttackDamageAttribute(), Stats.AttackDamage + L * Stats.DamagePerLevel);
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetArmorAttribute(), Stats.Armor + L * Stats.ArmorPerLevel);
	// Regeneration grows by a fraction of its own base instead of a fixed step. With a fraction of
	// 0.1 at level 6, L is 5 and the rate is 1.5 times Stats.EnergyRegen.
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetEnergyRegenAttribute(),
		Stats.EnergyRegen * (1.f + L * UVornGameSettings::Get()->EnergyRegenPerLevelFraction));

	// InitAttributes passes false because it fills health and energy itself; SetLevel passes true.
	// With 200 health and a maximum rising from 500 to 560, the unit ends at 260.
	if (!bKeepGains) return;
	// A level gained heals by what it added; a level lost takes nothing away directly.
	if (NewMaxHealth > OldMaxHealth)
		AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(),
			std::min(GetHealth() + (NewMaxHealth - OldMaxHealth), GetMaxHealth()));
	// Energy follows the same rule as health. The cap is read after the new maximum was written,
	// so the gain is not cut off at the old one.
	if (NewMaxEnergy > OldMaxEnergy)
		AbilitySystem->SetNumericAttributeBase(FAttrs::GetEnergyAttribute(),
			std::min(GetEnergy() + (NewMaxEnergy - OldMaxEnergy), GetMaxEnergy()));
}

void AVornUnitBase::InitAttributes()
{
	if (!HasAuthority() || !AbilitySystem || !Attributes) return;
	// The maxima have to be in place first, because health and energy are filled from them further
	// down.
	ApplyLevelStats(false);
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthRegenAttribute(), Stats.HealthRegen);
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetAttackSpeedAttribute(), Stats.AttackSpeed);
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetAttackRangeAttribute(), Stats.AttackRange * GetCombatRangeScale());
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetMoveSpeedAttribute(), Stats.MoveSpeed);
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(), GetMaxHealth());
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetEnergyAttribute(), GetMaxEnergy());
	// This comes after the move speed attribute is written, so the walk speed is refreshed with
	// the new value in place.
	RefreshMaxWalkSpeed();
}

void AVornUnitBase::GrantAbilities()
{
	if (!HasAuthority() || !AbilitySystem) return;
	for (int32 Slot = 0; Slot < static_cast<int32>(Abilities.size()); ++Slot)
	{
		const TSubclassOf<UVornGameplayAbility>& AbilityClass = Abilities[Slot];
		// An empty entry is skipped but keeps its index, so the abilities after it stay in their
		// slots.
		if (!AbilityClass) continue;
		const UVornGameplayAbility* Ability = AbilityClass.GetDefaultObject();
		// Passives and innate abilities work from the start; the rest waits for an ability point.
		const int32 StartLevel = Ability && (Ability->bPassive || Ability->bInnate) ? 1 : 0;
		// The slot number goes into the spec as its input ID, which FindOwnAbilitySpec later
		// matches. A start level of 0 makes GetCastBlock answer NotLearned and
		// TryActivateAbilitySlot refuse.
		AbilitySystem->GiveAbility(FGameplayAbilitySpec(TSubclassOf<UGameplayAbility>(AbilityClass.Get()), StartLevel, Slot, this));
	}
}

void AVornUnitBase::SetLevel(int32 NewLevel)
{
	if (!HasAuthority()) return;
	const int32 OldLevel = Level;
	// The inner max keeps the upper limit at 1 or more, because std::clamp needs a range whose low
	// end does not exceed its high end. A MaxLevel setting of 0 therefore yields level 1.
	Level = std::clamp(NewLevel, 1, std::max(1, UVornGameSettings::Get()->MaxLevel));
	const UWorld* World = GetWorld();
	const bool bRenders = World && !World->IsDedicatedServer();
	// The effect plays only for a commander that rises in level and has existed for more than a
	// second, so levels set right after spawning stay quiet.
	if (bRenders && Level > OldLevel && IsCommander() && StatusFX && HasActorBegunPlay() && GetExistedSeconds() > 1.f)
		StatusFX->PlayLevelUp();
	// Before play begins only Level is stored. InitAttributes reads it through ApplyLevelStats
	// when it runs.
	if (HasActorBegunPlay()) ApplyLevelStats(true);
}

float AVornUnitBase::GetXPBounty() const
{
	const float L = static_cast<float>(std::max(0, Level - 1));
	return Stats.XPBounty + L * Stats.XPBountyPerLevel;
}

int32 AVornUnitBase::GetGoldBounty() const
{
	const float L = static_cast<float>(std::max(0, Level - 1));
	// Adding 0.5 before the floor rounds to the nearest whole coin, halves upward: three levels at
	// 2.5 make 7.5 and pay 8.
	return Stats.GoldBounty + static_cast<int32>(std::floor(L * Stats.GoldBountyPerLevel + 0.5f));
}

void AVornUnitBase::AddBonusAttackDamage(float Amount)
{
	// Not-a-number, infinite and practically zero amounts are dropped before they can reach Stats.
	// Negative amounts pass, so a bonus can be taken back.
	if (!HasAuthority() || !std::isfinite(Amount) || std::fabs(Amount) <= 1e-8f) return;
	// The bonus goes into Stats and not only into the attribute, because ApplyLevelStats rebuilds
	// the attribute from Stats at each level change and would otherwise wipe it.
	Stats.AttackDamage += Amount;
	if (!AbilitySystem || !Attributes) return;
	const float L = static_cast<float>(std::max(0, Level - 1));
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetAttackDamageAttribute(), std::max(0.f, L * Stats.DamagePerLevel + Stats.AttackDamage));
}

void AVornUnitBase::AddBonusMoveSpeed(float Amount)
{
	if (!HasAuthority() || !std::isfinite(Amount) || std::fabs(Amount) <= 1e-8f) return;
	// Here the stored value itself is held at zero or above, and the attribute then takes it
	// unchanged, since move speed has no growth per level.
	Stats.MoveSpeed = std::max(0.f, Stats.MoveSpeed + Amount);
	if (!AbilitySystem || !Attributes) return;
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetMoveSpeedAttribute(), Stats.MoveSpeed);
}

// ---------------------------------------------------------------------------------------------------
// Ability slots
// ---------------------------------------------------------------------------------------------------

FGameplayAbilitySpec* AVornUnitBase::FindOwnAbilitySpec(int32 Slot) const
{
	// Returns the spec inside the ability component's list, not a copy, which is why
	// UpgradeAbility can change the level through it. Use the pointer at once and do not keep it
	// across grants or removals.
	if (!AbilitySystem || !IsOwnSlot(Slot) || Slot >= static_cast<int32>(Abilities.size()) || !Abilities[Slot]) return nullptr;
	UClass* AbilityClass = Abilities[Slot].Get();
	// The list also holds item abilities, so slot number and class must both match before a spec
	// counts as the unit's own.
	for (FGameplayAbilitySpec& Spec : AbilitySystem->GetActivatableAbilities())
		if (Spec.InputID == Slot && Spec.Ability && Spec.Ability->GetClass() == AbilityClass) return &Spec;
	return nullptr;
}

const UVornGameplayAbility* AVornUnitBase::GetAbilityInSlot(int32 Slot) const
{
	if (IsItemSlot(Slot))
	{
		const UVornInventoryComponent* Inventory = InventoryComponent.Get();
		return Inventory ? Inventory->GetItemAbility(Slot - FirstItemAbilitySlot) : nullptr;
	}
	if (!IsOwnSlot(Slot) || Slot >= static_cast<int32>(Abilities.size())) return nullptr;
	// This is the class default object, shared by the units that use the class: good for reading
	// settings, not for keeping the state of one unit.
	return Abilities[Slot].GetDefaultObject();
}

int32 AVornUnitBase::GetAbilityLevel(int32 Slot) const
{
	if (IsItemSlot(Slot))
	{
		const UVornInventoryComponent* Inventory = InventoryComponent.Get();
		// Items have no ranks. A usable item reports level 1 and any other 0, so the shared cast
		// check treats an unusable item like an unlearned ability.
		return Inventory && Inventory->CanUseItem(Slot - FirstItemAbilitySlot) ? 1 : 0;
	}
	const FGameplayAbilitySpec* Spec = FindOwnAbilitySpec(Slot);
	return Spec ? Spec->Level : 0;
}

float AVornUnitBase::GetAbilityEnergyCost(int32 Slot) const
{
	const UVornGameplayAbility* Ability = GetAbilityInSlot(Slot);
	if (!Ability) return 0.f;
	// An ability still at level 0 is priced as level 1, so its cost can be asked for before it is
	// learned.
	return Ability->GetEnergyCostFor(std::max(1, GetAbilityLevel(Slot)), Slot, AbilitySystem.Get());
}

void AVornUnitBase::UpgradeAbility(int32 Slot)
{
	if (!HasAuthority() || !IsOwnSlot(Slot)) return;
	FGameplayAbilitySpec* Spec = FindOwnAbilitySpec(Slot);
	const UVornGameplayAbility* Ability = GetAbilityInSlot(Slot);
	// Passive and innate abilities stay at the level GrantAbilities gave them.
	if (!Spec || !Ability || Ability->bPassive || Ability->bInnate) return;
	const int32 NewLevel = std::min(Spec->Level + 1, Ability->MaxLevel);
	// At the maximum the capped level equals the current one, and the method leaves without
	// marking the spec as changed.
	if (NewLevel == Spec->Level) return;
	Spec->Level = NewLevel;
	// The level was written straight into the spec, so it has to be marked dirty for the change to
	// replicate to clients.
	AbilitySystem->MarkAbilitySpecDirty(*Spec);
}

EVornCastBlock AVornUnitBase::GetCastBlock(int32 Slot, float& OutRemainingValue, float CooldownTolerance) const
{
	// The checks run in a fixed order and the first failure is the one reported, so moving a check
	// changes the reason given. The out value depends on the result: seconds for Cooldown, missing
	// energy for Energy, a match time for Locked, otherwise 0.
	OutRemainingValue = 0.f;
	const UVornGameplayAbility* Ability = GetAbilityInSlot(Slot);
	if (!Ability || Ability->bPassive) return EVornCastBlock::NotLearned;
	if (bIsDead) return EVornCastBlock::Dead;

	EVornTutorialFeature Feature;
	// This stands before the level check so that a locked feature is reported as locked even while
	// its ability is unlearned. It applies only to the player the tutorial is run for.
	if (GetTutorialFeatureOfSlot(Slot, Feature))
		if (const AVornTutorialGameMode* Tutorial = AVornTutorialGameMode::GetTutorialGameMode(this))
			if (Tutorial->IsFeatureLocked(Feature) && OwningPlayerState.Get() && Tutorial->TutorialPlayer.Get() == OwningPlayerState.Get())
				return EVornCastBlock::TutorialLocked;

	if (GetAbilityLevel(Slot) <= 0) return EVornCastBlock::NotLearned;
	if (IsStunned()) return EVornCastBlock::Stunned;
	if (IsSilenced()) return EVornCastBlock::Silenced;

	if (AbilitySystem)
	{
		const float Remaining = AbilitySystem->GetCooldownRemaining(UVornGameplayAbility::GetCooldownTagForSlot(Slot));
		// The tolerance lets a cast through slightly early: with 0.1 s left and a tolerance of
		// 0.15 the slot counts as ready.
		if (Remaining > CooldownTolerance)
		{
			OutRemainingValue = Remaining;
			return EVornCastBlock::Cooldown;
		}
	}

	// GetCharges and GetUnlockTime are handed a non-const unit, while this check is const.
	AVornUnitBase* MutableThis = const_cast<AVornUnitBase*>(this);
	if (Ability->GetMaxCharges() > 0 && Ability->GetCharges(MutableThis) < 1) return EVornCastBlock::NoCharges;

	const float Cost = GetAbilityEnergyCost(Slot);
	if (Cost > 0.f && (!Attributes || Cost > GetEnergy()))
	{
		// Reports the shortfall and not the price: a cost of 80 with 50 energy gives 30.
		OutRemainingValue = Attributes ? Cost - GetEnergy() : Cost;
		return EVornCastBlock::Energy;
	}

	const float UnlockTime = Ability->GetUnlockTime(MutableThis);
	// A negative unlock time means the ability has none. Otherwise the match clock must be running
	// and have reached it; a missing game state counts as locked.
	if (UnlockTime >= 0.f)
	{
		const AVornGameState* GameState = AVornGameState::Get(this);
		if (!GameState || !GameState->IsMatchClockRunning() || GameState->GetMatchTime() < UnlockTime)
		{
			// This is the match time of the unlock itself, not the seconds left until then.
			OutRemainingValue = UnlockTime;
			return EVornCastBlock::Locked;
		}
	}

	if (Ability->ActivationBlockedTags.HasTagExact(TAG_State_Carrying_Intel) && HasStateTag(TAG_State_Carrying_Intel))
		return EVornCastBlock::CarryingIntel;
	return EVornCastBlock::None;
}

bool AVornUnitBase::TryActivateAbilitySlot(int32 Slot, const FVornOrder& Order)
{
	// GetCastBlock is not called here. This method only resolves the slot to a granted ability and
	// hands it to the ability system.
	if (!HasAuthority() || !AbilitySystem || bIsDead) return false;

	FGameplayAbilitySpecHandle Handle;
	if (IsItemSlot(Slot))
	{
		const UVornInventoryComponent* Inventory = InventoryComponent.Get();
		const int32 ItemSlot = Slot - FirstItemAbilitySlot;
		if (!Inventory || !Inventory->CanUseItem(ItemSlot)) return false;
		const int32 RawHandle = Inventory->GetSlotAbilityHandle(ItemSlot);
		if (RawHandle == -1) return false;
		// The inventory stores the handle as a plain number, with -1 for none. It is looked up
		// among the granted abilities, and if none carries it the handle stays invalid and the
		// cast is refused.
		for (const FGameplayAbilitySpec& Spec : AbilitySystem->GetActivatableAbilities())
			if (Spec.Handle.Get() == RawHandle) Handle = Spec.Handle;
		if (!Handle.IsValid()) return false;
	}
	else if (IsOwnSlot(Slot))
	{
		const FGameplayAbilitySpec* Spec = FindOwnAbilitySpec(Slot);
		if (!Spec || Spec->Level < 1) return false;
		Handle = Spec->Handle;
	}
	else
	{
		return false;
	}

	// The ability reads the order that started it when it activates.
	CurrentCastOrder = Order;
	const bool bActivated = AbilitySystem->TryActivateAbility(Handle, true);
	if (bActivated)
	{
		// Only a cast that really activated is counted and reveals the unit; a refused one leaves
		// the counters and any camouflage alone.
		++CastCount;
		LastCastSlot = Slot;
		++CastCountBySlot[Slot];
		BreakInvisibility();
	}
	return bActivated;
}

void AVornUnitBase::BreakInvisibility()
{
	if (!HasAuthority() || !AbilitySystem || !HasStateTag(TAG_State_Invisible)) return;
	// The effects that grant the tag are removed whole, so whatever else they give the unit ends
	// with them.
	const int32 Removed = AbilitySystem->RemoveActiveEffectsWithGrantedTags(FGameplayTagContainer(TAG_State_Invisible));
	if (Removed > 0)
		VORN_LOG(LogVorn, Verbose, "%s revelado: atacou ou usou habilidade (%d efeito de camuflagem removido)", GetName().c_str(), Removed);
}

void AVornUnitBase::CancelChanneledAbilities()
{
	if (!HasAuthority() || !AbilitySystem || !IsChanneling()) return;
	const FGameplayTagContainer Channeled(TAG_Ability_Channeled);
	// Only abilities carrying the channeled tag are cancelled; others that are active keep
	// running.
	AbilitySystem->CancelAbilities(&Channeled);
}

// ---------------------------------------------------------------------------------------------------
// Healing, energy and regeneration
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::Heal(float Amount, AVornUnitBase* /*Source*/)
{
	// Writing the test as !(Amount > 0) also turns away not-a-number, which would pass a plain
	// Amount <= 0 check. The dead are refused, so healing cannot revive.
	if (!HasAuthority() || bIsDead || !(Amount > 0.f) || !std::isfinite(Amount) || !AbilitySystem || !Attributes) return;
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(), std::min(GetHealth() + Amount, GetMaxHealth()));
	UpdateStructureHealthPush();
}

void AVornUnitBase::AddEnergy(float Amount)
{
	// Same guards as Heal, so negative amounts do nothing and this cannot be used to spend energy.
	if (!HasAuthority() || bIsDead || !(Amount > 0.f) || !std::isfinite(Amount) || !AbilitySystem || !Attributes) return;
	AbilitySystem->SetNumericAttributeBase(FAttrs::GetEnergyAttribute(), std::min(GetEnergy() + Amount, GetMaxEnergy()));
}

void AVornUnitBase::ApplyRegeneration()
{
	if (!AbilitySystem || !Attributes) return;
	// The gathered time is taken and cleared even when nothing needs regenerating, so seconds
	// spent at full health are not saved up for later. Half a second at 4 per second restores 2.
	const float Seconds = RegenAccumulator;
	RegenAccumulator = 0.f;

	const float HealthRegen = Attributes->GetHealthRegen();
	if (GetHealth() < GetMaxHealth() && HealthRegen != 0.f)
	{
		// The lower bound matters for a negative rate, which drains health and stops at 0.
		AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(),
			std::clamp(GetHealth() + HealthRegen * Seconds, 0.f, GetMaxHealth()));
		UpdateStructureHealthPush();
	}
	const float EnergyRegen = Attributes->GetEnergyRegen();
	if (GetEnergy() < GetMaxEnergy() && EnergyRegen != 0.f)
		AbilitySystem->SetNumericAttributeBase(FAttrs::GetEnergyAttribute(),
			std::clamp(GetEnergy() + EnergyRegen * Seconds, 0.f, GetMaxEnergy()));
}

// ---------------------------------------------------------------------------------------------------
// Support auras of soldier classes (looping 1 s server timers)
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::RepairPulse()
{
	// A unit busy with any phase of an attack skips this pulse.
	if (!HasAuthority() || bIsDead || AttackPhase != EVornAttackPhase::Idle) return;
	// Repairs only while standing still.
	if (GetVelocity().Size2D() > 5.0) return;
	// Only damaged structures within 300 units are mended, by 15 a pulse. Heal caps the result at
	// the maximum.
	for (AVornUnitBase* Unit : UVornEffectLibrary::FindUnitsInRadius(this, GetActorLocation(), 300.f, this, EVornUnitFilter::Allies, true, Team))
		if (Unit && Unit->IsStructure() && Unit->GetHealth() < Unit->GetMaxHealth()) Unit->Heal(15.f, this);
}

void AVornUnitBase::HealPulse()
{
	if (!HasAuthority() || bIsDead) return;
	// Unlike RepairPulse this also works while moving or attacking. The healer itself and drones
	// are left out, and several healers in reach each add their 5.
	for (AVornUnitBase* Unit : UVornEffectLibrary::FindUnitsInRadius(this, GetActorLocation(), 400.f, this, EVornUnitFilter::Allies, false, Team))
		if (Unit && Unit != this && Unit->GetUnitKind() != EVornUnitKind::Drone) Unit->Heal(5.f, this);
}
