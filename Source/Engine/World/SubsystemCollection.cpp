/*
 * Builds the subsystems of one outer object, hands them out by class and tears them down.
 * Initialize gathers the eligible classes and passes each to AddAndInitialize, which a subsystem
 * can re-enter through InitializeDependency while it is starting. A subsystem joins the list only
 * once its own Initialize returns, so dependencies stand before their dependents. Lookups fill two
 * caches, which are emptied whenever that list changes.
 */
#include "Engine/World/SubsystemCollection.h"

#include "Engine/Core/Log.h"

#include <algorithm>

void FSubsystemCollectionBase::Initialize(UObject* NewOuter)
{
	// A second call does nothing until Deinitialize has cleared Outer.
	if (Outer || !NewOuter) return;
	Outer = NewOuter;
	TArray<UClass*> Classes;
	for (UClass* Class : UClass::GetAllClasses())
		if (Class != BaseClass && Class->IsChildOf(BaseClass) && !Class->IsAbstract()) Classes.push_back(Class);
	std::sort(Classes.begin(), Classes.end(), [](const UClass* A, const UClass* B) { return A->GetName() < B->GetName(); });
	for (UClass* Class : Classes) AddAndInitialize(Class);
}

USubsystem* FSubsystemCollectionBase::AddAndInitialize(UClass* SubsystemClass)
{
	if (!SubsystemClass || SubsystemClass == BaseClass || !SubsystemClass->IsChildOf(BaseClass) || SubsystemClass->IsAbstract()) return nullptr;
	// The same class can be asked for twice, once as a dependency and again by the sorted loop,
	// and the second request gets the existing object.
	for (USubsystem* Existing : Subsystems)
		if (Existing->GetClass() == SubsystemClass) return Existing;
	// InProgress holds the classes whose Initialize is still running. If one subsystem needs a
	// second that needs the first, the inner request ends here with null instead of recursing
	// forever.
	if (std::find(InProgress.begin(), InProgress.end(), SubsystemClass) != InProgress.end())
	{
		VORN_LOG(LogEngine, Error, "Subsystem %s depends on itself", SubsystemClass->GetName().c_str());
		return nullptr;
	}
	const USubsystem* Default = static_cast<const USubsystem*>(SubsystemClass->GetDefaultObject());
	if (!Default || !Default->ShouldCreateSubsystem(Outer)) return nullptr;

	USubsystem* Subsystem = static_cast<USubsystem*>(NewObjectOfClass(Outer, SubsystemClass, FName(SubsystemClass->GetName())));
	if (!Subsystem) return nullptr;
	InProgress.push_back(SubsystemClass);
	Subsystem->Initialize(*this);
	InProgress.pop_back();
	Subsystems.push_back(Subsystem);
	// Lookups made while it was starting may have remembered null for this class or a base of it,
	// so those answers must go.
	ForgetFound();
	return Subsystem;
}

// Returns null unless the collection has an outer, as there would be nothing to create the
// subsystem in.
USubsystem* FSubsystemCollectionBase::InitializeDependency(UClass* SubsystemClass)
{
	if (!Outer) return nullptr;
	return AddAndInitialize(SubsystemClass);
}

void FSubsystemCollectionBase::Deinitialize()
{
	if (!Outer) return;
	// Reverse order shuts a dependent down while the subsystems it asked for are still running.
	for (auto It = Subsystems.rbegin(); It != Subsystems.rend(); ++It)
	{
		(*It)->Deinitialize();
		(*It)->MarkAsGarbage();
	}
	Subsystems.clear();
	ForgetFound();
	Outer = nullptr;
}

void FSubsystemCollectionBase::ForgetFound()
{
	FoundByClass.clear();
	// An emptied slot has a null class and a null result, so a query for the null class matches it
	// and correctly gets null.
	for (FRecent& Recent : RecentlyFound) Recent = FRecent();
}

USubsystem* FSubsystemCollectionBase::FindSubsystem(const UClass* SubsystemClass) const
{
	if (!SubsystemClass) return nullptr;
	const auto Found = FoundByClass.find(SubsystemClass);
	USubsystem* Result = Found != FoundByClass.end() ? Found->second : nullptr;
	if (Found == FoundByClass.end())
	{
		for (USubsystem* S : Subsystems)
			if (S->GetClass() == SubsystemClass)
			{
				Result = S;
				break;
			}
		// Reached only without an exact match. Among several derived subsystems, the one
		// initialised first wins.
		if (!Result)
			for (USubsystem* S : Subsystems)
				if (S->IsA(SubsystemClass))
				{
					Result = S;
					break;
				}
		// A miss is stored as well, so repeated requests for an absent subsystem skip both scans.
		FoundByClass.emplace(SubsystemClass, Result);
	}
	RecentlyFound[RecentSlotOf(SubsystemClass)] = {SubsystemClass, Result};
	return Result;
}
