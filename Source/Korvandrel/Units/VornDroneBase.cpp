// The shared drone: battery, jam, height hold, the drone gun and the hover-and-tilt pose of its model.
#include "Korvandrel/Units/VornDroneBase.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(ADroneBase)

VORN_BEGIN_PROPERTIES(ADroneBase)
	VORN_PROPERTY(FlightAltitude);
	VORN_PROPERTY(BatterySeconds);
	VORN_PROPERTY(bHasThermal);
	VORN_PROPERTY(bHoldAltitude);
	VORN_PROPERTY(bHasGun);
	VORN_PROPERTY(BatteryRemaining);
	VORN_PROPERTY(bJammed);
	VORN_PROPERTY(HoverAmplitude);
	VORN_PROPERTY(MaxTiltDegrees);
VORN_END_PROPERTIES()

namespace
{
	using VornUnitHelpers::WorldNow;

	constexpr double Pi = 3.14159265358979323846;
	const FSoftObjectPath SpherePath("/Engine/BasicShapes/Sphere.Sphere");
	// The opposite playing side: drones of any other side shoot nothing.
	EVornTeam EnemySideOf(EVornTeam Team)
	{
		if (Team == EVornTeam::West) return EVornTeam::East;
		if (Team == EVornTeam::East) return EVornTeam::West;
		// No candidate can pass with None as the enemy side, because GunStep rejects them all in
		// that case.
		return EVornTeam::None;
	}
}

ADroneBase::ADroneBase()
{
	UnitKind = EVornUnitKind::Drone;
	DisplayName = "Drone";
	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(30.f, 30.f);
	// Overlap in place of block lets the drone pass through units and world geometry. Its height
	// comes from HoldAltitude, not from resting on anything.
	Capsule->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
	Capsule->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Overlap);
	Capsule->SetCollisionResponseToChannel(ECC_WorldDynamic, ECR_Overlap);
	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		// Flying as the land movement mode, together with zero gravity, keeps the movement
		// component from pulling the drone down between height corrections.
		Movement->DefaultLandMovementMode = MOVE_Flying;
		Movement->GravityScale = 0.f;
	}
	// The drone gun is fired by GunStep on its own timer, whatever the current order is, so the
	// order component must not start attacks as well.
	if (UVornOrderComponent* Orders = GetOrderComponent()) Orders->bAutoAttack = false;
	if (UVornVisionComponent* Vision = GetVision()) Vision->bFlying = true;

	if (UStaticMesh* Sphere = Cast<UStaticMesh>(FSoftObjectLoader::Load(SpherePath, UStaticMesh::StaticClass())))
		PlaceholderMesh->SetStaticMesh(Sphere);
	PlaceholderMesh->SetRelativeScale3D(FVector(0.6, 0.6, 0.3));
	SelectionRing->SetRelativeLocation(FVector(0.0, 0.0, -28.0));
	SelectionRing->SetRelativeScale3D(FVector(0.9, 0.9, 0.02));
	// Starts from default visuals, dropping whatever the base constructor chose. The fields below
	// must be set after this.
	Visuals = FVornUnitVisuals();
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_DroneRecon"));
	Visuals.bStaticModelAtFeet = false;

	Stats.MaxHealth = 120.f;
	Stats.HealthRegen = 0.f;
	Stats.MaxEnergy = 0.f;
	Stats.Armor = 0.f;
	// The gun's damage, range and interval come from the game settings in GunStep, not from these
	// attack stats.
	Stats.AttackDamage = 0.f;
	Stats.AttackRange = 100.f;
	Stats.Weapon = EVornWeapon::DroneRifle;
	Stats.AcquisitionRange = 0.f;
	Stats.MoveSpeed = 550.f;
	Stats.TurnRate = 900.f;
	Stats.VisionRadiusDay = 1200.f;
	Stats.VisionRadiusNight = 1200.f;
	Stats.GoldBounty = 30;
	Stats.XPBounty = 25.f;
	Stats.HealthPerLevel = 0.f;
	Stats.EnergyPerLevel = 0.f;
	Stats.DamagePerLevel = 0.f;
	Stats.ArmorPerLevel = 0.f;
}

void ADroneBase::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// Battery and jam are decided on the server. JamEndTime and the pose values are not registered
	// here: clients see only the resulting flag and work out the pose themselves.
	DOREPLIFETIME(ADroneBase, BatteryRemaining);
	DOREPLIFETIME(ADroneBase, bJammed);
}

float ADroneBase::Ease(float Current, float Target, float DeltaSeconds, float Speed)
{
	const float Difference = Target - Current;
	// Written as a negated comparison so that a NaN speed also returns the target.
	if (!(Speed > 0.f) || Difference * Difference < 1e-8f) return Target;
	// From 0 toward 10 with a step of 0.1 s and speed 5 the factor is 0.5 and the result 5. The
	// clamp stops a long frame from overshooting.
	return Current + std::clamp(DeltaSeconds * Speed, 0.f, 1.f) * Difference;
}

// ---------------------------------------------------------------------------------------------------
// Orders, battery and jam
// ---------------------------------------------------------------------------------------------------

bool ADroneBase::AcceptsOrders() const
{
	// Pairs with IsOrderJammed: a living jammed drone is refused here and reported there, while a
	// dead one gets false from both.
	return !bIsDead && !IsStructure() && !bJammed;
}

bool ADroneBase::IsOrderJammed() const
{
	return !bIsDead && bJammed;
}

void ADroneBase::BeginPlay()
{
	Super::BeginPlay();
	// Copied at begin play, so a BatterySeconds value set in a derived constructor or before this
	// point becomes the starting charge.
	BatteryRemaining = BatterySeconds;
	HomeLocation = GetActorLocation();
	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		Movement->SetMovementMode(MOVE_Flying);
		// The fly speed is taken once here; this class does not refresh it when GetMoveSpeed
		// changes later.
		Movement->MaxFlySpeed = GetMoveSpeed();
	}
	StartHum();
}

void ADroneBase::SetBattery(float Seconds)
{
	if (!HasAuthority()) return;
	// Setting both values lets a call made before BeginPlay survive, since BeginPlay copies
	// BatterySeconds over BatteryRemaining.
	BatterySeconds = Seconds;
	BatteryRemaining = Seconds;
}

void ADroneBase::OnBatteryDepleted()
{
	FVornDamageInfo Info;
	// Far above the default 120 health. If the drone still outlives it, the charge stays at zero
	// and Tick deals the blow again.
	Info.Amount = 99999.f;
	Info.Type = EVornDamageType::Pure;
	Info.SourceSlot = -1;
	ReceiveDamage(Info);
}

void ADroneBase::ApplyJam(float Seconds)
{
	if (!HasAuthority() || bIsDead) return;
	bJammed = true;
	JamEndTime = WorldNow(this) + Seconds;
	UVornEffectLibrary::ApplyTimedEffect(this, UGE_VornJammed::StaticClass(), Seconds, 0.f, nullptr);
	if (UVornOrderComponent* Orders = GetOrderComponent())
	{
		// The old orders go first, so the flight home is the only thing left for the drone to do.
		Orders->ClearOrders();
		FVornOrder Home;
		Home.Type = EVornOrderType::MoveNoAttack;
		Home.TargetLocation = HomeLocation;
		Home.TargetLocationEnd = FVector::ZeroVector;
		Home.AbilityIndex = -1;
		Orders->IssueOrder(Home, false);
	}
}

void ADroneBase::FlyTo(const FVector& Point)
{
	if (!HasAuthority()) return;
	UVornOrderComponent* Orders = GetOrderComponent();
	if (!Orders) return;
	FVornOrder Move;
	Move.Type = EVornOrderType::MoveNoAttack;
	// The point's own height is ignored: a click at (100, 200, 0) for a drone at height 450
	// becomes (100, 200, 450).
	Move.TargetLocation = FVector(Point.X, Point.Y, GetActorLocation().Z);
	Move.TargetLocationEnd = FVector::ZeroVector;
	Move.AbilityIndex = -1;
	Orders->IssueOrder(Move, false);
}

// ---------------------------------------------------------------------------------------------------
// Tick: pose, height, battery, gun
// ---------------------------------------------------------------------------------------------------

void ADroneBase::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Runs before the authority and death checks, so clients pose the model too and a dead drone's
	// tilt values ease back to level.
	UpdateFlightPose(DeltaSeconds);
	if (!HasAuthority() || bIsDead) return;
	if (bHoldAltitude) HoldAltitude(DeltaSeconds);

	BatteryRemaining -= DeltaSeconds;
	if (BatteryRemaining > 0.f)
	{
		// A jam is lifted before the gun step, so the drone can fire again in the same tick.
		if (bJammed && WorldNow(this) >= JamEndTime) bJammed = false;
		GunStep(DeltaSeconds);
		return;
	}
	// Clamped so that the replicated charge never stays below zero.
	BatteryRemaining = 0.f;
	OnBatteryDepleted();
}

void ADroneBase::HoldAltitude(float DeltaSeconds)
{
	UWorld* World = GetWorld();
	if (!World) return;
	const FVector Location = GetActorLocation();
	FHitResult Hit;
	FCollisionQueryParams Params(FName("DroneAltitude"), false, this);
	// The trace starts 200 above the drone, so ground that has risen slightly over it is still
	// found. Only static world objects count, so units below do not lift it. With no hit the
	// height is left alone.
	if (!World->LineTraceSingleByObjectType(Hit, Location + FVector(0.0, 0.0, 200.0), Location - FVector(0.0, 0.0, 5000.0),
			FCollisionObjectQueryParams(ECC_WorldStatic), Params))
		return;
	const float Wanted = static_cast<float>(Hit.Location.Z) + FlightAltitude;
	// Within 5 units no correction is made, which avoids moving the actor for tiny differences.
	if (std::fabs(static_cast<float>(Location.Z) - Wanted) <= 5.f) return;
	// With ground at 100 and altitude 450 the wanted height is 550. From 500, a 0.05 s step at
	// speed 4 covers a fifth of the gap and gives 510.
	SetActorLocation(FVector(Location.X, Location.Y, Ease(static_cast<float>(Location.Z), Wanted, DeltaSeconds, 4.f)));
}

void ADroneBase::GunStep(float DeltaSeconds)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// Returning before the countdown freezes the cooldown while jammed. A damage setting of zero
	// or less switches the gun off.
	if (!bHasGun || bJammed || !(Settings->DroneGunDamage > 0.f)) return;
	GunCooldown -= DeltaSeconds;
	if (GunCooldown > 0.f) return;

	const EVornTeam EnemySide = EnemySideOf(Team);
	const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this);
	const FVector Location = GetActorLocation();
	const float Range = Settings->DroneGunRange;
	AVornUnitBase* Target = nullptr;
	float BestDistance = 0.f;
	for (AVornUnitBase* Candidate : UVornEffectLibrary::FindUnitsInRadius(this, Location, Range, this, EVornUnitFilter::Enemies, false, Team))
	{
		// Being an enemy is not enough: the unit must belong to the opposite playing side, so
		// units of other teams are left out.
		if (!Candidate || EnemySide == EVornTeam::None || Candidate->Team != EnemySide || !Candidate->IsTargetable()) continue;
		// Without a vision subsystem this test is skipped and visibility does not limit the
		// choice.
		if (Vision && !Vision->IsUnitVisibleToTeam(Candidate, Team)) continue;
		const FVector Offset = Candidate->GetActorLocation() - Location;
		// Squared and horizontal only, so the drone's height does not use up range. With range
		// 300, an offset of (180, 240) gives 90000 and is just inside.
		const float Distance = static_cast<float>(Offset.X * Offset.X + Offset.Y * Offset.Y);
		if (Distance > Range * Range) continue;
		// Among equal distances the later candidate wins.
		if (!Target || Distance <= BestDistance)
		{
			Target = Candidate;
			BestDistance = Distance;
		}
	}
	if (!Target)
	{
		// A short wait before searching again spares a radius query on every tick while nothing is
		// in range.
		GunCooldown = 0.2f;
		return;
	}
	// Set before the miss roll, so a missed shot costs the full interval too.
	GunCooldown = Settings->DroneGunInterval;

	const FVector Impact = Target->GetActorLocation() + FVector(0.0, 0.0, 30.0);
	const FVector Toward = Impact - Location;
	// With the impact point on top of the drone there is no direction, and the muzzle is then
	// simply 10 below its centre.
	const FVector Direction = Toward.SizeSquared() < 1e-8 ? FVector::ZeroVector : Toward.GetSafeNormal();
	const FVector Muzzle = Location + Direction * 25.0 - FVector(0.0, 0.0, 10.0);
	// The roll is drawn only for targets in smoke, so shots at other targets use up no random
	// number here.
	const bool bMissed = Target->HasStateTag(TAG_State_InSmoke) && FVornRand::Roll() < 0.2f;
	// Sent before the miss branch so that a miss is seen as well.
	MulticastAttackFX(Muzzle, Impact, Target, bMissed ? 1 : 0, EVornShotFX::Normal);
	VORN_LOG(LogVorn, VeryVerbose, "Tiro de drone: %s -> %s dist=%.0f%s", GetName().c_str(), Target->GetName().c_str(), std::sqrt(BestDistance),
		bMissed ? " errou" : "");
	if (bMissed)
	{
		AVornPlayerController::ReportMissHit(this, Target);
		return;
	}
	FVornDamageInfo Info;
	// A roll from 0 to 1 spreads the damage by -2 to +2. The floor stops a small setting from
	// turning negative: 1 with a roll of 0 would be -1.
	Info.Amount = std::max(0.f, Settings->DroneGunDamage + (FVornRand::Roll() * 4.f - 2.f));
	Info.Type = EVornDamageType::Bullet;
	Info.Source = this;
	Info.SourceSlot = -1;
	Info.Origin = Location;
	Target->ReceiveDamage(Info);
}

void ADroneBase::UpdateFlightPose(float DeltaSeconds)
{
	UStaticMeshComponent* Model = PlaceholderMesh.Get();
	// The step divides the movement below, so a zero step must leave here.
	if (!Model || !(DeltaSeconds > 0.f)) return;
	const FVector Location = GetActorLocation();
	const float Yaw = static_cast<float>(GetActorRotation().Yaw);
	if (!bFlightPoseReady)
	{
		// Seeding the last position on the first call makes the first velocity zero and not a leap
		// from the origin. The random phase keeps drones from bobbing in step.
		LastLocation = Location;
		LastYaw = Yaw;
		HoverPhase = FVornFXRand::FRandRange(0.f, 2.f * static_cast<float>(Pi));
		bFlightPoseReady = true;
	}

	float PitchTarget = 0.f;
	float BankTarget = 0.f;
	float Bob = 0.f;
	float SpeedFraction = 0.f;
	const float PreviousPhase = HoverPhase;
	if (!bIsDead)
	{
		// Speed is taken from the change of position, so the pose needs nothing but the actor's
		// transform, whoever moves it.
		const FVector Velocity = (Location - LastLocation) / DeltaSeconds;
		const float Forward = static_cast<float>(FVector::DotProduct(Velocity, GetActorForwardVector()));
		const float Horizontal = static_cast<float>(std::sqrt(Velocity.X * Velocity.X + Velocity.Y * Velocity.Y));
		const float MoveSpeed = std::max(GetMoveSpeed(), 1.f);
		// Unwinding handles the wrap: from 179 to -179 is -358 raw but 2 degrees of turn, or 20
		// degrees per second over 0.1 s.
		const float TurnRate = static_cast<float>(FMath::UnwindDegrees(static_cast<double>(Yaw - LastYaw))) / DeltaSeconds;
		HoverPhase += DeltaSeconds * 8.796459f;
		SpeedFraction = std::clamp(Horizontal / MoveSpeed, 0.f, 1.5f);
		// The bob shrinks with speed: at full move speed the default amplitude of 6 is down to 0.4
		// x 6 = 2.4.
		Bob = std::sin(HoverPhase) * HoverAmplitude * (1.f - 0.6f * std::min(SpeedFraction, 1.f));
		// Full speed forward tips the nose down by the whole 18 degree default. Backward flight is
		// capped at half, which gives 9 up.
		PitchTarget = -std::clamp(Forward / MoveSpeed, -0.5f, 1.f) * MaxTiltDegrees;
		BankTarget = std::clamp(TurnRate / 360.f, -1.f, 1.f) * MaxTiltDegrees * 0.8f;
		if (bJammed)
		{
			// The shake in pitch and bank is smoothed by the easing below, but the bob is used as
			// it is, so height jitters more sharply.
			PitchTarget += FVornFXRand::FRandRange(-6.f, 6.f);
			BankTarget += FVornFXRand::FRandRange(-8.f, 8.f);
			Bob += FVornFXRand::FRandRange(-4.f, 4.f);
		}
	}
	CurrentPitch = Ease(CurrentPitch, PitchTarget, DeltaSeconds, 5.f);
	CurrentRoll = Ease(CurrentRoll, BankTarget, DeltaSeconds, 5.f);
	CurrentBob = Bob;
	LastLocation = Location;
	LastYaw = Yaw;

	// The placeholder shape is not posed; the values above are still kept up to date for it.
	if (!bIsDead && bUsesStaticModel)
	{
		const UCapsuleComponent* Capsule = GetCapsuleComponent();
		const FVector Base = Visuals.bStaticModelAtFeet && Capsule ? FVector(0.0, 0.0, -Capsule->GetUnscaledCapsuleHalfHeight()) : FVector::ZeroVector;
		Model->SetRelativeLocation(Base + FVector(0.0, 0.0, Bob));
		Model->SetRelativeRotation(FRotator(CurrentPitch, 0.0, CurrentRoll));
	}
	// True once per half bob, when the phase crosses a multiple of Pi, which limits the log. A
	// dead drone's phase stands still, so it logs nothing.
	if (std::floor(HoverPhase / Pi) != std::floor(PreviousPhase / Pi))
		VORN_LOG(LogVorn, VeryVerbose, "Voo: %s vel=%.0f%% inclinacao=%.1f rolagem=%.1f flutuacao=%.1f jammer=%d", GetName().c_str(),
			SpeedFraction * 100.f, CurrentPitch, CurrentRoll, Bob, bJammed ? 1 : 0);
	if (UAudioComponent* Hum = HumComponent.Get())
	{
		Hum->SetPitchMultiplier(1.f + 0.2f * std::min(SpeedFraction, 1.f));
		UpdateHumVolume(DeltaSeconds, SpeedFraction);
	}
}
