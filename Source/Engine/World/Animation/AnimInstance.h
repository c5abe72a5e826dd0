#pragma once
// The animation of one skeletal mesh component as code can extend it: an instance (a UObject owned by
// the component) and its proxy, which the component asks every frame to update and then to evaluate the
// pose of the mesh's bones. The single-node instance plays the component's one animation; game code
// derives from it to correct the pose after the animation (inverse kinematics). Animations carry no
// key data here, so an animation's pose is the mesh's bind pose.
#include "Engine/Core/Math.h"
#include "Engine/Object/Object.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <memory>

class UAnimInstance;
class UAnimSequence;
class USkeletalMesh;
class USkeletalMeshComponent;

// The bones a pose is made of: the mesh's skeleton by index, with parents and the bind pose. The serial
// number changes whenever the component's mesh changes, so cached bone indices can tell they are stale.
class FBoneContainer
{
public:
	void Initialize(const USkeletalMesh* InMesh, uint32 InSerialNumber);

	const USkeletalMesh* GetMesh() const { return Mesh; }
	uint32 GetSerialNumber() const { return SerialNumber; }
	int32 GetNumBones() const { return static_cast<int32>(Names.size()); }
	// INDEX_NONE for a name the skeleton lacks.
	int32 GetPoseBoneIndexForBoneName(FName BoneName) const;
	// INDEX_NONE for a root or an invalid index.
	int32 GetParentBoneIndex(int32 BoneIndex) const;
	FName GetBoneName(int32 BoneIndex) const;
	// The bind pose, each bone relative to its parent.
	const TArray<FTransform>& GetRefPose() const { return RefPose; }

private:
	const USkeletalMesh* Mesh = nullptr;
	uint32 SerialNumber = 0;
	TArray<FName> Names;
	TArray<int32> Parents;
	TArray<FTransform> RefPose;
};

// A pose being evaluated: every bone relative to its parent.
struct FPoseContext
{
	const FBoneContainer* Bones = nullptr;
	TArray<FTransform> Pose;

	void ResetToRefPose();
	// Every bone relative to the component (parents always come before their children).
	TArray<FTransform> ToComponentSpace() const;
	// Back from component space to parent space.
	void SetFromComponentSpace(const TArray<FTransform>& ComponentSpace);
};

// The evaluation side of an instance: what the component asks for the pose each frame. PreUpdate runs on
// the game thread and is the one place that reads the instance; Evaluate reads only the proxy.
class FAnimInstanceProxy
{
public:
	explicit FAnimInstanceProxy(UAnimInstance* InInstance);
	virtual ~FAnimInstanceProxy() = default;

	virtual void PreUpdate(UAnimInstance* InInstance, float DeltaSeconds);
	// Fills Output with the pose; false leaves the bind pose.
	virtual bool Evaluate(FPoseContext& Output);

	const FBoneContainer& GetRequiredBones() const { return RequiredBones; }
	void SetRequiredBones(const USkeletalMesh* Mesh, uint32 SerialNumber) { RequiredBones.Initialize(Mesh, SerialNumber); }

protected:
	TWeakObjectPtr<UAnimInstance> Instance;
	FBoneContainer RequiredBones;
};

class UAnimInstance : public UObject
{
	VORN_CLASS(UAnimInstance, UObject)

public:
	UAnimInstance();
	~UAnimInstance() override;

	// The component that owns the instance (its outer).
	USkeletalMeshComponent* GetSkelMeshComponent() const;
	// Makes the proxy and runs NativeInitializeAnimation; again after a change of mesh or mode.
	void InitializeAnimation();
	// One frame: the proxy's pre-update with the instance, then the pose from the proxy, relative to the
	// component. False when there is no proxy or mesh.
	bool UpdateAndEvaluate(float DeltaSeconds, TArray<FTransform>& OutComponentSpacePose);

	FAnimInstanceProxy* GetProxy() const { return Proxy.get(); }

protected:
	virtual void NativeInitializeAnimation() {}
	virtual std::unique_ptr<FAnimInstanceProxy> CreateAnimInstanceProxy();

private:
	std::unique_ptr<FAnimInstanceProxy> Proxy;
};

// Plays the component's one animation (its asset, looping and rate are the component's single-node
// playback data) and evaluates its pose.
class UAnimSingleNodeInstance : public UAnimInstance
{
	VORN_CLASS(UAnimSingleNodeInstance, UAnimInstance)

public:
	UAnimSequence* GetAnimationAsset() const;
	bool IsLooping() const;
	float GetPlayRate() const;
	bool IsPlaying() const;
	// Sets the asset from its start with the looping flag and the rate.
	void SetAnimationAsset(UAnimSequence* Asset, bool bLooping, float PlayRate);
	void SetPlaying(bool bPlaying);

protected:
	std::unique_ptr<FAnimInstanceProxy> CreateAnimInstanceProxy() override;
};

class FAnimSingleNodeInstanceProxy : public FAnimInstanceProxy
{
public:
	using FAnimInstanceProxy::FAnimInstanceProxy;
	bool Evaluate(FPoseContext& Output) override;
};
