#include "Korvandrel/AI/VornBotController.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(AVornBotController)

AVornBotController::AVornBotController()
{
	// The engine gives the bot a player state of the game's class when it is spawned.
	bWantsPlayerState = true;
}

AVornPlayerState* AVornBotController::GetVornPlayerState() const
{
	return Cast<AVornPlayerState>(PlayerState.Get());
}

float AVornBotController::GetThinkInterval(EVornBotDifficulty InDifficulty)
{
	const float Base = UVornGameSettings::Get()->BotThinkInterval;
	switch (InDifficulty)
	{
	case EVornBotDifficulty::Easy: return Base * 2.f;
	case EVornBotDifficulty::Hard: return Base * 0.6f;
	default: return Base;
	}
}

void AVornBotController::InitBot(EVornBotDifficulty InDifficulty, FName InLaneName, int32 InIndex)
{
	Difficulty = InDifficulty;
	LaneName = InLaneName;
	Index = InIndex;
	const UWorld* World = GetWorld();
	SpawnTime = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	if (!World) return;
	GetWorldTimerManager().SetTimer(ThinkTimer, this, &AVornBotController::ThinkTick, GetThinkInterval(Difficulty), true,
		1.f + 0.13f * static_cast<float>(Index));
}

void AVornBotController::ThinkTick()
{
	// The simplest laning there is, until the bots' own brain arrives: an idle live commander attack-
	// moves on the enemy base, fighting what it meets on the way.
	if (!HasAuthority()) return;
	const AVornPlayerState* State = GetVornPlayerState();
	AVornUnitBase* Commander = State ? State->GetCommander() : nullptr;
	if (!Commander || !Commander->IsAlive()) return;
	UVornOrderComponent* Orders = Commander->GetOrderComponent();
	const AVornGameMode* GameMode = AVornGameMode::Get(this);
	if (!Orders || !GameMode || Orders->GetCurrentOrderType() != EVornOrderType::None) return;
	const EVornTeam Enemy = State->GetTeam() == EVornTeam::East ? EVornTeam::West : EVornTeam::East;
	FVornOrder Order;
	Order.Type = EVornOrderType::AttackMove;
	Order.TargetLocation = GameMode->GetTeamBaseLocation(Enemy);
	Orders->IssueOrder(Order, false);
}

bool AVornBotController::ParseDifficulty(std::string_view Text, EVornBotDifficulty& InOutDifficulty)
{
	const FString Lower = StringUtil::ToLower(Text);
	if (Lower == "easy" || Lower == "facil" || Lower == "1") InOutDifficulty = EVornBotDifficulty::Easy;
	else if (Lower == "medium" || Lower == "media" || Lower == "2") InOutDifficulty = EVornBotDifficulty::Medium;
	else if (Lower == "hard" || Lower == "dificil" || Lower == "3") InOutDifficulty = EVornBotDifficulty::Hard;
	else return false;
	return true;
}

FString AVornBotController::GetDifficultyDisplayName(EVornBotDifficulty InDifficulty)
{
	switch (InDifficulty)
	{
	case EVornBotDifficulty::Easy: return "Facil";
	case EVornBotDifficulty::Medium: return "Media";
	case EVornBotDifficulty::Hard: return "Dificil";
	default: return "?";
	}
}
