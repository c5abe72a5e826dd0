#pragma once
// The commander's support hand on the rifle: the body's animation plays as a single node, then the left
// arm is pulled onto the rifle's grip point by a two-bone IK and the left fingers curl around it. The
// correction fades out where the animated hand is far from the grip (poses that do not hold the rifle)
// and follows the life state and the pose with a weight that moves at 6 per second.
#include "Engine/World/Animation/AnimInstance.h"

#include <array>

class UVornHandIKInstance;

class FVornHandIKProxy : public FAnimSingleNodeInstanceProxy
{
public:
	explicit FVornHandIKProxy(UVornHandIKInstance* InInstance);

	void PreUpdate(UAnimInstance* InInstance, float DeltaSeconds) override;
	bool Evaluate(FPoseContext& Output) override;

	float GetAppliedGripWeight() const { return AppliedGripWeight; }
	float GetAnimatedGripDistance() const { return AnimatedGripDistance; }
	float GetGripWeight() const { return GripWeight; }

private:
	// The arm chain, the right hand and the finger chains of the bones the pose is made of.
	void CacheBones(const FBoneContainer& Bones);

	FTransform WeaponOffset;
	FTransform SupportHandGrip;
	float IKAlpha = 1.f;
	float PoseWeight = 1.f;
	float SupportHandCurl = 0.f;

	float GripWeight = 0.f;
	bool bWeightInitialised = false;
	float AnimatedGripDistance = 0.f;
	float AppliedGripWeight = 0.f;

	const USkeletalMesh* CachedMesh = nullptr;
	uint32 CachedSerial = 0;
	bool bBonesCached = false;
	int32 UpperArm = INDEX_NONE, LowerArm = INDEX_NONE, Hand = INDEX_NONE, RightHand = INDEX_NONE;
	bool bArmChain = false;
	// Up to four fingers (index, middle, ring, pinky) of three joints each, without allocation.
	std::array<std::array<int32, 3>, 4> Fingers{};
	int32 NumFingers = 0;
	int32 IndexBase = INDEX_NONE, PinkyBase = INDEX_NONE;
};

class UVornHandIKInstance : public UAnimSingleNodeInstance
{
	VORN_CLASS(UVornHandIKInstance, UAnimSingleNodeInstance)

public:
	// The rifle relative to the right-hand socket, and the grip (and hand orientation) relative to the rifle.
	FTransform WeaponOffset;
	FTransform SupportHandGrip;
	// 1 while the unit is alive and holds its rifle; 1 while a rifle pose plays.
	float IKAlpha = 1.f;
	float PoseWeight = 1.f;
	// Degrees.
	float SupportHandCurl = 0.f;

	// What the proxy's last evaluation applied, and how far the animated hand was from the grip.
	float GetAppliedGripWeight() const;
	float GetAnimatedGripDistance() const;

protected:
	std::unique_ptr<FAnimInstanceProxy> CreateAnimInstanceProxy() override;
	void NativeInitializeAnimation() override;
};
