// AVornBotController: the think tick, which runs the bot's steps in a fixed order on each timer call,
// the spending of ability points on talents and abilities, and the periodic status line.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/VornConsoleObjects.h"

#include <algorithm>

// Needs a commander and authority. Dead bots stop after the upkeep steps; living ones shop,
// perceive, then act through the rally, the objective walk or the handler of their state, and
// finish with items, abilities and the status line.
void AVornBotController::ThinkTick()
{
	AVornPlayerState* State = GetVornPlayerState();
	AVornUnitBase* Commander = State ? State->GetCommander() : nullptr;
	if (!Commander || !HasAuthority()) return;

	// Route and shop list are built on the first ticks that have a commander, and tried again as
	// long as they stay unfilled.
	if (LaneRoute.size() < 2) BuildLaneRoute();
	if (ShopList.empty()) InitShopList(Commander);
	// Closed before the state is used, so the tick on which a rally runs out already continues as
	// ordinary lane play.
	if (RallyEndTime >= 0.f && Now() >= RallyEndTime) EndRally();
	// Placed ahead of the life check, so points are spent while the commander is dead as well.
	SpendAbilityPoints();

	if (!Commander->IsAlive())
	{
		ClearObjective("morreu");
		SetBotState(EVornBotState::Dead);
		return;
	}
	if (BotState == EVornBotState::Dead) SetBotState(EVornBotState::Laning);
	UpdateShopping(State, Commander);

	FVornBotPerception Perception;
	Perceive(Commander, Perception);
	if (IsRallying())
	{
		// A rally fights where it was sent: no objectives, no retreat, no dodging.
		SetBotState(EVornBotState::Fighting);
		TickRally(Commander, Perception);
	}
	else
	{
		UpdateObjectives(Commander, Perception);
		// Chosen before the transitions, which receive the target inside Perception.
		Perception.Target = ChooseFightTarget(Commander, Perception);
		UpdateStateTransitions(Commander, Perception);

		// Out of an air-strike corridor first; a grenade dodge holds everything else for a moment.
		if (TryEscapeAirstrike(Commander) || Now() < DodgeUntil) return;

		// An objective walk takes the place of the state's handler, so only one of them gives
		// movement orders in a tick.
		if (IsObjectiveWalkState()) TickObjective(Commander, Perception);
		else switch (BotState)
		{
		case EVornBotState::Laning: RunLaning(Commander, Perception); break;
		case EVornBotState::Fighting: RunFighting(Commander, Perception); break;
		case EVornBotState::Retreating: RunRetreating(Commander, Perception); break;
		case EVornBotState::Resting: RunResting(Commander); break;
		default: break;
		}
	}

	// Rally and ordinary play meet here; an escape or a dodge has returned earlier and skips
	// items, abilities and status.
	UseItems(Commander, Perception);
	UseAbilities(Commander, Perception);
	LogStatus(Commander, Perception);
}

// Each pass tries an open talent first and levels an ability only when no talent was accepted.
void AVornBotController::SpendAbilityPoints()
{
	AVornPlayerState* State = GetVornPlayerState();
	const AVornCommander* Commander = State ? Cast<AVornCommander>(State->GetCommander()) : nullptr;
	if (!State) return;
	// Eight passes bound the loop; points left over wait for the next tick.
	for (int32 Pass = 0; Pass < 8 && State->GetAbilityPoints() > 0; ++Pass)
	{
		bool bChoseTalent = false;
		const int32 Tiers = Commander ? Commander->GetTalentTierCount() : 0;
		for (int32 Tier = 0; Tier < Tiers && !bChoseTalent; ++Tier)
		{
			if (Commander->GetTalentChoice(Tier) != -1) continue;
			// Scales the draw to 0 or 1: 16383 gives 0, 16384 gives 1, and 32767 gives exactly 2,
			// which the minimum brings back to 1.
			const int32 Option = std::min(static_cast<int32>(static_cast<float>(FVornRand::Rand15()) * 2.f / 32767.f), 1);
			bChoseTalent = State->TryChooseTalent(Tier, Option);
		}
		if (bChoseTalent) continue;
		const int32 Slot = State->GetSuggestedAbilitySlot();
		// A refused level-up ends the loop, since the point would still be there on the next pass.
		if (Slot == -1 || !State->LevelUpAbility(Slot)) return;
	}
}

void AVornBotController::LogStatus(const AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	const float Time = Now();
	// The console value sets the interval, but half a second is the least, so zero or a negative
	// value cannot flood the log.
	if (Time - LastStatusLogTime < std::max(CVarVornBotStatus.GetValueOnGameThread(), 0.5f)) return;
	LastStatusLogTime = Time;
	if (!LogVorn.IsActive(ELogVerbosity::Log)) return;
	const AVornPlayerState* State = GetVornPlayerState();
	FString Suffix;
	// An objective taken before a rally can still be set while it runs, so the rally is named
	// first.
	if (RallyEndTime >= 0.f) Suffix = ", em rali";
	else if (Objective != EVornBotObjective::None) Suffix = Printf(", objetivo %s", EnumToString(Objective).c_str());
	VORN_LOG(LogVorn, Log, "Bot %d (%s, nv %d, %d ouro): %s em %s, vida %.0f%%, lane %.0f de %.0f, inimigos %d/%d, aliados %d%s", BotIndex,
		LaneName.ToString().c_str(), State ? State->GetPlayerLevel() : 0, State ? State->GetGold() : 0, EnumToString(BotState).c_str(),
		Commander->GetActorLocation().ToString().c_str(), Commander->GetHealthFraction() * 100.f,
		GetRouteDistance(Commander->GetActorLocation()), LaneRouteLength,
		static_cast<int32>(Perception.EnemyCommanders.size() + Perception.EnemySoldiers.size()), static_cast<int32>(Perception.EnemyCreeps.size()),
		static_cast<int32>(Perception.Allies.size()), Suffix.c_str());
}
