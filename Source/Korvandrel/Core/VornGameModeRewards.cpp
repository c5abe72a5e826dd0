// Rewards for every death but commanders and command posts: squad soldiers, creeps and turrets (last
// hits and denies), couriers, bunker gunners, the drone hangar (team gold, the Control Chip and the
// air-support radio) and the other structures; and the radio's hand-out to a side.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornChat.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornEconomySubsystem.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornHangar.h"
#include "Korvandrel/Units/VornStructureQueries.h"
#include "Korvandrel/Units/VornTrainingDummy.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Key that both radio functions below pass to FindItem; when the economy has no item under
	// this name, nobody receives a radio.
	const FName RadioItemId("radio_aereo");

	float MatchSeconds(const AVornGameState* GameState)
	{
		return GameState ? GameState->GetMatchTime() : 0.f;
	}

	void SetCorpseLifeSpan(AVornUnitBase* Unit)
	{
		Unit->SetLifeSpan(std::max(UVornGameSettings::Get()->CorpseLifetimeSeconds, 0.1f));
	}

	UVornInventoryComponent* GetCommanderInventory(const AVornPlayerState* Player)
	{
		const AVornUnitBase* Commander = Player ? Player->GetCommander() : nullptr;
		return Commander ? Commander->GetInventory() : nullptr;
	}

	// The unit's owning player; none for map units and without a unit.
	AVornPlayerState* PlayerOf(const AVornUnitBase* Unit)
	{
		return Unit ? Unit->GetOwningPlayerState() : nullptr;
	}
}

// Computes the gold for a squad soldier as a fraction of a sum that grows linearly with its level,
// rounded half up. With 10 per level, a base of 100 and a fraction of 0.25, level 3 gives 130 *
// 0.25 = 32.5, so 33.
int32 AVornGameMode::GetSoldierBounty(int32 Level)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const float Gold = (static_cast<float>(Level) * static_cast<float>(Settings->CommanderKillGoldPerLevel) +
						   static_cast<float>(Settings->CommanderKillBaseGold)) *
		Settings->SoldierBountyFraction;
	return static_cast<int32>(std::floor(Gold + 0.5f));
}

// Gold goes to the killing player alone and is withheld when the killer is an ally, while the XP
// is shared out in full in both cases. The soldier gets no corpse lifespan here, because
// RespawnSoldier later revives the same actor.
void AVornGameMode::HandleSoldierDeath(AVornUnitBase* Soldier, AVornUnitBase* Killer, bool bKillerIsAlly)
{
	if (!Soldier) return;
	if (AVornPlayerState* Player = PlayerOf(Killer); Player && !bKillerIsAlly)
	{
		const int32 Gold = GetSoldierBounty(Soldier->GetUnitLevel());
		Player->AddGold(Gold, false);
		SendRewardPopup(Player, Soldier->GetActorLocation(), Gold, EVornRewardKind::Soldier);
	}
	const EVornTeam KillerTeam = Killer ? Killer->GetTeam() : EVornTeam::None;
	// XP follows the killer's side if that side is playable; a missing or neutral killer leaves it
	// to the side opposing the soldier.
	const EVornTeam XPSide = VornTeamUtil::IsPlayableTeam(KillerTeam) ? KillerTeam : VornTeamUtil::GetOpposingTeam(Soldier->GetTeam());
	ShareXP(Soldier, XPSide, Soldier->Stats.XPBounty);
	ScheduleSoldierRespawn(Soldier);
}

// Splits a death into a deny, a paid last hit or neither, and then shares XP in each case. Gold
// and the last-hit count need a player behind the killer; a deny lowers the XP even when no player
// made it.
void AVornGameMode::HandleCreepDeath(AVornUnitBase* Unit, AVornUnitBase* Killer, bool bKillerIsAlly)
{
	if (!Unit) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const FVector Location = Unit->GetActorLocation();
	// The side opposing a playable unit gets the XP even if its own side killed it. A unit of no
	// playable side gives it to the killer's team, or to None without a killer.
	const EVornTeam XPSide = VornTeamUtil::IsPlayableTeam(Unit->GetTeam()) ? VornTeamUtil::GetOpposingTeam(Unit->GetTeam())
		: Killer                                              ? Killer->GetTeam()
															  : EVornTeam::None;
	AVornPlayerState* Player = PlayerOf(Killer);
	float XP = Unit->GetXPBounty();
	if (bKillerIsAlly)
	{
		if (Player)
		{
			Player->Denies += 1;
			SendRewardPopup(Player, Location, 0, EVornRewardKind::Deny);
		}
		// A deny leaves the opposing side part of the XP: a bounty of 60 with a fraction of 0.5
		// shares 30.
		XP *= Settings->DeniedXPFraction;
	}
	else if (Player && !Cast<AVornTrainingDummy>(Unit))
	{
		// Training dummies never get here, so they give neither gold nor a last hit, but their XP
		// is still shared below.
		const int32 Gold = Unit->GetGoldBounty();
		Player->LastHits += 1;
		Player->AddGold(Gold, false);
		SendRewardPopup(Player, Location, Gold, EVornRewardKind::LastHit);
	}
	ShareXP(Unit, XPSide, XP);

	VORN_LOG(LogVorn, Verbose, "TropaMorta: %s %s por %s %s%s, viveu %.1f s, aos %.0f s", Unit->GetDisplayName().c_str(),
		VornTeamUtil::GetTeamDisplayName(Unit->GetTeam()).c_str(), AVornUnitBase::GetUnitKindLabel(Killer).c_str(),
		Killer ? Killer->GetName().c_str() : "-", bKillerIsAlly ? " (negada)" : "", Unit->GetLifeSeconds(),
		MatchSeconds(AVornGameState::Get(this)));
	OnUnitKilled(Unit, Killer, bKillerIsAlly);
	SetCorpseLifeSpan(Unit);
}

// The courier is not removed: the same actor comes back through RespawnCourier, whoever killed it
// and whether or not a bounty was paid.
void AVornGameMode::HandleCourierDeath(AVornUnitBase* Courier, AVornUnitBase* Killer)
{
	AVornCourierDrone* Drone = Cast<AVornCourierDrone>(Courier);
	if (!Drone) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// Carried items reach the owner's commander before anything else.
	Drone->ReturnCargoToStash();

	AVornPlayerState* Player = PlayerOf(Killer);
	const bool bPaid = Player && Killer->IsEnemyOf(Drone);
	if (bPaid)
	{
		Player->AddGold(Drone->Stats.GoldBounty, false);
		SendRewardPopup(Player, Drone->GetActorLocation(), Drone->Stats.GoldBounty, EVornRewardKind::Courier);
	}
	AVornGameState* GameState = AVornGameState::Get(this);
	if (GameState)
	{
		FVornKillEvent Event;
		Event.Kind = EVornKillEventKind::Courier;
		Event.Killer = bPaid ? Player : nullptr;
		Event.Victim = Drone->GetOwningPlayerState();
		Event.KillerTeam = Killer ? Killer->GetTeam() : EVornTeam::None;
		Event.VictimTeam = Drone->GetTeam();
		Event.KillerLabel = bPaid ? FString() : GetUnitFeedLabel(Killer);
		Event.VictimLabel = Drone->GetDisplayName();
		Event.Gold = bPaid ? Drone->Stats.GoldBounty : 0;
		GameState->MulticastKillEvent(Event);
	}
	if (AVornPlayerState* Owner = Drone->GetOwningPlayerState(); Owner && GameState)
		Owner->CourierRespawnServerTime = static_cast<float>(GameState->GetServerWorldTimeSeconds()) + Settings->CourierRespawnSeconds;
	if (UWorld* World = GetWorld())
	{
		FTimerHandle RespawnTimer;
		// The weak pointer lets the courier be destroyed during the delay: RespawnCourier then
		// finds null and does nothing.
		TWeakObjectPtr<AVornUnitBase> WeakCourier = Drone;
		World->GetTimerManager().SetTimer(RespawnTimer, this, [this, WeakCourier] { RespawnCourier(WeakCourier); },
			Settings->CourierRespawnSeconds, false);
	}
	VORN_LOG(LogVorn, Log, "Drone pessoal %s abatido; renasce em %.0f s", Drone->GetName().c_str(), Settings->CourierRespawnSeconds);
}

// Rewards a kill by the other side; a gunner that dies without a killer, or to its own side, pays
// nothing. The XP does not depend on a player, so the killer may be a map unit of the enemy team.
void AVornGameMode::HandleBunkerGunnerDeath(AVornUnitBase* Gunner, AVornUnitBase* Killer)
{
	if (!Gunner) return;
	// Both teams must differ from None, otherwise a teamless killer would count as an enemy merely
	// because the two values are unequal.
	const bool bEnemyKill = Killer && Killer->GetTeam() != EVornTeam::None && Gunner->GetTeam() != EVornTeam::None &&
		Killer->GetTeam() != Gunner->GetTeam();
	if (bEnemyKill)
	{
		if (AVornPlayerState* Player = PlayerOf(Killer))
		{
			const int32 Gold = Gunner->GetGoldBounty();
			Player->LastHits += 1;
			Player->AddGold(Gold, false);
			SendRewardPopup(Player, Gunner->GetActorLocation(), Gold, EVornRewardKind::LastHit);
		}
		ShareXP(Gunner, VornTeamUtil::GetOpposingTeam(Gunner->GetTeam()), Gunner->GetXPBounty());
	}
	VORN_LOG(LogVorn, Log, "Atirador: %s (%s) morto por %s %s, viveu %.1f s, aos %.0f s", Gunner->GetName().c_str(),
		VornTeamUtil::GetTeamDisplayName(Gunner->GetTeam()).c_str(), bEnemyKill ? AVornUnitBase::GetUnitKindLabel(Killer).c_str() : "-",
		Killer ? Killer->GetName().c_str() : "(bunker caiu)", Gunner->GetLifeSeconds(), MatchSeconds(AVornGameState::Get(this)));
	SetCorpseLifeSpan(Gunner);
}

// Pays the whole killing side, gives the chip to the killing player and starts the revival. A
// killer outside the playable sides earns no gold, XP, radio or feed entry, yet the hangar's timer
// is still armed.
void AVornGameMode::HandleHangarDeath(AVornUnitBase* Unit, AVornUnitBase* Killer)
{
	AVornHangar* Hangar = Cast<AVornHangar>(Unit);
	if (!Hangar) return;
	const EVornTeam Side = Killer ? Killer->GetTeam() : EVornTeam::None;
	AVornPlayerState* Player = PlayerOf(Killer);
	const FVector Location = Hangar->GetActorLocation();
	if (VornTeamUtil::IsPlayableTeam(Side))
	{
		for (AVornPlayerState* Member : GetPlayersOfTeam(Side))
		{
			// Members receive the full TeamGold, not a share: 150 with three players puts 450 into
			// the side.
			Member->AddGold(Hangar->TeamGold, true);
			SendRewardPopup(Member, Location, Hangar->TeamGold, EVornRewardKind::Team);
		}
		ShareXP(Hangar, Side, Hangar->Stats.XPBounty);
	}
	if (Player) Player->bHasReviveChip = true;
	// Player may be null when a map unit made the kill; the hand-out then has no preferred member
	// and goes by its own order. The 1 appears in the log as "Hangar".
	if (GetAirstrikeMode() != EVornAirstrikeMode::Off && VornTeamUtil::IsPlayableTeam(Side)) GiveAirstrikeRadioToTeam(Side, 1, Player);
	if (AVornGameState* GameState = AVornGameState::Get(this); GameState && VornTeamUtil::IsPlayableTeam(Side))
	{
		FVornKillEvent Event;
		Event.Kind = EVornKillEventKind::Hangar;
		Event.Killer = Player;
		Event.KillerTeam = Side;
		Event.VictimTeam = Hangar->GetTeam();
		Event.KillerLabel = Player ? FString() : GetUnitFeedLabel(Killer);
		Event.VictimLabel = GetUnitFeedLabel(Hangar);
		Event.Gold = Hangar->TeamGold;
		GameState->MulticastKillEvent(Event);
	}
	VORN_LOG(LogVorn, Log, "Hangar de Drones abatido pelo time %s; Chip de Controle para %s", VornTeamUtil::GetTeamDisplayName(Side).c_str(),
		Player ? VornChat::EscapeForLog(Player->GetPlayerName()).c_str() : "-");

	// Draws a delay between the two limits: with 300 and 420, a roll of 0.25 gives 330 s.
	const float Delay = Hangar->RespawnMinSeconds + FVornRand::Roll() * (Hangar->RespawnMaxSeconds - Hangar->RespawnMinSeconds);
	if (UWorld* World = GetWorld())
	{
		FTimerHandle ReviveTimer;
		TWeakObjectPtr<AVornUnitBase> WeakHangar = Hangar;
		World->GetTimerManager().SetTimer(ReviveTimer, this, [this, WeakHangar] { ReviveHangar(WeakHangar); }, Delay, false);
	}
}

// The side opposing the structure is paid whoever destroyed it, and its members get the full
// bounty. The killer matters for the feed alone.
void AVornGameMode::HandleStructureDeath(AVornUnitBase* Unit, AVornUnitBase* Killer)
{
	if (!Unit) return;
	const EVornTeam StructureTeam = Unit->GetTeam();
	const EVornTeam Side = VornTeamUtil::GetOpposingTeam(StructureTeam);
	const int32 Gold = Unit->Stats.GoldBounty;
	for (AVornPlayerState* Member : GetPlayersOfTeam(Side))
	{
		Member->AddGold(Gold, true);
		SendRewardPopup(Member, Unit->GetActorLocation(), Gold, EVornRewardKind::Structure);
	}
	AVornGameState* GameState = AVornGameState::Get(this);
	VORN_LOG(LogVorn, Log, "Estrutura %s do time %s destruida aos %.0f s", Unit->GetName().c_str(),
		VornTeamUtil::GetTeamDisplayName(StructureTeam).c_str(), MatchSeconds(GameState));
	if (!GameState) return;

	AVornPlayerState* Player = PlayerOf(Killer);
	const bool bCredited = Player && Killer->GetTeam() != EVornTeam::None && StructureTeam != EVornTeam::None && Killer->GetTeam() != StructureTeam;
	FVornKillEvent Event;
	Event.Kind = EVornKillEventKind::Structure;
	Event.Killer = bCredited ? Player : nullptr;
	Event.KillerTeam = Side;
	Event.VictimTeam = StructureTeam;
	Event.KillerLabel = bCredited ? FString() : GetUnitFeedLabel(Killer);
	Event.VictimLabel = GetUnitFeedLabel(Unit);
	Event.Gold = Gold;
	if (const AVornBarracks* Barracks = Cast<AVornBarracks>(Unit))
	{
		// Both flags rely on the fallen barracks no longer counting as live; if it still did,
		// neither count could reach 0.
		Event.bLaneVeteran = VornUnitUtil::CountLiveBarracks(GetWorld(), StructureTeam, Barracks->LaneName) == 0;
		Event.bAllBarracksDown = VornUnitUtil::CountLiveBarracks(GetWorld(), StructureTeam, FName()) == 0;
	}
	GameState->MulticastKillEvent(Event);
}

// Gives one radio to one player's commander. Returns false, with no notice sent, when there is no
// commander inventory, the item is unknown or GiveItem refuses it.
bool AVornGameMode::GiveAirstrikeRadio(AVornPlayerState* Player, int32 Kind)
{
	UVornInventoryComponent* Inventory = GetCommanderInventory(Player);
	const UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(this);
	UVornItemDefinition* Radio = Economy ? Economy->FindItem(RadioItemId) : nullptr;
	if (!Inventory || !Radio || !Inventory->GiveItem(Radio)) return false;
	if (AVornPlayerController* Controller = Cast<AVornPlayerController>(Player->GetOwningController()))
		Controller->ClientAirstrikeNotice(EVornAirstrikeNotice::Received, Kind, 0);
	VORN_LOG(LogVorn, Log, "Radio de Apoio Aereo para %s (%s)", VornChat::EscapeForLog(Player->GetPlayerName()).c_str(), Kind == 1 ? "Hangar" : "entrega");
	return true;
}

// Hands out a single radio and stops at the first success. The preferred player comes first, then
// those with room, then the whole remaining list without the room check; false means nobody took
// it.
bool AVornGameMode::GiveAirstrikeRadioToTeam(EVornTeam Team, int32 Kind, AVornPlayerState* Preferred)
{
	TArray<AVornPlayerState*> Candidates;
	for (AVornPlayerState* Player : GetPlayersOfTeam(Team))
		if (GetCommanderInventory(Player)) Candidates.push_back(Player);
	// Humans before bots, the poorest first.
	std::stable_sort(Candidates.begin(), Candidates.end(), [](const AVornPlayerState* A, const AVornPlayerState* B) {
		// With humans holding 900 and 300 gold and a bot holding 100, the order is 300, 900, bot.
		// Equal players keep the order of GetPlayersOfTeam, because the sort is stable.
		if (A->IsABot() != B->IsABot()) return !A->IsABot();
		return A->GetGold() < B->GetGold();
	});
	if (auto It = std::find(Candidates.begin(), Candidates.end(), Preferred); Preferred && It != Candidates.end())
	{
		// Removed before the attempt, so a preferred player who could not take the radio is not
		// tried again below.
		Candidates.erase(It);
		if (GiveAirstrikeRadio(Preferred, Kind)) return true;
	}
	const UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(this);
	const UVornItemDefinition* Radio = Economy ? Economy->FindItem(RadioItemId) : nullptr;
	for (AVornPlayerState* Player : Candidates)
		if (Radio && GetCommanderInventory(Player)->HasRoomFor(Radio) && GiveAirstrikeRadio(Player, Kind)) return true;
	for (AVornPlayerState* Player : Candidates)
		if (GiveAirstrikeRadio(Player, Kind)) return true;
	VORN_LOG(LogVorn, Log, "Radio de Apoio Aereo do time %s: ninguem com lugar no inventario", VornTeamUtil::GetTeamDisplayName(Team).c_str());
	return false;
}
