// The match game mode's set-up: travel options, team bases and facing, the air-strike corridor, outpost
// teleports, pausing, bot difficulty texts and the room hand-off it reads.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/PlayerStart.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornLobbySubsystem.h"
#include "Korvandrel/VornGameSettings.h"

// The world begins without player starts, so each test adds the ones it needs. The order of the
// AddStart calls matters, because a base lookup takes the first start that fits.
class VornGameMode : public FVornTestWorld
{
protected:
	APlayerStart* AddStart(const FVector& Location, const char* Tag)
	{
		APlayerStart* Start = World->SpawnActor<APlayerStart>(Location);
		Start->PlayerStartTag = FName(Tag);
		return Start;
	}
};

TEST_F(VornGameMode, TravelOptionsAreReadClampedAndParsed)
{
	// One option string with the state InitGame must leave behind. Warnings is empty unless given,
	// so a case without a list also demands that nothing is warned about.
	struct FCase
	{
		const char* Options;
		int32 West;
		int32 East;
		EVornBotDifficulty Difficulty;
		EVornAirstrikeMode Airstrike;
		// Bad values are read by the rules above, each with one warning naming it.
		TArray<const char*> Warnings = {};
	};
	const EVornBotDifficulty Medium = EVornBotDifficulty::Medium;
	const EVornAirstrikeMode Hangar = EVornAirstrikeMode::Hangar;
	// "Bots" sets both sides, then a side's own option replaces its half: "?Bots=3?BotsEast=1"
	// gives 3 and 1. Clamping comes after that and per side, which is why "?Bots=9" warns twice.
	// Text with leading digits keeps them, so "4x" is 4, and a number too large for int32 stops at
	// 2147483647 before it is clamped to 5. An unknown air-strike text keeps Hangar without a
	// warning.
	const FCase Cases[] = {
		{"", 0, 0, Medium, Hangar},
		{"?Bots=3?BotsEast=1", 3, 1, Medium, Hangar},
		{"?BotsEast=1?Bots=3", 3, 1, Medium, Hangar}, // the side options apply after "Bots", wherever written
		{"?Bots=9", 5, 5, Medium, Hangar, {"BotsWest=9 fora de 0..5; usando 5", "BotsEast=9 fora de 0..5; usando 5"}},
		{"?BotsWest=-2?BotsEast=4x", 0, 4, Medium, Hangar,
			{"BotsWest=-2 fora de 0..5; usando 0", "Opcao BotsEast=\"4x\" nao e um numero inteiro; lida como 4"}},
		{"?Bots=abc", 0, 0, Medium, Hangar, {"Opcao Bots=\"abc\" nao e um numero inteiro; lida como 0"}},
		{"?Bots", 0, 0, Medium, Hangar, {"Opcao Bots=\"\" nao e um numero inteiro"}},
		{"?Bots=99999999999", 5, 5, Medium, Hangar, {"BotsWest=2147483647 fora de 0..5", "BotsEast=2147483647 fora"}},
		{"?Bots=2?BotsWest=x", 0, 2, Medium, Hangar, {"Opcao BotsWest=\"x\" nao e um numero inteiro; lida como 0"}},
		{"?BotDifficulty=DIFICIL", 0, 0, EVornBotDifficulty::Hard, Hangar},
		{"?BotDifficulty=Facil", 0, 0, EVornBotDifficulty::Easy, Hangar},
		{"?BotDifficulty=3", 0, 0, EVornBotDifficulty::Hard, Hangar},
		{"?BotDifficulty=insane", 0, 0, Medium, Hangar, {"Opcao BotDifficulty=\"insane\" desconhecida; os bots ficam em Media"}},
		{"?BotDifficulty=Hard?BotDifficulty=x", 0, 0, EVornBotDifficulty::Hard, Hangar}, // the first one given counts
		{"?BotDifficulty", 0, 0, Medium, Hangar, {"Opcao BotDifficulty=\"\" desconhecida"}},
		{"?Airstrike=frequent", 0, 0, Medium, EVornAirstrikeMode::Frequent},
		{"?Airstrike=OFF", 0, 0, Medium, EVornAirstrikeMode::Off},
		{"?Airstrike=always", 0, 0, Medium, Hangar},
	};
	for (const FCase& Case : Cases)
	{
		// A new world gives a new game mode, so values set by one case can't carry over into the
		// next.
		CreateTestWorld(NM_Standalone);
		FString Error;
		// Hides the fixture's Log and is made after the world, so lines logged while the world was
		// created are not counted.
		FTestLogSink Log;
		GameMode->InitGame("L_Test", Case.Options, Error);
		int32 WarningLines = 0;
		// The comparison adds 1 for a warning and 0 for other lines. Together with the texts
		// checked below, the exact count rules out extra warnings.
		for (const FTestLogSink::FLine& Line : Log.GetLines()) WarningLines += Line.Verbosity == ELogVerbosity::Warning;
		EXPECT_EQ(WarningLines, int32(Case.Warnings.size())) << Case.Options;
		for (const char* Warning : Case.Warnings) EXPECT_TRUE(Log.Contains(Warning, ELogVerbosity::Warning)) << Warning;
		EXPECT_TRUE(Error.empty());
		EXPECT_EQ(GameMode->BotsWest, Case.West) << Case.Options;
		EXPECT_EQ(GameMode->BotsEast, Case.East) << Case.Options;
		EXPECT_EQ(GameMode->BotDifficulty, Case.Difficulty) << Case.Options;
		EXPECT_EQ(GameMode->GetAirstrikeMode(), Case.Airstrike) << Case.Options;
		EXPECT_EQ(GameMode->GetEditorFillTeamSize(), 0);
	}

	// Editor play without bot options fills the teams; any bot option turns that off.
	const FString SavedLine = FCommandLine::Get();
	// This switch is what makes InitGame treat the run as editor play.
	FCommandLine::Set("L_Test -PIEVIACONSOLE");
	FString Error;
	GameMode->InitGame("L_Test", "", Error);
	EXPECT_EQ(GameMode->GetEditorFillTeamSize(), UVornGameSettings::Get()->EditorPlayTeamSize);
	// Giving the option is what counts, not its value: 0 bots is still a choice. The same game
	// mode is used again, so InitGame also has to clear the size set by the call before.
	GameMode->InitGame("L_Test", "?Bots=0", Error);
	EXPECT_EQ(GameMode->GetEditorFillTeamSize(), 0);
	FCommandLine::Set(SavedLine);
}

TEST_F(VornGameMode, TeamBasesComeFromTaggedPlayerStarts)
{
	// With no start in the world the base is the origin.
	EXPECT_EQ(GameMode->GetTeamBaseLocation(EVornTeam::West), FVector::ZeroVector);
	// Added first under a tag that belongs to no team. West must pass over it, while East and
	// Neutral fall back to it.
	AddStart(FVector(100, 0, 0), "Spectators");
	AddStart(FVector(-5000, -5000, 10), "West");
	AddStart(FVector(-4000, -5000, 10), "West");
	EXPECT_EQ(GameMode->GetTeamBaseLocation(EVornTeam::West), FVector(-5000, -5000, 10));
	EXPECT_EQ(GameMode->GetTeamBaseLocation(EVornTeam::East), FVector(100, 0, 0)) << "no East start: the first start met";
	EXPECT_EQ(GameMode->GetTeamBaseLocation(EVornTeam::Neutral), FVector(100, 0, 0));

	// The facing is the direction from the base to the origin: from (-5000, -5000) that is (5000,
	// 5000), a yaw of 45.
	EXPECT_EQ(AVornGameMode::GetBaseFacing(FVector(-5000, -5000, 0)).Yaw, 45.0);
	// Straight along negative X, where 180 and -180 are the same heading, so either sign is
	// accepted.
	EXPECT_EQ(std::abs(AVornGameMode::GetBaseFacing(FVector(5000, 0, 0)).Yaw), 180.0);
	// Almost on the origin there is no usable direction and the result is no rotation. The height
	// of 300 must not count as distance.
	EXPECT_EQ(AVornGameMode::GetBaseFacing(FVector(0.00005, -0.00005, 300)), FRotator::ZeroRotator);
}

TEST_F(VornGameMode, AirstrikeCorridorRunsFromTheBaseOverTheTarget)
{
	FVector Start, End;
	const float Half = UVornGameSettings::Get()->AirstrikeLength * 0.5f;
	// Without a world the bases are default points on the diagonal. From West's base to the origin
	// the direction is (0.7071, 0.7071), and the corridor reaches half its length to each side of
	// the target.
	AVornGameMode::GetAirstrikeCorridor(nullptr, EVornTeam::West, FVector(0, 0, 50), Start, End);
	const double Diagonal = Half * 0.70710678;
	EXPECT_NEAR(Start.X, -Diagonal, 0.01);
	EXPECT_NEAR(Start.Y, -Diagonal, 0.01);
	EXPECT_NEAR(End.X, Diagonal, 0.01);
	EXPECT_EQ(Start.Z, 50.0) << "without a world the target's height is the ground";

	// A target on the default base itself: the fixed diagonal, reversed for East.
	AVornGameMode::GetAirstrikeCorridor(nullptr, EVornTeam::East, FVector(8000, 8000, 0), Start, End);
	// Base and target coincide, so there is no direction to take from them. End minus Start spans
	// the whole corridor, hence twice Half, and the minus sign is East's reversed run.
	EXPECT_NEAR(End.X - Start.X, -2.0 * Half * 0.7071, 0.01);
	EXPECT_NEAR(End.Y - Start.Y, -2.0 * Half * 0.7071, 0.01);
	AVornGameMode::GetAirstrikeCorridor(nullptr, EVornTeam::West, FVector(-8000, -8000, 0), Start, End);
	EXPECT_NEAR(End.X - Start.X, 2.0 * Half * 0.7071, 0.01);
}

TEST_F(VornGameMode, OutpostTeleportsOpenOnTheMatchClock)
{
	// The unlock time is counted in match time, so -10 means 10 s before the preparation ends,
	// which is second 80 of the 90.
	GameMode->OutpostTeleportUnlockSeconds = -10.f;
	EXPECT_FALSE(GameMode->CanTeleportToOutposts()) << "never before the clock starts";
	GameState->StartMatchClock(90.f);
	// Match time is now -11, one second short; the next second brings it to exactly -10, which
	// already counts as open.
	Advance(79.0);
	EXPECT_FALSE(GameMode->CanTeleportToOutposts());
	Advance(1.0);
	EXPECT_TRUE(GameMode->CanTeleportToOutposts());
	// Moving the unlock time later closes the teleports again, so the answer is worked out at each
	// call and not remembered.
	GameMode->OutpostTeleportUnlockSeconds = 0.f;
	EXPECT_FALSE(GameMode->CanTeleportToOutposts());
	Advance(10.0);
	EXPECT_TRUE(GameMode->CanTeleportToOutposts()) << "0 opens at match time 0";
}

TEST_F(VornGameMode, OnlyAStandaloneGamePauses)
{
	EXPECT_TRUE(GameMode->AllowPausing());
	for (const ENetMode Mode : {NM_ListenServer, NM_DedicatedServer})
	{
		CreateTestWorld(Mode);
		// Set explicitly, so that the refusal can only come from the net mode.
		GameMode->bPauseable = true;
		EXPECT_FALSE(GameMode->AllowPausing());
	}
}

// Plain TEST, since the functions called here are static and need no world.
TEST(VornBotController, DifficultyTextsAndThinkPeriods)
{
	struct FCase
	{
		const char* Text;
		bool bParsed;
		EVornBotDifficulty Result;
	};
	// English names, Portuguese names without accents and the digits 1 to 3 are accepted in any
	// letter case. The accented spelling is refused, and a refused text leaves Medium in the
	// result.
	const FCase Cases[] = {{"easy", true, EVornBotDifficulty::Easy}, {"FACIL", true, EVornBotDifficulty::Easy},
		{"1", true, EVornBotDifficulty::Easy}, {"Media", true, EVornBotDifficulty::Medium}, {"2", true, EVornBotDifficulty::Medium},
		{"dificil", true, EVornBotDifficulty::Hard}, {"Hard", true, EVornBotDifficulty::Hard}, {"3", true, EVornBotDifficulty::Hard},
		{"", false, EVornBotDifficulty::Medium}, {"4", false, EVornBotDifficulty::Medium}, {"difícil", false, EVornBotDifficulty::Medium}};
	for (const FCase& Case : Cases)
	{
		EVornBotDifficulty Difficulty = EVornBotDifficulty::Medium;
		EXPECT_EQ(AVornBotController::ParseDifficulty(Case.Text, Difficulty), Case.bParsed) << Case.Text;
		EXPECT_EQ(Difficulty, Case.Result) << Case.Text;
	}
	EXPECT_EQ(AVornBotController::GetDifficultyDisplayName(EVornBotDifficulty::Easy), "Facil");
	EXPECT_EQ(AVornBotController::GetDifficultyDisplayName(EVornBotDifficulty::Medium), "Media");
	EXPECT_EQ(AVornBotController::GetDifficultyDisplayName(EVornBotDifficulty::Hard), "Dificil");
	// The expected periods are factors of the setting: with a base of 1 s, Easy would think every
	// 2 s and Hard every 0.6 s.
	const float Base = UVornGameSettings::Get()->BotThinkInterval;
	EXPECT_FLOAT_EQ(AVornBotController::GetThinkInterval(EVornBotDifficulty::Easy), Base * 2.f);
	EXPECT_FLOAT_EQ(AVornBotController::GetThinkInterval(EVornBotDifficulty::Hard), Base * 0.6f);
}

TEST(VornLobbySubsystem, HandOffSeatsAndTheLocalChoice)
{
	UVornLobbySubsystem* Lobby = NewObject<UVornLobbySubsystem>(nullptr, nullptr, "Lobby");
	const FString Token = "00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff";
	Lobby->SetHandOffChoices({{Token, FVornLobbyHandOff{EVornTeam::East, FName("Medic")}}});
	const FVornLobbyHandOff* Seat = Lobby->FindHandOff("00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF");
	ASSERT_NE(Seat, nullptr) << "tokens are found whatever the case of their digits";
	EXPECT_EQ(Seat->Team, EVornTeam::East);
	// One digit short, so a token has to match as a whole.
	EXPECT_EQ(Lobby->FindHandOff(Token.substr(1)), nullptr);
	// Having a seat does not admit a token; admission is recorded separately by AddAdmittedToken.
	EXPECT_FALSE(Lobby->IsTokenAdmitted(Token));
	Lobby->AddAdmittedToken(Token);
	EXPECT_TRUE(Lobby->IsTokenAdmitted(Token));

	Lobby->SetLocalLobbyChoice(EVornTeam::East, FName("Sniper"), 4);
	EXPECT_EQ(Lobby->ExpectedPlayers, 4);
	EVornTeam Team = EVornTeam::None;
	FName Commander;
	EXPECT_TRUE(Lobby->ConsumeResumeChoice(Team, Commander));
	EXPECT_EQ(Team, EVornTeam::East);
	EXPECT_EQ(Commander, FName("Sniper"));
	// The first call used up the choice, so a second one can't apply it again.
	EXPECT_FALSE(Lobby->ConsumeResumeChoice(Team, Commander)) << "taken once";
	// ExpectedPlayers is cleared here along with the local choice.
	Lobby->ClearLocalLobbyChoice();
	EXPECT_EQ(Lobby->ExpectedPlayers, 0);
	// Created without an outer object, so the test gives it up itself.
	Lobby->MarkAsGarbage();
}
