#pragma once
// Archive forms for the references the network carries besides TObjectPtr and TWeakObjectPtr: plain object
// pointers of any class (remote-call arguments such as TArray<AVornUnitBase*>), classes (by name) and
// TSubclassOf. On the wire an object is its network id (see FNetArchive); an archive without a network
// writes and reads null.
//
// Plain pointers work while the class is only declared (headers declare remote calls with forward
// declarations), so the object is looked at as the UObject it starts with: every object class derives
// from UObject first.
#include "Engine/Core/Archive.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <string_view>
#include <type_traits>

namespace VornNet
{
	// The C++ name of T ("AVornUnitBase"), known at compile time even for a class that is only declared.
	template <class T> constexpr std::string_view TypeName()
	{
		constexpr std::string_view Function = __PRETTY_FUNCTION__;
		constexpr std::string_view Marker = "T = ";
		constexpr size_t Start = Function.find(Marker) + Marker.size();
		constexpr size_t End = Function.find_first_of(";]", Start);
		return Function.substr(Start, End - Start);
	}

	// The registered class of that C++ name; null when there is none.
	UClass* FindClassByCppName(std::string_view CppName);

	template <class T> UClass* ClassOfDeclared()
	{
		static UClass* const Class = FindClassByCppName(TypeName<std::remove_cv_t<T>>());
		return Class;
	}

	template <class T> constexpr bool TIsObjectPointerTarget =
		std::is_class_v<T> && !std::is_same_v<std::remove_cv_t<T>, UClass>;
}

template <class T> requires VornNet::TIsObjectPointerTarget<T> FArchive& operator<<(FArchive& Ar, T*& Object)
{
	UObject* Raw = reinterpret_cast<UObject*>(const_cast<std::remove_cv_t<T>*>(Object));
	Ar.SerializeObject(Raw);
	if (Ar.IsLoading())
	{
		UClass* Expected = VornNet::ClassOfDeclared<T>();
		Object = Raw && Expected && Raw->IsA(Expected) ? reinterpret_cast<T*>(Raw) : nullptr;
	}
	return Ar;
}

// A class by its name; a name that is no known class reads as null and marks the archive failed.
FArchive& operator<<(FArchive& Ar, UClass*& Class);
FArchive& operator<<(FArchive& Ar, const UClass*& Class);

template <class T> FArchive& operator<<(FArchive& Ar, TSubclassOf<T>& Ref)
{
	UClass* Class = Ref.Get();
	Ar << Class;
	if (Ar.IsLoading()) Ref = TSubclassOf<T>(Class);
	return Ar;
}
