#pragma once
// Declared fields of a class, by name: what maps and data assets set (from text), what tools list, and
// what replication compares and serializes. A class lists its fields once, in its .cpp:
//   VORN_PROPERTIES(AVornUnitBase, Team, UnitKind, Stats)
// Every field type needs a text form (Engine/Core/ConfigValue.h) and an archive form (Engine/Core/Archive.h).
#include "Engine/Core/Archive.h"
#include "Engine/Core/ConfigValue.h"
#include "Engine/Object/Object.h"

#include <concepts>

struct FPropertyOps
{
	void (*Serialize)(FArchive& Ar, void* Field) = nullptr;
	bool (*Identical)(const void* A, const void* B) = nullptr;
	void (*Copy)(void* Dest, const void* Src) = nullptr;
	bool (*FromText)(std::string_view Text, void* Field, FString& Error) = nullptr;
	FString (*ToText)(const void* Field) = nullptr;
	// A buffer holding a copy of a field value (for shadow state in replication).
	void* (*NewValue)(const void* Src) = nullptr;
	void (*DeleteValue)(void* Value) = nullptr;
};

// std::vector offers == for any element type, so look through it to the element.
template <class T> struct TEqualityComparable : std::bool_constant<std::equality_comparable<T>> {};
template <class T, class A> struct TEqualityComparable<std::vector<T, A>> : TEqualityComparable<T> {};

template <class T> bool PropertyIdentical(const T& A, const T& B)
{
	if constexpr (TEqualityComparable<T>::value)
		return A == B;
	else
	{
		// Records without == compare by their serialized bytes, in buffers kept per thread: replication
		// compares its fields every frame.
		thread_local TArray<uint8> BytesA, BytesB;
		BytesA.clear();
		BytesB.clear();
		FMemoryWriter WA(BytesA), WB(BytesB);
		WA << const_cast<T&>(A);
		WB << const_cast<T&>(B);
		return BytesA == BytesB;
	}
}

template <class T> const FPropertyOps& GetPropertyOps()
{
	static const FPropertyOps Ops = {
		[](FArchive& Ar, void* F) { Ar << *static_cast<T*>(F); },
		[](const void* A, const void* B) { return PropertyIdentical(*static_cast<const T*>(A), *static_cast<const T*>(B)); },
		[](void* D, const void* S) { *static_cast<T*>(D) = *static_cast<const T*>(S); },
		[](std::string_view Text, void* F, FString& Error) -> bool {
			if constexpr (ConfigValue::THasTextForm<T>::value)
				return ConfigValue::Parse(Text, *static_cast<T*>(F), Error);
			else { Error = "field has no text form"; return false; }
		},
		[](const void* F) -> FString {
			if constexpr (ConfigValue::THasTextForm<T>::value)
				return ConfigValue::ToString(*static_cast<const T*>(F));
			else return FString();
		},
		[](const void* S) -> void* { return new T(*static_cast<const T*>(S)); },
		[](void* V) { delete static_cast<T*>(V); },
	};
	return Ops;
}

struct FProperty
{
	FName Name;
	const FPropertyOps* Ops = nullptr;
	void* (*Access)(UObject* Object) = nullptr; // the field inside an object of the declaring class
	const UClass* OwnerClass = nullptr;
	int32 Index = 0; // position in the class's full list (super's fields first)

	void* GetValuePtr(UObject* Object) const { return Access(Object); }
	const void* GetValuePtr(const UObject* Object) const { return Access(const_cast<UObject*>(Object)); }
	bool SetFromText(UObject* Object, std::string_view Text, FString& Error) const { return Ops->FromText(Text, Access(Object), Error); }
	FString GetAsText(const UObject* Object) const { return Ops->ToText(GetValuePtr(Object)); }
};

class FPropertyRegistry
{
public:
	// The fields a class declares itself, in declared order.
	static void AddProperty(UClass* Class, FProperty Property);
	static const TArray<FProperty>& GetOwnProperties(const UClass* Class);
	// Super's fields first, then this class's.
	static TArray<const FProperty*> GetAllProperties(const UClass* Class);
	static const FProperty* FindProperty(const UClass* Class, FName Name); // searches supers too
};

template <class M> struct TMemberClass;
template <class C, class T> struct TMemberClass<T C::*>
{
	using Type = C;
	using Field = T;
};

template <auto Member> FProperty MakeProperty(const char* Name)
{
	using FTraits = TMemberClass<decltype(Member)>;
	FProperty P;
	P.Name = FName(Name);
	P.Ops = &GetPropertyOps<typename FTraits::Field>();
	P.Access = [](UObject* Object) -> void* { return &(static_cast<typename FTraits::Type*>(Object)->*Member); };
	P.OwnerClass = FTraits::Type::StaticClass();
	return P;
}

// Registers a class's declared fields at static initialisation. Written in the class's .cpp:
//   VORN_BEGIN_PROPERTIES(AVornUnitBase)
//       VORN_PROPERTY(Team);
//       VORN_PROPERTY(UnitKind);
//   VORN_END_PROPERTIES()
// The body is the class's own RegisterProperties (declared by VORN_CLASS), so protected and private
// fields can be listed.
#define VORN_BEGIN_PROPERTIES(ClassName)                                                                   \
	[[maybe_unused]] static const bool ClassName##_PropertiesRegistered = (ClassName::RegisterProperties(), true); \
	void ClassName::RegisterProperties()                                                                   \
	{                                                                                                      \
		using ThisPropertyClass = ClassName;
#define VORN_PROPERTY(Field) \
	FPropertyRegistry::AddProperty(ThisPropertyClass::StaticClass(), MakeProperty<&ThisPropertyClass::Field>(#Field))
#define VORN_END_PROPERTIES() }
