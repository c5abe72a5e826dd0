// The combat broadcasts of a unit, the records their bodies keep for the HUD, the shot presentation and
// the shot points. Every body only presents: gameplay state never changes here.
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornImpactFX.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/FX/VornTracerSettings.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	using VornUnitHelpers::WorldNow;
	using VornUnitHelpers::Horizontal;

	// Bits of the ShotFlags byte, so they can be combined. A value of 6 is both critical and
	// precise, and PlayShotFX then draws it as precise because it tests that bit first.
	constexpr uint8 ShotMissed = 1;
	constexpr uint8 ShotCritical = 2;
	constexpr uint8 ShotPrecise = 4;
	constexpr double Pi = 3.14159265358979323846;

	// A missing context or world also answers true, so the broadcast bodies skip their
	// presentation when there is nowhere to show it.
	bool IsDedicatedServer(const UObject* Context)
	{
		const UWorld* World = Context ? Context->GetWorld() : nullptr;
		return !World || World->IsDedicatedServer();
	}

	FVector DefaultMuzzle(const AVornUnitBase* Unit)
	{
		return Unit->GetActorLocation() + Unit->GetActorForwardVector() * 30.0 + FVector(0.0, 0.0, 40.0);
	}

	// The glow of a side from the tracer settings, the team colour without them.
	FLinearColor TeamGlow(EVornTeam Team)
	{
		if (const UVornTracerSettings* Settings = UVornTracerSettings::GetSettings())
			return Settings->GetGlow(Team == EVornTeam::East ? 2 : 1);
		return VornTeamUtil::GetTeamColor(Team);
	}

	// A core colour with zero alpha means none is set: the glow then fills both shares, 0.4 + 0.6,
	// and comes out unchanged.
	FLinearColor BlendWithGlow(const FLinearColor& Glow, const FLinearColor& Core)
	{
		return Glow * 0.4f + (Core.A > 0.f ? Core : Glow) * 0.6f;
	}

	// With no delay or no world the step runs before this returns, so callers must have finished
	// their own work first. Only the unit itself is guarded; a step that needs another actor has
	// to hold it weakly.
	void RunAfter(AVornUnitBase* Unit, float Delay, std::function<void()> Step)
	{
		UWorld* World = Unit->GetWorld();
		if (Delay <= 0.f || !World)
		{
			Step();
			return;
		}
		// The unit owns the callback, so a unit destroyed before it fires drops it.
		FTimerHandle Handle;
		World->GetTimerManager().SetTimer(Handle, FTimerDelegate::CreateWeakLambda(Unit, std::move(Step)), Delay, false);
	}
}

// ---------------------------------------------------------------------------------------------------
// Server senders
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::SendAttackWindupFX(AVornUnitBase* Target)
{
	if (!HasAuthority()) return;
	MulticastAttackWindupFX(Target);
}

void AVornUnitBase::SendAbilityShot(EVornShotFX Shot, const FVector& End, AVornUnitBase* Target)
{
	SendAbilityVolley(Shot, TArray<FVector>{End}, TArray<AVornUnitBase*>{Target});
}

// The server's entry for ability shots, single ones included. An empty list of ends sends nothing.
void AVornUnitBase::SendAbilityVolley(EVornShotFX Shot, const TArray<FVector>& Ends, const TArray<AVornUnitBase*>& Targets)
{
	if (!HasAuthority() || Ends.empty()) return;
	TArray<AVornUnitBase*> Matched = Targets;
	// Makes the lists equally long: missing targets become null and surplus ones are dropped.
	// Three ends with one target send that target, null, null.
	Matched.resize(Ends.size(), nullptr);
	MulticastAbilityVolley(Shot, Ends, Matched);
}

// Called on the unit that was hit. Without an attacker, or with one the fog hides, the sent point
// is this unit's own location, which puts the receiver's delay at or near its minimum.
void AVornUnitBase::BroadcastHitConfirm(EVornShotFX Shot, uint8 Step, AVornUnitBase* Attacker)
{
	if (!HasAuthority()) return;
	FVector From = GetActorLocation();
	AVornPlayerState* AttackerPlayer = nullptr;
	if (Attacker)
	{
		From = Attacker->GetActorLocation();
		AttackerPlayer = Attacker->GetOwningPlayerState();
		// The confirmation never reveals a shooter this unit's side cannot see.
		const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this);
		if (UVornGameSettings::Get()->bFogOfWarEnabled && Vision && !Vision->IsUnitVisibleToTeam(Attacker, Team)) From = GetActorLocation();
	}
	MulticastHitConfirmFX(Shot, Step, From, AttackerPlayer);
}

// Runs the broadcast body directly on this machine: no authority check and nothing sent to others.
void AVornUnitBase::PlayAbilityVolleyLocal(EVornShotFX Shot, const TArray<FVector>& Ends, const TArray<AVornUnitBase*>& Targets)
{
	MulticastAbilityVolley_Implementation(Shot, Ends, Targets);
}

void AVornUnitBase::PlayHitConfirmLocal(EVornShotFX Shot, uint8 Step, const FVector& From, AVornPlayerState* AttackerPlayer)
{
	MulticastHitConfirmFX_Implementation(Shot, Step, From, AttackerPlayer);
}

// ---------------------------------------------------------------------------------------------------
// Broadcast bodies
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::MulticastAttackWindupFX_Implementation(AVornUnitBase* Target)
{
	if (IsDedicatedServer(this)) return;
	// UpdateBodyAim turns the body towards this target while the aim or fire pose plays.
	AimTarget = Target;
	WindupFXTime = WorldNow(this);
	OnAttackWindupFX(Target);
}

// Spreads the shots over time: with an interval of 0.1 s the third one plays at 0.2 s and the
// first at once. Targets are held weakly because they may be destroyed during the wait, and a list
// shorter than the ends reads as null.
void AVornUnitBase::MulticastAbilityVolley_Implementation(EVornShotFX Shot, const TArray<FVector>& Ends, const TArray<AVornUnitBase*>& Targets)
{
	if (IsDedicatedServer(this)) return;
	const FVornShotStyle Style = UVornTracerSettings::GetShotStyle(Shot);
	for (size_t Index = 0; Index < Ends.size(); ++Index)
	{
		const FVector End = Ends[Index];
		TWeakObjectPtr<AVornUnitBase> Target = Index < Targets.size() ? Targets[Index] : nullptr;
		const bool bSound = !(Style.bOneSoundPerVolley && Index > 0);
		RunAfter(this, static_cast<float>(Index) * Style.VolleyInterval,
			[this, Shot, End, Target, bSound]() { PlayVolleyShot(Shot, End, Target.Get(), bSound); });
	}
}

void AVornUnitBase::MulticastAttackFX_Implementation(FVector Start, FVector End, AVornUnitBase* Target, uint8 ShotFlags, EVornShotFX Shot)
{
	if (IsDedicatedServer(this)) return;
	PlayShotFX(Start, End, Target, Shot, ShotFlags, true);
	OnAttackFX(Start, End, Target);
}

void AVornUnitBase::MulticastTimedBadge_Implementation(EVornUnitBadge InBadge, float Seconds)
{
	if (IsDedicatedServer(this)) return;
	Badge = InBadge;
	BadgeSeconds = Seconds;
	BadgeStartTime = WorldNow(this);
	VORN_LOG(LogVorn, VeryVerbose, "Selo: %s %d por %.1f s", GetName().c_str(), static_cast<int32>(InBadge), Seconds);
}

void AVornUnitBase::MulticastHitConfirmFX_Implementation(EVornShotFX Shot, uint8 Step, FVector From, AVornPlayerState* AttackerPlayer)
{
	if (IsDedicatedServer(this) || bHiddenByFog) return;
	const FVornShotStyle Style = UVornTracerSettings::GetShotStyle(Shot);
	// Loaded ahead of the delay, and only at effects level 0; at other levels the pointer is null
	// and the spawn below is skipped.
	UFXSystemAsset* ImpactSystem = UVornTracerLibrary::GetEffectsLevel() < 1 ? UVornTracerLibrary::LoadSystem(Style.ImpactSystem) : nullptr;
	const AVornPlayerState* Local = VornUnitUtil::GetLocalPlayerState(this);
	const bool bLocalShooter = Local && Local == AttackerPlayer;
	// Imitates flight time at 9000 units per second: 1800 units give 0.2 s. Anything beyond 2700
	// stays at 0.3 s.
	const float Delay = std::clamp(static_cast<float>(FVector::Dist(From, GetActorLocation())) / 9000.f, 0.03f, 0.3f);
	RunAfter(this, Delay, [this, Style, ImpactSystem, bLocalShooter, Shot, Step, From]() {
		// Checked again because the unit may have slipped into the fog during the delay.
		if (bHiddenByFog) return;
		const UVornTracerSettings* Settings = UVornTracerSettings::GetSettings();
		// The glow of the opposing side: a West unit takes index 2, which TeamGlow uses for East,
		// so the burst carries the shooter's colour and not the victim's.
		const FLinearColor Glow = Settings ? Settings->GetGlow(Team == EVornTeam::West ? 2 : 1) : FLinearColor(1.f, 1.f, 1.f, 1.f);
		const FLinearColor Colour = BlendWithGlow(Glow, Style.CoreColor);
		const FVector Point = GetActorLocation() + FVector(0.0, 0.0, 30.0);
		if (ImpactSystem)
			UVornTracerLibrary::SpawnSystemComponent(this, ImpactSystem, Point, (From - Point).Rotation(), Colour, Style.ImpactScale, true);
		if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(this)) Subsystem->Record("HitConfirm", Point, Style.ImpactScale, Colour);
		SpawnBloodMist(Point, GetActorLocation() - From, false, false);
		// The factor grows with the step and doubles every four: step 0 gives 1, step 2 about
		// 1.41, step 4 gives 2. Only the player who fired hears it.
		if (bLocalShooter && Shot == EVornShotFX::Pierce)
			UVornAudioLibrary::PlayHitFeedback(this, UVornAudioLibrary::HitPierce, std::pow(2.f, static_cast<float>(Step) * 0.25f));
	});
}

void AVornUnitBase::MulticastTelegraphResult_Implementation(uint8 VisibleHits)
{
	if (IsDedicatedServer(this)) return;
	TelegraphResultHits = VisibleHits;
	TelegraphResultTime = WorldNow(this);
	// The result is stored above for the HUD in any case; from here on it is only about the miss
	// sound, which needs zero visible hits, a telegraph with a duration, hit markers switched on
	// and the owning player at this screen.
	if (VisibleHits != 0 || ActiveTelegraph.Duration <= 0.f || !UVornAudioLibrary::GetHitMarkers()) return;
	const AVornPlayerState* Local = VornUnitUtil::GetLocalPlayerState(this);
	if (Local && Local == GetOwningPlayerState()) UVornAudioLibrary::PlayHitFeedback(this, UVornAudioLibrary::HitWhiff, 1.f);
}

void AVornUnitBase::MulticastCancelTelegraph_Implementation()
{
	// Only clears the record, so it also runs on a dedicated server.
	TelegraphStartTime = -1000.f;
}

void AVornUnitBase::MulticastCastTelegraph_Implementation(const FVornTelegraph& Telegraph)
{
	if (IsDedicatedServer(this)) return;
	ActiveTelegraph = Telegraph;
	// The start is taken from the local clock, and GetActiveTelegraph works out the progress from
	// it, so one broadcast is enough for the whole telegraph.
	TelegraphStartTime = WorldNow(this);
	VORN_LOG(LogVorn, VeryVerbose, "Aviso: %s forma %d por %.2f s", GetName().c_str(), static_cast<int32>(Telegraph.Shape), Telegraph.Duration);
}

// ---------------------------------------------------------------------------------------------------
// HUD queries
// ---------------------------------------------------------------------------------------------------

bool AVornUnitBase::GetActiveTelegraph(FVornTelegraph& OutTelegraph, float& OutProgress) const
{
	// The limit of -100 catches the -1000 that a cancel writes, however early in the match it
	// happens.
	if (TelegraphStartTime < -100.f || bIsDead || ActiveTelegraph.Duration <= 0.f) return false;
	const float Elapsed = WorldNow(this) - TelegraphStartTime;
	// Stays up for 0.08 s past its end with progress held at 1, so a 1 s telegraph is reported
	// until 1.08 s.
	if (Elapsed > ActiveTelegraph.Duration + 0.08f) return false;
	OutTelegraph = ActiveTelegraph;
	OutProgress = std::clamp(Elapsed / ActiveTelegraph.Duration, 0.f, 1.f);
	return true;
}

// Reports the result for one second after it arrived, with the shape of the last telegraph.
// Cancelling resets only the start time, so a result can still be read after a cancel.
bool AVornUnitBase::GetRecentTelegraphResult(FVornTelegraph& OutTelegraph, float& OutElapsed, uint8& OutHits) const
{
	if (ActiveTelegraph.Duration <= 0.f) return false;
	const float Elapsed = WorldNow(this) - TelegraphResultTime;
	if (Elapsed < 0.f || Elapsed > 1.f) return false;
	OutTelegraph = ActiveTelegraph;
	OutElapsed = Elapsed;
	OutHits = TelegraphResultHits;
	return true;
}

bool AVornUnitBase::GetActiveBadge(EVornUnitBadge& OutBadge, float& OutElapsed, float& OutSeconds) const
{
	if (Badge == EVornUnitBadge::None || BadgeSeconds <= 0.f || bIsDead) return false;
	const float Elapsed = WorldNow(this) - BadgeStartTime;
	// The badge is reported for one second beyond its duration, so OutElapsed can be larger than
	// OutSeconds and callers must allow for that.
	if (Elapsed < 0.f || Elapsed > BadgeSeconds + 1.f) return false;
	OutBadge = Badge;
	OutElapsed = Elapsed;
	OutSeconds = BadgeSeconds;
	return true;
}

// ---------------------------------------------------------------------------------------------------
// Shot presentation
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::PlayShotFX(const FVector& Start, const FVector& End, AVornUnitBase* Target, EVornShotFX Shot, uint8 ShotFlags, bool bSound)
{
	// Animation, aim and last shot are updated before any fog test, so a hidden unit has the right
	// state when it comes into view.
	PlayFireAnimation();
	if (Target) AimTarget = Target;
	LastShotFX = Shot;
	OnWeaponFired(Target);

	FVornShotStyle Style = UVornTracerSettings::GetShotStyle(Shot);
	const int32 EffectsLevel = UVornTracerLibrary::GetEffectsLevel();
	// Any level above 0 drops the impact and trail systems; tracers, sounds, sparks and decals do
	// not depend on this.
	if (EffectsLevel > 0)
	{
		Style.ImpactSystem.Reset();
		Style.TrailSystem.Reset();
	}
	const EVornWeapon Weapon = Style.bOverrideWeapon ? Style.Weapon : Stats.Weapon;
	const bool bMissed = (ShotFlags & ShotMissed) != 0;
	const bool bPrecise = (ShotFlags & ShotPrecise) != 0;
	const bool bCritical = (ShotFlags & ShotCritical) != 0;
	// A precise shot whose style has no impact system borrows the one of Pierce together with its
	// scale. The level test keeps it from restoring what the block above has just removed.
	if (bPrecise && !bHiddenByFog && EffectsLevel == 0 && Style.ImpactSystem.IsNull())
	{
		const FVornShotStyle Pierce = UVornTracerSettings::GetShotStyle(EVornShotFX::Pierce);
		Style.ImpactSystem = Pierce.ImpactSystem;
		Style.ImpactScale = Pierce.ImpactScale;
	}

	// Start counts only for a unit without a weapon mesh; otherwise the shot leaves the muzzle as
	// it stands on this machine.
	const FVector Muzzle = WeaponMeshComponent ? GetMuzzleLocation() : Start;
	const float Now = WorldNow(this);
	// The victim keeps where, when, by whom and with what it was shot. This comes before the fog
	// return, so hidden fights are recorded too; misses leave no record.
	if (Target && !bMissed)
	{
		Target->LastShotOrigin = Muzzle;
		Target->LastShotTime = Now;
		Target->LastReceivedShotFX = Shot;
		Target->LastReceivedShotTime = Now;
		Target->LastReceivedShooter = this;
	}
	// With the shooter in fog the shot is drawn only if it has a visible target.
	if (bHiddenByFog && (!Target || Target->bHiddenByFog)) return;

	// Impact point.
	FVector Impact = End;
	bool bPropHit = false;
	if (Target && Target->IsStructure() && !bMissed)
	{
		Impact = Target->GetShotImpactPoint(Muzzle);
	}
	else if (bMissed && Target)
	{
		const FVector Direction = (End - Muzzle).GetSafeNormal();
		const FVector Side = FVector(-Direction.Y, Direction.X, 0.0).GetSafeNormal();
		const double Sign = FVornFXRand::FRand() < 0.5f ? -1.0 : 1.0;
		const double Lateral = 60.0 + FVornFXRand::FRand() * 30.0;
		const double Overshoot = 120.0 + FVornFXRand::FRand() * 140.0;
		// A miss passes 60 to 90 units to a random side of the end point and flies 120 to 260
		// beyond it, so it cannot be mistaken for a hit.
		const FVector MissPoint = End + Side * (Sign * Lateral) + Direction * Overshoot;
		Impact = MissPoint;
		FCollisionQueryParams Params("VornMissShot", false, this);
		Params.AddIgnoredActor(Target);
		const FCollisionObjectQueryParams StaticWorld(ECC_WorldStatic);
		FHitResult Hit;
		// Two tries to end the miss on something solid. The first trace follows the shot, dipping
		// 80 units to find walls or ground on the way; the second drops from 300 above the miss
		// point to 600 below it. If both find nothing, the shot ends in the air at the miss point.
		if (GetWorld()->LineTraceSingleByObjectType(Hit, Muzzle, MissPoint - FVector(0.0, 0.0, 80.0), StaticWorld, Params))
		{
			Impact = Hit.ImpactPoint;
			const AActor* HitActor = Hit.GetActor();
			// Decides between sparks and dirt when the shot lands. Only the trace along the shot
			// can set it.
			bPropHit = HitActor && HitActor->ActorHasTag("PropCollision");
		}
		else if (GetWorld()->LineTraceSingleByObjectType(Hit, MissPoint + FVector(0.0, 0.0, 300.0), MissPoint - FVector(0.0, 0.0, 600.0), StaticWorld, Params))
		{
			Impact = Hit.ImpactPoint;
		}
	}

	// Tracer.
	FLinearColor TracerColour = Style.CoreColor;
	float TracerScale = 1.f;
	// Precise is tested before critical, so a shot with both flags gets the precise colour and
	// scale.
	if (bPrecise)
	{
		TracerColour = FLinearColor(1.0f, 0.92f, 0.62f, 1.0f);
		TracerScale = 1.8f;
	}
	else if (bCritical)
	{
		TracerColour = FLinearColor(1.f, 1.f, 1.f, 1.f);
		TracerScale = 1.5f;
	}
	const bool bCommander = IsCommander();
	const float Travel = UVornTracerLibrary::SpawnShotTracer(this, UVornTracerSettings::GetSettings(), Muzzle, Impact, Team, Weapon, bCommander,
		TracerScale * Style.TracerScale, TracerColour);
	const float Distance = static_cast<float>(FVector::Dist(Muzzle, Impact));
	// Holds the impact back until the tracer arrives. Without a travel time it is estimated from
	// the distance: 1000 units give 0.25 s, and from 1600 on it stays at 0.4 s.
	const float Delay = Travel > 0.f ? std::clamp(Travel, 0.05f, 0.6f) : std::clamp(Distance * 0.00025f, 0.05f, 0.4f);

	// Trail.
	const FLinearColor TrailColour = BlendWithGlow(TeamGlow(Team), Style.CoreColor);
	// The trail gets the same delay as the impact, so the two are timed together.
	if (UFXSystemAsset* Trail = UVornTracerLibrary::LoadSystem(Style.TrailSystem))
		if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(this))
			Subsystem->SpawnShotTrail(Trail, Muzzle, Impact, Delay, TrailColour, Style.TrailScale);
	if (UVornGameSettings::Get()->bDrawDebugTracers)
		if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(this))
			Subsystem->Record("DebugTracer", Muzzle, 3.f, VornTeamUtil::GetTeamColor(Team), 0.15f, Impact);

	// A shooter hidden by fog still shows its tracer at a visible target, but is never heard.
	if (!bHiddenByFog && bSound) UVornAudioLibrary::PlayShot(this, Weapon, Muzzle, bCommander);
	// A target in fog gets no impact at all, since one would give away its position.
	if (Target && Target->bHiddenByFog) return;

	UFXSystemAsset* ImpactSystem = Target && !bMissed ? UVornTracerLibrary::LoadSystem(Style.ImpactSystem) : nullptr;
	const float ImpactScale = Style.ImpactScale * (bPrecise ? 1.5f : bCritical ? 1.3f : 1.f);
	const bool bSpecial = bPrecise || bCritical || Shot != EVornShotFX::Normal;
	const FVector Direction = (Impact - Muzzle).GetSafeNormal();
	TWeakObjectPtr<AVornUnitBase> WeakTarget = Target;
	// A destroyed target and no target both read as null from the weak pointer; this flag tells
	// them apart when the step runs. Shots at the ground still land, shots at a vanished unit do
	// not.
	const bool bHadTarget = Target != nullptr;
	RunAfter(this, Delay, [this, WeakTarget, bHadTarget, Impact, Direction, ImpactSystem, ImpactScale, bMissed, bPropHit, bSpecial, TrailColour]() {
		AVornUnitBase* HitTarget = WeakTarget.Get();
		// A target destroyed before the shot arrived drops its impact.
		if (bHadTarget && !HitTarget) return;
		if (HitTarget && HitTarget->bHiddenByFog) return;
		if (bMissed)
		{
			// A miss is judged by its own landing point, as the target's fog flag says nothing
			// about that place. Without a local team or with fog of war off, the test is skipped
			// and the impact shows.
			const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this);
			const EVornTeam LocalTeam = Vision ? Vision->GetLocalTeam() : EVornTeam::None;
			if (Vision && LocalTeam != EVornTeam::None && UVornGameSettings::Get()->bFogOfWarEnabled && !Vision->IsVisibleToTeam(Impact, LocalTeam))
				return;
			UVornAudioLibrary::PlayImpact(this, Impact, false);
			if (bPropHit) UVornTracerLibrary::SpawnHitSparks(this, Impact, -Direction, 0.55f);
			else UVornTracerLibrary::SpawnDirtImpact(this, Impact, 0.8f);
			return;
		}
		UVornAudioLibrary::PlayImpact(this, Impact, HitTarget != nullptr);
		PlayShotImpact(HitTarget, Impact, Direction, bSpecial);
		if (ImpactSystem)
			UVornTracerLibrary::SpawnSystemComponent(this, ImpactSystem, Impact, (-Direction).Rotation(), TrailColour, ImpactScale, true);
	});
}

// The effects on whatever was hit. Without a target only explosive damage leaves anything, a blast
// on the ground. A target whose HandleShotImpactFX returns true ends the method there, so none of
// the common sparks, blood or explosions are added.
void AVornUnitBase::PlayShotImpact(AVornUnitBase* Target, const FVector& Point, const FVector& Direction, bool bSpecial)
{
	const bool bExplosive = Stats.AttackDamageType == EVornDamageType::Explosive;
	const bool bCommander = IsCommander();
	if (!Target)
	{
		if (bExplosive)
			UVornImpactFX::SpawnExplosion(this, Point, 140.f, false, EVornBlastMark::Auto,
				static_cast<uint16>(UVornTracerLibrary::MakeMarkSeed(Point, 0) & 0xffff), 150.f);
		return;
	}
	if (Target->HandleShotImpactFX(Point, Direction)) return;

	const bool bBuilding = Target->IsStructure();
	const bool bDrone = Target->UnitKind == EVornUnitKind::Drone;
	if (bExplosive && !bDrone)
	{
		FVector MarkPoint = Point;
		if (bBuilding)
		{
			const UCapsuleComponent* Capsule = Target->GetCapsuleComponent();
			const double Radius = Capsule ? Capsule->GetScaledCapsuleRadius() : 40.0;
			const double HalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 90.0;
			const FVector Toward = GetActorLocation() - Target->GetActorLocation();
			// The bearing to the shooter is rounded to steps of 10 degrees, 47 becoming 50, so
			// repeated hits from nearly the same direction mark one spot instead of smearing
			// around the building. The mark sits at 0.9 of the radius, 20 units above the base.
			const double Yaw = std::round(std::atan2(Toward.Y, Toward.X) * 180.0 / Pi / 10.0) * 10.0;
			const double Radians = Yaw * Pi / 180.0;
			MarkPoint = Target->GetActorLocation() + FVector(std::cos(Radians), std::sin(Radians), 0.0) * (0.9 * Radius);
			MarkPoint.Z = Target->GetActorLocation().Z - HalfHeight + 20.0;
		}
		UVornTracerLibrary::AddBlastMark(this, EVornBlastMark::Grenade, MarkPoint, 150.f, UVornTracerLibrary::MakeMarkSeed(MarkPoint, 2));
	}

	// One ground or spark effect per hit, chosen by target: full sparks for buildings and units
	// that explode on death, weak ones for drones, and dirt for the rest when a turret or bunker
	// gun fires.
	if ((bBuilding || Target->Visuals.bExplodeOnDeath) && !bDrone)
		UVornTracerLibrary::SpawnHitSparks(this, Point, -Direction, bCommander ? 1.3f : 1.0f);
	else if (bDrone)
		UVornTracerLibrary::SpawnHitSparks(this, Point, -Direction, 0.6f);
	else if (Stats.Weapon == EVornWeapon::Turret || Stats.Weapon == EVornWeapon::BunkerMG)
	{
		const UCapsuleComponent* Capsule = Target->GetCapsuleComponent();
		// From 60 units in front of the target to 40 behind it along the shot, then lowered by
		// half the capsule height to reach the feet.
		FVector Feet = Target->GetActorLocation() + Horizontal(Direction) * (-60.0 + FVornFXRand::FRand() * 100.0);
		Feet.Z -= Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 90.0;
		UVornTracerLibrary::SpawnDirtImpact(this, Feet, 1.f);
	}

	// A special shot (precise, critical or an ability's) bleeds harder.
	if (!bExplosive) Target->SpawnBloodMist(Point, Direction, bSpecial, false);

	// Blood on the ground under bodies that fall lying, at most one decal per target every 0.6 s.
	const float Now = WorldNow(this);
	// The random draw stands last in the condition, so no number is taken for a target that fails
	// an earlier test.
	if (!bExplosive && Target->Visuals.bDeathAnimLying && !bBuilding && !Target->Visuals.bExplodeOnDeath && !Target->bHiddenByFog
		&& Now - Target->LastBloodDecalTime >= 0.6f && FVornFXRand::FRand() < UVornGameSettings::Get()->BloodSplatChance * (bCommander ? 1.4f : 1.f))
	{
		if (UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(this))
		{
			// Stamped only when a decal is really added; a failed draw leaves the next hit free to
			// try again.
			Target->LastBloodDecalTime = Now;
			const FVector Along = Horizontal(Direction);
			const FVector Across(-Along.Y, Along.X, 0.0);
			// Drawn one per statement (across first, as the game has always drawn them), so that any
			// compiler takes them in the same order.
			const double AcrossDistance = -25.0 + FVornFXRand::FRand() * 50.0;
			// Lands 20 to 65 units behind the target as seen from the shooter, and up to 25 to
			// either side.
			const double AlongDistance = 20.0 + FVornFXRand::FRand() * 45.0;
			const FVector Spot = Target->GetActorLocation() + Along * AlongDistance + Across * AcrossDistance;
			Subsystem->AddBloodDecal(Spot, 30.f + FVornFXRand::FRand() * 18.f, false, 0.2f, -1.f, 1.f, 30.f, false);
		}
	}

	// Impact explosions: every explosive hit, and now and then a heavy round on a building.
	const float Spacing = bExplosive ? 0.3f : 1.2f;
	// A building hit by ordinary rounds explodes on one hit in ten, or one in five from a
	// commander. For explosive damage the chance is 1, so in practice the 0.3 s spacing is the
	// limit.
	const float Chance = bExplosive ? 1.f : (bCommander ? 0.2f : 0.1f);
	if (!bExplosive && !bBuilding) return;
	if (Now - Target->LastImpactExplosionTime < Spacing || !(FVornFXRand::FRand() < Chance)) return;
	// Written only after both tests pass, so a failed draw does not restart the spacing. The time
	// is kept on the target and therefore shared by all its shooters.
	Target->LastImpactExplosionTime = Now;
	UVornImpactFX::SpawnExplosion(this, Point, bBuilding ? 200.f : 130.f, false, EVornBlastMark::None, 0, 0.f);
}

// Each shot of a volley takes its muzzle when it fires, so it follows a moving unit. Flags are 0:
// ability shots are never drawn as missed, critical or precise.
void AVornUnitBase::PlayVolleyShot(EVornShotFX Shot, const FVector& End, AVornUnitBase* Target, bool bSound)
{
	// PlayShotFX sets the aim only when it has a target; without this the body would keep turning
	// towards the previous one.
	if (!Target) AimTarget.Reset();
	PlayShotFX(DefaultMuzzle(this), End, Target, Shot, 0, bSound);
}

FVector AVornUnitBase::GetMuzzleLocation() const
{
	// The offset is in the weapon's own space, so the point follows the mesh as it moves and
	// turns.
	if (const UStaticMeshComponent* Weapon = WeaponMeshComponent.Get())
		return Weapon->GetComponentTransform().TransformPosition(MuzzleOffset);
	return DefaultMuzzle(this);
}

// Picks a random point on the side facing the shooter, so calling it twice for one shot gives two
// different points. With a radius of 100 it lies 85 units towards the shooter and up to 45 to
// either side.
FVector AVornUnitBase::GetShotImpactPoint(const FVector& ShooterPoint) const
{
	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	const float Radius = Capsule ? Capsule->GetScaledCapsuleRadius() : 40.f;
	const float HalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 90.f;
	const FVector Location = GetActorLocation();
	const FVector Toward = Horizontal(Location - ShooterPoint);
	const FVector Side(-Toward.Y, Toward.X, 0.0);
	const float V = -0.45f + FVornFXRand::FRand() * 0.9f;
	FVector Point = Location - Toward * (0.85 * Radius) + Side * (V * Radius);
	const double Bottom = Location.Z - HalfHeight;
	double Top = Location.Z + HalfHeight;
	FVector Origin, HalfExtent;
	// The top comes from the set impact height while the unit lives, else from the model's bounds,
	// else from the capsule. A dead unit skips the set height.
	if (ImpactTopHeight > 0.f && !bIsDead)
		Top = Bottom + ImpactTopHeight;
	else if (bUsesStaticModel && GetPlaceholderBounds(Origin, HalfExtent))
		// A building's model decides its height, within reason for a shot to land on it.
		Top = std::clamp(Location.Z + Origin.Z + HalfExtent.Z, Bottom + 60.0, Location.Z + HalfHeight + 200.0);
	// Between 20 and 85 percent of the height, away from ground and roof: a 300 unit building is
	// hit between 60 and 255 above its base.
	Point.Z = Bottom + (0.2 + FVornFXRand::FRand() * 0.65) * (Top - Bottom);
	return Point;
}

// Turns the body mesh, not the actor, so that the rifle points at the aim target. It needs a
// skeletal body and a weapon, and leaves ragdolls alone. Without a living target or an aiming pose
// the offset returns to zero.
void AVornUnitBase::UpdateBodyAim(float DeltaSeconds)
{
	USkeletalMeshComponent* Body = GetMesh();
	const UStaticMeshComponent* Weapon = WeaponMeshComponent.Get();
	if (IsDedicatedServer(this) || !bUsesSkeletalBody || !Body || !Weapon || bRagdoll) return;

	const float Previous = BodyAimOffset;
	const AVornUnitBase* Target = AimTarget.Get();
	const bool bAimPose = CurrentAnimState == EVornAnimState::Aim || CurrentAnimState == EVornAnimState::Fire;
	if (!bIsDead && bAimPose && Target && !Target->bIsDead && FVector::Dist(Target->GetActorLocation(), GetActorLocation()) > 10.0)
	{
		const double ActorYaw = GetActorRotation().Yaw;
		const FVector Toward = Target->GetActorLocation() - GetActorLocation();
		// Unwinding keeps the turn on the short way round: facing 170 with the target at -170
		// gives -340, which becomes 20.
		const double TargetYaw = FMath::UnwindDegrees(std::atan2(Toward.Y, Toward.X) * 180.0 / Pi - ActorYaw);
		// The rifle does not point where the body faces; the turn makes up for the difference.
		const FVector Axis = Weapon->GetComponentTransform().TransformVector(MuzzleAxis);
		// A barrel pointing almost straight up or down has no usable yaw, so the last correction
		// is kept.
		if (Axis.Size2D() > 1e-4)
		{
			// The turn already applied is taken out again. Otherwise the correction would contain
			// its own effect and the body would chase itself.
			const double Measured = FMath::UnwindDegrees(std::atan2(Axis.Y, Axis.X) * 180.0 / Pi - ActorYaw - BodyAimOffset);
			if (!bWeaponAimCorrectionMeasured)
			{
				// The first reading is taken whole so the aim starts right; later ones are eased
				// in, and only in the aim pose. During the fire pose the correction stands still.
				WeaponAimCorrection = static_cast<float>(Measured);
				bWeaponAimCorrectionMeasured = true;
			}
			else if (CurrentAnimState == EVornAnimState::Aim)
			{
				WeaponAimCorrection = static_cast<float>(FMath::FInterpTo(WeaponAimCorrection, Measured, DeltaSeconds, 4.0));
			}
		}
		// The target may pull the body 30 degrees at most, and the rifle's correction comes on
		// top, up to 60 in total. A target at 50 with a correction of 8 gives 30 - 8 = 22.
		const double Wanted = std::clamp(std::clamp(TargetYaw, -30.0, 30.0) - WeaponAimCorrection, -60.0, 60.0);
		BodyAimOffset = static_cast<float>(FMath::FInterpConstantTo(BodyAimOffset, Wanted, DeltaSeconds, 300.0));
	}
	else
	{
		// Returns at 150 degrees per second, half the speed used for taking aim.
		BodyAimOffset = static_cast<float>(FMath::FInterpConstantTo(BodyAimOffset, 0.0, DeltaSeconds, 150.0));
	}

	const FRotator Base = Visuals.MeshRotation;
	// Built from the configured rotation each time, so the offset replaces the last one and does
	// not add up.
	Body->SetRelativeRotation(FRotator(Base.Pitch, Base.Yaw + BodyAimOffset, Base.Roll));
	// The location is set again only when the turn changed, and once at the start even if the
	// offset is still zero.
	if (BodyAimOffset != Previous || !bBodyAimPlaced)
	{
		Body->SetRelativeLocation(GetBodyRelativeLocation());
		bBodyAimPlaced = true;
	}
}
