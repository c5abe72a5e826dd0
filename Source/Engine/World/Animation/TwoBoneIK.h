#pragma once
// Two-bone inverse kinematics: turns a chain of three bones (root, joint, end: upper arm, forearm, hand)
// so that its end reaches a target, the joint bending toward a hint point, the bones keeping their
// lengths unless stretching is allowed.
#include "Engine/Core/Math.h"

namespace AnimationCore
{
	// The rotation that turns direction From onto direction To (shortest arc); identity for a zero one.
	FQuat FindBetween(const FVector& From, const FVector& To);

	// The three bones in component space are turned in place. The end bone keeps its own rotation
	// relative to the joint; callers set it afterwards when it must face somewhere. A chain is stretched
	// once the target lies beyond StretchStartRatio of its length, to at most MaxStretchScale times it;
	// with both 1 it never stretches.
	void SolveTwoBoneIK(FTransform& InOutRoot, FTransform& InOutJoint, FTransform& InOutEnd, const FVector& JointTarget,
		const FVector& Effector, double StretchStartRatio = 1.0, double MaxStretchScale = 1.0);
}
