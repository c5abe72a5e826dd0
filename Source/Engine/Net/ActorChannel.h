#pragma once
// What one server connection knows about one replicated actor it sees: the shadow of the fields last
// sent (actor and subobjects), the role sent, and when it was last relevant and sent. Opened when the
// actor becomes relevant to the connection, closed (the client's copy destroyed) when it is not any more
// or is destroyed.
#include "Engine/Net/NetworkGUID.h"
#include "Engine/Net/RepLayout.h"
#include "Engine/Net/RepMovement.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/EngineTypes.h"

#include <memory>

class AActor;

struct FActorChannel
{
	struct FSubobject
	{
		FNetworkGUID GUID;
		TWeakObjectPtr<UObject> Object;
		std::unique_ptr<FRepShadowState> Shadow;
	};

	FNetworkGUID GUID;
	TWeakObjectPtr<AActor> Actor;
	std::unique_ptr<FRepShadowState> Shadow;
	TArray<FSubobject> Subobjects;
	ENetRole SentRole = ROLE_None;
	// The movement last sent (the basis of the next delta); kept here rather than in the shadow so that
	// the per-frame check compares integers.
	FRepMovementQuantized SentMovement;
	bool bHasSentMovement = false;
	double LastRelevantTime = 0.0;
	double LastSendTime = 0.0;
	// Due but left out of an earlier frame by the connection's bandwidth budget.
	bool bPendingUpdate = false;
	// Asleep (dormant actor whose state was sent): no updates until something wakes it.
	bool bDormant = false;

	FSubobject* FindSubobject(FNetworkGUID SubGUID)
	{
		for (FSubobject& Sub : Subobjects)
			if (Sub.GUID == SubGUID) return &Sub;
		return nullptr;
	}
};
