#pragma once
// Collision channels and responses. Every primitive has an object type (the channel it is seen as) and
// a response to each channel; a query on a channel meets a primitive with the primitive's response to
// that channel, and queries by object type meet the primitives whose object type they list.
#include "Engine/Core/CoreTypes.h"

enum ECollisionChannel : uint8
{
	ECC_WorldStatic,
	ECC_WorldDynamic,
	ECC_Pawn,
	ECC_Visibility,
	ECC_Camera,
	ECC_PhysicsBody,
	ECC_Vehicle,
	ECC_Destructible,
	// Channels the game names for its own traces.
	ECC_GameTraceChannel1,
	ECC_GameTraceChannel2,
	ECC_GameTraceChannel3,
	ECC_GameTraceChannel4,
	ECC_GameTraceChannel5,
	ECC_GameTraceChannel6,
	ECC_MAX,
};

// Ordered: a pair of responses meets at the weaker of the two.
enum ECollisionResponse : uint8
{
	ECR_Ignore,
	ECR_Overlap,
	ECR_Block,
	ECR_MAX,
};

#define ECC_TO_BITFIELD(Channel) (1u << static_cast<uint32>(Channel))

// "Pawn" for ECC_Pawn, "GameTraceChannel3" for ECC_GameTraceChannel3; "" out of range.
const char* GetCollisionChannelName(ECollisionChannel Channel);

struct FCollisionResponseContainer
{
	ECollisionResponse EnumArray[ECC_MAX];

	// Every channel blocked.
	FCollisionResponseContainer() { SetAllChannels(ECR_Block); }
	explicit FCollisionResponseContainer(ECollisionResponse DefaultResponse) { SetAllChannels(DefaultResponse); }

	// True when the response changed.
	bool SetResponse(ECollisionChannel Channel, ECollisionResponse NewResponse);
	void SetAllChannels(ECollisionResponse NewResponse);
	// Every channel answering OldResponse answers NewResponse instead.
	void ReplaceChannels(ECollisionResponse OldResponse, ECollisionResponse NewResponse);
	ECollisionResponse GetResponse(ECollisionChannel Channel) const
	{
		return Channel < ECC_MAX ? EnumArray[Channel] : ECR_Ignore;
	}
	bool operator==(const FCollisionResponseContainer& O) const;
	bool operator!=(const FCollisionResponseContainer& O) const { return !(*this == O); }

	// Channel by channel, the weaker response of the two.
	static FCollisionResponseContainer CreateMinContainer(const FCollisionResponseContainer& A, const FCollisionResponseContainer& B);
	static const FCollisionResponseContainer& GetDefaultResponseContainer();
};
