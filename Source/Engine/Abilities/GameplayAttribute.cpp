/*
 * Reaches an attribute's field inside a set and serializes its two values. The const lookup and
 * GetNumericValue both go through the checked non-const lookup.
 */
#include "Engine/Abilities/GameplayAttribute.h"

#include "Engine/Abilities/AttributeSet.h"
#include "Engine/Core/Archive.h"

void FGameplayAttributeData::Serialize(FArchive& Ar)
{
	Ar << BaseValue;
	Ar << CurrentValue;
}

FGameplayAttributeData* FGameplayAttribute::GetGameplayAttributeData(UAttributeSet* Set) const
{
	// The class check must come before the accessor, which casts the set with an unchecked
	// static_cast.
	if (!Set || !Accessor || !Set->IsA(AttributeOwner)) return nullptr;
	return Accessor(Set);
}

const FGameplayAttributeData* FGameplayAttribute::GetGameplayAttributeData(const UAttributeSet* Set) const
{
	return GetGameplayAttributeData(const_cast<UAttributeSet*>(Set));
}

float FGameplayAttribute::GetNumericValue(const UAttributeSet* Set) const
{
	const FGameplayAttributeData* Data = GetGameplayAttributeData(Set);
	return Data ? Data->GetCurrentValue() : 0.f;
}
