// The Medic's class data.
#include "Korvandrel/Units/VornCommanderMedic.h"

#include "Korvandrel/Units/VornStretcherSoldier.h"
#include "Korvandrel/VornGameplayTags.h"

// Fills in the Medic's numbers, abilities, soldier gear and talents once, in the constructor; the
// behaviour behind them comes from the base class and the named abilities.
VORN_IMPLEMENT_CLASS(AVornCommanderMedic)

AVornCommanderMedic::AVornCommanderMedic()
{
	DisplayName = "Cruz";
	SoldierClass = AVornStretcherSoldier::StaticClass();
	SetAbilitiesByName({"UGA_TraumaKit", "UGA_Stimulant", "UGA_EvacDrone", "UGA_FieldHospital", "UGA_Triage", "UGA_OutpostTeleport",
		"UGA_Grenade"});

	Stats.MaxHealth = 700.f;
	Stats.MaxEnergy = 380.f;
	Stats.EnergyRegen = 1.6f;
	Stats.Armor = 2.f;
	Stats.AttackDamage = 40.f;
	Stats.AttackDamageVariance = 3.f;
	Stats.AttackRange = 500.f;
	Stats.AttackPoint = 0.35f;
	Stats.AttackBackswing = 0.45f;
	Stats.MoveSpeed = 340.f;
	Stats.Weapon = EVornWeapon::Pistol;
	// The third shot of a run is the precise one, and 40 base damage becomes 56 at x1.4. The band
	// ends at 450 while the attack range is 500, so shots from the last 50 units neither count nor
	// turn precise.
	Stats.PrecisionShots = 3;
	Stats.PrecisionMinDistance = 0.f;
	Stats.PrecisionMaxDistance = 450.f;
	Stats.PrecisionMultiplier = 1.4f;
	Stats.HealthPerLevel = 60.f;
	Stats.EnergyPerLevel = 40.f;
	Stats.DamagePerLevel = 2.f;
	Stats.ArmorPerLevel = 0.25f;

	SetSoldierGear({"SK_Helmet", "SK_Backpack", "SK_Belt", "SK_Shoulder_Pouches"}, 1.f, "Medic");

	using namespace VornStat;
	// A stat talent carries its amount next to its text, so change both together. A tag talent
	// carries only the tag; its amount is not set here.
	Talents = {
		MakeTalentTier(10, MakeStatTalent("+150 de energia", {{Energy, 150.f}}), MakeStatTalent("+200 de vida", {{Health, 200.f}})),
		MakeTalentTier(15, MakeStatTalent("+25 de velocidade", {{MoveSpeed, 25.f}}), MakeTagTalent("+150 de alcance de habilidade", TAG_Talent_CastRange)),
		MakeTalentTier(20, MakeStatTalent("+3 de regeneracao de energia", {{EnergyRegen, 3.f}}),
			MakeTagTalent("-15% de recarga", TAG_Talent_CooldownReduction)),
		MakeTalentTier(25, MakeStatTalent("+400 de vida", {{Health, 400.f}}), MakeTagTalent("Renasce 30% mais rapido", TAG_Talent_FastRespawn)),
	};
}
