/*
 * Turns a mesh's skeleton into a pose for each frame. FBoneContainer stores the parents and the
 * parent-relative bind pose, FPoseContext converts a pose between parent space and component
 * space, and UAnimInstance runs the frame through its proxy. InitializeAnimation must come first,
 * since UpdateAndEvaluate fails without a proxy. The single-node instance holds no playback state:
 * its getters and setters go straight to the owning component.
 */
#include "Engine/World/Animation/AnimInstance.h"

#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"

VORN_IMPLEMENT_CLASS(UAnimInstance)
VORN_IMPLEMENT_CLASS(UAnimSingleNodeInstance)

// ---------------------------------------------------------------------------------------------------
// Bones and poses
// ---------------------------------------------------------------------------------------------------

void FBoneContainer::Initialize(const USkeletalMesh* InMesh, uint32 InSerialNumber)
{
	// The container is reused when the mesh changes, so the old arrays are emptied first. A null
	// mesh leaves it with no bones.
	Mesh = InMesh;
	SerialNumber = InSerialNumber;
	Names.clear();
	Parents.clear();
	RefPose.clear();
	if (!Mesh) return;
	const size_t Count = Mesh->Bones.size();
	for (size_t Index = 0; Index < Count; ++Index)
	{
		Names.push_back(Mesh->Bones[Index].SocketName);
		const int32 Parent = Index < Mesh->BoneParents.size() ? Mesh->BoneParents[Index] : INDEX_NONE;
		// A parent must come first; anything else is taken as a root, so a bad skeleton cannot loop.
		Parents.push_back(Parent >= 0 && static_cast<size_t>(Parent) < Index ? Parent : INDEX_NONE);
	}
	// The mesh keeps its bind pose relative to the mesh; a pose is relative to each parent.
	for (size_t Index = 0; Index < Count; ++Index)
	{
		const FTransform Own = Mesh->Bones[Index].GetTransform();
		const int32 Parent = Parents[Index];
		// With no rotation or scale, a parent at X 10 and a child at X 15 in the mesh give the
		// child a relative X of 5.
		RefPose.push_back(Parent == INDEX_NONE ? Own : Own.GetRelativeTransform(Mesh->Bones[Parent].GetTransform()));
	}
}

int32 FBoneContainer::GetPoseBoneIndexForBoneName(FName BoneName) const
{
	// Keeps an unset name from matching a bone that has no name. If names repeat, the lowest index
	// wins.
	if (BoneName.IsNone()) return INDEX_NONE;
	for (size_t Index = 0; Index < Names.size(); ++Index)
		if (Names[Index] == BoneName) return static_cast<int32>(Index);
	return INDEX_NONE;
}

int32 FBoneContainer::GetParentBoneIndex(int32 BoneIndex) const
{
	return BoneIndex >= 0 && BoneIndex < GetNumBones() ? Parents[BoneIndex] : INDEX_NONE;
}

FName FBoneContainer::GetBoneName(int32 BoneIndex) const
{
	return BoneIndex >= 0 && BoneIndex < GetNumBones() ? Names[BoneIndex] : NAME_None;
}

void FPoseContext::ResetToRefPose()
{
	// Takes a copy, so changes to the pose leave the container's bind pose intact. Without bones
	// the pose becomes empty.
	Pose = Bones ? Bones->GetRefPose() : TArray<FTransform>();
}

TArray<FTransform> FPoseContext::ToComponentSpace() const
{
	TArray<FTransform> ComponentSpace(Pose.size());
	for (size_t Index = 0; Index < Pose.size(); ++Index)
	{
		const int32 Parent = Bones ? Bones->GetParentBoneIndex(static_cast<int32>(Index)) : INDEX_NONE;
		// The parent's entry is already final because its index is lower. The order of the product
		// matters: the bone's own transform applies first, then the parent's. A relative X of 5
		// under a parent at X 10 comes back as 15.
		ComponentSpace[Index] = Parent == INDEX_NONE ? Pose[Index] : Pose[Index] * ComponentSpace[Parent];
	}
	return ComponentSpace;
}

void FPoseContext::SetFromComponentSpace(const TArray<FTransform>& ComponentSpace)
{
	Pose.resize(ComponentSpace.size());
	for (size_t Index = 0; Index < ComponentSpace.size(); ++Index)
	{
		const int32 Parent = Bones ? Bones->GetParentBoneIndex(static_cast<int32>(Index)) : INDEX_NONE;
		// Reads the parent from the input, not from Pose, which already holds parent-relative
		// values for lower indices. For the same reason the caller must not pass this context's
		// own Pose.
		Pose[Index] = Parent == INDEX_NONE ? ComponentSpace[Index] : ComponentSpace[Index].GetRelativeTransform(ComponentSpace[Parent]);
	}
}

// ---------------------------------------------------------------------------------------------------
// Instance and proxy
// ---------------------------------------------------------------------------------------------------

FAnimInstanceProxy::FAnimInstanceProxy(UAnimInstance* InInstance) : Instance(InInstance) {}

void FAnimInstanceProxy::PreUpdate(UAnimInstance*, float) {}

bool FAnimInstanceProxy::Evaluate(FPoseContext&)
{
	// Makes UpdateAndEvaluate fall back to the bind pose.
	return false;
}

UAnimInstance::UAnimInstance() = default;
UAnimInstance::~UAnimInstance() = default;

USkeletalMeshComponent* UAnimInstance::GetSkelMeshComponent() const
{
	return Cast<USkeletalMeshComponent>(GetOuter());
}

std::unique_ptr<FAnimInstanceProxy> UAnimInstance::CreateAnimInstanceProxy()
{
	return std::make_unique<FAnimInstanceProxy>(this);
}

void UAnimInstance::InitializeAnimation()
{
	// Done here and not in the constructor, where the virtual call would not reach a derived
	// class's override. The new proxy has no bones until the next UpdateAndEvaluate, so
	// NativeInitializeAnimation cannot look up bone indices in it.
	Proxy = CreateAnimInstanceProxy();
	NativeInitializeAnimation();
}

bool UAnimInstance::UpdateAndEvaluate(float DeltaSeconds, TArray<FTransform>& OutComponentSpacePose)
{
	const USkeletalMeshComponent* Component = GetSkelMeshComponent();
	const USkeletalMesh* Mesh = Component ? Component->GetSkeletalMeshAsset() : nullptr;
	// Leaves OutComponentSpacePose as the caller passed it.
	if (!Proxy || !Mesh) return false;
	const FBoneContainer& Bones = Proxy->GetRequiredBones();
	// The bones are rebuilt only when the mesh or its serial number differs, and before PreUpdate,
	// so the proxy can already look up bones of the current mesh there.
	if (Bones.GetMesh() != Mesh || Bones.GetSerialNumber() != Component->GetMeshSerialNumber())
		Proxy->SetRequiredBones(Mesh, Component->GetMeshSerialNumber());
	Proxy->PreUpdate(this, DeltaSeconds);
	FPoseContext Output;
	Output.Bones = &Proxy->GetRequiredBones();
	// Evaluate starts from a full bind pose and may change just a few bones.
	Output.ResetToRefPose();
	// Discards whatever a failed Evaluate had already written.
	if (!Proxy->Evaluate(Output)) Output.ResetToRefPose();
	OutComponentSpacePose = Output.ToComponentSpace();
	return true;
}

UAnimSequence* UAnimSingleNodeInstance::GetAnimationAsset() const
{
	const USkeletalMeshComponent* Component = GetSkelMeshComponent();
	return Component ? Component->GetAnimation() : nullptr;
}

bool UAnimSingleNodeInstance::IsLooping() const
{
	const USkeletalMeshComponent* Component = GetSkelMeshComponent();
	return Component && Component->IsLooping();
}

float UAnimSingleNodeInstance::GetPlayRate() const
{
	const USkeletalMeshComponent* Component = GetSkelMeshComponent();
	// Normal speed stands in when the outer is not a skeletal mesh component.
	return Component ? Component->GetPlayRate() : 1.f;
}

bool UAnimSingleNodeInstance::IsPlaying() const
{
	const USkeletalMeshComponent* Component = GetSkelMeshComponent();
	return Component && Component->IsPlaying();
}

void UAnimSingleNodeInstance::SetAnimationAsset(UAnimSequence* Asset, bool bLooping, float PlayRate)
{
	USkeletalMeshComponent* Component = GetSkelMeshComponent();
	if (!Component) return;
	Component->SetAnimation(Asset);
	Component->SetPlayRate(PlayRate);
	Component->Play(bLooping);
}

void UAnimSingleNodeInstance::SetPlaying(bool bPlaying)
{
	USkeletalMeshComponent* Component = GetSkelMeshComponent();
	if (!Component) return;
	// Play takes a looping flag, so the current one is handed back to keep resuming from changing
	// it.
	if (bPlaying) Component->Play(Component->IsLooping());
	else Component->Stop();
}

std::unique_ptr<FAnimInstanceProxy> UAnimSingleNodeInstance::CreateAnimInstanceProxy()
{
	return std::make_unique<FAnimSingleNodeInstanceProxy>(this);
}

bool FAnimSingleNodeInstanceProxy::Evaluate(FPoseContext& Output)
{
	// An animation without key data holds the bind pose.
	Output.ResetToRefPose();
	// True keeps Output as it is, so an override can call this first and then correct the pose.
	return true;
}
