#pragma once
// A component with a place: a transform relative to the component it is attached to (or to the world),
// attachment by socket, and visibility. World transforms are computed through the attachment chain when
// asked, so they are never stale; only the relative rotation's quaternion is kept, and rebuilt whenever
// the rotator it came from differs.
#include "Engine/Core/Math.h"
#include "Engine/World/ActorComponent.h"

#include <atomic>
#include <cstring>

enum class EAttachmentRule : uint8
{
	// Keep the relative transform as it is.
	KeepRelative,
	// Keep the world transform: the relative transform is recomputed against the new parent.
	KeepWorld,
	// Take the parent's (socket) transform: the relative transform becomes identity.
	SnapToTarget,
};

struct FAttachmentTransformRules
{
	EAttachmentRule LocationRule;
	EAttachmentRule RotationRule;
	EAttachmentRule ScaleRule;
	bool bWeldSimulatedBodies;

	constexpr FAttachmentTransformRules(EAttachmentRule InRule, bool bInWeld)
		: LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bWeldSimulatedBodies(bInWeld) {}
	constexpr FAttachmentTransformRules(EAttachmentRule InLocation, EAttachmentRule InRotation, EAttachmentRule InScale, bool bInWeld)
		: LocationRule(InLocation), RotationRule(InRotation), ScaleRule(InScale), bWeldSimulatedBodies(bInWeld) {}

	static const FAttachmentTransformRules KeepRelativeTransform;
	static const FAttachmentTransformRules KeepWorldTransform;
	static const FAttachmentTransformRules SnapToTargetNotIncludingScale;
	static const FAttachmentTransformRules SnapToTargetIncludingScale;
};

enum class EDetachmentRule : uint8
{
	KeepRelative,
	KeepWorld,
};

struct FDetachmentTransformRules
{
	EDetachmentRule LocationRule;
	EDetachmentRule RotationRule;
	EDetachmentRule ScaleRule;
	bool bCallModify;

	constexpr FDetachmentTransformRules(EDetachmentRule InRule, bool bInCallModify)
		: LocationRule(InRule), RotationRule(InRule), ScaleRule(InRule), bCallModify(bInCallModify) {}

	static const FDetachmentTransformRules KeepRelativeTransform;
	static const FDetachmentTransformRules KeepWorldTransform;
};

class USceneComponent : public UActorComponent
{
	VORN_CLASS(USceneComponent, UActorComponent)

public:
	USceneComponent();

	// Attachment. SetupAttachment is the constructor form (relative transform kept).
	void SetupAttachment(USceneComponent* InParent, FName InSocketName = NAME_None);
	// Fails (false) for a null parent, itself, or a component attached below this one.
	bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName InSocketName = NAME_None);
	void DetachFromComponent(const FDetachmentTransformRules& DetachmentRules);
	USceneComponent* GetAttachParent() const { return AttachParent.Get(); }
	FName GetAttachSocketName() const { return AttachSocketName; }
	// Direct children, in attachment order.
	TArray<USceneComponent*> GetAttachChildren() const;
	void GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const;
	bool IsAttachedTo(const USceneComponent* Component) const;
	AActor* GetAttachParentActor() const;

	// Relative transform.
	void SetRelativeLocation(const FVector& NewLocation);
	void SetRelativeRotation(const FRotator& NewRotation);
	void SetRelativeRotation(const FQuat& NewRotation) { SetRelativeRotation(NewRotation.Rotator()); }
	void SetRelativeScale3D(const FVector& NewScale3D);
	void SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
	void SetRelativeTransform(const FTransform& NewTransform);
	void ResetRelativeTransform();
	const FVector& GetRelativeLocation() const { return RelativeLocation; }
	const FRotator& GetRelativeRotation() const { return RelativeRotation; }
	const FVector& GetRelativeScale3D() const { return RelativeScale3D; }
	// Taken anew whenever the relative scale or the attachment is set, and never the same for two
	// components: what follows from these alone (an unattached shape's size) can be kept against it.
	uint64 GetScaleAndParentRevision() const { return ScaleAndParentRevision; }
	FTransform GetRelativeTransform() const;
	// The relative rotation as a quaternion: the same value as RelativeRotation.Quaternion(), without
	// rebuilding it (sines and cosines) while the rotator stays the same.
	const FQuat& GetRelativeQuat() const
	{
		if (!bCachedRelativeQuat || std::memcmp(&CachedQuatRotator, &RelativeRotation, sizeof(FRotator)) != 0) CacheRelativeQuat();
		return CachedRelativeQuat;
	}
	void AddRelativeLocation(const FVector& DeltaLocation) { SetRelativeLocation(RelativeLocation + DeltaLocation); }
	void AddRelativeRotation(const FRotator& DeltaRotation) { SetRelativeRotation(RelativeRotation + DeltaRotation); }
	// Offsets and rotations in the component's own frame.
	void AddLocalOffset(const FVector& DeltaLocation);
	void AddLocalRotation(const FRotator& DeltaRotation);

	// Parts of the relative transform that are taken as world values instead of following the parent.
	void SetUsingAbsoluteLocation(bool bInAbsolute);
	void SetUsingAbsoluteRotation(bool bInAbsolute);
	void SetUsingAbsoluteScale(bool bInAbsolute);
	bool IsUsingAbsoluteLocation() const { return bAbsoluteLocation; }
	bool IsUsingAbsoluteRotation() const { return bAbsoluteRotation; }
	bool IsUsingAbsoluteScale() const { return bAbsoluteScale; }

	// World transform.
	FTransform GetComponentTransform() const;
	// The parts of the world transform that need nothing from the parent are read in place, without
	// composing the chain (the values GetComponentTransform gives); asked for many times a frame.
	FVector GetComponentLocation() const
	{
		if (bAbsoluteLocation || !GetAttachParent()) return RelativeLocation;
		return GetComponentTransform().GetLocation();
	}
	FRotator GetComponentRotation() const { return GetComponentQuat().Rotator(); }
	FQuat GetComponentQuat() const
	{
		if (bAbsoluteRotation || !GetAttachParent()) return GetRelativeQuat();
		return GetComponentTransform().GetRotation();
	}
	FVector GetComponentScale() const;
	FVector GetForwardVector() const;
	FVector GetRightVector() const;
	FVector GetUpVector() const;
	void SetWorldLocation(const FVector& NewLocation);
	void SetWorldRotation(const FRotator& NewRotation) { SetWorldRotation(NewRotation.Quaternion()); }
	void SetWorldRotation(const FQuat& NewRotation);
	void SetWorldScale3D(const FVector& NewScale);
	void SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
	// Both as one change: whatever follows the transform (children, collision, overlaps) hears of it once.
	void SetWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation);
	void SetWorldTransform(const FTransform& NewTransform);
	void AddWorldOffset(const FVector& DeltaLocation) { SetWorldLocation(GetComponentLocation() + DeltaLocation); }
	void AddWorldRotation(const FRotator& DeltaRotation);

	// Sockets: named places on a component. A plain scene component has none, so a socket name resolves to
	// the component itself; meshes with sockets override these.
	virtual FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace = RTS_World) const;
	virtual bool DoesSocketExist(FName InSocketName) const;
	virtual TArray<FName> GetAllSocketNames() const { return {}; }
	FVector GetSocketLocation(FName InSocketName) const { return GetSocketTransform(InSocketName).GetLocation(); }
	FRotator GetSocketRotation(FName InSocketName) const { return GetSocketTransform(InSocketName).Rotator(); }
	FQuat GetSocketQuaternion(FName InSocketName) const { return GetSocketTransform(InSocketName).GetRotation(); }

	// Visibility. IsVisible is the effective answer: visible, not hidden in game, and the owner not hidden.
	void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
	void ToggleVisibility(bool bPropagateToChildren = false) { SetVisibility(!bVisible, bPropagateToChildren); }
	void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
	bool GetVisibleFlag() const { return bVisible; }
	bool IsHiddenInGame() const { return bHiddenInGame; }
	virtual bool IsVisible() const;

	// Called after this component's world transform changed (its own change or a parent's). A class that
	// overrides it also answers true to WantsTransformUpdates: a move passes over children whose whole
	// subtree has nothing to do.
	virtual void OnUpdateTransform(ETeleportType /*Teleport*/) {}
	virtual bool WantsTransformUpdates() const { return false; }
	virtual void OnVisibilityChanged() {}
	virtual void OnHiddenInGameChanged() {}

	void OnComponentDestroyed(bool bDestroyingHierarchy) override;

protected:
	FVector RelativeLocation = FVector::ZeroVector;
	FRotator RelativeRotation = FRotator::ZeroRotator;
	FVector RelativeScale3D = FVector::OneVector;
	bool bAbsoluteLocation = false;
	bool bAbsoluteRotation = false;
	bool bAbsoluteScale = false;
	bool bVisible = true;
	bool bHiddenInGame = false;

	// Transform of the parent (at the socket) this component hangs from; identity without a parent.
	FTransform GetParentTransform() const;
	// A transform given relative to this component, expressed in the requested space.
	FTransform TransformFromComponentSpace(const FTransform& ComponentSpace, ERelativeTransformSpace TransformSpace) const;
	void PropagateTransformUpdate(ETeleportType Teleport);

private:
	// The relative placement that puts this component at a world location or rotation.
	FVector RelativeLocationFor(const FVector& WorldLocation) const;
	FRotator RelativeRotationFor(const FQuat& WorldRotation) const;
	void DetachChildren();
	void RemoveChild(const USceneComponent* Child);
	// Whether a component attached anywhere below this one wants transform updates. Kept until any
	// attachment anywhere changes (AttachmentEpoch), then worked out again on the next move; the kept
	// answer is read in line, as every move of a unit's capsule asks.
	bool HasTransformListenersBelow() const
	{
		if (ListenersBelowEpoch == AttachmentEpoch.load(std::memory_order_relaxed)) return bListenersBelow;
		return FindTransformListenersBelow();
	}
	// Works the answer out for the current epoch and keeps it.
	bool FindTransformListenersBelow() const;
	static std::atomic<uint64> AttachmentEpoch;
	static std::atomic<uint64> NextScaleAndParentRevision;
	uint64 ScaleAndParentRevision = NextScaleAndParentRevision.fetch_add(1, std::memory_order_relaxed);
	void TakeScaleAndParentRevision() { ScaleAndParentRevision = NextScaleAndParentRevision.fetch_add(1, std::memory_order_relaxed); }
	mutable uint64 ListenersBelowEpoch = 0;
	mutable bool bListenersBelow = true;
	TWeakObjectPtr<USceneComponent> AttachParent;
	FName AttachSocketName;
	TArray<TWeakObjectPtr<USceneComponent>> AttachChildren;
	// Checked against RelativeRotation bit for bit, so a rotator written any way at all is never missed.
	mutable FRotator CachedQuatRotator;
	mutable FQuat CachedRelativeQuat;
	mutable bool bCachedRelativeQuat = false;
	void CacheRelativeQuat() const;
};
