#pragma once
// What of an object crosses the network. A replicated class lists its fields once, in its
// GetLifetimeReplicatedProps, one line each with its condition and its rep-notify:
//
//   void AVornUnitBase::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
//   {
//       Super::GetLifetimeReplicatedProps(OutLifetimeProps);
//       DOREPLIFETIME(AVornUnitBase, Team);                              // calls OnRep_Team when it exists
//       DOREPLIFETIME_CONDITION(AVornUnitBase, VisualSeed, COND_InitialOnly);
//       DOREPLIFETIME_WITH_NOTIFY(AVornUnitBase, bIsDead, COND_None, REPNOTIFY_OnChanged, OnRep_IsDead);
//       DISABLE_REPLICATED_PROPERTY(AActor, bHidden);
//   }
//
// A handler takes nothing or the value the field had before (OnRep_Level(int32 OldLevel)). A handler named
// OnRep_<Field> is bound by itself; any other name is given with DOREPLIFETIME_WITH_NOTIFY. Handlers run
// on clients after every field of one update is in place. Listing a field again (in a subclass) replaces
// its condition and handler.
//
// Every field type needs an archive form (Engine/Core/Archive.h; object references through
// Engine/Net/NetSerialization.h) and is compared with == (or by its bytes when it has none).
#include "Engine/Net/NetSerialization.h"
#include "Engine/Object/Property.h"
#include "Engine/World/EngineTypes.h"

#include <type_traits>

class UNetConnection;

// To which connections a field goes.
enum ELifetimeCondition : uint8
{
	COND_None,           // every connection, whenever it changes
	COND_InitialOnly,    // only with the actor's first update on a connection
	COND_OwnerOnly,      // only the connection that owns the actor
	COND_SkipOwner,      // every connection except the owner's
	COND_SimulatedOnly,  // connections where the actor is a simulated proxy
	COND_AutonomousOnly, // the connection where the actor is the autonomous proxy
	COND_InitialOrOwner, // the first update everywhere, later updates to the owner
	COND_Custom,         // as the property's own predicate says, per connection
	COND_Never,
	COND_Max
};

// When the rep-notify runs on the receiving side.
enum ELifetimeRepNotifyCondition : uint8
{
	REPNOTIFY_OnChanged, // only when the arriving value differs from the local one
	REPNOTIFY_Always,    // whenever a value arrives
};

// What a condition knows about the connection it is evaluated for.
struct FReplicationConditionContext
{
	const UNetConnection* Connection = nullptr;
	bool bIsOwner = false;
	bool bIsInitial = false;
	// The actor's role on that connection's machine.
	ENetRole Role = ROLE_SimulatedProxy;
};

struct FLifetimeProperty
{
	using FNotifyFunction = void (*)(UObject* Object, const void* OldValue);
	using FAccessFunction = void* (*)(UObject* Object);
	using FCustomCondition = bool (*)(const UObject* Object, const FReplicationConditionContext& Context);

	FName Name;
	const FPropertyOps* Ops = nullptr;
	FAccessFunction Access = nullptr;
	ELifetimeCondition Condition = COND_None;
	ELifetimeRepNotifyCondition RepNotifyCondition = REPNOTIFY_OnChanged;
	FNotifyFunction Notify = nullptr;
	// Also consulted for conditions other than COND_Custom: both must agree.
	FCustomCondition CustomCondition = nullptr;
	bool bDisabled = false;

	void* GetValuePtr(UObject* Object) const { return Access(Object); }
	const void* GetValuePtr(const UObject* Object) const { return Access(const_cast<UObject*>(Object)); }
	// Whether the field goes to a connection in this situation.
	bool IsActiveFor(const UObject* Object, const FReplicationConditionContext& Context) const;
};

namespace VornNet
{
	// Adds a field, or replaces the entry of the same name (its condition and handler).
	void AddLifetimeProperty(TArray<FLifetimeProperty>& Props, FLifetimeProperty&& Property);
	// Stops a field an ancestor replicates from being sent (it stays in the list, switched off).
	void DisableLifetimeProperty(TArray<FLifetimeProperty>& Props, FName Name);
	// A field of a class that only registered it by name (VORN_PROPERTY): lets the network layer
	// replicate fields of classes whose headers it does not change. False when no such field exists.
	bool AddRegisteredProperty(TArray<FLifetimeProperty>& Props, const UClass* Class, FName Name, ELifetimeCondition Condition,
		FLifetimeProperty::FNotifyFunction Notify = nullptr, ELifetimeRepNotifyCondition NotifyCondition = REPNOTIFY_OnChanged);

	template <class M> struct TFieldOf;
	template <class C, class T> struct TFieldOf<T C::*>
	{
		using Class = C;
		using Type = T;
	};

	template <auto Member> FLifetimeProperty MakeLifetimeProperty(const char* Name, ELifetimeCondition Condition,
		ELifetimeRepNotifyCondition NotifyCondition, FLifetimeProperty::FNotifyFunction Notify)
	{
		using FTraits = TFieldOf<decltype(Member)>;
		using C = typename FTraits::Class;
		using T = typename FTraits::Type;
		static_assert(!std::is_const_v<T>, "a replicated field cannot be const");
		FLifetimeProperty P;
		P.Name = FName(Name);
		P.Ops = &GetPropertyOps<T>();
		P.Access = [](UObject* Object) -> void* { return &(static_cast<C*>(Object)->*Member); };
		P.Condition = Condition;
		P.RepNotifyCondition = NotifyCondition;
		P.Notify = Notify;
		return P;
	}

	// A handler pointer, called with the old value when it takes one.
	template <auto Handler, class C, class T> void CallRepNotify(UObject* Object, const void* OldValue)
	{
		C* Self = static_cast<C*>(Object);
		if constexpr (std::is_invocable_v<decltype(Handler), C*, const T&>)
			(Self->*Handler)(*static_cast<const T*>(OldValue));
		else
		{
			static_assert(std::is_invocable_v<decltype(Handler), C*>, "a rep-notify takes nothing or the old value (const T&)");
			(Self->*Handler)();
		}
	}

	inline FLifetimeProperty WithCustomCondition(FLifetimeProperty&& P, FLifetimeProperty::FCustomCondition Predicate)
	{
		P.CustomCondition = Predicate;
		return std::move(P);
	}
}

// The handler OnRep_<Field> of the class, when it declares one (found through its access rights).
#define VORN_REPNOTIFY_AUTO(ClassName, Field)                                                                          \
	[]<class VornC>(VornC*) -> FLifetimeProperty::FNotifyFunction {                                                    \
		if constexpr (requires { &VornC::OnRep_##Field; })                                                             \
			return &VornNet::CallRepNotify<&VornC::OnRep_##Field, VornC, std::remove_cv_t<decltype(VornC::Field)>>;     \
		else                                                                                                           \
			return nullptr;                                                                                            \
	}(static_cast<ClassName*>(nullptr))

#define VORN_REPNOTIFY_NAMED(ClassName, Field, Handler) \
	(&VornNet::CallRepNotify<&ClassName::Handler, ClassName, std::remove_cv_t<decltype(ClassName::Field)>>)

#define DOREPLIFETIME_WITH_PARAMS_IMPL(ClassName, Field, Cond, NotifyCond, NotifyFunction) \
	VornNet::AddLifetimeProperty(OutLifetimeProps,                                       \
		VornNet::MakeLifetimeProperty<&ClassName::Field>(#Field, Cond, NotifyCond, NotifyFunction))

#define DOREPLIFETIME(ClassName, Field) \
	DOREPLIFETIME_WITH_PARAMS_IMPL(ClassName, Field, COND_None, REPNOTIFY_OnChanged, VORN_REPNOTIFY_AUTO(ClassName, Field))
#define DOREPLIFETIME_CONDITION(ClassName, Field, Cond) \
	DOREPLIFETIME_WITH_PARAMS_IMPL(ClassName, Field, Cond, REPNOTIFY_OnChanged, VORN_REPNOTIFY_AUTO(ClassName, Field))
// With the handler OnRep_<Field>, which must exist, run as RepNotify says.
#define DOREPLIFETIME_CONDITION_NOTIFY(ClassName, Field, Cond, RepNotify) \
	DOREPLIFETIME_WITH_PARAMS_IMPL(ClassName, Field, Cond, RepNotify, VORN_REPNOTIFY_NAMED(ClassName, Field, OnRep_##Field))
// With a handler of any name.
#define DOREPLIFETIME_WITH_NOTIFY(ClassName, Field, Cond, RepNotify, Handler) \
	DOREPLIFETIME_WITH_PARAMS_IMPL(ClassName, Field, Cond, RepNotify, VORN_REPNOTIFY_NAMED(ClassName, Field, Handler))
// COND_Custom: Predicate is bool(const UObject* Object, const FReplicationConditionContext&) (a function or a
// lambda without captures), asked per connection each time the field could be sent.
#define DOREPLIFETIME_CONDITION_CUSTOM(ClassName, Field, Predicate)                                                     \
	VornNet::AddLifetimeProperty(OutLifetimeProps,                                                                     \
		VornNet::WithCustomCondition(                                                                                  \
			VornNet::MakeLifetimeProperty<&ClassName::Field>(#Field, COND_Custom, REPNOTIFY_OnChanged, VORN_REPNOTIFY_AUTO(ClassName, Field)), \
			Predicate))

// Switches off a field an ancestor replicates (by name, so private fields of the ancestor can be named).
#define DISABLE_REPLICATED_PROPERTY(ClassName, Field) VornNet::DisableLifetimeProperty(OutLifetimeProps, FName(#Field))
#define DISABLE_REPLICATED_PRIVATE_PROPERTY(ClassName, Field) DISABLE_REPLICATED_PROPERTY(ClassName, Field)
