/*
 * Keeps the table of remote calls and decides whether a call runs on this machine. Register fills
 * the table from the static initialisers that the call macros put in class headers, and Find looks
 * a call up by class and name. DispatchRemoteCall finds the actor and its world's net driver, then
 * leaves the routing to the driver.
 */
#include "Engine/Net/RemoteFunction.h"

#include "Engine/Net/NetDriver.h"
#include "Engine/World/Actor.h"

#include <deque>

namespace
{
	struct FRegistry
	{
		// Stable addresses: the generated functions keep pointers to their entries.
		std::deque<FRemoteFunction> Functions;
		TMap<FString, TArray<const FRemoteFunction*>> ByName;
	};
	FRegistry& Registry()
	{
		// Built on first use, because Register runs during static initialisation, possibly before
		// this file's own globals would exist.
		static FRegistry Instance;
		return Instance;
	}

	AActor* FindActorOf(UObject* Object)
	{
		if (AActor* Actor = Cast<AActor>(Object)) return Actor;
		return Object ? Object->GetTypedOuter<AActor>() : nullptr;
	}
}

const FRemoteFunction* FRemoteFunctionRegistry::Register(const char* Name, UClass* (*GetOwnerClass)(), ERemoteFunctionKind Kind, bool bReliable,
	bool (*Receive)(UObject*, FArchive&))
{
	FRegistry& R = Registry();
	FRemoteFunction& Function = R.Functions.emplace_back();
	Function.Name = FName(Name);
	Function.GetOwnerClass = GetOwnerClass;
	Function.Kind = Kind;
	Function.bReliable = bReliable;
	Function.Receive = Receive;
	// Unrelated classes may share a call name; Find tells them apart by owner class.
	R.ByName[Name].push_back(&Function);
	return &Function;
}

const FRemoteFunction* FRemoteFunctionRegistry::Find(const UClass* Class, FName Name)
{
	FRegistry& R = Registry();
	auto It = R.ByName.find(Name.ToString());
	if (It == R.ByName.end() || !Class) return nullptr;
	// The nearest declaration along the class chain.
	for (const UClass* C = Class; C; C = C->GetSuperClass())
		for (const FRemoteFunction* Function : It->second)
			if (Function->GetOwnerClass() == C) return Function;
	return nullptr;
}

bool VornNet::DispatchRemoteCall(UObject* Object, const FRemoteFunction& Function, FWriteArguments Write, const void* Context)
{
	if (!Object) return false;
	AActor* Actor = FindActorOf(Object);
	// An object outside any actor gets no driver either, so its call also runs locally.
	UNetDriver* Driver = Actor ? UNetDriver::FindForWorld(Actor->GetWorld()) : nullptr;
	// Without a network every call belongs here.
	if (!Driver) return true;
	return Driver->ProcessRemoteCall(Object, Actor, Function, Write, Context);
}
