#pragma once
// A component showing a skeletal mesh: the mesh, the one animation it plays (position, rate, looping),
// the ragdoll switch, the leader whose pose it follows, and sockets. Sockets come from the mesh asset,
// and code can add or move named offsets on the component (a weapon grip, a muzzle).
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/World/Components/MeshComponent.h"

class UAnimInstance;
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
	// The skeleton keeps its last pose: the animation no longer advances (a corpse at rest).
	bool bNoSkeletonUpdate = false;

	// Mesh.
	virtual void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true);
	void SetSkeletalMeshAsset(USkeletalMesh* NewMesh) { SetSkeletalMesh(NewMesh); }
	USkeletalMesh* GetSkeletalMeshAsset() const;
	FSoftObjectPath GetSkeletalMeshPath() const;
	// The component's own physics asset, else the mesh's.
	void SetPhysicsAsset(UPhysicsAsset* InPhysicsAsset, bool bForceReInit = false);
	UPhysicsAsset* GetPhysicsAsset() const;

	// Animation. Leaving the custom mode drops the custom instance; entering it again asks the instance to
	// initialise anew.
	void SetAnimationMode(EAnimationMode::Type InAnimationMode);
	EAnimationMode::Type GetAnimationMode() const { return AnimationMode; }
	// Single-node mode, this animation from its start (a custom instance is dropped).
	void PlayAnimation(UAnimSequence* NewAnimToPlay, bool bLooping);
	// The instance code gave the body in the custom mode (it must have the component as outer); it is
	// updated and evaluated every tick, and the bones answer with its pose.
	void SetAnimInstance(UAnimInstance* Instance);
	UAnimInstance* GetAnimInstance() const;
	// Changes whenever the mesh changes, so cached bone indices can tell they are stale.
	uint32 GetMeshSerialNumber() const { return MeshSerialNumber; }
	// Where the bone is relative to the component in the last evaluated pose (the bind pose until one was
	// evaluated); false for a bone the mesh lacks.
	bool GetBoneComponentSpaceTransform(FName BoneName, FTransform& OutTransform) const;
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

	// Ragdoll: every body simulates. Leaving the simulation drops the bodies' velocities.
	void SetAllBodiesSimulatePhysics(bool bNewSimulate);
	void SetSimulatePhysics(bool bSimulate) override;
	bool IsSimulatingPhysics(FName BoneName = NAME_None) const override;
	// Velocities of the simulated bodies. Nothing moves headless: the velocities and impulses are only
	// kept, so tools and tests can read what a physics scene would have been given. Both do nothing while
	// the bodies do not simulate, as in a physics scene.
	void SetAllPhysicsLinearVelocity(const FVector& NewVelocity, bool bAddToCurrent = false);
	// The velocity of one body (the named bone's), or of all bodies for no name.
	FVector GetPhysicsLinearVelocity(FName BoneName = NAME_None) const;
	// An impulse on the named bone's body (on all bodies for no name); with bVelChange it is a change of
	// velocity, else it acts on a body of unit mass.
	void AddImpulse(const FVector& Impulse, FName BoneName = NAME_None, bool bVelChange = false);

	// Bones of the mesh's skeleton (INDEX_NONE for a name it lacks) and where they are in the world.
	// Headless the body holds the bind pose; a missing bone answers the component's location.
	int32 GetBoneIndex(FName BoneName) const;
	FVector GetBoneLocation(FName BoneName) const;

	// Follows the leader's pose (modular bodies: the body mesh leads its attachments).
	void SetLeaderPoseComponent(USkeletalMeshComponent* NewLeader);
	USkeletalMeshComponent* GetLeaderPoseComponent() const;

	// Socket offsets relative to the component; they win over the mesh's sockets of the same name. A bone
	// of the mesh also answers as a socket of its name.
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
	// The playback position of the one animation.
	void AdvancePlayback(float DeltaTime);

	TObjectPtr<USkeletalMesh> SkeletalMesh;
	TObjectPtr<UPhysicsAsset> PhysicsAssetOverride;
	TObjectPtr<UAnimSequence> AnimToPlay;
	TObjectPtr<UAnimInstance> AnimScriptInstance;
	// The last pose the instance evaluated, by bone index; empty for the bind pose.
	TArray<FTransform> EvaluatedPose;
	uint32 MeshSerialNumber = 0;
	TWeakObjectPtr<USkeletalMeshComponent> LeaderPoseComponent;
	TMap<FName, FTransform> SocketOffsets;
	FVector AllBodiesVelocity = FVector::ZeroVector;
	// Velocity a body got on top of AllBodiesVelocity, by bone.
	TMap<FName, FVector> BodyVelocityChanges;
	EAnimationMode::Type AnimationMode = EAnimationMode::AnimationBlueprint;
	float PlayRate = 1.f;
	float Position = 0.f;
	bool bPlaying = false;
	bool bLoopingPlayback = false;
	bool bAllBodiesSimulatePhysics = false;
};
