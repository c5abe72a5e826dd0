/*
 * Keeps the left hand on a weapon carried by the right hand, on top of a single played animation.
 * The instance holds the settings and creates the proxy. PreUpdate copies them across and eases
 * the grip weight, then Evaluate bends the left arm, curls the fingers and works from those copies
 * alone. At least one PreUpdate must have run before Evaluate corrects anything. The bone indices
 * are cached and looked up again when the mesh or the container's serial number changes.
 */
#include "Korvandrel/Units/VornHandIKInstance.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/Animation/TwoBoneIK.h"
#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UVornHandIKInstance)

namespace
{
	// The correction fades out between these distances of the animated hand from the grip.
	constexpr float FullGripDistance = 16.f;
	constexpr float NoGripDistance = 28.f;
	// Weight change per second: a full fade takes about a sixth of a second.
	constexpr float FadeRate = 6.f;
	// At or below this weight the correction is skipped altogether, which saves the
	// component-space conversion or the arm solve.
	constexpr float MinWeight = 0.00001f;

	FTransform BlendTransform(const FTransform& From, const FTransform& To, double Alpha)
	{
		// Rotation is slerped and location blended linearly, while scale stays that of From, so an
		// IK result cannot resize a bone.
		return FTransform(FQuat::Slerp(From.GetRotation(), To.GetRotation(), Alpha).GetNormalized(),
			From.GetLocation() + (To.GetLocation() - From.GetLocation()) * Alpha, From.GetScale3D());
	}
}

// ---------------------------------------------------------------------------------------------------
// Instance
// ---------------------------------------------------------------------------------------------------

std::unique_ptr<FAnimInstanceProxy> UVornHandIKInstance::CreateAnimInstanceProxy()
{
	return std::make_unique<FVornHandIKProxy>(this);
}

void UVornHandIKInstance::NativeInitializeAnimation()
{
	// A new initialisation must not leave the body without the animation it was playing.
	UAnimSequence* Playing = GetAnimationAsset();
	// Loop flag and rate are read before the base call, which may reset them together with the
	// asset.
	const bool bLooping = IsLooping();
	const float Rate = GetPlayRate();
	Super::NativeInitializeAnimation();
	if (Playing && !GetAnimationAsset())
	{
		SetAnimationAsset(Playing, bLooping, Rate);
		SetPlaying(true);
	}
}

float UVornHandIKInstance::GetAppliedGripWeight() const
{
	// The cast relies on CreateAnimInstanceProxy making this proxy type.
	const FVornHandIKProxy* Proxy = static_cast<const FVornHandIKProxy*>(GetProxy());
	return Proxy ? Proxy->GetAppliedGripWeight() : 0.f;
}

float UVornHandIKInstance::GetAnimatedGripDistance() const
{
	// This is the distance last measured. It keeps its old value when Evaluate leaves before
	// measuring, unlike the applied weight, which is zeroed first.
	const FVornHandIKProxy* Proxy = static_cast<const FVornHandIKProxy*>(GetProxy());
	return Proxy ? Proxy->GetAnimatedGripDistance() : 0.f;
}

// ---------------------------------------------------------------------------------------------------
// Proxy
// ---------------------------------------------------------------------------------------------------

FVornHandIKProxy::FVornHandIKProxy(UVornHandIKInstance* InInstance) : FAnimSingleNodeInstanceProxy(InInstance) {}

void FVornHandIKProxy::PreUpdate(UAnimInstance* InInstance, float DeltaSeconds)
{
	FAnimSingleNodeInstanceProxy::PreUpdate(InInstance, DeltaSeconds);
	const UVornHandIKInstance* HandIK = Cast<UVornHandIKInstance>(InInstance);
	if (!HandIK) return;
	WeaponOffset = HandIK->WeaponOffset;
	SupportHandGrip = HandIK->SupportHandGrip;
	IKAlpha = HandIK->IKAlpha;
	PoseWeight = HandIK->PoseWeight;
	SupportHandCurl = HandIK->SupportHandCurl;

	// Either factor at zero releases the hand.
	const float Target = IKAlpha * PoseWeight;
	if (!bWeightInitialised)
	{
		// The first update takes the target at once, so a body that appears holding its weapon
		// does not fade into the grip.
		GripWeight = Target;
	}
	else
	{
		const float Difference = Target - GripWeight;
		if (Difference * Difference >= 1e-8f)
		{
			// A 0.02 s step allows a change of 0.12, so a weight of 0.5 heading for 1 becomes
			// 0.62. A negative delta counts as zero, since the clamp needs its lower bound not
			// above its upper.
			const float Step = FadeRate * std::max(DeltaSeconds, 0.f);
			GripWeight += std::clamp(Difference, -Step, Step);
		}
		else
		{
			GripWeight = Target;
		}
	}
	bWeightInitialised = true;
}

void FVornHandIKProxy::CacheBones(const FBoneContainer& Bones)
{
	CachedMesh = Bones.GetMesh();
	CachedSerial = Bones.GetSerialNumber();
	bBonesCached = true;
	UpperArm = Bones.GetPoseBoneIndexForBoneName(FName("upperarm_l"));
	LowerArm = Bones.GetPoseBoneIndexForBoneName(FName("lowerarm_l"));
	Hand = Bones.GetPoseBoneIndexForBoneName(FName("hand_l"));
	RightHand = Bones.GetPoseBoneIndexForBoneName(FName("hand_r"));
	// The hand, lower arm and upper arm must be direct parent and child. A skeleton with a bone
	// between them fails this, and Evaluate then leaves the pose as animated.
	bArmChain = UpperArm != INDEX_NONE && LowerArm != INDEX_NONE && Hand != INDEX_NONE && RightHand != INDEX_NONE
		&& Bones.GetParentBoneIndex(Hand) == LowerArm && Bones.GetParentBoneIndex(LowerArm) == UpperArm;
	NumFingers = 0;
	for (const char* Finger : {"index", "middle", "ring", "pinky"})
	{
		std::array<int32, 3> Chain{};
		bool bComplete = true;
		for (int32 Joint = 0; Joint < 3; ++Joint)
		{
			// Builds names such as index_01_l to index_03_l.
			Chain[Joint] = Bones.GetPoseBoneIndexForBoneName(FName(Printf("%s_%02d_l", Finger, Joint + 1)));
			bComplete = bComplete && Chain[Joint] != INDEX_NONE;
		}
		// A finger lacking a joint is dropped and the rest are packed to the front, so just the
		// first NumFingers entries are valid.
		if (bComplete) Fingers[NumFingers++] = Chain;
	}
	IndexBase = Bones.GetPoseBoneIndexForBoneName(FName("index_01_l"));
	PinkyBase = Bones.GetPoseBoneIndexForBoneName(FName("pinky_01_l"));
}

bool FVornHandIKProxy::Evaluate(FPoseContext& Output)
{
	FAnimSingleNodeInstanceProxy::Evaluate(Output);
	// Cleared before the early returns, so the getter reports zero whenever no correction was
	// made.
	AppliedGripWeight = 0.f;
	if (!bWeightInitialised || GripWeight <= MinWeight || !Output.Bones) return true;
	const FBoneContainer& Bones = *Output.Bones;
	if (!bBonesCached || Bones.GetMesh() != CachedMesh || Bones.GetSerialNumber() != CachedSerial) CacheBones(Bones);
	if (!bArmChain) return true;

	TArray<FTransform> Pose = Output.ToComponentSpace();
	// The grip on the rifle, the rifle on the right hand.
	const FTransform Target = SupportHandGrip * WeaponOffset * Pose[RightHand];
	AnimatedGripDistance = static_cast<float>(FVector::Dist(Target.GetLocation(), Pose[Hand].GetLocation()));

	const float S = std::clamp((AnimatedGripDistance - FullGripDistance) / (NoGripDistance - FullGripDistance), 0.f, 1.f);
	// Smoothstep has no jolt at either end. At distance 25, S is 0.75 and the fade about 0.84,
	// leaving some 16 percent of the grip weight.
	const float Fade = S * S * (3.f - 2.f * S);
	const float Weight = (1.f - Fade) * GripWeight;
	if (Weight <= MinWeight) return true;

	// The elbow keeps bending the way the animation bends it.
	const FVector Elbow = Pose[LowerArm].GetLocation() * 2.0 - (Pose[UpperArm].GetLocation() + Pose[Hand].GetLocation()) * 0.5;
	FTransform Upper = Pose[UpperArm];
	FTransform Lower = Pose[LowerArm];
	FTransform Palm = Pose[Hand];
	// Solved on copies, so the animated transforms are still there to blend from.
	AnimationCore::SolveTwoBoneIK(Upper, Lower, Palm, Elbow, Target.GetLocation(), 1.0, 1.0);
	// The palm takes the grip's rotation outright; the blend below then scales it by the weight.
	Palm.SetRotation(Target.GetRotation());
	Pose[UpperArm] = BlendTransform(Pose[UpperArm], Upper, Weight);
	Pose[LowerArm] = BlendTransform(Pose[LowerArm], Lower, Weight);
	Pose[Hand] = BlendTransform(Pose[Hand], Palm, Weight);

	// Finger turns are found in component space and applied to the joints' own rotations.
	struct FTurn
	{
		int32 Bone;
		FQuat Local;
	};
	// Twelve slots cover four fingers of three joints, the most CacheBones can store.
	std::array<FTurn, 12> Turns{};
	int32 NumTurns = 0;
	// Scaled by the weight, so the fingers open again as the hand lets go.
	const double Angle = FMath::DegreesToRadians(SupportHandCurl) * Weight;
	if (Angle > 0.0 && IndexBase != INDEX_NONE && PinkyBase != INDEX_NONE)
	{
		FVector Axis = Pose[IndexBase].GetLocation() - Pose[PinkyBase].GetLocation();
		// If the two bases coincide the axis is zero, each bend is then zero too, and no joint is
		// turned.
		Axis = Axis.Size() < 0.0001 ? FVector::ZeroVector : Axis.GetSafeNormal();
		// Shares of the curl per joint from the base outward: a 20 degree curl turns them by 20,
		// 24 and 18 degrees.
		const double JointWeights[3] = {1.0, 1.2, 0.9};
		for (int32 Finger = 0; Finger < NumFingers; ++Finger)
		{
			const std::array<int32, 3>& Chain = Fingers[Finger];
			for (int32 Joint = 0; Joint < 3; ++Joint)
			{
				// The last joint has no further one to point at, so it borrows the direction of
				// the segment before it.
				const FVector BoneDirection = Joint < 2 ? (Pose[Chain[Joint + 1]].GetLocation() - Pose[Chain[Joint]].GetLocation()).GetSafeNormal()
														: (Pose[Chain[2]].GetLocation() - Pose[Chain[1]].GetLocation()).GetSafeNormal();
				// Removing the part of the axis along the bone leaves a pure bend; otherwise the
				// finger would also twist about its length.
				const FVector Bend = (Axis - BoneDirection * FVector::DotProduct(Axis, BoneDirection)).GetSafeNormal();
				if (std::fabs(Bend.X) <= 0.0001 && std::fabs(Bend.Y) <= 0.0001 && std::fabs(Bend.Z) <= 0.0001) continue;
				// A turn about a component-space axis, expressed in the joint's own frame.
				const FQuat JointRotation = Pose[Chain[Joint]].GetRotation();
				const FVector LocalAxis = JointRotation.UnrotateVector(Bend);
				Turns[NumTurns++] = FTurn{Chain[Joint], FQuat(LocalAxis.GetSafeNormal(), Angle * JointWeights[Joint])};
			}
		}
	}

	// Written back before the finger turns, which edit the local pose that this call fills.
	Output.SetFromComponentSpace(Pose);
	for (int32 Index = 0; Index < NumTurns; ++Index)
	{
		FTransform& Local = Output.Pose[Turns[Index].Bone];
		// Multiplied on the right because the turn is in the joint's own frame. Each turn also
		// carries the joints further out along the finger.
		FQuat Turned = (Local.GetRotation() * Turns[Index].Local).GetNormalized();
		const double Length = std::sqrt(Turned.X * Turned.X + Turned.Y * Turned.Y + Turned.Z * Turned.Z + Turned.W * Turned.W);
		// A rotation that cannot be normalised is replaced by identity, so no NaN spreads down the
		// finger.
		if (!std::isfinite(Length) || Length < 1e-8) Turned = FQuat::Identity;
		Local.SetRotation(Turned);
	}
	AppliedGripWeight = Weight;
	return true;
}
