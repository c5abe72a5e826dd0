/*
 * Places one jammer zone at the ordered point, then finishes the item. Caster, zone class and
 * placement point are tested before the commit, and a failure at any step cancels the cast without
 * placing a zone.
 */
#include "Korvandrel/Abilities/Items/GA_ItemJammerKit.h"

#include "Korvandrel/Abilities/VornAbilityCast.h"
#include "Korvandrel/Abilities/Zones/VornJammerZone.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(UGA_ItemJammerKit)

UGA_ItemJammerKit::UGA_ItemJammerKit()
{
	DisplayName = "Kit de Jammer";
	Targeting = EVornTargeting::Point;
	CastRange = {800.f};
	Cooldown = {40.f};
	BotUse = EVornBotAbilityUse::Placement;
	ZoneClass = AVornJammerZone::StaticClass();
}

void UGA_ItemJammerKit::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	FVector Point;
	// The point comes from the client: a number within reach, checked again here.
	if (!Caster || !ZoneClass || !VornAbilityCast::GetPlacementPoint(*this, Caster, Point) || !CommitItem(Handle, ActorInfo, ActivationInfo))
		return Cancel(Handle, ActorInfo, ActivationInfo);
	VornAbilityCast::PlaceZone(ZoneClass.Get(), Caster, Point, Radius, Duration);
	Finish(Handle, ActorInfo, ActivationInfo);
}

FVornTelegraphShape UGA_ItemJammerKit::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const
{
	// Uses the same Radius as the placed zone, so preview and effect keep the same size.
	return FVornTelegraphShape{.Shape = 1, .Radius = Radius};
}
