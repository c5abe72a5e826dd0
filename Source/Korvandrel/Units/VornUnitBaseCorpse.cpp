// How a unit's death looks on every machine that renders: the fall chosen by the side the blow came
// from, the ragdoll, the dropped weapon, the corpse that loses its shadow, dissolves or is thrown by an
// explosion, and the destruction of buildings. Nothing here changes gameplay state, and a dedicated
// server skips all of it.
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionProfile.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornImpactFX.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
	using VornUnitHelpers::Renders;
	using VornUnitHelpers::WorldNow;
	using VornUnitHelpers::Horizontal;

	// The scalar parameter that SetCorpseDissolve writes into each material slot it reaches, with
	// 0 for a whole body and 1 for one that is gone.
	const FName DissolveParameter("Dissolve");
	// Attachments without this tag are left alone by SetCorpseShadows in both directions, so a
	// revived unit does not gain shadows it never had.
	const FName ShadowTag("VornSombra");

	// A blow this recent decides which way the body falls and where it is pushed.
	constexpr float RecentShotSeconds = 1.5f;
	// The weapon's fall from the hand to the ground.
	constexpr float WeaponFallSeconds = 0.45f;

	// A timer of no length never fires; an animation of unknown length still ends its fall next frame.
	float TimerDelay(float Seconds)
	{
		return std::max(Seconds, 0.01f);
	}

	// The order of Names is the order of preference: the first bone the skeleton has wins, which
	// lets one list serve skeletons with different naming. NAME_None comes back when none of them
	// exists.
	FName FirstExistingBone(const USkeletalMeshComponent* Body, std::initializer_list<const char*> Names)
	{
		for (const char* Name : Names)
			if (Body->GetBoneIndex(FName(Name)) != INDEX_NONE) return FName(Name);
		return NAME_None;
	}

	// Both the component and its mesh asset must exist. Callers rely on this to use GetMesh()
	// afterwards without a null check of their own.
	bool HasBody(const AVornUnitBase* Unit)
	{
		const USkeletalMeshComponent* Body = Unit->GetMesh();
		return Body && Body->GetSkeletalMeshAsset();
	}

	// Shadows of the corpse: the body, its weapon and the attachments marked to cast one.
	void SetCorpseShadows(AVornUnitBase& Unit, bool bCastShadow)
	{
		if (USkeletalMeshComponent* Body = Unit.GetMesh()) Body->SetCastShadow(bCastShadow);
		if (UStaticMeshComponent* Weapon = Unit.WeaponMeshComponent.Get()) Weapon->SetCastShadow(bCastShadow);
		for (const TObjectPtr<USkeletalMeshComponent>& Attachment : Unit.AttachmentMeshes)
			if (USkeletalMeshComponent* Mesh = Attachment.Get(); Mesh && Mesh->ComponentHasTag(ShadowTag)) Mesh->SetCastShadow(bCastShadow);
	}

	// The rotation that turns LocalAxis (a unit axis of the mesh) straight up.
	FQuat TurnAxisUp(const FVector& LocalAxis)
	{
		const FVector Up(0.0, 0.0, 1.0);
		// For X or Y the cross product gives the horizontal axis to turn about. For Z it is zero,
		// and the next line answers with no turn, or with half a turn about X if the axis points
		// down.
		const FVector Pivot = FVector::CrossProduct(LocalAxis, Up).GetSafeNormal();
		if (Pivot.IsZero()) return LocalAxis.Z >= 0.0 ? FQuat::Identity : FQuat(FVector(1.0, 0.0, 0.0), FMath::Pi);
		const FQuat Turn(Pivot, FMath::Pi / 2.0);
		// The quarter turn is tried on the axis itself and its sign is flipped if the axis did not
		// end up pointing up, so the result does not depend on the rotation convention of FQuat.
		return Turn.RotateVector(LocalAxis).Equals(Up, 1e-6) ? Turn : FQuat(Pivot, -FMath::Pi / 2.0);
	}

	// One string for the whole process, created on first use and shared by all units. Empty means
	// that nothing is forced.
	FString& ForcedDeathAnimation()
	{
		static FString Name;
		return Name;
	}
}

// The filter is a case-sensitive piece of an animation's name. PlayDeathPresentation reads it at
// each death, so a change affects later deaths and not a fall already playing.
void AVornUnitBase::SetForcedDeathAnimation(const FString& NameFilter)
{
	ForcedDeathAnimation() = NameFilter;
}

const FString& AVornUnitBase::GetForcedDeathAnimation()
{
	return ForcedDeathAnimation();
}

// ---------------------------------------------------------------------------------------------------
// Mesh placement
// ---------------------------------------------------------------------------------------------------

double AVornUnitBase::GetMeshSinkDepth() const
{
	// The deeper of the two sinks counts, not their sum: a unit sunk 25 by water while shown in a
	// trench goes down 40.
	return std::max(static_cast<double>(WaterSink), bInTrenchShown ? 40.0 : 0.0);
}

FVector AVornUnitBase::GetBodyRelativeLocation() const
{
	FVector Location = Visuals.MeshOffset;
	// The thrown corpse's offset is in the world; the body hangs in the capsule's frame.
	if (const UCapsuleComponent* Capsule = GetCapsuleComponent(); Capsule && !CorpseMeshOffset.IsZero())
	{
		// The world offset is first turned into the capsule's frame and then divided by its scale,
		// since the parent's transform applies both again. With the capsule at yaw 90 and scale 2,
		// a throw of 100 along world X becomes -50 on local Y.
		const FVector Local = Capsule->GetComponentQuat().UnrotateVector(CorpseMeshOffset);
		const FVector Scale = Capsule->GetComponentScale();
		// An axis scaled to almost nothing gives 0 here, which avoids a division that would send
		// the body to infinity.
		const auto Unscale = [](double Value, double AxisScale) { return std::fabs(AxisScale) < 1e-4 ? 0.0 : Value / AxisScale; };
		Location += FVector(Unscale(Local.X, Scale.X), Unscale(Local.Y, Scale.Y), Unscale(Local.Z, Scale.Z));
	}
	else if (!CorpseMeshOffset.IsZero())
	{
		Location += CorpseMeshOffset;
	}
	Location.Z -= GetMeshSinkDepth();
	return Location;
}

void AVornUnitBase::UpdateMeshPlacement()
{
	USkeletalMeshComponent* Body = GetMesh();
	// A ragdoll is placed by its bodies, not by the capsule. A dedicated server draws no body.
	if (Body && bUsesSkeletalBody && !bRagdoll && Renders(this))
	{
		const FRotator Base = Visuals.MeshRotation;
		Body->SetRelativeLocationAndRotation(GetBodyRelativeLocation(), FRotator(Base.Pitch, Base.Yaw + BodyAimOffset, Base.Roll));
		return;
	}
	// Drones place their own model (they hover at their flight height).
	UStaticMeshComponent* Placeholder = PlaceholderMesh.Get();
	if (!Placeholder || UnitKind == EVornUnitKind::Drone) return;
	FVector Location = FVector::ZeroVector;
	if (bUsesStaticModel && Visuals.bStaticModelAtFeet)
	{
		const UCapsuleComponent* Capsule = GetCapsuleComponent();
		// Moves the model's origin from the capsule's centre down to its bottom, for models whose
		// origin is at their feet. The unscaled height is used because a relative location is
		// scaled by the parent.
		Location.Z = Capsule ? -Capsule->GetUnscaledCapsuleHalfHeight() : 0.0;
	}
	// The plain stand-in of a dead unit lies flat on the ground.
	else if (!bUsesStaticModel && bIsDead)
	{
		Location.Z = -80.0;
	}
	Location.Z -= GetMeshSinkDepth();
	Placeholder->SetRelativeLocation(Location);
}

// ---------------------------------------------------------------------------------------------------
// The fall
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::StartDeathPresentation()
{
	USkeletalMeshComponent* Body = GetMesh();
	if (!Renders(this) || !bUsesSkeletalBody || !HasBody(this) || bRagdoll) return;

	FTimerManager& Timers = GetWorld()->GetTimerManager();
	// An active timer is kept, so calling this again does not postpone the dissolve.
	if ((UnitKind == EVornUnitKind::LaneCreep || UnitKind == EVornUnitKind::Neutral) && !Timers.IsTimerActive(DissolveTimerHandle))
	{
		// The corpse is gone when its life span ends; it dissolves just before.
		const float Lifetime = UVornGameSettings::Get()->CorpseLifetimeSeconds;
		// The time the unit had already been dead when this machine first saw it is taken off.
		// With a lifetime of 10 the dissolve starts after 8.6 seconds, or after 5.6 if the death
		// was 3 seconds old. The floors of 0.3 and 0.05 keep the delay positive for short
		// lifetimes and old corpses.
		const float Delay = std::max(std::max(Lifetime - 1.4f, 0.3f) - DeathAgeAtBeginPlay, 0.05f);
		Timers.SetTimer(DissolveTimerHandle, this, &AVornUnitBase::StartCorpseDissolve, Delay, false);
	}

	if (PlayDeathPresentation()) return;

	if (!Visuals.bRagdollOnDeath || !Body->GetPhysicsAsset())
	{
		// With neither animation nor ragdoll available, the body freezes in its current pose
		// instead of going on with a living unit's movement.
		Body->Stop();
		return;
	}
	BeginRagdoll();
	const bool bRecentShot = WorldNow(this) - LastShotTime < RecentShotSeconds;
	// Falling backwards is the default; a recent shot replaces it with the direction away from the
	// shooter.
	FVector Push = -GetActorForwardVector();
	if (bRecentShot && !LastShotOrigin.Equals(GetActorLocation()))
	{
		const FVector Away = Horizontal(GetActorLocation() - LastShotOrigin);
		if (!Away.IsZero()) Push = Away;
	}
	// The velocity is set on all bodies before the impulse is added, because setting it afterwards
	// would wipe the impulse out. Part of the unit's own movement carries over, so a running unit
	// tumbles onward.
	Body->SetAllPhysicsLinearVelocity(CachedVelocity * 0.7 + Push * 160.0 + FVector(0.0, 0.0, 90.0));
	const FName Chest = FirstExistingBone(Body, {"spine_03", "spine_02", "Spine2", "Spine1", "spine_01"});
	Body->AddImpulse(Push * 260.0 + FVector(0.0, 0.0, 40.0), Chest, true);
	VORN_LOG(LogVorn, VeryVerbose, "Ragdoll: %s peito=%s empurrao=%s embalo=%.0f tiro_recente=%d", GetName().c_str(),
		Chest.IsNone() ? "-" : Chest.ToString().c_str(), Push.ToString().c_str(), CachedVelocity.Size2D(), bRecentShot ? 1 : 0);
}

// Returns true when a death animation is playing, whether it was started here or earlier, and
// false when the caller must find another way down. It also sets FallDirection and the timers for
// the weapon and the end of the fall.
bool AVornUnitBase::PlayDeathPresentation()
{
	USkeletalMeshComponent* Body = GetMesh();
	// The four entries are addressed by side: 0 for a blow from the front, 1 from behind, 2 from
	// the left and 3 from the right. A shorter list cannot be indexed that way and counts as
	// having no animations.
	if (!Renders(this) || !HasBody(this) || DeathAnimations.size() < 4) return false;
	const auto IsDeathAnimation = [this](const UAnimSequence* Animation) {
		if (!Animation) return false;
		for (const TObjectPtr<UAnimSequence>& Entry : DeathAnimations)
			if (Entry.Get() == Animation) return true;
		for (const TObjectPtr<UAnimSequence>& Entry : DeathFrontVariants)
			if (Entry.Get() == Animation) return true;
		return false;
	};
	// A second call during the fall ends here, so the clip does not restart, no new side is chosen
	// and the timers are not set again.
	if (IsDeathAnimation(Body->GetAnimation())) return true;

	// The side the blow came from: the last shot when it is recent, else the death blow's origin.
	const FVector Location = GetActorLocation();
	const bool bRecentShot = WorldNow(this) - LastShotTime < RecentShotSeconds;
	FVector FromBlow = FVector::ZeroVector;
	// A death blow whose origin is within 5 units of the body gives no usable side, so FromBlow
	// stays zero and the choice below is random.
	if (bRecentShot) FromBlow = Horizontal(LastShotOrigin - Location);
	else if (DeathBlow.bValid && FVector::Dist2D(DeathBlow.Origin, Location) > 5.0) FromBlow = Horizontal(DeathBlow.Origin - Location);
	const FVector Forward = GetActorForwardVector();
	const FVector Right = GetActorRightVector();
	int32 Index = 0;
	if (FromBlow.IsZero())
	{
		// Without a known side the body falls backwards or forwards with equal chance, never
		// sideways.
		Index = FVornFXRand::FRand() < 0.5f ? 0 : 1;
	}
	else
	{
		const double F = FromBlow | Forward;
		const double R = FromBlow | Right;
		// The larger component decides, and a tie goes to front or back. With F = 0.6 and R = -0.8
		// the blow came mostly from the left, so Index is 2 and the body later falls to the right.
		Index = std::fabs(F) >= std::fabs(R) ? (F >= 0.0 ? 0 : 1) : (R >= 0.0 ? 3 : 2);
	}

	UAnimSequence* Animation = DeathAnimations[static_cast<size_t>(Index)].Get();
	if (Index == 0 && !DeathFrontVariants.empty())
	{
		// Pick 0 keeps the ordinary front animation and a higher Pick takes variant Pick - 1,
		// which is why the range runs up to the size of the list. An empty variant slot also
		// leaves the ordinary one in place.
		const int32 Pick = FVornFXRand::RandRange(0, static_cast<int32>(DeathFrontVariants.size()));
		if (Pick > 0)
			if (UAnimSequence* Variant = DeathFrontVariants[static_cast<size_t>(Pick - 1)].Get()) Animation = Variant;
	}
	if (const FString& Forced = GetForcedDeathAnimation(); !Forced.empty())
	{
		// The loops do not stop at a match, so the last matching entry wins. Index is untouched:
		// FallDirection still follows the real blow even if the forced clip falls another way. If
		// nothing matches, the normal choice stands.
		for (const TArray<TObjectPtr<UAnimSequence>>* List : {&DeathAnimations, &DeathFrontVariants})
			for (const TObjectPtr<UAnimSequence>& Entry : *List)
				if (Entry.Get() && Entry->GetName().find(Forced) != FString::npos) Animation = Entry.Get();
	}
	// An empty slot for the chosen side falls back to the first clip that exists, since a fall to
	// the wrong side still looks better than none.
	if (!Animation)
		for (const TObjectPtr<UAnimSequence>& Entry : DeathAnimations)
			if ((Animation = Entry.Get())) break;
	if (!Animation) return false;

	SetSupportHandWeight(0.f);
	// The fall must advance even while the body is off screen, otherwise it would still be
	// standing when the camera came back. ResetCorpseState restores the cheaper option where the
	// settings ask for it.
	Body->VisibilityBasedAnimTickOption = EVisibilityBasedAnimTickOption::AlwaysTickPoseAndRefreshBones;
	PlayPoseAnimation(Animation, false);
	const float Length = Animation->GetPlayLength();
	// A machine that sees the unit only after it fell shows the corpse at rest.
	const bool bAtEnd = DeathAgeAtBeginPlay > Length;
	if (bAtEnd) Body->SetPosition(Length, false);

	// The body falls away from the blow. This must be set before what follows, because DropWeapon,
	// ThrowCorpse and RagdollAfterFall all read FallDirection.
	switch (Index)
	{
	case 0: FallDirection = -Forward; break;
	case 1: FallDirection = Forward; break;
	case 2: FallDirection = Right; break;
	default: FallDirection = -Right; break;
	}

	FTimerManager& Timers = GetWorld()->GetTimerManager();
	if (bAtEnd)
	{
		DropWeapon();
		if (bWeaponFalling)
		{
			// DropWeapon has just started the clock, so moving the start back by the full duration
			// makes the one step below put the weapon at its landing place at once. DropWeapon may
			// have refused, hence the test of bWeaponFalling.
			WeaponDropStartTime -= WeaponFallSeconds;
			WeaponDropStep();
		}
	}
	else
	{
		// A lying clip lets go of the weapon at a fixed 0.36 seconds; other clips do so at 60 % of
		// their length, which is 1.2 seconds into a clip of 2.
		Timers.SetTimer(WeaponDropTimerHandle, this, &AVornUnitBase::DropWeapon, TimerDelay(Visuals.bDeathAnimLying ? 0.36f : 0.6f * Length), false);
	}

	// A lying clip carries the body all the way to the ground, so this branch ends the fall
	// without a ragdoll. Blood and throw belong to the moment of death and are skipped for a
	// corpse that is seen later.
	if (Visuals.bDeathAnimLying)
	{
		if (!bAtEnd)
		{
			SpawnDeathBloodSpray(FallDirection);
			ThrowCorpse();
			Timers.SetTimer(FallEndTimerHandle, this, &AVornUnitBase::LieStill, TimerDelay(Length + 0.05f), false);
		}
		else
		{
			Timers.SetTimer(FallEndTimerHandle, this, &AVornUnitBase::DisableCorpseShadows, 0.25f, false);
		}
		VORN_LOG(LogVorn, VeryVerbose, "Morte: %s animacao=%s tiro_recente=%d ja_caido=%d (deitado, sem ragdoll)", GetName().c_str(),
			Animation->GetName().c_str(), bRecentShot ? 1 : 0, bAtEnd ? 1 : 0);
		return true;
	}
	// The ragdoll takes over at 80 % of the clip, after the weapon has left the hand at 60 %. For
	// a clip of 2 seconds that is 1.6 seconds.
	Timers.SetTimer(FallEndTimerHandle, this, &AVornUnitBase::RagdollAfterFall, bAtEnd ? 0.25f : TimerDelay(0.8f * Length), false);
	VORN_LOG(LogVorn, VeryVerbose, "Morte: %s animacao=%s tiro_recente=%d", GetName().c_str(), Animation->GetName().c_str(), bRecentShot ? 1 : 0);
	return true;
}

// Common to both ways into the ragdoll; the callers check the physics asset and add their own push
// afterwards. Setting bRagdoll also makes UpdateMeshPlacement stop moving the body, which would
// fight the simulation.
void AVornUnitBase::BeginRagdoll()
{
	USkeletalMeshComponent* Body = GetMesh();
	if (!Body) return;
	bRagdoll = true;
	Body->SetCollisionProfileName(UCollisionProfile::Ragdoll_ProfileName);
	Body->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
	Body->SetSimulatePhysics(true);
}

void AVornUnitBase::RagdollAfterFall()
{
	USkeletalMeshComponent* Body = GetMesh();
	// This runs from a timer, so the conditions are tested again: by now the unit may be alive
	// again or already in ragdoll.
	if (!Renders(this) || !bIsDead || bRagdoll || !HasBody(this) || !Visuals.bRagdollOnDeath || !Body->GetPhysicsAsset()) return;
	BeginRagdoll();
	// The fall has done most of the work; the bodies only settle the way it went.
	FVector Velocity = FallDirection * 25.0;
	// A little downward speed presses the body to the ground. The values are far below the 160 and
	// 260 of StartDeathPresentation, where the ragdoll has to do the whole fall itself.
	Velocity.Z = FallDirection.Z * 25.0 - 20.0;
	Body->SetAllPhysicsLinearVelocity(Velocity);
	FVector Impulse = FallDirection * 80.0;
	Impulse.Z = FallDirection.Z * 80.0 - 30.0;
	Body->AddImpulse(Impulse, FirstExistingBone(Body, {"spine_03", "spine_02", "spine_01"}), true);
	VORN_LOG(LogVorn, VeryVerbose, "Morte: %s termina em ragdoll (queda %s)", GetName().c_str(), FallDirection.ToString().c_str());
}

// Undoes the death presentation for a unit that lives again. Whatever the fall, the shadows, the
// weapon or the dissolve changed on the components has to be put back here, so a new corpse effect
// needs its counterpart in this method.
void AVornUnitBase::ResetCorpseState()
{
	USkeletalMeshComponent* Body = GetMesh();
	if (!Renders(this) || !bUsesSkeletalBody || !HasBody(this)) return;
	FTimerManager& Timers = GetWorld()->GetTimerManager();
	// The timers go first, so that no pending step of the old death reaches the living unit. The
	// weapon's timer is cleared by ReturnWeaponToHand.
	Timers.ClearTimer(DissolveTimerHandle);
	Timers.ClearTimer(FallEndTimerHandle);
	Timers.ClearTimer(CorpseShadowTimerHandle);

	if (UVornGameSettings::Get()->bAnimateOnlyWhenRendered)
		Body->VisibilityBasedAnimTickOption = EVisibilityBasedAnimTickOption::OnlyTickPoseWhenRendered;
	if (bCorpseShadowsOff)
	{
		// The skeleton was frozen together with the shadows, so both are released together;
		// otherwise the revived unit would stay in its death pose.
		Body->bNoSkeletonUpdate = false;
		SetCorpseShadows(*this, true);
		bCorpseShadowsOff = false;
	}
	ReturnWeaponToHand();
	DeathAgeAtBeginPlay = 0.f;
	bDissolving = false;
	// Skipped for a corpse that never began to dissolve, because SetCorpseDissolve goes through
	// all the material slots and requests dynamic materials.
	if (DissolveAmount > 0.f) SetCorpseDissolve(0.f);

	// Simulation ends before the body is attached and placed again, since a simulated body would
	// not follow the capsule.
	Body->SetSimulatePhysics(false);
	Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	if (UCapsuleComponent* Capsule = GetCapsuleComponent(); Capsule && Body->GetAttachParent() != Capsule)
		Body->AttachToComponent(Capsule, FAttachmentTransformRules::KeepRelativeTransform);
	Body->SetAnimationMode(EAnimationMode::AnimationSingleNode);
	bRagdoll = false;
	SetupSupportHandIK();
	Body->SetRelativeLocationAndRotation(Visuals.MeshOffset, Visuals.MeshRotation);
	CurrentAnimState = EVornAnimState::None;
	UpdateAnimState(0.f);
}

// ---------------------------------------------------------------------------------------------------
// The weapon
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::DropWeapon()
{
	UStaticMeshComponent* Weapon = WeaponMeshComponent.Get();
	if (!Renders(this) || !bIsDead || !Weapon || !Weapon->GetStaticMesh() || bWeaponDropped) return;
	bWeaponDropped = true;
	bWeaponFalling = true;
	SetSupportHandWeight(0.f);
	WeaponDropStartTime = WorldNow(this);
	// Start position and rotation are stored in world space, and the detach keeps that transform,
	// so the weapon does not jump as it leaves the hand.
	WeaponDropFrom = Weapon->GetComponentLocation();
	WeaponDropFromRotation = Weapon->GetComponentRotation();
	Weapon->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);

	FVector Direction = Horizontal(FallDirection);
	if (Direction.IsZero()) Direction = Horizontal(-GetActorForwardVector());
	// The weapon lands a little way along the fall and further out to one side, so that it does
	// not end up under the body.
	const FVector Side = FVector::CrossProduct(Direction, FVector(0.0, 0.0, 1.0));
	const double Along = 10.0 + FVornFXRand::FRand() * 25.0;
	const double Aside = FVornFXRand::RandSign() * (25.0 + FVornFXRand::FRand() * 25.0);
	const FVector Landing = WeaponDropFrom + Direction * Along + Side * Aside;

	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	// The capsule's bottom serves as the ground when the trace below finds no static surface.
	double Ground = GetActorLocation().Z - (Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 90.0);
	FCollisionQueryParams Params("VornWeaponDrop", false, this);
	FHitResult Hit;
	if (GetWorld()->LineTraceSingleByObjectType(Hit, Landing + FVector(0.0, 0.0, 200.0), Landing - FVector(0.0, 0.0, 400.0),
			FCollisionObjectQueryParams(ECC_WorldStatic), Params))
		Ground = Hit.ImpactPoint.Z;

	// The weapon lies on its flattest side: its thinnest axis points up.
	const UStaticMesh* Mesh = Weapon->GetStaticMesh();
	const FVector Scale = Weapon->GetComponentScale();
	const FVector Extent(std::fabs(Mesh->BoxExtent.X * Scale.X), std::fabs(Mesh->BoxExtent.Y * Scale.Y), std::fabs(Mesh->BoxExtent.Z * Scale.Z));
	// Z is the starting choice and a strict comparison replaces it, so ties keep the earlier axis.
	// Half sizes of 40, 3 and 10 pick Y, with a HalfThin of 3.
	FVector ThinAxis(0.0, 0.0, 1.0);
	double HalfThin = Extent.Z;
	if (Extent.X < HalfThin)
	{
		ThinAxis = FVector(1.0, 0.0, 0.0);
		HalfThin = Extent.X;
	}
	if (Extent.Y < HalfThin)
	{
		ThinAxis = FVector(0.0, 1.0, 0.0);
		HalfThin = Extent.Y;
	}
	const double Yaw = WeaponDropFromRotation.Yaw + FVornFXRand::FRandRange(20.f, 160.f);
	// The right-hand factor applies first: the thin axis is turned up, and then the yaw spins the
	// weapon about the vertical, which leaves it lying flat.
	const FQuat Lying = FQuat(FVector(0.0, 0.0, 1.0), FMath::DegreesToRadians(Yaw)) * TurnAxisUp(ThinAxis);
	const FVector Centre = Lying.RotateVector(Mesh->BoundsOrigin * Scale);
	// The mesh's origin need not be the centre of its box, so the rotated offset is taken off.
	// With Ground 100, HalfThin 3 and Centre.Z 5 the origin goes to 98, the centre to 103 and the
	// underside rests on 100.
	WeaponDropTo = FVector(Landing.X, Landing.Y, Ground + HalfThin - Centre.Z);
	WeaponDropToRotation = Lying.Rotator();
	VORN_LOG(LogVorn, VeryVerbose, "Arma: %s solta, cai de %s para %s", GetName().c_str(), WeaponDropFrom.ToString().c_str(),
		WeaponDropTo.ToString().c_str());
}

void AVornUnitBase::WeaponDropStep()
{
	UStaticMeshComponent* Weapon = WeaponMeshComponent.Get();
	if (!bWeaponFalling) return;
	if (!Weapon)
	{
		bWeaponFalling = false;
		return;
	}
	// Position depends on elapsed time and not on the number of calls, so an uneven frame rate
	// does not change the fall. Halfway through, the weapon has covered half the ground distance
	// but only a quarter of the drop.
	const float T = std::clamp((WorldNow(this) - WeaponDropStartTime) / WeaponFallSeconds, 0.f, 1.f);
	// It slides out smoothly and drops ever faster.
	const double Slide = T * T * (3.0 - 2.0 * T);
	FVector Location;
	Location.X = FMath::Lerp(WeaponDropFrom.X, WeaponDropTo.X, Slide);
	Location.Y = FMath::Lerp(WeaponDropFrom.Y, WeaponDropTo.Y, Slide);
	Location.Z = FMath::Lerp(WeaponDropFrom.Z, WeaponDropTo.Z, static_cast<double>(T * T));
	// The rotation runs 1.3 times as fast and is complete at about 77 % of the fall, so the weapon
	// is already flat when it touches the ground.
	const FQuat Rotation = FQuat::Slerp(WeaponDropFromRotation.Quaternion(), WeaponDropToRotation.Quaternion(), std::min(1.3 * T, 1.0));
	Weapon->SetWorldLocationAndRotation(Location, Rotation.Rotator());
	if (T >= 1.f) bWeaponFalling = false;
}

void AVornUnitBase::ReturnWeaponToHand()
{
	// Done before the test of bWeaponDropped, because a unit revived early may still hold its
	// weapon with the drop pending.
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(WeaponDropTimerHandle);
	bWeaponFalling = false;
	if (!bWeaponDropped) return;
	UStaticMeshComponent* Weapon = WeaponMeshComponent.Get();
	USkeletalMeshComponent* Body = GetMesh();
	if (Weapon && Body)
	{
		// The weapon must be on the socket again before its offset is set, since that offset is
		// relative to the socket.
		Weapon->AttachToComponent(Body, FAttachmentTransformRules::KeepRelativeTransform, Visuals.WeaponSocket);
		Weapon->SetRelativeTransform(Visuals.WeaponOffset);
	}
	bWeaponDropped = false;
	VORN_LOG(LogVorn, VeryVerbose, "Arma: %s de volta na mao (%s)", GetName().c_str(), Visuals.WeaponSocket.ToString().c_str());
	ApplyOutlineStencil();
}

// ---------------------------------------------------------------------------------------------------
// The corpse
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::DisableCorpseShadows()
{
	USkeletalMeshComponent* Body = GetMesh();
	if (!Renders(this) || !bIsDead || !HasBody(this)) return;
	// The pose to freeze is the one a viewer saw; wait until the body is on screen again.
	if (!Body->WasRecentlyRendered())
	{
		// Tries again every half second until the body has been seen. The chain ends by itself if
		// the unit is no longer dead.
		GetWorld()->GetTimerManager().SetTimer(CorpseShadowTimerHandle, this, &AVornUnitBase::DisableCorpseShadows, 0.5f, false);
		return;
	}
	// The freeze and the shadows go together, and bCorpseShadowsOff records both so that
	// ResetCorpseState knows to undo them.
	Body->bNoSkeletonUpdate = true;
	SetCorpseShadows(*this, false);
	bCorpseShadowsOff = true;
}

// Marks the beginning and its time only; the materials change when SetCorpseDissolve is called
// with an amount.
void AVornUnitBase::StartCorpseDissolve()
{
	if (!Renders(this) || !bIsDead) return;
	bDissolving = true;
	DissolveStartTime = WorldNow(this);
	const USkeletalMeshComponent* Body = GetMesh();
	VORN_LOG(LogVorn, VeryVerbose, "Corpo: %s se desfazendo em %s", GetName().c_str(),
		(Body ? Body->GetComponentLocation() : GetActorLocation()).ToString().c_str());
}

void AVornUnitBase::SetCorpseDissolve(float Amount)
{
	if (!Renders(this)) return;
	const float Previous = DissolveAmount;
	DissolveAmount = Amount;
	// Going through the unit's components, not the body's children, also reaches the weapon after
	// it was detached. The placeholder and the selection ring are left out.
	for (UActorComponent* Component : GetComponents())
	{
		UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		if (!Primitive || Primitive == PlaceholderMesh.Get() || Primitive == SelectionRing.Get()) continue;
		for (int32 Slot = 0; Slot < Primitive->GetNumMaterials(); ++Slot)
			if (UMaterialInstanceDynamic* Material = Primitive->CreateDynamicMaterialInstance(Slot))
				Material->SetScalarParameterValue(DissolveParameter, Amount);
	}
	if (Previous < 1.f && Amount >= 1.f) VORN_LOG(LogVorn, VeryVerbose, "Corpo: %s desfeito", GetName().c_str());
}

// The result says whether the blow was explosive, not whether the body was thrown: an explosive
// death returns true even where the throw is skipped or too short.
bool AVornUnitBase::ThrowCorpse()
{
	const bool bExplosive = DeathBlow.Type == EVornDamageType::Explosive || DeathBlow.Hint == EVornHitHint::Explosive;
	if (!bExplosive || !Renders(this)) return bExplosive;
	if (!DeathBlow.bValid || !bUsesSkeletalBody || bHiddenByFog || UnitKind == EVornUnitKind::BunkerGunner) return true;

	const FVector Location = GetActorLocation();
	FVector Direction = Horizontal(Location - DeathBlow.Origin);
	// A blast straight at the unit's position gives no direction, so the fall decides. That is why
	// PlayDeathPresentation sets FallDirection before it calls this.
	if (Direction.IsZero()) Direction = Horizontal(FallDirection);
	if (Direction.IsZero()) return true;

	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const float NearCenter = static_cast<float>(DeathBlow.NearCenter) / 255.f;
	// NearCenter arrives as a byte and becomes 0 to 1, which blends between the shortest and
	// longest throw. With limits of 100 and 300 and a NearCenter of 0.5 the base is 200, and the
	// random factor makes it 170 to 220.
	float Distance = (0.85f + FVornFXRand::FRand() * 0.25f) * (Settings->CorpseThrowMin + (Settings->CorpseThrowMax - Settings->CorpseThrowMin) * NearCenter);
	// A wall behind the victim stops the body short of it.
	const FVector Start = Location + FVector(0.0, 0.0, 10.0);
	FCollisionQueryParams Params("VornCorpseThrow", false, this);
	FHitResult Hit;
	// The trace reaches 50 past the landing point and the body stops 50 before the wall, so a hit
	// can shorten the throw but not lengthen it. A wall 120 away leaves 70.
	if (GetWorld()->LineTraceSingleByObjectType(Hit, Start, Start + Direction * (Distance + 50.0), FCollisionObjectQueryParams(ECC_WorldStatic), Params))
		Distance = std::max(Hit.Distance - 50.f, 0.f);
	if (Distance < 15.f) return true;

	CorpseThrowOffset = Direction * Distance;
	CorpseThrowStartTime = WorldNow(this);
	VORN_LOG(LogVorn, VeryVerbose, "Sangue: corpo de %s jogado %.0f pela explosao (perto do centro %.2f)", GetName().c_str(), Distance, NearCenter);
	return true;
}

void AVornUnitBase::CorpseThrowStep()
{
	if (!IsCorpseThrowRunning()) return;
	const float Seconds = UVornGameSettings::Get()->CorpseThrowSeconds;
	// A duration of zero or less jumps straight to the end instead of dividing by it.
	const float F = Seconds > 0.f ? std::clamp((WorldNow(this) - CorpseThrowStartTime) / Seconds, 0.f, 1.f) : 1.f;
	// Fast at first and slowing towards the end: at half the time the body has covered 75 % of the
	// distance.
	const double G = 1.0 - (1.0 - F) * (1.0 - F);
	// The body flies in an arc whose height follows the length of the throw.
	const double Arc = std::clamp(0.3 * CorpseThrowOffset.Size2D(), 15.0, 45.0) * 4.0 * F * (1.0 - F);
	CorpseMeshOffset = FVector(CorpseThrowOffset.X * G, CorpseThrowOffset.Y * G, Arc + CorpseThrowOffset.Z * G);
	// The clock is reset but CorpseMeshOffset stays, so the corpse remains where it landed.
	if (F >= 1.f) CorpseThrowStartTime = -1.f;
	UpdateMeshPlacement();
}

// ---------------------------------------------------------------------------------------------------
// Buildings
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::PlayStructureDestruction()
{
	// Set before the rendering test, so a dedicated server records the time as well.
	LocalDeathTime = WorldNow(this);
	if (!Renders(this)) return;
	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	const FVector Scale = GetActorScale3D();
	// The smaller horizontal scale is used, so a stretched building does not get effects sized by
	// its long side.
	const float Radius = (Capsule ? Capsule->GetUnscaledCapsuleRadius() : 40.f) *
		static_cast<float>(std::min(std::fabs(Scale.X), std::fabs(Scale.Y)));
	const FVector Location = GetActorLocation();
	// Seeded by the place, so every machine shows the same marks and the same sequence.
	const uint32 Seed = UVornTracerLibrary::MakeMarkSeed(Location, 0);

	// Small buildings still get a visible blast: a radius of 40 would give 120 and is raised to
	// 200.
	UVornImpactFX::SpawnExplosion(this, Location, std::clamp(3.f * Radius, 200.f, 800.f), true, EVornBlastMark::Bomb, static_cast<uint16>(Seed & 0xffffu),
		std::clamp(2.2f * Radius, 260.f, 420.f));
	UVornTracerLibrary::AddBlastMark(this, EVornBlastMark::Incendiary, Location, Radius, UVornTracerLibrary::MakeMarkSeed(Location, 1));
	VORN_LOG(LogVorn, VeryVerbose, "FX: %s destruida, explosoes em sequencia", GetName().c_str());

	// The draws below must keep their number and order, since each one moves the shared sequence
	// on and all machines have to arrive at the same points and delays.
	FRandomStream Sequence(static_cast<int32>(Seed));
	const float BlastRadius = std::clamp(1.8f * Radius, 150.f, 500.f);
	for (int32 Blast = 1; Blast <= 2; ++Blast)
	{
		FVector Point = Location;
		Point.X += Sequence.FRandRange(-0.6f * Radius, 0.6f * Radius);
		Point.Y += Sequence.FRandRange(-0.6f * Radius, 0.6f * Radius);
		Point.Z += Sequence.FRandRange(0.f, 80.f);
		// The first extra blast comes after 0.3 to 0.45 seconds and the second after 0.6 to 0.75,
		// so they cannot swap places.
		const float Delay = 0.3f * static_cast<float>(Blast) + Sequence.FRandRange(0.f, 0.15f);
		FTimerHandle Handle;
		// Point and BlastRadius are copied into the callback, which runs after this loop is over.
		// These blasts pass no mark, so the ground keeps the ones made above.
		GetWorld()->GetTimerManager().SetTimer(Handle, this,
			[this, Point, BlastRadius]() { UVornImpactFX::SpawnExplosion(this, Point, BlastRadius, false, EVornBlastMark::None, 0, 0.f); }, Delay, false);
	}
}
