/*
 * Runs the Sniper's five abilities on top of UVornGameplayAbility. The piercing shot and the ammo
 * toggle do their work and end inside ActivateAbility, while camouflage and the calibrated shot
 * stay active and wait on a timer. Those two override EndAbility to clear their timer and undo
 * their state before the base ends the ability, so a finished run and a cancelled one share one
 * cleanup. The steady aim has no activation code here and supplies only values and text. The
 * descriptions are built from the same fields that gameplay reads, so changed numbers show up in
 * the text as well.
 */
#include "Korvandrel/Abilities/Sniper/VornSniperAbilities.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Object/Property.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UGA_PiercingShot)
VORN_IMPLEMENT_CLASS(UGA_Camouflage)
VORN_IMPLEMENT_CLASS(UGA_SpecialAmmo)
VORN_IMPLEMENT_CLASS(UGA_CalibratedShot)
VORN_IMPLEMENT_CLASS(UGA_SteadyAim)

// The commander reads these by name: the rounds from slot 2, the steady stance from slot 4.
VORN_BEGIN_PROPERTIES(UGA_SpecialAmmo)
	VORN_PROPERTY(BurnPerSecond);
	VORN_PROPERTY(BurnSeconds);
	VORN_PROPERTY(ArmorReduction);
	VORN_PROPERTY(ArmorSeconds);
VORN_END_PROPERTIES()

VORN_BEGIN_PROPERTIES(UGA_SteadyAim)
	VORN_PROPERTY(StillSeconds);
	VORN_PROPERTY(RangeBonus);
	VORN_PROPERTY(CritChance);
	VORN_PROPERTY(CritMultiplier);
VORN_END_PROPERTIES()

using VornTextUtil::FormatLevelValues;
using VornTextUtil::FormatNumber;

namespace
{
	// Shots leave and arrive at chest height.
	constexpr double ShotHeight = 30.0;
	// Below this horizontal speed (units per second, squared) the Sniper counts as standing still.
	constexpr double StillSpeedSquared = 25.0;

	// Asked anew at each use instead of being cached, so the damage, the telegraph and the
	// descriptions follow one switch.
	bool PrecisionShotsOn() { return UVornGameSettings::Get()->bPrecisionShots; }
}

// ---- Piercing shot ------------------------------------------------------------------------------------------

UGA_PiercingShot::UGA_PiercingShot()
{
	DisplayName = "Tiro Perfurante";
	Targeting = EVornTargeting::Line;
	// Separate from Length, which alone decides how far the shot hits: a click at 300 still sends
	// the shot the full 1200.
	CastRange = {1200.f, 1200.f, 1200.f, 1200.f};
	EnergyCost = {80.f, 90.f, 100.f, 110.f};
	Cooldown = {14.f, 14.f, 14.f, 14.f};
	CastPoint = 0.3f;
	bDirectional = true;
	bTelegraphCast = true;
	BotUse = EVornBotAbilityUse::Offensive;
}

// Turns the cast point into a flat direction, gathers enemies in a circle around the whole line,
// keeps those inside the strip and damages each. Hit confirmations and the closing of the
// telegraph wait until all damage is dealt, because they need to know who is still there.
void UGA_PiercingShot::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	if (!Caster) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo))
	{
		// The telegraph reaction needs closing on this path too; a cast that goes through closes
		// it with FinishTelegraphReaction instead.
		Caster->CancelTelegraphReaction();
		return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	}

	const FVector Origin = Caster->GetActorLocation();
	const FVector Aim = GetCastLocation() - Origin;
	FVector Direction(Aim.X, Aim.Y, 0.0);
	// A click on the Sniper's own position gives no direction, and normalizing it would leave a
	// zero vector, so the shot goes where the Sniper faces.
	if (std::abs(Direction.X) <= 0.0001 && std::abs(Direction.Y) <= 0.0001) Direction = Caster->GetActorForwardVector();
	// The forward vector may carry height, so Z is dropped again. Unit length is required: it
	// makes Along and Across below come out in world units.
	Direction = FVector(Direction.X, Direction.Y, 0.0).GetSafeNormal();
	const float D = GetValueAtLevel(Damage);
	Caster->SendAbilityShot(EVornShotFX::Pierce, Origin + Direction * Length + FVector(0.0, 0.0, ShotHeight), nullptr);

	// The width test matters because a unit exactly on the axis has Across 0, which would still
	// pass Across <= CoreHalfWidth when the core is set to 0.
	const bool bCoreEnabled = PrecisionShotsOn() && CoreHalfWidth > 0.f;
	// The circle sits at the middle of the line. With the defaults its radius is 600 + 70 = 670,
	// enough for the strip's corners, which lie about 604 from that middle. It also takes in units
	// outside the strip, so each candidate is tested again below.
	const TArray<AVornUnitBase*> Candidates = UVornEffectLibrary::FindUnitsInRadius(Caster, Origin + Direction * (Length / 2.f),
		Length / 2.f + HalfWidth, Caster, EVornUnitFilter::Enemies, true, EVornTeam::None);
	// Damage can kill, and a death can destroy actors: hold the hits weakly and re-check them.
	TArray<TWeakObjectPtr<AVornUnitBase>> Hits;
	int32 CoreHits = 0;
	for (AVornUnitBase* Candidate : Candidates)
	{
		const FVector R = Candidate->GetActorLocation() - Origin;
		// Dot product for the distance along the line, cross product for the distance from it.
		// With direction (1, 0), a unit at offset (500, 40) has Along 500 and Across 40: inside
		// the half width of 70 but outside the core of 25, so it takes 100 at level 1. At (500,
		// 20) it would take 100 * 1.5 = 150.
		const double Along = Direction.X * R.X + Direction.Y * R.Y;
		const double Across = std::abs(Direction.X * R.Y - Direction.Y * R.X);
		// Only the actor's location counts, not the size of its body. Both ends of the line and
		// its edges are inclusive.
		if (Along < 0.0 || Along > Length || Across > HalfWidth) continue;
		const EVornUnitKind Kind = Candidate->GetUnitKind();
		const bool bCore = bCoreEnabled && Kind != EVornUnitKind::Structure && Kind != EVornUnitKind::Ancient && Across <= CoreHalfWidth;
		// Copied before the damage, since the log line below runs when the candidate may already
		// be gone.
		const FString TargetName = Candidate->GetName();
		Hits.push_back(Candidate);
		CoreHits += bCore ? 1 : 0;
		Candidate->ReceiveDamage(FVornDamageInfo{.Amount = bCore ? D * CoreMultiplier : D, .Type = EVornDamageType::Bullet, .Source = Caster,
			.Label = FName("Tiro Perfurante"), .bCritical = false, .bPrecise = bCore, .SourceSlot = GetSlotIndex(), .Origin = Origin,
			.Hint = EVornHitHint::Pierce, .AreaRadius = 0.f});
		if (bCore)
			VORN_LOG(LogVorn, VeryVerbose, "Certeiro: Tiro Perfurante de %s no centro de %s (%.0f da linha)", Caster->GetName().c_str(),
				TargetName.c_str(), Across);
	}

	// Resolved after the last hit, so a unit destroyed by a later hit's consequences is dropped
	// too. Hits keeps its full size, and the log therefore still counts the units that were
	// destroyed.
	TArray<AVornUnitBase*> Alive;
	for (const TWeakObjectPtr<AVornUnitBase>& Hit : Hits)
		if (AVornUnitBase* Unit = Hit.Get()) Alive.push_back(Unit);
	// Nearest first, so the index sent with each confirmation gives the order in which the shot
	// passes through the units. The stable sort keeps units at equal distance in the order they
	// were hit.
	std::stable_sort(Alive.begin(), Alive.end(), [&Origin](const AVornUnitBase* A, const AVornUnitBase* B)
		{ return FVector::DistSquared2D(A->GetActorLocation(), Origin) < FVector::DistSquared2D(B->GetActorLocation(), Origin); });
	// The index travels as a uint8. Without the cap, index 300 would wrap to 44 and look like an
	// early hit; with it, everything past 255 shares the last value.
	for (size_t i = 0; i < Alive.size(); ++i)
		Alive[i]->BroadcastHitConfirm(EVornShotFX::Pierce, static_cast<uint8>(std::min<size_t>(i, 255)), Caster);
	Caster->FinishTelegraphReaction(Alive);
	VORN_LOG(LogVorn, Verbose, "Tiro Perfurante de %s: %d alvo(s), %d no centro", Caster->GetName().c_str(), static_cast<int32>(Hits.size()),
		CoreHits);
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

// Describes the strip that ActivateAbility tests, so a change to the hit test has to be made here
// as well. The fields are half widths and the shape wants full ones: 70 becomes 140 and the core's
// 25 becomes 50.
FVornTelegraphShape UGA_PiercingShot::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const
{
	FVornTelegraphShape Shape;
	// Selects the line case of FVornTelegraphShape::Contains, which starts at the origin and
	// splits Width evenly to both sides.
	Shape.Shape = 2;
	Shape.Length = Length;
	Shape.Width = 2.f * HalfWidth;
	Shape.CoreWidth = PrecisionShotsOn() ? 2.f * CoreHalfWidth : 0.f;
	return Shape;
}

FText UGA_PiercingShot::GetDescription(const AVornUnitBase* /*Unit*/, int32 Level) const
{
	const float D = GetLevelValue(Damage, Level);
	FText Text = Printf("Tiro em linha de %s por %s de largura na direcao do clique: atravessa e causa %s de dano de tiro em cada inimigo. "
						"Preparo de %s s com a linha no chao para quem ve a Mira.",
		FormatNumber(Length).c_str(), FormatNumber(HalfWidth * 2.f).c_str(), FormatNumber(D).c_str(), FormatNumber(CastPoint).c_str());
	// Same condition as bCoreEnabled in ActivateAbility, so the text mentions the stronger hit
	// only when it can happen.
	if (PrecisionShotsOn() && CoreHalfWidth > 0.f)
		Text += Printf(" Quem fica na faixa clara do meio (%s de largura) leva o tiro certeiro: %s.", FormatNumber(CoreHalfWidth * 2.f).c_str(),
			FormatNumber(D * CoreMultiplier).c_str());
	return Text;
}

FText UGA_PiercingShot::GetLevelSummary() const { return Printf("Dano %s", FormatLevelValues(Damage, -1).c_str()); }

FText UGA_PiercingShot::GetUsageTip() const
{
	return "Alinhe varios inimigos (uma onda, um corredor) ou acabe com quem esta fugindo em linha reta.";
}

// ---- Camouflage -------------------------------------------------------------------------------------------

UGA_Camouflage::UGA_Camouflage()
{
	DisplayName = "Posicao Camuflada";
	Targeting = EVornTargeting::NoTarget;
	EnergyCost = {50.f, 50.f, 50.f, 50.f};
	Cooldown = {20.f, 20.f, 20.f, 20.f};
	CastPoint = 0.f;
	bStopsCaster = true;
	BotUse = EVornBotAbilityUse::Escape;
}

// Only arms the ability: it stays active after this returns, and CheckCamouflage decides on each
// tick whether to hide the caster, keep waiting or end.
void UGA_Camouflage::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	const AVornUnitBase* Caster = GetUnit();
	if (!Caster || !CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	// Cleared by hand at each activation; still time left over from an earlier use would grant
	// invisibility too soon.
	ArmedElapsed = 0.f;
	StillElapsed = 0.f;
	bCamouflaged = false;
	// Baseline for spotting later casts: CheckCamouflage compares the caster's running count with
	// this value.
	SeenCastCount = Caster->CastCount;
	GetWorld()->GetTimerManager().SetTimer(CheckTimer, this, &UGA_Camouflage::CheckCamouflage, CheckPeriod, true, CheckPeriod);
}

// Works in two phases. While armed it adds up still time until the caster is hidden or the time
// runs out; once hidden it only watches for the first thing that breaks the stillness.
void UGA_Camouflage::CheckCamouflage()
{
	const AVornUnitBase* Caster = GetUnit();
	if (!Caster || Caster->bIsDead)
	{
		K2_CancelAbility();
		return;
	}
	// The caster's own cast of this ability counts once after activation; toggling the rounds is allowed.
	const int32 Casts = Caster->CastCount;
	// Example: with SeenCastCount at 7, a count of 7 means no cast and 8 means one, which is
	// judged by its slot. A count of 9 breaks at once, because LastCastSlot names only the latest
	// cast and the other could have been anything.
	bool bCastBreak = false;
	if (Casts == SeenCastCount + 1)
	{
		const UVornGameplayAbility* Last = Caster->GetAbilityInSlot(Caster->LastCastSlot);
		bCastBreak = !Cast<UGA_Camouflage>(Last) && !Cast<UGA_SpecialAmmo>(Last);
	}
	else
	{
		bCastBreak = Casts != SeenCastCount;
	}
	// Moved forward on each tick, so one cast breaks the stillness for a single check and the
	// count can begin again while still armed.
	SeenCastCount = Casts;
	const FVector Velocity = Caster->GetVelocity();
	// Height is ignored and the limit is a speed of 5. A velocity of (3, 3) gives 18 and counts as
	// still; (4, 4) gives 32 and does not.
	const bool bStill = Velocity.X * Velocity.X + Velocity.Y * Velocity.Y < StillSpeedSquared && !Caster->IsAttacking() && !bCastBreak;

	if (bCamouflaged)
	{
		// There is no way back to the armed phase: the whole ability ends, and EndAbility takes
		// the tag away.
		if (!bStill) K2_EndAbility();
		return;
	}
	// The armed clock runs whether the caster moves or not, while the still clock restarts at
	// every break. With the defaults, a caster last seen moving at 4.0 s gets ten still ticks by
	// 6.0 s. Both limits are then met on the same tick, and success wins because it is tested
	// first.
	ArmedElapsed += CheckPeriod;
	StillElapsed = bStill ? StillElapsed + CheckPeriod : 0.f;
	// Summed steps of 0.2 drift: forgive the rounding so ten steps make two seconds.
	if (StillElapsed >= StillSeconds - 1e-4f)
		SetCamouflaged(true);
	else if (ArmedElapsed >= ArmedSeconds - 1e-4f)
		K2_EndAbility();
}

void UGA_Camouflage::SetCamouflaged(bool bOn)
{
	const AVornUnitBase* Caster = GetUnit();
	UAbilitySystemComponent* Component = GetAbilitySystemComponentFromActorInfo();
	// Acting only on a change keeps the tag's additions and removals paired. EndAbility calls this
	// with false even when the caster was never hidden, and an unmatched removal could take away a
	// count that another source added.
	if (!Caster || !Component || bOn == bCamouflaged) return;
	bCamouflaged = bOn;
	if (bOn)
		Component->AddReplicatedLooseGameplayTag(TAG_State_Invisible);
	else
		Component->RemoveReplicatedLooseGameplayTag(TAG_State_Invisible);
	VORN_LOG(LogVorn, Verbose, "%s %s", Caster->GetName().c_str(), bOn ? "camuflado" : "revelado");
}

// Reached from the timer's own decisions as well as from a failed activation, so each step has to
// work when no timer was started and no tag was given.
void UGA_Camouflage::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled)
{
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(CheckTimer);
	// Done before the base call, so finding the unit and its component does not depend on what the
	// base leaves in place.
	SetCamouflaged(false);
	Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
}

FText UGA_Camouflage::GetDescription(const AVornUnitBase* /*Unit*/, int32 /*Level*/) const
{
	return Printf("Para na hora e fica invisivel depois de %s s parada sem atacar (tem %s s para conseguir). Atacar ou usar habilidade, "
				  "granada ou item revela; detectores tambem.",
		FormatNumber(StillSeconds).c_str(), FormatNumber(ArmedSeconds).c_str());
}

// Empty because nothing here changes with level: the two times are single values, and cost and
// cooldown repeat the same number.
FText UGA_Camouflage::GetLevelSummary() const { return FText(); }

FText UGA_Camouflage::GetUsageTip() const
{
	return "Para sumir de quem te persegue sem visao verdadeira, ou esperar escondida pelo Disparo Calibrado.";
}

// ---- Special ammo ------------------------------------------------------------------------------------------

UGA_SpecialAmmo::UGA_SpecialAmmo()
{
	DisplayName = "Municao Especial";
	Targeting = EVornTargeting::NoTarget;
	EnergyCost = {0.f, 0.f, 0.f, 0.f};
	// With no energy cost, this short cooldown is the only price set here for switching back and
	// forth.
	Cooldown = {0.5f, 0.5f, 0.5f, 0.5f};
	CastPoint = 0.f;
	bToggle = true;
	BotUse = EVornBotAbilityUse::Never;
}

// Keeps no state of its own: the mode lives on the commander, so the ability can end at once and
// the chosen rounds stay in use.
void UGA_SpecialAmmo::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	// The cast also filters by class. On another kind of unit the ability is cancelled before the
	// commit, so no cooldown is spent.
	AVornCommanderSniper* Sniper = Cast<AVornCommanderSniper>(GetUnit());
	if (!Sniper || !CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	Sniper->ToggleAmmoMode();
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FText UGA_SpecialAmmo::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	// Stays empty when Unit is not a Sniper, and the text then leaves out the current mode.
	FText Now;
	if (const AVornCommanderSniper* Sniper = Cast<AVornCommanderSniper>(Unit))
		Now = Sniper->GetAmmoMode() == EVornSpecialAmmo::Piercing ? " Agora: perfurante." : " Agora: incendiaria.";
	return Printf("Troca a municao dos tiros comuns: incendiaria (%s de dano por segundo por %s s) ou perfurante (-%s de armadura por %s s).%s",
		FormatNumber(GetLevelValue(BurnPerSecond, Level)).c_str(), FormatNumber(BurnSeconds).c_str(),
		FormatNumber(GetLevelValue(ArmorReduction, Level)).c_str(), FormatNumber(ArmorSeconds).c_str(), Now.c_str());
}

FText UGA_SpecialAmmo::GetLevelSummary() const
{
	return Printf("Queima %s/s; armadura -%s", FormatLevelValues(BurnPerSecond, -1).c_str(), FormatLevelValues(ArmorReduction, -1).c_str());
}

FText UGA_SpecialAmmo::GetUsageTip() const
{
	return "Incendiaria contra quem tem pouca armadura e foge; perfurante contra o Martelo, o Pa e estruturas.";
}

// ---- Calibrated shot ----------------------------------------------------------------------------------------

UGA_CalibratedShot::UGA_CalibratedShot()
{
	DisplayName = "Disparo Calibrado";
	Targeting = EVornTargeting::Unit;
	// Matches the three entries in CastRange, EnergyCost, Cooldown and Damage; raising it means
	// extending each of them.
	MaxLevel = 3;
	CastRange = {3000.f, 3500.f, 4000.f};
	EnergyCost = {150.f, 200.f, 250.f};
	Cooldown = {60.f, 60.f, 60.f};
	CastPoint = 0.1f;
	bBotCommandersOnly = true;
	BotUse = EVornBotAbilityUse::Offensive;
	AbilityTags.AddTag(TAG_Ability_Channeled);
}

// Validates the target, pays, then starts the aim and leaves the shot to AimTimer. The telegraph,
// the channelling and the timer all take AimSeconds, so the line on the target, the channel and
// the shot finish together.
void UGA_CalibratedShot::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	AVornUnitBase* Target = Cast<AVornUnitBase>(GetCastOrder().TargetActor.Get());
	// Checked before the commit: a wrong target costs nothing.
	if (!Caster || !Target || Target->bIsDead || !Caster->IsEnemyOf(Target) || Target->GetUnitKind() != EVornUnitKind::Commander ||
		!Caster->CanSee(Target))
		return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);

	// Held weakly because the target can be destroyed during the aim; FireCalibratedShot then
	// finds null and deals no damage.
	ShotTarget = Target;
	if (UVornOrderComponent* Orders = Caster->GetOrderComponent()) Orders->StopMoving();
	Caster->SendAttackWindupFX(Target);
	Caster->BeginCastTelegraphOnUnit(GetSlotIndex(), Target, AimSeconds);
	BeginChanneling(AimSeconds);
	GetWorld()->GetTimerManager().SetTimer(AimTimer, this, &UGA_CalibratedShot::FireCalibratedShot, AimSeconds, false);
}

// Runs once when the aim is complete. If either unit has died by then, it skips the shot and just
// ends the ability, with the cost already paid.
void UGA_CalibratedShot::FireCalibratedShot()
{
	AVornUnitBase* Caster = GetUnit();
	AVornUnitBase* Target = ShotTarget.Get();
	// Neither sight nor range is asked again: once the aim is complete the shot goes.
	if (Caster && Caster->IsAlive() && Target && Target->IsAlive())
	{
		// Names are copied first because the log line comes after the damage, when the target may
		// no longer exist.
		const FString CasterName = Caster->GetName();
		const FString TargetName = Target->GetName();
		// Sent before the damage, while the target is sure to have a location to aim the effect
		// at.
		Caster->SendAbilityShot(EVornShotFX::Calibrated, Target->GetActorLocation() + FVector(0.0, 0.0, ShotHeight), Target);
		Target->ReceiveDamage(FVornDamageInfo{.Amount = GetValueAtLevel(Damage), .Type = EVornDamageType::Bullet, .Source = Caster,
			.Label = FName("Disparo Calibrado"), .bCritical = false, .bPrecise = false, .SourceSlot = GetSlotIndex(),
			.Origin = Caster->GetActorLocation(), .Hint = EVornHitHint::Calibrated, .AreaRadius = 0.f});
		// The blow may have destroyed the target; the record takes it only while it stands.
		TArray<AVornUnitBase*> Hit;
		if (AVornUnitBase* Still = ShotTarget.Get()) Hit.push_back(Still);
		// Has to come before K2_EndAbility: EndAbility cancels the telegraph reaction, and doing
		// that first would close it without the hit.
		Caster->FinishTelegraphReaction(Hit);
		VORN_LOG(LogVorn, Log, "Disparo Calibrado: %s acertou %s", CasterName.c_str(), TargetName.c_str());
	}
	K2_EndAbility();
}

void UGA_CalibratedShot::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled)
{
	// This is what stops a cancelled aim from firing: without it the timer would still run out and
	// call FireCalibratedShot.
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(AimTimer);
	if (AVornUnitBase* Caster = GetUnit()) Caster->CancelTelegraphReaction();
	ShotTarget.Reset();
	// The base removes the channelling effect.
	Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
}

FText UGA_CalibratedShot::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	// Sight is needed to start the aim only: a target that hides during it is still hit.
	return Printf("Mira por %s s num Comandante inimigo visivel a ate %s e acerta %s de dano. O alvo ve a linha da mira; atordoar a Mira "
				  "cancela, mas sumir da visao depois que a mira comecou nao salva o alvo.",
		FormatNumber(AimSeconds).c_str(), FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(GetLevelValue(Damage, Level)).c_str());
}

FText UGA_CalibratedShot::GetLevelSummary() const
{
	// Lists the plain CastRange table, whereas GetDescription asks GetCastRangeFor with the unit
	// at hand.
	return Printf("Dano %s; alcance %s", FormatLevelValues(Damage, -1).c_str(), FormatLevelValues(CastRange, -1).c_str());
}

FText UGA_CalibratedShot::GetUsageTip() const
{
	return "Para acabar com um Comandante ferido longe da luta, de um lugar onde ninguem alcance a Mira.";
}

// ---- Steady aim (passive) ------------------------------------------------------------------------------------

UGA_SteadyAim::UGA_SteadyAim()
{
	DisplayName = "Ponto Fixo";
	SetUpAsPassive();
}

FText UGA_SteadyAim::GetDescription(const AVornUnitBase* Unit, int32 /*Level*/) const
{
	// The crit fields are fractions, so they are multiplied by 100 for display: 0.15 reads as 15%
	// and 1.75 as 175%.
	if (!PrecisionShotsOn())
		return Printf("Parada por %s s, ganha +%s de alcance e %s%% de chance de critico de %s%%. Andar desfaz.", FormatNumber(StillSeconds).c_str(),
			FormatNumber(RangeBonus).c_str(), FormatNumber(CritChance * 100.f).c_str(), FormatNumber(CritMultiplier * 100.f).c_str());
	// Without a unit the class defaults stand in, so the text can be shown before any Sniper
	// exists.
	const FVornUnitStats& Stats = Unit ? Unit->Stats : GetDefault<AVornCommanderSniper>()->Stats;
	// The stance saves one shot but never goes below the first: PrecisionShots of 4 shows 3, and 1
	// stays 1.
	return Printf("Parada por %s s, ganha +%s de alcance e a mira fecha um tiro mais cedo (certeiro no %do tiro). Andar desfaz. Tiro certeiro: %s.",
		FormatNumber(StillSeconds).c_str(), FormatNumber(RangeBonus).c_str(), std::max(Stats.PrecisionShots - 1, 1),
		VornUnitText::FormatPrecisionShots(Stats).c_str());
}

FText UGA_SteadyAim::GetLevelSummary() const { return FText(); }

FText UGA_SteadyAim::GetUsageTip() const
{
	return "Escolha um lugar seguro atras do time e fique nele: a Mira rende mais parada.";
}
