// AVornBotController: class wiring, the difficulty table, start and end of a bot, and the bookkeeping
// the other rooms call (state change, objective, lane change, main shop).
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornShop.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(AVornBotController)

const FVornBotDifficultyRules& FVornBotDifficultyRules::Get(EVornBotDifficulty Difficulty)
{
	// The values are positional, in the member order of FVornBotDifficultyRules, so a member moved
	// or inserted there shifts every row. Read this way, Easy flees once the enemy threat passes
	// 1.9 times its own, and Hard at 1.25 times.
	static const FVornBotDifficultyRules Easy{2.0f, 0.22f, 1.9f, 0.7f, 0.37f, EVornOrderType::AttackMove, false, false, 0.35f, 0.32f, 1.1f};
	static const FVornBotDifficultyRules Medium{1.0f, 0.33f, 1.45f, 0.9f, 0.48f, EVornOrderType::Move, true, false, 0.75f, 0.2f, 0.6f};
	static const FVornBotDifficultyRules Hard{0.6f, 0.4f, 1.25f, 1.0f, 0.55f, EVornOrderType::Move, true, true, 1.0f, 0.1f, 0.25f};
	switch (Difficulty)
	{
	case EVornBotDifficulty::Easy: return Easy;
	case EVornBotDifficulty::Hard: return Hard;
	// Medium also answers for a value outside the enumeration, so the returned reference is always
	// valid.
	default: return Medium;
	}
}

AVornBotController::AVornBotController()
{
	// The engine gives the bot a player state of the game's class when it is spawned; the bot thinks on
	// its timer only, never per frame.
	bWantsPlayerState = true;
	// Possessing a commander starts no thinking; that waits for InitBot.
	bStartAILogicOnPossess = false;
	PrimaryActorTick.bCanEverTick = false;
}

AVornBotController::~AVornBotController() = default;

void AVornBotController::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	// The timers live in the world's manager, so without a world there is nothing to clear. They
	// go before the base class ends play, so none is left to run on a finished bot.
	if (GetWorld())
	{
		FTimerManager& Timers = GetWorldTimerManager();
		Timers.ClearTimer(ThinkTimer);
		Timers.ClearTimer(GrenadeReactionTimer);
		Timers.ClearTimer(GrenadeOutcomeTimer);
	}
	Super::EndPlay(EndPlayReason);
}

float AVornBotController::Now() const
{
	const UWorld* World = GetWorld();
	return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
}

AVornPlayerState* AVornBotController::GetVornPlayerState() const
{
	return Cast<AVornPlayerState>(PlayerState.Get());
}

AVornUnitBase* AVornBotController::GetCommander() const
{
	const AVornPlayerState* State = GetVornPlayerState();
	return State ? State->GetCommander() : nullptr;
}

AVornShop* AVornBotController::GetMainShop()
{
	// Only a living shop ends the call here. When none was found, or the cached one is gone, the
	// next call searches again.
	if (AVornShop* Cached = CachedMainShop.Get()) return Cached;
	const AVornPlayerState* State = GetVornPlayerState();
	if (!State) return nullptr;
	AVornShop* Shop = AVornShop::FindMainShop(this, State->GetTeam());
	CachedMainShop = Shop;
	return Shop;
}

float AVornBotController::GetThinkInterval(EVornBotDifficulty InDifficulty)
{
	// The setting is read at each call, but InitBot hands the result to the timer once, so a later
	// change does not reach a bot already running. A setting of 0.5 would give 1.0 s on Easy and
	// 0.3 s on Hard.
	return UVornGameSettings::Get()->BotThinkInterval * FVornBotDifficultyRules::Get(InDifficulty).ThinkFactor;
}

float AVornBotController::GetRetreatHealthFraction() const
{
	return FVornBotDifficultyRules::Get(Difficulty).RetreatFraction;
}

void AVornBotController::InitBot(EVornBotDifficulty InDifficulty, FName InLaneName, int32 InBotIndex)
{
	Difficulty = InDifficulty;
	LaneName = InLaneName;
	BotIndex = InBotIndex;
	StateEnterTime = Now();
	if (!GetWorld()) return;
	// Bot 1 first thinks after 1.13 s and bot 3 after 1.39 s. Without a world the seat is stored
	// but no timer starts.
	GetWorldTimerManager().SetTimer(ThinkTimer, this, &AVornBotController::ThinkTick, GetThinkInterval(Difficulty), true,
		1.f + 0.13f * static_cast<float>(BotIndex));
}

void AVornBotController::SetBotState(EVornBotState NewState)
{
	// Asking for the current state again must not restart StateEnterTime or forget the last order.
	if (NewState == BotState) return;
	VORN_LOG(LogVorn, Verbose, "Bot %d (%s): %s -> %s", BotIndex, LaneName.ToString().c_str(), EnumToString(BotState).c_str(),
		EnumToString(NewState).c_str());
	BotState = NewState;
	// Forgetting the last order lets the new state's first order go out even when it equals the
	// one before.
	LastOrderType = EVornOrderType::None;
	StateEnterTime = Now();
}

// There is no early return for an unchanged objective: setting it again restarts its clock. Set at
// 100 s with a limit of 45, it is due at 145.
void AVornBotController::SetObjective(EVornBotObjective NewObjective, AActor* Target, float TimeLimit, const FString& Reason)
{
	const float Time = Now();
	Objective = NewObjective;
	ObjectiveTarget = Target;
	ObjectiveStartTime = Time;
	ObjectiveDeadline = Time + TimeLimit;
	LastPickUpOrderTime = -100.f;
	LastOrderType = EVornOrderType::None;
	VORN_LOG(LogVorn, Log, "Bot %d (%s): objetivo %s em %s (%s), prazo %.0f s", BotIndex, LaneName.ToString().c_str(),
		GetObjectiveDisplayName(NewObjective).c_str(), Target ? Target->GetName().c_str() : "-", Reason.c_str(), TimeLimit);
}

void AVornBotController::SwitchLane(FName NewLane, const FString& Reason)
{
	if (NewLane.IsNone() || NewLane == LaneName) return;
	VORN_LOG(LogVorn, Log, "Bot %d: troca de lane %s -> %s (%s)", BotIndex, LaneName.ToString().c_str(), NewLane.ToString().c_str(),
		Reason.c_str());
	// The name changes after the log line, which shows the old lane, and before the route is
	// rebuilt, since BuildLaneRoute takes no lane argument.
	LaneName = NewLane;
	BuildLaneRoute();
	LastOrderType = EVornOrderType::None;
	// Calm time counted on the old lane must not carry over to the new one.
	CalmLaneSince = -1.f;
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
	// In lower case each of these names is a word ParseDifficulty accepts, so a displayed name can
	// be read back.
	case EVornBotDifficulty::Easy: return "Facil";
	case EVornBotDifficulty::Hard: return "Dificil";
	default: return "Media";
	}
}
