#pragma once
// Which capsule a size was kept from, with that size: a pawn's collision cylinder and a walk's floor
// checks are asked for every frame, about whatever capsule is then at the root.
#include "Engine/Collision/CapsuleComponent.h"

struct FKeptCapsule
{
	const UCapsuleComponent* Capsule = nullptr;
	FKeptCapsuleSize Size;

	FKeptCapsule() = default;
	FKeptCapsule(const UCapsuleComponent& InCapsule, float InRadius, float InHalfHeight) : Capsule(&InCapsule), Size(InCapsule, InRadius, InHalfHeight) {}

	// Whether Component is the kept capsule as it was kept.
	bool Holds(const USceneComponent* Component) const { return Component && Component == Capsule && Size.Matches(*Capsule); }
};
