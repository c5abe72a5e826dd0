#pragma once
// One number of an attribute set, and the identity of such a number.
//
// FGameplayAttributeData holds a base value (what instant and periodic effects and direct writes change)
// and a current value (the base with the modifiers of the active duration and infinite effects).
// FGameplayAttribute names one attribute of one attribute set class: the class, the field name and a way
// to reach the field inside a set of that class. Attribute sets make theirs with ATTRIBUTE_ACCESSORS.
#include "Engine/Core/Name.h"

#include <functional>

class FArchive;
class UAttributeSet;
class UClass;

struct FGameplayAttributeData
{
	FGameplayAttributeData() = default;
	FGameplayAttributeData(float DefaultValue) : BaseValue(DefaultValue), CurrentValue(DefaultValue) {}

	float GetCurrentValue() const { return CurrentValue; }
	void SetCurrentValue(float NewValue) { CurrentValue = NewValue; }
	float GetBaseValue() const { return BaseValue; }
	void SetBaseValue(float NewValue) { BaseValue = NewValue; }

	// Both values cross the network together (replication of attribute sets).
	void Serialize(FArchive& Ar);
	bool operator==(const FGameplayAttributeData& O) const { return BaseValue == O.BaseValue && CurrentValue == O.CurrentValue; }
	bool operator!=(const FGameplayAttributeData& O) const { return !(*this == O); }

protected:
	float BaseValue = 0.f;
	float CurrentValue = 0.f;
};

template <class M> struct TAttributeMemberTraits;
template <class C> struct TAttributeMemberTraits<FGameplayAttributeData C::*>
{
	using Class = C;
};

class FGameplayAttribute
{
public:
	using FAccessor = FGameplayAttributeData* (*)(UAttributeSet* Set);

	FGameplayAttribute() = default;
	FGameplayAttribute(UClass* InAttributeSetClass, FName InAttributeName, FAccessor InAccessor)
		: AttributeOwner(InAttributeSetClass), AttributeName(InAttributeName), Accessor(InAccessor) {}

	// The attribute behind a FGameplayAttributeData member of an attribute set class.
	template <auto Member> static FGameplayAttribute Make(UClass* AttributeSetClass, const char* Name)
	{
		using FSetClass = typename TAttributeMemberTraits<decltype(Member)>::Class;
		return FGameplayAttribute(AttributeSetClass, FName(Name),
			[](UAttributeSet* Set) -> FGameplayAttributeData* { return &(static_cast<FSetClass*>(Set)->*Member); });
	}

	bool IsValid() const { return Accessor != nullptr; }
	FString GetName() const { return AttributeName.ToString(); }
	FName GetFName() const { return AttributeName; }
	UClass* GetAttributeSetClass() const { return AttributeOwner; }
	// The field inside Set; null when Set is null or not of the attribute's class.
	FGameplayAttributeData* GetGameplayAttributeData(UAttributeSet* Set) const;
	const FGameplayAttributeData* GetGameplayAttributeData(const UAttributeSet* Set) const;
	// Current value inside Set; 0 when Set does not hold the attribute.
	float GetNumericValue(const UAttributeSet* Set) const;

	bool operator==(const FGameplayAttribute& O) const { return AttributeOwner == O.AttributeOwner && AttributeName == O.AttributeName; }
	bool operator!=(const FGameplayAttribute& O) const { return !(*this == O); }
	size_t GetHash() const { return std::hash<FName>()(AttributeName) ^ (std::hash<const void*>()(AttributeOwner) << 1); }

private:
	UClass* AttributeOwner = nullptr;
	FName AttributeName;
	FAccessor Accessor = nullptr;
};

template <> struct std::hash<FGameplayAttribute>
{
	size_t operator()(const FGameplayAttribute& A) const noexcept { return A.GetHash(); }
};
