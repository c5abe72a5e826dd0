/*
 * Spends the radio only after a chain of refusals: the caster must exist and the point be finite,
 * the caster's team must have no strike running, and the point must be visible to that team. Only
 * then does it commit the item, start the strike and finish. The busy and no-vision refusals also
 * send the caster's player a notice.
 */
#include "Korvandrel/Abilities/Items/GA_ItemAirstrike.h"

#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(UGA_ItemAirstrike)

namespace
{
	void Notify(const AVornUnitBase* Caster, EVornAirstrikeNotice Kind)
	{
		const AVornPlayerState* Player = Caster->GetOwningPlayerState();
		// A caster without a player state or a player controller gets no notice, but the cast is
		// still cancelled.
		if (AVornPlayerController* Controller = Player ? Cast<AVornPlayerController>(Player->GetOwningController()) : nullptr)
			Controller->ClientAirstrikeNotice(Kind, 0, 0);
	}
}

UGA_ItemAirstrike::UGA_ItemAirstrike()
{
	DisplayName = "Radio de Apoio Aereo";
	Targeting = EVornTargeting::Point;
	CastRange = {100000.f};
	Cooldown = {1.f};
	BotUse = EVornBotAbilityUse::Offensive;
}

void UGA_ItemAirstrike::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	FVector Point;
	if (!Caster || !GetFiniteCastLocation(Point)) return Cancel(Handle, ActorInfo, ActivationInfo);
	if (AVornAirstrike::IsTeamAirstrikeActive(Caster, Caster->GetTeam()))
	{
		Notify(Caster, EVornAirstrikeNotice::Busy);
		return Cancel(Handle, ActorInfo, ActivationInfo);
	}
	const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(Caster);
	// With fog of war turned off, or no vision subsystem in the world, the sight test is skipped
	// and the point is accepted.
	if (UVornGameSettings::Get()->bFogOfWarEnabled && Vision && !Vision->IsVisibleToTeam(Point, Caster->GetTeam()))
	{
		Notify(Caster, EVornAirstrikeNotice::NoVision);
		return Cancel(Handle, ActorInfo, ActivationInfo);
	}
	// The commit follows the checks so that a refused click returns before it.
	if (!CommitItem(Handle, ActorInfo, ActivationInfo)) return Cancel(Handle, ActorInfo, ActivationInfo);
	AVornAirstrike::CallAirstrike(Caster, Point);
	Finish(Handle, ActorInfo, ActivationInfo);
}
