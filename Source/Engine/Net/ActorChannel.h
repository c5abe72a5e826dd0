#pragma once
// What one server connection knows about one replicated actor it sees: which change of each field it was
// last sent (actor and subobjects, counted by the driver's change trackers), the role sent, and when it was last relevant and sent. Opened when the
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
		// Per field of the subobject's layout: the tracker's change count last sent, 0 for never.
		TArray<uint32> SentVersions;
	};

	FNetworkGUID GUID;
	TWeakObjectPtr<AActor> Actor;
	// Per field of the actor's layout: the tracker's change count last sent, 0 for never.
	TArray<uint32> SentVersions;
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
