// The Drone Operator's class data.
#include "Korvandrel/Units/VornCommanderDroneOperator.h"

#include "Korvandrel/VornGameplayTags.h"

// Supplies the class data of one commander from its constructor alone: ability slots, stats,
// soldier gear and talent tiers. It has no timers or run-time logic, and AbilityPriority keeps the
// inherited order 0, 1, 2.
VORN_IMPLEMENT_CLASS(AVornCommanderDroneOperator)

AVornCommanderDroneOperator::AVornCommanderDroneOperator()
{
	DisplayName = "Colmeia";
	SetAbilitiesByName({"UGA_ReconDrone", "UGA_KamikazeDrone", "UGA_Jammer", "UGA_DroneSwarm", "UGA_SwarmControl",
		"UGA_OutpostTeleport", "UGA_Grenade"});

	// These assignments run after the base constructor, so they replace whatever it put in the
	// same fields.
	Stats.MaxHealth = 650.f;
	Stats.MaxEnergy = 400.f;
	Stats.EnergyRegen = 1.5f;
	Stats.Armor = 1.f;
	Stats.AttackDamage = 42.f;
	Stats.AttackRange = 550.f;
	Stats.AttackPoint = 0.4f;
	Stats.AttackBackswing = 0.5f;
	Stats.MoveSpeed = 330.f;
	Stats.Weapon = EVornWeapon::DroneRifle;
	Stats.PrecisionShots = 3;
	Stats.PrecisionMinDistance = 500.f;
	Stats.PrecisionMaxDistance = 740.f;
	Stats.PrecisionMultiplier = 1.5f;
	Stats.HealthPerLevel = 56.25f;
	Stats.EnergyPerLevel = 40.f;
	Stats.DamagePerLevel = 2.5f;
	Stats.ArmorPerLevel = 0.2f;

	SetSoldierGear({"SK_Glass", "SK_Backpack", "SK_Chest_Pouches", "SK_Belt"}, 1.f, "Drones");

	using namespace VornStat;
	// Tag options carry no amount here: the 25%, 150 and 15% in their names are text, and changing
	// them alters no effect. Stat options do pass their number, which has to match the name.
	Talents = {
		MakeTalentTier(10, MakeStatTalent("+150 de energia", {{Energy, 150.f}}), MakeStatTalent("+15 de dano", {{AttackDamage, 15.f}})),
		MakeTalentTier(15, MakeTagTalent("-25% de custo de energia", TAG_Talent_EnergyDiscount),
			MakeTagTalent("+150 de alcance de habilidade", TAG_Talent_CastRange)),
		MakeTalentTier(20, MakeTagTalent("+1 drone de ataque", TAG_Item_SwarmControl), MakeStatTalent("+6 de armadura", {{Armor, 6.f}})),
		MakeTalentTier(25, MakeStatTalent("+400 de vida", {{Health, 400.f}}), MakeTagTalent("-15% de recarga", TAG_Talent_CooldownReduction)),
	};
}
