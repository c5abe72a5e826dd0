#pragma once
// Picks active effects: by the tags they grant (their owning tags), by effect class, or by a custom test.
// Every condition that is set must hold; an empty query matches nothing.
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <functional>

struct FActiveGameplayEffect;
class UGameplayEffect;

struct FGameplayEffectQuery
{
	enum class ETagMatch : uint8
	{
		Ignore,
		// One of the tags is granted (a parent of a granted tag counts).
		Any,
		All,
		None,
	};

	static FGameplayEffectQuery MakeQuery_MatchAnyOwningTags(const FGameplayTagContainer& InTags);
	static FGameplayEffectQuery MakeQuery_MatchAllOwningTags(const FGameplayTagContainer& InTags);
	static FGameplayEffectQuery MakeQuery_MatchNoOwningTags(const FGameplayTagContainer& InTags);
	static FGameplayEffectQuery MakeQuery_MatchEffectDefinition(const UClass* EffectClass);

	ETagMatch OwningTagMatch = ETagMatch::Ignore;
	FGameplayTagContainer OwningTags;
	// Exact effect class.
	const UClass* EffectDefinition = nullptr;
	std::function<bool(const FActiveGameplayEffect&)> CustomMatchDelegate;

	bool IsEmpty() const { return OwningTagMatch == ETagMatch::Ignore && !EffectDefinition && !CustomMatchDelegate; }
	bool Matches(const FActiveGameplayEffect& Effect) const;
};
