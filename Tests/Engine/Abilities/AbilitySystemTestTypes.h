#pragma once
// Attribute set, effects, abilities, actors and a world fixture shared by the ability-system tests.
#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/AbilitySystemInterface.h"
#include "Engine/Abilities/AttributeSet.h"
#include "Engine/Abilities/GameplayAbility.h"
#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/Abilities/GameplayEffectExtension.h"
#include "Engine/World/World.h"

#include <gtest/gtest.h>

VORN_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_ASTest_Slowed)
VORN_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_ASTest_Stunned)
VORN_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_ASTest_Silenced)
VORN_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_ASTest_Burning)
VORN_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_ASTest_CarryingIntel)
VORN_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_ASTest_CooldownQ)
VORN_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_ASTest_CooldownW)
VORN_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_ASTest_Channeled)
VORN_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_ASTest_Channeling)

namespace AbilityTestNames
{
	inline const FName Duration("Data.Duration");
	inline const FName Magnitude("Data.Magnitude");
	inline const FName Cooldown("Data.Cooldown");
}

// Health is clamped to [0, MaxHealth] on its current value; IncomingDamage is a meta attribute that the
// set turns into a Health loss as soon as an execution writes it. Every execution is recorded.
class UAbilityTestAttributeSet : public UAttributeSet
{
	VORN_CLASS(UAbilityTestAttributeSet, UAttributeSet)

public:
	FGameplayAttributeData Health = 100.f;
	ATTRIBUTE_ACCESSORS(UAbilityTestAttributeSet, Health)
	FGameplayAttributeData MaxHealth = 100.f;
	ATTRIBUTE_ACCESSORS(UAbilityTestAttributeSet, MaxHealth)
	FGameplayAttributeData Energy = 100.f;
	ATTRIBUTE_ACCESSORS(UAbilityTestAttributeSet, Energy)
	FGameplayAttributeData Armor = 0.f;
	ATTRIBUTE_ACCESSORS(UAbilityTestAttributeSet, Armor)
	FGameplayAttributeData MoveSpeed = 300.f;
	ATTRIBUTE_ACCESSORS(UAbilityTestAttributeSet, MoveSpeed)
	FGameplayAttributeData IncomingDamage = 0.f;
	ATTRIBUTE_ACCESSORS(UAbilityTestAttributeSet, IncomingDamage)

	struct FExecution
	{
		FString Attribute;
		float Magnitude = 0.f;
		float BaseAfter = 0.f;
		AActor* Instigator = nullptr;
		FString EffectName;
		double WorldTime = 0.0;
	};
	TArray<FExecution> Executions;
	// Damage the meta attribute delivered, in order.
	TArray<float> DamageTaken;

	void PreAttributeChange(const FGameplayAttribute& Attribute, float& NewValue) override;
	void PostGameplayEffectExecute(const FGameplayEffectModCallbackData& Data) override;
};

// An actor that names its component through the interface.
class AAbilityTestActor : public AActor, public IAbilitySystemInterface
{
	VORN_CLASS(AAbilityTestActor, AActor)

public:
	AAbilityTestActor();
	UAbilitySystemComponent* GetAbilitySystemComponent() const override { return AbilitySystem; }

	UAbilitySystemComponent* AbilitySystem = nullptr;
	UAbilityTestAttributeSet* Attributes = nullptr;
};

// An actor with a component and no interface: found by the component search.
class AAbilityTestPlainActor : public AActor
{
	VORN_CLASS(AAbilityTestPlainActor, AActor)

public:
	AAbilityTestPlainActor();
	UAbilitySystemComponent* AbilitySystem = nullptr;
};

// ---- Effects --------------------------------------------------------------------------------------------

// Timed MoveSpeed factor (Data.Duration, Data.Magnitude) granting State.Slowed; no stacking.
class UGE_TestSlow : public UGameplayEffect
{
	VORN_CLASS(UGE_TestSlow, UGameplayEffect)

public:
	UGE_TestSlow();
};

// Same, with aggregate-by-target stacking limited to 1, refreshing duration and period.
class UGE_TestSlowRefresh : public UGE_TestSlow
{
	VORN_CLASS(UGE_TestSlowRefresh, UGE_TestSlow)

public:
	UGE_TestSlowRefresh();
};

// Infinite AddBase on Armor by Data.Magnitude.
class UGE_TestArmorPassive : public UGameplayEffect
{
	VORN_CLASS(UGE_TestArmorPassive, UGameplayEffect)

public:
	UGE_TestArmorPassive();
};

// Infinite MoveSpeed AddBase 50 as a scalable float (no set-by-caller at all).
class UGE_TestFlatSpeed : public UGameplayEffect
{
	VORN_CLASS(UGE_TestFlatSpeed, UGameplayEffect)

public:
	UGE_TestFlatSpeed();
};

// Instant AddBase on Health by Data.Magnitude.
class UGE_TestInstantHealth : public UGameplayEffect
{
	VORN_CLASS(UGE_TestInstantHealth, UGameplayEffect)

public:
	UGE_TestInstantHealth();
};

// Burn: Data.Duration, 1 s period not executed on application, IncomingDamage by Data.Magnitude, grants
// State.Burning; refresh stacking that never resets the period.
class UGE_TestBurn : public UGameplayEffect
{
	VORN_CLASS(UGE_TestBurn, UGameplayEffect)

public:
	UGE_TestBurn();
};

// The burn, but re-application resets the period.
class UGE_TestBurnResetPeriod : public UGE_TestBurn
{
	VORN_CLASS(UGE_TestBurnResetPeriod, UGE_TestBurn)

public:
	UGE_TestBurnResetPeriod();
};

// Heal over time: Data.Duration, 1 s period executed on application too, Health by Data.Magnitude.
class UGE_TestHealOnApplication : public UGameplayEffect
{
	VORN_CLASS(UGE_TestHealOnApplication, UGameplayEffect)

public:
	UGE_TestHealOnApplication();
};

// Cooldown: Data.Cooldown seconds, grants nothing itself (appliers add a dynamic granted tag).
class UGE_TestCooldown : public UGameplayEffect
{
	VORN_CLASS(UGE_TestCooldown, UGameplayEffect)

public:
	UGE_TestCooldown();
};

// Timed stun granting State.Stunned.
class UGE_TestStun : public UGameplayEffect
{
	VORN_CLASS(UGE_TestStun, UGameplayEffect)

public:
	UGE_TestStun();
};

// Instant cost: Energy -30.
class UGE_TestCost : public UGameplayEffect
{
	VORN_CLASS(UGE_TestCost, UGameplayEffect)

public:
	UGE_TestCost();
};

// ---- Abilities ------------------------------------------------------------------------------------------

// Records its life. Commits on activation when bCommitOnActivate (ending cancelled when the commit fails),
// and ends itself at once when bEndOnActivate.
class UGA_TestAbility : public UGameplayAbility
{
	VORN_CLASS(UGA_TestAbility, UGameplayAbility)

public:
	UGA_TestAbility();

	bool bCommitOnActivate = false;
	bool bEndOnActivate = false;
	int32 ActivationCount = 0;
	int32 EndCount = 0;
	bool bLastEndWasCancelled = false;
	bool bLastCommitSucceeded = false;

	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled) override;
};

// Cooldowns keyed by the input id, like the game's slots: input 0 cools down on Cooldown.Ability.Q,
// input 1 on Cooldown.Ability.W; the cooldown lasts CooldownSeconds.
class UGA_TestSlotCooldownAbility : public UGA_TestAbility
{
	VORN_CLASS(UGA_TestSlotCooldownAbility, UGA_TestAbility)

public:
	UGA_TestSlotCooldownAbility();
	float CooldownSeconds = 5.f;

	const FGameplayTagContainer* GetCooldownTags() const override;
	void ApplyCooldown(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo) const override;

private:
	FGameplayTag SlotTag() const;
	mutable FGameplayTagContainer TempCooldownTags;
};

// A channelled ability: tagged Ability.Channeled, owns State.Channeling while it runs, blocked by stuns.
class UGA_TestChannelAbility : public UGA_TestAbility
{
	VORN_CLASS(UGA_TestChannelAbility, UGA_TestAbility)

public:
	UGA_TestChannelAbility();
};

// Cancels channelled abilities when it activates; server only.
class UGA_TestInterruptAbility : public UGA_TestAbility
{
	VORN_CLASS(UGA_TestInterruptAbility, UGA_TestAbility)

public:
	UGA_TestInterruptAbility();
};

// Pays UGE_TestCost (Energy -30) on commit.
class UGA_TestCostAbility : public UGA_TestAbility
{
	VORN_CLASS(UGA_TestCostAbility, UGA_TestAbility)

public:
	UGA_TestCostAbility();
};

// ---- Fixture --------------------------------------------------------------------------------------------

class FAbilitySystemTestBase : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	AAbilityTestActor* SpawnUnit(const char* Name);
	// Ticks the world in frames of FrameSeconds until Seconds have passed (exact binary fractions keep
	// the clocks exact).
	void Advance(double Seconds, float FrameSeconds = 0.125f);
	double Now() const { return World->GetTimeSeconds(); }
	FActiveGameplayEffectHandle ApplyTimed(UAbilitySystemComponent* Target, UClass* EffectClass, float Seconds, float Magnitude,
		AActor* Instigator = nullptr);
	float Speed() const { return ASC->GetNumericAttribute(UAbilityTestAttributeSet::GetMoveSpeedAttribute()); }

	UWorld* World = nullptr;
	AAbilityTestActor* Unit = nullptr;
	UAbilitySystemComponent* ASC = nullptr;
	UAbilityTestAttributeSet* Set = nullptr;
};
