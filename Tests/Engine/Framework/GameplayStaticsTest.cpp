// Travel option parsing and the world lookups of UGameplayStatics.
#include "Engine/Framework/FrameworkTestWorld.h"
#include "Engine/Framework/GameplayStatics.h"

using FrameworkStatics = FFrameworkTest;

TEST(FrameworkOptions, ParseHasAndIntOptionsFollowTheOptionText)
{
	// One row holds an option text, a key and the answers of all three functions. HasOption is
	// needed beside ParseOption because a flag such as listen and a missing key both give an empty
	// value.
	struct FCase
	{
		const char* Options;
		const char* Key;
		bool bHas;
		const char* Value;
		// The default comes back when the key is missing or its value is empty. A value without
		// leading digits gives 0 instead, so abc yields 0 while an empty Name yields -7. Numbers
		// too large for int32 stop at 2147483647.
		int32 IntValue; // with default -7
	};
	const FCase Cases[] = {
		{"?Bots=3?BotsEast=1", "Bots", true, "3", 3},
		{"?Bots=3?BotsEast=1", "BotsEast", true, "1", 1},
		{"?Bots=3?BotsEast=1", "BotsWest", false, "", -7},
		// Keys ignore letter case; values keep theirs.
		{"?botdifficulty=DIFICIL", "BotDifficulty", true, "DIFICIL", 0},
		{"?BOTS=4", "bots", true, "4", 4},
		// Flags have no value.
		{"?listen?Bots=2", "listen", true, "", -7},
		{"?Bots=2?listen", "Listen", true, "", -7},
		// The first of repeated keys wins.
		{"?Team=West?Team=East", "Team", true, "West", 0},
		// A value is everything after the first "=".
		{"?Name=a=b", "Name", true, "a=b", 0},
		{"?Name=", "Name", true, "", -7},
		// Leading digits make the number.
		{"?Bots=12abc", "Bots", true, "12abc", 12},
		{"?Bots=abc", "Bots", true, "abc", 0},
		{"?Bots=-2", "Bots", true, "-2", -2},
		{"?Bots= 5", "Bots", true, " 5", 5},
		{"?Bots=99999999999", "Bots", true, "99999999999", 2147483647},
		// A key is a whole key, not a prefix.
		{"?BotsWest=5", "Bots", false, "", -7},
		// Text before the first "?" is no option; empty chunks are skipped over.
		{"L_TestField?Bots=1", "L_TestField", false, "", -7},
		{"Bots=1", "Bots", false, "", -7},
		{"??Bots=1", "Bots", true, "1", 1},
		{"", "Bots", false, "", -7},
	};
	for (const FCase& Case : Cases)
	{
		// The rows share the same three checks, so a failure needs the option text and key printed
		// to show which row it came from.
		SCOPED_TRACE(testing::Message() << Case.Options << " / " << Case.Key);
		EXPECT_EQ(UGameplayStatics::HasOption(Case.Options, Case.Key), Case.bHas);
		EXPECT_EQ(UGameplayStatics::ParseOption(Case.Options, Case.Key), Case.Value);
		EXPECT_EQ(UGameplayStatics::GetIntOption(Case.Options, Case.Key, -7), Case.IntValue);
	}
}

TEST_F(FrameworkStatics, LookupsFindTheWorldsPlayersGameModeAndActors)
{
	UWorld* World = MakeWorld();
	AFrameworkTestGameMode* GameMode = StartGame(World);
	APlayerStart* Start = AddStart(World, "West", FVector(1, 2, 3));
	FString Error;
	APlayerController* First = GameMode->SpawnLocalPlayerController(MakeLocalPlayer(), "", &Error);
	APlayerController* Second = GameMode->SpawnLocalPlayerController(MakeLocalPlayer(), "", &Error);
	ASSERT_TRUE(First && Second);

	// An actor serves as the context here as well as the world itself, since the lookup goes
	// through the world the actor is in.
	EXPECT_EQ(UGameplayStatics::GetGameMode(Start), GameMode);
	EXPECT_EQ(UGameplayStatics::GetGameState(Start), GameMode->GetGameState());
	// Controllers are numbered from 0 in the order they logged in. An index past the end or below
	// 0 gives null.
	EXPECT_EQ(UGameplayStatics::GetPlayerController(World, 0), First);
	EXPECT_EQ(UGameplayStatics::GetPlayerController(World, 1), Second);
	EXPECT_EQ(UGameplayStatics::GetPlayerController(World, 2), nullptr);
	EXPECT_EQ(UGameplayStatics::GetPlayerController(World, -1), nullptr);
	EXPECT_EQ(UGameplayStatics::GetPlayerPawn(World, 1), Second->GetPawn());
	EXPECT_EQ(UGameplayStatics::GetPlayerState(World, 0), First->PlayerState);
	EXPECT_EQ(UGameplayStatics::GetPlayerCameraManager(World, 0), First->PlayerCameraManager);
	EXPECT_EQ(UGameplayStatics::GetNumPlayerControllers(World), 2);
	EXPECT_EQ(UGameplayStatics::GetGameMode(nullptr), nullptr);

	TArray<AActor*> Starts;
	UGameplayStatics::GetAllActorsOfClass(World, APlayerStart::StaticClass(), Starts);
	EXPECT_EQ(Starts, TArray<AActor*>{Start});
	// Both players have a pawn by now, and the lookup returns the first player's.
	EXPECT_EQ(UGameplayStatics::GetActorOfClass(World, APawn::StaticClass()), First->GetPawn());

	World->Tick(0.5f);
	// Game time stops while paused and real time does not: two ticks of 0.5 with a pause between
	// them leave game time at 0.5 and bring real time to 1.0.
	EXPECT_DOUBLE_EQ(UGameplayStatics::GetTimeSeconds(Start), 0.5);
	UGameplayStatics::SetGamePaused(World, true);
	World->Tick(0.5f);
	EXPECT_DOUBLE_EQ(UGameplayStatics::GetTimeSeconds(Start), 0.5);
	EXPECT_DOUBLE_EQ(UGameplayStatics::GetRealTimeSeconds(Start), 1.0);

	// A destroyed game mode is no longer found.
	GameMode->Destroy();
	// The world outlives its game mode, so the lookup must answer null and not return the
	// destroyed actor.
	EXPECT_EQ(UGameplayStatics::GetGameMode(World), nullptr);
}
