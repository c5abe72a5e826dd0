/*
 * Places a smoke cloud at a chosen point. The activation validates the point, commits, hands the
 * zone its radius and duration through VornAbilityCast::PlaceZone and ends, leaving the cloud to
 * run its own course. The telegraph and the description read the same Radius, so the preview and
 * the text follow the cloud's real size.
 */
#include "Korvandrel/Abilities/Assault/GA_SmokeGrenade.h"

#include "Engine/Object/Property.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityCast.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Abilities/Zones/VornSmokeCloud.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(UGA_SmokeGrenade)

VORN_BEGIN_PROPERTIES(UGA_SmokeGrenade)
	VORN_PROPERTY(Radius);
	VORN_PROPERTY(Duration);
VORN_END_PROPERTIES()

UGA_SmokeGrenade::UGA_SmokeGrenade()
{
	DisplayName = "Granada de Fumaca";
	Targeting = EVornTargeting::Point;
	MaxLevel = 4;
	CastRange = {600.f, 600.f, 600.f, 600.f};
	EnergyCost = {60.f, 65.f, 70.f, 75.f};
	Cooldown = {20.f, 20.f, 20.f, 20.f};
	CastPoint = 0.3f;
	BotUse = EVornBotAbilityUse::Defensive;
	// PlaceZone receives this class, so assigning another cloud class changes what is placed
	// without touching the activation.
	CloudClass = AVornSmokeCloud::StaticClass();
}

void UGA_SmokeGrenade::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	FVector Point;
	// The point comes from the client: it must be a number within the cast range.
	if (!Caster || !VornAbilityCast::GetPlacementPoint(*this, Caster, Point) || !CommitAbility(Handle, ActorInfo, ActivationInfo))
		return K2_CancelAbility();
	// Reached only when the caster, the point and the commit have all passed, in that order; a
	// rejected point cancels before the commit.
	VornAbilityCast::PlaceZone(CloudClass.Get(), Caster, Point, Radius, Duration);
	K2_EndAbility();
}

FVornTelegraphShape UGA_SmokeGrenade::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const
{
	return FVornTelegraphShape{.Shape = 1, .Radius = Radius};
}

FText UGA_SmokeGrenade::GetDescription(const AVornUnitBase* /*Unit*/, int32 Level) const
{
	using namespace VornTextUtil;
	// The 20% evasion is literal text, while the radius, duration and range are read from the
	// ability's values.
	return Printf("Nuvem de %s de raio por %s s, lancada a ate %s: aliados dentro somem para drones e ganham 20%% de evasao contra "
				  "tiros. Nao protege de explosoes nem de habilidades.",
		FormatNumber(Radius).c_str(), FormatNumber(Duration).c_str(), FormatNumber(GetLevelValue(CastRange, Level)).c_str());
}

FText UGA_SmokeGrenade::GetLevelSummary() const { return FText(); }

FText UGA_SmokeGrenade::GetUsageTip() const
{
	return "Cubra a entrada, a retirada ou soldados sob fogo de drones e atiradores.";
}
