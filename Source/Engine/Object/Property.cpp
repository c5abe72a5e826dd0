/*
 * Keeps each class's declared fields in one map and answers lookups by following the super chain.
 */
#include "Engine/Object/Property.h"

#include <unordered_map>

namespace
{
	// Built on first use, because fields are added from static initialisers that may run before
	// this file's own.
	std::unordered_map<const UClass*, TArray<FProperty>>& Registry()
	{
		static std::unordered_map<const UClass*, TArray<FProperty>> Map;
		return Map;
	}
}

void FPropertyRegistry::AddProperty(UClass* Class, FProperty Property)
{
	TArray<FProperty>& List = Registry()[Class];
	// A repeated name is dropped, so the first registration stands.
	for (const FProperty& Existing : List)
		if (Existing.Name == Property.Name) return;
	List.push_back(std::move(Property));
}

const TArray<FProperty>& FPropertyRegistry::GetOwnProperties(const UClass* Class)
{
	static const TArray<FProperty> Empty;
	auto It = Registry().find(Class);
	return It == Registry().end() ? Empty : It->second;
}

// The pointers reach into the stored lists, so they hold only until a class in the chain gains
// another field.
TArray<const FProperty*> FPropertyRegistry::GetAllProperties(const UClass* Class)
{
	TArray<const UClass*> Chain;
	for (const UClass* C = Class; C; C = C->GetSuperClass()) Chain.push_back(C);
	TArray<const FProperty*> Result;
	for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
		for (const FProperty& P : GetOwnProperties(*It)) Result.push_back(&P);
	return Result;
}

const FProperty* FPropertyRegistry::FindProperty(const UClass* Class, FName Name)
{
	// Starts at the class itself, so its field hides a super's of the same name.
	for (const UClass* C = Class; C; C = C->GetSuperClass())
		for (const FProperty& P : GetOwnProperties(C))
			if (P.Name == Name) return &P;
	return nullptr;
}
