// The looks that follow a unit's team, health and life state, and the body built from its visuals with
// its animation and gear. Nothing here changes gameplay state; a dedicated server skips the drawing parts.
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/PhysicsAsset.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/FX/VornOutlineSubsystem.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornHandIKInstance.h"
#include "Korvandrel/Units/VornSoldierLook.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

namespace
{
	using VornUnitHelpers::Renders;
	using VornUnitHelpers::WorldNow;

	// Turns the unit's Visuals into components and keeps them in step with its state.
	// BuildBodyFromVisuals loads the body, clips and rifle, then calls AssembleGearParts,
	// UpdateAnimState and SetupSupportHandIK in that order. Later changes of side come in through
	// ApplyTeamColors, deaths and revivals through RefreshLifeStateVisuals, while UpdateAnimState
	// and UpdateDamageFires advance by the time step they are given. Poses started here go through
	// PlayPoseAnimation, which knows whether the hand IK instance drives the body.
	const FName ColorParameter("Color");

	// The engine's basic cylinder is 100 units across and tall, centred on its component.
	constexpr double PlaceholderHalfSize = 50.0;
	// After its own shot a standing unit holds the aim pose this long.
	constexpr float AimHoldSeconds = 2.5f;

	// A burnt-out building keeps smoking this long after its destruction.
	constexpr float DeadFireSeconds = 12.f;
}

// Tints a placeholder or static model first, then the ring, then the skeletal body. The body takes
// one of two paths: a commander swaps its whole outfit, other units get uniform materials on body
// and gear.
void AVornUnitBase::ApplyTeamColors()
{
	if (!Renders(this) || !IsActorInitialized()) return;
	const FLinearColor Colour = VornTeamUtil::GetTeamColor(Team);
	if (UStaticMeshComponent* Placeholder = PlaceholderMesh.Get())
	{
		if (bUsesStaticModel)
		{
			VornUnitUtil::SetTeamSlotColor(Placeholder, Colour);
		}
		else
		{
			// The dynamic material is created once in slot 0 and kept, so later changes of side
			// only set its parameter.
			if (!PlaceholderMaterial) PlaceholderMaterial = Placeholder->CreateDynamicMaterialInstance(0);
			// Units other than commanders get a darker shade of the same team colour: a channel of
			// 0.8 becomes 0.52.
			const float Scale = IsCommander() ? 1.f : 0.65f;
			if (UMaterialInstanceDynamic* Material = PlaceholderMaterial.Get())
				Material->SetVectorParameterValue(ColorParameter, FLinearColor(Colour.R * Scale, Colour.G * Scale, Colour.B * Scale, Colour.A * Scale));
		}
	}
	UpdateSelectionRing();

	USkeletalMeshComponent* Body = GetMesh();
	if (!bUsesSkeletalBody || !Body) return;
	// AssembleGearParts records the side it dressed, so a repeated call for the same side does
	// nothing. The return skips the uniform materials, whose lists ApplyCommanderLook has emptied.
	if (bCommanderLookApplied)
	{
		// The outfit colours a commander; a change of side puts on the other one.
		if (!bOutfitApplied || OutfitTeam != OutfitSide()) AssembleGearParts();
		return;
	}
	// A different uniform index means different gear meshes, so the gear is rebuilt before the
	// materials go on; the loop below would otherwise paint parts about to be destroyed. While the
	// stored index is -2 there is no rebuild.
	if (AppliedUniformIndex != -2 && AppliedUniformIndex != GetUniformIndex()) AssembleGearParts();
	ApplyUniformMaterials(Body);
	for (const TObjectPtr<USkeletalMeshComponent>& Attachment : AttachmentMeshes) ApplyUniformMaterials(Attachment.Get());
}

// Serves both directions, death and revival, and reads only the current bIsDead. The dead path
// returns after its effects; the rest of the method undoes what a corpse left behind.
void AVornUnitBase::RefreshLifeStateVisuals()
{
	if (bIsDead) Badge = EVornUnitBadge::None;
	if (bUsesSkeletalBody)
	{
		if (bIsDead) StartDeathPresentation();
		else ResetCorpseState();
	}
	else if (UStaticMeshComponent* Placeholder = PlaceholderMesh.Get())
	{
		if (bUsesStaticModel)
		{
			// Without a destroyed mesh the living model stays and is flattened to a fifth of its
			// height below, so a Z scale of 1 becomes 0.2.
			UStaticMesh* Model = bIsDead && StaticModelDestroyedMesh ? StaticModelDestroyedMesh.Get() : StaticModelMesh.Get();
			if (Model) Placeholder->SetStaticMesh(Model);
			FVector Scale = Visuals.StaticModelScale;
			if (bIsDead && !StaticModelDestroyedMesh) Scale.Z *= 0.2;
			if (bIsDead && StaticModelDestroyedMesh && IsStructure() && !Visuals.bStaticModelDestroyedFinalSize)
			{
				// A ruin is sized by the building's footprint, never taller than 1.3 of it.
				const UCapsuleComponent* Capsule = GetCapsuleComponent();
				// A capsule radius of 130 is footprint 1. A radius of 260 gives 2, so the ruin is
				// scaled 2 by 2 by 1.3.
				const double Footprint = (Capsule ? Capsule->GetScaledCapsuleRadius() : 130.0) / 130.0;
				Scale = FVector(Footprint, Footprint, std::min(Footprint, 1.3));
			}
			Placeholder->SetRelativeScale3D(Scale);
		}
		else
		{
			// On the 100-unit cylinder this makes a living unit 80 wide and 180 tall, and a dead
			// one a disc 120 wide and 15 high, lowered by 80 toward the ground.
			Placeholder->SetRelativeScale3D(bIsDead ? FVector(1.2, 1.2, 0.15) : FVector(0.8, 0.8, 1.8));
			Placeholder->SetRelativeLocation(bIsDead ? FVector(0.0, 0.0, -80.0) : FVector::ZeroVector);
		}
	}
	// Death hides the ring without clearing bSelected, so a revived unit that is still selected
	// shows it again.
	if (SelectionRing) SelectionRing->SetVisibility(!bIsDead && bSelected);

	if (bIsDead)
	{
		// The sound waits for BeginPlay, so a unit set up as already dead makes none, and fog
		// silences it too. OnDeathFX runs in either case.
		if (HasActorBegunPlay() && !bHiddenByFog) UVornAudioLibrary::PlayDeath(this, GetActorLocation());
		OnDeathFX();
		return;
	}
	CorpseThrowStartTime = -1.f;
	// The offset is zeroed before the mesh is placed again, and a unit whose corpse was never
	// moved skips the placement.
	if (!CorpseMeshOffset.IsZero())
	{
		CorpseMeshOffset = FVector::ZeroVector;
		UpdateMeshPlacement();
	}
	bBloodDropAnchored = false;
	UpdateFogHidden();
	DeployGlow();
	OnReviveFX();
}

// Builds the whole style anew on each call, so nothing of an earlier selection or side lingers.
// Visibility is not decided here but in RefreshLifeStateVisuals.
void AVornUnitBase::UpdateSelectionRing()
{
	UStaticMeshComponent* Ring = SelectionRing.Get();
	UMaterialInstanceDynamic* Material = SelectionRingMaterial.Get();
	if (!Ring || !Material || !GetWorld()) return;
	// Coloured by who the unit is to the one looking: own, ally, other side, or unknown.
	const AVornPlayerState* Local = VornUnitUtil::GetLocalPlayerState(this);
	const EVornTeam LocalTeam = Local ? Local->GetTeam() : EVornTeam::None;
	FVornIndicatorStyle Style;
	// Ownership is tested before the team, because the player's own units are on the player's team
	// as well and would come out green. Without a local player state or a team on either side, the
	// yellow at the end applies.
	if (Local && GetOwningPlayerState() == Local) Style.Color = FLinearColor(0.25f, 0.6f, 1.f, 1.f);
	else if (LocalTeam != EVornTeam::None && Team == LocalTeam) Style.Color = FLinearColor(0.2f, 0.9f, 0.3f, 1.f);
	else if (LocalTeam != EVornTeam::None && Team != EVornTeam::None) Style.Color = FLinearColor(1.f, 0.25f, 0.2f, 1.f);
	else Style.Color = FLinearColor(1.f, 0.85f, 0.2f, 1.f);
	Style.RingWidth = 7.f;
	Style.Fill = 0.03f;
	Style.Glow = 0.4f;
	Style.GlowWidth = 16.f;
	Style.Intensity = 2.2f;
	Style.Pulse = 0.f;
	Style.Progress = 1.f;
	if (bSelectedByOwner)
	{
		// A selection the player can command pulses amber.
		Style.Color = FLinearColor(1.f, 0.7f, 0.15f, 1.f);
		Style.Pulse = 2.5f;
		Style.Glow = 0.55f;
	}
	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	const double HalfHeight = Capsule ? Capsule->GetUnscaledCapsuleHalfHeight() : 88.0;
	const FVector CapsuleScale = Capsule ? Capsule->GetComponentScale() : FVector(1.0, 1.0, 1.0);
	const double Radius = Capsule ? Capsule->GetUnscaledCapsuleRadius() : 34.0;
	// A radius of 34 at scale 1 gives 34 * 1.4 + 25 = 72.6, so the ring is 145.2 across. A radius
	// of 30 gives 67, which the floor raises to 70, so 140 is the smallest ring.
	const double Diameter = std::max(Radius * std::min(CapsuleScale.X, CapsuleScale.Y) * 1.4 + 25.0, 70.0) * 2.0;
	// The offset is relative, hence the unscaled half height: 88 gives -84, which is 4 units above
	// the capsule's bottom and keeps the ring off the ground surface.
	Ring->SetRelativeLocation(FVector(0.0, 0.0, 4.0 - HalfHeight));
	AVornGroundIndicators::ApplyIndicatorStyle(Ring, Material, FVector2D(Diameter, Diameter), Style);
	// The unit's own scale enters the ring only through the diameter.
	Ring->SetWorldScale3D(FVector(Diameter * 0.01, Diameter * 0.01, 1.0));
}

// Needs a body component and a mesh that loads; otherwise it returns with bUsesSkeletalBody
// untouched and the placeholder path stays in use. A dedicated server gets the mesh, placement and
// scale, then stops before animation, weapon and gear.
void AVornUnitBase::BuildBodyFromVisuals()
{
	USkeletalMeshComponent* Body = GetMesh();
	if (!Body || Visuals.BodyMesh.IsNull()) return;
	// Has to come before the first read of Visuals, since it overwrites the body, weapon, socket
	// and clip paths that the rest of this method loads.
	if (Renders(this)) ApplyCommanderLook();
	USkeletalMesh* Mesh = Visuals.BodyMesh.LoadSynchronous();
	if (!Mesh) return;
	Body->SetSkeletalMesh(Mesh);
	Body->SetRelativeLocationAndRotation(Visuals.MeshOffset, Visuals.MeshRotation);
	// Every machine draws the same build from the replicated seed.
	const float Scale = VornUnitUtil::GetSoldierBodyScale(Visuals, VisualSeed);
	Body->SetRelativeScale3D(FVector(Scale, Scale, Scale));
	bUsesSkeletalBody = true;
	if (!Renders(this)) return;

	if (UVornGameSettings::Get()->bAnimateOnlyWhenRendered)
		Body->VisibilityBasedAnimTickOption = EVisibilityBasedAnimTickOption::OnlyTickPoseWhenRendered;
	// A class may have chosen its animations already; the look fills what it left empty.
	const auto LoadInto = [](TObjectPtr<UAnimSequence>& Slot, const TSoftObjectPtr<UAnimSequence>& Path) {
		if (!Slot && !Path.IsNull()) Slot = Path.LoadSynchronous();
	};
	// A clip that fails to load leaves its slot null. UpdateAnimState allows for that by letting
	// walk and run stand in for each other, and idle for both.
	LoadInto(IdleAnimation, Visuals.IdleAnim);
	LoadInto(WalkAnimation, Visuals.WalkAnim);
	LoadInto(RunAnimation, Visuals.RunAnim);
	LoadInto(AimAnimation, Visuals.AimAnim);
	LoadInto(FireAnimation, Visuals.FireAnim);
	// All or nothing: a class that filled the list keeps it whole, and the front variants are then
	// not loaded either. The four slots are front, back, left and right, in that order.
	if (DeathAnimations.empty())
	{
		DeathAnimations.resize(4);
		LoadInto(DeathAnimations[0], Visuals.DeathFrontAnim);
		LoadInto(DeathAnimations[1], Visuals.DeathBackAnim);
		LoadInto(DeathAnimations[2], Visuals.DeathLeftAnim);
		LoadInto(DeathAnimations[3], Visuals.DeathRightAnim);
		for (const TSoftObjectPtr<UAnimSequence>& Variant : Visuals.DeathFrontVariants)
			DeathFrontVariants.push_back(Variant.IsNull() ? nullptr : Variant.LoadSynchronous());
	}
	// The check on WeaponMeshComponent keeps a second build from hanging another rifle on the
	// body.
	if (!WeaponMeshComponent && !Visuals.WeaponMesh.IsNull())
		if (UStaticMesh* WeaponMesh = Visuals.WeaponMesh.LoadSynchronous())
		{
			UStaticMeshComponent* Weapon = NewObject<UStaticMeshComponent>(this, nullptr, "WeaponMesh");
			Weapon->SetStaticMesh(WeaponMesh);
			Weapon->SetCollisionEnabled(ECollisionEnabled::NoCollision);
			Weapon->SetCanEverAffectNavigation(false);
			Weapon->SetReceivesDecals(false);
			Weapon->RegisterComponent();
			// A body without the look's socket holds the rifle in its right hand.
			WeaponAttachSocket = Body->DoesSocketExist(Visuals.WeaponSocket) ? Visuals.WeaponSocket : FName("hand_r");
			Weapon->AttachToComponent(Body, FAttachmentTransformRules::KeepRelativeTransform, WeaponAttachSocket);
			Weapon->SetRelativeTransform(Visuals.WeaponOffset);
			WeaponMeshComponent = Weapon;
			// The muzzle comes out in the rifle mesh's own space, without WeaponOffset or the
			// socket applied.
			SetMuzzleFromBounds(*WeaponMesh);
			ApplyCommanderWeaponMaterial();
		}
	// Gear follows the weapon because assembling it ends in ApplyOutlineStencil, which visits the
	// components that exist at that moment.
	AssembleGearParts();
	// None matches no state UpdateAnimState can choose, so the call below is sure to start a pose,
	// and its zero step takes the current speed unsmoothed.
	CurrentAnimState = EVornAnimState::None;
	UpdateAnimState(0.f);
	SetupSupportHandIK();
}

void AVornUnitBase::SetMuzzleFromBounds(const UStaticMesh& WeaponMesh)
{
	// The barrel is the longest side of the rifle's box (ties prefer X, then Y), the muzzle at its
	// farther end.
	const FVector Extent = WeaponMesh.BoxExtent;
	const FVector Centre = WeaponMesh.BoundsOrigin;
	int32 Axis = 0;
	if (Extent.Y > Extent.X) Axis = 1;
	if (Extent.Z > std::max(Extent.X, Extent.Y)) Axis = 2;
	const auto Component = [](const FVector& V, int32 Index) { return Index == 0 ? V.X : (Index == 1 ? V.Y : V.Z); };
	// With centre (20, 0, 0) and extent (40, 3, 8) the barrel lies along X, from -20 to 60. The
	// end farther from the mesh origin is 60, so the direction is +X and the muzzle (60, 0, 0).
	// The other two coordinates stay at the box centre, and equal distances go to the positive
	// end.
	const double Max = Component(Centre, Axis) + Component(Extent, Axis);
	const double Min = Component(Centre, Axis) - Component(Extent, Axis);
	const bool bPositive = std::fabs(Max) >= std::fabs(Min);
	FVector Direction = FVector::ZeroVector;
	FVector Muzzle = Centre;
	(Axis == 0 ? Direction.X : (Axis == 1 ? Direction.Y : Direction.Z)) = bPositive ? 1.0 : -1.0;
	(Axis == 0 ? Muzzle.X : (Axis == 1 ? Muzzle.Y : Muzzle.Z)) = bPositive ? Max : Min;
	MuzzleAxis = Direction;
	MuzzleOffset = Muzzle;
}

void AVornUnitBase::ApplyStaticModelMesh()
{
	UStaticMeshComponent* Placeholder = PlaceholderMesh.Get();
	if (!Placeholder || !StaticModelMesh) return;
	Placeholder->SetStaticMesh(StaticModelMesh.Get());
	Placeholder->SetRelativeScale3D(Visuals.StaticModelScale);
	UpdateMeshPlacement();
}

// Gives the box's centre as an offset from the actor's location, and its half size with the
// component's scale applied. Returns false, leaving both outputs unset, only when there is no
// placeholder component.
bool AVornUnitBase::GetPlaceholderBounds(FVector& OutRelativeOrigin, FVector& OutHalfExtent) const
{
	const UStaticMeshComponent* Placeholder = PlaceholderMesh.Get();
	if (!Placeholder) return false;
	const UStaticMesh* Mesh = Placeholder->GetStaticMesh();
	// A missing mesh or an empty box falls back to the basic cylinder's size; at the living scale
	// of 0.8, 0.8, 1.8 that gives half extents of 40, 40 and 90.
	const bool bKnown = Mesh && !Mesh->BoxExtent.IsNearlyZero();
	const FVector LocalOrigin = bKnown ? Mesh->BoundsOrigin : FVector::ZeroVector;
	const FVector LocalExtent = bKnown ? Mesh->BoxExtent : FVector(PlaceholderHalfSize, PlaceholderHalfSize, PlaceholderHalfSize);
	OutRelativeOrigin = Placeholder->GetComponentTransform().TransformPosition(LocalOrigin) - GetActorLocation();
	const FVector Scaled = LocalExtent * Placeholder->GetComponentScale();
	// A mirrored model has a negative scale, which would otherwise turn its half extents negative.
	OutHalfExtent = FVector(std::fabs(Scaled.X), std::fabs(Scaled.Y), std::fabs(Scaled.Z));
	return true;
}

namespace
{
	// A primitive may carry the outline when it has no materials or one that is not see-through.
}

void AVornUnitBase::ApplyOutlineStencil()
{
	const int32 Value = OutlineStencil;
	// bOutlineOn remembers the previous pass. A unit going from outlined to zero gets one more
	// pass to clear its components; one that stays at zero costs nothing.
	if (Value == 0 && !bOutlineOn) return;
	bOutlineOn = Value > 0;
	// Side outlines on the body and weapon only measure what the outfit's custom depth costs; the hover
	// outline always takes the whole unit.
	const bool bBodyOnly = Value != 0 && (Value & UVornOutlineSubsystem::HoverBit) == 0 && UVornOutlineSubsystem::IsTeamOutlineBodyOnly();
	const UPrimitiveComponent* Placeholder = PlaceholderMesh.Get();
	// The same tag that ApplyCommanderOutfit puts on shadow-casting parts. The two strings must
	// match, or a body-only outline loses those parts.
	static const FName ShadowTag("VornSombra");
	TArray<UPrimitiveComponent*> Primitives;
	GetComponents(Primitives);
	for (UPrimitiveComponent* Primitive : Primitives)
	{
		// The ring and the water ripple lie around the unit rather than on it, and a placeholder
		// gives way to the skeletal body, so none of them may shape the outline.
		bool bCarries = Value > 0 && Primitive != SelectionRing.Get() && Primitive != WaterRipple.Get()
			&& UVornOutlineSubsystem::HasOpaqueMaterial(Primitive) && !(Primitive == Placeholder && bUsesSkeletalBody);
		if (bCarries && bBodyOnly)
		{
			const bool bGear = std::any_of(AttachmentMeshes.begin(), AttachmentMeshes.end(),
				[Primitive](const TObjectPtr<USkeletalMeshComponent>& Gear) { return Gear.Get() == Primitive; });
			if (bGear) bCarries = bCommanderLookApplied && Primitive->ComponentHasTag(ShadowTag);
		}
		// Components that do not carry the outline are written too, which is what removes it from
		// those that had it before.
		Primitive->SetCustomDepthStencilValue(bCarries ? Value : 0);
		Primitive->SetRenderCustomDepth(bCarries);
	}
}

// Smoke begins below 0.6 health and thickens below 0.3, where flames join it: one fire point burns
// from 0.15 up, two below that, and all of them once the unit is dead.
void AVornUnitBase::UpdateDamageFires(float DeltaSeconds)
{
	if (!Renders(this)) return;
	const float Now = static_cast<float>(GetWorld()->GetTimeSeconds());
	const float Fraction = bIsDead ? 0.f : GetHealthFraction();
	if (!bIsDead && Fraction >= 0.6f) return;
	if (bIsDead && Now - LocalDeathTime > DeadFireSeconds) return;

	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	const float Radius = Capsule ? Capsule->GetScaledCapsuleRadius() : 40.f;
	// The points are picked once and kept as offsets from the actor, so smoke and flames stay with
	// the same spots on a moving unit.
	if (FirePoints.empty())
	{
		FVector Origin, HalfExtent;
		if (!GetPlaceholderBounds(Origin, HalfExtent)) return;
		const float HalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 90.f;
		for (int32 Index = 0; Index < 3; ++Index)
		{
			FVector Point;
			// Each point lies within 40 percent of the half extent from the centre: for a half
			// extent of 100, between -40 and 40.
			Point.X = Origin.X + (-0.4 + FVornFXRand::FRand() * 0.8) * HalfExtent.X;
			Point.Y = Origin.Y + (-0.4 + FVornFXRand::FRand() * 0.8) * HalfExtent.Y;
			// ImpactTopHeight counts from the capsule's bottom, so with a half height of 90 and a
			// top of 200 the point sits at -90 + 160 = 70. A dead unit, or one without that
			// height, uses the box instead.
			Point.Z = ImpactTopHeight > 0.f && !bIsDead ? -HalfHeight + 0.8 * ImpactTopHeight : Origin.Z + 0.8 * HalfExtent.Z;
			FirePoints.push_back(Point);
		}
	}

	const bool bHeavy = bIsDead || Fraction < 0.3f;
	const float Interval = bHeavy ? 0.3f : 0.55f;
	// The cap limits a long frame to two plumes: after a 5 second stall the light timer holds 1.1,
	// emits twice and ends at 0, instead of releasing nine at once.
	SmokeTimer = std::min(SmokeTimer + DeltaSeconds, Interval * 2.f);
	while (SmokeTimer >= Interval)
	{
		SmokeTimer -= Interval;
		const FVector& Point = FirePoints[static_cast<size_t>(FVornFXRand::RandRange(0, static_cast<int32>(FirePoints.size()) - 1))];
		UVornTracerLibrary::SpawnSmokePlume(this, GetActorLocation() + Point + FVector(0.0, 0.0, 30.0), (bHeavy ? 0.42f : 0.32f) * Radius,
			bHeavy ? 0.9f : 0.35f, bHeavy ? 3.2f : 2.4f);
	}
	if (!bHeavy) return;

	// Existing times survive the resize and new entries start at 0, so a point that has not burned
	// yet lights at once.
	FlameNextTimes.resize(FirePoints.size(), 0.f);
	const size_t Burning = bIsDead ? FirePoints.size() : std::min(FirePoints.size(), static_cast<size_t>(Fraction >= 0.15f ? 1 : 2));
	const float FlameSize = std::clamp(0.3f * Radius, 14.f, 60.f);
	for (size_t Index = 0; Index < Burning; ++Index)
	{
		if (FlameNextTimes[Index] > Now) continue;
		const float Duration = UVornTracerLibrary::SpawnFlame(this, GetActorLocation() + FirePoints[Index], FlameSize);
		// The next flame is timed from the planned end of the last, so late frames do not add up.
		// Planned 10.0, now 10.1 and a duration of 2 give 12.0. A point starting from 0 would land
		// in the past and is timed from now instead.
		const float Chained = FlameNextTimes[Index] + Duration;
		FlameNextTimes[Index] = Chained >= Now ? Chained : Now + Duration;
	}
}

void AVornUnitBase::PlayDeployFXNow()
{
	// The life start is set to the present only while DeployGlow runs, then put back, so the
	// unit's real life start is not lost to a replayed effect.
	const float Saved = LifeStartServerTime;
	LifeStartServerTime = static_cast<float>(GetServerTimeSeconds());
	DeployGlow();
	LifeStartServerTime = Saved;
}

// ---------------------------------------------------------------------------------------------------
// Body animation and gear
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::UpdateAnimState(float DeltaSeconds)
{
	USkeletalMeshComponent* Body = GetMesh();
	if (!Renders(this) || !bUsesSkeletalBody || !Body || !Body->GetSkeletalMeshAsset() || bIsDead || bRagdoll) return;
	// A forced clip overrides the state choice. It is restarted only if another clip took its
	// place or it stopped, so it does not jump to its first frame on each update.
	if (UAnimSequence* Forced = DebugForcedAnimation.Get())
	{
		if (Body->GetAnimation() != Forced || !Body->IsPlaying()) PlayPoseAnimation(Forced, true);
		return;
	}

	const float Speed = static_cast<float>(CachedVelocity.Size2D());
	const float Difference = Speed - SmoothedSpeed;
	// A zero step takes the speed as it is. Otherwise the gap closes by five times the step: after
	// 0.1 seconds a jump from 0 to 400 reads 200, and steps of 0.2 or more close it whole.
	if (DeltaSeconds <= 0.f) SmoothedSpeed = Speed;
	else if (Difference * Difference >= 1e-8f) SmoothedSpeed += Difference * std::min(1.f, 5.f * DeltaSeconds);
	const float Smoothed = SmoothedSpeed;

	// Gaits play at rate 1 at their reference speeds, scaled with the body; switching back needs a margin.
	const float BodyScale = std::max(static_cast<float>(Body->GetComponentScale().Z), 0.1f);
	const float WalkSpeed = std::max(Visuals.WalkAnimSpeed, 1.f) * BodyScale;
	const float RunSpeed = std::max(Visuals.RunAnimSpeed, 1.f) * BodyScale;
	// With a walk speed of 304 at body scale 1, running starts above 380 and lasts until the
	// smoothed speed falls to 212.8. Walking starts above 45 and holds down to 25. The gaps stop a
	// unit near a limit from flickering between clips.
	const float RunFactor = CurrentAnimState == EVornAnimState::Run ? 0.7f : 1.25f;
	const float WalkFloor = CurrentAnimState == EVornAnimState::Run || CurrentAnimState == EVornAnimState::Walk ? 25.f : 45.f;

	EVornAnimState Next = EVornAnimState::Idle;
	if (Smoothed > RunFactor * WalkSpeed)
		Next = RunAnimation ? EVornAnimState::Run : WalkAnimation ? EVornAnimState::Walk : EVornAnimState::Idle;
	else if (Smoothed > WalkFloor)
		Next = WalkAnimation ? EVornAnimState::Walk : RunAnimation ? EVornAnimState::Run : EVornAnimState::Idle;
	else if (FireAnimation && CurrentAnimState == EVornAnimState::Fire && WorldNow(this) < FirePoseEndTime)
		return;
	else if (AimAnimation && (WorldNow(this) - LastOwnShotTime < AimHoldSeconds || (HasAuthority() && IsInAttackWindup())))
		Next = EVornAnimState::Aim;

	// The limits keep legs from crawling or racing when speed and clip disagree; a walk at half
	// its reference speed plays at 0.5.
	float Rate = 1.f;
	if (Next == EVornAnimState::Run) Rate = std::clamp(Smoothed / RunSpeed, 0.4f, 1.3f);
	else if (Next == EVornAnimState::Walk) Rate = std::clamp(Smoothed / WalkSpeed, 0.35f, 1.4f);
	const bool bGait = Next == EVornAnimState::Walk || Next == EVornAnimState::Run;
	// Walking backward plays the gait in reverse. The limit of -0.3 is about 107 degrees off the
	// facing, so plain sidesteps still play forward, and at 30 or slower the direction is not
	// considered.
	if (bGait && Speed > 30.f && (GetActorForwardVector() | FVector(CachedVelocity.X, CachedVelocity.Y, 0.0).GetSafeNormal()) < -0.3) Rate = -Rate;

	// An unchanged state must not start its clip again, or the pose would freeze on the first
	// frames; only the rate follows the speed.
	if (Next == CurrentAnimState)
	{
		if (bGait) Body->SetPlayRate(Rate);
		return;
	}
	const bool bGaitSwitch = bGait && (CurrentAnimState == EVornAnimState::Walk || CurrentAnimState == EVornAnimState::Run);
	const UAnimSequence* Previous = Body->GetAnimation();
	// Read before PlayPoseAnimation replaces the clip. A walk of 1.0 seconds at 0.25 has phase
	// 0.25, so a run of 0.8 seconds begins at 0.2.
	const float Phase = bGaitSwitch && Previous ? Body->GetPosition() / std::max(Previous->GetPlayLength(), 0.0001f) : 0.f;
	CurrentAnimState = Next;
	UAnimSequence* Animation = Next == EVornAnimState::Walk ? WalkAnimation.Get()
		: Next == EVornAnimState::Run ? RunAnimation.Get()
		: Next == EVornAnimState::Aim ? AimAnimation.Get() : IdleAnimation.Get();
	if (Animation)
	{
		// PlayPoseAnimation starts at rate 1, so the gait's rate has to be set after it.
		PlayPoseAnimation(Animation, true);
		Body->SetPlayRate(Rate);
		// A walk turning into a run keeps its stride.
		if (bGaitSwitch) Body->SetPosition(Phase * Animation->GetPlayLength(), false);
	}
	VORN_LOG(LogVorn, VeryVerbose, "Passos: %s estado=%d vel=%.0f ritmo=%.2f", GetName().c_str(), static_cast<int32>(Next), Smoothed, Rate);
}

// Starts the fire pose on a standing body. UpdateAnimState then leaves it alone until
// FirePoseEndTime, unless the unit begins to walk.
void AVornUnitBase::PlayFireAnimation()
{
	// Recorded ahead of the checks, so a shot without a fire pose still counts for the aim hold
	// once the unit stands.
	LastOwnShotTime = WorldNow(this);
	USkeletalMeshComponent* Body = GetMesh();
	if (!Renders(this) || !bUsesSkeletalBody || !Body || !Body->GetSkeletalMeshAsset() || bIsDead || bRagdoll) return;
	UAnimSequence* Fire = FireAnimation.Get();
	if (!Fire || DebugForcedAnimation) return;
	// Moving units shoot without the fire pose.
	const double SpeedSquared = CachedVelocity.X * CachedVelocity.X + CachedVelocity.Y * CachedVelocity.Y;
	// 225 is 15 squared, which spares the root for units that are moving.
	if (SpeedSquared > 225.0) return;
	CurrentAnimState = EVornAnimState::Fire;
	// A unit that has just stopped may still carry a high smoothed speed. Without this cut the
	// next update would see it as walking and break off the fire pose.
	SmoothedSpeed = std::min(SmoothedSpeed, static_cast<float>(std::sqrt(SpeedSquared)));
	PlayPoseAnimation(Fire, false);
	FirePoseEndTime = WorldNow(this) + Fire->GetPlayLength();
}

void AVornUnitBase::PlayPoseAnimation(UAnimSequence* Animation, bool bLooping)
{
	USkeletalMeshComponent* Body = GetMesh();
	if (!Body || !Animation) return;
	// While the support hand holds the rifle, the pose plays through its instance, which also learns
	// whether the new pose holds the rifle at all.
	if (UVornHandIKInstance* HandIK = SupportHandIK.Get(); HandIK && Body->GetAnimInstance() == HandIK)
	{
		HandIK->SetAnimationAsset(Animation, bLooping, 1.f);
		HandIK->PoseWeight = IsRiflePose(Animation) ? 1.f : 0.f;
		return;
	}
	// Another instance now drives the body, so the remembered one is dropped. From here on clips
	// play directly until SetupSupportHandIK runs again.
	SupportHandIK = nullptr;
	Body->PlayAnimation(Animation, bLooping);
	Body->SetPlayRate(1.f);
}
bool AVornUnitBase::IsRiflePose(const UAnimSequence* Animation) const
{
	if (!Animation) return false;
	const auto Listed = [Animation](const TArray<TObjectPtr<UAnimSequence>>& List) {
		return std::any_of(List.begin(), List.end(), [Animation](const TObjectPtr<UAnimSequence>& Entry) { return Entry.Get() == Animation; });
	};
	// Death clips are refused before their names are looked at, so the support hand lets go even
	// if one carries a rifle prefix.
	if (Listed(DeathAnimations) || Listed(DeathFrontVariants)) return false;
	const FString Name = Animation->GetName();
	const auto Starts = [&Name](std::string_view Prefix) {
		return Name.size() >= Prefix.size() && StringUtil::EqualsIgnoreCase(std::string_view(Name).substr(0, Prefix.size()), Prefix);
	};
	// Only the prefix counts, in any case: MM_Rifle_Idle holds the rifle, MM_Walk_Fwd does not.
	return Starts("MM_Rifle_") || Starts("MM_Pose_");
}

void AVornUnitBase::SetDebugForcedAnimation(UAnimSequence* Animation)
{
	DebugForcedAnimation = Animation;
	// Clearing the state makes UpdateAnimState start a fresh pose at once when the forced clip is
	// taken away.
	CurrentAnimState = EVornAnimState::None;
	if (Animation) PlayPoseAnimation(Animation, true);
	else UpdateAnimState(0.f);
}

FString AVornUnitBase::GetAimAnimPath() const
{
	return Visuals.AimAnim.IsNull() ? FString() : Visuals.AimAnim.ToString();
}

void AVornUnitBase::SetSupportHandWeight(float Weight)
{
	// Lasts until the next pose starts, since PlayPoseAnimation sets the weight again from the
	// clip.
	if (UVornHandIKInstance* HandIK = SupportHandIK.Get()) HandIK->PoseWeight = Weight;
}

void AVornUnitBase::SetSupportHandGripOverride(const FVector& Offset, float Weight, float AngleDegrees)
{
	UVornHandIKInstance* HandIK = SupportHandIK.Get();
	if (!HandIK) return;
	const FTransform& Grip = Visuals.CommanderLook.SupportHandGrip;
	const FQuat Turn(FVector(0.0, 1.0, 0.0), FMath::DegreesToRadians(AngleDegrees));
	// Starts from the grip in Visuals on each call, so repeated overrides replace one another
	// instead of adding up. The turn is about the grip's own Y axis and does not swing the offset.
	HandIK->SupportHandGrip = FTransform(Grip.GetRotation() * Turn, Grip.GetLocation() + Offset);
	HandIK->IKAlpha = Weight;
}

// Only a commander with a rifle gets the hand IK, and both the look and the game settings must
// allow it. A later call finds the instance in place and just refreshes its values.
void AVornUnitBase::SetupSupportHandIK()
{
	USkeletalMeshComponent* Body = GetMesh();
	if (!bCommanderLookApplied || !Visuals.CommanderLook.bSupportHandIK || !WeaponMeshComponent || !Body || !Body->GetSkeletalMeshAsset()
		|| !UVornGameSettings::Get()->bSupportHandIK)
		return;
	UVornHandIKInstance* HandIK = Cast<UVornHandIKInstance>(Body->GetAnimInstance());
	if (!HandIK)
	{
		Body->SetAnimationMode(EAnimationMode::AnimationCustomMode);
		// If the mode did not take, SupportHandIK stays as it was and the body keeps its usual
		// playback.
		if (Body->GetAnimationMode() != EAnimationMode::AnimationCustomMode) return;
		HandIK = NewObject<UVornHandIKInstance>(Body);
		Body->SetAnimInstance(HandIK);
		HandIK->InitializeAnimation();
		const FVector Grip = Visuals.CommanderLook.SupportHandGrip.GetLocation();
		VORN_LOG(LogVorn, VeryVerbose, "Mao de apoio: %s, pega no fuzil %s", GetName().c_str(), Grip.ToString().c_str());
	}
	SupportHandIK = HandIK;
	HandIK->WeaponOffset = Visuals.WeaponOffset;
	HandIK->SupportHandGrip = Visuals.CommanderLook.SupportHandGrip;
	HandIK->SupportHandCurl = Visuals.CommanderLook.SupportHandCurl;
	// A dead unit or one without its rifle has nothing to reach for, so the hand follows the clip
	// alone.
	HandIK->IKAlpha = bIsDead || bWeaponDropped ? 0.f : 1.f;
	HandIK->PoseWeight = IsRiflePose(HandIK->GetAnimationAsset()) ? 1.f : 0.f;
}

float AVornUnitBase::GetSupportHandGripDistance() const
{
	const USkeletalMeshComponent* Body = GetMesh();
	if (!SupportHandIK || !Body) return -1.f;
	const FTransform& Grip = SupportHandIK->SupportHandGrip;
	// Applied from left to right: grip to rifle, rifle to right hand, right hand to world. The
	// result is where the left hand ought to be, and the distance is how far it misses; -1 means
	// there is no IK to measure.
	const FTransform Target = Grip * SupportHandIK->WeaponOffset * Body->GetSocketTransform(FName("hand_r"));
	return static_cast<float>(FVector::Dist(Target.GetLocation(), Body->GetSocketTransform(FName("hand_l")).GetLocation()));
}

EVornTeam AVornUnitBase::OutfitSide() const
{
	// There are only two outfits, so a unit without a side wears the western one.
	return Team == EVornTeam::East ? EVornTeam::East : EVornTeam::West;
}

// The caller must have a body, since the gear attaches to it. Each part goes into
// AttachmentMeshes, which is how AssembleGearParts later destroys it and how uniforms and outlines
// find it.
USkeletalMeshComponent* AVornUnitBase::AddGearComponent(USkeletalMesh* Mesh, bool bCastShadow)
{
	USkeletalMeshComponent* Body = GetMesh();
	USkeletalMeshComponent* Gear = NewObject<USkeletalMeshComponent>(this);
	Gear->SetSkeletalMesh(Mesh);
	Gear->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Gear->SetCanEverAffectNavigation(false);
	Gear->SetReceivesDecals(false);
	Gear->SetCastShadow(bCastShadow);
	if (UVornGameSettings::Get()->bAnimateOnlyWhenRendered)
		Gear->VisibilityBasedAnimTickOption = EVisibilityBasedAnimTickOption::OnlyTickPoseWhenRendered;
	Gear->RegisterComponent();
	Gear->AttachToComponent(Body, FAttachmentTransformRules::KeepRelativeTransform);
	// Only the body evaluates animation; the gear copies its pose.
	Gear->SetLeaderPoseComponent(Body);
	AttachmentMeshes.push_back(Gear);
	return Gear;
}

void AVornUnitBase::AssembleGearParts()
{
	// The old parts go first, so calling this again replaces the gear instead of doubling it.
	for (const TObjectPtr<USkeletalMeshComponent>& Gear : AttachmentMeshes)
		if (USkeletalMeshComponent* Component = Gear.Get()) Component->DestroyComponent();
	AttachmentMeshes.clear();
	if (!Renders(this) || !GetMesh()) return;
	if (bCommanderLookApplied)
	{
		ApplyCommanderOutfit();
		return;
	}
	// Stored for ApplyTeamColors, which compares it to tell whether a change of side needs other
	// parts.
	AppliedUniformIndex = GetUniformIndex();
	for (const FSoftObjectPath& Path : VornUnitUtil::GetSoldierGearPaths(Visuals, VisualSeed, AppliedUniformIndex))
		if (USkeletalMesh* Mesh = TSoftObjectPtr<USkeletalMesh>(Path).LoadSynchronous()) AddGearComponent(Mesh, false);
	if (AppliedUniformIndex >= 0)
		VORN_LOG(LogVorn, VeryVerbose, "Uniforme: %s %s, %d pecas", GetName().c_str(), VornUnitUtil::GetUniformPartList(AppliedUniformIndex).Name,
			static_cast<int32>(AttachmentMeshes.size()));
	// Freshly made parts carry no outline, so a unit that is outlined at this moment needs it
	// applied again.
	ApplyOutlineStencil();
}

// Rewrites Visuals in place, once per unit; bCommanderLookApplied then steers gear, colours and
// hand IK onto the commander's paths.
void AVornUnitBase::ApplyCommanderLook()
{
	FVornCommanderLook& Look = Visuals.CommanderLook;
	if (bCommanderLookApplied || Look.BodyMesh.IsNull() || !UVornGameSettings::Get()->bMilitaryCommanders) return;
	// The body is loaded before anything is changed, so when it is missing the unit keeps its
	// ordinary look whole rather than half replaced.
	if (!Look.BodyMesh.LoadSynchronous())
	{
		VORN_LOG(LogVorn, Warning, "%s: modelo do pack militar nao encontrado (%s), Comandante continua com o US Soldier", GetName().c_str(),
			Look.BodyMesh.ToString().c_str());
		return;
	}
	bCommanderLookApplied = true;
	Visuals.BodyMesh = Look.BodyMesh;
	Visuals.WeaponMesh = Look.WeaponMesh;
	Visuals.WeaponSocket = Look.WeaponSocket;
	Visuals.WeaponOffset = Look.WeaponOffset;

	const auto Anim = [&Look](const char* Name) {
		return TSoftObjectPtr<UAnimSequence>(FSoftObjectPath(Printf("%s/%s.%s", Look.AnimFolder.c_str(), Name, Name)));
	};
	// The rifle idle stands for the whole rifle set. Without it the unarmed clips are used, and
	// the reference speeds already in Visuals stay.
	if (Anim("MM_Rifle_Idle").LoadSynchronous())
	{
		Visuals.IdleAnim = Anim("MM_Rifle_Idle");
		Visuals.WalkAnim = Anim("MM_Rifle_Walk_Fwd");
		Visuals.RunAnim = Anim("MM_Rifle_Jog_Fwd");
		Visuals.WalkAnimSpeed = 304.f;
		Visuals.RunAnimSpeed = 623.f;
	}
	else
	{
		Visuals.IdleAnim = Anim("MM_Idle");
		Visuals.WalkAnim = Anim("MM_Walk_Fwd");
		Visuals.RunAnim = Anim("MM_Run_Fwd");
	}
	Visuals.AimAnim = Anim("MM_Rifle_Aim");
	Visuals.FireAnim = Anim("MM_Rifle_Fire");
	// Each death slot takes the clip that falls the opposite way: front falls back, left falls
	// right.
	Visuals.DeathFrontAnim = Anim("MM_Fall_Back");
	Visuals.DeathBackAnim = Anim("MM_Fall_Front");
	Visuals.DeathLeftAnim = Anim("MM_Fall_Right");
	Visuals.DeathRightAnim = Anim("MM_Fall_Left");
	Visuals.DeathFrontVariants = {Anim("MM_Fall_Back2"), Anim("MM_Fall_Back3")};
	Visuals.bDeathAnimLying = true;
	// The outfit is fixed, so everything that varies a soldier is switched off; leftover random
	// parts or uniform materials would otherwise mix with it.
	Visuals.ScaleVariance = 0.f;
	Visuals.bRandomLook = false;
	Visuals.bTeamUniform = false;
	Visuals.Attachments.clear();
	Visuals.RandomParts.clear();
	Visuals.UniformMaterials.clear();
	Visuals.AccentMaterials.clear();
}

void AVornUnitBase::ApplyCommanderWeaponMaterial()
{
	UStaticMeshComponent* Weapon = WeaponMeshComponent.Get();
	// Called both when the rifle is made and when the outfit goes on, so either may come first. A
	// side without a material of its own leaves the rifle's current one.
	if (!bCommanderLookApplied || !Weapon) return;
	const FVornOutfit& Outfit = OutfitSide() == EVornTeam::East ? Visuals.CommanderLook.East : Visuals.CommanderLook.West;
	if (UMaterialInterface* Material = Outfit.WeaponMaterial.LoadSynchronous()) Weapon->SetMaterial(0, Material);
}

void AVornUnitBase::ApplyCommanderOutfit()
{
	USkeletalMeshComponent* Body = GetMesh();
	bOutfitApplied = true;
	OutfitTeam = OutfitSide();
	const FVornOutfit& Outfit = OutfitTeam == EVornTeam::East ? Visuals.CommanderLook.East : Visuals.CommanderLook.West;
	// A change of side swaps the mesh only if it differs, which spares the body a needless reset.
	if (USkeletalMesh* Mesh = Outfit.BodyMesh.LoadSynchronous(); Mesh && Mesh != Body->GetSkeletalMeshAsset()) Body->SetSkeletalMesh(Mesh);
	if (UPhysicsAsset* Physics = Visuals.CommanderLook.BoundsPhysicsAsset.LoadSynchronous()) Body->SetPhysicsAsset(Physics);
	for (size_t Index = 0; Index < Outfit.Parts.size(); ++Index)
	{
		const FVornOutfitPart& Part = Outfit.Parts[Index];
		USkeletalMesh* Mesh = Part.Mesh.LoadSynchronous();
		// A part that fails to load is skipped along with its materials, and the rest of the
		// outfit still goes on.
		if (!Mesh) continue;
		// The first part is the head, the body's own mesh; the others follow it.
		USkeletalMeshComponent* Target = Body;
		if (Index > 0)
		{
			Target = AddGearComponent(Mesh, Part.bCastShadow);
			if (Part.bCastShadow) Target->ComponentTags.push_back(FName("VornSombra"));
			Target->bUseBoundsFromLeaderPoseComponent = true;
		}
		// The body outlives a change of side, so overrides from the other outfit are removed
		// first; a slot the new one does not name would otherwise keep the old colours.
		Target->EmptyOverrideMaterials();
		for (const FVornOutfitMaterial& Slot : Part.Materials)
			if (UMaterialInterface* Material = Slot.Material.LoadSynchronous()) Target->SetMaterialByName(Slot.Slot, Material);
	}
	ApplyCommanderWeaponMaterial();
	VORN_LOG(LogVorn, VeryVerbose, "Roupa: %s time %s, %d pecas", GetName().c_str(), VornTeamUtil::GetTeamDisplayName(OutfitTeam).c_str(),
		static_cast<int32>(AttachmentMeshes.size()));
	ApplyOutlineStencil();
}
