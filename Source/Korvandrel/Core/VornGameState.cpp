#include "Korvandrel/Core/VornGameState.h"

#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/World.h"
#include "Korvandrel/VornGameSettings.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(AVornGameState)

AVornGameState::AVornGameState() = default;

void AVornGameState::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornGameState, MatchStartServerTime);
	DOREPLIFETIME(AVornGameState, PreparationSeconds);
	DOREPLIFETIME(AVornGameState, bRaining);
}

float AVornGameState::GetMatchTime() const
{
	if (MatchStartServerTime < 0.0) return -PreparationSeconds;
	return static_cast<float>(GetServerWorldTimeSeconds() - MatchStartServerTime) - PreparationSeconds;
}

void AVornGameState::StartMatchClock(float PrepSeconds)
{
	if (!HasAuthority()) return;
	if (!(PrepSeconds >= 0.f)) PrepSeconds = UVornGameSettings::Get()->PreparationSeconds;
	PreparationSeconds = PrepSeconds;
	MatchStartServerTime = GetServerWorldTimeSeconds();
}

void AVornGameState::SetRaining(bool bNewRaining)
{
	if (!HasAuthority()) return;
	bRaining = bNewRaining;
}

AVornGameState* AVornGameState::Get(const UObject* WorldContext)
{
	return Cast<AVornGameState>(AGameStateBase::FindForWorld(WorldContext ? WorldContext->GetWorld() : nullptr));
}

double AVornGameState::GetServerTime(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return 0.0;
	if (const AGameStateBase* GameState = AGameStateBase::FindForWorld(World)) return GameState->GetServerWorldTimeSeconds();
	return World->GetTimeSeconds();
}
