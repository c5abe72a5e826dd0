/*
 * Throws a charge-limited grenade from a commander to an aimed point. A cast passes the charge
 * check in CanActivateAbility, then ActivateAbility checks again, commits, takes a charge, pulls
 * the target into range and launches the projectile. Blast radius and damage come from the shared
 * game settings, which the telegraph and the description also read, so the numbers shown follow
 * the numbers used.
 */
#include "Korvandrel/Abilities/Innate/GA_Grenade.h"

#include "Engine/Object/Property.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityCast.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornGrenade.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UGA_Grenade)

VORN_BEGIN_PROPERTIES(UGA_Grenade)
	VORN_PROPERTY(FlightSeconds);
	VORN_PROPERTY(ArcHeightFraction);
VORN_END_PROPERTIES()

namespace
{
	// A throw may land this far beyond the cast range.
	constexpr double RangeAllowance = 50.0;
	// With ArcHeightFraction at 0.35 the lower bound applies to throws shorter than about 343 and
	// the upper one to throws longer than about 1086.
	constexpr float MinArc = 120.f, MaxArc = 380.f;
}

UGA_Grenade::UGA_Grenade()
{
	DisplayName = "Lanca-granadas";
	Targeting = EVornTargeting::Point;
	MaxLevel = 1;
	CastRange = {800.f};
	EnergyCost = {0.f};
	Cooldown = {2.f};
	CastPoint = 0.15f;
	bInnate = true;
	bBotCommandersOnly = true;
	BotUse = EVornBotAbilityUse::Offensive;
}

float UGA_Grenade::GetGrenadeDamage(int32 UnitLevel)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// Level 1 gets the plain base damage and each level above it adds one step, so level 5 adds
	// four. A level of 0 or less counts as level 1.
	return Settings->GrenadeDamage + std::max(UnitLevel - 1, 0) * Settings->GrenadeDamagePerLevel;
}

float UGA_Grenade::GetArcHeight(double Distance) const
{
	// At the default fraction a throw of 200 gives 70, raised to 120, while a throw of 800 gives
	// 280 and stays as it is.
	return std::clamp(static_cast<float>(Distance * ArcHeightFraction), MinArc, MaxArc);
}

bool UGA_Grenade::CanActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayTagContainer* SourceTags, const FGameplayTagContainer* TargetTags, FGameplayTagContainer* OptionalRelevantTags) const
{
	const AVornUnitBase* Unit = ActorInfo ? Cast<AVornUnitBase>(ActorInfo->AvatarActor.Get()) : nullptr;
	// GetCharges returns 0 for a null unit or one that is not a commander, so those are refused
	// here before the base checks run.
	return GetCharges(Unit) > 0 && Super::CanActivateAbility(Handle, ActorInfo, SourceTags, TargetTags, OptionalRelevantTags);
}

void UGA_Grenade::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornCommander* Caster = Cast<AVornCommander>(GetUnit());
	FVector Target = GetCastLocation();
	// The point comes from the client: anything but a number is refused before a charge is spent.
	if (!Caster || Caster->GetGrenadeCharges() <= 0 || !VornAbilityCast::IsFinite(Target)) return K2_CancelAbility();
	// The order matters: a commit that fails short-circuits the test, so no charge is taken for a
	// throw that never happens.
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo) || !Caster->ConsumeGrenadeCharge()) return K2_CancelAbility();

	const FVector From = Caster->GetActorLocation();
	// Farther aims are shortened, not refused. With a range of 800 the limit is 850: an aim 1200
	// away lands at 850 in the same direction, and one at 820 is left alone.
	const double Limit = GetCastRangeFor(Caster, 1) + RangeAllowance;
	const FVector Offset(Target.X - From.X, Target.Y - From.Y, 0.0);
	if (Offset.Size2D() > Limit)
	{
		const FVector Clamped = From + VornAbilityGeometry::HorizontalDirection(Offset) * Limit;
		// Only the horizontal position is pulled in; the height stays that of the aimed point.
		Target = FVector(Clamped.X, Clamped.Y, Target.Z);
	}
	const FVector Start = From + Caster->GetActorForwardVector() * 30.0 + FVector(0.0, 0.0, 40.0);
	const FTransform SpawnAt(Caster->GetActorRotation(), Start);
	// Spawning is deferred so that Launch can set the path, damage and radius before
	// FinishSpawning completes the actor.
	AVornGrenade* Grenade = GetWorld()->SpawnActorDeferred<AVornGrenade>(AVornGrenade::StaticClass(), SpawnAt, Caster, Caster,
		ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
	// Damage is worked out at the throw, from the level the caster has now.
	const float Damage = GetGrenadeDamage(Caster->GetUnitLevel());
	if (Grenade)
	{
		Grenade->Launch(Caster, Start, Target, Damage, UVornGameSettings::Get()->GrenadeRadius, FlightSeconds,
			GetArcHeight(FVector::Dist2D(Start, Target)));
		Grenade->FinishSpawning(SpawnAt);
	}
	VORN_LOG(LogVorn, Log, "%s disparou granada em %s (%.0f de dano, restam %d)", Caster->GetName().c_str(), Target.ToString().c_str(), Damage,
		Caster->GetGrenadeCharges());
	K2_EndAbility();
}

FVornTelegraphShape UGA_Grenade::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const
{
	return FVornTelegraphShape{.Shape = 1, .Radius = UVornGameSettings::Get()->GrenadeRadius};
}

int32 UGA_Grenade::GetCharges(const AVornUnitBase* Unit) const
{
	const AVornCommander* Commander = Cast<AVornCommander>(Unit);
	// The cast also accepts a null pointer, which ends up as zero charges.
	return Commander ? Commander->GetGrenadeCharges() : 0;
}

int32 UGA_Grenade::GetMaxCharges() const
{
	return UVornGameSettings::Get()->GrenadeMaxCharges;
}

FText UGA_Grenade::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	using namespace VornTextUtil;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// Without a unit the text shows the damage of a level 1 thrower.
	return Printf("Granada em arco a ate %s: %s de dano explosivo em %s de raio. O ponto de queda aparece no chao para os dois times. %d "
				  "granadas, que enchem no Hospital da base.",
		FormatNumber(GetLevelValue(CastRange, Level)).c_str(), FormatNumber(GetGrenadeDamage(Unit ? Unit->GetUnitLevel() : 1)).c_str(),
		FormatNumber(Settings->GrenadeRadius).c_str(), Settings->GrenadeMaxCharges);
}

FText UGA_Grenade::GetLevelSummary() const { return FText(); }

FText UGA_Grenade::GetUsageTip() const
{
	return "Em grupos parados ou no lugar para onde o inimigo precisa ir; quem ve o anel pode sair.";
}
