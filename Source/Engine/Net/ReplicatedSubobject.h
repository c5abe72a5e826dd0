#pragma once
// Objects an actor owns that replicate with it besides its components (an attribute set): the actor
// registers them with AddReplicatedSubObject, and their class lists its fields in a
// GetLifetimeReplicatedProps of its own (not an override: UObject has none):
//
//   class UMyAttributeSet : public UAttributeSet { ...
//       virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const; };
//
// A client finds the list of a class through the same registration. A client process that never
// registers an object of that class itself learns it from one line in the class's .cpp:
//   VORN_REPLICATED_SUBOBJECT_CLASS(UAttributeSet)
// which covers its subclasses too (the function is virtual along their chain).
#include "Engine/Core/CoreTypes.h"

class UClass;
class UObject;
struct FLifetimeProperty;

namespace VornNet
{
	using FGetLifetimePropsFunction = void (*)(const UObject* Object, TArray<FLifetimeProperty>& OutLifetimeProps);
	void RegisterReplicatedSubobjectClass(UClass* Class, FGetLifetimePropsFunction Function);
	// The function registered for the class or its nearest registered ancestor; null when none is.
	FGetLifetimePropsFunction FindReplicatedSubobjectFunction(const UClass* Class);

	template <class T> FGetLifetimePropsFunction MakeGetLifetimePropsFunction()
	{
		return [](const UObject* Object, TArray<FLifetimeProperty>& Out) { static_cast<const T*>(Object)->GetLifetimeReplicatedProps(Out); };
	}
}

#define VORN_REPLICATED_SUBOBJECT_CLASS(ClassName)                                                                   \
	[[maybe_unused]] static const bool ClassName##_ReplicatedSubobjectRegistered =                                     \
		(VornNet::RegisterReplicatedSubobjectClass(ClassName::StaticClass(), VornNet::MakeGetLifetimePropsFunction<ClassName>()), true);
