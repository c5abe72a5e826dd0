// How a unit died (the death blow every client receives), the death sequence, and revive.
#include "Korvandrel/Units/VornUnitBase.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

// Server only. The origin is the reported point, else the source's location, else the victim's
// own; a zero vector counts as not reported. The blow is built in a local and stored whole at the
// end, so nothing of an earlier record stays behind.
void AVornUnitBase::RecordDeathBlow(const FVornDamageInfo& Info)
{
	if (!HasAuthority()) return;
	const AVornUnitBase* Source = Info.Source.Get();
	const FVector Location = GetActorLocation();

	FVector Origin = Location;
	if (!Info.Origin.IsZero() && !Info.Origin.ContainsNaN()) Origin = Info.Origin;
	else if (Source) Origin = Source->GetActorLocation();

	// A shooter the victim's side cannot see must not be given away by the direction of the fall.
	if (Source && Source != this && Info.AreaRadius <= 1.f && UVornGameSettings::Get()->bFogOfWarEnabled)
		if (const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this))
			if (!Vision->IsUnitVisibleToTeam(Source, Team)) Origin = Location;

	FVornDeathBlow Blow;
	Blow.Origin = Origin;
	Blow.Hint = Info.Hint;
	if (Blow.Hint == EVornHitHint::None && (Info.Type == EVornDamageType::Explosive || Info.Type == EVornDamageType::Aerial))
		Blow.Hint = EVornHitHint::Explosive;
	Blow.Type = Info.Type;
	Blow.bCritical = Info.bCritical;
	if (Info.AreaRadius > 1.f && std::isfinite(Info.AreaRadius))
	{
		// Closeness to the blast as one byte: 255 at the centre, 0 at the edge or beyond. A victim
		// 200 away in a radius of 400 gives 0.5 * 255 + 0.5 = 128.
		const double Near = std::clamp(FVector::Dist2D(Location, Origin) / Info.AreaRadius, 0.0, 1.0);
		Blow.NearCenter = static_cast<uint8>(std::floor((1.0 - Near) * 255.0 + 0.5));
	}
	// Negative slots become -1 and large ones stop at 127, because a bigger number would wrap in
	// the int8.
	Blow.SourceSlot = Info.SourceSlot < 0 ? int8(-1) : static_cast<int8>(std::min(Info.SourceSlot, 127));
	Blow.KillerPlayer = Source ? Source->GetOwningPlayerState() : nullptr;
	Blow.bByCommander = Source && Source->GetUnitKind() == EVornUnitKind::Commander;
	Blow.bValid = true;
	DeathBlow = Blow;
}

// Runs once per life, on the server: a second call returns at the dead flag until Revive clears
// it. The steps up to the flag, OnDeath among them, still see a living unit.
void AVornUnitBase::Die(AVornUnitBase* Killer)
{
	if (!HasAuthority() || bIsDead) return;
	if (!IsValid(Killer)) Killer = nullptr;

	OnDeath(Killer);
	CancelTelegraphReaction();
	ResetPrecision();
	if (IsCommander()) LogCommanderDeathRecap(this, Killer);

	bIsDead = true;
	ClearAttack();
	CancelChanneledAbilities();
	AggroTarget.Reset();
	if (UVornOrderComponent* Orders = OrderComponent.Get()) Orders->ClearOrders();

	if (AAIController* AI = GetController<AAIController>()) AI->StopMovement();
	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		Movement->StopMovementImmediately();
		Movement->DisableMovement();
	}
	if (UCapsuleComponent* Capsule = GetCapsuleComponent()) Capsule->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	PauseTicksForDeath(true);

	if (AbilitySystem) AbilitySystem->AddLooseGameplayTag(TAG_State_Dead);
	DeathServerTime = static_cast<float>(GetServerTimeSeconds());
	if (IsStructure())
	{
		ForceNetUpdate();
		CachedHealthFraction = 0.f;
	}

	RefreshLifeStateVisuals();
	const UWorld* World = GetWorld();
	if (World && !World->IsDedicatedServer() && ShouldPlayDestruction()) PlayStructureDestruction();

	VORN_LOG(LogVorn, Log, "%s (%s) morreu. Assassino: %s", GetName().c_str(), VornTeamUtil::GetTeamDisplayName(Team).c_str(),
		Killer ? Killer->GetName().c_str() : "-");

	// Listeners come last, so they find the unit flagged dead, its orders cleared, its collision
	// off and its death time stamped.
	OnUnitDied.Broadcast(this, Killer);
	if (AVornGameMode* GameMode = AVornGameMode::Get(this)) GameMode->OnUnitDied(this, Killer);
}

// Undoes what Die switched off. The location is checked before anything changes, so a refused
// revive leaves the unit dead as it was.
void AVornUnitBase::Revive(const FVector& Location, float HealthFraction)
{
	if (!HasAuthority() || !bIsDead) return;
	if (Location.ContainsNaN())
	{
		VORN_LOG(LogVorn, Warning, "%s: reviver recusado, posicao invalida", GetName().c_str());
		return;
	}
	if (IsStructure()) ForceNetUpdate();

	bIsDead = false;
	// A blank blow replaces the old one, so the record of the last death does not carry into the
	// new life.
	DeathBlow = FVornDeathBlow();
	MarkLifeStart();
	// Moved while the capsule is still without collision, so the body blocks nothing at the place
	// where it died. There is no sweep, so obstacles on the way do not stop it.
	SetActorLocation(Location, false, nullptr, ETeleportType::TeleportPhysics);

	if (UCapsuleComponent* Capsule = GetCapsuleComponent()) Capsule->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
	if (UCharacterMovementComponent* Movement = GetCharacterMovement()) Movement->SetMovementMode(Movement->DefaultLandMovementMode);
	PauseTicksForDeath(false);

	if (AbilitySystem && Attributes)
	{
		AbilitySystem->RemoveLooseGameplayTag(TAG_State_Dead);
		// At least one percent of health, so a zero or non-finite fraction cannot bring back a
		// unit with none. 0.5 with a maximum of 800 gives 400; energy comes back full.
		const float Fraction = std::isfinite(HealthFraction) ? std::clamp(HealthFraction, 0.01f, 1.f) : 0.01f;
		AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), Fraction * GetMaxHealth());
		AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetEnergyAttribute(), GetMaxEnergy());
	}

	NextAttackTime = 0.f;
	LastAttacker.Reset();
	// Damage dealt before the death must not count towards the next one.
	AssistList.clear();
	DamageLog.clear();
	if (IsStructure()) CachedHealthFraction = GetHealthFraction();

	RefreshLifeStateVisuals();
}

// Remembers which ticks it turned off and resumes only those, so a component that was already idle
// stays idle. Two pauses in a row would record both as not ticking and resume nothing; the dead
// flag in Die prevents that.
void AVornUnitBase::PauseTicksForDeath(bool bPause)
{
	UVornOrderComponent* Orders = OrderComponent.Get();
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	if (bPause)
	{
		bOrderTickPausedByDeath = Orders && Orders->IsComponentTickEnabled();
		if (bOrderTickPausedByDeath) Orders->SetComponentTickEnabled(false);
		// A commander's walking tick also runs the clock that hands its troops' right of way back; it
		// keeps ticking so that clock stays where it would be after a respawn.
		bMovementTickPausedByDeath = Movement && Movement->IsComponentTickEnabled() && !IsCommander();
		if (bMovementTickPausedByDeath) Movement->SetComponentTickEnabled(false);
		return;
	}
	if (bOrderTickPausedByDeath && Orders) Orders->SetComponentTickEnabled(true);
	if (bMovementTickPausedByDeath && Movement) Movement->SetComponentTickEnabled(true);
	bOrderTickPausedByDeath = false;
	bMovementTickPausedByDeath = false;
}

void AVornUnitBase::MarkLifeStart()
{
	if (!HasAuthority()) return;
	LifeStartServerTime = static_cast<float>(GetServerTimeSeconds());
}
