/*
 * Names collision channels, and edits, compares and combines tables holding one response per
 * channel. The editing methods ignore a new response outside the enum, and combining relies on the
 * numeric order of the responses.
 */
#include "Engine/Collision/CollisionTypes.h"

const char* GetCollisionChannelName(ECollisionChannel Channel)
{
	// Indexed by the channel's value, so the names must stay in enum order; a channel inserted in
	// the middle needs its name at the same place here.
	static const char* const Names[ECC_MAX] = {"WorldStatic", "WorldDynamic", "Pawn", "Visibility", "Camera", "PhysicsBody",
		"Vehicle", "Destructible", "GameTraceChannel1", "GameTraceChannel2", "GameTraceChannel3", "GameTraceChannel4",
		"GameTraceChannel5", "GameTraceChannel6"};
	return Channel < ECC_MAX ? Names[Channel] : "";
}

bool FCollisionResponseContainer::SetResponse(ECollisionChannel Channel, ECollisionResponse NewResponse)
{
	if (Channel >= ECC_MAX || NewResponse >= ECR_MAX || EnumArray[Channel] == NewResponse) return false;
	EnumArray[Channel] = NewResponse;
	return true;
}

void FCollisionResponseContainer::SetAllChannels(ECollisionResponse NewResponse)
{
	if (NewResponse >= ECR_MAX) return;
	for (ECollisionResponse& Response : EnumArray) Response = NewResponse;
}

void FCollisionResponseContainer::ReplaceChannels(ECollisionResponse OldResponse, ECollisionResponse NewResponse)
{
	if (NewResponse >= ECR_MAX) return;
	for (ECollisionResponse& Response : EnumArray)
		if (Response == OldResponse) Response = NewResponse;
}

bool FCollisionResponseContainer::operator==(const FCollisionResponseContainer& O) const
{
	for (int32 I = 0; I < ECC_MAX; ++I)
		if (EnumArray[I] != O.EnumArray[I]) return false;
	return true;
}

FCollisionResponseContainer FCollisionResponseContainer::CreateMinContainer(const FCollisionResponseContainer& A, const FCollisionResponseContainer& B)
{
	FCollisionResponseContainer Result;
	// The smaller number is the weaker response: Block (2) against Overlap (1) gives Overlap, and
	// Ignore (0) wins over both.
	for (int32 I = 0; I < ECC_MAX; ++I) Result.EnumArray[I] = std::min(A.EnumArray[I], B.EnumArray[I]);
	return Result;
}

const FCollisionResponseContainer& FCollisionResponseContainer::GetDefaultResponseContainer()
{
	// Built on the first call; every caller gets a reference to this one table.
	static const FCollisionResponseContainer Default(ECR_Block);
	return Default;
}
