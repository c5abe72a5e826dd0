/*
 * Flies a drone in a straight line to a unit or point and turns its arrival, or an empty battery,
 * into one area blast. LaunchAt fills two records: server-side strike fields that Tick and Explode
 * use, and the replicated Flight that the indicator methods read on every machine. Tick re-aims at
 * the locked unit, moves the drone and calls Explode once it is close enough. A change of Flight
 * on the server must be followed by ForceNetUpdate, as LaunchAt and Tick do.
 */
#include "Korvandrel/Units/VornKamikazeDrone.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/FX/VornImpactFX.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornKamikazeDrone)

VORN_BEGIN_PROPERTIES(AVornKamikazeDrone)
	VORN_PROPERTY(FlySpeed);
	VORN_PROPERTY(ExplodeDistance);
VORN_END_PROPERTIES()

namespace
{
	// The unit is destroyed right after its blast.
	constexpr float ExplodedLifeSeconds = 0.05f;
}

AVornKamikazeDrone::AVornKamikazeDrone()
{
	DisplayName = "Drone kamikaze";
	PlaceholderMesh->SetRelativeScale3D(FVector(0.4, 0.4, 0.2));
	// Eight seconds at the default FlySpeed of 1100 cover 8800 units.
	BatterySeconds = 8.f;
	bHoldAltitude = false;
	bHasGun = false;
	Stats.MaxHealth = 60.f;
	Stats.MoveSpeed = 1100.f;
	Stats.GoldBounty = 12;
	Stats.XPBounty = 10.f;
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_DroneFPV"));
	// It moves itself.
	AutoPossessAI = EAutoPossessAI::Disabled;
}

void AVornKamikazeDrone::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// Flight is the only strike state registered here. StrikeTarget, AimPoint, bStrikeLaunched and
	// bExploded stay on the server, so code that also runs on clients has to judge the strike by
	// Flight.
	DOREPLIFETIME(AVornKamikazeDrone, Flight);
}

bool AVornKamikazeDrone::IsTargetable() const
{
	return !bExploded && Super::IsTargetable();
}

bool AVornKamikazeDrone::IsInvulnerable(const FVornDamageInfo& Info) const
{
	return bExploded || Super::IsInvulnerable(Info);
}

// Target takes precedence over Point, which is used only when Target is null. Call it after the
// drone stands at its start position, because LaunchDistance is measured from there and later
// serves as the zero mark of the progress.
void AVornKamikazeDrone::LaunchAt(AVornUnitBase* Caster, AVornUnitBase* Target, const FVector& Point, float Damage, float Radius, float StunSeconds)
{
	if (!HasAuthority()) return;
	LaunchedBy = Caster;
	StrikeTarget = Target;
	const FVector Aim = Target ? Target->GetActorLocation() : Point;
	bStrikeLaunched = true;
	AimPoint = Aim;
	StrikeDamage = Damage;
	StrikeRadius = Radius;
	StrikeStunSeconds = StunSeconds;
	Flight.Target = Target;
	Flight.Point = Aim;
	Flight.Radius = Radius;
	Flight.LaunchDistance = static_cast<float>(std::max(FVector::Dist(GetActorLocation(), Aim), 1.0));
	Flight.bLaunched = true;
	ForceNetUpdate();
}

bool AVornKamikazeDrone::IsStrikeActive() const
{
	if (!Flight.bLaunched || bIsDead || IsActorBeingDestroyed()) return false;
	// bExploded is not replicated, so only the server consults it; clients see the end of the
	// strike through bIsDead or the actor's destruction.
	return !(HasAuthority() && bExploded);
}

FVector AVornKamikazeDrone::GetStrikePoint() const
{
	const AVornUnitBase* Target = Cast<AVornUnitBase>(Flight.Target.Get());
	// A missing or dead target falls back to the replicated point, so the marker stays on the
	// ground position instead of following a corpse.
	if (!Target || Target->bIsDead) return Flight.Point;
	return Target->GetActorLocation();
}

float AVornKamikazeDrone::GetTimeToImpact() const
{
	if (!IsStrikeActive()) return 0.f;
	const double Distance = FVector::Dist(GetActorLocation(), GetStrikePoint());
	// The blast comes ExplodeDistance before the point, so that stretch is not flown: 1190 units
	// away with the defaults gives (1190 - 90) / 1100 = 1 second. The lower bound on the speed
	// prevents a division by zero.
	return static_cast<float>(std::max(Distance - ExplodeDistance, 0.0) / std::max(FlySpeed, 1.f));
}

bool AVornKamikazeDrone::GetStrikeIndicator(FVector& OutPoint, float& OutRadius, float& OutProgress) const
{
	if (!IsStrikeActive()) return false;
	OutPoint = GetStrikePoint();
	OutRadius = Flight.Radius;
	const double Distance = FVector::Dist(GetActorLocation(), OutPoint);
	// With a launch distance of 2000 and 500 units left, the progress is 1 - 500 / 2000 = 0.75. A
	// target that runs farther away than the launch distance would make it negative, hence the
	// clamp.
	OutProgress = static_cast<float>(std::clamp(1.0 - Distance / std::max(Flight.LaunchDistance, 1.f), 0.0, 1.0));
	return true;
}

void AVornKamikazeDrone::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// These tests follow the base tick, so a drone that died or exploded during it does not fly
	// on.
	if (!HasAuthority() || bIsDead || !bStrikeLaunched || bExploded) return;

	// The lock breaks when the target dies or enters smoke. The drone then keeps flying to the
	// last AimPoint, and Flight is rewritten so that clients show that fixed point instead of the
	// unit.
	if (const AVornUnitBase* Locked = Cast<AVornUnitBase>(StrikeTarget.Get()))
		if (Locked->bIsDead || Locked->HasStateTag(TAG_State_InSmoke))
		{
			StrikeTarget.Reset();
			Flight.Target = nullptr;
			Flight.Point = AimPoint;
			ForceNetUpdate();
		}
	// Aims 40 units above the target's location. If the target no longer exists, the weak pointer
	// yields null and the last AimPoint stays in force.
	if (const AActor* Locked = StrikeTarget.Get()) AimPoint = Locked->GetActorLocation() + FVector(0.0, 0.0, 40.0);

	const FVector Delta = AimPoint - GetActorLocation();
	const double Distance = Delta.Size();
	if (Distance <= ExplodeDistance)
	{
		Explode();
		return;
	}
	const double LengthSquared = Delta.SizeSquared();
	// A nearly zero offset gives a zero direction instead of a division by a tiny length; the
	// drone then neither moves nor turns.
	const FVector Direction = LengthSquared < 1e-8 ? FVector::ZeroVector : (LengthSquared == 1.0 ? Delta : Delta / Distance);
	// The step is capped at the remaining distance, so a long frame cannot carry the drone past
	// its aim point. A 0.05 second frame at speed 1100 moves it 55 units.
	const double Step = std::min(static_cast<double>(DeltaSeconds) * FlySpeed, Distance);
	SetActorLocation(GetActorLocation() + Direction * Step);
	if (!Direction.IsNearlyZero()) SetActorRotation(Direction.Rotation());
}

void AVornKamikazeDrone::OnBatteryDepleted()
{
	if (bStrikeLaunched && !bExploded)
	{
		Explode();
		return;
	}
	Super::OnBatteryDepleted();
}

void AVornKamikazeDrone::Explode()
{
	if (!HasAuthority() || bExploded) return;
	// Set before any damage is dealt, so a call that comes back here while the victims are being
	// hit returns at once.
	bExploded = true;
	const FVector Center = GetActorLocation();
	AVornUnitBase* Caster = LaunchedBy.Get();
	const TArray<AVornUnitBase*> Victims =
		UVornEffectLibrary::FindUnitsInRadius(this, Center, StrikeRadius, this, EVornUnitFilter::Enemies, true, Team);
	for (AVornUnitBase* Victim : Victims)
	{
		FVornDamageInfo Blow;
		Blow.Amount = StrikeDamage;
		Blow.Type = EVornDamageType::Aerial;
		// The launching unit, not the drone, is named as the source of the damage and the stun.
		Blow.Source = Caster;
		Blow.Label = FName("Drone Kamikaze");
		Blow.SourceSlot = -1;
		Victim->ReceiveDamage(Blow);
		if (StrikeStunSeconds > 0.f) UVornEffectLibrary::ApplyStun(Victim, StrikeStunSeconds, Caster);
	}
	FinishTelegraphReaction(Victims);
	// The server draws one seed and sends it along, so every machine that receives the call builds
	// the blast mark from the same number.
	MulticastExplosionFX(Center, StrikeRadius, static_cast<uint16>(FVornRand::Stream().RandRange(0, 65535)));
	VORN_LOG(LogVorn, Log, "Drone kamikaze %s explodiu: %d atingido(s), dano %.0f", GetName().c_str(), static_cast<int32>(Victims.size()),
		StrikeDamage);
	SetLifeSpan(ExplodedLifeSeconds);
	SetActorEnableCollision(false);
	if (AbilitySystem) AbilitySystem->AddLooseGameplayTag(TAG_State_Dead);
	// Dead to every search and gun from this moment, without the death road (no reward is paid).
	bIsDead = true;
	// Sends the final state at once, because the actor has only ExplodedLifeSeconds left to live.
	ForceNetUpdate();
}

void AVornKamikazeDrone::MulticastExplosionFX_Implementation(FVector Location, float InRadius, uint16 MarkSeed)
{
	// Where Renders is false, the OnExplosionFX hook is skipped together with the explosion.
	if (!VornUnitHelpers::Renders(this)) return;
	UVornImpactFX::SpawnExplosion(this, Location, InRadius, true, EVornBlastMark::Kamikaze, MarkSeed, 0.f);
	OnExplosionFX(Location, InRadius);
}
