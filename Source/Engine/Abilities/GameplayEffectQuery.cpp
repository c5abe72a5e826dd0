/*
 * Builds effect queries and tests active effects against them. Each factory sets a single
 * condition on an otherwise default query, and Matches joins the conditions with AND: effect class
 * first, then the tags the effect granted, then the custom delegate. Conditions left unset are
 * skipped, so further ones can be added to a query that a factory returned.
 */
#include "Engine/Abilities/GameplayEffectQuery.h"

#include "Engine/Abilities/ActiveGameplayEffect.h"
#include "Engine/Abilities/GameplayEffect.h"

FGameplayEffectQuery FGameplayEffectQuery::MakeQuery_MatchAnyOwningTags(const FGameplayTagContainer& InTags)
{
	FGameplayEffectQuery Query;
	Query.OwningTagMatch = ETagMatch::Any;
	Query.OwningTags = InTags;
	return Query;
}

FGameplayEffectQuery FGameplayEffectQuery::MakeQuery_MatchAllOwningTags(const FGameplayTagContainer& InTags)
{
	FGameplayEffectQuery Query;
	Query.OwningTagMatch = ETagMatch::All;
	Query.OwningTags = InTags;
	return Query;
}

FGameplayEffectQuery FGameplayEffectQuery::MakeQuery_MatchNoOwningTags(const FGameplayTagContainer& InTags)
{
	FGameplayEffectQuery Query;
	Query.OwningTagMatch = ETagMatch::None;
	Query.OwningTags = InTags;
	return Query;
}

FGameplayEffectQuery FGameplayEffectQuery::MakeQuery_MatchEffectDefinition(const UClass* EffectClass)
{
	FGameplayEffectQuery Query;
	Query.EffectDefinition = EffectClass;
	return Query;
}

bool FGameplayEffectQuery::Matches(const FActiveGameplayEffect& Effect) const
{
	// IsEmpty looks at the match mode, not at OwningTags: with no tags listed, Any rejects every
	// effect, while All and None reject none.
	if (IsEmpty() || !Effect.Spec.Def) return false;
	if (EffectDefinition && Effect.Spec.Def->GetClass() != EffectDefinition) return false;
	const FGameplayTagContainer& Owned = Effect.AppliedGrantedTags;
	switch (OwningTagMatch)
	{
	case ETagMatch::Ignore: break;
	case ETagMatch::Any:
		if (!Owned.HasAny(OwningTags)) return false;
		break;
	case ETagMatch::All:
		if (!Owned.HasAll(OwningTags)) return false;
		break;
	case ETagMatch::None:
		if (Owned.HasAny(OwningTags)) return false;
		break;
	}
	return !CustomMatchDelegate || CustomMatchDelegate(Effect);
}
