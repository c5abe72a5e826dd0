#pragma once
// Actors that hold an ability-system component say which one (a unit whose component sits on its player
// state, or one of several components, answers here instead of the component search).
class UAbilitySystemComponent;

class IAbilitySystemInterface
{
public:
	virtual ~IAbilitySystemInterface() = default;
	virtual UAbilitySystemComponent* GetAbilitySystemComponent() const = 0;
};
