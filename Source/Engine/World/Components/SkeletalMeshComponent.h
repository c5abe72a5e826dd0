#pragma once
// A component showing a skeletal mesh: the mesh, the one animation it plays (position, rate, looping),
// the ragdoll switch, the leader whose pose it follows, and sockets. Sockets come from the mesh asset,
// and code can add or move named offsets on the component (a weapon grip, a muzzle).
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/World/Components/MeshComponent.h"

class USkeletalMesh;
class UAnimSequence;
class UPhysicsAsset;

namespace EAnimationMode
{
	enum Type : uint8
	{
		AnimationBlueprint,
		AnimationSingleNode,
		AnimationCustomMode,
	};
}

enum class EVisibilityBasedAnimTickOption : uint8
{
	AlwaysTickPoseAndRefreshBones,
	AlwaysTickPose,
	OnlyTickMontagesWhenNotRendered,
	OnlyTickPoseWhenRendered,
};

class USkeletalMeshComponent : public UMeshComponent
{
	VORN_CLASS(USkeletalMeshComponent, UMeshComponent)

public:
	USkeletalMeshComponent();

	EVisibilityBasedAnimTickOption VisibilityBasedAnimTickOption = EVisibilityBasedAnimTickOption::AlwaysTickPose;
	bool bUseBoundsFromLeaderPoseComponent = false;

	// Mesh.
	virtual void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true);
	void SetSkeletalMeshAsset(USkeletalMesh* NewMesh) { SetSkeletalMesh(NewMesh); }
	USkeletalMesh* GetSkeletalMeshAsset() const;
	FSoftObjectPath GetSkeletalMeshPath() const;
	// The component's own physics asset, else the mesh's.
	void SetPhysicsAsset(UPhysicsAsset* InPhysicsAsset, bool bForceReInit = false);
	UPhysicsAsset* GetPhysicsAsset() const;

	// Animation.
	void SetAnimationMode(EAnimationMode::Type InAnimationMode) { AnimationMode = InAnimationMode; }
	EAnimationMode::Type GetAnimationMode() const { return AnimationMode; }
	// Single-node mode, this animation from its start.
	void PlayAnimation(UAnimSequence* NewAnimToPlay, bool bLooping);
	// Sets the animation without starting it; the position goes back to 0.
	void SetAnimation(UAnimSequence* NewAnimToPlay);
	UAnimSequence* GetAnimation() const;
	FSoftObjectPath GetAnimationPath() const;
	void Play(bool bLooping);
	void Stop() { bPlaying = false; }
	bool IsPlaying() const { return bPlaying; }
	bool IsLooping() const { return bLoopingPlayback; }
	void SetPlayRate(float Rate) { PlayRate = Rate; }
	float GetPlayRate() const { return PlayRate; }
	void SetPosition(float InPos, bool bFireNotifies = true);
	float GetPosition() const { return Position; }

	// Ragdoll: every body simulates.
	void SetAllBodiesSimulatePhysics(bool bNewSimulate) { bAllBodiesSimulatePhysics = bNewSimulate; }
	void SetSimulatePhysics(bool bSimulate) override;
	bool IsSimulatingPhysics(FName BoneName = NAME_None) const override;

	// Follows the leader's pose (modular bodies: the body mesh leads its attachments).
	void SetLeaderPoseComponent(USkeletalMeshComponent* NewLeader);
	USkeletalMeshComponent* GetLeaderPoseComponent() const;

	// Socket offsets relative to the component; they win over the mesh's sockets of the same name.
	void SetSocketOffset(FName SocketName, const FTransform& ComponentSpaceTransform);
	void RemoveSocketOffset(FName SocketName);
	FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace = RTS_World) const override;
	bool DoesSocketExist(FName InSocketName) const override;
	TArray<FName> GetAllSocketNames() const override;

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

protected:
	const TArray<FMeshMaterialSlot>* GetMeshMaterialSlots() const override;

private:
	bool FindSocket(FName SocketName, FTransform& OutComponentSpace) const;

	TObjectPtr<USkeletalMesh> SkeletalMesh;
	TObjectPtr<UPhysicsAsset> PhysicsAssetOverride;
	TObjectPtr<UAnimSequence> AnimToPlay;
	TWeakObjectPtr<USkeletalMeshComponent> LeaderPoseComponent;
	TMap<FName, FTransform> SocketOffsets;
	EAnimationMode::Type AnimationMode = EAnimationMode::AnimationBlueprint;
	float PlayRate = 1.f;
	float Position = 0.f;
	bool bPlaying = false;
	bool bLoopingPlayback = false;
	bool bAllBodiesSimulatePhysics = false;
};
