#pragma once
// A unit's facing as a yaw: units stand upright and turn about the vertical alone, both when they aim
// (the unit's TurnToward) and when their movement turns them toward where they walk.
#include "Engine/Core/Math.h"
#include "Engine/World/SceneComponent.h"

#include <algorithm>

namespace VornFacing
{
	// The facing of a component that follows no parent's rotation and has neither pitch nor roll is the
	// yaw of its own rotator. Read and written as that yaw, a turn costs no round trip through a
	// quaternion (rotator to quaternion to rotator, and back again for the next reader): the same facing
	// up to the last bits of the yaw, which nothing a player sees depends on. Any other component answers
	// false and is turned the general way.
	inline bool ReadUprightYaw(const USceneComponent& Component, double& OutYaw)
	{
		if (!Component.IsUsingAbsoluteRotation() && Component.GetAttachParent()) return false;
		const FRotator& Rotation = Component.GetRelativeRotation();
		if (Rotation.Pitch != 0.0 || Rotation.Roll != 0.0) return false;
		OutYaw = FMath::UnwindDegrees(Rotation.Yaw);
		return true;
	}

	// For a component ReadUprightYaw answered true for.
	inline void WriteUprightYaw(USceneComponent& Component, double Yaw)
	{
		Component.SetRelativeRotation(FRotator(0.0, FMath::UnwindDegrees(Yaw), 0.0));
	}

	// The turn from Current toward Wanted by at most MaxStep degrees, the short way round.
	inline double TurnToward(double Current, double Wanted, double MaxStep)
	{
		return std::clamp(FMath::UnwindDegrees(Wanted - Current), -MaxStep, MaxStep);
	}
}
