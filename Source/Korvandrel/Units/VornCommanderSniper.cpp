// The Sniper's class data, its steady stance, its special ammunition and the steady critical that
// replaces precise shots when they are switched off.
#include "Korvandrel/Units/VornCommanderSniper.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Units/VornSpotterSoldier.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

// Sets up the Sniper and runs two mechanics on top of the base commander. A server timer measures
// how long the unit has stood still and switches the steady stance through SetSteady, which keeps
// the flag, the range effect and the state tag in step. The stance then feeds either the
// precise-shot count or, with precise shots switched off, a critical roll in ModifyAttackDamage.
// Separately, the ammunition mode decides which effect OnAttackHit puts on the target and which
// shot effect is shown.
VORN_IMPLEMENT_CLASS(AVornCommanderSniper)

VORN_BEGIN_PROPERTIES(AVornCommanderSniper)
	VORN_PROPERTY(AmmoMode);
	VORN_PROPERTY(bSteady);
VORN_END_PROPERTIES()

namespace
{
	// Zero-based positions in the constructor's ability list: 2 is UGA_SpecialAmmo, 4 is
	// UGA_SteadyAim. Reordering that list without changing these makes the slot checks below fail.
	constexpr int32 AmmoSlot = 2;
	constexpr int32 PassiveSlot = 4;
}

AVornCommanderSniper::AVornCommanderSniper()
{
	DisplayName = "Mira";
	SoldierClass = AVornSpotterSoldier::StaticClass();
	SetAbilitiesByName({"UGA_PiercingShot", "UGA_Camouflage", "UGA_SpecialAmmo", "UGA_CalibratedShot", "UGA_SteadyAim",
		"UGA_OutpostTeleport", "UGA_Grenade"});

	Stats.MaxHealth = 700.f;
	Stats.MaxEnergy = 280.f;
	Stats.EnergyRegen = 1.2f;
	Stats.Armor = 2.f;
	Stats.AttackDamage = 52.f;
	Stats.AttackDamageVariance = 4.f;
	Stats.AttackRange = 650.f;
	Stats.BaseAttackTime = 1.9f;
	Stats.AttackPoint = 0.5f;
	Stats.AttackBackswing = 0.6f;
	Stats.MoveSpeed = 335.f;
	Stats.Weapon = EVornWeapon::Sniper;
	Stats.PrecisionShots = 3;
	// Plain range is 650, so a steady bonus of 150 brings it to 800, just past the start of the
	// band. Lowering either number by more than 20 puts the band out of reach without a talent.
	Stats.PrecisionMinDistance = 780.f;
	// No upper bound: the band starts beyond the plain attack range and the steady stance reaches it.
	Stats.PrecisionMaxDistance = 0.f;
	Stats.PrecisionMultiplier = 2.f;
	Stats.HealthPerLevel = 60.f;
	Stats.EnergyPerLevel = 30.f;
	Stats.DamagePerLevel = 3.f;
	Stats.ArmorPerLevel = 0.25f;

	SetSoldierGear({"SK_Helmet", "SK_Glass", "SK_Belt", "SK_Leg_Holster_R"}, 1.f, "Sniper");

	using namespace VornStat;
	Talents = {
		MakeTalentTier(10, MakeStatTalent("+75 de alcance", {{AttackRange, 75.f}}), MakeStatTalent("+20 de dano", {{AttackDamage, 20.f}})),
		MakeTalentTier(15, MakeStatTalent("+25 de velocidade", {{MoveSpeed, 25.f}}),
			MakeStatTalent("+30% de velocidade de ataque", {{AttackSpeed, 30.f}})),
		MakeTalentTier(20, MakeStatTalent("+250 de vida", {{Health, 250.f}}), MakeTagTalent("-15% de recarga", TAG_Talent_CooldownReduction)),
		MakeTalentTier(25, MakeStatTalent("+70 de dano", {{AttackDamage, 70.f}}), MakeTagTalent("+300 de visao", TAG_Talent_Vision)),
	};
}

void AVornCommanderSniper::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornCommanderSniper, AmmoMode);
	DOREPLIFETIME(AVornCommanderSniper, bSteady);
}

void AVornCommanderSniper::BeginPlay()
{
	Super::BeginPlay();
	// Only the server measures the stance; clients learn of it through the replicated bSteady.
	if (UWorld* World = GetWorld(); World && HasAuthority())
		World->GetTimerManager().SetTimer(SteadyTimer, this, &AVornCommanderSniper::UpdateSteadyAim, 0.25f, true);
}

int32 AVornCommanderSniper::GetPrecisionStepsNeeded() const
{
	const int32 Needed = Super::GetPrecisionStepsNeeded();
	// Three shots need 2 steps, or 1 when steady, so the second shot is already precise. A need of
	// 1 is not lowered, which keeps the stance from making every in-band shot precise, and 0 stays
	// 0.
	return bSteady && Needed > 1 ? Needed - 1 : Needed;
}

void AVornCommanderSniper::ToggleAmmoMode()
{
	if (!HasAuthority()) return;
	AmmoMode = AmmoMode == EVornSpecialAmmo::Incendiary ? EVornSpecialAmmo::Piercing : EVornSpecialAmmo::Incendiary;
	ForceNetUpdate();
}

void AVornCommanderSniper::UpdateSteadyAim()
{
	if (!SlotHoldsAbility(PassiveSlot, "UGA_SteadyAim") || !AbilitySystem) return;
	const FVector Velocity = GetVelocity();
	// The squared speed is compared, so 25 means 5 units per second; slower drift still counts as
	// standing. A dead unit counts as moving and so loses the stance.
	const bool bMoving = !IsAlive() || Velocity.X * Velocity.X + Velocity.Y * Velocity.Y >= 25.0;
	// The 0.25 has to match the interval set in BeginPlay. With StillSeconds at 1.5, the stance
	// begins on the sixth still check in a row.
	StillTime = bMoving ? 0.f : StillTime + 0.25f;
	SetSteady(StillTime >= GetSlotAbilityValue(PassiveSlot, "StillSeconds", 1.5f), GetSlotAbilityValue(PassiveSlot, "RangeBonus", 150.f));
}

void AVornCommanderSniper::SetSteady(bool bNowSteady, float RangeBonus)
{
	// The timer calls this on every check, so only a change may pass; otherwise the effect and the
	// tag would pile up.
	if (!AbilitySystem || bNowSteady == bSteady) return;
	bSteady = bNowSteady;
	ForceNetUpdate();
	if (bSteady)
	{
		// The effect is infinite: the duration given plays no part.
		RangePassiveEffect = UVornEffectLibrary::ApplyTimedEffect(this, UGE_VornRangePassive::StaticClass(), 1.f, RangeBonus, this);
		// The tag is added by hand, apart from the effect, so leaving the stance has to remove it
		// by hand as well.
		AbilitySystem->AddLooseGameplayTag(TAG_State_Steady);
		return;
	}
	if (RangePassiveEffect.IsValid())
	{
		AbilitySystem->RemoveActiveGameplayEffect(RangePassiveEffect);
		// The handle is emptied so that a later exit cannot try to remove the same effect again.
		RangePassiveEffect = FActiveGameplayEffectHandle();
	}
	AbilitySystem->RemoveLooseGameplayTag(TAG_State_Steady);
}

float AVornCommanderSniper::ModifyAttackDamage(AVornUnitBase* /*Target*/, float Damage, bool& bCritical)
{
	// Steadiness already shortens the precise-shot run when that feature is on, so the critical
	// applies only when it is off.
	if (UVornGameSettings::Get()->bPrecisionShots) return Damage;
	if (!bSteady || !SlotHoldsAbility(PassiveSlot, "UGA_SteadyAim")) return Damage;
	if (FVornRand::Roll() >= GetSlotAbilityValue(PassiveSlot, "CritChance", 0.15f)) return Damage;
	bCritical = true;
	// At 1.75, a hit of 52 becomes 91.
	return Damage * GetSlotAbilityValue(PassiveSlot, "CritMultiplier", 1.75f);
}

void AVornCommanderSniper::OnAttackHit(AVornUnitBase* Target, float Damage)
{
	// The base call tallies the precise-shot bonus, so it has to run before the ammunition checks
	// that may return early.
	Super::OnAttackHit(Target, Damage);
	if (!HasAuthority() || !SlotHoldsAbility(AmmoSlot, "UGA_SpecialAmmo") || GetAbilityLevel(AmmoSlot) < 1) return;
	if (!Target || !Target->IsAlive()) return;
	if (AmmoMode == EVornSpecialAmmo::Piercing)
		UVornEffectLibrary::ApplyArmorDebuff(Target, GetSlotAbilityValue(AmmoSlot, "ArmorSeconds", 4.f),
			GetSlotAbilityValue(AmmoSlot, "ArmorReduction", TArray<float>{2.f, 3.f, 4.f, 5.f}), this);
	else
		UVornEffectLibrary::ApplyTimedEffect(Target, UGE_VornBurn::StaticClass(), GetSlotAbilityValue(AmmoSlot, "BurnSeconds", 3.f),
			GetSlotAbilityValue(AmmoSlot, "BurnPerSecond", TArray<float>{10.f, 15.f, 20.f, 25.f}), this);
}

EVornShotFX AVornCommanderSniper::GetShotFX(const AVornUnitBase* /*Target*/) const
{
	if (GetAbilityLevel(AmmoSlot) < 1) return EVornShotFX::Normal;
	return AmmoMode == EVornSpecialAmmo::Piercing ? EVornShotFX::AmmoPiercing : EVornShotFX::AmmoIncendiary;
}
