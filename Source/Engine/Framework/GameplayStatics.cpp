/*
 * Looks things up in a world on behalf of anything that lives in it, and reads travel options. The
 * world lookups turn the context object into its world first, then ask that world, an actor range
 * or the game state. Pawn, character and camera manager go through GetPlayerController, so one
 * index means the same player in all three; player states are indexed in the game state's own
 * list, where the same number may mean someone else. The option readers stand apart: GrabOption
 * peels off a chunk, GetKeyValue splits it, and the others loop over those two. Nothing is kept
 * between calls.
 */
#include "Engine/Framework/GameplayStatics.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/Character.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"

#include <climits>
#include <cstdlib>

UWorld* UGameplayStatics::GetWorldFromContextObject(const UObject* WorldContextObject)
{
	return WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
}

// Players ----------------------------------------------------------------------------------------

APlayerController* UGameplayStatics::GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex)
{
	// The counter starts at 0 and only grows, so a negative index could never match; this saves
	// the walk.
	if (PlayerIndex < 0) return nullptr;
	int32 Index = 0;
	// The counter is compared before it is raised: for index 1 the first controller is tested as
	// 0, the second as 1 and returned. An index past the last controller ends in null.
	for (APlayerController* Controller : TActorRange<APlayerController>(GetWorldFromContextObject(WorldContextObject)))
		if (Index++ == PlayerIndex) return Controller;
	return nullptr;
}

APawn* UGameplayStatics::GetPlayerPawn(const UObject* WorldContextObject, int32 PlayerIndex)
{
	const APlayerController* Controller = GetPlayerController(WorldContextObject, PlayerIndex);
	return Controller ? Controller->GetPawn() : nullptr;
}

ACharacter* UGameplayStatics::GetPlayerCharacter(const UObject* WorldContextObject, int32 PlayerIndex)
{
	const APlayerController* Controller = GetPlayerController(WorldContextObject, PlayerIndex);
	return Controller ? Controller->GetCharacter() : nullptr;
}

APlayerCameraManager* UGameplayStatics::GetPlayerCameraManager(const UObject* WorldContextObject, int32 PlayerIndex)
{
	const APlayerController* Controller = GetPlayerController(WorldContextObject, PlayerIndex);
	return Controller ? Controller->PlayerCameraManager.Get() : nullptr;
}

APlayerState* UGameplayStatics::GetPlayerState(const UObject* WorldContextObject, int32 PlayerStateIndex)
{
	const AGameStateBase* GameState = GetGameState(WorldContextObject);
	// The game state is tested before its list is read. The size is cast so that the comparison
	// stays signed; with two entries, indexes 0 and 1 pass and 2 gives null.
	if (!GameState || PlayerStateIndex < 0 || PlayerStateIndex >= static_cast<int32>(GameState->PlayerArray.size())) return nullptr;
	return GameState->PlayerArray[PlayerStateIndex].Get();
}

int32 UGameplayStatics::GetNumPlayerControllers(const UObject* WorldContextObject)
{
	int32 Count = 0;
	// Walks the same range as GetPlayerController, so the valid indexes there run from 0 to this
	// count minus 1.
	for (APlayerController* Controller : TActorRange<APlayerController>(GetWorldFromContextObject(WorldContextObject)))
	{
		(void)Controller;
		++Count;
	}
	return Count;
}

// Game -------------------------------------------------------------------------------------------

AGameModeBase* UGameplayStatics::GetGameMode(const UObject* WorldContextObject)
{
	return AGameModeBase::FindForWorld(GetWorldFromContextObject(WorldContextObject));
}

AGameStateBase* UGameplayStatics::GetGameState(const UObject* WorldContextObject)
{
	return AGameStateBase::FindForWorld(GetWorldFromContextObject(WorldContextObject));
}

UGameInstance* UGameplayStatics::GetGameInstance(const UObject* WorldContextObject)
{
	const UWorld* World = GetWorldFromContextObject(WorldContextObject);
	return World ? World->GetGameInstance() : nullptr;
}

double UGameplayStatics::GetTimeSeconds(const UObject* WorldContextObject)
{
	const UWorld* World = GetWorldFromContextObject(WorldContextObject);
	// A caller can't tell this 0 from a clock that reads zero; where that matters, test the world
	// itself.
	return World ? World->GetTimeSeconds() : 0.0;
}

double UGameplayStatics::GetUnpausedTimeSeconds(const UObject* WorldContextObject)
{
	const UWorld* World = GetWorldFromContextObject(WorldContextObject);
	return World ? World->GetUnpausedTimeSeconds() : 0.0;
}

double UGameplayStatics::GetRealTimeSeconds(const UObject* WorldContextObject)
{
	const UWorld* World = GetWorldFromContextObject(WorldContextObject);
	return World ? World->GetRealTimeSeconds() : 0.0;
}

float UGameplayStatics::GetWorldDeltaSeconds(const UObject* WorldContextObject)
{
	const UWorld* World = GetWorldFromContextObject(WorldContextObject);
	return World ? World->GetDeltaSeconds() : 0.f;
}

void UGameplayStatics::SetGamePaused(const UObject* WorldContextObject, bool bPaused)
{
	// Without a world the request is dropped silently.
	if (UWorld* World = GetWorldFromContextObject(WorldContextObject)) World->SetPaused(bPaused);
}

bool UGameplayStatics::IsGamePaused(const UObject* WorldContextObject)
{
	const UWorld* World = GetWorldFromContextObject(WorldContextObject);
	// No world counts as not paused.
	return World && World->IsPaused();
}

// Actors -----------------------------------------------------------------------------------------

void UGameplayStatics::GetAllActorsOfClass(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass, TArray<AActor*>& OutActors)
{
	// Cleared before anything is checked, so results of an earlier call don't survive a missing
	// world or class.
	OutActors.clear();
	const UWorld* World = GetWorldFromContextObject(WorldContextObject);
	if (World && ActorClass) World->GetActorsOfClass(ActorClass.Get(), OutActors);
}

void UGameplayStatics::GetAllActorsWithTag(const UObject* WorldContextObject, FName Tag, TArray<AActor*>& OutActors)
{
	OutActors.clear();
	// An empty tag name finds nothing, whatever tags the actors carry.
	if (Tag.IsNone()) return;
	for (AActor* Actor : TActorRange<AActor>(GetWorldFromContextObject(WorldContextObject)))
		if (Actor->ActorHasTag(Tag)) OutActors.push_back(Actor);
}

AActor* UGameplayStatics::GetActorOfClass(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass)
{
	if (!ActorClass) return nullptr;
	// The body returns at once, so the loop runs at most one time: it is a short way to take the
	// first actor of the range.
	for (AActor* Actor : TActorRange<AActor>(GetWorldFromContextObject(WorldContextObject), ActorClass.Get())) return Actor;
	return nullptr;
}

// Screen -----------------------------------------------------------------------------------------

bool UGameplayStatics::ProjectWorldToScreen(const APlayerController* Player, const FVector& WorldPosition, FVector2D& ScreenPosition,
	bool bPlayerViewportRelative)
{
	// Without a player the call stops at the first test and ScreenPosition keeps what the caller
	// had in it.
	return Player && Player->ProjectWorldLocationToScreen(WorldPosition, ScreenPosition, bPlayerViewportRelative);
}

bool UGameplayStatics::DeprojectScreenToWorld(const APlayerController* Player, const FVector2D& ScreenPosition, FVector& WorldPosition,
	FVector& WorldDirection)
{
	if (!Player)
	{
		// Unlike the projection above, both results are set to zero when there is no player.
		WorldPosition = WorldDirection = FVector::ZeroVector;
		return false;
	}
	return Player->DeprojectScreenPositionToWorld(static_cast<float>(ScreenPosition.X), static_cast<float>(ScreenPosition.Y), WorldPosition, WorldDirection);
}

// Options ----------------------------------------------------------------------------------------

bool UGameplayStatics::GrabOption(std::string_view& Options, FString& OutResult)
{
	// Options has to start at a "?". "Map?Bots=3" fails here at once, so a map name must be cut
	// off before the options are read. Neither argument is changed on failure.
	if (Options.empty() || Options.front() != '?') return false;
	std::string_view Rest = Options.substr(1);
	const size_t Next = Rest.find('?');
	OutResult = FString(Rest.substr(0, Next));
	// What remains keeps its leading "?", which the next call tests for. From "?listen?Bots=3" the
	// "?" is found at 6 in "listen?Bots=3", so OutResult is "listen" and Options becomes
	// "?Bots=3". After the last chunk Options is empty, which ends the callers' loops.
	Options = Next == std::string_view::npos ? std::string_view() : Rest.substr(Next);
	return true;
}

void UGameplayStatics::GetKeyValue(std::string_view Pair, FString& OutKey, FString& OutValue)
{
	const size_t Equals = Pair.find('=');
	if (Equals == std::string_view::npos)
	{
		OutKey = FString(Pair);
		// The callers reuse their strings from chunk to chunk. Without this, "?Bots=3?listen"
		// would give "listen" the value "3".
		OutValue.clear();
		return;
	}
	OutKey = FString(Pair.substr(0, Equals));
	// Later "=" signs stay in the value: "Name=a=b" gives "a=b". For "Name=" the start equals the
	// length, which substr allows, and the value is empty.
	OutValue = FString(Pair.substr(Equals + 1));
}

FString UGameplayStatics::ParseOption(std::string_view Options, std::string_view Key)
{
	FString Pair, PairKey, PairValue;
	// Options is this function's own copy of the view, so shortening it leaves the caller's
	// untouched. Each round removes at least the "?", so the loop ends.
	while (GrabOption(Options, Pair))
	{
		GetKeyValue(Pair, PairKey, PairValue);
		if (StringUtil::EqualsIgnoreCase(PairKey, Key)) return PairValue;
	}
	// An absent key and a key without a value both answer with empty text; HasOption tells them
	// apart.
	return FString();
}

bool UGameplayStatics::HasOption(std::string_view Options, std::string_view Key)
{
	FString Pair, PairKey, PairValue;
	while (GrabOption(Options, Pair))
	{
		GetKeyValue(Pair, PairKey, PairValue);
		// Only the key counts, so a bare "?listen" is present just as "?listen=1" is.
		if (StringUtil::EqualsIgnoreCase(PairKey, Key)) return true;
	}
	return false;
}

int32 UGameplayStatics::GetIntOption(std::string_view Options, std::string_view Key, int32 DefaultValue)
{
	if (!HasOption(Options, Key)) return DefaultValue;
	const FString Value = ParseOption(Options, Key);
	// Covers "?Bots" and "?Bots=", which strtoll would read as 0 instead of the default.
	if (Value.empty()) return DefaultValue;
	// Leading white space, a sign and the digits that follow; anything else ends the number.
	const long long Parsed = std::strtoll(Value.c_str(), nullptr, 10);
	// Clamped before the cast, which could not hold the value: "3000000000" becomes 2147483647.
	// Digits too many even for long long are held at its limits by strtoll, so they end up clamped
	// here too.
	if (Parsed > INT32_MAX) return INT32_MAX;
	if (Parsed < INT32_MIN) return INT32_MIN;
	return static_cast<int32>(Parsed);
}
