#pragma once
// The object model: UObject with a class registry (so maps, data and the network can create a class by
// name), class default objects, Cast, explicit ownership by an outer, and deferred destruction.
#include "Engine/Core/Name.h"
#include "Engine/Object/ObjectMemory.h"

#include <functional>
#include <memory>
#include <type_traits>

class UObject;

enum EObjectFlags : uint32
{
	RF_NoFlags = 0,
	RF_ClassDefaultObject = 1u << 0,
	RF_Transient = 1u << 1,
	RF_BeginDestroyed = 1u << 2, // destruction requested; weak handles already read null
};

class UClass
{
public:
	using FFactory = UObject* (*)();

	UClass(FString InName, UClass* InSuper, FFactory InFactory);
	// "VornGameSettings" for UVornGameSettings, "VornUnitBase" for AVornUnitBase.
	const FString& GetName() const { return Name; }
	// The declared C++ name with its prefix letter.
	const FString& GetCppName() const { return CppName; }
	UClass* GetSuperClass() const { return Super; }
	// Inline: casts run in every query and every tick.
	bool IsChildOf(const UClass* Other) const
	{
		if (this == Other) return true;
		if (!Other) return false;
		const size_t Depth = Other->LineageDepth;
		return Depth <= LineageDepth && Lineage[Depth - 1] == Other;
	}
	bool IsAbstract() const { return Factory == nullptr; }
	// Built on first use; config classes read their configuration in PostInitProperties.
	UObject* GetDefaultObject();
	// Throws the default object away so the next GetDefaultObject builds it again (tests, config reloads).
	void ResetDefaultObject();
	UObject* CreateInstance() const { return Factory ? Factory() : nullptr; }

	// Accepts "AVornUnitBase", "VornUnitBase" and "/Script/Korvandrel.VornUnitBase".
	static UClass* FindClass(std::string_view Name);
	static TArray<UClass*> GetAllClasses();
	static TArray<UClass*> GetDerivedClasses(const UClass* Base);

	template <class T> static UClass* Register(const char* CppName, UClass* Super)
	{
		FFactory Factory = nullptr;
		if constexpr (!std::is_abstract_v<T>) Factory = []() -> UObject* { return new T(); };
		return RegisterClass(CppName, Super, Factory);
	}

private:
	static UClass* RegisterClass(const char* CppName, UClass* Super, FFactory Factory);
	FString Name;
	FString CppName;
	UClass* Super = nullptr;
	// This class and its ancestors, root first: a class is a child of Other when Other sits at Other's
	// own depth in this chain, one look instead of a walk up the parents (casts run in every query).
	TArray<const UClass*> Lineage;
	// Lineage.size(), read by every cast of both classes it compares.
	size_t LineageDepth = 0;
	FFactory Factory = nullptr;
	std::unique_ptr<UObject> DefaultObject;
};

// StaticClass reads the registered class inline; only a call before the class registered (from another
// file's static initialiser) goes out to register it. RegisteredClass starts null before any initialiser
// runs, so that early call is safe.
#define VORN_CLASS(ThisClass, SuperClass)                                                       \
public:                                                                                         \
	using Super = SuperClass;                                                                   \
	static UClass* StaticClass() { return RegisteredClass ? RegisteredClass : RegisterStaticClass(); } \
	static const UClass* PeekStaticClass() { return RegisteredClass; }                          \
	UClass* GetClass() const override { return ThisClass::StaticClass(); }                     \
	static void RegisterProperties();                                                           \
                                                                                                \
private:                                                                                        \
	static UClass* RegisterStaticClass();                                                       \
	static inline UClass* RegisteredClass = nullptr;

#define VORN_IMPLEMENT_CLASS(ThisClass)                                                           \
	UClass* ThisClass::RegisterStaticClass()                                                      \
	{                                                                                             \
		static UClass* const Class = UClass::Register<ThisClass>(#ThisClass, ThisClass::Super::StaticClass()); \
		RegisteredClass = Class;                                                                  \
		return Class;                                                                             \
	}                                                                                             \
	[[maybe_unused]] static UClass* const ThisClass##_Registration = ThisClass::StaticClass();

class UObject
{
public:
	UObject();
	virtual ~UObject();
	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;
	// Objects are laid out together, in the order they are made (see ObjectMemory.h).
	static void* operator new(std::size_t Bytes) { return FObjectMemory::Allocate(Bytes); }
	static void operator delete(void* Memory, std::size_t Bytes) { FObjectMemory::Free(Memory, Bytes); }

	static UClass* StaticClass() { return RegisteredClass ? RegisteredClass : RegisterStaticClass(); }
	// The class once it has registered, null before (StaticClass registers it then).
	static const UClass* PeekStaticClass() { return RegisteredClass; }
	virtual UClass* GetClass() const { return UObject::StaticClass(); }

	// Called once the object is constructed and named, and for default objects once they are marked.
	virtual void PostInitProperties() {}
	// Called when destruction is requested, before the object is deleted.
	virtual void BeginDestroy() {}

	UObject* GetOuter() const { return Outer; }
	template <class T> T* GetTypedOuter() const;
	FName GetFName() const { return ObjectName; }
	FString GetName() const { return ObjectName.ToString(); }
	// Read from the object itself once it is made (casts run in every query and every tick); while it is
	// being constructed or destroyed, from its virtual class, which is the part of it that stands then.
	bool IsA(const UClass* Class) const { return (MadeClass ? MadeClass : GetClass())->IsChildOf(Class); }
	// The class of the finished object; null while it is being constructed or destroyed.
	const UClass* GetMadeClass() const { return MadeClass; }
	template <class T> bool IsA() const { return IsA(T::StaticClass()); }
	bool HasAnyFlags(uint32 Flags) const { return (ObjectFlags & Flags) != 0; }
	// Setting RF_BeginDestroyed requests destruction as MarkAsGarbage does (on a default object it only
	// makes weak handles read null).
	void SetFlags(uint32 Flags);
	bool IsTemplate() const { return HasAnyFlags(RF_ClassDefaultObject); }
	bool IsBeingDestroyed() const { return HasAnyFlags(RF_BeginDestroyed); }
	uint32 GetUniqueID() const { return InternalIndex; }
	uint32 GetSerialNumber() const { return SerialNumber; }

	// Requests destruction: weak handles read null at once; the object (and what it owns) is deleted by
	// the next CollectGarbage, normally at the end of the frame.
	void MarkAsGarbage();

	// The world of the object's outer chain; null for objects outside any world.
	virtual class UWorld* GetWorld() const;

	// Objects this one owns (created with it as outer), in creation order.
	const TArray<UObject*>& GetSubobjects() const { return SubobjectList; }

private:
	static UClass* RegisterStaticClass();
	static inline UClass* RegisteredClass = nullptr;
	// Sets RF_BeginDestroyed and tells the object table, so that weak handles read null from then on.
	void MarkBeginDestroyed();
	void BeginDestroyTree();
	friend class FUObjectArray;
	friend UObject* NewObjectOfClass(UObject*, UClass*, FName, uint32);
	friend class UClass;
	UObject* Outer = nullptr;
	// GetClass() of the finished object, set by NewObjectOfClass and GetDefaultObject once the
	// constructors have run, and cleared before any destructor runs (at the destruction request, or
	// when a default object or an owner deleted outright lets it go); null otherwise.
	const UClass* MadeClass = nullptr;
	FName ObjectName;
	uint32 ObjectFlags = RF_NoFlags;
	uint32 InternalIndex = 0;
	uint32 SerialNumber = 0;
	TArray<UObject*> SubobjectList;              // in creation order
	TArray<std::unique_ptr<UObject>> OwnedObjects; // owning storage
};

// Global table of live objects; weak handles keep (index, serial) into it.
class FUObjectArray
{
public:
	// A serial no object is ever handed: the live serial of a slot that holds no object a handle may read.
	static constexpr uint32 NoLiveSerial = ~0u;
	struct FSlot
	{
		UObject* Object = nullptr;
		uint32 Serial = 0;
		// The serial while the object lives and destruction is not requested; NoLiveSerial otherwise.
		uint32 LiveSerial = NoLiveSerial;
	};
	// Inline: every weak handle read comes through here, many thousands of times a frame. An unset handle
	// (index 0, serial 0) names slot 0, which never holds an object. Any other serial was handed out with
	// its slot, and slots are never taken away, so the index lies inside the table. A handle's serial is
	// never 0 or NoLiveSerial, so one test against the slot's live serial answers both whether the slot
	// still holds the handle's object and whether that object is past its destruction request, without
	// reading the object.
	static UObject* Resolve(uint32 Index, uint32 Serial)
	{
		const FSlot& Slot = SlotData[Index];
		return Slot.LiveSerial == Serial ? Slot.Object : nullptr;
	}
	// What the slot holds, without the serial and destruction checks: for cache hints only, which may
	// be given a stale address.
	static const void* PeekForPrefetch(uint32 Index) { return Index < NumSlots ? SlotData[Index].Object : nullptr; }
	// Objects in the table, those waiting for CollectGarbage included.
	static int32 NumLiveObjects();
	// Deletes every object marked as garbage (with what it owns). Returns how many were deleted.
	static int32 CollectGarbage();

private:
	friend class UObject;
	// A view of the table's slots, refreshed whenever the table grows; before the first object it is one
	// empty slot, so that an unset handle reads null from the start.
	static inline const FSlot NoSlots[1] = {{nullptr, 0, NoLiveSerial}};
	static inline const FSlot* SlotData = NoSlots;
	static inline uint32 NumSlots = 0;
	// Marks the object's slot as no longer resolving (its destruction was requested).
	static void StopResolving(const UObject* Object);
	static void Add(UObject* Object);
	static void Remove(UObject* Object);
	// Deletes what the object owns (newest first, each with what it owns), then the object; returns the count.
	static int32 DeleteTree(std::unique_ptr<UObject> Object);
};

// Creates an object of the class, owned by Outer (or by the transient root when Outer is null).
UObject* NewObjectOfClass(UObject* Outer, UClass* Class, FName Name = NAME_None, uint32 Flags = RF_NoFlags);

// Null when Class is given and is not T or a subclass of it.
template <class T> T* NewObject(UObject* Outer = nullptr, UClass* Class = nullptr, FName Name = NAME_None)
{
	if (Class && !Class->IsChildOf(T::StaticClass())) return nullptr;
	return static_cast<T*>(NewObjectOfClass(Outer, Class ? Class : T::StaticClass(), Name));
}

// A cast of an object still being built or already being destroyed, or to a class not registered yet:
// out of line, so that the cast of a finished object to a registered class calls nothing and saves no
// registers (casts run hundreds of thousands of times a frame).
template <class T> [[gnu::noinline]] T* CastTheLongWay(UObject* Object)
{
	return Object->IsA(T::StaticClass()) ? static_cast<T*>(Object) : nullptr;
}
template <class T> T* Cast(UObject* Object)
{
	if (!Object) return nullptr;
	const UClass* Class = T::PeekStaticClass();
	const UClass* Made = Object->GetMadeClass();
	if (Class && Made) [[likely]]
		return Made->IsChildOf(Class) ? static_cast<T*>(Object) : nullptr;
	return CastTheLongWay<T>(Object);
}
template <class T> const T* Cast(const UObject* Object)
{
	return Cast<T>(const_cast<UObject*>(Object));
}
template <class T> T* CastChecked(UObject* Object) { return Cast<T>(Object); }

// Not null and not being destroyed.
inline bool IsValid(const UObject* Object) { return Object && !Object->IsBeingDestroyed(); }

template <class T> const T* GetDefault() { return static_cast<const T*>(T::StaticClass()->GetDefaultObject()); }
template <class T> T* GetMutableDefault() { return static_cast<T*>(T::StaticClass()->GetDefaultObject()); }

template <class T> T* UObject::GetTypedOuter() const
{
	for (UObject* O = Outer; O; O = O->Outer)
		if (T* Typed = Cast<T>(O)) return Typed;
	return nullptr;
}
