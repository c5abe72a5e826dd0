#pragma once
// A capsule's size worked out once and kept with what it followed from: the capsule itself, its scale
// and attachment revision and its own size. A pawn's collision cylinder and a walk's floor checks are
// asked for every frame, and a unit's capsule seldom changes.
#include "Engine/Collision/CapsuleComponent.h"

#include <bit>

struct FKeptCapsuleSize
{
	const UCapsuleComponent* Capsule = nullptr;
	uint64 ScaleAndParentRevision = 0;
	float CapsuleRadius = 0.f;
	float CapsuleHalfHeight = 0.f;
	// What was worked out from them.
	float Radius = 0.f;
	float HalfHeight = 0.f;

	FKeptCapsuleSize() = default;
	FKeptCapsuleSize(const UCapsuleComponent& InCapsule, float InRadius, float InHalfHeight)
		: Capsule(&InCapsule), ScaleAndParentRevision(InCapsule.GetScaleAndParentRevision()), CapsuleRadius(InCapsule.GetUnscaledCapsuleRadius()),
		  CapsuleHalfHeight(InCapsule.GetUnscaledCapsuleHalfHeight()), Radius(InRadius), HalfHeight(InHalfHeight)
	{
	}

	// Whether Component is the kept capsule as it was kept. Revisions are never handed out twice, so a
	// matching one means the kept capsule itself (not another made where it was), and its size may be
	// read: it is compared as it stands, so that a size written by name is seen too.
	bool Holds(const USceneComponent* Component) const
	{
		return Component && Component == Capsule && Component->GetScaleAndParentRevision() == ScaleAndParentRevision &&
			std::bit_cast<uint32>(Capsule->GetUnscaledCapsuleRadius()) == std::bit_cast<uint32>(CapsuleRadius) &&
			std::bit_cast<uint32>(Capsule->GetUnscaledCapsuleHalfHeight()) == std::bit_cast<uint32>(CapsuleHalfHeight);
	}
};
