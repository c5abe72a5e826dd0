#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cctype>

VORN_IMPLEMENT_CLASS(AVornGameMode)

namespace
{
	FString ToLower(const FString& Text)
	{
		FString Lower = Text;
		std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
		return Lower;
	}
}

AVornGameMode::AVornGameMode()
{
	GameStateClass = AVornGameState::StaticClass();
	PlayerStateClass = AVornPlayerState::StaticClass();
	PlayerControllerClass = AVornPlayerController::StaticClass();
}

AVornGameMode* AVornGameMode::Get(const UObject* WorldContext)
{
	return Cast<AVornGameMode>(AGameModeBase::FindForWorld(WorldContext ? WorldContext->GetWorld() : nullptr));
}

float AVornGameMode::GetDamageMultiplier(const AVornUnitBase* /*Victim*/, const FVornDamageInfo& /*Info*/) const
{
	return 1.f;
}

void AVornGameMode::OnUnitDied(AVornUnitBase* Victim, AVornUnitBase* /*Killer*/)
{
	if (!IsValid(Victim)) return;
	switch (Victim->GetUnitKind())
	{
	case EVornUnitKind::LaneCreep:
	case EVornUnitKind::Neutral:
	case EVornUnitKind::BunkerGunner:
	case EVornUnitKind::Drone:
		// Corpses stay a moment for the death presentation, then the engine removes them.
		Victim->SetLifeSpan(std::max(UVornGameSettings::Get()->CorpseLifetimeSeconds, 0.1f));
		break;
	default:
		break;
	}
}

AVornUnitBase* AVornGameMode::SpawnUnit(const UObject* WorldContext, TSubclassOf<AVornUnitBase> UnitClass, const FTransform& Transform,
	EVornTeam Team, AVornPlayerState* OwningPlayerState, int32 Level)
{
	UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World || !UnitClass) return nullptr;
	AActor* Owner = OwningPlayerState ? OwningPlayerState->GetOwningController() : nullptr;
	AVornUnitBase* Unit = World->SpawnActorDeferred<AVornUnitBase>(UnitClass, Transform, Owner, nullptr,
		ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn);
	if (!Unit) return nullptr;
	Unit->SetTeam(Team);
	Unit->SetOwningPlayerState(OwningPlayerState);
	Unit->SetLevel(Level);
	Unit->MarkLifeStart();
	Unit->FinishSpawning(Transform);
	return Unit;
}

void AVornGameMode::AddCommanderDeathRecord(const FVornCommanderDeathRecord& Record)
{
	CommanderDeathRecords.push_back(Record);
}

FVornAbilityTelegraphRecord& AVornGameMode::FindOrAddTelegraphRecord(const FString& AbilityName)
{
	FVornAbilityTelegraphRecord& Record = TelegraphRecords[ToLower(AbilityName)];
	if (Record.AbilityName.empty()) Record.AbilityName = AbilityName;
	return Record;
}

const FVornAbilityTelegraphRecord* AVornGameMode::FindTelegraphRecord(const FString& AbilityName) const
{
	const auto Found = TelegraphRecords.find(ToLower(AbilityName));
	return Found == TelegraphRecords.end() ? nullptr : &Found->second;
}

void AVornGameMode::CountTelegraphCancel(const FVornTelegraphReaction& Reaction)
{
	FindOrAddTelegraphRecord(Reaction.AbilityName).CancelCount += 1;
}

void AVornGameMode::AddTelegraphResult(const FVornTelegraphReaction& Reaction, const FVornTelegraphStats& Stats)
{
	FVornAbilityTelegraphRecord& Record = FindOrAddTelegraphRecord(Reaction.AbilityName);
	Record.Count += 1;
	FVornTelegraphStats& T = Record.Totals;
	T.InAreaAtStart += Stats.InAreaAtStart;
	T.CommandersAtStart += Stats.CommandersAtStart;
	T.Hits += Stats.Hits;
	T.HitCommanders += Stats.HitCommanders;
	T.Escaped += Stats.Escaped;
	T.EscapedCommanders += Stats.EscapedCommanders;
	T.Entered += Stats.Entered;
	T.CouldEscape += Stats.CouldEscape;
	T.CommandersCouldEscape += Stats.CommandersCouldEscape;
	T.CommanderEscapeSeconds.insert(T.CommanderEscapeSeconds.end(), Stats.CommanderEscapeSeconds.begin(), Stats.CommanderEscapeSeconds.end());
}
