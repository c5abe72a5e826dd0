/*
 * Runs an untargeted squad buff: one activation gives the caster and the living members of its
 * owning player's squad the same attack-speed bonus and slow immunity for the same number of
 * seconds, with extra armour for the squad members. The duration is handed to the effects and
 * badges, so the ability ends at once and keeps no state between casts. The description reads the
 * same properties as the activation, so a changed bonus shows up in both.
 */
#include "Korvandrel/Abilities/Assault/GA_CoordinatedAssault.h"

#include "Engine/Object/Property.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(UGA_CoordinatedAssault)

VORN_BEGIN_PROPERTIES(UGA_CoordinatedAssault)
	VORN_PROPERTY(AttackSpeedBonus);
	VORN_PROPERTY(Duration);
	VORN_PROPERTY(SoldierArmorBonus);
VORN_END_PROPERTIES()

UGA_CoordinatedAssault::UGA_CoordinatedAssault()
{
	DisplayName = "Assalto Coordenado";
	Targeting = EVornTargeting::NoTarget;
	MaxLevel = 3;
	EnergyCost = {100.f, 125.f, 150.f};
	Cooldown = {90.f, 75.f, 60.f};
	CastPoint = 0.1f;
	bBotCommandersOnly = true;
	BotUse = EVornBotAbilityUse::Offensive;
}

void UGA_CoordinatedAssault::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	// The commit stands last in the condition, so a missing caster cancels before CommitAbility is
	// reached.
	if (!Caster || !CommitAbility(Handle, ActorInfo, ActivationInfo)) return K2_CancelAbility();
	const float Bonus = GetValueAtLevel(AttackSpeedBonus);
	const float Seconds = Duration;
	UVornEffectLibrary::ApplyAttackSpeedBuff(Caster, Seconds, Bonus);
	UVornEffectLibrary::ApplySlowImmunity(Caster, Seconds);
	Caster->ShowTimedBadge(EVornUnitBadge::CoordinatedAssault, Seconds);
	int32 Soldiers = 0;
	// A caster without a player state still keeps its own buff from above; the loop is skipped and
	// the log reports 0 soldiers.
	if (const AVornPlayerState* Player = Caster->GetOwningPlayerState())
		for (AVornUnitBase* Soldier : Player->GetSquad())
		{
			// Squad entries may be null or dead; both are passed over and left out of the count.
			if (!Soldier || !Soldier->IsAlive()) continue;
			UVornEffectLibrary::ApplyAttackSpeedBuff(Soldier, Seconds, Bonus);
			UVornEffectLibrary::ApplySlowImmunity(Soldier, Seconds);
			UVornEffectLibrary::ApplyArmorBonus(Soldier, Seconds, SoldierArmorBonus);
			Soldier->ShowTimedBadge(EVornUnitBadge::CoordinatedAssault, Seconds);
			++Soldiers;
		}
	VORN_LOG(LogVorn, Verbose, "Assalto Coordenado de %s: %d soldado(s), +%.0f%% por %.0f s", Caster->GetName().c_str(), Soldiers, Bonus, Seconds);
	K2_EndAbility();
}

FText UGA_CoordinatedAssault::GetDescription(const AVornUnitBase* /*Unit*/, int32 Level) const
{
	using namespace VornTextUtil;
	return Printf("Martelo e esquadrao ganham +%s%% de velocidade de ataque e ficam imunes a lentidao por %s s; os soldados recebem +%s "
				  "de armadura. A contagem aparece sobre cada um (os inimigos tambem veem).",
		FormatNumber(GetLevelValue(AttackSpeedBonus, Level)).c_str(), FormatNumber(Duration).c_str(), FormatNumber(SoldierArmorBonus).c_str());
}

FText UGA_CoordinatedAssault::GetLevelSummary() const
{
	return Printf("Velocidade de ataque +%s%%", VornTextUtil::FormatLevelValues(AttackSpeedBonus, -1).c_str());
}

FText UGA_CoordinatedAssault::GetUsageTip() const
{
	// The 8 s is literal text that matches the default Duration, so a new Duration needs this
	// sentence edited too.
	return "Com o esquadrao vivo e perto: os 8 s decidem a luta. Guarde para quando o time inteiro entrar.";
}
