#pragma once
// Byte archives of the network: object references travel as network ids (or, for actors both ends load
// from the map, as their name), resolved through the net driver of the end that reads or writes.
//
// A reference on the wire: a packed number Head; 0 is null; Head & 3 says the kind:
//   1: a replicated actor, Head >> 2 its network id
//   2: an actor both worlds have by name (not replicated), the name follows
//   3: a subobject of an actor: the actor's reference follows, then the subobject's name
#include "Engine/Core/Archive.h"
#include "Engine/Net/NetworkGUID.h"

class UNetDriver;

class FNetWriter : public FMemoryWriter
{
public:
	FNetWriter(TArray<uint8>& InBytes, UNetDriver* InDriver) : FMemoryWriter(InBytes), Driver(InDriver) {}
	void SerializeObject(UObject*& Object) override;

private:
	UNetDriver* Driver;
};

class FNetReader : public FMemoryReader
{
public:
	FNetReader(const uint8* InData, int64 InNum, UNetDriver* InDriver) : FMemoryReader(InData, InNum), Driver(InDriver) {}
	void SerializeObject(UObject*& Object) override;

	// Ids read that named no object this end knows (yet).
	const TArray<FNetworkGUID>& GetUnresolved() const { return Unresolved; }
	// Ids read, known or not.
	const TArray<FNetworkGUID>& GetReferenced() const { return Referenced; }

private:
	UObject* ReadReference(int32 Depth);
	UNetDriver* Driver;
	TArray<FNetworkGUID> Unresolved;
	TArray<FNetworkGUID> Referenced;
};

// Helpers for the fixed parts of messages.
namespace VornNetWire
{
	inline void WriteGUID(FArchive& Ar, FNetworkGUID GUID) { Ar.SerializeIntPacked(GUID.Value); }
	inline FNetworkGUID ReadGUID(FArchive& Ar)
	{
		uint32 Value = 0;
		Ar.SerializeIntPacked(Value);
		return FNetworkGUID(Value);
	}
	inline void WritePacked(FArchive& Ar, uint32 Value) { Ar.SerializeIntPacked(Value); }
	inline uint32 ReadPacked(FArchive& Ar)
	{
		uint32 Value = 0;
		Ar.SerializeIntPacked(Value);
		return Value;
	}
}
