/*
 * Runs a contested map point: counts who stands in the zone, moves a signed progress value,
 * changes owner, and lets the owner profit from a gun, vision and outpost experience. The
 * authority does all of this in Tick through StepServer, while other machines receive only Capture
 * and OwnerTeam and rebuild the look and the vision team from them in the OnRep handlers.
 * StepCapture calls OnRep_Capture itself, so a listen server takes the same drawing path. The
 * meshes and materials are prepared once, on the first redraw, and RefreshFlagRotation turns the
 * flag on each machine to suit its own view.
 */
#include "Korvandrel/Map/VornCapturePoint.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/SphereComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/FX/VornTracerSettings.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornMapObjects.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornCapturePoint)

VORN_BEGIN_PROPERTIES(AVornCapturePoint)
	VORN_PROPERTY(PointName);
	VORN_PROPERTY(bIsCentral);
	VORN_PROPERTY(bOutpost);
	VORN_PROPERTY(OutpostXP);
	VORN_PROPERTY(OutpostXPInterval);
	VORN_PROPERTY(SoloCaptureSeconds);
	VORN_PROPERTY(MinCaptureSeconds);
	VORN_PROPERTY(TurretDamage);
	VORN_PROPERTY(TurretInterval);
	VORN_PROPERTY(TurretRange);
	// Read by the capture-point match; not editable in the level (every point starts neutral).
	VORN_PROPERTY(OwnerTeam);
	VORN_PROPERTY(Capture);
VORN_END_PROPERTIES()

namespace
{
	// Both tints are filled during static initialisation, so GetTeamColor must not rely on globals
	// that another source file sets up at run time.
	const FLinearColor WestTint = VornTeamUtil::GetTeamColor(EVornTeam::West);
	const FLinearColor EastTint = VornTeamUtil::GetTeamColor(EVornTeam::East);
	// In the actor's own space; its X matches the Blocker's offset of 150 in the constructor, so
	// move the two together.
	const FVector GunOffset(150.0, 0.0, 20.0);

	// Gates the gun and the outpost pay: with a neutral owner neither one runs, and their timers
	// stand still.
	bool IsPlaying(EVornTeam Team) { return Team == EVornTeam::West || Team == EVornTeam::East; }

	void SetupDressing(UStaticMeshComponent* Mesh, USceneComponent* Parent)
	{
		Mesh->SetupAttachment(Parent);
		VornMapObjects::SetupBasicShape(Mesh, "Cylinder");
	}
}

AVornCapturePoint::AVornCapturePoint()
{
	PrimaryActorTick.bCanEverTick = true;
	// The rules run about five times a second, so each step works with elapsed seconds and never
	// with a fixed amount per tick.
	PrimaryActorTick.TickInterval = 0.2f;
	bReplicates = true;
	bAlwaysRelevant = true;
	SetNetUpdateFrequency(5.f);

	Zone = CreateDefaultSubobject<USphereComponent>("Zone");
	VornMapObjects::SetupPawnZone(Zone.Get(), 400.f);
	SetRootComponent(Zone.Get());

	RingMesh = CreateDefaultSubobject<UStaticMeshComponent>("Ring");
	SetupDressing(RingMesh.Get(), Zone.Get());
	RingMesh->SetRelativeLocation(FVector(0.0, 0.0, -58.0));
	// A 100-unit cylinder at scale 8 spans 800 units, the width of a zone of radius 400. Change
	// both together, or the painted circle no longer shows where capturing counts.
	RingMesh->SetRelativeScale3D(FVector(8.0, 8.0, 0.04));

	PoleMesh = CreateDefaultSubobject<UStaticMeshComponent>("Pole");
	SetupDressing(PoleMesh.Get(), Zone.Get());
	PoleMesh->SetRelativeLocation(FVector(0.0, 0.0, 90.0));
	PoleMesh->SetRelativeScale3D(FVector(0.3, 0.3, 3.0));

	Blocker = CreateDefaultSubobject<UBoxComponent>("Blocker");
	Blocker->SetupAttachment(Zone.Get());
	VornUnitUtil::SetupStaticProp(Blocker.Get(), FVector(150.0, 0.0, 10.0), FVector(50.0, 55.0, 70.0), false);

	FlagMesh = CreateDefaultSubobject<UStaticMeshComponent>("Flag");
	FlagMesh->SetupAttachment(Zone.Get());
	FlagMesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	FlagMesh->SetCanEverAffectNavigation(false);
	FlagMesh->SetCastShadow(false);
	FlagMesh->SetVisibility(false);

	Vision = CreateDefaultSubobject<UVornVisionComponent>("Vision");
	Vision->DayRadiusOverride = 1200.f;
	Vision->NightRadiusOverride = 1200.f;
	Vision->bThermal = true;
	Vision->bUseTeamOverride = true;
	// The override starts at None and has to follow OwnerTeam: StepCapture sets it on the
	// authority and OnRep_OwnerTeam on the clients.
	Vision->TeamOverride = EVornTeam::None;
}

void AVornCapturePoint::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornCapturePoint, Capture);
	DOREPLIFETIME(AVornCapturePoint, OwnerTeam);
}

UVornVisionComponent* AVornCapturePoint::GetVision() const
{
	return Vision.Get();
}

USphereComponent* AVornCapturePoint::GetZone() const
{
	return Zone.Get();
}

// ---- Rules -----------------------------------------------------------------------------------------------

float AVornCapturePoint::GetCaptureSeconds(int32 Occupants, float SoloSeconds, float MinSeconds)
{
	// Each occupant after the first takes 1.5 seconds off, down to the floor. With the defaults of
	// 8 and 4, one unit needs 8 s, two 6.5 s, three 5 s, and four would reach 3.5 s but get 4 s. A
	// count below 1 is treated as 1.
	return std::max(SoloSeconds - static_cast<float>(std::max(Occupants, 1) - 1) * 1.5f, MinSeconds);
}

// Ownership is won only at the ends of the range and lost only around the middle. A West point
// pushed back to 0.5 is still West's, while a neutral point at 0.5 stays neutral until it reaches
// 1.
EVornTeam AVornCapturePoint::GetOwnerAfterStep(EVornTeam CurrentOwner, float NewCapture)
{
	if (NewCapture >= 1.f) return EVornTeam::West;
	if (NewCapture <= -1.f) return EVornTeam::East;
	if (std::fabs(NewCapture) < 0.01f) return EVornTeam::None;
	// These sign checks catch a step that jumps over the narrow neutral band: a West point going
	// from 0.02 to -0.03 misses the 0.01 test, yet must still become neutral.
	if (CurrentOwner == EVornTeam::West && NewCapture <= 0.f) return EVornTeam::None;
	if (CurrentOwner == EVornTeam::East && NewCapture >= 0.f) return EVornTeam::None;
	return CurrentOwner;
}

void AVornCapturePoint::CountOccupants(int32& OutWest, int32& OutEast) const
{
	// Both counts are cleared first, so the caller's old values don't matter. Capturers of neither
	// West nor East add to no count and therefore can't contest the point.
	OutWest = OutEast = 0;
	TArray<AActor*> Overlapping;
	Zone->GetOverlappingActors(Overlapping, AVornUnitBase::StaticClass());
	for (AActor* Actor : Overlapping)
	{
		const AVornUnitBase* Unit = Cast<AVornUnitBase>(Actor);
		if (!VornMapObjects::IsCapturer(Unit)) continue;
		if (Unit->GetTeam() == EVornTeam::West) ++OutWest;
		else if (Unit->GetTeam() == EVornTeam::East) ++OutEast;
	}
}

void AVornCapturePoint::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Comes before the authority check because the flag follows the local view on clients too.
	RefreshFlagRotation();
	if (!HasAuthority()) return;
	int32 West = 0, East = 0;
	CountOccupants(West, East);
	StepServer(DeltaSeconds, West, East);
}

void AVornCapturePoint::StepServer(float DeltaSeconds, int32 WestCount, int32 EastCount)
{
	// The gun and the outpost act for the owner as it stood before this step; a change made by
	// StepCapture reaches them on the next one.
	StepTurret(DeltaSeconds);
	StepOutpost(DeltaSeconds);
	StepCapture(DeltaSeconds, WestCount, EastCount);
}

void AVornCapturePoint::StepOutpost(float DeltaSeconds)
{
	if (!bOutpost || !IsPlaying(OwnerTeam)) return;
	// The timer isn't cleared on a change of owner, so a new owner carries on from the time
	// already counted.
	OutpostTimer += DeltaSeconds;
	if (OutpostTimer < OutpostXPInterval) return;
	OutpostTimer = 0.f;
	const AVornGameMode* GameMode = AVornGameMode::Get(this);
	if (!GameMode) return;
	for (AVornPlayerState* Player : GameMode->GetPlayersOfTeam(OwnerTeam))
		if (Player) Player->AddXP(OutpostXP);
}

void AVornCapturePoint::StepCapture(float DeltaSeconds, int32 WestCount, int32 EastCount)
{
	// Contested or empty: the point holds still (no decay).
	if ((WestCount > 0) == (EastCount > 0)) return;
	const bool bWest = WestCount > 0;
	const float Seconds = GetCaptureSeconds(bWest ? WestCount : EastCount, SoloCaptureSeconds, MinCaptureSeconds);
	// One unit with the default 8 s and a 0.2 s tick moves Capture by 0.025, so neutral to owned
	// takes 8 s and a full swing from -1 to 1 takes 16 s. A time of zero or less gives 2, the
	// whole width of the range, which finishes the capture in one step and avoids dividing by
	// zero.
	const float Step = Seconds > 0.f ? DeltaSeconds / Seconds : 2.f;
	Capture = std::clamp(Capture + (bWest ? Step : -Step), -1.f, 1.f);

	const EVornTeam NewOwner = GetOwnerAfterStep(OwnerTeam, Capture);
	if (NewOwner != OwnerTeam)
	{
		OwnerTeam = NewOwner;
		Vision->TeamOverride = NewOwner;
		const FString What = NewOwner == EVornTeam::None
			? FString("neutralizado")
			: "capturado pelo time " + VornTeamUtil::GetTeamDisplayName(NewOwner);
		VORN_LOG(LogVorn, Log, "Ponto %s: %s", PointName.c_str(), What.c_str());
		// Sent after OwnerTeam and the vision team have changed, so listeners read the new owner
		// from the point; DisplayColor still holds the old blend until the redraw below.
		OnCaptured.Broadcast(this, NewOwner);
	}
	// A listen server draws its own view from the same handler the clients run.
	OnRep_Capture();
}

AVornUnitBase* AVornCapturePoint::FindTurretTarget() const
{
	if (!IsPlaying(OwnerTeam)) return nullptr;
	const UWorld* World = GetWorld();
	if (!World) return nullptr;
	const UVornVisionSubsystem* VisionSystem = UVornVisionSubsystem::Get(this);
	const FVector Centre = GetActorLocation();
	AVornUnitBase* Best = nullptr;
	// Starting at the range makes one comparison serve as both the range limit and the search for
	// the nearest. A unit at exactly TurretRange is out.
	double BestDistance = TurretRange;
	for (TActorIterator<AVornUnitBase> It(World); It; ++It)
	{
		AVornUnitBase* Unit = *It;
		if (!Unit->IsAlive() || Unit->GetTeam() == EVornTeam::None || Unit->GetTeam() == OwnerTeam) continue;
		if (Unit->GetUnitKind() == EVornUnitKind::Structure || Unit->GetUnitKind() == EVornUnitKind::Ancient) continue;
		const FVector Location = Unit->GetActorLocation();
		const double Distance = std::hypot(Location.X - Centre.X, Location.Y - Centre.Y);
		// Ties keep the first found; the vision test is the dearest, so it comes last.
		if (Distance >= BestDistance) continue;
		if (VisionSystem && !VisionSystem->IsUnitVisibleToTeam(Unit, OwnerTeam)) continue;
		Best = Unit;
		BestDistance = Distance;
	}
	return Best;
}

void AVornCapturePoint::StepTurret(float DeltaSeconds)
{
	if (!IsPlaying(OwnerTeam)) return;
	TurretTimer += DeltaSeconds;
	if (TurretTimer < TurretInterval) return;
	// Restarted before the search, so a check that finds no target also costs a full interval: an
	// enemy who walks in just afterwards can wait up to TurretInterval for the first shot.
	TurretTimer = 0.f;
	AVornUnitBase* Target = FindTurretTarget();
	if (!Target) return;
	const FVector TargetLocation = Target->GetActorLocation();
	const FVector Centre = GetActorLocation();
	MulticastTurretFX(TargetLocation + FVector(0.0, 0.0, 30.0));
	VORN_LOG(LogVorn, VeryVerbose, "Tiro do ponto %s: -> %s dist=%.0f", PointName.c_str(), Target->GetName().c_str(),
		std::hypot(TargetLocation.X - Centre.X, TargetLocation.Y - Centre.Y));
	FVornDamageInfo Damage;
	Damage.Amount = TurretDamage;
	Damage.Type = EVornDamageType::Bullet;
	Target->ReceiveDamage(Damage);
}

// ---- Presentation ----------------------------------------------------------------------------------------

FVector AVornCapturePoint::GetMuzzle(const FVector& End) const
{
	// The offset turns with the actor, then the start moves 30 units horizontally towards the
	// target. With End straight above or below, the direction is zero and the shot leaves from the
	// offset itself.
	FVector Muzzle = GetActorTransform().TransformPosition(GunOffset);
	const FVector Flat = FVector(End.X - Muzzle.X, End.Y - Muzzle.Y, 0.0).GetSafeNormal();
	return Muzzle + Flat * 30.0;
}

void AVornCapturePoint::MulticastTurretFX_Implementation(FVector End)
{
	const UWorld* World = GetWorld();
	if (!World || World->IsDedicatedServer()) return;
	const FVector Muzzle = GetMuzzle(End);
	UVornTracerLibrary::SpawnShotTracer(this, UVornTracerSettings::GetSettings(), Muzzle, End, OwnerTeam, EVornWeapon::Turret, false, 1.f,
		VornTeamUtil::GetTeamColor(OwnerTeam));
	UVornAudioLibrary::PlayShot(this, EVornWeapon::Turret, Muzzle, false);
	// The bullet's flight, shortened for near shots and capped for far ones.
	const float Delay = std::clamp(static_cast<float>(FVector::Dist(Muzzle, End)) * 0.00025f, 0.05f, 0.4f);
	FTimerHandle Handle;
	// The point may be destroyed while the shot is in flight, so the timer holds it weakly and
	// then plays no impact. A flight of 600 units takes 0.15 s; one of 100 is raised from 0.025 to
	// 0.05 s.
	const TWeakObjectPtr<AVornCapturePoint> WeakThis(this);
	GetWorldTimerManager().SetTimer(Handle, [WeakThis, Muzzle, End]() {
		if (AVornCapturePoint* Point = WeakThis.Get()) Point->PlayImpact(Muzzle, End);
	}, Delay, false);
}

void AVornCapturePoint::PlayImpact(const FVector& Muzzle, const FVector& End)
{
	UVornAudioLibrary::PlayImpact(this, End, true);
	const float GroundZ = AVornGroundIndicators::TraceGroundZ(this, End, static_cast<float>(End.Z) - 120.f);
	const FVector Flat = FVector(End.X - Muzzle.X, End.Y - Muzzle.Y, 0.0).GetSafeNormal();
	// The dirt lands on the line of fire, from 60 units short of the end to 40 beyond it, so
	// repeated shots don't hit one spot.
	FVector Dirt = End + Flat * FVornFXRand::FRandRange(-60.f, 40.f);
	Dirt.Z = GroundZ;
	UVornTracerLibrary::SpawnDirtImpact(this, Dirt, 1.f);
}

void AVornCapturePoint::OnRep_Capture()
{
	// Builds the art on the first call, whether that comes from replication or from BeginPlay.
	SetupArt();
	const float Amount = std::min(std::fabs(Capture), 1.f);
	const FLinearColor& Tint = Capture >= 0.f ? WestTint : EastTint;
	// Fades from mid grey at 0 to the full team colour at 1: a channel of 0.1 at half progress
	// becomes 0.3.
	auto Blend = [Amount](float Channel) { return 0.5f + (Channel - 0.5f) * Amount; };
	DisplayColor = FLinearColor(Blend(Tint.R), Blend(Tint.G), Blend(Tint.B), 1.f);
	// The ring material is made in BeginPlay, so an earlier call only stores DisplayColor;
	// BeginPlay calls this again to paint it.
	if (!RingMaterial) return;
	RingMaterial->SetVectorParameterValue(FName("Color"), DisplayColor);
	if (PoleMaterial) PoleMaterial->SetVectorParameterValue(FName("Color"), DisplayColor);
	if (!FlagMaterial) return;
	FlagMaterial->SetVectorParameterValue(FName("Color"), DisplayColor);
	const size_t Emblem = Capture < 0.f ? 1 : 0;
	if (Emblem < FlagEmblems.size() && FlagEmblems[Emblem]) FlagMaterial->SetTextureParameterValue(FName("Emblema"), FlagEmblems[Emblem].Get());
	// The emblem stays invisible up to a progress of 0.04, is at 0.575 halfway and reaches full
	// strength at 0.84, before the point is won.
	FlagMaterial->SetScalarParameterValue(FName("EmblemaForca"), std::clamp(Amount * 1.25f - 0.05f, 0.f, 1.f));
}

void AVornCapturePoint::OnRep_OwnerTeam()
{
	Vision->TeamOverride = OwnerTeam;
}

void AVornCapturePoint::SetupArt()
{
	if (bArtMeshesBuilt) return;
	// Set before the loads, so a mesh that isn't found is not looked for again on every redraw.
	// Without the post, the flag is left out as well.
	bArtMeshesBuilt = true;
	if (!VornMapObjects::SetStaticMeshByName(PoleMesh.Get(), "SM_CapturePost", FVector(0.0, 0.0, -60.0))) return;
	PoleMaterial = Cast<UMaterialInstanceDynamic>(VornUnitUtil::GetTeamSlotMaterial(PoleMesh.Get()));
	if (!VornMapObjects::SetStaticMeshByName(FlagMesh.Get(), "SM_Bandeira", FVector(-145.0, -120.0, 362.0))) return;
	// Takes the last known yaw here, because RefreshFlagRotation skips a view that hasn't turned
	// and would leave a newly shown flag unrotated.
	FlagMesh->SetRelativeRotation(FRotator(0.0, FlagYaw + 90.0, 0.0));
	FlagMesh->SetVisibility(true);
	FlagMaterial = FlagMesh->GetMaterial(0) ? FlagMesh->CreateDynamicMaterialInstance(0) : nullptr;
	for (const EVornTeam Side : {EVornTeam::West, EVornTeam::East})
		FlagEmblems.push_back(FSoftObjectLoader::Load(FSoftObjectPath(VornUnitUtil::GetTeamEmblemPath(Side, 2)), nullptr));
}

void AVornCapturePoint::RefreshFlagRotation()
{
	const float Yaw = VornMapObjects::GetLocalViewYaw(this);
	// The valid flag forces the first pass through even when the view yaw equals the initial 0.
	if (bFlagYawValid && std::fabs(Yaw - FlagYaw) <= 1e-8f) return;
	FlagYaw = Yaw;
	bFlagYawValid = true;
	if (bRingIsIndicator) RingMesh->SetRelativeRotation(FRotator(0.0, Yaw, 0.0));
	if (FlagMesh->IsVisible()) FlagMesh->SetRelativeRotation(FRotator(0.0, Yaw + 90.0, 0.0));
}

void AVornCapturePoint::BeginPlay()
{
	Super::BeginPlay();
	// No ground-indicator plane in this build: the ring keeps its own material, tinted through "Color".
	RingMaterial = VornMapObjects::MakeTintMaterial(RingMesh.Get());
	OnRep_Capture();
	RefreshFlagRotation();
}
