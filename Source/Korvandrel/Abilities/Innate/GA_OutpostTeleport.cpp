/*
 * Channels for a while, then moves the caster next to a capture point its team owns.
 * ActivateAbility picks the point nearest the click, commits and starts a one-shot timer;
 * FinishTeleport checks the situation again and does the move. TargetOutpost and ChannelTimer
 * carry the state between the two, and EndAbility clears both however the cast ends.
 */
#include "Korvandrel/Abilities/Innate/GA_OutpostTeleport.h"

#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityCast.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Korvandrel.h"
#include "Engine/Collision/SphereComponent.h"
#include "Korvandrel/Map/VornCapturePoint.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UGA_OutpostTeleport)

VORN_BEGIN_PROPERTIES(UGA_OutpostTeleport)
	VORN_PROPERTY(ChannelSeconds);
	VORN_PROPERTY(PickRadius);
	VORN_PROPERTY(ArriveOffset);
VORN_END_PROPERTIES()

namespace
{
	// Teleported units stand this far above the spot found on the ground.
	constexpr double ArriveHeight = 95.0;
	// Fallback for GetUnlockTime when no game mode class can be read; the description then shows
	// 10:00.
	constexpr float LockedWithoutGameMode = 600.f;
}

UGA_OutpostTeleport::UGA_OutpostTeleport()
{
	DisplayName = "Teleporte de Posto";
	Targeting = EVornTargeting::Point;
	MaxLevel = 1;
	// The range is very large because the choice of destination rests on PickRadius around the
	// click, not on the distance from the caster.
	CastRange = {100000.f};
	EnergyCost = {0.f};
	Cooldown = {120.f};
	CastPoint = 0.f;
	bInnate = true;
	BotUse = EVornBotAbilityUse::Never;
	AbilityTags.AddTag(TAG_Ability_Channeled);
	// A unit holding this tag cannot start the cast.
	ActivationBlockedTags.AddTag(TAG_State_Carrying_Intel);
}

// Reads the unlock time from the default object of the mode class named by the game state, so no
// live game mode is needed. Negative settings count as 0. The description uses this value, while
// the cast itself asks the live game mode.
float UGA_OutpostTeleport::GetUnlockTime(const UObject* WorldContext) const
{
	const AVornGameState* GameState = AVornGameState::Get(WorldContext);
	UClass* ModeClass = GameState ? GameState->GameModeClass : nullptr;
	const AVornGameMode* Defaults = ModeClass ? Cast<AVornGameMode>(ModeClass->GetDefaultObject()) : nullptr;
	return Defaults ? std::max(Defaults->OutpostTeleportUnlockSeconds, 0.f) : LockedWithoutGameMode;
}

// Returns the team's point nearest to Point, or null if none lies within Radius. Distances are
// horizontal, so height differences do not matter, and a point exactly at Radius still counts.
AVornCapturePoint* UGA_OutpostTeleport::FindOwnOutpost(const UWorld* World, const FVector& Point, EVornTeam Team, float Radius)
{
	if (!World) return nullptr;
	AVornCapturePoint* Best = nullptr;
	double BestDistance = 0.0;
	for (TActorIterator<AVornCapturePoint> It(World); It; ++It)
	{
		if (It->GetOwnerTeam() != Team) continue;
		const double Distance = FVector::Dist2D(It->GetActorLocation(), Point);
		if (Distance > Radius) continue;
		// On equal distances the point visited later wins: with two at 300, the second replaces
		// the first.
		if (!Best || Distance <= BestDistance)
		{
			Best = *It;
			BestDistance = Distance;
		}
	}
	return Best;
}

void UGA_OutpostTeleport::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	const AVornGameMode* GameMode = AVornGameMode::Get(Caster);
	const FVector Point = GetCastLocation();
	if (!Caster || !VornAbilityCast::IsFinite(Point)) return K2_CancelAbility();
	AVornCapturePoint* Outpost = FindOwnOutpost(GetWorld(), Point, Caster->GetTeam(), PickRadius);
	if (!Outpost)
	{
		VORN_LOG(LogVorn, Verbose, "%s: nenhum posto do time perto do ponto", Caster->GetName().c_str());
		return K2_CancelAbility();
	}
	// CommitAbility stands last so that a cast refused by the game mode costs no cooldown.
	if (!GameMode || !GameMode->CanTeleportToOutposts() || !CommitAbility(Handle, ActorInfo, ActivationInfo)) return K2_CancelAbility();
	TargetOutpost = Outpost;
	// Ends a move already under way, which would otherwise carry on into the channel.
	if (UVornOrderComponent* Orders = Caster->GetOrderComponent()) Orders->StopMoving();
	BeginChanneling(ChannelSeconds);
	// The timer runs once and uses the same length as the channelling effect; the two must stay
	// equal for the move to come at the end of the channel.
	GetWorld()->GetTimerManager().SetTimer(ChannelTimer, this, &UGA_OutpostTeleport::FinishTeleport, ChannelSeconds, false);
}

void UGA_OutpostTeleport::FinishTeleport()
{
	AVornUnitBase* Caster = GetUnit();
	const AVornCapturePoint* Outpost = TargetOutpost.Get();
	// A point lost during the channel wastes the channel and the cooldown.
	if (Caster && Caster->IsAlive() && Outpost && Outpost->GetOwnerTeam() == Caster->GetTeam())
	{
		// Points from the outpost back towards the caster, so arrival is sought on the side the
		// caster came from. A caster at X 5000 and an outpost at X 1000 on the same Y give a
		// direction of +X.
		const FVector Direction = VornAbilityGeometry::HorizontalDirection(Caster->GetActorLocation() - Outpost->GetActorLocation());
		// The actor's location is the middle of its collision shape, so half the height is taken
		// off to reach the ground under it.
		const FVector Feet = Caster->GetActorLocation() - FVector(0.0, 0.0, Caster->GetSimpleCollisionHalfHeight());
		const FVector Spot = VornAbilityGeometry::FindFreeSpot(Caster, Outpost->GetActorLocation(), Direction, ArriveOffset, Feet);
		// The move is made without a sweep, so walls and units between the two places do not stop
		// it.
		Caster->SetActorLocation(Spot + FVector(0.0, 0.0, ArriveHeight), false, nullptr, ETeleportType::TeleportPhysics);
		VORN_LOG(LogVorn, Log, "%s teleportou para o posto %s", Caster->GetName().c_str(), Outpost->GetPointName().c_str());
	}
	// Reached whether or not the move happened, so the channel is closed in both cases.
	K2_EndAbility();
}

void UGA_OutpostTeleport::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled)
{
	// An interrupted channel must not leave the timer running, or FinishTeleport would still fire
	// and move the caster.
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(ChannelTimer);
	TargetOutpost.Reset();
	// The base end takes the channelling effect off.
	Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
}

FText UGA_OutpostTeleport::GetDescription(const AVornUnitBase* Unit, int32 /*Level*/) const
{
	using namespace VornTextUtil;
	// Damage does not break the channel; stuns, silences and new orders do.
	const float Unlock = GetUnlockTime(Unit);
	// Shown as minutes and seconds with fractions dropped: 95.7 becomes 1:35. An unlock time of 0
	// leaves the sentence out.
	const FString UnlockText = Unlock > 0.f
		? Printf(" Libera aos %d:%02d.", static_cast<int32>(Unlock) / 60, static_cast<int32>(Unlock) % 60)
		: FString();
	return Printf("Clique perto de um posto avancado ou ponto do seu time: canaliza %s s e aparece ao lado dele. Ser atordoado, silenciado "
				  "ou receber outra ordem interrompe; levar dano nao.%s",
		FormatNumber(ChannelSeconds).c_str(), UnlockText.c_str());
}

FText UGA_OutpostTeleport::GetLevelSummary() const { return FText(); }

FText UGA_OutpostTeleport::GetUsageTip() const
{
	return "Volte rapido a luta depois de renascer ou defenda uma lane longe.";
}
