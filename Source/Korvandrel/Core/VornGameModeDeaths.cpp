// Unit deaths: the dispatch by kind, the commander's death (credit, bounty, streaks, first blood,
// assists, team elimination, experience, respawn, the Control Chip revive, the feed and the notice) and
// the helpers every death handler shares.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornChat.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornHangar.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Used for both the revive timer and the time shown to the player. The log text in
	// HandleCommanderDeath spells out "5 s", so change them together.
	constexpr float ChipReviveSeconds = 5.f;

	// A plain cast would wrap: 256 would become 0, where this gives 255.
	uint8 ClampToByte(int32 Value)
	{
		return static_cast<uint8>(std::clamp(Value, 0, 255));
	}

	double HorizontalDistance(const FVector& A, const FVector& B)
	{
		return FVector::Dist2D(A, B);
	}

	// A live commander of the player within Radius of Location, height ignored.
	bool HasLiveCommanderNear(const AVornPlayerState* Player, const FVector& Location, float Radius)
	{
		// False for a null player, for one without a commander and for one whose commander is
		// dead.
		const AVornUnitBase* Commander = Player ? Player->GetCommander() : nullptr;
		return Commander && Commander->IsAlive() && HorizontalDistance(Commander->GetActorLocation(), Location) <= Radius;
	}

	float WorldSeconds(const UWorld* World)
	{
		return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	}
}

// Killer may be null, which counts as not an ally. The unit kind picks the handler; Drone and
// Structure cover several classes, so a cast decides further. Turrets go through the creep
// handler, and a kind not listed here gets no handling.
void AVornGameMode::OnUnitDied(AVornUnitBase* Victim, AVornUnitBase* Killer)
{
	if (!Victim) return;
	const bool bKillerIsAlly = Killer && Victim->IsAllyOf(Killer);
	switch (Victim->GetUnitKind())
	{
	case EVornUnitKind::Commander:
		HandleCommanderDeath(Victim, Killer, bKillerIsAlly);
		break;
	case EVornUnitKind::SquadSoldier:
		HandleSoldierDeath(Victim, Killer, bKillerIsAlly);
		break;
	case EVornUnitKind::LaneCreep:
	case EVornUnitKind::Neutral:
		HandleCreepDeath(Victim, Killer, bKillerIsAlly);
		break;
	// A drone that is not a courier pays nothing here. It only gets its corpse time, at least 0.1
	// s even if the setting is 0.
	case EVornUnitKind::Drone:
		if (Cast<AVornCourierDrone>(Victim))
			HandleCourierDeath(Victim, Killer);
		else
			Victim->SetLifeSpan(std::max(UVornGameSettings::Get()->CorpseLifetimeSeconds, 0.1f));
		break;
	case EVornUnitKind::Structure:
		if (Cast<AVornTurret>(Victim))
			HandleCreepDeath(Victim, Killer, bKillerIsAlly);
		else if (Cast<AVornHangar>(Victim))
			HandleHangarDeath(Victim, Killer);
		else
			HandleStructureDeath(Victim, Killer);
		break;
	case EVornUnitKind::Ancient:
		// Losing the Ancient loses the match. One that belongs to neither side ends it with None
		// as the winner.
		EndMatch(Victim->GetTeam() == EVornTeam::East ? EVornTeam::West
			: Victim->GetTeam() == EVornTeam::West   ? EVornTeam::East
													 : EVornTeam::None);
		break;
	case EVornUnitKind::BunkerGunner:
		HandleBunkerGunnerDeath(Victim, Killer);
		break;
	default:
		break;
	}
}

// Gold for a kill by level, cut for a victim who keeps dying. With 20 per level, a base of 200, a
// reduction of 0.2 and a prior streak of 3, level 10 gives (10 x 20 + 200) x 0.6 = 240.
int32 AVornGameMode::GetCommanderBounty(int32 Level, int32 PriorDeathStreak)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// The first death of a streak costs nothing: streaks 0 and 1 both give a factor of 1. Long
	// streaks stop at the minimum fraction, so the bounty does not shrink to 0 or below while that
	// fraction is above 0.
	const float Factor = std::max(1.f - static_cast<float>(std::max(PriorDeathStreak - 1, 0)) * Settings->DeathStreakGoldReduction,
		Settings->DeathStreakMinGoldFraction);
	const float Bounty = (static_cast<float>(Level) * static_cast<float>(Settings->CommanderKillGoldPerLevel) +
							 static_cast<float>(Settings->CommanderKillBaseGold)) *
		Factor;
	// Rounds to the nearest whole gold, halves upward.
	return static_cast<int32>(std::floor(Bounty + 0.5f));
}

// Works in a fixed order: credit, the chip's early return, gold and assists, elimination,
// experience, respawn, then log, feed and the victim's notice. One kill event is filled along the
// way and sent once, so a step that changes it has to come before the multicast.
void AVornGameMode::HandleCommanderDeath(AVornUnitBase* Unit, AVornUnitBase* Killer, bool bKillerIsAlly)
{
	if (!Unit) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	UWorld* World = GetWorld();
	AVornGameState* GameState = AVornGameState::Get(this);
	AVornPlayerState* VictimPlayer = Unit->GetOwningPlayerState();
	const EVornTeam VictimTeam = Unit->GetTeam();
	const FVector Location = Unit->GetActorLocation();

	// Credit: the killing blow's player when it is an enemy, else the latest recent attacker.
	TArray<AVornPlayerState*> RecentAttackers;
	AVornPlayerState* LatestAttacker = nullptr;
	// Fills both outputs: every enemy player with recent damage, used for assists, and the latest
	// of them, used for credit.
	Unit->GetRecentAssisters(Settings->KillCreditWindowSeconds, RecentAttackers, LatestAttacker);
	AVornPlayerState* Credited = nullptr;
	EVornTeam KillerTeam = Killer ? Killer->GetTeam() : EVornTeam::None;
	bool bCreditByDamage = false;
	// A death by an ally's hand credits nobody, even when enemies had damaged the victim shortly
	// before.
	if (!bKillerIsAlly)
	{
		if (AVornPlayerState* KillerPlayer = Killer ? Killer->GetOwningPlayerState() : nullptr)
		{
			// A killer owned by a player is either credited here or nobody is: the fallback to the
			// latest attacker below is for killers without a player.
			if (KillerPlayer->GetTeam() != EVornTeam::None && VictimTeam != EVornTeam::None && KillerPlayer->GetTeam() != VictimTeam)
			{
				Credited = KillerPlayer;
				KillerTeam = KillerPlayer->GetTeam();
			}
		}
		else if (LatestAttacker)
		{
			// The last blow came from a unit without a player, such as a creep, or from nothing at
			// all. The latest attacker takes the kill, and their team replaces the killer's in the
			// score, the assists and the experience.
			Credited = LatestAttacker;
			KillerTeam = LatestAttacker->GetTeam();
			bCreditByDamage = true;
		}
	}

	FVornKillEvent Event;
	Event.Kind = EVornKillEventKind::Commander;
	Event.Killer = Credited;
	Event.Victim = VictimPlayer;
	Event.KillerTeam = KillerTeam;
	Event.VictimTeam = VictimTeam;
	// Filled only when no player is credited; otherwise the feed has the player to show.
	Event.KillerLabel = Credited ? FString() : GetUnitFeedLabel(Killer);
	Event.VictimLabel = Unit->GetDisplayName();
	Event.bCreditByDamage = bCreditByDamage;

	// The Control Chip turns this death into a revive where the body lies.
	if (VictimPlayer && VictimPlayer->bHasReviveChip)
	{
		// A chip death counts for the victim and the credited player, but returns before gold,
		// streaks, team score, first blood, experience and the match's count of commander deaths.
		VictimPlayer->Deaths += 1;
		VictimPlayer->bHasReviveChip = false;
		if (Credited) Credited->Kills += 1;
		// A respawn still pending from earlier must not fire as well as the revive.
		if (World) World->GetTimerManager().ClearTimer(VictimPlayer->RespawnTimerHandle);
		if (GameState) VictimPlayer->RespawnServerTime = static_cast<float>(GameState->GetServerWorldTimeSeconds()) + ChipReviveSeconds;
		if (World)
		{
			FTimerHandle ReviveTimer;
			// Held weakly because the body can be gone before the 5 s are over. The callback also
			// does nothing if the unit is alive again by then.
			TWeakObjectPtr<AVornUnitBase> WeakUnit = Unit;
			World->GetTimerManager().SetTimer(ReviveTimer, this, [WeakUnit] {
				AVornUnitBase* Body = WeakUnit.Get();
				if (!Body || Body->IsAlive()) return;
				Body->Revive(Body->GetActorLocation() + FVector(0.0, 0.0, 20.0), 1.f);
			}, ChipReviveSeconds, false);
		}
		VORN_LOG(LogVorn, Log, "%s usou o Chip de Controle: volta em 5 s", Unit->GetName().c_str());
		if (GameState)
		{
			Event.Kind = EVornKillEventKind::ChipRevive;
			GameState->MulticastKillEvent(Event);
		}
		return;
	}

	// Counts for the match summary that LogMatchStatistics writes.
	CommanderDeaths += 1;
	if (VictimPlayer)
	{
		VictimPlayer->Deaths += 1;
		VictimPlayer->ApplyDeathGoldLoss();
	}
	const int32 VictimLevel = Unit->GetUnitLevel();

	if (Credited && !bKillerIsAlly)
	{
		if (VornTeamUtil::IsPlayableTeam(KillerTeam) && GameState) GameState->AddKill(KillerTeam);
		int32 PriorDeathStreak = 0;
		int32 EndedStreak = 0;
		if (VictimPlayer)
		{
			// Read before EndKillStreak, so nothing that call changes can reach the bounty.
			PriorDeathStreak = VictimPlayer->DeathStreak;
			EndedStreak = VictimPlayer->EndKillStreak();
		}
		const int32 Bounty = GetCommanderBounty(VictimLevel, PriorDeathStreak);
		const int32 Shutdown = Settings->GetShutdownGold(EndedStreak);
		// Amount and event flag are both taken before bFirstBloodTaken is set. Only a credited
		// kill uses it up; a commander killed without credit leaves it for the next one.
		const int32 FirstBlood = bFirstBloodTaken ? 0 : Settings->FirstBloodGold;
		Event.bFirstBlood = !bFirstBloodTaken;
		bFirstBloodTaken = true;
		// Registered before KillStreak is read below, so the event carries the streak with this
		// kill in it.
		const int32 MultiKill = Credited->RegisterCommanderKill(WorldSeconds(World));
		// A credited kill counts as at least 1, unlike the other byte fields, which may be 0.
		Event.MultiKill = static_cast<uint8>(std::clamp(MultiKill, 1, 255));
		Event.KillerStreak = ClampToByte(Credited->KillStreak);
		Event.EndedStreak = ClampToByte(EndedStreak);
		Event.ShutdownGold = Shutdown;
		Event.FirstBloodGold = FirstBlood;
		// One sum for the killer; the event also carries the parts. A first blood of 150, no
		// shutdown and a bounty of 240 pay 390.
		Event.Gold = FirstBlood + Shutdown + Bounty;
		Credited->AddGold(Event.Gold, true);
		SendRewardPopup(Credited, Location, Event.Gold, EVornRewardKind::CommanderKill);

		if (VornTeamUtil::IsPlayableTeam(KillerTeam))
		{
			// Each assister gets the full amount, it is not split: at 5 per level plus 30, a level
			// 10 victim pays 80 to every one of them.
			const int32 AssistGold = VictimLevel * Settings->AssistGoldPerLevel + Settings->AssistBaseGold;
			for (AVornPlayerState* Player : GetPlayersOfTeam(KillerTeam))
			{
				if (!Player || Player == Credited) continue;
				// Recent damage is enough even if the assister has died or left since. Without it,
				// a living commander within AssistRadius is required.
				const bool bRecent = std::find(RecentAttackers.begin(), RecentAttackers.end(), Player) != RecentAttackers.end();
				if (!bRecent && !HasLiveCommanderNear(Player, Location, Settings->AssistRadius)) continue;
				Player->Assists += 1;
				// An assist ends the helper's own death streak, which brings the bounty on them
				// back to the full amount.
				Player->DeathStreak = 0;
				Player->AddGold(AssistGold, false);
				SendRewardPopup(Player, Location, AssistGold, EVornRewardKind::Assist);
				Event.Assisters.push_back(Player);
			}
		}
	}

	// Team eliminated: a side of two or more without a living commander.
	if (VornTeamUtil::IsPlayableTeam(KillerTeam) && !bKillerIsAlly)
	{
		// Needs the victim to count as dead already, since their own commander is among those
		// checked. A player without a commander counts as not alive.
		const TArray<AVornPlayerState*> VictimSide = GetPlayersOfTeam(VictimTeam);
		const bool bAnyAlive = std::any_of(VictimSide.begin(), VictimSide.end(), [](const AVornPlayerState* Player) {
			const AVornUnitBase* Commander = Player ? Player->GetCommander() : nullptr;
			return Commander && Commander->IsAlive();
		});
		Event.bAce = VictimSide.size() >= 2 && !bAnyAlive;
	}

	// When neither side made the kill, for example a neutral unit, the experience goes to the
	// victim's opponents.
	const EVornTeam XPSide = VornTeamUtil::IsPlayableTeam(KillerTeam) ? KillerTeam : VornTeamUtil::GetOpposingTeam(VictimTeam);
	ShareXP(Unit, XPSide, static_cast<float>(VictimLevel) * Settings->CommanderXPPerLevel + Settings->CommanderXPBase);

	if (VictimPlayer)
	{
		// Level times a rate plus a base: at 3 s per level and 5 s base, level 10 waits 35 s, or
		// 24.5 s with the talent. ModifyRespawnSeconds works on that reduced value and has the
		// last word.
		float Seconds = static_cast<float>(VictimPlayer->GetPlayerLevel()) * Settings->RespawnPerLevelSeconds + Settings->RespawnBaseSeconds;
		if (const AVornUnitBase* Commander = VictimPlayer->GetCommander(); Commander && Commander->HasStateTag(TAG_Talent_FastRespawn))
			Seconds *= 0.7f;
		Seconds = ModifyRespawnSeconds(VictimPlayer, Seconds);
		// The same Seconds feed the time published to the player and the timer that respawns them;
		// they must stay equal or the countdown will be wrong.
		if (GameState) VictimPlayer->RespawnServerTime = static_cast<float>(GameState->GetServerWorldTimeSeconds()) + Seconds;
		ArmRespawnTimer(VictimPlayer, Seconds);
	}

	// Player names pass through EscapeForLog before they reach the log. Without a credited player
	// the unit label stands in brackets instead.
	const FString KillerText = Credited ? VornChat::EscapeForLog(Credited->GetPlayerName())
										: Printf("[%s]", Event.KillerLabel.empty() ? "sem dono" : Event.KillerLabel.c_str());
	const FString KillerFeedLabel = Killer ? GetUnitFeedLabel(Killer) : FString("sem dono");
	const FString CreditText = bCreditByDamage ? Printf(" (golpe de %s, credito pelo dano)", KillerFeedLabel.c_str()) : FString();
	// An elimination is reported ahead of a kill without credit when both apply.
	const char* Ending = Event.bAce ? ", TIME ELIMINADO" : (!Credited ? ", executado" : "");
	VORN_LOG(LogVorn, Log,
		"Abate: %s abateu %s (%s, nv %d)%s: ouro %d (primeiro sangue %d, sequencia de %d encerrada %d), multi %d, sequencia %d, "
		"assistencias %d%s",
		KillerText.c_str(), VictimPlayer ? VornChat::EscapeForLog(VictimPlayer->GetPlayerName()).c_str() : "-", Event.VictimLabel.c_str(), VictimLevel,
		CreditText.c_str(), Event.Gold, Event.FirstBloodGold, static_cast<int32>(Event.EndedStreak), Event.ShutdownGold,
		static_cast<int32>(Event.MultiKill), static_cast<int32>(Event.KillerStreak), static_cast<int32>(Event.Assisters.size()), Ending);

	if (GameState) GameState->MulticastKillEvent(Event);

	AVornPlayerController* VictimController = VictimPlayer ? Cast<AVornPlayerController>(VictimPlayer->GetOwningController()) : nullptr;
	// A victim without a player controller of this type, such as a bot, gets no death notice.
	if (!VictimController) return;
	const FString KillerUnitName = Killer ? Killer->GetDisplayName() : FString();
	FString KillerName = KillerUnitName;
	if (Credited)
	{
		// Three forms: "Player (Unit)" when the player's commander struck the blow, "Unit, abate
		// de Player" when another unit did, and the player alone when no unit is known.
		if (!bCreditByDamage && Killer && Killer->GetUnitKind() == EVornUnitKind::Commander)
			KillerName = Printf("%s (%s)", Credited->GetPlayerName().c_str(), KillerUnitName.c_str());
		else if (!KillerUnitName.empty())
			KillerName = Printf("%s, abate de %s", KillerUnitName.c_str(), Credited->GetPlayerName().c_str());
		else
			KillerName = Credited->GetPlayerName();
	}
	// Taken from the published respawn time, so it matches the countdown; 10 s stand in when there
	// is no game state.
	const float RespawnSeconds = GameState
		? std::max(VictimPlayer->RespawnServerTime - static_cast<float>(GameState->GetServerWorldTimeSeconds()), 0.f)
		: 10.f;
	const UCapsuleComponent* Capsule = Unit->GetCapsuleComponent();
	// The actor's location is the middle of the capsule, so half its height is taken off to get
	// the point at the feet.
	const FVector DeathLocation = Location - FVector(0.0, 0.0, Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.0);
	VictimController->ClientCommanderKilled(Killer, KillerName, DeathLocation, RespawnSeconds);
}

// Splits the experience evenly among the team's players with a living commander within
// XPShareRadius: 600 for 3 players gives 200 each. With nobody in range it is lost. Players are
// gathered first because the share depends on their number.
void AVornGameMode::ShareXP(AVornUnitBase* DeadUnit, EVornTeam Team, float XP)
{
	// Written as !(XP > 0) so that NaN is turned away along with zero and negative amounts.
	if (!DeadUnit || !(XP > 0.f) || !VornTeamUtil::IsPlayableTeam(Team)) return;
	const float Radius = UVornGameSettings::Get()->XPShareRadius;
	const FVector Location = DeadUnit->GetActorLocation();
	TArray<AVornPlayerState*> Recipients;
	for (AVornPlayerState* Player : GetPlayersOfTeam(Team))
		if (HasLiveCommanderNear(Player, Location, Radius)) Recipients.push_back(Player);
	if (Recipients.empty()) return;
	const float Share = XP / static_cast<float>(Recipients.size());
	for (AVornPlayerState* Player : Recipients) Player->AddXP(Share);
}

void AVornGameMode::SendRewardPopup(AVornPlayerState* Player, const FVector& Location, int32 Gold, EVornRewardKind Kind)
{
	// Players without such a controller, bots among them, get the gold from the caller but no
	// popup.
	AVornPlayerController* Controller = Player ? Cast<AVornPlayerController>(Player->GetOwningController()) : nullptr;
	if (Controller) Controller->ClientRewardPopup(Location, Gold, Kind);
}

// Gives an empty string for a null unit, which HandleCommanderDeath logs as "sem dono".
FString AVornGameMode::GetUnitFeedLabel(const AVornUnitBase* Unit)
{
	if (!Unit) return FString();
	if (Unit->GetUnitKind() == EVornUnitKind::LaneCreep) return "Tropas";
	FString Label = Unit->GetDisplayName();
	if (const AVornStructure* Structure = Cast<AVornStructure>(Unit))
	{
		// The exact class is compared, so derived structures show no tier. The lane is added for
		// all of them when set, as in "Name T2 - Lane".
		if (Structure->GetClass() == AVornStructure::StaticClass()) Label = Printf("%s T%d", Label.c_str(), Structure->Tier);
		if (!Structure->LaneName.IsNone()) Label = Printf("%s - %s", Label.c_str(), Structure->LaneName.ToString().c_str());
	}
	return Label;
}
