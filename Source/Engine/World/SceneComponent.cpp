/*
 * Keeps a tree of placed components and turns their relative transforms into world ones. Setters
 * write the relative values, converting from world space through the parent where needed, and then
 * call PropagateTransformUpdate, which notifies this component and walks down the children. Reads
 * go the other way, climbing from a component through its parent's GetSocketTransform up to the
 * root. Parent and child links are weak pointers kept on both sides, so attaching and detaching
 * must change both. Two shared atomic counters tell when remembered answers expire: one for
 * attachment changes, one for scale and parent changes.
 */
#include "Engine/World/SceneComponent.h"

#include "Engine/Core/Log.h"
#include "Engine/World/Actor.h"

#include <algorithm>
#include <cstring>

VORN_IMPLEMENT_CLASS(USceneComponent)

const FAttachmentTransformRules FAttachmentTransformRules::KeepRelativeTransform(EAttachmentRule::KeepRelative, false);
const FAttachmentTransformRules FAttachmentTransformRules::KeepWorldTransform(EAttachmentRule::KeepWorld, false);
// Scale is KeepWorld here, so the component moves and turns onto the target but keeps the size it
// had in the world.
const FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetNotIncludingScale(
	EAttachmentRule::SnapToTarget, EAttachmentRule::SnapToTarget, EAttachmentRule::KeepWorld, false);
const FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetIncludingScale(EAttachmentRule::SnapToTarget, false);
const FDetachmentTransformRules FDetachmentTransformRules::KeepRelativeTransform(EDetachmentRule::KeepRelative, true);
const FDetachmentTransformRules FDetachmentTransformRules::KeepWorldTransform(EDetachmentRule::KeepWorld, true);

namespace
{
	// Division for scales: 6 over 2 gives 3, while a divisor near zero gives 0 instead of an
	// infinite or undefined scale.
	double SafeDivide(double A, double B)
	{
		return FMath::IsNearlyZero(B) ? 0.0 : A / B;
	}
}

// Starts above every component's kept epoch (0), so nothing is trusted before it is worked out.
std::atomic<uint64> USceneComponent::AttachmentEpoch{1};
// The first value handed out is 1, and each fetch_add gives a different one, so two components do
// not share a revision even when created on different threads.
std::atomic<uint64> USceneComponent::NextScaleAndParentRevision{1};

USceneComponent::USceneComponent() = default;

// Attachment ------------------------------------------------------------------------------------------

void USceneComponent::SetupAttachment(USceneComponent* InParent, FName InSocketName)
{
	AttachToComponent(InParent, FAttachmentTransformRules::KeepRelativeTransform, InSocketName);
}

// Moves this component under a new parent, then rewrites location, rotation and scale separately
// by their rules. The parent must not hang below this component: the upward walks in IsAttachedTo
// and GetComponentTransform end only because such loops are refused here.
bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName InSocketName)
{
	if (!Parent || Parent == this)
	{
		if (Parent == this) VORN_LOG(LogEngine, Warning, "AttachToComponent: %s cannot attach to itself", GetName().c_str());
		return false;
	}
	if (Parent->IsAttachedTo(this))
	{
		VORN_LOG(LogEngine, Warning, "AttachToComponent: %s is an ancestor of %s, attachment refused", GetName().c_str(), Parent->GetName().c_str());
		return false;
	}
	// Already attached at this socket counts as success: the rules are not applied and no update
	// is sent.
	if (GetAttachParent() == Parent && AttachSocketName == InSocketName) return true;

	// Must be read while the old parent is still linked, since the world transform is computed
	// through that link.
	const FTransform WorldBefore = GetComponentTransform();
	if (USceneComponent* OldParent = GetAttachParent()) OldParent->RemoveChild(this);
	AttachParent = Parent;
	AttachSocketName = InSocketName;
	Parent->AttachChildren.push_back(this);
	// A new child may want transform updates, so remembered listener answers have to expire.
	AttachmentEpoch.fetch_add(1, std::memory_order_relaxed);
	TakeScaleAndParentRevision();

	// Reads the new parent and socket, so both must be set by now. KeepWorld then solves for the
	// relative value: a component at world X 100 under an unrotated, unscaled parent at X 30 gets
	// relative X 70.
	const FTransform ParentTransform = GetParentTransform();
	const FTransform RelativeToParent = WorldBefore.GetRelativeTransform(ParentTransform);
	switch (AttachmentRules.LocationRule)
	{
	case EAttachmentRule::KeepRelative: break;
	// With the absolute flag set, RelativeLocation is itself read as a world value, so the world
	// location is stored unconverted. Rotation and scale below follow the same pattern.
	case EAttachmentRule::KeepWorld: RelativeLocation = bAbsoluteLocation ? WorldBefore.GetLocation() : RelativeToParent.GetLocation(); break;
	case EAttachmentRule::SnapToTarget: RelativeLocation = FVector::ZeroVector; break;
	}
	switch (AttachmentRules.RotationRule)
	{
	case EAttachmentRule::KeepRelative: break;
	case EAttachmentRule::KeepWorld: RelativeRotation = bAbsoluteRotation ? WorldBefore.Rotator() : RelativeToParent.Rotator(); break;
	case EAttachmentRule::SnapToTarget: RelativeRotation = FRotator::ZeroRotator; break;
	}
	switch (AttachmentRules.ScaleRule)
	{
	case EAttachmentRule::KeepRelative: break;
	case EAttachmentRule::KeepWorld: RelativeScale3D = bAbsoluteScale ? WorldBefore.GetScale3D() : RelativeToParent.GetScale3D(); break;
	case EAttachmentRule::SnapToTarget: RelativeScale3D = FVector::OneVector; break;
	}
	// Sent once, after all three parts are settled, and marked as a teleport, unlike the plain
	// setters, which pass None.
	PropagateTransformUpdate(ETeleportType::TeleportPhysics);
	return true;
}

// Cuts the link on both sides. Without a parent the relative values are read as world values, so
// KeepWorld copies the old world ones in, and KeepRelative leaves the numbers alone. For relative
// X 10 under an unrotated, unscaled parent at X 100, KeepWorld stores 110 and KeepRelative puts
// the component at 10.
void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& DetachmentRules)
{
	USceneComponent* Parent = GetAttachParent();
	if (!Parent)
	{
		// The weak pointer may still refer to a parent that is gone, so the leftover link and
		// socket name are cleared. The transform stays as it is.
		AttachParent.Reset();
		AttachSocketName = NAME_None;
		return;
	}
	// Taken before the link is cut; afterwards the parent's share of the transform could no longer
	// be computed.
	const FTransform WorldBefore = GetComponentTransform();
	Parent->RemoveChild(this);
	AttachParent.Reset();
	AttachSocketName = NAME_None;
	TakeScaleAndParentRevision();
	if (DetachmentRules.LocationRule == EDetachmentRule::KeepWorld) RelativeLocation = WorldBefore.GetLocation();
	if (DetachmentRules.RotationRule == EDetachmentRule::KeepWorld) RelativeRotation = WorldBefore.Rotator();
	if (DetachmentRules.ScaleRule == EDetachmentRule::KeepWorld) RelativeScale3D = WorldBefore.GetScale3D();
	PropagateTransformUpdate(ETeleportType::TeleportPhysics);
}

// Changes only the parent's list; the caller resets the child's own link. Entries whose component
// no longer exists are dropped in the same pass.
void USceneComponent::RemoveChild(const USceneComponent* Child)
{
	AttachmentEpoch.fetch_add(1, std::memory_order_relaxed);
	AttachChildren.erase(std::remove_if(AttachChildren.begin(), AttachChildren.end(),
							 [Child](const TWeakObjectPtr<USceneComponent>& C) { return !C.IsValid() || C.Get() == Child; }),
		AttachChildren.end());
}

void USceneComponent::DetachChildren()
{
	// Children of a component that goes away stay where they are in the world.
	const TArray<USceneComponent*> Children = GetAttachChildren();
	// Runs over a copy, because each child's detach calls RemoveChild on this component and erases
	// from AttachChildren during the loop.
	for (USceneComponent* Child : Children) Child->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
	AttachChildren.clear();
	AttachmentEpoch.fetch_add(1, std::memory_order_relaxed);
}

TArray<USceneComponent*> USceneComponent::GetAttachChildren() const
{
	TArray<USceneComponent*> Result;
	Result.reserve(AttachChildren.size());
	for (const TWeakObjectPtr<USceneComponent>& C : AttachChildren)
		if (USceneComponent* Child = C.Get()) Result.push_back(Child);
	return Result;
}

// Lists depth first, each child directly before its own descendants: if the first of two children
// has one child, the order is first child, grandchild, second child.
void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const
{
	Children.clear();
	for (USceneComponent* Child : GetAttachChildren())
	{
		Children.push_back(Child);
		if (bIncludeAllDescendants)
		{
			// The recursive call clears the array it is given, so each level needs its own;
			// passing Children down would lose what was gathered so far.
			TArray<USceneComponent*> Below;
			Child->GetChildrenComponents(true, Below);
			Children.insert(Children.end(), Below.begin(), Below.end());
		}
	}
}

// Climbs the parent links, so it covers indirect attachment too. A component does not count as
// attached to itself, and null gives false.
bool USceneComponent::IsAttachedTo(const USceneComponent* Component) const
{
	if (!Component) return false;
	for (const USceneComponent* P = GetAttachParent(); P; P = P->GetAttachParent())
		if (P == Component) return true;
	return false;
}

AActor* USceneComponent::GetAttachParentActor() const
{
	const USceneComponent* Parent = GetAttachParent();
	return Parent ? Parent->GetOwner() : nullptr;
}

// Releases the children first, then this component's own link, both keeping world placement, so
// neither side keeps a link to the destroyed component.
void USceneComponent::OnComponentDestroyed(bool bDestroyingHierarchy)
{
	Super::OnComponentDestroyed(bDestroyingHierarchy);
	DetachChildren();
	if (GetAttachParent()) DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
}

// Transforms --------------------------------------------------------------------------------------------

void USceneComponent::CacheRelativeQuat() const
{
	// The rotator is stored beside its quaternion because GetRelativeQuat compares it with
	// RelativeRotation to decide whether the quaternion still holds. The two must be written
	// together.
	CachedRelativeQuat = RelativeRotation.Quaternion();
	CachedQuatRotator = RelativeRotation;
	bCachedRelativeQuat = true;
}

FTransform USceneComponent::GetRelativeTransform() const
{
	return FTransform(GetRelativeQuat(), RelativeLocation, RelativeScale3D);
}

// Goes through the virtual GetSocketTransform, so a parent class that overrides it places its
// children at the named socket.
FTransform USceneComponent::GetParentTransform() const
{
	const USceneComponent* Parent = GetAttachParent();
	return Parent ? Parent->GetSocketTransform(AttachSocketName, RTS_World) : FTransform::Identity;
}

// Composes relative with parent, which in turn composes with its own parent, so the cost grows
// with the depth of the chain. Absolute parts are then overwritten with the stored values:
// relative X 10 under an unrotated, unscaled parent at X 100 gives 110, or 10 when location is
// absolute.
FTransform USceneComponent::GetComponentTransform() const
{
	const FTransform Relative = GetRelativeTransform();
	if (!GetAttachParent()) return Relative;
	FTransform World = Relative * GetParentTransform();
	if (bAbsoluteLocation) World.SetLocation(RelativeLocation);
	if (bAbsoluteRotation) World.SetRotation(Relative.GetRotation());
	if (bAbsoluteScale) World.SetScale3D(RelativeScale3D);
	return World;
}

FVector USceneComponent::GetComponentScale() const
{
	if (bAbsoluteScale || !GetAttachParent()) return RelativeScale3D;
	return GetComponentTransform().GetScale3D();
}

FVector USceneComponent::GetForwardVector() const
{
	return GetComponentQuat().RotateVector(FVector::ForwardVector);
}

FVector USceneComponent::GetRightVector() const
{
	return GetComponentQuat().RotateVector(FVector::RightVector);
}

FVector USceneComponent::GetUpVector() const
{
	return GetComponentQuat().RotateVector(FVector::UpVector);
}

// Stops at the first child that wants updates or has such a component below it; asking each child
// also refreshes that child's own remembered answer. The result of WantsTransformUpdates is
// therefore remembered too, and a class that changes its answer is not noticed until some
// attachment changes.
bool USceneComponent::FindTransformListenersBelow() const
{
	// Read before the walk, so an attachment change during it leaves the answer filed under an
	// older epoch and it is worked out again.
	const uint64 Epoch = AttachmentEpoch.load(std::memory_order_relaxed);
	bool bFound = false;
	for (const TWeakObjectPtr<USceneComponent>& C : AttachChildren)
	{
		const USceneComponent* Child = C.Get();
		if (Child && (Child->WantsTransformUpdates() || Child->HasTransformListenersBelow()))
		{
			bFound = true;
			break;
		}
	}
	bListenersBelow = bFound;
	ListenersBelowEpoch = Epoch;
	return bFound;
}

// Notifies this component before its children, so a parent has handled the move by the time its
// children hear of it. Callers must have stored the new values first, as handlers compute world
// transforms from them.
void USceneComponent::PropagateTransformUpdate(ETeleportType Teleport)
{
	OnUpdateTransform(Teleport);
	// A unit's meshes and markers hang below its capsule with nothing to do when it moves.
	if (AttachChildren.empty() || !HasTransformListenersBelow()) return;
	// The children as they are now: a child's update may attach or detach others. Most components have
	// a handful, so the list is taken on the stack rather than allocated on every move.
	constexpr size_t InlineChildren = 8;
	if (AttachChildren.size() > InlineChildren)
	{
		for (USceneComponent* Child : GetAttachChildren()) Child->PropagateTransformUpdate(Teleport);
		return;
	}
	// Cannot overflow: longer lists took the branch above, and expired entries are skipped, so
	// Count is at most the list size.
	USceneComponent* Children[InlineChildren];
	size_t Count = 0;
	for (const TWeakObjectPtr<USceneComponent>& C : AttachChildren)
		if (USceneComponent* Child = C.Get()) Children[Count++] = Child;
	for (size_t I = 0; I < Count; ++I) Children[I]->PropagateTransformUpdate(Teleport);
}

void USceneComponent::SetRelativeLocation(const FVector& NewLocation)
{
	RelativeLocation = NewLocation;
	PropagateTransformUpdate(ETeleportType::None);
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation)
{
	RelativeRotation = NewRotation;
	PropagateTransformUpdate(ETeleportType::None);
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale3D)
{
	RelativeScale3D = NewScale3D;
	// Taken before the update goes out, so a handler that compares revisions already sees the new
	// one.
	TakeScaleAndParentRevision();
	PropagateTransformUpdate(ETeleportType::None);
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	RelativeLocation = NewLocation;
	RelativeRotation = NewRotation;
	PropagateTransformUpdate(ETeleportType::None);
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform)
{
	RelativeLocation = NewTransform.GetLocation();
	RelativeRotation = NewTransform.Rotator();
	RelativeScale3D = NewTransform.GetScale3D();
	TakeScaleAndParentRevision();
	PropagateTransformUpdate(ETeleportType::None);
}

void USceneComponent::ResetRelativeTransform()
{
	SetRelativeTransform(FTransform::Identity);
}

// Turns the offset by the relative rotation, which expresses it in the parent's space, where
// RelativeLocation is measured.
void USceneComponent::AddLocalOffset(const FVector& DeltaLocation)
{
	SetRelativeLocation(RelativeLocation + GetRelativeQuat().RotateVector(DeltaLocation));
}

// The right-hand quaternion applies first, so the delta turns about the component's own axes.
// AddWorldRotation puts the delta on the left to turn about the world axes instead.
void USceneComponent::AddLocalRotation(const FRotator& DeltaRotation)
{
	SetRelativeRotation((GetRelativeQuat() * DeltaRotation.Quaternion()).Rotator());
}

void USceneComponent::AddWorldRotation(const FRotator& DeltaRotation)
{
	SetWorldRotation(DeltaRotation.Quaternion() * GetComponentQuat());
}

// Changes only how the stored location is read; the number is not converted. With relative X 10
// under an unrotated, unscaled parent at X 100, turning this on moves the component from world X
// 110 to 10. The rotation and scale switches behave alike.
void USceneComponent::SetUsingAbsoluteLocation(bool bInAbsolute)
{
	bAbsoluteLocation = bInAbsolute;
	PropagateTransformUpdate(ETeleportType::None);
}

void USceneComponent::SetUsingAbsoluteRotation(bool bInAbsolute)
{
	bAbsoluteRotation = bInAbsolute;
	PropagateTransformUpdate(ETeleportType::None);
}

void USceneComponent::SetUsingAbsoluteScale(bool bInAbsolute)
{
	bAbsoluteScale = bInAbsolute;
	PropagateTransformUpdate(ETeleportType::None);
}

FVector USceneComponent::RelativeLocationFor(const FVector& WorldLocation) const
{
	if (!GetAttachParent() || bAbsoluteLocation) return WorldLocation;
	return GetParentTransform().InverseTransformPosition(WorldLocation);
}

// World rotation is parent times relative, so multiplying by the parent's inverse on the left
// leaves the relative part.
FRotator USceneComponent::RelativeRotationFor(const FQuat& WorldRotation) const
{
	if (!GetAttachParent() || bAbsoluteRotation) return WorldRotation.Rotator();
	return (GetParentTransform().GetRotation().Inverse() * WorldRotation).Rotator();
}

void USceneComponent::SetWorldLocation(const FVector& NewLocation)
{
	RelativeLocation = RelativeLocationFor(NewLocation);
	PropagateTransformUpdate(ETeleportType::None);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation)
{
	RelativeRotation = RelativeRotationFor(NewRotation);
	PropagateTransformUpdate(ETeleportType::None);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FQuat& NewRotation)
{
	// The relative location does not depend on this component's own rotation.
	RelativeRotation = RelativeRotationFor(NewRotation);
	RelativeLocation = RelativeLocationFor(NewLocation);
	PropagateTransformUpdate(ETeleportType::None);
}

// Divides per axis by the parent's world scale: a wanted 6 under a parent scaled 2 stores 3. An
// axis on which the parent is scaled to about zero stores 0, as no relative value could reach the
// wanted size.
void USceneComponent::SetWorldScale3D(const FVector& NewScale)
{
	if (!GetAttachParent() || bAbsoluteScale)
		RelativeScale3D = NewScale;
	else
	{
		const FVector ParentScale = GetParentTransform().GetScale3D();
		RelativeScale3D = FVector(SafeDivide(NewScale.X, ParentScale.X), SafeDivide(NewScale.Y, ParentScale.Y), SafeDivide(NewScale.Z, ParentScale.Z));
	}
	TakeScaleAndParentRevision();
	PropagateTransformUpdate(ETeleportType::None);
}

// Built from two setters, so handlers run twice, first with the new rotation at the old location.
// The quaternion overload sends a single update.
void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	// Rotation first: the relative location does not depend on this component's own rotation.
	SetWorldRotation(NewRotation);
	SetWorldLocation(NewLocation);
}

// Sends three updates, one per part, and handlers see the steps in between. Each part is converted
// against the parent alone, so none depends on the others.
void USceneComponent::SetWorldTransform(const FTransform& NewTransform)
{
	SetWorldScale3D(NewTransform.GetScale3D());
	SetWorldRotation(NewTransform.GetRotation());
	SetWorldLocation(NewTransform.GetLocation());
}

// Sockets -----------------------------------------------------------------------------------------------

FTransform USceneComponent::GetSocketTransform(FName, ERelativeTransformSpace TransformSpace) const
{
	switch (TransformSpace)
	{
	case RTS_World: return GetComponentTransform();
	case RTS_Actor:
	{
		const AActor* Actor = GetOwner();
		return Actor ? GetComponentTransform().GetRelativeTransform(Actor->GetActorTransform()) : GetComponentTransform();
	}
	case RTS_Component:
	case RTS_ParentBoneSpace: return FTransform::Identity;
	}
	return GetComponentTransform();
}

// Lets a class with places of its own answer in any space from one component-space transform.
// Without an owner, actor space gives the world result, as in GetSocketTransform.
FTransform USceneComponent::TransformFromComponentSpace(const FTransform& ComponentSpace, ERelativeTransformSpace TransformSpace) const
{
	switch (TransformSpace)
	{
	case RTS_Component:
	case RTS_ParentBoneSpace: return ComponentSpace;
	case RTS_Actor:
	{
		const FTransform World = ComponentSpace * GetComponentTransform();
		const AActor* Actor = GetOwner();
		return Actor ? World.GetRelativeTransform(Actor->GetActorTransform()) : World;
	}
	case RTS_World: break;
	}
	return ComponentSpace * GetComponentTransform();
}

bool USceneComponent::DoesSocketExist(FName) const
{
	return false;
}

// Visibility --------------------------------------------------------------------------------------------

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
	if (bVisible != bNewVisibility)
	{
		bVisible = bNewVisibility;
		OnVisibilityChanged();
	}
	if (!bPropagateToChildren) return;
	for (USceneComponent* Child : GetAttachChildren()) Child->SetVisibility(bNewVisibility, true);
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
	if (bHiddenInGame != bNewHidden)
	{
		bHiddenInGame = bNewHidden;
		OnHiddenInGameChanged();
	}
	if (!bPropagateToChildren) return;
	for (USceneComponent* Child : GetAttachChildren()) Child->SetHiddenInGame(bNewHidden, true);
}

// The attach parent is not consulted: hiding a parent affects its children only when the setter
// propagates. Without an owner the component's own flags decide.
bool USceneComponent::IsVisible() const
{
	if (!bVisible || bHiddenInGame) return false;
	const AActor* Actor = GetOwner();
	return !Actor || !Actor->IsHidden();
}
