#pragma once
// Small types shared by effects, attribute sets and the ability-system component.
#include "Engine/Abilities/ActiveGameplayEffectHandle.h"
#include "Engine/Abilities/GameplayAttribute.h"
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/Object/MulticastDelegate.h"

struct FGameplayEffectModCallbackData;

// How a modifier combines with an attribute. On a duration or infinite effect the modifier takes part in
// the current value: (base + every AddBase) x (1 + the sum over MultiplyAdditive factors of (factor - 1)),
// unless an Override is active (the latest one wins). Instant and periodic executions change the base:
// AddBase adds, MultiplyAdditive multiplies, Override replaces.
namespace EGameplayModOp
{
	enum Type : uint8
	{
		AddBase,
		MultiplyAdditive,
		Override,
		Max
	};
}

// Which active effects the net layer sends to which machine: Full to everyone, Mixed to the owner only,
// Minimal to nobody (tags and attributes still replicate).
enum class EGameplayEffectReplicationMode : uint8
{
	Minimal,
	Mixed,
	Full,
};

namespace EGameplayTagEventType
{
	enum Type : uint8
	{
		// Fires when a tag's count goes from 0 to more, or back to 0.
		NewOrRemoved,
		// Fires on every change of the count.
		AnyCountChange,
	};
}

// Whether a loose tag is also sent to other machines (kept for the net layer).
enum class EGameplayTagReplicationState : uint8
{
	None,
	TagOnly,
	CountToOwner,
};

// One modifier as it is applied: attribute, operation and the magnitude with stacks factored in.
struct FGameplayModifierEvaluatedData
{
	FGameplayModifierEvaluatedData() = default;
	FGameplayModifierEvaluatedData(const FGameplayAttribute& InAttribute, EGameplayModOp::Type InOp, float InMagnitude,
		FActiveGameplayEffectHandle InHandle = FActiveGameplayEffectHandle())
		: Attribute(InAttribute), ModifierOp(InOp), Magnitude(InMagnitude), Handle(InHandle), IsValid(true) {}

	FGameplayAttribute Attribute;
	EGameplayModOp::Type ModifierOp = EGameplayModOp::AddBase;
	float Magnitude = 0.f;
	// The active effect that executed (invalid for instant effects).
	FActiveGameplayEffectHandle Handle;
	bool IsValid = false;
};

// What attribute change listeners receive.
struct FOnAttributeChangeData
{
	FGameplayAttribute Attribute;
	float NewValue = 0.f;
	float OldValue = 0.f;
	// Set while the change comes from an executing effect.
	const FGameplayEffectModCallbackData* GEModData = nullptr;
};

using FOnGameplayAttributeValueChange = TMulticastDelegate<void(const FOnAttributeChangeData&)>;
using FOnGameplayEffectTagCountChanged = TMulticastDelegate<void(const FGameplayTag, int32)>;
