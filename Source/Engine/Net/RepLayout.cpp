/*
 * Builds and caches one field layout per class and compares live fields with stored copies of
 * them. Class extras and subobject functions have to be registered before the class's layout is
 * first built, since a cached layout is returned as it stands. FRepChangeTracker::Update drives
 * FRepShadowState, which reaches each field through the layout's properties and their Ops.
 */
#include "Engine/Net/RepLayout.h"

#include "Engine/World/Actor.h"
#include "Engine/World/ActorComponent.h"

#include <memory>

namespace
{
	// Held by pointer, so a layout keeps its address while the map grows; shadows hold plain
	// pointers to layouts.
	TMap<const UClass*, std::unique_ptr<FRepLayout>>& Layouts()
	{
		static TMap<const UClass*, std::unique_ptr<FRepLayout>> Map;
		return Map;
	}
	TMap<const UClass*, VornNet::FGetLifetimePropsFunction>& SubobjectFunctions()
	{
		static TMap<const UClass*, VornNet::FGetLifetimePropsFunction> Map;
		return Map;
	}
	TMap<const UClass*, TArray<FRepLayout::FExtraPropsFunction>>& ClassExtras()
	{
		static TMap<const UClass*, TArray<FRepLayout::FExtraPropsFunction>> Map;
		return Map;
	}
}

void VornNet::RegisterReplicatedSubobjectClass(UClass* Class, FGetLifetimePropsFunction Function)
{
	// The first function registered for a class stays; later ones are ignored.
	if (Class && Function) SubobjectFunctions().try_emplace(Class, Function);
}

VornNet::FGetLifetimePropsFunction VornNet::FindReplicatedSubobjectFunction(const UClass* Class)
{
	for (const UClass* C = Class; C; C = C->GetSuperClass())
		if (auto It = SubobjectFunctions().find(C); It != SubobjectFunctions().end()) return It->second;
	return nullptr;
}

void FRepLayout::AddClassExtras(UClass* Class, FExtraPropsFunction Function)
{
	if (Class && Function) ClassExtras()[Class].push_back(Function);
}

const FRepLayout* FRepLayout::Get(const UObject* Object)
{
	if (!Object) return nullptr;
	auto& Map = Layouts();
	if (auto It = Map.find(Object->GetClass()); It != Map.end()) return It->second.get();
	return Build(Object);
}

const FRepLayout* FRepLayout::GetForClass(UClass* Class)
{
	if (!Class) return nullptr;
	auto& Map = Layouts();
	if (auto It = Map.find(Class); It != Map.end()) return It->second.get();
	const UObject* Default = Class->GetDefaultObject();
	return Default ? Build(Default) : nullptr;
}

const FRepLayout* FRepLayout::Build(const UObject* Object)
{
	const UClass* ObjectClass = Object->GetClass();
	VornNet::FGetLifetimePropsFunction OwnList = nullptr;
	// Only actors and components are asked for their fields directly. Any other object needs a
	// registered function; without one nothing is cached, so a later registration still takes
	// effect.
	if (!Object->IsA(AActor::StaticClass()) && !Object->IsA(UActorComponent::StaticClass()))
	{
		OwnList = VornNet::FindReplicatedSubobjectFunction(ObjectClass);
		if (!OwnList) return nullptr;
	}

	auto Layout = std::make_unique<FRepLayout>();
	Layout->Class = ObjectClass;
	TArray<const UClass*> Chain;
	for (const UClass* C = ObjectClass; C; C = C->GetSuperClass()) Chain.push_back(C);
	// Root class first, so a base class's extras take the same leading positions in every
	// subclass. Positions are the wire ids, so this order must match on both ends.
	for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
		if (auto Extra = ClassExtras().find(*It); Extra != ClassExtras().end())
			for (FExtraPropsFunction Function : Extra->second) Function(Layout->Properties);

	if (const AActor* Actor = Cast<AActor>(Object))
		Actor->GetLifetimeReplicatedProps(Layout->Properties);
	else if (const UActorComponent* Component = Cast<UActorComponent>(Object))
		Component->GetLifetimeReplicatedProps(Layout->Properties);
	else
		OwnList(Object, Layout->Properties);

	if (Object->IsA(AActor::StaticClass())) Layout->MovementIndex = Layout->FindIndex(FName("ReplicatedMovement"));
	const FRepLayout* Result = Layout.get();
	Layouts()[ObjectClass] = std::move(Layout);
	return Result;
}

int32 FRepLayout::FindIndex(FName Name) const
{
	for (int32 Index = 0; Index < Num(); ++Index)
		if (Properties[Index].Name == Name) return Index;
	return INDEX_NONE;
}

FRepShadowState::FRepShadowState(const FRepLayout& InLayout) : Layout(&InLayout), Values(InLayout.Num(), nullptr) {}

FRepShadowState::~FRepShadowState()
{
	// The values are untyped, so only the property's Ops can delete them; slots never stored are
	// still null.
	for (int32 Index = 0; Index < static_cast<int32>(Values.size()); ++Index)
		if (Values[Index]) Layout->GetProperties()[Index].Ops->DeleteValue(Values[Index]);
}

bool FRepShadowState::IsDifferent(int32 Index, const UObject* Object) const
{
	const void* Value = Values[Index];
	if (!Value) return true;
	const FLifetimeProperty& Property = Layout->GetProperties()[Index];
	return !Property.Ops->Identical(Property.GetValuePtr(Object), Value);
}

void FRepShadowState::Store(int32 Index, const UObject* Object)
{
	const FLifetimeProperty& Property = Layout->GetProperties()[Index];
	const void* Current = Property.GetValuePtr(Object);
	// The first store allocates the copy, and later ones overwrite it in place.
	if (Values[Index])
		Property.Ops->Copy(Values[Index], Current);
	else
		Values[Index] = Property.Ops->NewValue(Current);
}

void FRepChangeTracker::Update(const UObject* Object, uint64 Frame)
{
	// LastFrame starts at 0, so without bLooked a first look in frame 0 would be skipped.
	if (bLooked && LastFrame == Frame) return;
	bLooked = true;
	LastFrame = Frame;
	const int32 MovementIndex = GetLayout().GetMovementIndex();
	for (int32 Index = 0; Index < GetLayout().Num(); ++Index)
	{
		// A field with no stored value counts as changed, so the first look moves its count from 0
		// to 1. A field holding 5, 5, 7 over three looks has counts 1, 1, 2.
		if (Index == MovementIndex || (Latest.HasValue(Index) && !Latest.IsDifferent(Index, Object))) continue;
		Latest.Store(Index, Object);
		++Versions[Index];
	}
}
