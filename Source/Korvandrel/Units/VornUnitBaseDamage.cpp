// The single damage entry point: refusal, the mitigation chain, health, the bookkeeping that rewards and
// recaps need (last attacker, assists, the commander damage log), the call for help, the damage events,
// reflection, the hit reports and the start of the death sequence.
#include "Korvandrel/Units/VornUnitBase.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Entries older than this leave the recap log the next time something is recorded.
	constexpr float DamageLogSeconds = 20.f;
	// Applies to repeated hits by the same attacker; see CallForHelp.
	constexpr float HelpCallThrottleSeconds = 0.5f;

	// Armour works on a curve: 10 armour takes 37.5 % off; negative armour adds as much.
	float ArmorFactor(float Armor)
	{
		// The absolute value in the divisor keeps the factor between 0 and 2, so no amount of
		// armour turns damage into healing. Armour of -10 gives 1.375.
		return 1.f - 0.06f * Armor / (0.06f * std::fabs(Armor) + 1.f);
	}
}

// All steps multiply, so their order does not matter to the result. A bullet of 100 against 10
// armour, in a trench and marked, becomes 100 * 0.625 * 0.65 * 1.08, about 43.9, when the game
// mode and the hook both leave it alone. Pure damage skips the armour but not the other factors.
float AVornUnitBase::MitigateDamage(const FVornDamageInfo& Info) const
{
	float Damage = Info.Amount;
	if (const AVornGameMode* GameMode = AVornGameMode::Get(this)) Damage *= GameMode->GetDamageMultiplier(this, Info);
	if (Info.Type != EVornDamageType::Pure) Damage *= ArmorFactor(GetArmor());
	if (HasStateTag(TAG_State_InTrench))
	{
		if (Info.Type == EVornDamageType::Bullet) Damage *= 0.65f;
		else if (Info.Type == EVornDamageType::Melee) Damage *= 0.85f;
	}
	Damage *= GetDamageTakenMultiplier(Info);
	if (HasStateTag(TAG_State_Marked)) Damage *= 1.08f;
	if (IsStructure() && HasStateTag(TAG_State_Fortified)) Damage *= 0.85f;
	// A broken factor from a hook must not poison health.
	return std::isfinite(Damage) ? Damage : 0.f;
}

// Runs on the authority only. The order is refusal, mitigation, health, bookkeeping, events,
// reflection, hit report and last the death, so listeners of a fatal hit see a unit with no health
// on which this call has not yet started the death.
void AVornUnitBase::ReceiveDamage(const FVornDamageInfo& Info)
{
	if (!HasAuthority() || bIsDead || !AbilitySystem || !Attributes) return;
	// Written as a negated comparison so that NaN is refused too.
	if (!(Info.Amount > 0.f) || !std::isfinite(Info.Amount)) return;

	const bool bMagicType = Info.Type == EVornDamageType::Explosive || Info.Type == EVornDamageType::Aerial;
	if (IsInvulnerable(Info) || (bMagicType && HasStateTag(TAG_State_MagicImmune)))
	{
		AVornPlayerController::ReportImmuneHit(this, Info);
		return;
	}

	const float Dealt = std::max(MitigateDamage(Info), 0.f);
	const float HealthBefore = GetHealth();
	// Effective leaves out the overkill: a hit of 50 on a unit with 30 health counts 30 for the
	// recap and the hit report. The events and the reflection get the full 50.
	const float Effective = std::min(HealthBefore, Dealt);

	if (IsCommander() && Dealt > 0.f) RecordDamageForRecap(Info, Effective, HealthBefore, 0.f);

	AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), std::max(0.f, HealthBefore - Dealt));

	const UWorld* World = GetWorld();
	LastAttacker = Info.Source.Get();
	LastDamageTime = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;

	AddAssist(Info);
	CallForHelp(Info);

	if (IsStructure())
	{
		ForceNetUpdate();
		CachedHealthFraction = GetHealthFraction();
	}

	OnDamaged(Dealt, Info.Type);
	OnUnitDamaged.Broadcast(this, Dealt, Info.Type);

	// This can run the whole of ReceiveDamage on the attacker, including its death, before the
	// death of this unit is handled below.
	ReflectDamage(Info, Dealt);

	AVornPlayerController::ReportDamageHit(this, Info, Effective, GetHealth() <= 0.f);

	// Health is read again and not taken from the sum above, so a change made by a listener
	// counts.
	if (GetHealth() > 0.f) return;
	RecordDeathBlow(Info);
	Die(Info.Source.Get());
}

// Keeps one entry per enemy player and renews its time on another hit. Old entries stay in the
// list; GetRecentAssisters filters them by age.
void AVornUnitBase::AddAssist(const FVornDamageInfo& Info)
{
	if (!IsCommander()) return;
	const AVornUnitBase* Source = Info.Source.Get();
	if (!Source || Source == this) return;
	AVornPlayerState* Player = Source->GetOwningPlayerState();
	if (!Player || Player->GetTeam() == EVornTeam::None || Player->GetTeam() == Team) return;
	const float Now = static_cast<float>(GetWorld()->GetTimeSeconds());
	for (FVornAssistEntry& Entry : AssistList)
		if (Entry.PlayerState.Get() == Player)
		{
			Entry.Time = Now;
			return;
		}
	AssistList.push_back({Player, Now});
}

void AVornUnitBase::ReflectDamage(const FVornDamageInfo& Info, float Dealt)
{
	if (Info.Type != EVornDamageType::Bullet && Info.Type != EVornDamageType::Melee) return;
	AVornUnitBase* Source = Info.Source.Get();
	if (!IsValid(Source) || Source == this || Source->bIsDead || !HasStateTag(TAG_Item_Reflect)) return;
	// Reflected damage is Pure, so it never bounces back again.
	FVornDamageInfo Reflected;
	// A share of the damage after this unit's mitigation, overkill included. With a fraction of
	// 0.25, a hit of 80 returns 20.
	Reflected.Amount = Dealt * UVornGameSettings::Get()->ReflectFraction;
	Reflected.Type = EVornDamageType::Pure;
	Reflected.Source = this;
	Source->ReceiveDamage(Reflected);
}

bool AVornUnitBase::WasDamagedWithin(float Seconds) const
{
	const UWorld* World = GetWorld();
	const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	return Seconds >= Now - LastDamageTime;
}

// OutLatest is one of OutPlayers, or null when that list is empty. For equal times the earlier
// entry in the list is kept.
void AVornUnitBase::GetRecentAssisters(float Seconds, TArray<AVornPlayerState*>& OutPlayers, AVornPlayerState*& OutLatest) const
{
	OutPlayers.clear();
	OutLatest = nullptr;
	const UWorld* World = GetWorld();
	const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	float LatestTime = 0.f;
	for (const FVornAssistEntry& Entry : AssistList)
	{
		AVornPlayerState* Player = Entry.PlayerState.Get();
		if (!Player || Now - Entry.Time > Seconds) continue;
		OutPlayers.push_back(Player);
		if (!OutLatest || Entry.Time > LatestTime)
		{
			OutLatest = Player;
			LatestTime = Entry.Time;
		}
	}
}

// A stun goes into the same log as damage, as an entry with no damage and a duration, so the recap
// holds both in order of time.
void AVornUnitBase::NoteStunForRecap(float Seconds, AVornUnitBase* Source)
{
	if (!HasAuthority() || !IsCommander() || bIsDead || !(Seconds > 0.f) || !std::isfinite(Seconds)) return;
	FVornDamageInfo Info;
	Info.Type = EVornDamageType::Pure;
	Info.Source = Source;
	RecordDamageForRecap(Info, 0.f, GetHealth(), Seconds);
}

void AVornUnitBase::RecordDamageForRecap(const FVornDamageInfo& Info, float Damage, float HealthBefore, float StunSeconds)
{
	const UWorld* World = GetWorld();
	const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	// Pruning on each write keeps the log from growing through a long life.
	std::erase_if(DamageLog, [Now](const FVornDamageLogEntry& Entry) { return Now - Entry.Time > DamageLogSeconds; });

	const AVornUnitBase* Source = Info.Source.Get();
	FVornDamageLogEntry Entry;
	Entry.Time = Now;
	Entry.Damage = Damage;
	Entry.HealthBefore = HealthBefore;
	Entry.StunSeconds = StunSeconds;
	Entry.SourceText = DescribeDamageSource(Source, Entry.bCommander);
	// A bullet without a source keeps the text from DescribeDamageSource; other damage without
	// one, and a stun without one, gets this general word.
	if (!Source && Info.Type != EVornDamageType::Bullet) Entry.SourceText = "Outro";
	Entry.SourceKind = Source ? Source->GetUnitKind() : EVornUnitKind::Structure;
	Entry.Type = Info.Type;
	Entry.Label = Info.Label;
	DamageLog.push_back(std::move(Entry));
}

// Turns nearby lane creeps and, where the settings allow it, squad soldiers against an enemy
// commander who directly attacks this one. Area damage does not call.
void AVornUnitBase::CallForHelp(const FVornDamageInfo& Info)
{
	AVornUnitBase* Attacker = Info.Source.Get();
	if (!IsCommander() || !IsValid(Attacker) || Attacker == this) return;
	if (Attacker->GetUnitKind() != EVornUnitKind::Commander || !IsEnemyOf(Attacker) || Info.AreaRadius > 0.f) return;

	// Only direct attacks: an ability or item calls when it is aimed at a unit.
	if (!Info.Label.IsNone())
	{
		// A labelled hit must name the slot it came from, because the targeting of the ability
		// there decides whether it was aimed at a unit.
		if (Info.SourceSlot < 0) return;
		const UVornGameplayAbility* Ability = Attacker->GetAbilityInSlot(Info.SourceSlot);
		if (!Ability || Ability->Targeting != EVornTargeting::Unit) return;
	}
	else if (Info.Type == EVornDamageType::Pure)
	{
		return;
	}

	UWorld* World = GetWorld();
	const float Now = static_cast<float>(World->GetTimeSeconds());
	// Just the latest attacker is remembered, so a hit by a different commander calls at once.
	if (HelpCallAttacker.Get() == Attacker && Now - HelpCallTime < HelpCallThrottleSeconds) return;
	HelpCallAttacker = Attacker;
	HelpCallTime = Now;

	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const bool bSoldiersAnswer = Settings->bSquadSoldiersPreferUnits;
	// One search with the larger radius covers both kinds; the loop then holds each ally to the
	// radius of its own kind.
	const float Radius = std::max(Settings->CreepAggroRadius, bSoldiersAnswer ? Settings->SquadAggroRadius : 0.f);
	if (!(Radius > 0.f)) return;

	TArray<FOverlapResult> Overlaps;
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(this);
	World->OverlapMultiByObjectType(Overlaps, GetActorLocation(), FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
		FCollisionShape::MakeSphere(Radius), Params);

	int32 Creeps = 0;
	int32 Soldiers = 0;
	TArray<AVornUnitBase*> Answered;
	for (const FOverlapResult& Overlap : Overlaps)
	{
		AVornUnitBase* Ally = Cast<AVornUnitBase>(Overlap.GetActor());
		if (!Ally || Ally == this || Ally->bIsDead || Ally->GetTeam() != Team) continue;
		// One unit can appear in several overlaps, one for each component hit, and must be ordered
		// and counted once.
		if (std::find(Answered.begin(), Answered.end(), Ally) != Answered.end()) continue;
		const double Distance = FVector::Dist2D(Ally->GetActorLocation(), GetActorLocation());
		const bool bCreep = Ally->GetUnitKind() == EVornUnitKind::LaneCreep && Distance <= Settings->CreepAggroRadius;
		const bool bSoldier = bSoldiersAnswer && Ally->GetUnitKind() == EVornUnitKind::SquadSoldier && Distance <= Settings->SquadAggroRadius;
		if (!bCreep && !bSoldier) continue;
		// A unit busy with a building keeps at it.
		const UVornOrderComponent* Orders = Ally->GetOrderComponent();
		const AVornUnitBase* Current = Orders ? Orders->GetCurrentTarget() : nullptr;
		if (Current && Current->IsStructure()) continue;
		Answered.push_back(Ally);
		Ally->SetAggroTarget(Attacker, bCreep ? Settings->CreepAggroSeconds : Settings->SquadAggroSeconds);
		++(bCreep ? Creeps : Soldiers);
	}

	if (Creeps + Soldiers > 0)
		VORN_LOG(LogVorn, VeryVerbose, "Pedido de ajuda: %s acertou %s (%s): %d tropa(s) e %d soldado(s) miram nele", Attacker->GetName().c_str(),
			GetName().c_str(), Info.Label.IsNone() ? "ataque comum" : Info.Label.ToString().c_str(), Creeps, Soldiers);
}
