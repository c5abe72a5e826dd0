// The command post: its shield stage from the standing base bunkers, the dome's look, the gun's warm-up
// against commanders, and the radar and gun poses.
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Engine/World/World.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornStructureQueries.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornAncient)

VORN_BEGIN_PROPERTIES(AVornAncient)
	VORN_PROPERTY(RadarPivot);
	// The heights of both pivots are counted from the ground, while MuzzleLocal is a point in the
	// gun mesh's own space.
	VORN_PROPERTY(GunPivot);
	VORN_PROPERTY(MuzzleLocal);
	VORN_PROPERTY(RadarSpinRate);
	VORN_PROPERTY(GunTurnRate);
	VORN_PROPERTY(RecoilDistance);
	VORN_PROPERTY(ShieldStage);
VORN_END_PROPERTIES()

namespace
{
	using VornUnitHelpers::Renders;
	using VornUnitHelpers::WorldNow;

	constexpr double Pi = 3.14159265358979323846;
	// The bunker count is polled four times a second, so the shield can follow the loss of a
	// bunker with up to about a quarter of a second's delay.
	constexpr float ShieldCheckSeconds = 0.25f;
	const FSoftObjectPath SpherePath("/Engine/BasicShapes/Sphere.Sphere");
	const FSoftObjectPath LightningPath("/Game/FX/Niagara/Lightning/NS_AuraFX_Lightning.NS_AuraFX_Lightning");

	// The radar, gun and dome are for looks alone: they block nothing, raise no overlaps and leave
	// the navigation mesh untouched.
	void SetupPart(UStaticMeshComponent* Mesh)
	{
		Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Mesh->SetGenerateOverlapEvents(false);
		Mesh->SetCanEverAffectNavigation(false);
		Mesh->SetReceivesDecals(false);
	}

	// Yaw 0 points along +X and 90 along +Y; the result is flat and has length one.
	FVector YawDirection(double YawDegrees)
	{
		const double Radians = YawDegrees * Pi / 180.0;
		return FVector(std::cos(Radians), std::sin(Radians), 0.0);
	}
}

AVornAncient::AVornAncient()
{
	DisplayName = "Posto de Comando";
	UnitKind = EVornUnitKind::Ancient;
	Tier = 4;
	// Clients receive the shield stage however far their view is from the post.
	bAlwaysRelevant = true;
	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(220.f, 260.f);

	Stats.MaxHealth = 4500.f;
	Stats.Armor = 13.f;
	Stats.AttackDamage = 60.f;
	Stats.AttackDamageVariance = 6.f;
	Stats.AttackRange = 750.f;
	Stats.AcquisitionRange = 750.f;
	Stats.BaseAttackTime = 0.5f;
	Stats.AttackPoint = 0.1f;
	Stats.AttackBackswing = 0.1f;
	Stats.Weapon = EVornWeapon::BunkerMG;
	Stats.GoldBounty = 0;

	PlaceholderMesh->SetRelativeScale3D(FVector(4.2, 4.2, 5.2));
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_CommandPost"));
	Visuals.StaticModelDestroyed = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_CommandPost_Destroyed"));
	Visuals.bStaticModelDestroyedFinalSize = true;
	// The capsule's bottom is 260 below the actor's centre, so the ring lies 2 units above the
	// ground.
	SelectionRing->SetRelativeLocation(FVector(0.0, 0.0, -258.0));
	SelectionRing->SetRelativeScale3D(FVector(5.0, 5.0, 0.02));
	VornUnitUtil::SetupStaticProp(FootprintBlocker.Get(), FVector::ZeroVector, FVector::ZeroVector, false);

	RadarMesh = CreateDefaultSubobject<UStaticMeshComponent>("Radar");
	GunMesh = CreateDefaultSubobject<UStaticMeshComponent>("Gun");
	ShieldMesh = CreateDefaultSubobject<UStaticMeshComponent>("Shield");
	for (UStaticMeshComponent* Part : {RadarMesh.Get(), GunMesh.Get(), ShieldMesh.Get()})
	{
		Part->SetupAttachment(Capsule);
		SetupPart(Part);
	}
	// If the sphere does not load, the dome has no mesh, and BeginPlay then makes no material for
	// it.
	if (UStaticMesh* Sphere = Cast<UStaticMesh>(FSoftObjectLoader::Load(SpherePath, UStaticMesh::StaticClass()))) ShieldMesh->SetStaticMesh(Sphere);
	ShieldMesh->SetCastShadow(false);
	// Hidden from the start; UpdateShieldVisual is what shows it, once the material exists and the
	// stage is above zero.
	ShieldMesh->SetVisibility(false);
}

void AVornAncient::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// The notify runs only when the value really changes and hands over the previous stage, which
	// UpdateShieldVisual needs to tell a loss from a gain.
	DOREPLIFETIME_WITH_NOTIFY(AVornAncient, ShieldStage, COND_None, REPNOTIFY_OnChanged, OnRep_ShieldStage);
}

float AVornAncient::GetGroundZ() const
{
	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	// The actor's location is the capsule's centre, so half the height, with the component's scale
	// applied, leads down to the ground.
	const double Half = Capsule ? Capsule->GetUnscaledCapsuleHalfHeight() * Capsule->GetComponentScale().Z : 0.0;
	return static_cast<float>(GetActorLocation().Z - Half);
}

// ---------------------------------------------------------------------------------------------------
// Begin play and tick
// ---------------------------------------------------------------------------------------------------

void AVornAncient::BeginPlay()
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const bool bDraws = Renders(this);
	if (bDraws)
	{
		// Parts are placed relative to the capsule's centre, so the half height turns a
		// ground-based pivot into a relative one: with 260, a pivot Z of 400 becomes 140.
		const float H = GetCapsuleHalfHeight();
		if (UStaticMesh* Radar = VornUnitUtil::LoadPropMesh("SM_CommandPost_Radar"))
		{
			RadarMesh->SetStaticMesh(Radar);
			RadarMesh->SetRelativeLocation(FVector(RadarPivot.X, RadarPivot.Y, RadarPivot.Z - H));
		}
		if (UStaticMesh* Gun = VornUnitUtil::LoadPropMesh("SM_CommandPost_Gun"))
		{
			GunMesh->SetStaticMesh(Gun);
			GunMesh->SetRelativeLocation(FVector(GunPivot.X, GunPivot.Y, GunPivot.Z - H));
		}
		// A random start angle keeps several posts from turning their radars in step.
		RadarYaw = FVornFXRand::FRandRange(0.f, 360.f);

		const FSoftObjectPath MaterialPath = Settings->CommandPostShieldMaterial;
		UMaterialInterface* Material = Cast<UMaterialInterface>(FSoftObjectLoader::Load(MaterialPath, UMaterialInterface::StaticClass()));
		if (Material && ShieldMesh->GetStaticMesh())
		{
			const float R = Settings->CommandPostShieldRadius;
			const float DomeH = Settings->CommandPostShieldHeight;
			ShieldMaterial = ShieldMesh->CreateDynamicMaterialInstance(0, Material);
			if (UMaterialInstanceDynamic* Dome = ShieldMaterial.Get())
			{
				Dome->SetScalarParameterValue("Radius", R);
				Dome->SetScalarParameterValue("Height", DomeH);
				Dome->SetScalarParameterValue("Intensity", Settings->CommandPostShieldIntensity);
				Dome->SetScalarParameterValue("Opacity", Settings->CommandPostShieldOpacity);
			}
			ShieldMesh->SetRelativeLocation(FVector(0.0, 0.0, -H));
			// The engine's basic sphere has a radius of 50, so a scale of 0.02 per unit gives the
			// wanted size: a radius of 600 needs scale 12. Its centre sits on the ground, which
			// leaves the upper half showing as a dome.
			ShieldMesh->SetRelativeScale3D(FVector(0.02 * R, 0.02 * R, 0.02 * DomeH));
			// OnRep_ShieldStage does nothing to the dome until this is set, since there is no
			// material to work on before.
			bShieldReady = ShieldMaterial != nullptr;
		}
		else if (Settings->bCommandPostShield)
		{
			VORN_LOG(LogVorn, Warning, "Posto: sem o material do escudo (%s): rode o build_fx.py; o escudo vale, mas nao aparece",
				MaterialPath.ToString().c_str());
		}
	}

	Super::BeginPlay();

	if (bDraws)
	{
		// Catches up with a stage that arrived before the dome was ready. It is shown without
		// animation, because nothing broke in front of the player.
		UpdateShieldVisual(0, false);
		VORN_LOG(LogVorn, Verbose, "Posto: %s no cliente, escudo %d, domo %s", GetName().c_str(), static_cast<int32>(ShieldStage),
			ShieldMesh->GetVisibleFlag() ? "visivel" : "escondido");
	}
}

void AVornAncient::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Runs before the check for death below, so the authority also takes the stage of a dead post
	// down to zero.
	if (HasAuthority()) RefreshShieldStage();
	if (!Renders(this)) return;
	// Also placed before that check: a dome that is bursting must finish and hide itself although
	// the post is dead.
	TickShieldBreak();
	if (bIsDead) return;
	if (RadarMesh->GetStaticMesh())
	{
		// Wrapping at 360 keeps the angle small, so a float does not lose precision in a long
		// match.
		RadarYaw = std::fmod(RadarYaw + DeltaSeconds * RadarSpinRate, 360.f);
		RadarMesh->SetRelativeRotation(FRotator(0.0, RadarYaw, 0.0));
	}
	if (GunMesh->GetStaticMesh()) UpdateGunPose(DeltaSeconds);
}

// ---------------------------------------------------------------------------------------------------
// Shield
// ---------------------------------------------------------------------------------------------------

bool AVornAncient::IsInvulnerable(const FVornDamageInfo& /*Info*/) const
{
	// The damage info is ignored: while a stage stands, the answer is the same for each kind of
	// damage.
	return !bIsDead && ShieldStage > 0;
}

void AVornAncient::RefreshShieldStage()
{
	const float Now = WorldNow(this);
	if (Now < NextShieldCheckTime) return;
	NextShieldCheckTime = Now + ShieldCheckSeconds;
	const int32 Bunkers = VornUnitUtil::CountBaseBunkers(GetWorld(), Team);
	// Two standing bunkers already give the full stage: 3 count as 2, 1 gives the cracked dome and
	// 0 none. Death or the disabled setting overrides the count.
	const uint8 NewStage = (bIsDead || !UVornGameSettings::Get()->bCommandPostShield) ? 0 : static_cast<uint8>(std::min(Bunkers, 2));
	// An unchanged stage stops here, so the regular polling wakes no dormant actor and forces no
	// network update.
	if (NewStage == ShieldStage) return;
	// Dormancy is flushed before the value changes, so that a dormant post still sends the new
	// stage to clients.
	FlushNetDormancy();
	ForceNetUpdate();
	const uint8 OldStage = ShieldStage;
	ShieldStage = NewStage;
	VORN_LOG(LogVorn, Log, "Posto: escudo de %s %d -> %d (%d bunker(s) T4 de pe)", GetName().c_str(), static_cast<int32>(OldStage),
		static_cast<int32>(NewStage), Bunkers);
	// The notify is for receiving clients; an authority that also draws has to update its own
	// dome.
	if (Renders(this)) UpdateShieldVisual(OldStage, true);
}

void AVornAncient::OnRep_ShieldStage(uint8 OldStage)
{
	VORN_LOG(LogVorn, Verbose, "Posto: escudo de %s chegou %d -> %d (visual %s, BeginPlay %s)", GetName().c_str(),
		static_cast<int32>(OldStage), static_cast<int32>(ShieldStage), bShieldReady ? "pronto" : "nao", HasActorBegunPlay() ? "sim" : "nao");
	// A stage that arrives before BeginPlay is not animated, so joining a match does not set off
	// sparks and sound for an old loss.
	if (bShieldReady) UpdateShieldVisual(OldStage, HasActorBegunPlay());
}

// Brings the dome in line with the current stage. OldStage only decides which effects play, and
// without bAnimate the dome jumps straight to its final look.
void AVornAncient::UpdateShieldVisual(uint8 OldStage, bool bAnimate)
{
	UMaterialInstanceDynamic* Dome = ShieldMaterial.Get();
	if (!ShieldMesh || !Dome) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const float R = Settings->CommandPostShieldRadius;
	const float H = Settings->CommandPostShieldHeight;
	if (ShieldStage == 0 || bIsDead)
	{
		// A burst needs a dome that was really visible. It stays shown on return, and
		// TickShieldBreak grows it and hides it at the end.
		if (bAnimate && OldStage > 0 && ShieldMesh->GetVisibleFlag())
		{
			ShieldBreakStartTime = WorldNow(this);
			SpawnShieldSparks(8, 1.4f, true);
			const FVector Location = GetActorLocation();
			UVornAudioLibrary::PlayImpact(this, FVector(Location.X, Location.Y, GetGroundZ() + 200.0), false);
			VORN_LOG(LogVorn, Verbose, "Posto: escudo de %s estourou", GetName().c_str());
			return;
		}
		ShieldBreakStartTime = -1.f;
		ShieldMesh->SetVisibility(false);
		return;
	}
	// A burst that was still running may have left the dome enlarged, so scale, timer and break
	// parameter are all reset before it is shown again.
	ShieldMesh->SetRelativeScale3D(FVector(0.02 * R, 0.02 * R, 0.02 * H));
	ShieldBreakStartTime = -1.f;
	Dome->SetScalarParameterValue("Quebra", 0.f);
	// Only stage 1 shows the cracks; a return to stage 2 clears them.
	Dome->SetScalarParameterValue("Rachado", ShieldStage == 1 ? 1.f : 0.f);
	ShieldMesh->SetVisibility(true);
	// Going from 2 to 1 gives a small burst while the dome stays up; a rise from 1 to 2 is silent.
	if (bAnimate && ShieldStage < OldStage)
	{
		SpawnShieldSparks(5, 1.f, false);
		UVornAudioLibrary::PlayImpact(this, GetActorLocation(), false);
	}
}

void AVornAncient::TickShieldBreak()
{
	UMaterialInstanceDynamic* Dome = ShieldMaterial.Get();
	if (ShieldBreakStartTime < 0.f || !ShieldMesh || !Dome) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const float R = Settings->CommandPostShieldRadius;
	const float H = Settings->CommandPostShieldHeight;
	// The factor makes the burst last 0.8 seconds: 0.4 seconds after the start A is 0.5.
	float A = (WorldNow(this) - ShieldBreakStartTime) * 1.25f;
	if (A >= 1.f)
	{
		ShieldBreakStartTime = -1.f;
		ShieldMesh->SetVisibility(false);
		// With the dome hidden, the break parameter written below goes back to zero, ready for its
		// next showing.
		A = 0.f;
	}
	else
	{
		// The base 0.02 is the normal size per unit, so the dome swells by 12 percent towards the
		// end; at A 0.5 the factor is 0.0212, or 6 percent more.
		const double Grow = 0.02 + 0.0024 * A;
		ShieldMesh->SetRelativeScale3D(FVector(R * Grow, R * Grow, H * Grow));
	}
	Dome->SetScalarParameterValue("Quebra", A);
}

// Finds the point of the dome at a height above the ground on the side Direction faces; only the
// horizontal part of Direction counts.
FVector AVornAncient::GetShieldSurfacePoint(const FVector& Direction, float Height) const
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const double R = Settings->CommandPostShieldRadius;
	const double H = Settings->CommandPostShieldHeight;
	const double Ratio = H > 0.0 ? Height / H : 1.0;
	// The dome's profile is a half ellipse: with R 600, H 500 and a height of 300, the ratio is
	// 0.6 and the radius 480. The lower bound keeps heights above the top from taking the root of
	// a negative number; they land on the axis.
	const double Radius = R * std::sqrt(std::max(0.0, 1.0 - Ratio * Ratio));
	const FVector Flat = FVector(Direction.X, Direction.Y, 0.0).GetSafeNormal();
	FVector Point = GetActorLocation() + Flat * Radius;
	Point.Z = GetGroundZ() + Height;
	return Point;
}

void AVornAncient::SpawnShieldSparks(int32 Count, float Scale, bool bWithPuffs)
{
	// Both counters record the burst itself, even when the lightning effect cannot be loaded and
	// nothing of it appears.
	LastSparkCount = Count;
	++SparkBursts;
	const float H = UVornGameSettings::Get()->CommandPostShieldHeight;
	UFXSystemAsset* Lightning = UVornTracerLibrary::LoadSystem(LightningPath);
	const FLinearColor Color = VornTeamUtil::GetTeamColor(Team);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const float U = FVornFXRand::FRand();
		// Each spark gets its own sector and a random place in its first 60 percent, so they
		// spread around the dome without bunching. With 8 sparks, index 2 and U 0.5 the yaw is
		// (108 + 720) / 8, or 103.5 degrees.
		const double Yaw = (U * 216.0 + Index * 360.0) / std::max(Count, 1);
		const FVector Direction = YawDirection(Yaw);
		// Sparks lie between 10 and 55 percent of the dome's height.
		const float Height = (0.1f + 0.45f * FVornFXRand::FRand()) * H;
		const FVector Point = GetShieldSurfacePoint(Direction, Height);
		if (Lightning) UVornTracerLibrary::SpawnSystemComponent(this, Lightning, Point, FRotator(0.0, Yaw, 0.0), Color, Scale, true);
		// A puff of debris where the dome tears.
		if (bWithPuffs) UVornTracerLibrary::SpawnImpactBurst(this, Point, 120.f);
	}
}

// ---------------------------------------------------------------------------------------------------
// Shots at the dome
// ---------------------------------------------------------------------------------------------------

FVector AVornAncient::GetShotImpactPoint(const FVector& ShooterPoint) const
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const double R = Settings->CommandPostShieldRadius;
	FVornDamageInfo Probe;
	const bool bDomeUp = IsInvulnerable(Probe) && ShieldMesh && ShieldMesh->GetVisibleFlag();
	// A shooter within the dome's radius has no dome between itself and the post, so its shots
	// land where they do without a shield. The same holds while the dome is not visible.
	if (!bDomeUp || FVector::DistSquared2D(ShooterPoint, GetActorLocation()) < R * R) return Super::GetShotImpactPoint(ShooterPoint);
	const FVector Toward = VornUnitHelpers::Horizontal(ShooterPoint - GetActorLocation());
	// The point faces the shooter with up to 18 degrees of scatter to either side, so repeated
	// shots do not all strike one spot.
	const double Yaw = std::atan2(Toward.Y, Toward.X) * 180.0 / Pi + FVornFXRand::FRandRange(-18.f, 18.f);
	const float Height = (0.1f + 0.3f * FVornFXRand::FRand()) * Settings->CommandPostShieldHeight;
	return GetShieldSurfacePoint(YawDirection(Yaw), Height);
}

bool AVornAncient::HandleShotImpactFX(const FVector& Point, const FVector& Direction)
{
	FVornDamageInfo Probe;
	if (!IsInvulnerable(Probe)) return false;
	UMaterialInstanceDynamic* Dome = ShieldMaterial.Get();
	// With the shield up the hit still reports as handled when no dome is drawn.
	if (!Dome || !ShieldMesh || !ShieldMesh->GetVisibleFlag()) return true;
	const float Now = WorldNow(this);
	// The material holds two hits, and writing them in turn keeps the last two: a third hit
	// replaces the older one.
	Dome->SetVectorParameterValue(bShieldHitB ? "HitB" : "HitA", FLinearColor(static_cast<float>(Point.X), static_cast<float>(Point.Y),
		static_cast<float>(Point.Z), 1.f));
	Dome->SetScalarParameterValue(bShieldHitB ? "HitBTime" : "HitATime", Now);
	bShieldHitB = !bShieldHitB;
	// Sparks are limited to one burst per 0.12 seconds, while the hit marks above are updated for
	// each shot.
	if (Now >= NextShieldSparkTime)
	{
		NextShieldSparkTime = Now + 0.12f;
		// Sparks fly back against the shot, tilted a little upwards.
		const FVector Back = FVector(-Direction.X, -Direction.Y, -Direction.Z + 0.3).GetSafeNormal();
		UVornTracerLibrary::SpawnHitSparks(this, Point, Back, 0.7f);
		++SparkBursts;
		LastSparkCount = 1;
	}
	return true;
}

// ---------------------------------------------------------------------------------------------------
// Warm-up of the gun against commanders
// ---------------------------------------------------------------------------------------------------

int32 AVornAncient::GetWarmupStacks() const
{
	// Nothing clears the stored count when the warm-up runs out; it merely reads as zero here.
	// Other code must therefore ask this method and not the field.
	if (WorldNow(this) - LastWarmupHitTime > UVornGameSettings::Get()->CommandPostWarmupResetSeconds) return 0;
	return WarmupStacks;
}

float AVornAncient::ModifyAttackDamage(AVornUnitBase* Target, float Damage, bool& bCritical)
{
	const float Base = Super::ModifyAttackDamage(Target, Damage, bCritical);
	if (!Target || !Target->IsCommander()) return Base;
	// The stacks belong to the gun and not to one target, so changing from one commander to
	// another keeps them. With 3 stacks at 0.1 per hit, 60 damage becomes 78.
	return Base * (1.f + GetWarmupStacks() * UVornGameSettings::Get()->CommandPostWarmupPerHit);
}

void AVornAncient::OnAttackHit(AVornUnitBase* Target, float Damage)
{
	Super::OnAttackHit(Target, Damage);
	if (!Target || !Target->IsCommander()) return;
	// Counting from the method makes an expired warm-up restart at 1. The hit time must be stamped
	// afterwards, or old stacks would look fresh again.
	WarmupStacks = std::min(GetWarmupStacks() + 1, UVornGameSettings::Get()->CommandPostWarmupMaxStacks);
	LastWarmupHitTime = WorldNow(this);
	VORN_LOG(LogVorn, VeryVerbose, "Posto: %s acertou %s com %.0f, aquecimento %d", GetName().c_str(), Target->GetName().c_str(), Damage,
		WarmupStacks);
}

EVornShotFX AVornAncient::GetShotFX(const AVornUnitBase* Target) const
{
	if (!Target || !Target->IsCommander()) return EVornShotFX::CommandPost;
	// The shot's look stops changing at five stacks, even if the settings let the damage grow
	// further.
	switch (std::min(GetWarmupStacks(), 5))
	{
	case 0: return EVornShotFX::CommandPost;
	case 1: return EVornShotFX::CommandPostWarm1;
	case 2: return EVornShotFX::CommandPostWarm2;
	case 3: return EVornShotFX::CommandPostWarm3;
	case 4: return EVornShotFX::CommandPostWarm4;
	default: return EVornShotFX::CommandPostWarm5;
	}
}

// ---------------------------------------------------------------------------------------------------
// Gun, muzzle and looks
// ---------------------------------------------------------------------------------------------------

float AVornAncient::GetGunAimYaw() const
{
	return GetGunAimYawFrom(GunMesh ? GunMesh->GetComponentLocation() : GetActorLocation(), GunYaw);
}

void AVornAncient::UpdateGunPose(float DeltaSeconds)
{
	if (!GunMesh) return;
	GunYaw = TurnGunYaw(GunYaw, GetGunAimYaw(), GunTurnRate, DeltaSeconds);
	// R runs from 0 to 1 in the 0.12 seconds after a shot and the recoil fades in step: with a
	// distance of 10, 0.03 seconds after firing the gun is still 7.5 back.
	const float R = (WorldNow(this) - GunFireTime) * (1.f / 0.12f);
	const float Kick = (R >= 0.f && R < 1.f) ? (1.f - R) * RecoilDistance : 0.f;
	const float H = GetCapsuleHalfHeight();
	// Computed from the pivot each time, not from the current position, so recoil never adds up.
	GunMesh->SetRelativeLocation(FVector(GunPivot.X, GunPivot.Y, GunPivot.Z - H) - YawDirection(GunYaw) * Kick);
	GunMesh->SetRelativeRotation(FRotator(0.0, GunYaw, 0.0));
}

void AVornAncient::OnWeaponFired(AVornUnitBase* /*Target*/)
{
	if (!GunMesh || !GunMesh->GetStaticMesh()) return;
	const float Aim = GetGunAimYaw();
	// The gun snaps to its aim only within a quarter turn; further off it keeps turning at its own
	// rate. Unwinding makes 350 and 10 degrees count as 20 apart.
	if (std::fabs(FMath::UnwindDegrees(static_cast<double>(Aim) - GunYaw)) <= 90.0) GunYaw = Aim;
	GunFireTime = WorldNow(this);
	CrewGunFireTime = GunFireTime;
	// With zero time passed, this applies the new yaw and the full recoil at once, without waiting
	// for the next tick.
	UpdateGunPose(0.f);
}

FVector AVornAncient::GetMuzzleLocation() const
{
	// The transform includes the gun's current yaw and recoil, so the muzzle point moves with the
	// drawn barrel.
	if (GunMesh && GunMesh->GetStaticMesh()) return GunMesh->GetComponentTransform().TransformPosition(MuzzleLocal);
	return Super::GetMuzzleLocation();
}

void AVornAncient::ApplyTeamColors()
{
	Super::ApplyTeamColors();
	if (!Renders(this)) return;
	if (UMaterialInstanceDynamic* Dome = ShieldMaterial.Get()) Dome->SetVectorParameterValue("Color", VornTeamUtil::GetTeamColor(Team));
}

void AVornAncient::RefreshLifeStateVisuals()
{
	Super::RefreshLifeStateVisuals();
	const bool bAlive = !bIsDead;
	if (RadarMesh) RadarMesh->SetVisibility(bAlive);
	if (GunMesh) GunMesh->SetVisibility(bAlive);
	// A running burst is left visible, and TickShieldBreak hides the dome when it ends.
	if (!bAlive && ShieldBreakStartTime < 0.f && ShieldMesh) ShieldMesh->SetVisibility(false);
}
