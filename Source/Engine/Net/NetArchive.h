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

class FNetReader : public FArchive
{
public:
	FNetReader(const uint8* InData, int64 InNum, UNetDriver* InDriver) : FArchive(true), Data(InData), Num(InNum), Driver(InDriver) {}
	void Serialize(void* Out, int64 Count) override;
	void SerializeObject(UObject*& Object) override;

	int64 Tell() const { return Pos; }
	int64 TotalSize() const { return Num; }
	int64 Remaining() const { return Num - Pos; }
	bool AtEnd() const { return Pos >= Num; }
	// The unread bytes from here on.
	const uint8* GetCurrent() const { return Data + Pos; }
	// Steps over Count bytes; a short buffer sets the error.
	void Skip(int64 Count);

	// Ids read that named no object this end knows (yet).
	const TArray<FNetworkGUID>& GetUnresolved() const { return Unresolved; }
	// Ids read, known or not.
	const TArray<FNetworkGUID>& GetReferenced() const { return Referenced; }

private:
	UObject* ReadReference(int32 Depth);
	const uint8* Data;
	int64 Num;
	int64 Pos = 0;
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
