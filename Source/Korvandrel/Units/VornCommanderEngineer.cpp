// The Engineer's class data, its digging and its fortification passive.
#include "Korvandrel/Units/VornCommanderEngineer.h"

#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Units/VornSapperSoldier.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>

// Sets up one commander's class data and two fixed digging values, and runs a passive that marks
// allied structures in reach. On the server a timer calls UpdateFortification, which collects the
// structures in range and hands them to SetFortifiedStructures. That method compares them with the
// set from the previous run and changes tags only where the two differ. FortifiedStructures is
// therefore the record of which tag counts this commander has to give back.
VORN_IMPLEMENT_CLASS(AVornCommanderEngineer)

AVornCommanderEngineer::AVornCommanderEngineer()
{
	DisplayName = "Pa";
	SoldierClass = AVornSapperSoldier::StaticClass();
	// The fifth name fills slot 4, the slot UpdateFortification checks before it does anything.
	SetAbilitiesByName({"UGA_BarbedWire", "UGA_LandMine", "UGA_AutoTurret", "UGA_TrenchLine", "UGA_Fortification", "UGA_OutpostTeleport",
		"UGA_Grenade"});

	Stats.MaxHealth = 775.f;
	Stats.MaxEnergy = 350.f;
	Stats.EnergyRegen = 1.3f;
	Stats.Armor = 3.f;
	Stats.AttackDamage = 45.f;
	Stats.AttackDamageVariance = 4.f;
	Stats.AttackRange = 400.f;
	Stats.AttackPoint = 0.4f;
	Stats.AttackBackswing = 0.5f;
	Stats.MoveSpeed = 335.f;
	Stats.Weapon = EVornWeapon::Rifle;
	Stats.PrecisionShots = 3;
	Stats.PrecisionMinDistance = 240.f;
	Stats.PrecisionMaxDistance = 540.f;
	Stats.PrecisionMultiplier = 1.5f;
	Stats.HealthPerLevel = 68.75f;
	Stats.EnergyPerLevel = 35.f;
	Stats.DamagePerLevel = 2.5f;
	Stats.ArmorPerLevel = 0.3f;

	SetSoldierGear({"SK_Helmet", "SK_Chest_Pouches", "SK_Backpack", "SK_Belt", "SK_Belly_Pouches"}, 1.03f, "Engineer");

	using namespace VornStat;
	Talents = {
		MakeTalentTier(10, MakeStatTalent("+200 de vida", {{Health, 200.f}}), MakeStatTalent("+6 de armadura", {{Armor, 6.f}})),
		MakeTalentTier(15, MakeStatTalent("+25 de velocidade", {{MoveSpeed, 25.f}}), MakeTagTalent("-25% de custo de energia", TAG_Talent_EnergyDiscount)),
		MakeTalentTier(20, MakeTagTalent("+150 de alcance de habilidade", TAG_Talent_CastRange),
			MakeStatTalent("+8 de regeneracao de vida", {{HealthRegen, 8.f}})),
		MakeTalentTier(25, MakeStatTalent("+400 de vida", {{Health, 400.f}}), MakeTagTalent("-15% de recarga", TAG_Talent_CooldownReduction)),
	};
}

void AVornCommanderEngineer::BeginPlay()
{
	Super::BeginPlay();
	// Tags are handed out on the authority only, at the same half-second pace at which structures
	// entering or leaving the radius are noticed.
	if (UWorld* World = GetWorld(); World && HasAuthority())
		World->GetTimerManager().SetTimer(FortifyTimer, this, &AVornCommanderEngineer::UpdateFortification, 0.5f, true);
}

float AVornCommanderEngineer::GetDigRate() const
{
	return 2.f;
}

// A flat amount that doesn't grow with level or talents.
float AVornCommanderEngineer::GetTrenchHealthBonus() const
{
	return 200.f;
}

void AVornCommanderEngineer::UpdateFortification()
{
	constexpr int32 PassiveSlot = 4;
	if (!SlotHoldsAbility(PassiveSlot, "UGA_Fortification")) return;
	// A dead Engineer lets go of every structure it held.
	SetFortifiedStructures(IsAlive() ? FindStructuresInReach(GetSlotAbilityValue(PassiveSlot, "Radius", 900.f)) : TArray<TWeakObjectPtr<AVornUnitBase>>());
}

// Without a world the result is empty, which the caller treats as nothing in reach. Height is
// ignored, and a structure exactly at Radius still counts. Dead structures drop out, so their
// count is taken back on the next run.
TArray<TWeakObjectPtr<AVornUnitBase>> AVornCommanderEngineer::FindStructuresInReach(float Radius) const
{
	TArray<TWeakObjectPtr<AVornUnitBase>> Found;
	const UWorld* World = GetWorld();
	if (!World) return Found;
	for (AVornUnitBase* Unit : World->GetActorsOfClass<AVornUnitBase>())
		if (Unit->IsStructure() && Unit->IsAlive() && Unit->GetTeam() == Team && FVector::Dist2D(Unit->GetActorLocation(), GetActorLocation()) <= Radius)
			Found.push_back(Unit);
	return Found;
}

// If the old set is A and B and the new one is B and C, A loses a count, C gains one and B is left
// alone. Adding without this comparison would raise B's count on every run, and a single removal
// would no longer clear it. Entries whose unit is gone resolve to null and are skipped.
void AVornCommanderEngineer::SetFortifiedStructures(TArray<TWeakObjectPtr<AVornUnitBase>> New)
{
	const auto Holds = [](const TArray<TWeakObjectPtr<AVornUnitBase>>& Set, const AVornUnitBase* Unit) {
		return std::any_of(Set.begin(), Set.end(), [Unit](const TWeakObjectPtr<AVornUnitBase>& Entry) { return Entry.Get() == Unit; });
	};
	// Loose counts without replication: two Engineers near one structure give it two counts.
	for (const TWeakObjectPtr<AVornUnitBase>& Entry : FortifiedStructures)
		if (AVornUnitBase* Unit = Entry.Get(); Unit && Unit->AbilitySystem && !Holds(New, Unit))
			Unit->AbilitySystem->RemoveLooseGameplayTag(TAG_State_Fortified);
	for (const TWeakObjectPtr<AVornUnitBase>& Entry : New)
		if (AVornUnitBase* Unit = Entry.Get(); Unit && Unit->AbilitySystem && !Holds(FortifiedStructures, Unit))
			Unit->AbilitySystem->AddLooseGameplayTag(TAG_State_Fortified);
	// Replaced last, because both loops above need the previous set.
	FortifiedStructures = std::move(New);
}
