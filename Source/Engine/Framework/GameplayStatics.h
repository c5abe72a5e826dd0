#pragma once
// Lookups game code makes from anything in a world (the world context object): players, game mode,
// game state, game instance, clocks, actors by class, screen projection; and the reading of travel
// options.
//
// Options are a text of "?"-led chunks, "?Key=Value" or a bare "?Flag" ("?listen?Bots=3?Name=Ana"). Keys
// are compared without regard to letter case; values are kept as written. A key given twice answers
// with its first value. Text before the first "?" is not an option (it is where a map name goes).
#include "Engine/Core/Math.h"
#include "Engine/Object/WeakObjectPtr.h"

class AActor;
class ACharacter;
class AGameModeBase;
class AGameStateBase;
class APawn;
class APlayerCameraManager;
class APlayerController;
class APlayerState;
class UGameInstance;
class UWorld;

class UGameplayStatics
{
public:
	static UWorld* GetWorldFromContextObject(const UObject* WorldContextObject);

	// The PlayerIndex-th player controller of the world, in the order they were made.
	static APlayerController* GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex);
	static APawn* GetPlayerPawn(const UObject* WorldContextObject, int32 PlayerIndex);
	static ACharacter* GetPlayerCharacter(const UObject* WorldContextObject, int32 PlayerIndex);
	static APlayerCameraManager* GetPlayerCameraManager(const UObject* WorldContextObject, int32 PlayerIndex);
	// The PlayerStateIndex-th entry of the game state's player list.
	static APlayerState* GetPlayerState(const UObject* WorldContextObject, int32 PlayerStateIndex);
	static int32 GetNumPlayerControllers(const UObject* WorldContextObject);

	// Null on clients.
	static AGameModeBase* GetGameMode(const UObject* WorldContextObject);
	static AGameStateBase* GetGameState(const UObject* WorldContextObject);
	static UGameInstance* GetGameInstance(const UObject* WorldContextObject);

	// Clocks of the context's world (0 without one).
	static double GetTimeSeconds(const UObject* WorldContextObject);
	static double GetUnpausedTimeSeconds(const UObject* WorldContextObject);
	static double GetRealTimeSeconds(const UObject* WorldContextObject);
	static float GetWorldDeltaSeconds(const UObject* WorldContextObject);

	static void SetGamePaused(const UObject* WorldContextObject, bool bPaused);
	static bool IsGamePaused(const UObject* WorldContextObject);

	// Actors of the class (or its subclasses) in spawn order, skipping destroyed ones.
	static void GetAllActorsOfClass(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass, TArray<AActor*>& OutActors);
	static void GetAllActorsWithTag(const UObject* WorldContextObject, FName Tag, TArray<AActor*>& OutActors);
	static AActor* GetActorOfClass(const UObject* WorldContextObject, TSubclassOf<AActor> ActorClass);

	// Through the player's camera and viewport.
	static bool ProjectWorldToScreen(const APlayerController* Player, const FVector& WorldPosition, FVector2D& ScreenPosition,
		bool bPlayerViewportRelative = false);
	static bool DeprojectScreenToWorld(const APlayerController* Player, const FVector2D& ScreenPosition, FVector& WorldPosition,
		FVector& WorldDirection);

	// Options.
	static FString ParseOption(std::string_view Options, std::string_view Key);
	static bool HasOption(std::string_view Options, std::string_view Key);
	// The value read as a whole number by its leading digits ("12abc" is 12, "abc" 0); DefaultValue when
	// the key is absent or has no value.
	static int32 GetIntOption(std::string_view Options, std::string_view Key, int32 DefaultValue);
	// Splits "Key=Value" at the first "="; a chunk without "=" is all key and no value.
	static void GetKeyValue(std::string_view Pair, FString& OutKey, FString& OutValue);
	// Takes the next "?"-led chunk off the front of Options; false when none is left.
	static bool GrabOption(std::string_view& Options, FString& OutResult);

	// Travels to a map (with options) on the context's world. Defined with the map loading and travel.
	static void OpenLevel(const UObject* WorldContextObject, FName LevelName, bool bAbsolute = true, const FString& Options = FString());
};
