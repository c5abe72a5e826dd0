// Construction and class defaults, the replication list, begin play, the talent choice, the grenade
// launcher, and the helpers the five classes fill their class data with.
#include "Korvandrel/Units/VornCommander.h"

#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornSquadSoldier.h"
#include "Korvandrel/Units/VornCommanderLook.h"
#include "Korvandrel/Units/VornSoldierLook.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <mutex>
#include <set>

VORN_IMPLEMENT_CLASS(AVornCommander)

VORN_BEGIN_PROPERTIES(AVornCommander)
	VORN_PROPERTY(SoldierClass);
	VORN_PROPERTY(AbilityPriority);
	VORN_PROPERTY(Talents);
	VORN_PROPERTY(PrecisionSteps);
	VORN_PROPERTY(PrecisionTarget);
	VORN_PROPERTY(PrecisionShotLocation);
	VORN_PROPERTY(bPrecisionMoved);
	VORN_PROPERTY(GrenadeCharges);
	VORN_PROPERTY(SquadComponent);
	VORN_PROPERTY(ChosenTalents);
VORN_END_PROPERTIES()

namespace
{
	// Each missing ability class is told once per run, not once per constructed commander.
	void WarnMissingAbilityClass(const char* ClassName)
	{
		// The lock covers both the lookup and the insert, so two threads that construct commanders
		// at once cannot both report the same name.
		static std::mutex Mutex;
		static std::set<FString> Warned;
		std::lock_guard Lock(Mutex);
		// The second member of insert's result is false for a name already in the set, which ends
		// the call before the log.
		if (!Warned.insert(ClassName).second) return;
		VORN_LOG(LogVorn, Warning, "Comandante: classe de habilidade %s nao existe nesta versao; espaco vazio", ClassName);
	}
}

AVornCommander::AVornCommander()
{
	DisplayName = "Comandante";
	UnitKind = EVornUnitKind::Commander;
	bDeployFXOnSpawn = true;
	SoldierClass = AVornSquadSoldier::StaticClass();

	SquadComponent = CreateDefaultSubobject<UVornSquadComponent>("Squad");
	InventoryComponent = CreateDefaultSubobject<UVornInventoryComponent>("Inventory");

	Stats.MaxHealth = 875.f;
	Stats.HealthRegen = 2.f;
	Stats.MaxEnergy = 250.f;
	Stats.EnergyRegen = 1.f;
	Stats.Armor = 4.f;
	Stats.AttackDamage = 55.f;
	Stats.AttackDamageVariance = 5.f;
	Stats.AttackRange = 250.f;
	Stats.BaseAttackTime = 1.7f;
	Stats.AttackPoint = 0.45f;
	Stats.AttackBackswing = 0.55f;
	Stats.AcquisitionRange = 600.f;
	Stats.Weapon = EVornWeapon::Shotgun;
	Stats.PrecisionShots = 2;
	Stats.PrecisionMinDistance = 0.f;
	Stats.PrecisionMaxDistance = 170.f;
	Stats.PrecisionMultiplier = 1.5f;
	Stats.MoveSpeed = 345.f;
	Stats.TurnRate = 600.f;
	Stats.GoldBounty = 0;
	Stats.XPBounty = 0.f;
	Stats.HealthPerLevel = 75.f;
	Stats.EnergyPerLevel = 25.f;
	Stats.DamagePerLevel = 3.f;
	Stats.ArmorPerLevel = 0.25f;

	VornUnitUtil::MakeSoldierVisuals(Visuals,
		{"SK_Helmet", "SK_Helmet_Scope", "SK_Glass", "SK_Backpack", "SK_Chest_Pouches", "SK_Shoulder_Pouches", "SK_Belt", "SK_Elbow_Guard_L",
			"SK_Elbow_Guard_R", "SK_Leg_Guard_L", "SK_Leg_Guard_R", "SK_Leg_Holster_R"},
		1.06f);
	VornUnitUtil::BuildCommanderLook(Visuals.CommanderLook, "Assault");
}

void AVornCommander::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// Steps and target share one notify, which runs on a client when either value changes; the
	// properties below are registered without one.
	DOREPLIFETIME_WITH_NOTIFY(AVornCommander, PrecisionSteps, COND_None, REPNOTIFY_OnChanged, OnRep_Precision);
	DOREPLIFETIME_WITH_NOTIFY(AVornCommander, PrecisionTarget, COND_None, REPNOTIFY_OnChanged, OnRep_Precision);
	DOREPLIFETIME(AVornCommander, PrecisionShotLocation);
	DOREPLIFETIME(AVornCommander, bPrecisionMoved);
	DOREPLIFETIME(AVornCommander, GrenadeCharges);
	DOREPLIFETIME(AVornCommander, ChosenTalents);
}

void AVornCommander::BeginPlay()
{
	Super::BeginPlay();
	// Charges are filled on the server alone; clients receive the count through replication.
	if (HasAuthority()) RefillGrenadeCharges();
}

void AVornCommander::ApplyLegacyBalance()
{
	// Taken off the speed already set, so the default 345 becomes 310. Each further call takes off
	// another 35.
	Stats.MoveSpeed -= 35.f;
}

UVornSquadComponent* AVornCommander::GetSquadComponent() const
{
	return SquadComponent.Get();
}

int32 AVornCommander::GetTalentChoice(int32 Tier) const
{
	// ChosenTalents stays empty until the first choice, so a valid tier can lie beyond its end.
	// The answer -1 therefore covers both an unknown tier and one with nothing chosen.
	if (Tier < 0 || Tier >= static_cast<int32>(ChosenTalents.size())) return -1;
	return ChosenTalents[Tier];
}

// ---------------------------------------------------------------------------------------------------
// Talents and grenades
// ---------------------------------------------------------------------------------------------------

bool AVornCommander::ChooseTalent(int32 TierIndex, int32 OptionIndex, int32 PlayerLevel)
{
	// The authority, range, level and repeat checks all come before the effect, the tag and the
	// heal, so a refused choice grants nothing.
	if (!HasAuthority()) return false;
	if (TierIndex < 0 || TierIndex >= GetTalentTierCount()) return false;
	const FVornTalentTier& Tier = Talents[TierIndex];
	if (OptionIndex < 0 || OptionIndex >= static_cast<int32>(Tier.Options.size())) return false;
	if (PlayerLevel < Tier.Level) return false;
	// Entries added here hold -1, meaning open. With four tiers, a first choice of option 1 in
	// tier 2 leaves -1, -1, 1, -1.
	if (ChosenTalents.size() < Talents.size()) ChosenTalents.resize(Talents.size(), -1);
	// A tier can be chosen once. Without this check a second call would stack another effect on
	// the first, which has no kept handle to remove it by.
	if (ChosenTalents[TierIndex] != -1) return false;

	const FVornTalentOption& Option = Tier.Options[OptionIndex];
	// Must be read before the effect is applied, as the heal below is the difference between the
	// two maxima. A talent that lifts the maximum from 875 to 1075 heals 200, so the new health
	// does not arrive as missing health; one that leaves the maximum alone heals nothing.
	const float MaxHealthBefore = GetMaxHealth();
	// The handle is not kept: a talent lasts for the commander's whole match.
	VornGameplayEffects::ApplyStatsEffect(AbilitySystem.Get(), Option.Stats);
	// Options from MakeStatTalent carry no tag and skip this step; those from MakeTagTalent rely
	// on it for their whole effect.
	if (Option.Tag.IsValid() && AbilitySystem) AbilitySystem->AddReplicatedLooseGameplayTag(Option.Tag);
	const float Growth = GetMaxHealth() - MaxHealthBefore;
	if (Growth > 0.f) Heal(Growth, this);

	ChosenTalents[TierIndex] = OptionIndex;
	ForceNetUpdate();
	VORN_LOG(LogVorn, Log, "%s escolheu o talento nv %d: %s", GetName().c_str(), Tier.Level, Option.Name.c_str());
	return true;
}

bool AVornCommander::ConsumeGrenadeCharge()
{
	// False means either no authority or an empty launcher, and in both cases the count is
	// unchanged, so it never drops below zero.
	if (!HasAuthority() || GrenadeCharges <= 0) return false;
	--GrenadeCharges;
	ForceNetUpdate();
	return true;
}

void AVornCommander::RefillGrenadeCharges()
{
	if (!HasAuthority()) return;
	const int32 MaxCharges = UVornGameSettings::Get()->GrenadeMaxCharges;
	// A launcher that is already full returns here, so repeated refills cause no network update or
	// log line.
	if (GrenadeCharges == MaxCharges) return;
	GrenadeCharges = MaxCharges;
	ForceNetUpdate();
	VORN_LOG(LogVorn, Verbose, "%s: lanca-granadas cheio (%d)", GetName().c_str(), GrenadeCharges);
}

// ---------------------------------------------------------------------------------------------------
// Class construction helpers
// ---------------------------------------------------------------------------------------------------

FVornTalentTier AVornCommander::MakeTalentTier(int32 Level, const FVornTalentOption& First, const FVornTalentOption& Second)
{
	FVornTalentTier Tier;
	Tier.Level = Level;
	// The order matters: First is option 0 and Second is option 1, the numbers ChooseTalent takes
	// and ChosenTalents stores.
	Tier.Options = {First, Second};
	return Tier;
}

FVornTalentOption AVornCommander::MakeStatTalent(const FString& Name, std::initializer_list<std::pair<int32, float>> Stats)
{
	FVornTalentOption Option;
	Option.Name = Name;
	// Amounts for the same index add up, so 10 and 5 give 15. An index outside the stats array is
	// dropped without a message.
	for (const auto& [Index, Amount] : Stats)
		if (Index >= 0 && Index < static_cast<int32>(Option.Stats.size())) Option.Stats[Index] += Amount;
	return Option;
}

FVornTalentOption AVornCommander::MakeTagTalent(const FString& Name, FGameplayTag Tag)
{
	FVornTalentOption Option;
	Option.Name = Name;
	Option.Tag = Tag;
	return Option;
}

void AVornCommander::SetAbilitiesByName(std::initializer_list<const char*> ClassNames)
{
	// The list replaces earlier abilities, and a name's position in it becomes its slot number.
	Abilities.clear();
	for (const char* ClassName : ClassNames)
	{
		UClass* Class = UClass::FindClass(ClassName);
		if (!Class || !Class->IsChildOf(UVornGameplayAbility::StaticClass()))
		{
			WarnMissingAbilityClass(ClassName);
			// An unknown class, or one that is not an ability, still takes up its slot as null. If
			// the second of four names is missing, slot 1 is empty and the last two stay in slots
			// 2 and 3. Code that reads Abilities must therefore expect null entries.
			Class = nullptr;
		}
		Abilities.push_back(TSubclassOf<UVornGameplayAbility>(Class));
	}
}

bool AVornCommander::SlotHoldsAbility(int32 Slot, const char* ClassName) const
{
	if (Slot < 0 || Slot >= GetAbilityCount() || !Abilities[Slot]) return false;
	const UClass* Wanted = UClass::FindClass(ClassName);
	// Subclasses of the named ability match too, while a name that no class carries gives false.
	return Wanted && Abilities[Slot]->IsChildOf(Wanted);
}

float AVornCommander::GetSlotAbilityValue(int32 Slot, const char* FieldName, const TArray<float>& PerLevelDefaults) const
{
	// The default list is first reduced to the value for the slot's current level, then handed to
	// the overload below as a single number.
	return GetSlotAbilityValue(Slot, FieldName, UVornGameplayAbility::GetLevelValue(PerLevelDefaults, GetAbilityLevel(Slot)));
}

float AVornCommander::GetSlotAbilityValue(int32 Slot, const char* FieldName, float Default) const
{
	// Reads a tuning value by field name from the ability's class defaults, so the caller needs no
	// knowledge of the concrete class. An empty slot, an unknown field or an unsupported type
	// falls back to Default.
	if (Slot < 0 || Slot >= GetAbilityCount() || !Abilities[Slot]) return Default;
	UClass* Class = Abilities[Slot].Get();
	const FProperty* Field = FPropertyRegistry::FindProperty(Class, FName(FieldName));
	const UObject* Defaults = Class->GetDefaultObject();
	if (!Field || !Defaults) return Default;
	const void* Value = Field->GetValuePtr(Defaults);
	// The ops pointer identifies the field's type, and the cast is valid only after it matches. An
	// integer field, for example, matches neither test and yields Default instead of being
	// misread.
	if (Field->Ops == &GetPropertyOps<float>()) return *static_cast<const float*>(Value);
	if (Field->Ops == &GetPropertyOps<TArray<float>>())
		return UVornGameplayAbility::GetLevelValue(*static_cast<const TArray<float>*>(Value), GetAbilityLevel(Slot));
	return Default;
}

void AVornCommander::SetSoldierGear(std::initializer_list<const char*> ShortNames, float MeshScale, const char* LookName)
{
	// Clearing first makes the call replace the earlier attachments rather than add to them, so a
	// class must list all the gear it wants to wear.
	Visuals.Attachments.clear();
	for (const char* ShortName : ShortNames) Visuals.Attachments.push_back(TSoftObjectPtr<USkeletalMesh>(VornUnitUtil::SoldierMeshPath(ShortName)));
	Visuals.MeshScale = MeshScale;
	VornUnitUtil::BuildCommanderLook(Visuals.CommanderLook, LookName);
}
