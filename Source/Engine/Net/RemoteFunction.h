#pragma once
// Remote calls. A class declares each call once, in its header, and defines only its _Implementation:
//
//   class AVornPlayerController : public APlayerController
//   {
//       VORN_CLASS(AVornPlayerController, APlayerController)
//       VORN_RPC_SERVER_RELIABLE(AVornPlayerController, ServerIssueOrder,
//           (const TArray<AVornUnitBase*>& Units, const FVornOrder& Order, bool bQueue))
//       ...
//   };
//   void AVornPlayerController::ServerIssueOrder_Implementation(const TArray<AVornUnitBase*>& Units,
//       const FVornOrder& Order, bool bQueue) { ... }
//
// The macro declares the virtual ServerIssueOrder_Implementation and generates ServerIssueOrder, which
// serializes the arguments and sends them, or runs the body here when this machine is where it belongs.
// It leaves the class's member list in its public section.
//
// Where a call goes:
// - Server...: from the client that owns the actor (its owner chain reaches that client's player
//   controller) to the server; the server drops it from any other connection. Called on the server (or on
//   a client's own local actor) it runs at once.
// - Client...: from the server to the connection that owns the actor; for an actor of a local player (a
//   standalone game, the host of a listen server) it runs at once; with no owner it goes nowhere.
// - Multicast...: from the server to every connection the actor is relevant to, and run on the server too
//   unless it is a dedicated server. Called on a client it runs only there.
// Reliable calls arrive once and in order (with the actor's field updates); unreliable ones may be lost.
// In a world without network every call runs at once.
//
// Arguments may be of any type with an archive form: numbers, bool, enums, FString, FName, vectors,
// records with Serialize(FArchive&), arrays of them, object pointers (sent as network ids; an object the
// receiver does not know arrives as null). A call whose arguments do not read is dropped.
#include "Engine/Net/NetSerialization.h"
#include "Engine/Object/Object.h"

#include <tuple>
#include <type_traits>
#include <utility>

enum class ERemoteFunctionKind : uint8
{
	Server,
	Client,
	NetMulticast,
};

struct FRemoteFunction
{
	FName Name;
	UClass* (*GetOwnerClass)() = nullptr;
	ERemoteFunctionKind Kind = ERemoteFunctionKind::Server;
	bool bReliable = true;
	// Reads the arguments and runs the body on the object; false (nothing run) when they do not read.
	bool (*Receive)(UObject* Object, FArchive& Ar) = nullptr;
};

class FRemoteFunctionRegistry
{
public:
	static const FRemoteFunction* Register(const char* Name, UClass* (*GetOwnerClass)(), ERemoteFunctionKind Kind, bool bReliable,
		bool (*Receive)(UObject*, FArchive&));
	// The call of that name declared by the class or one of its ancestors.
	static const FRemoteFunction* Find(const UClass* Class, FName Name);
};

namespace VornNet
{
	using FWriteArguments = void (*)(FArchive& Ar, const void* Context);
	// Sends the call where it goes (see above); true when it runs on this machine as well.
	bool DispatchRemoteCall(UObject* Object, const FRemoteFunction& Function, FWriteArguments Write, const void* Context);

	template <class C, class Signature> struct TRemoteCall;
	template <class C, class... A> struct TRemoteCall<C, void(A...)>
	{
		template <auto Implementation> static void Call(C* Self, const FRemoteFunction& Function, A... Args)
		{
			auto Write = [&](FArchive& Ar) { (void)(Ar << ... << const_cast<std::remove_cvref_t<A>&>(Args)); };
			using FWrite = decltype(Write);
			const bool bRunHere = DispatchRemoteCall(
				Self, Function, [](FArchive& Ar, const void* Context) { (*static_cast<const FWrite*>(Context))(Ar); }, &Write);
			if (bRunHere) (Self->*Implementation)(Args...);
		}

		template <auto Implementation> static bool Receive(UObject* Object, FArchive& Ar)
		{
			std::tuple<std::remove_cvref_t<A>...> Values;
			std::apply([&Ar](auto&... Value) { (void)(Ar << ... << Value); }, Values);
			if (Ar.IsError()) return false;
			std::apply([Object](auto&... Value) { (static_cast<C*>(Object)->*Implementation)(Value...); }, Values);
			return true;
		}
	};
}

#define VORN_RPC_DECLARE(ClassName, FunctionName, Params, Kind, bReliableCall)                                        \
public:                                                                                                                 \
	virtual void FunctionName##_Implementation Params;                                                                  \
	template <class... TVornArgs> void FunctionName(TVornArgs&&... VornArgs)                                            \
	{                                                                                                                   \
		VornNet::TRemoteCall<ClassName, void Params>::template Call<&ClassName::FunctionName##_Implementation>(          \
			this, *FunctionName##_RemoteFunction, std::forward<TVornArgs>(VornArgs)...);                                \
	}                                                                                                                   \
	inline static const FRemoteFunction* const FunctionName##_RemoteFunction = FRemoteFunctionRegistry::Register(       \
		#FunctionName, &ClassName::StaticClass, Kind, bReliableCall,                                                    \
		&VornNet::TRemoteCall<ClassName, void Params>::template Receive<&ClassName::FunctionName##_Implementation>);

#define VORN_RPC_SERVER_RELIABLE(ClassName, FunctionName, Params) \
	VORN_RPC_DECLARE(ClassName, FunctionName, Params, ERemoteFunctionKind::Server, true)
#define VORN_RPC_SERVER_UNRELIABLE(ClassName, FunctionName, Params) \
	VORN_RPC_DECLARE(ClassName, FunctionName, Params, ERemoteFunctionKind::Server, false)
#define VORN_RPC_CLIENT_RELIABLE(ClassName, FunctionName, Params) \
	VORN_RPC_DECLARE(ClassName, FunctionName, Params, ERemoteFunctionKind::Client, true)
#define VORN_RPC_CLIENT_UNRELIABLE(ClassName, FunctionName, Params) \
	VORN_RPC_DECLARE(ClassName, FunctionName, Params, ERemoteFunctionKind::Client, false)
#define VORN_RPC_MULTICAST_RELIABLE(ClassName, FunctionName, Params) \
	VORN_RPC_DECLARE(ClassName, FunctionName, Params, ERemoteFunctionKind::NetMulticast, true)
#define VORN_RPC_MULTICAST_UNRELIABLE(ClassName, FunctionName, Params) \
	VORN_RPC_DECLARE(ClassName, FunctionName, Params, ERemoteFunctionKind::NetMulticast, false)
