/*
 * Builds a class's list of replicated fields and decides, per connection, whether an entry is
 * sent. Entries are keyed by name and the order of calls matters: a later add overwrites an
 * earlier one, and a disable reaches only what is already listed.
 */
#include "Engine/Net/LifetimeProperty.h"

#include "Engine/Core/Log.h"

bool FLifetimeProperty::IsActiveFor(const UObject* Object, const FReplicationConditionContext& Context) const
{
	if (bDisabled) return false;
	bool bActive = true;
	switch (Condition)
	{
	case COND_None: break;
	case COND_InitialOnly: bActive = Context.bIsInitial; break;
	case COND_OwnerOnly: bActive = Context.bIsOwner; break;
	case COND_SkipOwner: bActive = !Context.bIsOwner; break;
	case COND_SimulatedOnly: bActive = Context.Role == ROLE_SimulatedProxy; break;
	case COND_AutonomousOnly: bActive = Context.Role == ROLE_AutonomousProxy; break;
	case COND_InitialOrOwner: bActive = Context.bIsInitial || Context.bIsOwner; break;
	// Stays true so that the predicate below decides; with no predicate set, the field goes to
	// every connection.
	case COND_Custom: break;
	default: bActive = false; break;
	}
	if (bActive && CustomCondition) bActive = CustomCondition(Object, Context);
	return bActive;
}

void VornNet::AddLifetimeProperty(TArray<FLifetimeProperty>& Props, FLifetimeProperty&& Property)
{
	for (FLifetimeProperty& Existing : Props)
	{
		if (Existing.Name != Property.Name) continue;
		// The whole entry is overwritten in its old position, bDisabled included, so adding a
		// fresh entry for a disabled field switches it back on.
		Existing = std::move(Property);
		return;
	}
	Props.push_back(std::move(Property));
}

void VornNet::DisableLifetimeProperty(TArray<FLifetimeProperty>& Props, FName Name)
{
	for (FLifetimeProperty& Existing : Props)
		if (Existing.Name == Name) Existing.bDisabled = true;
}

bool VornNet::AddRegisteredProperty(TArray<FLifetimeProperty>& Props, const UClass* Class, FName Name, ELifetimeCondition Condition,
	FLifetimeProperty::FNotifyFunction Notify, ELifetimeRepNotifyCondition NotifyCondition)
{
	const FProperty* Registered = FPropertyRegistry::FindProperty(Class, Name);
	if (!Registered)
	{
		// Props is left untouched here, so an earlier entry of that name stays in force.
		VORN_LOG(LogEngine, Error, "Replication: %s has no registered field %s", Class ? Class->GetName().c_str() : "None", Name.ToString().c_str());
		return false;
	}
	FLifetimeProperty P;
	P.Name = Name;
	P.Ops = Registered->Ops;
	P.Access = Registered->Access;
	P.Condition = Condition;
	P.RepNotifyCondition = NotifyCondition;
	P.Notify = Notify;
	AddLifetimeProperty(Props, std::move(P));
	return true;
}
