// The plain bunker and the base of every structure: defaults, the gunner's life cycle, the target
// choice that protects allied commanders, the crew gun's pose and the bunker's flag.
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornMapObjects.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornBunkerGunner.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

// Runs a stationary armed building: its collision, the gunner whose life decides whether it may
// fire, its target preference and the moving gun and flag. On the server Tick drives UpdateGunner,
// which respawns a dead gunner and mirrors his state into the replicated bGunManned that clients
// read. SetupBunkerMeshes must run before the cosmetic updates, because it sets the flags that let
// them through. A shot stamps CrewGunFireTime, and the gun pose derives recoil and the return to
// rest from that time. Both target searches draw on GatherTargetCandidates and favour enemies that
// attack a commander of the same side.
VORN_IMPLEMENT_CLASS(AVornStructure)

VORN_BEGIN_PROPERTIES(AVornStructure)
	VORN_PROPERTY(Tier);
	VORN_PROPERTY(LaneName);
	VORN_PROPERTY(CrewGunTurnRate);
	VORN_PROPERTY(CrewGunRecoil);
	VORN_PROPERTY(bGunManned);
VORN_END_PROPERTIES()

namespace
{
	using VornUnitHelpers::Renders;
	using VornUnitHelpers::WorldNow;

	constexpr double Pi = 3.14159265358979323846;
	// A gun whose last windup or shot is older than this turns back to the front.
	constexpr float GunRestSeconds = 5.f;
	const FSoftObjectPath BasicCubePath("/Engine/BasicShapes/Cube.Cube");
	const FString BunkerArtPrefix = "/Game/Art/MilitaryForest/";

	// These parts are decoration: they block nothing and stay hidden until SetupBunkerMeshes has
	// found the matching model.
	void SetupGunPart(UStaticMeshComponent* Mesh)
	{
		Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Mesh->SetCanEverAffectNavigation(false);
		Mesh->SetVisibility(false);
	}

	// A unit of side None is hostile to nobody. Neutral counts as hostile to both playing sides,
	// which GatherTargetCandidates then narrows down.
	bool IsHostile(const AVornUnitBase* Structure, const AVornUnitBase* Other)
	{
		return Structure->Team != EVornTeam::None && Other->Team != EVornTeam::None && Structure->Team != Other->Team;
	}

	// Yaw (degrees) of a horizontal direction.
	double YawOf(const FVector& Direction) { return std::atan2(Direction.Y, Direction.X) * 180.0 / Pi; }

	// Unwinds into (-180, 180].
	float WrapDegrees(double Degrees)
	{
		// fmod leaves a value strictly between -360 and 360, so one correction is enough: 270
		// becomes -90, -180 becomes 180, and 540 becomes 180.
		double Wrapped = std::fmod(Degrees, 360.0);
		if (Wrapped <= -180.0) Wrapped += 360.0;
		else if (Wrapped > 180.0) Wrapped -= 360.0;
		return static_cast<float>(Wrapped);
	}
}

AVornStructure::AVornStructure()
{
	DisplayName = "Bunker";
	UnitKind = EVornUnitKind::Structure;
	AutoPossessAI = EAutoPossessAI::Disabled;
	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		Movement->DisableMovement();
		Movement->SetComponentTickEnabled(false);
	}

	UCapsuleComponent* Capsule = GetCapsuleComponent();
	// Set this before PlaceFootprint, which reads the half height. The flag, gun and gunner
	// heights are also worked out from the capsule's bottom.
	Capsule->InitCapsuleSize(130.f, 200.f);
	Capsule->SetCanEverAffectNavigation(true);

	Stats.MaxHealth = 1800.f;
	Stats.HealthRegen = 0.f;
	Stats.MaxEnergy = 0.f;
	Stats.EnergyRegen = 0.f;
	Stats.Armor = 14.f;
	Stats.AttackDamage = 45.f;
	Stats.AttackDamageVariance = 5.f;
	Stats.AttackRange = 700.f;
	Stats.BaseAttackTime = 0.5f;
	Stats.AttackPoint = 0.1f;
	Stats.AttackBackswing = 0.1f;
	Stats.Weapon = EVornWeapon::BunkerMG;
	Stats.AcquisitionRange = 700.f;
	Stats.MoveSpeed = 100.f;
	Stats.TurnRate = 100000.f;
	Stats.VisionRadiusDay = 1900.f;
	Stats.VisionRadiusNight = 800.f;
	Stats.GoldBounty = 120;
	Stats.XPBounty = 0.f;
	Stats.HealthPerLevel = 0.f;
	Stats.EnergyPerLevel = 0.f;
	Stats.DamagePerLevel = 0.f;
	Stats.ArmorPerLevel = 0.f;

	if (UStaticMesh* Cube = Cast<UStaticMesh>(FSoftObjectLoader::Load(BasicCubePath, UStaticMesh::StaticClass())))
		PlaceholderMesh->SetStaticMesh(Cube);
	// With the engine's 100-unit cube this gives a block 400 high, matching the capsule's two
	// halves of 200.
	PlaceholderMesh->SetRelativeScale3D(FVector(2.4, 2.4, 4.0));
	// The capsule's bottom lies at -200, so the ring sits 2 units above the ground.
	SelectionRing->SetRelativeLocation(FVector(0.0, 0.0, -198.0));
	SelectionRing->SetRelativeScale3D(FVector(3.2, 3.2, 0.02));
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_Bunker"));
	Visuals.StaticModelDestroyed = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_Rubble"));

	FlagMesh = CreateDefaultSubobject<UStaticMeshComponent>("Flag");
	FlagMesh->SetupAttachment(Capsule);
	SetupGunPart(FlagMesh.Get());
	CrewGunMesh = CreateDefaultSubobject<UStaticMeshComponent>("CrewGun");
	CrewGunMesh->SetupAttachment(Capsule);
	SetupGunPart(CrewGunMesh.Get());
	// Subclasses inherit this class too, but UsesCrewGunner keeps them from spawning a gunner.
	GunnerClass = AVornBunkerGunner::StaticClass();

	FootprintBlocker = CreateDefaultSubobject<UBoxComponent>("FootprintBlocker");
	FootprintBlocker->SetupAttachment(Capsule);
	// The bunker's own footprint; every other building places its own (or none) in its constructor.
	PlaceFootprint(0.0, 0.0, 128.0, 128.0);
	// The capsule shapes navigation; the box only blocks bodies and sight lines.
	FootprintBlocker->SetCanEverAffectNavigation(false);
}

void AVornStructure::PlaceFootprint(double X, double Y, double HalfX, double HalfY)
{
	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	const double H = Capsule ? Capsule->GetUnscaledCapsuleHalfHeight() : 0.0;
	// The box stands on the capsule's bottom and is at most 250 high. For H = 200 the half height
	// is 125 and the centre lies at -75, so it spans -200 to 50; for H = 100 it spans the whole
	// capsule, -100 to 100.
	const double BoxHalf = std::min(H, 125.0);
	VornUnitUtil::SetupStaticProp(FootprintBlocker.Get(), FVector(X, Y, BoxHalf - H), FVector(HalfX, HalfY, BoxHalf), true);
}

void AVornStructure::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornStructure, bGunManned);
}

// ---------------------------------------------------------------------------------------------------
// Begin play and tick
// ---------------------------------------------------------------------------------------------------

void AVornStructure::BeginPlay()
{
	Super::BeginPlay();
	if (UVornOrderComponent* Orders = GetOrderComponent()) Orders->bAutoAttack = Stats.AttackDamage > 0.f;
	// Comes before SpawnGunner, because RegisterGunner turns the new gunner to the gun's yaw only
	// once bCrewGunReady is set.
	SetupBunkerMeshes();
	if (HasAuthority() && UsesCrewGunner()) SpawnGunner();
}

void AVornStructure::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// A dead bunker is skipped, otherwise its countdown would bring a new gunner into the rubble.
	if (HasAuthority() && !bIsDead && UsesCrewGunner()) UpdateGunner();
	if (bBunkerModel && FlagMesh && FlagMesh->IsVisible()) UpdateFlag();
	if (bCrewGunReady && !bIsDead) UpdateCrewGunPose(DeltaSeconds);
}

float AVornStructure::GetCapsuleHalfHeight() const
{
	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	return Capsule ? Capsule->GetUnscaledCapsuleHalfHeight() : 0.f;
}

// ---------------------------------------------------------------------------------------------------
// Gunner
// ---------------------------------------------------------------------------------------------------

bool AVornStructure::UsesCrewGunner() const
{
	// The class must match exactly, so derived buildings have no gunner and the base CanAttack
	// answers true for them.
	return GetClass() == AVornStructure::StaticClass() && GunnerClass && UVornGameSettings::Get()->bBunkerGunners;
}

bool AVornStructure::IsGunManned() const
{
	// The server asks the gunner himself, so the answer is right as soon as he dies, even before
	// UpdateGunner has lowered the flag. Clients depend on the replicated copy.
	if (!HasAuthority()) return bGunManned;
	const AVornBunkerGunner* Current = Gunner.Get();
	return Current && !Current->bIsDead;
}

bool AVornStructure::CanAttack() const
{
	if (!UsesCrewGunner()) return true;
	return IsGunManned();
}

void AVornStructure::SetGunManned(bool bManned)
{
	// UpdateGunner calls this every tick; without the early return each frame would force a
	// network update.
	if (bGunManned == bManned) return;
	bGunManned = bManned;
	// Wakes a dormant actor so that the changed flag is actually sent.
	FlushNetDormancy();
	ForceNetUpdate();
	// Replication does not call the notify on the server, so a server that renders calls it by
	// hand.
	if (Renders(this)) OnRep_GunManned();
}

void AVornStructure::OnRep_GunManned()
{
	VORN_LOG(LogVorn, Verbose, "Atirador: %s %s", GetName().c_str(), bGunManned ? "guarnecido" : "sem atirador");
}

void AVornStructure::SpawnGunner()
{
	UWorld* World = GetWorld();
	if (!World || !GunnerClass) return;
	// The capsule size comes from the class defaults because the spawn height is needed before any
	// gunner exists.
	const AVornBunkerGunner* Defaults = Cast<AVornBunkerGunner>(GunnerClass->GetDefaultObject());
	const UCapsuleComponent* GunnerCapsule = Defaults ? Defaults->GetCapsuleComponent() : nullptr;
	const float GunnerHalfHeight = GunnerCapsule ? GunnerCapsule->GetUnscaledCapsuleHalfHeight() : 90.f;
	const FVector Base = GetActorTransform().TransformPosition(FVector(0.0, 0.0, -GetCapsuleHalfHeight()));
	// The gunner's centre is put his half height plus 2 above the bunker's base: 92 for the
	// fallback of 90, which leaves a small gap to the floor.
	const FTransform Transform(FRotator(0.0, GetActorRotation().Yaw, 0.0), Base + FVector(0.0, 0.0, GunnerHalfHeight + 2.0));
	// Spawning is deferred so that team, bunker and life start are in place before FinishSpawning
	// begins his play. He appears within the bunker's own collision, hence AlwaysSpawn.
	AVornBunkerGunner* NewGunner = World->SpawnActorDeferred<AVornBunkerGunner>(GunnerClass.Get(), Transform, nullptr, nullptr,
		ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
	if (!NewGunner) return;
	NewGunner->SetTeam(Team);
	NewGunner->Bunker = this;
	NewGunner->MarkLifeStart();
	NewGunner->FinishSpawning(Transform);
	RegisterGunner(NewGunner);
	SetGunManned(true);
	VORN_LOG(LogVorn, Log, "Atirador: %s assumiu a metralhadora de %s (%s)", NewGunner->GetName().c_str(), GetName().c_str(),
		VornTeamUtil::GetTeamDisplayName(Team).c_str());
}

void AVornStructure::RegisterGunner(AVornBunkerGunner* NewGunner)
{
	if (!NewGunner) return;
	const AVornBunkerGunner* Current = Gunner.Get();
	// A dead gunner never replaces a living one.
	if (Current && Current != NewGunner && !Current->bIsDead && NewGunner->bIsDead) return;
	Gunner = NewGunner;
	// The gun's yaw is relative to the bunker, so the bunker's own yaw is added to get the world
	// rotation.
	if (bCrewGunReady && !NewGunner->bIsDead) NewGunner->SetActorRotation(FRotator(0.0, GetActorRotation().Yaw + CrewGunYaw, 0.0));
}

void AVornStructure::UpdateGunner()
{
	const AVornBunkerGunner* Current = Gunner.Get();
	if (Current && !Current->bIsDead)
	{
		SetGunManned(true);
		GunnerRespawnTime = -1.f;
		return;
	}
	SetGunManned(false);
	const float Now = WorldNow(this);
	// A negative GunnerRespawnTime means no countdown is running. With a delay of 30 seconds, a
	// death noticed at 100 stores 130, and the first tick at or after 130 spawns the successor.
	if (GunnerRespawnTime < 0.f)
	{
		const float Seconds = UVornGameSettings::Get()->BunkerGunnerRespawnSeconds;
		GunnerRespawnTime = Now + Seconds;
		VORN_LOG(LogVorn, Log, "Atirador: %s (%s) calado; outro atirador em %.0f s", GetName().c_str(),
			VornTeamUtil::GetTeamDisplayName(Team).c_str(), Seconds);
	}
	else if (GunnerRespawnTime <= Now)
	{
		// Reset before the spawn: if SpawnGunner returns without a gunner, the next tick starts a
		// full new countdown.
		GunnerRespawnTime = -1.f;
		SpawnGunner();
	}
}

void AVornStructure::OnDeath(AVornUnitBase* Killer)
{
	Super::OnDeath(Killer);
	// Tick stops calling UpdateGunner for a dead bunker, so the countdown, the gunner and the
	// manned flag have to be settled here.
	GunnerRespawnTime = -1.f;
	if (AVornBunkerGunner* Current = Gunner.Get(); Current && !Current->bIsDead) Current->Die(nullptr);
	SetGunManned(false);
}

// ---------------------------------------------------------------------------------------------------
// Target choice
// ---------------------------------------------------------------------------------------------------

TArray<AVornUnitBase*> AVornStructure::GatherTargetCandidates(float Radius, const AVornUnitBase* Exclude) const
{
	TArray<AVornUnitBase*> Candidates;
	UWorld* World = GetWorld();
	// Written as a negation so that a zero, negative or not-a-number radius gives an empty list.
	if (!World || !(Radius > 0.f)) return Candidates;
	TArray<FOverlapResult> Overlaps;
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(this);
	// The sphere catches pawns whose collision merely touches it, so a candidate's centre may lie
	// beyond Radius.
	World->OverlapMultiByObjectType(Overlaps, GetActorLocation(), FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
		FCollisionShape::MakeSphere(Radius), Params);
	const bool bPlayingSide = Team == EVornTeam::West || Team == EVornTeam::East;
	// Visibility is checked just for West and East; a structure of another side gets no vision
	// filter.
	const UVornVisionSubsystem* Vision = bPlayingSide ? UVornVisionSubsystem::Get(this) : nullptr;
	for (const FOverlapResult& Overlap : Overlaps)
	{
		AVornUnitBase* Unit = Cast<AVornUnitBase>(Overlap.GetActor());
		if (!Unit || Unit == this || Unit == Exclude || Unit->bIsDead || !IsHostile(this, Unit)) continue;
		// One actor can be reported once per overlapping component, so repeats are dropped.
		if (std::find(Candidates.begin(), Candidates.end(), Unit) != Candidates.end()) continue;
		if (Vision && !Vision->IsUnitVisibleToTeam(Unit, Team)) continue;
		if (!Unit->IsTargetable()) continue;
		// A neutral counts only once it fights this structure or its side.
		if (Unit->Team == EVornTeam::Neutral)
		{
			const AVornUnitBase* Victim = Unit->GetAttackTarget();
			if (!Victim || (Victim != this && Victim->Team != Team)) continue;
		}
		Candidates.push_back(Unit);
	}
	return Candidates;
}

bool AVornStructure::IsAttackingAlliedCommander(const AVornUnitBase* Candidate, float Radius) const
{
	if (!Candidate || Team == EVornTeam::None) return false;
	const AVornUnitBase* Victim = Candidate->GetAttackTarget();
	if (!Victim || !Victim->IsCommander() || Victim->Team != Team) return false;
	// Radius limits where the attacked commander stands, not the attacker. Squares are compared,
	// so 700 becomes 490000 and no root is needed.
	return FVector::DistSquared2D(Victim->GetActorLocation(), GetActorLocation()) <= static_cast<double>(Radius) * Radius;
}

// One pass keeps two winners, the nearest enemy and the nearest one attacking an allied commander,
// and the second wins if it exists. An enemy at 600 firing at a commander in range is chosen over
// an idle one at 300.
AVornUnitBase* AVornStructure::FindBestTarget(float Radius) const
{
	AVornUnitBase* Nearest = nullptr;
	double NearestDistance = 0.0;
	AVornUnitBase* Protecting = nullptr;
	double ProtectingDistance = 0.0;
	for (AVornUnitBase* Candidate : GatherTargetCandidates(Radius, nullptr))
	{
		const double Distance = FVector::DistSquared2D(GetActorLocation(), Candidate->GetActorLocation());
		if (!Nearest || Distance < NearestDistance)
		{
			Nearest = Candidate;
			NearestDistance = Distance;
		}
		if (IsAttackingAlliedCommander(Candidate, Radius) && (!Protecting || Distance < ProtectingDistance))
		{
			Protecting = Candidate;
			ProtectingDistance = Distance;
		}
	}
	return Protecting ? Protecting : Nearest;
}

AVornUnitBase* AVornStructure::FindReplacementTargetFor(const AVornUnitBase* Current, float Radius) const
{
	// The current target already threatens a commander, so it is kept. Null means no switch, and
	// callers must not read it as having no target.
	if (Current && IsAttackingAlliedCommander(Current, Radius)) return nullptr;
	AVornUnitBase* Best = nullptr;
	double BestDistance = 0.0;
	const double Limit = static_cast<double>(Radius) * Radius;
	for (AVornUnitBase* Candidate : GatherTargetCandidates(Radius, Current))
	{
		if (!IsAttackingAlliedCommander(Candidate, Radius)) continue;
		const double Distance = FVector::DistSquared2D(GetActorLocation(), Candidate->GetActorLocation());
		// Candidates may only touch the search sphere, so the centre distance is tested as well; a
		// target exactly at the limit passes.
		if (Distance > Limit) continue;
		if (!Best || Distance < BestDistance)
		{
			Best = Candidate;
			BestDistance = Distance;
		}
	}
	return Best;
}

AVornUnitBase* AVornStructure::FindReplacementTarget() const
{
	return FindReplacementTargetFor(GetAttackTarget(), GetAttackRange() + UVornGameSettings::Get()->AttackRangeTolerance);
}

// ---------------------------------------------------------------------------------------------------
// Bunker model, flag and crew gun (every machine)
// ---------------------------------------------------------------------------------------------------

void AVornStructure::SetupBunkerMeshes()
{
	const UStaticMesh* Model = bUsesStaticModel ? StaticModelMesh.Get() : nullptr;
	const FString ModelPath = Model ? Visuals.StaticModel.ToString() : FString();
	// Name and folder must both match, since the mounting offsets below are fitted to this one
	// model.
	bBunkerModel = Model && Model->GetName() == "SM_Bunker" && StringUtil::StartsWithIgnoreCase(ModelPath, BunkerArtPrefix);
	if (!bBunkerModel) return;

	ImpactTopHeight = 110.f;
	const float H = GetCapsuleHalfHeight();
	if (UStaticMesh* Flag = VornUnitUtil::LoadPropMesh("SM_Bandeira"))
	{
		FlagMesh->SetStaticMesh(Flag);
		// Mounting heights are counted from the ground: 392 minus a half height of 200 puts the
		// flag 192 above the capsule's centre.
		FlagMesh->SetRelativeLocation(FVector(-107.0, -112.0, 392.0 - H));
		FlagMaterial = FlagMesh->CreateDynamicMaterialInstance(0);
		// Without a material instance the flag stays hidden, and Tick then skips UpdateFlag
		// because it tests visibility.
		FlagMesh->SetVisibility(!bIsDead && FlagMaterial);
		UpdateFlag();
	}
	if (UStaticMesh* Gun = VornUnitUtil::LoadPropMesh("SM_Bunker_Gun"))
	{
		CrewGunMesh->SetStaticMesh(Gun);
		CrewGunMesh->SetRelativeLocation(FVector(0.0, 0.0, -H));
		bCrewGunReady = true;
		CrewGunMesh->SetVisibility(!bIsDead);
		VornUnitUtil::SetTeamSlotColor(CrewGunMesh.Get(), VornTeamUtil::GetTeamColor(Team));
		// A time step of zero places the gun without turning it.
		UpdateCrewGunPose(0.f);
	}
}

float AVornStructure::GetLocalViewYaw() const
{
	return VornMapObjects::GetLocalViewYaw(this);
}

void AVornStructure::UpdateFlag()
{
	UMaterialInstanceDynamic* Material = FlagMaterial.Get();
	if (!Material || !FlagMesh) return;
	// The flag always shows its face to the camera.
	const float Yaw = GetLocalViewYaw();
	// bFlagTurned forces the first rotation even when the camera's yaw happens to equal the
	// starting FlagYaw.
	if (!bFlagTurned || std::fabs(Yaw - FlagYaw) > 1e-8f)
	{
		FlagMesh->SetRelativeRotation(FRotator(0.0, Yaw + 90.0, 0.0));
		FlagYaw = Yaw;
		bFlagTurned = true;
	}
	// Colour and emblem are redone only when the side changes, which keeps asset lookups out of
	// the per-frame path.
	if (bFlagStyled && FlagStyledTeam == Team) return;
	Material->SetVectorParameterValue("Color", VornTeamUtil::GetTeamColor(Team));
	// The side's white emblem on the cloth; a side without one (or content without it) shows plain cloth.
	const FString EmblemPath = VornUnitUtil::GetTeamEmblemPath(Team, 2);
	const FSoftObjectPath Emblem(EmblemPath);
	UObject* Texture = !EmblemPath.empty() && FAssetManager::DoesAssetExist(Emblem) ? FAssetManager::LoadAsset(Emblem) : nullptr;
	if (Texture) Material->SetTextureParameterValue("Emblema", Texture);
	Material->SetScalarParameterValue("EmblemaForca", Texture ? 1.f : 0.f);
	bFlagStyled = true;
	FlagStyledTeam = Team;
}

float AVornStructure::GetLastAttackVisualTime() const
{
	// The later of windup and shot counts, so either one keeps the gun on its target.
	return std::max(WindupFXTime, CrewGunFireTime);
}

float AVornStructure::GetGunAimYawFrom(const FVector& Reference, float Current) const
{
	const AVornUnitBase* Target = AimTarget.Get();
	// Zero is the bunker's front, because the result is relative to its own yaw.
	if (!Target || WorldNow(this) - GetLastAttackVisualTime() > GunRestSeconds) return 0.f;
	const FVector Toward = Target->GetActorLocation() - Reference;
	// A target almost straight above or below gives no usable direction, so the gun holds its
	// angle.
	if (Toward.X * Toward.X + Toward.Y * Toward.Y < 1.0) return Current;
	return WrapDegrees(YawOf(Toward) - GetActorRotation().Yaw);
}

float AVornStructure::TurnGunYaw(float Current, float Wanted, float Rate, float DeltaSeconds)
{
	// Wrapping the difference picks the shorter way round. From 170 to -170 the difference is 20;
	// at 90 degrees per second a step of 0.1 s turns 9 to reach 179, and the next step passes 180
	// and gives -172. Rate and DeltaSeconds must not make Step negative, because clamp needs
	// ordered bounds.
	const float Step = DeltaSeconds * Rate;
	const float Delta = std::clamp(WrapDegrees(static_cast<double>(Wanted) - Current), -Step, Step);
	return WrapDegrees(static_cast<double>(Current) + Delta);
}

float AVornStructure::GetCrewGunAimYaw() const
{
	// An unmanned gun stays where it pointed and does not swing back to the front.
	if (!CanAttack()) return CrewGunYaw;
	return GetGunAimYawFrom(CrewGunMesh ? CrewGunMesh->GetComponentLocation() : GetActorLocation(), CrewGunYaw);
}

void AVornStructure::UpdateCrewGunPose(float DeltaSeconds)
{
	if (!CrewGunMesh) return;
	CrewGunYaw = TurnGunYaw(CrewGunYaw, GetCrewGunAimYaw(), CrewGunTurnRate, DeltaSeconds);
	// R runs from 0 to 1 over the 0.1 s after a shot. The kick starts at the full CrewGunRecoil,
	// is half of it at 0.05 s and is gone at 0.1 s.
	const float R = (WorldNow(this) - CrewGunFireTime) * 10.f;
	const float Kick = (R >= 0.f && R < 1.f) ? (1.f - R) * CrewGunRecoil : 0.f;
	const double YawRadians = CrewGunYaw * Pi / 180.0;
	const FVector Forward(std::cos(YawRadians), std::sin(YawRadians), 0.0);
	// The pose is rebuilt from the rest position each time, so recoil cannot build up over several
	// shots.
	CrewGunMesh->SetRelativeLocation(FVector(0.0, 0.0, -GetCapsuleHalfHeight()) - Forward * Kick);
	CrewGunMesh->SetRelativeRotation(FRotator(0.0, CrewGunYaw, 0.0));
	if (AVornBunkerGunner* Current = Gunner.Get(); Current && !Current->bIsDead)
		Current->SetActorRotation(FRotator(0.0, GetActorRotation().Yaw + CrewGunYaw, 0.0));
}

void AVornStructure::OnWeaponFired(AVornUnitBase* /*Target*/)
{
	if (!bCrewGunReady) return;
	const float Aim = GetCrewGunAimYaw();
	// A shot snaps the gun onto its aim if that is within 90 degrees; a wider swing is left to the
	// gradual turn.
	if (std::fabs(WrapDegrees(static_cast<double>(Aim) - CrewGunYaw)) <= 90.f) CrewGunYaw = Aim;
	// Stamped before the pose update, so the full kick shows in the same frame as the shot.
	CrewGunFireTime = WorldNow(this);
	UpdateCrewGunPose(0.f);
	if (AVornBunkerGunner* Current = Gunner.Get()) Current->PlayFireAnimation();
}

FVector AVornStructure::GetMuzzleLocation() const
{
	// The point is local to the gun mesh and therefore follows its yaw and recoil.
	if (bCrewGunReady && CrewGunMesh) return CrewGunMesh->GetComponentTransform().TransformPosition(FVector(176.0, 0.0, 142.0));
	if (!bBunkerModel) return Super::GetMuzzleLocation();
	// Used for the bunker model without a gun mesh: a point 88 above the ground, then moved 70
	// horizontally towards the target, or straight ahead if there is none.
	const FVector Muzzle = GetActorTransform().TransformPosition(FVector(20.0, 0.0, 88.0 - GetCapsuleHalfHeight()));
	FVector Direction = GetActorForwardVector();
	if (const AVornUnitBase* Target = AimTarget.Get())
	{
		const FVector Toward = Target->GetActorLocation() - Muzzle;
		const FVector Flat(Toward.X, Toward.Y, 0.0);
		if (std::fabs(Flat.X) > 0.0001 || std::fabs(Flat.Y) > 0.0001) Direction = Flat.GetSafeNormal();
	}
	return Muzzle + FVector(Direction.X, Direction.Y, 0.0).GetSafeNormal() * 70.0;
}

void AVornStructure::RefreshLifeStateVisuals()
{
	Super::RefreshLifeStateVisuals();
	const bool bAlive = !bIsDead;
	if (UBoxComponent* Box = FootprintBlocker.Get())
	{
		const FVector Extent = Box->GetUnscaledBoxExtent();
		// A box with a zero extent belongs to a building without a footprint, and its collision
		// setting is left alone.
		if (Extent.X > 0.0 && Extent.Y > 0.0 && Extent.Z > 0.0)
			Box->SetCollisionEnabled(bAlive ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
	}
	if (FlagMesh && FlagMaterial) FlagMesh->SetVisibility(bAlive);
	// Follows life in both directions, so the gun shows again if the structure comes back alive.
	if (CrewGunMesh && bCrewGunReady) CrewGunMesh->SetVisibility(bAlive);
}
