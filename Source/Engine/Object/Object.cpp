#include "Engine/Object/Object.h"

#include "Engine/Core/StringFormat.h"

#include <algorithm>

namespace
{
	// The registry, the object table and the transient root are built on first use and never destroyed:
	// classes register during static initialisation, and objects may still be deleted while other
	// statics are being torn down at exit.
	struct FClassRegistry
	{
		TArray<std::unique_ptr<UClass>> Classes; // registration order
		TMap<FString, UClass*> ByName;           // lower-case "VornUnitBase"
		TMap<FString, UClass*> ByCppName;        // lower-case "AVornUnitBase"
		TMap<const UClass*, uint32> NameCounters; // next "<ClassName>_<n>"
	};

	FClassRegistry& Registry()
	{
		static FClassRegistry* const Instance = new FClassRegistry();
		return *Instance;
	}


	struct FHandle
	{
		uint32 Index = 0;
		uint32 Serial = 0;
	};

	struct FObjectTable
	{
		// Slot 0 stays empty so that a unique id of 0 means "not in the table".
		TArray<FUObjectArray::FSlot> Slots = TArray<FUObjectArray::FSlot>(1);
		TArray<uint32> FreeSlots;
		uint32 NextSerial = 1;
		int32 NumObjects = 0;
		// Marked objects waiting for CollectGarbage, by handle: an entry may be deleted with its owner first.
		TArray<FHandle> PendingKill;
	};

	FObjectTable& Table()
	{
		static FObjectTable* const Instance = new FObjectTable();
		return *Instance;
	}

	// Owning storage of the objects created without an outer; their GetOuter() stays null.
	struct FTransientRoot
	{
		TArray<UObject*> Subobjects;
		TArray<std::unique_ptr<UObject>> Owned;
	};

	FTransientRoot& TransientRoot()
	{
		static FTransientRoot* const Instance = new FTransientRoot();
		return *Instance;
	}

	// What the next constructed object takes from NewObjectOfClass, so that its constructor already
	// sees its outer, name and flags. Consumed by the UObject constructor, before any nested NewObject
	// in the derived constructor can overwrite it.
	struct FPendingInit
	{
		bool bSet = false;
		UObject* Outer = nullptr;
		FName Name;
		uint32 Flags = RF_NoFlags;
	};

	FPendingInit& PendingInit()
	{
		static FPendingInit Instance;
		return Instance;
	}

	FString DeriveName(const FString& CppName)
	{
		const bool bHasPrefix = CppName.size() >= 2 && CppName[1] >= 'A' && CppName[1] <= 'Z';
		return bHasPrefix ? CppName.substr(1) : CppName;
	}

	UObject* ResolveAny(FHandle Handle)
	{
		const FObjectTable& T = Table();
		if (Handle.Index == 0 || Handle.Index >= T.Slots.size()) return nullptr;
		const FUObjectArray::FSlot& Slot = T.Slots[Handle.Index];
		return Slot.Serial == Handle.Serial ? Slot.Object : nullptr;
	}
}

// ---------------------------------------------------------------------------------------------------
// UClass

UClass::UClass(FString InName, UClass* InSuper, FFactory InFactory)
	: Name(DeriveName(InName))
	, CppName(std::move(InName))
	, Super(InSuper)
	, Factory(InFactory)
{
	if (InSuper) Lineage = InSuper->Lineage;
	Lineage.push_back(this);
	LineageDepth = Lineage.size();
}

UObject* UClass::GetDefaultObject()
{
	if (DefaultObject) return DefaultObject.get();
	if (!Factory) return nullptr;

	FPendingInit& Init = PendingInit();
	Init.bSet = true;
	Init.Outer = nullptr;
	Init.Name = FName("Default__" + Name);
	Init.Flags = RF_ClassDefaultObject;
	UObject* Object = Factory();
	Object->MadeClass = this;
	// Stored before PostInitProperties so that a default object reading its own class's defaults
	// there gets itself instead of building a second one.
	DefaultObject.reset(Object);
	Object->PostInitProperties();
	return Object;
}

void UClass::ResetDefaultObject()
{
	// Released first so that anything the destructor asks of the class builds a fresh default.
	std::unique_ptr<UObject> Old = std::move(DefaultObject);
	if (Old) Old->MadeClass = nullptr;
	Old.reset();
}

UClass* UClass::FindClass(std::string_view InName)
{
	std::string_view Name = InName;
	if (StringUtil::StartsWithIgnoreCase(Name, "/Script/"))
	{
		const size_t Dot = Name.rfind('.');
		if (Dot == std::string_view::npos) return nullptr;
		Name = Name.substr(Dot + 1);
	}
	if (Name.empty()) return nullptr;

	const FString Key = StringUtil::ToLower(Name);
	const FClassRegistry& R = Registry();
	if (auto It = R.ByName.find(Key); It != R.ByName.end()) return It->second;
	if (auto It = R.ByCppName.find(Key); It != R.ByCppName.end()) return It->second;
	return nullptr;
}

TArray<UClass*> UClass::GetAllClasses()
{
	TArray<UClass*> Result;
	for (const std::unique_ptr<UClass>& C : Registry().Classes) Result.push_back(C.get());
	return Result;
}

TArray<UClass*> UClass::GetDerivedClasses(const UClass* Base)
{
	TArray<UClass*> Result;
	for (const std::unique_ptr<UClass>& C : Registry().Classes)
		if (C.get() != Base && C->IsChildOf(Base)) Result.push_back(C.get());
	return Result;
}

UClass* UClass::RegisterClass(const char* CppName, UClass* Super, FFactory Factory)
{
	FClassRegistry& R = Registry();
	const FString CppKey = StringUtil::ToLower(CppName);
	// A class registers once through its StaticClass; a second class of the same C++ name would be an
	// ODR violation, so the first registration answers for both.
	if (auto It = R.ByCppName.find(CppKey); It != R.ByCppName.end()) return It->second;

	R.Classes.push_back(std::make_unique<UClass>(CppName, Super, Factory));
	UClass* Class = R.Classes.back().get();
	R.ByCppName.emplace(CppKey, Class);
	R.ByName.emplace(StringUtil::ToLower(Class->GetName()), Class);
	return Class;
}

// ---------------------------------------------------------------------------------------------------
// UObject

UObject::UObject()
{
	FPendingInit& Init = PendingInit();
	if (Init.bSet)
	{
		Outer = Init.Outer;
		ObjectName = Init.Name;
		ObjectFlags = Init.Flags;
		Init = FPendingInit();
	}
	FUObjectArray::Add(this);
}

UObject::~UObject()
{
	// What this object owns goes first, newest first, the way members are destroyed; their destructors
	// find no more of it standing than a UObject.
	MadeClass = nullptr;
	while (!OwnedObjects.empty())
	{
		std::unique_ptr<UObject> Child = std::move(OwnedObjects.back());
		OwnedObjects.pop_back();
		Child->MadeClass = nullptr;
		Child.reset();
	}
	SubobjectList.clear();

	// Deleted directly rather than through CollectGarbage: the outer must not keep a dangling entry.
	if (Outer)
	{
		TArray<UObject*>& Siblings = Outer->SubobjectList;
		Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
		TArray<std::unique_ptr<UObject>>& Owned = Outer->OwnedObjects;
		for (auto It = Owned.begin(); It != Owned.end(); ++It)
		{
			if (It->get() != this) continue;
			(void)It->release();
			Owned.erase(It);
			break;
		}
	}
	FUObjectArray::Remove(this);
}

UClass* UObject::RegisterStaticClass()
{
	static UClass* const Class = UClass::Register<UObject>("UObject", nullptr);
	RegisteredClass = Class;
	return Class;
}
[[maybe_unused]] static UClass* const UObject_Registration = UObject::StaticClass();

void UObject::SetFlags(uint32 Flags)
{
	ObjectFlags |= Flags & ~RF_BeginDestroyed;
	if (!(Flags & RF_BeginDestroyed)) return;
	// A destruction request given as a flag takes the destroy path, so that BeginDestroy tells whoever
	// keeps a plain pointer to the object (an actor its root) and the object is collected like any other.
	if (IsTemplate())
		MarkBeginDestroyed();
	else
		MarkAsGarbage();
}

void UObject::MarkBeginDestroyed()
{
	ObjectFlags |= RF_BeginDestroyed;
	MadeClass = nullptr;
	FUObjectArray::StopResolving(this);
}

UWorld* UObject::GetWorld() const
{
	return Outer ? Outer->GetWorld() : nullptr;
}

// Flags the object and what it owns, each told once, the owner before its subobjects so that its
// BeginDestroy can still reach them.
void UObject::BeginDestroyTree()
{
	if (IsBeingDestroyed()) return;
	MarkBeginDestroyed();
	Table().PendingKill.push_back({InternalIndex, SerialNumber});
	BeginDestroy();
	// Copied: BeginDestroy of a child may create or drop objects of its owner.
	const TArray<UObject*> Children = SubobjectList;
	for (UObject* Child : Children)
		if (ResolveAny({Child->InternalIndex, Child->SerialNumber})) Child->BeginDestroyTree();
}

void UObject::MarkAsGarbage()
{
	// The default object belongs to its class, which throws it away through ResetDefaultObject.
	if (IsTemplate() || IsBeingDestroyed()) return;
	BeginDestroyTree();
}

// ---------------------------------------------------------------------------------------------------
// FUObjectArray

int32 FUObjectArray::NumLiveObjects()
{
	return Table().NumObjects;
}

void FUObjectArray::Add(UObject* Object)
{
	FObjectTable& T = Table();
	uint32 Index;
	if (!T.FreeSlots.empty())
	{
		Index = T.FreeSlots.back();
		T.FreeSlots.pop_back();
	}
	else
	{
		Index = static_cast<uint32>(T.Slots.size());
		T.Slots.emplace_back();
		SlotData = T.Slots.data();
		NumSlots = static_cast<uint32>(T.Slots.size());
	}
	// Serials are never reused by a slot in practice and never 0, which weak handles read as "unset", nor
	// the live serial of a slot that resolves nothing.
	if (T.NextSerial == 0 || T.NextSerial == NoLiveSerial) T.NextSerial = 1;
	const uint32 Serial = T.NextSerial++;
	T.Slots[Index] = {Object, Serial, Object->IsBeingDestroyed() ? NoLiveSerial : Serial};
	Object->InternalIndex = Index;
	Object->SerialNumber = Serial;
	++T.NumObjects;
}

void FUObjectArray::StopResolving(const UObject* Object)
{
	FObjectTable& T = Table();
	const uint32 Index = Object->InternalIndex;
	if (Index != 0 && Index < T.Slots.size() && T.Slots[Index].Object == Object) T.Slots[Index].LiveSerial = NoLiveSerial;
}

void FUObjectArray::Remove(UObject* Object)
{
	FObjectTable& T = Table();
	const uint32 Index = Object->InternalIndex;
	if (Index == 0 || Index >= T.Slots.size() || T.Slots[Index].Object != Object) return;
	T.Slots[Index] = FUObjectArray::FSlot();
	T.FreeSlots.push_back(Index);
	--T.NumObjects;
}

int32 FUObjectArray::DeleteTree(std::unique_ptr<UObject> Object)
{
	int32 Deleted = 0;
	TArray<std::unique_ptr<UObject>>& Owned = Object->OwnedObjects;
	while (!Owned.empty())
	{
		std::unique_ptr<UObject> Child = std::move(Owned.back());
		Owned.pop_back();
		TArray<UObject*>& Siblings = Object->SubobjectList;
		Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), Child.get()), Siblings.end());
		// A subobject created after its owner was marked is told too, once, before it goes.
		if (!Child->IsBeingDestroyed())
		{
			Child->MarkBeginDestroyed();
			Child->BeginDestroy();
		}
		Deleted += DeleteTree(std::move(Child));
	}
	Object.reset();
	return Deleted + 1;
}

int32 FUObjectArray::CollectGarbage()
{
	FObjectTable& T = Table();
	int32 Deleted = 0;
	// Destructors may mark more objects; they are collected in the same call.
	while (!T.PendingKill.empty())
	{
		const TArray<FHandle> Batch = std::move(T.PendingKill);
		T.PendingKill.clear();
		for (const FHandle& Handle : Batch)
		{
			UObject* Object = ResolveAny(Handle);
			if (!Object) continue; // already deleted with its owner

			TArray<UObject*>& Subobjects = Object->Outer ? Object->Outer->SubobjectList : TransientRoot().Subobjects;
			TArray<std::unique_ptr<UObject>>& Owned = Object->Outer ? Object->Outer->OwnedObjects : TransientRoot().Owned;
			std::unique_ptr<UObject> Owning;
			for (auto It = Owned.begin(); It != Owned.end(); ++It)
			{
				if (It->get() != Object) continue;
				Owning = std::move(*It);
				Owned.erase(It);
				break;
			}
			// Not ours (a default object, or one made by CreateInstance): whoever holds it deletes it.
			if (!Owning) continue;
			Subobjects.erase(std::remove(Subobjects.begin(), Subobjects.end(), Object), Subobjects.end());
			Deleted += DeleteTree(std::move(Owning));
		}
	}
	return Deleted;
}

// ---------------------------------------------------------------------------------------------------
// NewObjectOfClass

UObject* NewObjectOfClass(UObject* Outer, UClass* Class, FName Name, uint32 Flags)
{
	if (!Class || Class->IsAbstract()) return nullptr;

	if (Name.IsNone())
	{
		uint32& Counter = Registry().NameCounters[Class];
		// One table entry for the class's base, however many objects it makes.
		Name = FName(Class->GetName(), ++Counter);
	}

	FPendingInit& Init = PendingInit();
	Init.bSet = true;
	Init.Outer = Outer;
	Init.Name = Name;
	Init.Flags = Flags;
	UObject* Object = Class->CreateInstance();
	if (!Object) return nullptr;
	if (!Object->IsBeingDestroyed()) Object->MadeClass = Class;

	if (Outer)
	{
		Outer->OwnedObjects.emplace_back(Object);
		Outer->SubobjectList.push_back(Object);
	}
	else
	{
		TransientRoot().Owned.emplace_back(Object);
		TransientRoot().Subobjects.push_back(Object);
	}
	Object->PostInitProperties();
	return Object;
}
