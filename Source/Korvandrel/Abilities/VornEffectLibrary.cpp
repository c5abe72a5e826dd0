/*
 * Turns requests for statuses and blasts into gameplay effects and damage records. The status
 * functions check the immunities that concern them, adjust time or magnitude, and end in
 * ApplyTimedEffect, which makes the common checks and builds the effect spec. FindUnitsInRadius
 * selects units by distance, life and side. DealAreaDamage builds on it, hands each selected unit
 * a damage record through ReceiveDamage, and then treats trench segments in a separate pass, as
 * they are not units.
 */
#include "Korvandrel/Abilities/VornEffectLibrary.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Blasts reach a trench segment whose centre lies this far beyond their radius: the segment is
	// 200 long, so its ends stick out of a circle that only just misses its centre.
	constexpr double TrenchDamageMargin = 100.0;

	// Stuns, silences and slows: buildings never suffer them, magic immunity blocks them.
	bool IsImmuneToDisable(const AVornUnitBase& Target)
	{
		return Target.IsStructure() || Target.HasStateTag(TAG_State_MagicImmune);
	}

	// A unit in a trench suffers disables for a shorter time.
	float ScaleForTrench(const AVornUnitBase& Target, float Seconds)
	{
		// A 2 s stun lasts 1.6 s in a trench. Time alone is scaled; the strength of a slow stays
		// as passed.
		return Target.HasStateTag(TAG_State_InTrench) ? Seconds * UVornEffectLibrary::TrenchStatusFactor : Seconds;
	}

	// Turrets are hit by every blast, even those that spare buildings. The turret class belongs to the unit
	// roster and is found by its registered name, so that the library does not depend on it.
	bool IsTurret(const AVornUnitBase& Unit)
	{
		// Looked up once, on the first call, and the result is kept even when it is null. The
		// turret class must therefore be registered before the first blast that spares buildings,
		// or turrets are spared as well.
		static const UClass* const TurretClass = UClass::FindClass("AVornTurret");
		return TurretClass && Unit.IsA(TurretClass);
	}
}

// ---- Shared application -------------------------------------------------------------------------------------

FActiveGameplayEffectHandle UVornEffectLibrary::ApplyTimedEffect(AVornUnitBase* Target, UClass* EffectClass, float Seconds, float Magnitude,
	AVornUnitBase* Source)
{
	// Written as a negated comparison so that a NaN duration is refused along with zero and
	// negative ones.
	if (!Target || !Target->HasAuthority() || !Target->IsAlive() || !EffectClass || !(Seconds > 0.f)) return FActiveGameplayEffectHandle();
	UAbilitySystemComponent* TargetComponent = Target->GetAbilitySystemComponent();
	if (!TargetComponent) return FActiveGameplayEffectHandle();

	UAbilitySystemComponent* SourceComponent = Source ? Source->GetAbilitySystemComponent() : nullptr;
	// The target's own component stands in when there is no source, or when the source has no
	// component, so effects without an author still apply.
	UAbilitySystemComponent* Applier = SourceComponent ? SourceComponent : TargetComponent;
	// The instigator is who gets the credit for damage the effect deals.
	FGameplayEffectContextHandle Context = Applier->MakeEffectContext();
	Context.AddInstigator(Source ? Source : Target, Source);
	const FGameplayEffectSpecHandle Spec = Applier->MakeOutgoingSpec(EffectClass, 1.f, Context);
	if (!Spec.IsValid()) return FActiveGameplayEffectHandle();
	// Duration and magnitude travel in the spec and must be set before it is applied. The level is
	// fixed at 1, so differences between ability levels have to arrive through these two values.
	Spec.Data->SetSetByCallerMagnitude(NAME_Data_Duration, Seconds);
	Spec.Data->SetSetByCallerMagnitude(NAME_Data_Magnitude, Magnitude);
	return Applier->ApplyGameplayEffectSpecToTarget(*Spec.Data, TargetComponent);
}

// ---- Disables ------------------------------------------------------------------------------------------------

void UVornEffectLibrary::ApplyStun(AVornUnitBase* Target, float Seconds, AVornUnitBase* Source)
{
	if (!Target || IsImmuneToDisable(*Target)) return;
	Seconds = ScaleForTrench(*Target, Seconds);
	ApplyTimedEffect(Target, UGE_VornStun::StaticClass(), Seconds, 0.f, Source);
	// ApplyTimedEffect has already refused to act without authority; the steps below change the
	// unit directly and need the same guard.
	if (!Target->HasAuthority()) return;
	// A stunned unit drops what it was doing even when the stun itself did not take (zero time).
	Target->ClearAttack();
	Target->CancelChanneledAbilities();
	Target->ResetPrecision();
	// The recap gets the time after trench scaling, so a 2 s stun is noted as 1.6 s for a unit in
	// a trench.
	Target->NoteStunForRecap(Seconds, Source);
}

void UVornEffectLibrary::ApplySilence(AVornUnitBase* Target, float Seconds, AVornUnitBase* Source)
{
	if (!Target || IsImmuneToDisable(*Target)) return;
	Seconds = ScaleForTrench(*Target, Seconds);
	ApplyTimedEffect(Target, UGE_VornSilence::StaticClass(), Seconds, 0.f, Source);
	if (!Target->HasAuthority()) return;
	// Ends channels that are already running; the Silenced tag in an ability's blocked tags only
	// stops new activations. Unlike a stun, a silence leaves the current attack alone.
	Target->CancelChanneledAbilities();
}

void UVornEffectLibrary::ApplySlow(AVornUnitBase* Target, float Seconds, float Multiplier, AVornUnitBase* Source)
{
	// Slows have an immunity of their own on top of the shared one. Authority and life are left to
	// ApplyTimedEffect, as nothing else happens here.
	if (!Target || IsImmuneToDisable(*Target) || Target->HasStateTag(TAG_State_SlowImmune)) return;
	ApplyTimedEffect(Target, UGE_VornSlow::StaticClass(), ScaleForTrench(*Target, Seconds), Multiplier, Source);
}

void UVornEffectLibrary::ApplyMagicImmunity(AVornUnitBase* Target, float Seconds)
{
	if (!Target || !Target->HasAuthority()) return;
	ApplyTimedEffect(Target, UGE_VornMagicImmune::StaticClass(), Seconds, 0.f, nullptr);
	UAbilitySystemComponent* Component = Target->GetAbilitySystemComponent();
	if (!Component) return;
	FGameplayTagContainer Disables;
	Disables.AddTag(TAG_State_Stunned);
	Disables.AddTag(TAG_State_Slowed);
	Disables.AddTag(TAG_State_Silenced);
	// The match is on granted tags, not on effect classes, so any active effect that grants one of
	// the three tags goes, whoever applied it.
	Component->RemoveActiveEffectsWithGrantedTags(Disables);
}

// ---- Buffs, debuffs and marks (no immunities: buildings take them too) -------------------------------------------

void UVornEffectLibrary::ApplyArmorBonus(AVornUnitBase* Target, float Seconds, float Bonus)
{
	ApplyTimedEffect(Target, UGE_VornArmorBonus::StaticClass(), Seconds, Bonus, nullptr);
}

void UVornEffectLibrary::ApplyArmorBuff(AVornUnitBase* Target, float Seconds, float Bonus)
{
	ApplyTimedEffect(Target, UGE_VornArmorBuff::StaticClass(), Seconds, Bonus, nullptr);
}

void UVornEffectLibrary::ApplyArmorDebuff(AVornUnitBase* Target, float Seconds, float Reduction, AVornUnitBase* Source)
{
	// The magnitude is made negative here: 4 and -4 both arrive as -4, so the debuff cannot raise
	// armour by mistake.
	ApplyTimedEffect(Target, UGE_VornArmorDebuff::StaticClass(), Seconds, -std::abs(Reduction), Source);
}

void UVornEffectLibrary::ApplyAttackSpeedBuff(AVornUnitBase* Target, float Seconds, float BonusPercent)
{
	ApplyTimedEffect(Target, UGE_VornAttackSpeedBuff::StaticClass(), Seconds, BonusPercent, nullptr);
}

void UVornEffectLibrary::ApplyInSmoke(AVornUnitBase* Target, float Seconds)
{
	ApplyTimedEffect(Target, UGE_VornInSmoke::StaticClass(), Seconds, 0.f, nullptr);
}

void UVornEffectLibrary::ApplyMark(AVornUnitBase* Target, float Seconds, AVornUnitBase* Source)
{
	ApplyTimedEffect(Target, UGE_VornMarked::StaticClass(), Seconds, 0.f, Source);
}

void UVornEffectLibrary::ApplySlowImmunity(AVornUnitBase* Target, float Seconds)
{
	// There is no purge here as there is in ApplyMagicImmunity: the tag makes ApplySlow refuse
	// later slows.
	ApplyTimedEffect(Target, UGE_VornSlowImmune::StaticClass(), Seconds, 0.f, nullptr);
}

void UVornEffectLibrary::ApplyMoveSpeedBuff(AVornUnitBase* Target, float Seconds, float Multiplier)
{
	if (!Target) return;
	const UAbilitySystemComponent* Component = Target->GetAbilitySystemComponent();
	const UWorld* World = Target->GetWorld();
	if (!Component || !World) return;
	// Several auras may hand out the same buff in one frame; it counts once.
	const double Now = World->GetTimeSeconds();
	// The query narrows the active effects to this buff's class; start time and magnitude then
	// decide whether one of them is the same buff from the same frame.
	const FGameplayEffectQuery Query = FGameplayEffectQuery::MakeQuery_MatchEffectDefinition(UGE_VornMoveSpeedBonus::StaticClass());
	for (const FActiveGameplayEffectHandle& Handle : Component->GetActiveEffects(Query))
	{
		const FActiveGameplayEffect* Effect = Component->GetActiveGameplayEffect(Handle);
		if (!Effect || std::abs(Effect->StartWorldTime - Now) > 0.001) continue;
		float Magnitude = 0.f;
		// Compared with a tolerance because both are floats. Two calls with 1.2 in one frame leave
		// one buff, while 1.2 and 1.3 both apply. The first call wins, so a duplicate with a
		// longer time does not extend it.
		if (Effect->Spec.FindSetByCallerMagnitude(NAME_Data_Magnitude, Magnitude) && std::abs(Magnitude - Multiplier) <= 0.001f) return;
	}
	ApplyTimedEffect(Target, UGE_VornMoveSpeedBonus::StaticClass(), Seconds, Multiplier, nullptr);
}

// ---- Area ------------------------------------------------------------------------------------------------------

TArray<AVornUnitBase*> UVornEffectLibrary::FindUnitsInRadius(const UObject* WorldContext, const FVector& Center, float Radius,
	const AVornUnitBase* Source, EVornUnitFilter Filter, bool bIncludeStructures, EVornTeam SourceTeam)
{
	TArray<AVornUnitBase*> Result;
	const UWorld* World = UGameplayStatics::GetWorldFromContextObject(WorldContext);
	if (!World) return Result;

	TArray<FOverlapResult> Overlaps;
	// The sphere only finds candidates by their collision shapes. The test on centres below is
	// stricter: a large unit whose edge is inside but whose centre is outside is left out.
	World->OverlapMultiByObjectType(Overlaps, Center, FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
		FCollisionShape::MakeSphere(Radius));
	const double RadiusSquared = static_cast<double>(Radius) * Radius;
	for (const FOverlapResult& Overlap : Overlaps)
	{
		AVornUnitBase* Unit = Cast<AVornUnitBase>(Overlap.GetActor());
		if (!Unit || !Unit->IsAlive()) continue;
		if (!bIncludeStructures && Unit->IsStructure()) continue;
		if (FVector::DistSquared2D(Center, Unit->GetActorLocation()) > RadiusSquared) continue;
		// An actor may overlap with several shapes; it is one unit.
		if (std::find(Result.begin(), Result.end(), Unit) != Result.end()) continue;

		bool bKeep = true;
		// A Source takes precedence and SourceTeam is then ignored. With neither, bKeep stays true
		// and even the Enemies filter lets everyone through.
		if (Source)
		{
			switch (Filter)
			{
			case EVornUnitFilter::Enemies: bKeep = Source->IsEnemyOf(Unit); break;
			// Source is named explicitly so that it is included whatever IsAllyOf answers about a
			// unit and itself.
			case EVornUnitFilter::Allies: bKeep = Unit == Source || Source->IsAllyOf(Unit); break;
			case EVornUnitFilter::All: break;
			}
		}
		else if (SourceTeam != EVornTeam::None)
		{
			const EVornTeam Team = Unit->GetTeam();
			switch (Filter)
			{
			// Neutral camps are enemies of both sides; units without a side are nobody's.
			case EVornUnitFilter::Enemies: bKeep = Team != EVornTeam::None && Team != SourceTeam; break;
			case EVornUnitFilter::Allies: bKeep = Team == SourceTeam; break;
			case EVornUnitFilter::All: break;
			}
		}
		if (bKeep) Result.push_back(Unit);
	}
	return Result;
}

int32 UVornEffectLibrary::DealAreaDamage(const UObject* WorldContext, const FVector& Center, float Radius, float Damage, EVornDamageType Type,
	AVornUnitBase* Source, bool bIncludeStructures, EVornTeam SourceTeam, FName Label, int32 SourceSlot)
{
	// Serves the unit search when there is no Source, and the trench check below in both cases.
	const EVornTeam AttackingTeam = Source ? Source->GetTeam() : SourceTeam;
	const bool bExplosive = Type == EVornDamageType::Explosive || Type == EVornDamageType::Aerial;
	int32 Count = 0;
	// Buildings are always requested, because a search without them would lose the turrets, which
	// must be hit even when other buildings are spared.
	for (AVornUnitBase* Unit : FindUnitsInRadius(WorldContext, Center, Radius, Source, EVornUnitFilter::Enemies, true, AttackingTeam))
	{
		if (!bIncludeStructures && Unit->IsStructure() && !IsTurret(*Unit)) continue;
		FVornDamageInfo Info;
		Info.Amount = Damage;
		Info.Type = Type;
		Info.Source = Source;
		Info.Label = Label;
		Info.bCritical = false;
		Info.bPrecise = false;
		Info.SourceSlot = SourceSlot;
		// The centre and radius go along with the damage, but Amount is the full value at any
		// distance from the centre.
		Info.Origin = Center;
		Info.Hint = bExplosive ? EVornHitHint::Explosive : EVornHitHint::None;
		Info.AreaRadius = Radius;
		Unit->ReceiveDamage(Info);
		++Count;
	}
	if (bExplosive)
	{
		const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
		// A blast of radius 250 reaches segments whose centre is up to 350 away.
		const double Reach = static_cast<double>(Radius) + TrenchDamageMargin;
		if (World)
			for (AVornTrenchSegment* Segment : World->GetActorsOfClass<AVornTrenchSegment>())
			{
				if (Segment->IsActorBeingDestroyed()) continue;
				// A segment without a builder team is hit by either side; one built by the
				// attackers is spared.
				if (Segment->GetBuilderTeam() != EVornTeam::None && Segment->GetBuilderTeam() == AttackingTeam) continue;
				if (FVector::DistSquared2D(Segment->GetActorLocation(), Center) > Reach * Reach) continue;
				Segment->ApplyDamage(Damage);
			}
	}
	return Count;
}
