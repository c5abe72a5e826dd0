// The Assault's class data and its armour passive.
#include "Korvandrel/Units/VornCommanderAssault.h"

#include "Engine/Abilities/GameplayEffectApplication.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

// Fills in the class data of one commander in its constructor, then lets the server keep an armour
// bonus in step with the enemies nearby. BeginPlay starts a looping timer, each run turns an enemy
// count into a capped bonus, and SetArmorPassiveBonus swaps the gameplay effect when that bonus
// differs. ArmorPassiveBonus and ArmorPassiveEffect carry the state from one run to the next.
VORN_IMPLEMENT_CLASS(AVornCommanderAssault)

AVornCommanderAssault::AVornCommanderAssault()
{
	DisplayName = "Martelo";
	// Position decides the slot: the fifth name lands in slot 4, where UpdateArmorPassive looks
	// for it. Moving it stops the passive from updating.
	SetAbilitiesByName({"UGA_Charge", "UGA_SmokeGrenade", "UGA_BurstFire", "UGA_CoordinatedAssault", "UGA_Skarnveld",
		"UGA_OutpostTeleport", "UGA_Grenade"});
	// Q, then E, then W.
	AbilityPriority = {0, 2, 1};
	using namespace VornStat;
	// Each name is only display text, so a changed amount needs its text changed too.
	Talents = {
		MakeTalentTier(10, MakeStatTalent("+200 de vida", {{Health, 200.f}}), MakeStatTalent("+20 de dano", {{AttackDamage, 20.f}})),
		MakeTalentTier(15, MakeStatTalent("+25 de velocidade", {{MoveSpeed, 25.f}}), MakeTagTalent("-15% de recarga", TAG_Talent_CooldownReduction)),
		MakeTalentTier(20, MakeStatTalent("+8 de armadura", {{Armor, 8.f}}), MakeTagTalent("Esquadrao +30% de vida e dano", TAG_Item_SquadArmament)),
		MakeTalentTier(25, MakeStatTalent("+500 de vida", {{Health, 500.f}}), MakeStatTalent("+60% de velocidade de ataque", {{AttackSpeed, 60.f}})),
	};
}

void AVornCommanderAssault::BeginPlay()
{
	Super::BeginPlay();
	// Authority is checked so that clients don't apply armour effects of their own.
	if (UWorld* World = GetWorld(); World && HasAuthority())
		World->GetTimerManager().SetTimer(ArmorPassiveTimer, this, &AVornCommanderAssault::UpdateArmorPassive, 0.5f, true);
}

void AVornCommanderAssault::UpdateArmorPassive()
{
	constexpr int32 PassiveSlot = 4;
	// A dead commander keeps its bonus until the first run after it lives again.
	if (!SlotHoldsAbility(PassiveSlot, "UGA_Skarnveld") || !IsAlive() || !AbilitySystem) return;
	const float Radius = GetSlotAbilityValue(PassiveSlot, "Radius", 600.f);
	const float PerEnemy = GetSlotAbilityValue(PassiveSlot, "ArmorPerEnemy", 1.f);
	const float MaxArmor = GetSlotAbilityValue(PassiveSlot, "MaxArmor", 8.f);
	const int32 Enemies = static_cast<int32>(
		UVornEffectLibrary::FindUnitsInRadius(this, GetActorLocation(), Radius, this, EVornUnitFilter::Enemies, false, Team).size());
	// With the fallback values 1 and 8, three enemies give 3 armour and twelve give 8.
	SetArmorPassiveBonus(std::min(static_cast<float>(Enemies) * PerEnemy, MaxArmor));
}

void AVornCommanderAssault::SetArmorPassiveBonus(float Bonus)
{
	// An unchanged bonus leaves the running effect alone instead of rebuilding it every half
	// second.
	if (!AbilitySystem || std::fabs(Bonus - ArmorPassiveBonus) <= 1e-8f) return;

	// The old effect goes first, otherwise the bonuses would add up: going from 3 to 5 would give
	// 8. Clearing the handle marks that nothing is applied, which is how a bonus of 0 ends.
	if (ArmorPassiveEffect.IsValid())
	{
		AbilitySystem->RemoveActiveGameplayEffect(ArmorPassiveEffect);
		ArmorPassiveEffect = FActiveGameplayEffectHandle();
	}
	ArmorPassiveBonus = Bonus;
	if (Bonus <= 0.f) return;
	const FGameplayEffectSpecHandle Spec =
		AbilitySystem->MakeOutgoingSpec(UGE_VornArmorPassive::StaticClass(), 1.f, AbilitySystem->MakeEffectContext());
	if (!Spec.IsValid()) return;
	Spec.Get()->SetSetByCallerMagnitude(NAME_Data_Magnitude, Bonus);
	ArmorPassiveEffect = AbilitySystem->ApplyGameplayEffectSpecToSelf(*Spec.Get());
}
