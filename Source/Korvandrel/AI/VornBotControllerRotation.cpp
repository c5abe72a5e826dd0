// AVornBotController: lane rotation. A calm Laning bot may leave for another lane of its side where the
// visible enemy commanders outnumber the allied ones (on Medium and Hard, once its own lane has stayed calm,
// also where they are even: an ambush), and goes back to the lane it was first given when the visited one
// has stayed calm. Allied bots count on the lane they are given; human allies and enemies where they stand.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"

#include "Engine/Core/StringFormat.h"

#include <algorithm>
#include <set>

namespace
{
	// A lane passes "through" a location this close to its route.
	constexpr float LaneCatchDistance = 1500.f;
	// Commanders this close to their own base are at home, on no lane.
	constexpr float BaseExclusionRadius = 2500.f;
	// A bot that asks during the first minute of match time stays where it is and only moves its
	// next check forward.
	constexpr float FirstCheckMatchSeconds = 60.f;
	// Health fraction the bot needs before it may change lanes; exactly 0.6 is enough.
	constexpr float MinHealthToMove = 0.6f;
}

// Gives the index in TeamLanes of the route closest to Location, or -1 when none is near enough.
// BestDistance starts at the catch distance and shrinks with each hit, so one test covers both the
// limit and the comparison; on a tie the earlier lane stays.
int32 AVornBotController::FindNearestTeamLane(const FVector& Location) const
{
	int32 Best = -1;
	float BestDistance = LaneCatchDistance;
	for (size_t Index = 0; Index < TeamLanes.size(); ++Index)
	{
		float Lateral = FLT_MAX;
		GetPolylineDistance(TeamLanes[Index].Points, Location, &Lateral);
		if (Lateral >= BestDistance) continue;
		Best = static_cast<int32>(Index);
		BestDistance = Lateral;
	}
	return Best;
}

// Counts living allies and visible enemies per lane, leaves for the lane with the largest enemy
// surplus, and otherwise considers going home. UpdateObjectives calls it only for a Laning bot
// that found no objective.
void AVornBotController::PlanLaneRotation(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	UWorld* World = GetWorld();
	const float Time = Now();
	// Set before the guards, so a check that ends early also waits its turn. The index spreads the
	// bots out: bot 7 gets 6 + 2 * 0.4 = 6.8 seconds.
	NextLaneCheckTime = Time + 6.f + static_cast<float>(BotIndex % 5) * 0.4f;
	const AVornGameState* GameState = AVornGameState::Get(this);
	if (!Commander || !World || TeamLanes.size() < 2 || !GameState || GameState->GetMatchTime() < FirstCheckMatchSeconds
		|| Commander->GetHealthFraction() < MinHealthToMove)
		return;
	auto LaneIndex = [this](FName Lane) {
		const auto Found = std::find_if(TeamLanes.begin(), TeamLanes.end(), [Lane](const FVornBotLane& Entry) { return Entry.Lane == Lane; });
		return Found == TeamLanes.end() ? -1 : static_cast<int32>(Found - TeamLanes.begin());
	};
	const int32 Own = LaneIndex(LaneName);
	// Own indexes both count arrays below, so a lane missing from TeamLanes must stop here.
	if (Own == -1) return;

	const EVornTeam Team = Commander->GetTeam();
	const size_t LaneCount = TeamLanes.size();
	TArray<int32> Allies(LaneCount, 0);
	TArray<int32> Enemies(LaneCount, 0);
	std::set<const AVornUnitBase*> BotCommanders;
	for (TActorIterator<AVornBotController> It(World); It; ++It)
	{
		const AVornPlayerState* State = It->GetVornPlayerState();
		const AVornUnitBase* Other = State ? State->GetCommander() : nullptr;
		if (!Other) continue;
		// Recorded before the filters, so the second loop recognises every bot's commander and
		// does not count an allied bot twice.
		BotCommanders.insert(Other);
		if (*It == this || !Other->IsAlive() || Other->GetTeam() != Team) continue;
		if (const int32 Lane = LaneIndex(It->LaneName); Lane != -1) ++Allies[Lane];
	}

	const AVornGameMode* GameMode = AVornGameMode::Get(this);
	const EVornTeam EnemyTeam = Team == EVornTeam::West ? EVornTeam::East : EVornTeam::West;
	const FVector OwnBase = GameMode ? GameMode->GetTeamBaseLocation(Team) : FVector::ZeroVector;
	const FVector EnemyBase = GameMode ? GameMode->GetTeamBaseLocation(EnemyTeam) : FVector::ZeroVector;
	const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this);
	for (TActorIterator<AVornCommander> It(World); It; ++It)
	{
		const AVornCommander* Other = *It;
		if (!Other->IsAlive() || Other == Commander) continue;
		const FVector Where = Other->GetActorLocation();
		if (Other->GetTeam() == Team)
		{
			if (BotCommanders.count(Other) || FVector::Dist2D(Where, OwnBase) < BaseExclusionRadius) continue;
			if (const int32 Lane = FindNearestTeamLane(Where); Lane != -1) ++Allies[Lane];
		}
		else if (Team != EVornTeam::None && Other->GetTeam() != EVornTeam::None)
		{
			// Only enemies this side can see are counted, so the bot does not react to hidden
			// ones. Without a vision subsystem all of them pass this test.
			if ((Vision && !Vision->IsUnitVisibleToTeam(Other, Team)) || FVector::Dist2D(Where, EnemyBase) < BaseExclusionRadius) continue;
			if (const int32 Lane = FindNearestTeamLane(Where); Lane != -1) ++Enemies[Lane];
		}
	}

	// CalmLaneSince holds the time of the first check that found no enemy on the bot's lane, and
	// -1 while one is there. That first check still yields zero: calm noted at 100 and checked
	// again at 121 gives 21 seconds, enough for Hard below but not for Medium.
	float CalmSeconds = 0.f;
	if (Enemies[Own] > 0) CalmLaneSince = -1.f;
	else if (CalmLaneSince >= 0.f) CalmSeconds = Time - CalmLaneSince;
	else CalmLaneSince = Time;

	const bool bPushing = !Perception.EnemyArmedStructures.empty() || !Perception.EnemyUnarmedStructures.empty();
	const float Cooldown = Difficulty == EVornBotDifficulty::Easy ? 120.f : 50.f;
	// Outnumbered here: the bot holds its lane.
	const bool bHolds = Enemies[Own] > 0 && Allies[Own] < Enemies[Own];
	if (!bHolds)
	{
		// Enemy surplus a lane must show to be worth the walk. Zero admits even fights, but only
		// for a bot that is not attacking structures, since it would give up that push.
		int32 Advantage = 1;
		if (Difficulty == EVornBotDifficulty::Medium && CalmSeconds >= 30.f && !bPushing) Advantage = 0;
		if (Difficulty == EVornBotDifficulty::Hard && CalmSeconds >= 20.f && !bPushing) Advantage = 0;
		int32 Best = -1;
		float BestLateral = FLT_MAX;
		for (size_t Lane = 0; Lane < LaneCount; ++Lane)
		{
			// Two enemies against one ally give 1 and always pass the surplus test; one against
			// one gives 0 and passes only when Advantage is 0. Lanes with three or more allies are
			// left alone.
			const int32 Difference = Enemies[Lane] - Allies[Lane];
			if (static_cast<int32>(Lane) == Own || Enemies[Lane] <= 0 || Allies[Lane] > 2 || Difference < Advantage) continue;
			float Lateral = FLT_MAX;
			GetPolylineDistance(TeamLanes[Lane].Points, Commander->GetActorLocation(), &Lateral);
			if (Best != -1)
			{
				// The larger surplus wins; between equal ones, the route nearer to the commander.
				const int32 BestDifference = Enemies[Best] - Allies[Best];
				if (Difference < BestDifference || (Difference == BestDifference && Lateral >= BestLateral)) continue;
			}
			Best = static_cast<int32>(Lane);
			BestLateral = Lateral;
		}
		if (Best != -1)
		{
			// The bot is not part of Allies, so the log adds one for its own lane.
			const int32 Difference = Enemies[Best] - Allies[Best];
			const FString Reason = Printf("%s: %d inimigo(s) a vista contra %d aliado(s) la; aqui %d contra %d", Difference > 0 ? "reforco" : "emboscada",
				Enemies[Best], Allies[Best], Enemies[Own], Allies[Own] + 1);
			SwitchLane(TeamLanes[Best].Lane, Reason);
			// Replaces the short interval set at the top, so the bot stays a while before it
			// weighs another move.
			NextLaneCheckTime = Time + Cooldown;
			return;
		}
	}

	const int32 Home = LaneIndex(HomeLaneName);
	// The way home needs 20 calm seconds and at least as many other allies here as on the home
	// lane, so a visited lane is not left weaker manned than home. Enemies on the lane keep
	// CalmSeconds at zero and so rule this out.
	if (HomeLaneName != LaneName && CalmSeconds >= 20.f && Home != -1 && Allies[Own] >= Allies[Home])
	{
		SwitchLane(HomeLaneName, "lane visitada calma: volta para a de origem");
		NextLaneCheckTime = Time + Cooldown;
	}
}
