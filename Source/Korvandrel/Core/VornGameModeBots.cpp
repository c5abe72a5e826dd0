// AVornGameMode: bot seats. The bots the travel options (or editor play) ask for at BeginPlay, and
// SpawnBot, which every other caller uses, with the choice of a free commander class and the least busy
// lane when the caller leaves them open.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornLaneSpawner.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

namespace
{
	// The bots' preferred commanders and lanes, in order.
	const char* const PreferredCommanders[] = {"Sniper", "Assault", "Drones", "Engineer", "Medic"};
	// A preferred lane counts only if the team has a spawner for it; lanes not named here are
	// still used, after these.
	const char* const PreferredLanes[] = {"Estrada", "Bairro", "Floresta"};

	// The lane names of the team's lane spawners, each once, in walking order.
	TArray<FName> GatherLaneNames(const UWorld* World, EVornTeam Team)
	{
		TArray<FName> Lanes;
		for (TActorIterator<AVornLaneSpawner> It(World); It; ++It)
		{
			// Unnamed spawners are left out because NAME_None means "no lane chosen" to SpawnBot.
			if (It->Team != Team || It->LaneName.IsNone()) continue;
			if (std::find(Lanes.begin(), Lanes.end(), It->LaneName) == Lanes.end()) Lanes.push_back(It->LaneName);
		}
		return Lanes;
	}
}

// Turns the wanted bot numbers into spawns. Both teams are counted before the first bot appears,
// so the numbers stay right while the loops add players.
void AVornGameMode::SpawnOptionBots()
{
	const int32 West = static_cast<int32>(GetPlayersOfTeam(EVornTeam::West).size());
	const int32 East = static_cast<int32>(GetPlayersOfTeam(EVornTeam::East).size());
	// A positive fill size replaces whatever bot numbers were set before. With a size of 5, one
	// player in West and none in East, it asks for 4 and 5 bots.
	if (EditorFillTeamSize > 0)
	{
		BotsWest = std::max(EditorFillTeamSize - West, 0);
		BotsEast = std::max(EditorFillTeamSize - East, 0);
		VORN_LOG(LogVorn, Log, "Play do editor sem opcao de bots: times completados ate %d (%d bots no Oeste, %d no Leste; EditorPlayTeamSize)",
			EditorFillTeamSize, BotsWest, BotsEast);
	}
	// Bots only take seats that are free: 5 requested beside 2 players leaves 3. The inner max
	// keeps an overfull team from giving a negative number.
	BotsWest = std::min(BotsWest, std::max(5 - West, 0));
	BotsEast = std::min(BotsEast, std::max(5 - East, 0));
	for (int32 I = 0; I < BotsWest; ++I) SpawnBot(EVornTeam::West, NAME_None, BotDifficulty, NAME_None);
	for (int32 I = 0; I < BotsEast; ++I) SpawnBot(EVornTeam::East, NAME_None, BotDifficulty, NAME_None);
}

// Sets up the state completely before SpawnCommander, which is handed nothing but that state. It
// doesn't check the team size, so the caller has to. Returns null when there is no world or no
// player state.
AVornBotController* AVornGameMode::SpawnBot(EVornTeam Team, FName CommanderName, EVornBotDifficulty Difficulty, FName Lane)
{
	UWorld* World = GetWorld();
	if (!World) return nullptr;
	// The controller asks the engine for a player state of the game's class as it spawns.
	AVornBotController* Bot = World->SpawnActor<AVornBotController>(FVector::ZeroVector, FRotator::ZeroRotator);
	AVornPlayerState* State = Bot ? Bot->GetVornPlayerState() : nullptr;
	// A controller without a state is of no use as a bot, so it is destroyed rather than left in
	// the world.
	if (!State)
	{
		VORN_LOG(LogVorn, Error, "Nao foi possivel criar o PlayerState do bot");
		if (Bot) Bot->Destroy();
		return nullptr;
	}
	if (Team != EVornTeam::West && Team != EVornTeam::East) Team = ChooseTeam(FString());
	State->SetTeam(Team);
	const TSubclassOf<AVornUnitBase> Requested = FindCommanderClass(CommanderName);
	// Chosen before the class is stored in the state, so this bot's own pick can't count as taken.
	const TSubclassOf<AVornUnitBase> Class = Requested ? Requested : ChooseBotCommanderClass(Team);
	State->CommanderClass = Class;
	State->AddGold(UVornGameSettings::Get()->StartingGold, true);
	// Counted only after the state exists, so a failed spawn uses up no number.
	const int32 Index = ++BotCounter;
	const AVornUnitBase* Default = Class.GetDefaultObject();
	// Set directly, not through ChangeName, whose cleaning would turn "Bot 3 ..." into "Jogador 3
	// ...".
	State->SetPlayerName(Printf("Bot %d %s", Index, Default ? Default->GetDisplayName().c_str() : ""));
	// The lane is picked before the bot joins Bots, so it doesn't count itself. It stays NAME_None
	// if the team has no named lanes.
	if (Lane.IsNone()) Lane = ChooseBotLane(Team);
	Bots.push_back(Bot);
	Bot->InitBot(Difficulty, Lane, Index);
	SpawnCommander(State);
	VORN_LOG(LogVorn, Log, "Bot %s entrou no time %s (lane %s, dificuldade %s)", State->GetPlayerName().c_str(),
		VornTeamUtil::GetTeamDisplayName(Team).c_str(), Lane.ToString().c_str(), AVornBotController::GetDifficultyDisplayName(Difficulty).c_str());
	return Bot;
}

// Spawns an easy bot on a fixed lane for callers that want the unit, not the controller. The
// result is null if the bot or its commander is missing.
AVornUnitBase* AVornGameMode::SpawnBotCommander(EVornTeam Team, FName CommanderName)
{
	const AVornBotController* Bot = SpawnBot(Team, CommanderName, EVornBotDifficulty::Easy, FName("Estrada"));
	const AVornPlayerState* State = Bot ? Bot->GetVornPlayerState() : nullptr;
	return State ? State->GetCommander() : nullptr;
}

TSubclassOf<AVornUnitBase> AVornGameMode::ChooseBotCommanderClass(EVornTeam Team) const
{
	// Players and bots of the team both block a class; the other team's picks don't matter.
	TArray<UClass*> Taken;
	for (const AVornPlayerState* Player : GetPlayersOfTeam(Team))
		if (Player->CommanderClass) Taken.push_back(Player->CommanderClass.Get());
	for (const char* Name : PreferredCommanders)
	{
		const TSubclassOf<AVornUnitBase> Class = FindCommanderClass(FName(Name));
		// Names without a class are skipped. If the team already has Sniper and Drones, the next
		// bot gets Assault.
		if (Class && std::find(Taken.begin(), Taken.end(), Class.Get()) == Taken.end()) return Class;
	}
	// Every class is played already: the order starts again.
	for (const char* Name : PreferredCommanders)
		if (const TSubclassOf<AVornUnitBase> Class = FindCommanderClass(FName(Name))) return Class;
	// Reached only when none of the preferred names has a class.
	return DefaultCommanderClass;
}

FName AVornGameMode::ChooseBotLane(EVornTeam Team) const
{
	const TArray<FName> Lanes = GatherLaneNames(GetWorld(), Team);
	if (Lanes.empty()) return NAME_None;
	// The order of this list decides ties below: preferred lanes first, then the rest in the order
	// the spawners were found.
	TArray<FName> Candidates;
	for (const char* Name : PreferredLanes)
		if (std::find(Lanes.begin(), Lanes.end(), FName(Name)) != Lanes.end()) Candidates.push_back(FName(Name));
	for (const FName& Lane : Lanes)
		if (std::find(Candidates.begin(), Candidates.end(), Lane) == Candidates.end()) Candidates.push_back(Lane);

	FName Best;
	int32 BestCount = INT32_MAX;
	for (const FName& Candidate : Candidates)
	{
		int32 Count = 0;
		// Only bots of the same team are counted, as human players have no assigned lane here.
		for (const TObjectPtr<AVornBotController>& Bot : Bots)
		{
			const AVornPlayerState* State = Bot ? Bot->GetVornPlayerState() : nullptr;
			if (State && State->GetTeam() == Team && Bot->LaneName == Candidate) ++Count;
		}
		// The strict comparison keeps the earlier candidate on a tie. With one bot on Estrada and
		// none on Bairro or Floresta, Bairro is chosen.
		if (Count < BestCount)
		{
			Best = Candidate;
			BestCount = Count;
		}
	}
	return Best;
}
