/*
 * Implements the Medic's four casts and the passive that strengthens two of them. Trauma kit and
 * stimulant share one target rule that falls back to the caster, check it before committing, apply
 * timed effects and end at once. The evacuation drone accepts only another ally and stays active
 * while a repeating timer moves that ally, so its pull state lives on the ability until EndAbility
 * clears it. The field hospital spawns a zone and hands it values fixed at cast time. Trauma kit
 * and hospital both ask UGA_Triage for the heal multiplier.
 */
#include "Korvandrel/Abilities/Medic/VornMedicAbilities.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/Medic/VornHospitalZone.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornPlacement.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UVornAllyAbility)
VORN_IMPLEMENT_CLASS(UGA_TraumaKit)
VORN_IMPLEMENT_CLASS(UGA_Stimulant)
VORN_IMPLEMENT_CLASS(UGA_EvacDrone)
VORN_IMPLEMENT_CLASS(UGA_FieldHospital)
VORN_IMPLEMENT_CLASS(UGA_Triage)

using VornTextUtil::FormatLevelValues;
using VornTextUtil::FormatNumber;

namespace
{
	// Search box for the pull's destination: 200 units sideways on each axis and 500 vertically,
	// so ground on a slope or step can still be found.
	const FVector EvacProjectionExtent(200.0, 200.0, 500.0);

	// Removes whole effects, not just their tags: an effect that slows and does something else
	// loses both parts. Effects applied after this call are untouched.
	void RemoveEffectsGranting(AVornUnitBase* Unit, std::initializer_list<FGameplayTag> Tags)
	{
		UAbilitySystemComponent* Component = Unit ? Unit->GetAbilitySystemComponent() : nullptr;
		if (!Component) return;
		FGameplayTagContainer Container;
		for (const FGameplayTag& Tag : Tags) Container.AddTag(Tag);
		Component->RemoveActiveEffectsWithGrantedTags(Container);
	}

	// Null covers three cases alike: no world, no navigation system, or navigation that is not
	// built yet. FindArrivalSpot then skips its search for walkable ground.
	const UNavigationSystemV1* BuiltNavigation(const UWorld* World)
	{
		const UNavigationSystemV1* NavSys = World ? UNavigationSystemV1::GetCurrent(World) : nullptr;
		return NavSys && NavSys->IsNavigationBuilt() ? NavSys : nullptr;
	}
}

// ---- Cast on an ally ------------------------------------------------------------------------------------------

UVornAllyAbility::UVornAllyAbility() { Targeting = EVornTargeting::Unit; }

// The destructor is pure virtual in the header, which keeps the class abstract, yet it still needs
// this body because the destructors of derived abilities call it.
UVornAllyAbility::~UVornAllyAbility() = default;

bool UVornAllyAbility::TargetsAllies() const { return true; }

// Unit must not be null; both CanTargetAlly versions test the pointer earlier in the same
// condition.
bool UVornAllyAbility::IsBuildingOrDrone(const AVornUnitBase* Unit)
{
	const EVornUnitKind Kind = Unit->GetUnitKind();
	return Kind == EVornUnitKind::Drone || Kind == EVornUnitKind::Structure || Kind == EVornUnitKind::Ancient;
}

bool UVornAllyAbility::CanTargetAlly(const AVornUnitBase* Caster, const AVornUnitBase* Target) const
{
	// The caster is accepted by identity, so casting on oneself does not depend on what IsAllyOf
	// answers for a unit and itself.
	return Caster && Target && Caster->IsAlive() && Target->IsAlive() && (Target == Caster || Caster->IsAllyOf(Target)) &&
		!IsBuildingOrDrone(Target);
}

AVornUnitBase* UVornAllyAbility::FindCastTarget(AVornUnitBase* Caster) const
{
	if (!Caster) return nullptr;
	AVornUnitBase* Target = Cast<AVornUnitBase>(GetCastOrder().TargetActor.Get());
	// Only an order without a unit falls back to the caster. An order on a dead or enemy unit is
	// refused below rather than turned into a self-cast.
	if (!Target) Target = Caster;
	const EVornUnitKind Kind = Target->GetUnitKind();
	if (!Target->IsAlive() || (Target != Caster && !Caster->IsAllyOf(Target)) || Kind == EVornUnitKind::Structure || Kind == EVornUnitKind::Ancient)
		return nullptr;
	return Target;
}

// ---- Trauma kit ---------------------------------------------------------------------------------------------

UGA_TraumaKit::UGA_TraumaKit()
{
	DisplayName = "Kit de Trauma";
	CastRange = {500.f, 500.f, 500.f, 500.f};
	EnergyCost = {70.f, 80.f, 90.f, 100.f};
	Cooldown = {12.f, 12.f, 12.f, 12.f};
	CastPoint = 0.3f;
	BotUse = EVornBotAbilityUse::AllyHeal;
	BotHealthThreshold = 0.7f;
}

void UGA_TraumaKit::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	AVornUnitBase* Target = FindCastTarget(Caster);
	// The target is settled before the commit, so a refused cast spends nothing. The last two
	// arguments replicate the end and mark it as cancelled.
	if (!Target || !CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	// Spreads the level's heal over the duration: 100 over 3 s is about 33.3 per second, or about
	// 41.7 with the default triage bonus. The bonus is read once here, so an ally who climbs past
	// the threshold during the heal keeps it. The floor of 1 prevents a division by zero.
	const float PerSecond = GetValueAtLevel(Heal) * UGA_Triage::GetHealMultiplier(Caster, Target) / std::max(Seconds, 1.f);
	UVornEffectLibrary::ApplyTimedEffect(Target, UGE_VornHealOverTime::StaticClass(), Seconds, PerSecond, Caster);
	// Frees the ally only from slows present now; one applied during the heal stays.
	RemoveEffectsGranting(Target, {TAG_State_Slowed});
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FText UGA_TraumaKit::GetAllyTargetHint(const AVornUnitBase* Caster, const AVornUnitBase* Target, int32 Level) const
{
	// Uses the same multiplier as the cast, so the hint shows what the ally would get at this
	// moment: 240 becomes 300 below the triage threshold. Without a caster or target it shows the
	// plain heal.
	const float Factor = Caster && Target ? UGA_Triage::GetHealMultiplier(Caster, Target) : 1.f;
	FText Hint = Printf("+%.0f de vida", GetLevelValue(Heal, Level) * Factor);
	if (Factor > 1.f) Hint += " (triagem)";
	if (Target && Target->HasStateTag(TAG_State_Slowed)) Hint += ", tira lentidao";
	return Hint;
}

FText UGA_TraumaKit::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	// The description gives the heal without triage, since it has no target whose health could be
	// tested.
	return Printf("Cura um aliado a ate %s (ou o Cruz) em %s ao longo de %s s e tira lentidoes.", FormatNumber(GetCastRangeFor(Unit, Level)).c_str(),
		FormatNumber(GetLevelValue(Heal, Level)).c_str(), FormatNumber(Seconds).c_str());
}

FText UGA_TraumaKit::GetLevelSummary() const { return Printf("Cura %s", FormatLevelValues(Heal, -1).c_str()); }

FText UGA_TraumaKit::GetUsageTip() const
{
	return "Clique perto do aliado ferido (os aneis mostram a vida de cada um); longe de todos, cura o proprio Cruz.";
}

// ---- Stimulant ------------------------------------------------------------------------------------------------

UGA_Stimulant::UGA_Stimulant()
{
	DisplayName = "Estimulante";
	CastRange = {500.f, 500.f, 500.f, 500.f};
	EnergyCost = {60.f, 60.f, 60.f, 60.f};
	Cooldown = {18.f, 16.f, 14.f, 12.f};
	CastPoint = 0.2f;
	BotUse = EVornBotAbilityUse::AllyBuff;
}

void UGA_Stimulant::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Target = FindCastTarget(GetUnit());
	if (!Target || !CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	// The two buffs take different units: movement gets a multiplier, 1 + 0.2 = 1.2, while attack
	// speed gets 20 points on a base of 100. That is why the texts multiply only SpeedFraction by
	// 100.
	UVornEffectLibrary::ApplyMoveSpeedBuff(Target, Seconds, 1.f + SpeedFraction);
	UVornEffectLibrary::ApplyAttackSpeedBuff(Target, Seconds, AttackSpeedBonus);
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FText UGA_Stimulant::GetAllyTargetHint(const AVornUnitBase* /*Caster*/, const AVornUnitBase* /*Target*/, int32 /*Level*/) const
{
	return Printf("+%s%% velocidade, +%s%% ataque", FormatNumber(SpeedFraction * 100.f).c_str(), FormatNumber(AttackSpeedBonus).c_str());
}

FText UGA_Stimulant::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	return Printf("Aliado a ate %s ganha +%s%% de velocidade de movimento e +%s%% de velocidade de ataque por %s s.",
		FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(SpeedFraction * 100.f).c_str(), FormatNumber(AttackSpeedBonus).c_str(),
		FormatNumber(Seconds).c_str());
}

FText UGA_Stimulant::GetLevelSummary() const { return FText(); }

FText UGA_Stimulant::GetUsageTip() const { return "No aliado que entra na luta, ou no que precisa fugir."; }

// ---- Evacuation drone --------------------------------------------------------------------------------------------

UGA_EvacDrone::UGA_EvacDrone()
{
	DisplayName = "Drone de Evacuacao";
	CastRange = {900.f, 900.f, 900.f, 900.f};
	EnergyCost = {90.f, 100.f, 110.f, 120.f};
	Cooldown = {22.f, 19.f, 16.f, 13.f};
	CastPoint = 0.3f;
	BotUse = EVornBotAbilityUse::AllyHeal;
	BotHealthThreshold = 0.35f;
	// CanTargetAlly refuses the caster here, so bots must not choose themselves.
	bBotSelfTarget = false;
}

bool UGA_EvacDrone::CanTargetAlly(const AVornUnitBase* Caster, const AVornUnitBase* Target) const
{
	// Unlike the base rule, this one excludes the caster: a pull towards oneself has no direction.
	return Caster && Target && Caster != Target && Caster->IsAlive() && Target->IsAlive() && Caster->IsAllyOf(Target) && !IsBuildingOrDrone(Target);
}

void UGA_EvacDrone::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	// Reads the order directly instead of calling FindCastTarget, whose fallback to the caster
	// would be refused anyway. CanTargetAlly also handles the null this cast may give.
	AVornUnitBase* Target = Cast<AVornUnitBase>(GetCastOrder().TargetActor.Get());
	if (!CanTargetAlly(Caster, Target) || !CommitAbility(Handle, ActorInfo, ActivationInfo))
		return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);

	RemoveEffectsGranting(Target, {TAG_State_Stunned, TAG_State_Slowed, TAG_State_Silenced, TAG_State_Rooted});
	// Drops the ally's current orders so that it does not walk against the pull.
	if (UVornOrderComponent* Orders = Target->GetOrderComponent()) Orders->ClearOrders();

	const FVector From = Target->GetActorLocation();
	const FVector Towards = VornAbilityGeometry::HorizontalDirection(Caster->GetActorLocation() - From);
	// Pulls up to PullDistance but stops StopShort away from the Medic. From 900 away the ally
	// moves 600; from 400 it moves 280; at 120 or closer the outer max gives 0 and it stays in
	// place.
	const double Pull = std::min<double>(PullDistance, std::max(0.0, FVector::Dist2D(Caster->GetActorLocation(), From) - StopShort));
	FVector Destination = From + Towards * Pull;
	Destination.Z = From.Z;
	// Only X and Y come from the projection, so the slide stays at the ally's starting height. If
	// no ground is found, the unprojected point is kept and FindArrivalSpot settles the final
	// position.
	if (const UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(GetWorld()))
	{
		FNavLocation Projected;
		if (NavSys->ProjectPointToNavigation(Destination, Projected, EvacProjectionExtent))
			Destination = FVector(Projected.Location.X, Projected.Location.Y, From.Z);
	}

	PulledUnit = Target;
	PullStart = From;
	PullDestination = Destination;
	PullElapsed = 0.f;
	// The ability is not ended here: PullTick ends it on arrival or when the ally is lost. The
	// first step comes after PullStep, not at once.
	GetWorld()->GetTimerManager().SetTimer(PullTimer, this, &UGA_EvacDrone::PullTick, PullStep, true, PullStep);
}

FVector UGA_EvacDrone::FindArrivalSpot(const AVornUnitBase* Unit) const
{
	const AVornUnitBase* Caster = GetUnit();
	// Without a Medic to measure from or ground to search, the planned destination is used
	// unchanged.
	if (!Caster || !BuiltNavigation(GetWorld())) return PullDestination;
	const FVector Centre = Caster->GetActorLocation();
	// Measured from where the Medic stands now, not at cast time, so moving during the pull
	// changes the distance and direction of the search.
	const FVector Offset = PullDestination - Centre;
	const UCapsuleComponent* Capsule = Unit->GetCapsuleComponent();
	const double HalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.0;
	// Actor locations are capsule centres, so half the Medic's height is subtracted to reach the
	// ground under it.
	const FVector Feet = Centre - FVector(0.0, 0.0, Caster->GetCapsuleComponent() ? Caster->GetCapsuleComponent()->GetScaledCapsuleHalfHeight() : 0.f);
	// Straight at the destination first; a spot the Medic can walk to, so never inside a wall.
	const FVector Spot = VornAbilityGeometry::FindFreeSpot(this, Centre, Offset, static_cast<float>(Offset.Size2D()), Feet);
	// The spot is at ground level; adding the ally's own half height, not the Medic's, puts its
	// capsule on the ground instead of halfway into it.
	return FVector(Spot.X, Spot.Y, Spot.Z + HalfHeight);
}

void UGA_EvacDrone::PullTick()
{
	// Time is counted in fixed steps rather than measured. With 1/30 s steps and 0.35 s in total,
	// ten steps slide the ally and the eleventh, at about 0.367 s, makes the arrival.
	PullElapsed += PullStep;
	AVornUnitBase* Unit = PulledUnit.Get();
	// The ally may die or be destroyed during the pull; ending here stops the timer through
	// EndAbility.
	if (!Unit || !Unit->IsAlive())
	{
		K2_EndAbility();
		return;
	}
	if (PullElapsed >= PullSeconds)
	{
		// The last step is a teleport: it must not leave the ally in geometry or off the walkable ground.
		Unit->SetActorLocation(FindArrivalSpot(Unit), false, nullptr, ETeleportType::TeleportPhysics);
		K2_EndAbility();
		return;
	}
	const float Alpha = std::clamp(PullElapsed / PullSeconds, 0.f, 1.f);
	// Each position is computed from the start, not from the last one, so a step blocked by the
	// sweep does not shift the later ones. The tenth step reaches about 95% of the way.
	Unit->SetActorLocation(PullStart + (PullDestination - PullStart) * Alpha, true, nullptr, ETeleportType::TeleportPhysics);
}

void UGA_EvacDrone::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled)
{
	// The timer repeats, so without this it would go on ticking after a cancel. Refused casts also
	// come through here, before any timer was set.
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(PullTimer);
	PulledUnit.Reset();
	Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
}

FText UGA_EvacDrone::GetAllyTargetHint(const AVornUnitBase* /*Caster*/, const AVornUnitBase* Target, int32 /*Level*/) const
{
	if (Target)
	{
		// Shows only the first match, from stun down to slow, although the cast removes all four
		// states.
		if (Target->HasStateTag(TAG_State_Stunned)) return "Puxa e tira o atordoamento";
		if (Target->HasStateTag(TAG_State_Rooted)) return "Puxa e solta o enraizamento";
		if (Target->HasStateTag(TAG_State_Silenced)) return "Puxa e tira o silencio";
		if (Target->HasStateTag(TAG_State_Slowed)) return "Puxa e tira a lentidao";
	}
	return Printf("Puxa %s ate voce", FormatNumber(PullDistance).c_str());
}

FText UGA_EvacDrone::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	return Printf("Drone agarra um aliado a ate %s e o puxa %s em direcao ao Cruz em %s s, tirando atordoamento, lentidao, silencio e enraizamento.",
		FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(PullDistance).c_str(), FormatNumber(PullSeconds).c_str());
}

FText UGA_EvacDrone::GetLevelSummary() const { return FText(); }

FText UGA_EvacDrone::GetUsageTip() const
{
	return "Salve quem foi pego sozinho ou atordoado (marca CONTROLE no anel); nao vale no proprio Cruz.";
}

// ---- Field hospital ------------------------------------------------------------------------------------------------

UGA_FieldHospital::UGA_FieldHospital()
{
	DisplayName = "Hospital de Campanha";
	Targeting = EVornTargeting::Point;
	// The range, cost, cooldown and heal arrays hold three values each, one per level; a change to
	// MaxLevel needs matching entries.
	MaxLevel = 3;
	CastRange = {600.f, 600.f, 600.f};
	EnergyCost = {150.f, 200.f, 250.f};
	Cooldown = {150.f, 130.f, 110.f};
	CastPoint = 0.5f;
	BotUse = EVornBotAbilityUse::Placement;
	bBotCommandersOnly = true;
	ZoneClass = TSubclassOf<AVornHospitalZone>(AVornHospitalZone::StaticClass());
}

void UGA_FieldHospital::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	const FVector Target = GetCastLocation();
	// Caster, zone class and reach are tested ahead of the commit, so a point out of reach costs
	// nothing.
	if (!Caster || !ZoneClass || !VornPlacement::IsWithinReach(*this, Caster, Target)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	FActorSpawnParameters Parameters;
	Parameters.Owner = Caster;
	// Units or geometry at the point must not block the tent from appearing.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AVornHospitalZone* Tent = GetWorld()->SpawnActor<AVornHospitalZone>(ZoneClass.Get(), FTransform(FRotator::ZeroRotator, Target), Parameters);
	if (Tent)
	{
		Tent->InitZone(Caster, Radius, Duration);
		Tent->ReviveFraction = ReviveFraction;
		// The tent gets the heal of the current level as a plain number, so levelling up later
		// does not change one already standing.
		Tent->HealPerSecond = GetValueAtLevel(HealPerSecond);
	}
	VORN_LOG(LogVorn, Log, "Hospital de Campanha de %s em %s: %s", Caster->GetName().c_str(), Target.ToString().c_str(),
		Tent ? Tent->GetName().c_str() : "falhou");
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FVornTelegraphShape UGA_FieldHospital::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const
{
	FVornTelegraphShape Shape;
	Shape.Shape = 1;
	// The same Radius goes to InitZone, so the preview matches the healed area.
	Shape.Radius = Radius;
	return Shape;
}

FText UGA_FieldHospital::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	// The 1,5 s is written into the text, so it must be changed together with
	// AVornHospitalZone::ReviveDelaySeconds.
	return Printf("Tenda de %s de raio a ate %s por %s s: cura %s por segundo; quem morrer dentro volta 1,5 s depois com %s%% da vida (uma vez por tenda).",
		FormatNumber(Radius).c_str(), FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(Duration).c_str(),
		FormatNumber(GetLevelValue(HealPerSecond, Level)).c_str(), FormatNumber(ReviveFraction * 100.f).c_str());
}

FText UGA_FieldHospital::GetLevelSummary() const { return Printf("Cura %s por segundo", FormatLevelValues(HealPerSecond, -1).c_str()); }

FText UGA_FieldHospital::GetUsageTip() const
{
	return "No meio da luta decisiva, onde o time vai ficar: defender bunker ou disputar objetivo.";
}

// ---- Triage (passive) ---------------------------------------------------------------------------------------------

UGA_Triage::UGA_Triage()
{
	DisplayName = "Triagem";
	SetUpAsPassive();
}

// Walks the healer's slots, and the first triage passive found decides the result. The comparison
// is strict: at exactly 40% health the default gives 1, at 39% it gives 1.25. A healer without the
// passive gets 1, so callers can multiply without checking for it.
float UGA_Triage::GetHealMultiplier(const AVornUnitBase* Healer, const AVornUnitBase* Target)
{
	if (!Healer || !Target) return 1.f;
	for (int32 Slot = 0; Slot < static_cast<int32>(Healer->Abilities.size()); ++Slot)
		if (const UGA_Triage* Triage = Cast<UGA_Triage>(Healer->GetAbilityInSlot(Slot)))
			return Triage->HealthThreshold > Target->GetHealthFraction() ? 1.f + Triage->Bonus : 1.f;
	return 1.f;
}

FText UGA_Triage::GetDescription(const AVornUnitBase* /*Unit*/, int32 /*Level*/) const
{
	// Both percentages come from the fields GetHealMultiplier reads, so the text follows a change
	// of either value.
	return Printf("Kit de Trauma e Hospital de Campanha curam %s%% mais em aliados abaixo de %s%% da vida.", FormatNumber(Bonus * 100.f).c_str(),
		FormatNumber(HealthThreshold * 100.f).c_str());
}

FText UGA_Triage::GetLevelSummary() const { return FText(); }

FText UGA_Triage::GetUsageTip() const
{
	return "Cure quem esta quase morrendo: rende mais do que completar a vida de quem esta bem.";
}
