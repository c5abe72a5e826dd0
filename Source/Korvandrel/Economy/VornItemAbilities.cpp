/*
 * Carries out the effects of usable items: heals, energy, jumps, buffs, reveals, silences and
 * wards. CanActivateAbility first asks the inventory whether the slot's item can be used.
 * ActivateAbility then checks the caster and any point or target, calls CommitItem to pay, applies
 * the effect and ends through Finish, while a failed check ends through Cancel with no charge
 * spent. Only the return order stays open after ActivateAbility: a timer completes it later. The
 * link to the inventory is the ability's input id, which minus FirstItemAbilitySlot is the
 * inventory slot.
 */
#include "Korvandrel/Economy/VornItemAbilities.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornDetectorWard.h"
#include "Korvandrel/Units/VornObserverWard.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornWardDrone.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(UVornItemAbility)
VORN_IMPLEMENT_CLASS(UGA_ItemBandage)
VORN_IMPLEMENT_CLASS(UGA_ItemEnergyRation)
VORN_IMPLEMENT_CLASS(UGA_ItemReturnOrder)
VORN_IMPLEMENT_CLASS(UGA_ItemUplink)
VORN_IMPLEMENT_CLASS(UGA_ItemEMPArmor)
VORN_IMPLEMENT_CLASS(UGA_ItemAssaultBoots)
VORN_IMPLEMENT_CLASS(UGA_ItemPlaceWard)
VORN_IMPLEMENT_CLASS(UGA_ItemObserverWard)
VORN_IMPLEMENT_CLASS(UGA_ItemDetectorWard)
VORN_IMPLEMENT_CLASS(UGA_ItemMarkerGas)
VORN_IMPLEMENT_CLASS(UGA_ItemSuppressor)

namespace
{
	// Teleported units stand this far above the spot found on the ground.
	constexpr double ArriveHeight = 95.0;
	// Range checks forgive a click this far beyond the cast range (the target's body, a moving target).
	constexpr float CastRangeSlack = 150.f;
	// Tall in Z because FindLandingSpot keeps its target at the caster's height: the walkable
	// ground at the clicked place may lie well above or below it.
	const FVector UplinkProjectionExtent(300.0, 300.0, 800.0);
	// Much tighter than the first projection: it confirms that a fallback spot really lies on the
	// mesh instead of searching for another one.
	const FVector LandingCheckExtent(50.0, 50.0, 250.0);

	// Rejects NaN as well as infinity. NaN makes every ordering comparison false, so a test such
	// as Length > MaxDistance would let it through unclamped.
	bool IsFinite(const FVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }
}

// ---- The common base -----------------------------------------------------------------------------------------

UVornItemAbility::UVornItemAbility()
{
	// Defaults for all items. Subclass constructors run afterwards and replace only what differs,
	// so an item that sets no Targeting is used without a click. The lists hold one entry because
	// there is only one level.
	MaxLevel = 1;
	CastPoint = 0.f;
	EnergyCost = {0.f};
	CastRange = {600.f};
	Cooldown = {0.f};
	Targeting = EVornTargeting::NoTarget;
}

// The destructor is pure virtual to make the class abstract, but it still needs this body: each
// subclass destructor calls it.
UVornItemAbility::~UVornItemAbility() = default;

// Null when there is no unit or the unit has no inventory, so callers test the result.
UVornInventoryComponent* UVornItemAbility::GetInventory() const
{
	const AVornUnitBase* Unit = GetUnit();
	return Unit ? Unit->GetInventory() : nullptr;
}

int32 UVornItemAbility::GetInventorySlot() const
{
	// Input id 13 gives slot 3: the item ids start at 10.
	return GetSlotIndex() - AVornUnitBase::FirstItemAbilitySlot;
}

bool UVornItemAbility::CanActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayTagContainer* SourceTags, const FGameplayTagContainer* TargetTags, FGameplayTagContainer* OptionalRelevantTags) const
{
	// The base checks go first, so the inventory is asked only about an ability that could
	// otherwise start.
	if (!Super::CanActivateAbility(Handle, ActorInfo, SourceTags, TargetTags, OptionalRelevantTags)) return false;
	// The grant and the unit come from the arguments, not from GetUnit or GetInventorySlot, so the
	// answer does not depend on an activation being under way. A missing link anywhere in this
	// chain ends as a refusal.
	const UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	const FGameplayAbilitySpec* Spec = Component ? Component->FindAbilitySpecFromHandle(Handle) : nullptr;
	const AVornUnitBase* Unit = ActorInfo ? Cast<AVornUnitBase>(ActorInfo->AvatarActor.Get()) : nullptr;
	const UVornInventoryComponent* Inventory = Unit ? Unit->GetInventory() : nullptr;
	// The slot is worked out from the grant being asked about. The inventory refuses backpack
	// slots and spent consumables here, before any cost or cooldown is touched.
	return Spec && Inventory && Inventory->CanUseItem(Spec->InputID - AVornUnitBase::FirstItemAbilitySlot);
}

bool UVornItemAbility::CommitItem(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo)
{
	// Must come before the charge: when the cost or cooldown cannot be committed, the item keeps
	// its charge and the caller cancels.
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return false;
	// Read before the charge goes, since a spent consumable leaves its slot, and the log line
	// below still needs the number.
	const int32 Slot = GetInventorySlot();
	if (UVornInventoryComponent* Inventory = GetInventory()) Inventory->ConsumeCharge(Slot);
	const AVornUnitBase* Unit = GetUnit();
	VORN_LOG(LogVorn, Log, "%s usou %s (slot %d)", Unit ? Unit->GetName().c_str() : "None", DisplayName.c_str(), Slot);
	return true;
}

void UVornItemAbility::Cancel(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo)
{
	// The last two arguments are replicate and cancelled. Each activation here tests CommitItem as
	// its last condition, so Cancel never follows a use that was paid for.
	EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
}

void UVornItemAbility::Finish(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo)
{
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

bool UVornItemAbility::GetFiniteCastLocation(FVector& OutLocation) const
{
	// Written even when the result is false, so a caller must not use the point without testing
	// the return value.
	OutLocation = GetCastLocation();
	return IsFinite(OutLocation);
}

bool UVornItemAbility::IsWithinCastRange(const AVornUnitBase* Caster, const FVector& Point, float ExtraSlack) const
{
	// A cast range of 900 accepts a target up to 1050 away. Height is ignored, so a target on a
	// ledge counts by its ground distance alone.
	const double Reach = GetCastRangeFor(Caster, 1) + CastRangeSlack + ExtraSlack;
	return Caster && FVector::Dist2D(Caster->GetActorLocation(), Point) <= Reach;
}

void UVornItemAbility::TeleportCaster(AVornUnitBase* Caster, const FVector& Spot)
{
	// Comes before the move: a walk order still running would lead the unit away from the arrival
	// spot, back towards its old goal.
	if (UVornOrderComponent* Orders = Caster->GetOrderComponent()) Orders->StopMoving();
	// The false turns the sweep off, so walls between the two places do not stop the unit. The
	// caller must therefore supply a spot where it can stand.
	Caster->SetActorLocation(Spot, false, nullptr, ETeleportType::TeleportPhysics);
}

// ---- Bandage and energy ration --------------------------------------------------------------------------------

UGA_ItemBandage::UGA_ItemBandage()
{
	DisplayName = "Bandagem";
	Cooldown = {1.f};
	BotUse = EVornBotAbilityUse::AllyHeal;
}

void UGA_ItemBandage::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	if (!Caster || !CommitItem(Handle, ActorInfo, ActivationInfo)) return Cancel(Handle, ActorInfo, ActivationInfo);
	// The strength is a rate: 120 over 12 seconds is 10 per second. The lower bound of 1 keeps a
	// zero or tiny duration from dividing by zero or giving a huge rate.
	UVornEffectLibrary::ApplyTimedEffect(Caster, UGE_VornHealOverTime::StaticClass(), Seconds, TotalHeal / std::max(Seconds, 1.f), Caster);
	Finish(Handle, ActorInfo, ActivationInfo);
}

UGA_ItemEnergyRation::UGA_ItemEnergyRation()
{
	DisplayName = "Racao de energia";
	Cooldown = {1.f};
	BotUse = EVornBotAbilityUse::Defensive;
}

void UGA_ItemEnergyRation::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	if (!Caster || !CommitItem(Handle, ActorInfo, ActivationInfo)) return Cancel(Handle, ActorInfo, ActivationInfo);
	// The same rate rule as the bandage: 150 over 10 seconds is 15 per second.
	UVornEffectLibrary::ApplyTimedEffect(Caster, UGE_VornEnergyOverTime::StaticClass(), Seconds, TotalEnergy / std::max(Seconds, 1.f), Caster);
	Finish(Handle, ActorInfo, ActivationInfo);
}

// ---- Return order ---------------------------------------------------------------------------------------------

UGA_ItemReturnOrder::UGA_ItemReturnOrder()
{
	DisplayName = "Ordem de Retorno";
	Targeting = EVornTargeting::Point;
	// The clicked point only selects a structure, so ActivateAbility does not test it against this
	// range.
	CastRange = {100000.f};
	Cooldown = {60.f};
	AbilityTags.AddTag(TAG_Ability_Channeled);
	ActivationBlockedTags.AddTag(TAG_State_Carrying_Intel);
	BotUse = EVornBotAbilityUse::Escape;
}

AVornStructure* UGA_ItemReturnOrder::FindNearestOwnStructure(const UObject* WorldContext, EVornTeam Team, const FVector& Point)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return nullptr;
	AVornStructure* Best = nullptr;
	double BestDistance = 0.0;
	for (TActorIterator<AVornStructure> It(World); It; ++It)
	{
		AVornStructure* Unit = *It;
		if (!Unit->IsAlive() || Unit->GetTeam() != Team) continue;
		const double Distance = FVector::DistSquared2D(Unit->GetActorLocation(), Point);
		// BestDistance starts at 0, which no squared distance can beat, so the first match gets in
		// through !Best. Squares keep the order of the distances (90000 before 160000 for 300 and
		// 400) without a square root.
		if (!Best || Distance < BestDistance)
		{
			Best = Unit;
			BestDistance = Distance;
		}
	}
	return Best;
}

void UGA_ItemReturnOrder::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	FVector Point;
	if (!Caster || !GetFiniteCastLocation(Point)) return Cancel(Handle, ActorInfo, ActivationInfo);
	// Searched before the commit, so a team without a living structure loses neither charge nor
	// cooldown.
	AVornStructure* Destination = FindNearestOwnStructure(Caster, Caster->GetTeam(), Point);
	if (!Destination || !CommitItem(Handle, ActorInfo, ActivationInfo)) return Cancel(Handle, ActorInfo, ActivationInfo);

	// Held weakly: the structure may be destroyed during the channel, and OnChannelComplete then
	// finds null.
	DestinationStructure = Destination;
	// Ends a walk already under way, which would otherwise carry the caster on during the channel.
	if (UVornOrderComponent* Orders = Caster->GetOrderComponent()) Orders->StopMoving();
	// The channel and the timer below take the same ChannelSeconds, so a change to one must reach
	// the other.
	BeginChanneling(ChannelSeconds);
	// Owned by the ability: an early end clears it.
	GetWorld()->GetTimerManager().SetTimer(ChannelTimer, this, &UGA_ItemReturnOrder::OnChannelComplete, ChannelSeconds, false);
}

void UGA_ItemReturnOrder::OnChannelComplete()
{
	AVornUnitBase* Caster = GetUnit();
	AVornStructure* Structure = DestinationStructure.Get();
	// Tested again because seconds have passed since activation. If the test fails the caster
	// stays where it is, and the use remains paid.
	if (Caster && Structure && Caster->IsAlive())
	{
		// Points from the structure to the caster, so the arrival spot lies on the side the caster
		// came from.
		const FVector Dir = VornAbilityGeometry::HorizontalDirection(Caster->GetActorLocation() - Structure->GetActorLocation());
		const UCapsuleComponent* Capsule = Caster->GetCapsuleComponent();
		// The actor's location is the middle of its capsule; taking off the half height gives the
		// ground point the search needs.
		const FVector Feet = Caster->GetActorLocation() - FVector(0.0, 0.0, Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.f);
		// A free navigable spot beside the structure on the caster's side, reachable on foot from where the
		// caster stands when possible.
		const FVector Spot = VornAbilityGeometry::FindFreeSpot(this, Structure->GetActorLocation(), Dir, ArriveOffset, Feet);
		// The spot found is on the ground, while the actor is placed by its middle, hence the
		// lift.
		TeleportCaster(Caster, Spot + FVector(0.0, 0.0, ArriveHeight));
		VORN_LOG(LogVorn, Log, "%s usou Ordem de Retorno para %s", Caster->GetName().c_str(), Structure->GetName().c_str());
	}
	// Reached with or without the teleport, so the channel cannot stay open. It leads to
	// EndAbility below, which does the clean-up.
	K2_EndAbility();
}

void UGA_ItemReturnOrder::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled)
{
	// Without this, a cancelled channel would still run OnChannelComplete when its time was up.
	// Activations refused before the timer was set also pass here, and clearing then does nothing.
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(ChannelTimer);
	DestinationStructure.Reset();
	Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
}

// ---- Uplink -----------------------------------------------------------------------------------------------------

UGA_ItemUplink::UGA_ItemUplink()
{
	DisplayName = "Uplink de Satelite";
	Targeting = EVornTargeting::Point;
	// A far click is not refused: FindLandingSpot shortens the jump to MaxDistance.
	CastRange = {100000.f};
	Cooldown = {15.f};
	ActivationBlockedTags.AddTag(TAG_State_Carrying_Intel);
	BotUse = EVornBotAbilityUse::Escape;
}

bool UGA_ItemUplink::CanActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayTagContainer* SourceTags, const FGameplayTagContainer* TargetTags, FGameplayTagContainer* OptionalRelevantTags) const
{
	const AVornUnitBase* Caster = ActorInfo ? Cast<AVornUnitBase>(ActorInfo->AvatarActor.Get()) : nullptr;
	// Refusing here rather than in ActivateAbility means a recently hit unit pays nothing. A null
	// caster falls through to the base check, which refuses it.
	if (Caster && Caster->WasDamagedWithin(DamageLockSeconds)) return false;
	return Super::CanActivateAbility(Handle, ActorInfo, SourceTags, TargetTags, OptionalRelevantTags);
}

bool UGA_ItemUplink::FindLandingSpot(const AVornUnitBase* Caster, const FVector& Point, FVector& OutSpot) const
{
	const FVector Origin = Caster->GetActorLocation();
	// Set first, so the failing path at the end returns the caster's own location.
	OutSpot = Origin;
	// Height is dropped: the click decides direction and distance, and the mesh decides the
	// height.
	FVector Offset(Point.X - Origin.X, Point.Y - Origin.Y, 0.0);
	const double Length = Offset.Size2D();
	// A click 3000 away is scaled by 1200 / 3000 = 0.4, giving a jump of 1200. A click on the
	// caster itself has length 0 and never reaches the division.
	if (Length > MaxDistance) Offset *= MaxDistance / Length;
	const FVector Target = Origin + Offset;

	const UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(Caster->GetWorld());
	if (!NavSys || !NavSys->GetDefaultNavDataInstance())
	{
		// Without a mesh the target is used as it is. ArriveHeight is not added, because the
		// target already has the height of the caster's middle, not of the ground.
		OutSpot = Target;
		return true;
	}
	FNavLocation Projected;
	if (NavSys->ProjectPointToNavigation(Target, Projected, UplinkProjectionExtent))
	{
		OutSpot = Projected.Location + FVector(0.0, 0.0, ArriveHeight);
		return true;
	}
	// The clicked spot is inside a wall or off the walkable ground: the nearest navigable spot on the way,
	// never the raw point (a unit put there would stand inside geometry or off the mesh).
	const FVector Ground = VornAbilityGeometry::FindFreeSpot(Caster, Origin, Offset, static_cast<float>(Offset.Size2D()), FVector::ZeroVector);
	// The fallback counts only if it lies on the mesh and within MaxDistance of the start, because
	// the search may have moved it from the requested place.
	if (NavSys->ProjectPointToNavigation(Ground, Projected, LandingCheckExtent) && FVector::Dist2D(Projected.Location, Origin) <= MaxDistance)
	{
		OutSpot = Projected.Location + FVector(0.0, 0.0, ArriveHeight);
		return true;
	}
	return false;
}

void UGA_ItemUplink::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	FVector Point;
	// The use is paid before the landing spot is searched. When none is found, the caster stays
	// put and the ability still finishes normally.
	if (!Caster || !GetFiniteCastLocation(Point) || !CommitItem(Handle, ActorInfo, ActivationInfo)) return Cancel(Handle, ActorInfo, ActivationInfo);
	FVector Spot;
	if (FindLandingSpot(Caster, Point, Spot)) TeleportCaster(Caster, Spot);
	Finish(Handle, ActorInfo, ActivationInfo);
}

// ---- EMP armour, assault boots, marker gas, suppressor ---------------------------------------------------------------

UGA_ItemEMPArmor::UGA_ItemEMPArmor()
{
	DisplayName = "Blindagem EMP";
	Cooldown = {60.f};
	BotUse = EVornBotAbilityUse::Defensive;
}

void UGA_ItemEMPArmor::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	if (!Caster || !CommitItem(Handle, ActorInfo, ActivationInfo)) return Cancel(Handle, ActorInfo, ActivationInfo);
	UVornEffectLibrary::ApplyMagicImmunity(Caster, Seconds);
	Finish(Handle, ActorInfo, ActivationInfo);
}

UGA_ItemAssaultBoots::UGA_ItemAssaultBoots()
{
	DisplayName = "Coturnos de Assalto";
	Cooldown = {30.f};
	BotUse = EVornBotAbilityUse::AllyBuff;
}

void UGA_ItemAssaultBoots::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	if (!Caster || !CommitItem(Handle, ActorInfo, ActivationInfo)) return Cancel(Handle, ActorInfo, ActivationInfo);
	// A fraction of 0.2 becomes a factor of 1.2 on the move speed.
	const float Multiplier = 1.f + SpeedFraction;
	// The search runs once, at activation: an ally who walks into the radius later gets no buff.
	for (AVornUnitBase* Ally : UVornEffectLibrary::FindUnitsInRadius(Caster, Caster->GetActorLocation(), Radius, Caster,
			 EVornUnitFilter::Allies, false, Caster->GetTeam()))
		if (Ally && Ally->IsAlive()) UVornEffectLibrary::ApplyMoveSpeedBuff(Ally, Seconds, Multiplier);
	// The library counts the same buff on the same unit in one frame once, so the user is sped up once
	// whether or not the search found it.
	UVornEffectLibrary::ApplyMoveSpeedBuff(Caster, Seconds, Multiplier);
	Finish(Handle, ActorInfo, ActivationInfo);
}

UGA_ItemMarkerGas::UGA_ItemMarkerGas()
{
	DisplayName = "Gas Marcador";
	Cooldown = {1.f};
	BotUse = EVornBotAbilityUse::Scout;
}

void UGA_ItemMarkerGas::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	if (!Caster || !CommitItem(Handle, ActorInfo, ActivationInfo)) return Cancel(Handle, ActorInfo, ActivationInfo);
	// Centred on the caster, as the item takes no click. Enemies are picked once, so one who
	// leaves the radius stays revealed and one who enters later does not become so. The effect
	// gets a duration but a strength of 0.
	for (AVornUnitBase* Enemy : UVornEffectLibrary::FindUnitsInRadius(Caster, Caster->GetActorLocation(), Radius, Caster,
			 EVornUnitFilter::Enemies, false, Caster->GetTeam()))
		UVornEffectLibrary::ApplyTimedEffect(Enemy, UGE_VornRevealed::StaticClass(), Seconds, 0.f, Caster);
	Finish(Handle, ActorInfo, ActivationInfo);
}

UGA_ItemSuppressor::UGA_ItemSuppressor()
{
	DisplayName = "Supressor";
	Targeting = EVornTargeting::Unit;
	CastRange = {900.f};
	Cooldown = {18.f};
	BotUse = EVornBotAbilityUse::Offensive;
}

void UGA_ItemSuppressor::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	// Null when the target is gone or is not a unit, which the test below turns into a cancel.
	AVornUnitBase* Target = Cast<AVornUnitBase>(GetCastOrder().TargetActor.Get());
	// The order matters: both pointers are tested before anything is read through them. Everything
	// is settled before CommitItem, so a bad target costs nothing.
	const bool bValidTarget = Caster && Target && Target->IsAlive() && Caster->IsEnemyOf(Target) && IsWithinCastRange(Caster, Target->GetActorLocation());
	if (!bValidTarget || !CommitItem(Handle, ActorInfo, ActivationInfo)) return Cancel(Handle, ActorInfo, ActivationInfo);
	UVornEffectLibrary::ApplySilence(Target, Seconds, Caster);
	Finish(Handle, ActorInfo, ActivationInfo);
}

// ---- Wards ---------------------------------------------------------------------------------------------------------

UGA_ItemPlaceWard::UGA_ItemPlaceWard()
{
	DisplayName = "Drone-sentinela";
	Targeting = EVornTargeting::Point;
	CastRange = {500.f};
	Cooldown = {1.f};
	BotUse = EVornBotAbilityUse::Placement;
}

void UGA_ItemPlaceWard::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	UClass* Ward = WardClass.Get();
	FVector Point;
	// The class and the point are checked before the commit, so a placement too far away keeps its
	// charge. With a cast range of 500, a click up to 650 away passes.
	if (!Caster || !Ward || !GetFiniteCastLocation(Point) || !IsWithinCastRange(Caster, Point) || !CommitItem(Handle, ActorInfo, ActivationInfo))
		return Cancel(Handle, ActorInfo, ActivationInfo);
	// Wards hover: above the caster's height, facing the caster's way.
	const FVector Location(Point.X, Point.Y, Caster->GetActorLocation().Z + 300.0);
	// The click's own height is not used: a caster at height 100 puts the ward at 400. Only the
	// yaw is copied, so the ward stays level.
	SpawnOwnedUnit(TSubclassOf<AVornUnitBase>(Ward), Location, FRotator(0.0, Caster->GetActorRotation().Yaw, 0.0));
	Finish(Handle, ActorInfo, ActivationInfo);
}

UGA_ItemObserverWard::UGA_ItemObserverWard()
{
	// The base constructor has already run, so range, cooldown and targeting carry over; only the
	// name and the class to spawn are set here.
	DisplayName = "Drone Observador";
	WardClass = AVornObserverWard::StaticClass();
}

UGA_ItemDetectorWard::UGA_ItemDetectorWard()
{
	DisplayName = "Drone Detector";
	WardClass = AVornDetectorWard::StaticClass();
}
