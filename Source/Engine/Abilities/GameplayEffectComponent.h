#pragma once
// A part of the behaviour of a gameplay effect, created by the effect's constructor as its subobject.
#include "Engine/Object/Object.h"

class FGameplayTagContainer;
class UGameplayEffect;

class UGameplayEffectComponent : public UObject
{
	VORN_CLASS(UGameplayEffectComponent, UObject)

public:
	// Tags this component grants the target while the effect is active.
	virtual void AppendGrantedTags(FGameplayTagContainer& /*OutTags*/) const {}
	UGameplayEffect* GetOwner() const;
};
