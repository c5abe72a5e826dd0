#pragma once
// The messages both ends exchange. A packet is a run of messages, each a type byte and its fields; a
// message that does not read cleanly ends the packet (what follows cannot be found).
#include "Engine/Core/CoreTypes.h"

namespace VornNetProtocol
{
	// Changed whenever a message changes shape; a client of another version is refused.
	constexpr uint32 Version = 0x564e0002;

	enum class EMessage : uint8
	{
		// Client to server.
		Hello = 1,    // version, URL options, unique id
		Join,         // the map is loaded: log me in
		Bye,          // leaving
		TimeRequest,  // client clock

		// Server to client.
		Welcome = 16, // map name, whether play has begun
		Refused,      // the text of the refusal; the connection closes
		Travel,       // load this map, then Join again
		TimeReply,    // the client clock sent, the server's world time
		ActorOpen,    // a new actor: class, role, place, fields, subobjects
		ActorUpdate,  // changed fields of an open actor
		ActorClose,   // the actor is gone (destroyed, or no longer relevant)

		// Either way.
		RemoteCall = 32, // object, function, arguments
		KeepAlive,       // nothing: a quiet link stays up
	};

	// ActorClose reasons.
	enum class ECloseReason : uint8
	{
		Destroyed,
		NotRelevant,
	};

	// Bounds a reader applies before trusting a number.
	constexpr uint32 MaxSubobjectsPerActor = 256;
	constexpr uint32 MaxPropertiesPerBlock = 4096;
	constexpr uint32 MaxValueBytes = 1024 * 1024;
	constexpr uint32 MaxChannelsPerConnection = 1 << 16;
	// Reliable runs are cut into packets of about this size, at message boundaries.
	constexpr size_t PacketTargetSize = 64 * 1024;
}
