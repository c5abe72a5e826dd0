/*
 * Holds a skeletal mesh and answers for its bones, sockets, playback position and ragdoll
 * velocities. A tick moves Position along AnimToPlay and then, in the custom mode, lets the anim
 * instance write EvaluatedPose; single-node playback advances the clock without writing bone
 * transforms. Bone queries read EvaluatedPose by mesh bone index and use the mesh's own bone
 * transforms where it has no entry, and socket lookups end in that same bone query. The pose
 * therefore has to be emptied whenever the mesh or the source of the pose changes.
 */
#include "Engine/World/Components/SkeletalMeshComponent.h"

#include "Engine/World/Animation/AnimInstance.h"
#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/PhysicsAsset.h"
#include "Engine/World/Assets/SkeletalMesh.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(USkeletalMeshComponent)

USkeletalMeshComponent::USkeletalMeshComponent()
{
	// Ticks only to advance the playback position, which nothing on a dedicated server looks at.
	PrimaryComponentTick.bCanEverTick = true;
	PrimaryComponentTick.bAllowTickOnDedicatedServer = false;
	PrimaryComponentTick.TickGroup = TG_PrePhysics;
}

void USkeletalMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh, bool)
{
	// The pose is indexed by the old mesh's bones, so another mesh would read wrong transforms
	// from it. Setting the same mesh again keeps the pose.
	if (NewMesh != SkeletalMesh.Get()) EvaluatedPose.clear();
	SkeletalMesh = NewMesh;
	// Goes up even when the same mesh is set again, which costs holders of cached bone indices no
	// more than a new lookup.
	++MeshSerialNumber;
}

void USkeletalMeshComponent::SetAnimationMode(EAnimationMode::Type InAnimationMode)
{
	if (InAnimationMode != EAnimationMode::AnimationCustomMode)
	{
		AnimScriptInstance = nullptr;
		EvaluatedPose.clear();
	}
	else if (UAnimInstance* Instance = AnimScriptInstance.Get(); Instance && AnimationMode != InAnimationMode)
	{
		// Runs only on the switch into the custom mode, so give the instance to SetAnimInstance
		// first and change the mode after. Asking for the custom mode while already in it leaves
		// the instance's state alone.
		Instance->InitializeAnimation();
	}
	// Stored last because the branch above compares the new mode with the old one.
	AnimationMode = InAnimationMode;
}

void USkeletalMeshComponent::SetAnimInstance(UAnimInstance* Instance)
{
	AnimScriptInstance = Instance;
	// The old instance's pose must not show until the new one has evaluated; until then the bones
	// answer with the bind pose.
	EvaluatedPose.clear();
}

UAnimInstance* USkeletalMeshComponent::GetAnimInstance() const
{
	return AnimScriptInstance.Get();
}

bool USkeletalMeshComponent::GetBoneComponentSpaceTransform(FName BoneName, FTransform& OutTransform) const
{
	const int32 Index = GetBoneIndex(BoneName);
	if (Index == INDEX_NONE) return false;
	// A found index implies a mesh, so SkeletalMesh needs no null check here. The size check
	// covers an empty pose as well as one with fewer entries than the mesh has bones.
	OutTransform = static_cast<size_t>(Index) < EvaluatedPose.size() ? EvaluatedPose[Index] : SkeletalMesh->Bones[Index].GetTransform();
	return true;
}

USkeletalMesh* USkeletalMeshComponent::GetSkeletalMeshAsset() const
{
	return SkeletalMesh.Get();
}

FSoftObjectPath USkeletalMeshComponent::GetSkeletalMeshPath() const
{
	const USkeletalMesh* Mesh = SkeletalMesh.Get();
	return Mesh ? Mesh->GetAssetPath() : FSoftObjectPath();
}

void USkeletalMeshComponent::SetPhysicsAsset(UPhysicsAsset* InPhysicsAsset, bool)
{
	PhysicsAssetOverride = InPhysicsAsset;
}

UPhysicsAsset* USkeletalMeshComponent::GetPhysicsAsset() const
{
	// Setting a null override brings the mesh's own asset back.
	if (UPhysicsAsset* Own = PhysicsAssetOverride.Get()) return Own;
	const USkeletalMesh* Mesh = SkeletalMesh.Get();
	return Mesh ? Mesh->GetPhysicsAsset() : nullptr;
}

void USkeletalMeshComponent::PlayAnimation(UAnimSequence* NewAnimToPlay, bool bLooping)
{
	AnimScriptInstance = nullptr;
	SetAnimationMode(EAnimationMode::AnimationSingleNode);
	// Has to come before Play, which starts only if AnimToPlay is already set.
	SetAnimation(NewAnimToPlay);
	Play(bLooping);
}

void USkeletalMeshComponent::SetAnimation(UAnimSequence* NewAnimToPlay)
{
	AnimToPlay = NewAnimToPlay;
	// bPlaying is left as it is, so an animation swapped in during playback carries on from 0.
	Position = 0.f;
}

UAnimSequence* USkeletalMeshComponent::GetAnimation() const
{
	return AnimToPlay.Get();
}

FSoftObjectPath USkeletalMeshComponent::GetAnimationPath() const
{
	const UAnimSequence* Anim = AnimToPlay.Get();
	return Anim ? Anim->GetAssetPath() : FSoftObjectPath();
}

void USkeletalMeshComponent::Play(bool bLooping)
{
	bLoopingPlayback = bLooping;
	// Without an animation this leaves the component stopped, but the looping choice is still
	// stored.
	bPlaying = AnimToPlay.Get() != nullptr;
}

void USkeletalMeshComponent::SetPosition(float InPos, bool)
{
	const UAnimSequence* Anim = AnimToPlay.Get();
	const float Length = Anim ? Anim->GetPlayLength() : 0.f;
	// With no known length only the lower bound holds. For a length of 2, an input of 3 gives 2
	// and an input of -1 gives 0.
	Position = Length > 0.f ? FMath::Clamp(InPos, 0.f, Length) : std::max(0.f, InPos);
}

void USkeletalMeshComponent::SetAllBodiesSimulatePhysics(bool bNewSimulate)
{
	bAllBodiesSimulatePhysics = bNewSimulate;
	// Asks the combined state, not the flag just set: if the base class still simulates, the
	// velocities stay.
	if (!IsSimulatingPhysics())
	{
		AllBodiesVelocity = FVector::ZeroVector;
		BodyVelocityChanges.clear();
	}
}

void USkeletalMeshComponent::SetSimulatePhysics(bool bSimulate)
{
	// The base switch goes first, since the next call drops the velocities only once neither
	// switch is on.
	Super::SetSimulatePhysics(bSimulate);
	SetAllBodiesSimulatePhysics(bSimulate);
}

void USkeletalMeshComponent::SetAllPhysicsLinearVelocity(const FVector& NewVelocity, bool bAddToCurrent)
{
	if (!IsSimulatingPhysics()) return;
	if (bAddToCurrent)
	{
		// Per-bone changes stay on top of the new sum; the replacing path below clears them so
		// that all bodies end up at exactly NewVelocity.
		AllBodiesVelocity = AllBodiesVelocity + NewVelocity;
		return;
	}
	AllBodiesVelocity = NewVelocity;
	BodyVelocityChanges.clear();
}

FVector USkeletalMeshComponent::GetPhysicsLinearVelocity(FName BoneName) const
{
	if (BoneName.IsNone()) return AllBodiesVelocity;
	const auto Found = BodyVelocityChanges.find(BoneName);
	// With a common velocity of (0, 0, 100) and a bone change of (50, 0, 0) the bone reports (50,
	// 0, 100). A name without an entry reports the common velocity.
	return Found == BodyVelocityChanges.end() ? AllBodiesVelocity : AllBodiesVelocity + Found->second;
}

void USkeletalMeshComponent::AddImpulse(const FVector& Impulse, FName BoneName, bool /*bVelChange*/)
{
	// Headless every body has unit mass, so an impulse and a change of velocity are the same.
	if (!IsSimulatingPhysics()) return;
	if (BoneName.IsNone())
	{
		AllBodiesVelocity = AllBodiesVelocity + Impulse;
		return;
	}
	// Names the mesh lacks are dropped here, so they add no entries to BodyVelocityChanges.
	if (GetBoneIndex(BoneName) == INDEX_NONE) return;
	FVector& Change = BodyVelocityChanges[BoneName];
	Change = Change + Impulse;
}

int32 USkeletalMeshComponent::GetBoneIndex(FName BoneName) const
{
	const USkeletalMesh* Mesh = SkeletalMesh.Get();
	if (!Mesh || BoneName.IsNone()) return INDEX_NONE;
	// A linear search in which the first of several equal names wins. The index is also the bone's
	// place in EvaluatedPose.
	for (size_t Index = 0; Index < Mesh->Bones.size(); ++Index)
		if (Mesh->Bones[Index].SocketName == BoneName) return static_cast<int32>(Index);
	return INDEX_NONE;
}

FVector USkeletalMeshComponent::GetBoneLocation(FName BoneName) const
{
	FTransform Bone;
	if (!GetBoneComponentSpaceTransform(BoneName, Bone)) return GetComponentLocation();
	return GetComponentTransform().TransformPosition(Bone.GetLocation());
}

bool USkeletalMeshComponent::IsSimulatingPhysics(FName BoneName) const
{
	// While the all-bodies switch is on, the answer is true for whatever bone name is passed.
	return bAllBodiesSimulatePhysics || Super::IsSimulatingPhysics(BoneName);
}

void USkeletalMeshComponent::SetLeaderPoseComponent(USkeletalMeshComponent* NewLeader)
{
	// A component cannot lead itself; passing it clears the leader instead.
	LeaderPoseComponent = NewLeader == this ? nullptr : NewLeader;
}

USkeletalMeshComponent* USkeletalMeshComponent::GetLeaderPoseComponent() const
{
	return LeaderPoseComponent.Get();
}

void USkeletalMeshComponent::SetSocketOffset(FName SocketName, const FTransform& ComponentSpaceTransform)
{
	if (SocketName.IsNone()) return;
	SocketOffsets[SocketName] = ComponentSpaceTransform;
}

void USkeletalMeshComponent::RemoveSocketOffset(FName SocketName)
{
	SocketOffsets.erase(SocketName);
}

// Looks in the component's offsets, then the mesh's sockets, then the bones, and the first hit
// wins. OutComponentSpace is relative to the component in all three cases, so the caller converts
// it just once.
bool USkeletalMeshComponent::FindSocket(FName SocketName, FTransform& OutComponentSpace) const
{
	if (SocketName.IsNone()) return false;
	auto Own = SocketOffsets.find(SocketName);
	if (Own != SocketOffsets.end())
	{
		OutComponentSpace = Own->second;
		return true;
	}
	const USkeletalMesh* Mesh = SkeletalMesh.Get();
	if (const FMeshSocket* FromMesh = Mesh ? Mesh->FindSocket(SocketName) : nullptr)
	{
		OutComponentSpace = FromMesh->GetTransform();
		return true;
	}
	return GetBoneComponentSpaceTransform(SocketName, OutComponentSpace);
}

FTransform USkeletalMeshComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace) const
{
	FTransform Socket;
	if (!FindSocket(InSocketName, Socket)) return Super::GetSocketTransform(InSocketName, TransformSpace);
	return TransformFromComponentSpace(Socket, TransformSpace);
}

bool USkeletalMeshComponent::DoesSocketExist(FName InSocketName) const
{
	FTransform Unused;
	return FindSocket(InSocketName, Unused);
}

TArray<FName> USkeletalMeshComponent::GetAllSocketNames() const
{
	TArray<FName> Names;
	// Offsets are listed first and the mesh loop skips names already among them, so an overridden
	// socket appears once. Bone names are not listed, although DoesSocketExist accepts them.
	for (const auto& [Name, Transform] : SocketOffsets) Names.push_back(Name);
	if (const USkeletalMesh* Mesh = SkeletalMesh.Get())
		for (const FMeshSocket& Socket : Mesh->Sockets)
			if (!SocketOffsets.count(Socket.SocketName)) Names.push_back(Socket.SocketName);
	return Names;
}

const TArray<FMeshMaterialSlot>* USkeletalMeshComponent::GetMeshMaterialSlots() const
{
	const USkeletalMesh* Mesh = SkeletalMesh.Get();
	return Mesh ? &Mesh->MaterialSlots : nullptr;
}

void USkeletalMeshComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	// Leaves before both the clock and the evaluation, so Position and EvaluatedPose keep their
	// last values.
	if (bNoSkeletonUpdate) return;
	AdvancePlayback(DeltaTime);
	if (UAnimInstance* Instance = AnimScriptInstance.Get(); Instance && AnimationMode == EAnimationMode::AnimationCustomMode)
		if (!Instance->UpdateAndEvaluate(DeltaTime, EvaluatedPose)) EvaluatedPose.clear();
}

void USkeletalMeshComponent::AdvancePlayback(float DeltaTime)
{
	if (!bPlaying) return;
	const UAnimSequence* Anim = AnimToPlay.Get();
	if (!Anim)
	{
		bPlaying = false;
		return;
	}
	const float Length = Anim->GetPlayLength();
	float NewPosition = Position + DeltaTime * PlayRate;
	if (Length > 0.f)
	{
		if (bLoopingPlayback)
		{
			// fmod keeps the sign of its first argument, so backward play needs the correction
			// below. With a length of 2, 2.25 wraps to 0.25, while -0.25 stays -0.25 and becomes
			// 1.75.
			NewPosition = std::fmod(NewPosition, Length);
			if (NewPosition < 0.f) NewPosition += Length;
		}
		else if ((PlayRate > 0.f && NewPosition >= Length) || (PlayRate < 0.f && NewPosition <= 0.f))
		{
			// A one-shot animation holds its last (or, played backwards, first) frame.
			NewPosition = FMath::Clamp(NewPosition, 0.f, Length);
			// The test above follows the sign of PlayRate, so a backward one-shot has to be moved
			// off 0 with SetPosition before it plays. A rate of 0 never ends playback.
			bPlaying = false;
		}
	}
	Position = std::max(0.f, NewPosition);
}
