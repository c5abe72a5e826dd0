/*
 * Turns object pointers into wire references and back. The writer picks the kind of reference from
 * what the driver can name, and falls back to null when it can't. The reader sets the archive's
 * error on a malformed head, but returns plain null for an object it doesn't know, and keeps the
 * ids it met for its caller.
 */
#include "Engine/Net/NetArchive.h"

#include "Engine/Net/NetDriver.h"
#include "Engine/World/Actor.h"

#include <cstring>

namespace
{
	enum : uint32
	{
		RefActorByGUID = 1,
		RefActorByName = 2,
		RefSubobject = 3,
	};

	void WriteActorReference(FArchive& Ar, UNetDriver* Driver, const AActor* Actor)
	{
		if (!Actor || Actor->IsActorBeingDestroyed())
		{
			VornNetWire::WritePacked(Ar, 0);
			return;
		}
		// On a server this call gives the actor an id if it has none yet.
		const FNetworkGUID GUID = Driver->GetGUIDForReference(Actor);
		if (GUID.IsValid())
		{
			// Id 5 becomes 5 * 4 + 1 = 21; the reader gets kind 21 & 3 = 1 and id 21 >> 2 = 5.
			VornNetWire::WritePacked(Ar, (GUID.Value << 2) | RefActorByGUID);
			return;
		}
		if (!Actor->GetIsReplicated() && Actor->GetWorld() == Driver->GetWorld())
		{
			VornNetWire::WritePacked(Ar, RefActorByName);
			FName Name = Actor->GetFName();
			Ar << Name;
			return;
		}
		VornNetWire::WritePacked(Ar, 0);
	}
}

void FNetWriter::SerializeObject(UObject*& Object)
{
	if (!Object || !Driver)
	{
		VornNetWire::WritePacked(*this, 0);
		return;
	}
	if (const AActor* Actor = Cast<AActor>(Object))
	{
		WriteActorReference(*this, Driver, Actor);
		return;
	}
	const AActor* OwnerActor = Cast<AActor>(Object->GetOuter());
	if (!OwnerActor || !IsValid(Object))
	{
		VornNetWire::WritePacked(*this, 0);
		return;
	}
	VornNetWire::WritePacked(*this, RefSubobject);
	WriteActorReference(*this, Driver, OwnerActor);
	FName Name = Object->GetFName();
	*this << Name;
}

void FNetReader::SerializeObject(UObject*& Object)
{
	Object = ReadReference(0);
}

UObject* FNetReader::ReadReference(int32 Depth)
{
	const uint32 Head = VornNetWire::ReadPacked(*this);
	if (IsError() || Head == 0) return nullptr;
	switch (Head & 3)
	{
	case RefActorByGUID:
	{
		const FNetworkGUID GUID(Head >> 2);
		Referenced.push_back(GUID);
		UObject* Found = Driver ? Driver->GetObjectFromGUID(GUID) : nullptr;
		if (!Found) Unresolved.push_back(GUID);
		return Found;
	}
	case RefActorByName:
	{
		FName Name;
		*this << Name;
		if ((Head >> 2) != 0 || IsError())
		{
			SetError();
			return nullptr;
		}
		return Driver ? Driver->FindActorByName(Name) : nullptr;
	}
	case RefSubobject:
	{
		// The owner must be an actor, so a subobject inside a subobject is an error; this also
		// limits the recursion to one level.
		if ((Head >> 2) != 0 || Depth > 0)
		{
			SetError();
			return nullptr;
		}
		UObject* Outer = ReadReference(Depth + 1);
		// The name is read even if the owner came out null, since the writer puts it there
		// regardless; skipping it would shift everything read afterwards.
		FName Name;
		*this << Name;
		if (IsError()) return nullptr;
		AActor* Actor = Cast<AActor>(Outer);
		if (!Actor) return nullptr;
		for (UObject* Sub : Actor->GetSubobjects())
			if (Sub->GetFName() == Name && IsValid(Sub)) return Sub;
		return nullptr;
	}
	default:
		SetError();
		return nullptr;
	}
}
