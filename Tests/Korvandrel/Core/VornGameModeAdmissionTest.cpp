// Players entering and leaving a match through real connections: the room limit, resume tokens within
// and after the reconnection window, the room server's access rules, team choice and clean names.
#include "Common/VornNetSession.h"
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Framework/PlayerController.h"
#include "Engine/World/GameInstance.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornLobbySubsystem.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornRoomAccess.h"
#include "Korvandrel/Units/VornCommanderMedic.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <cstdlib>

namespace
{
	// A resume token or room code of valid shape: 64 times the same hexadecimal digit. The digit
	// alone tells tokens apart, and its case does not matter for a resume token.
	FString Token(char Digit)
	{
		return FString(64, Digit);
	}

	class VornGameModeAdmission : public testing::Test
	{
	protected:
		void SetUp() override
		{
			FLog::AddSink(&Log);
			// Has to happen before a session starts, or a variable left in the environment would
			// make the server ask for a room code.
			unsetenv(VornOnline::RoomAccessVariable);
		}
		void TearDown() override
		{
			// The session goes first, while the sink is still registered, so whatever it logs on
			// the way down has a live target.
			Session.reset();
			FLog::RemoveSink(&Log);
			unsetenv(VornOnline::RoomAccessVariable);
		}
		// With a room's player count, the match was started from a room of that many players.
		void StartSession(bool bGameInstance = false, int32 RoomPlayers = 0)
		{
			FVornNetSessionSettings Settings;
			Settings.GameModeClass = AVornGameMode::StaticClass();
			// No client joins with the session. Each test adds its own through Join, with the
			// options it wants to try.
			Settings.NumClients = 0;
			Settings.StepSeconds = 0.05f;
			// The lobby subsystem belongs to the game instance, so a match started from a room
			// cannot do without one.
			Settings.bServerGameInstance = bGameInstance || RoomPlayers > 0;
			if (RoomPlayers > 0)
				Settings.AdjustGameMode = [RoomPlayers](AGameModeBase& Mode) {
					// Only the player count matters here; no side and no commander class are
					// chosen.
					UVornLobbySubsystem::Get(&Mode)->SetLocalLobbyChoice(EVornTeam::None, NAME_None, RoomPlayers);
				};
			Session = std::make_unique<FVornNetSession>(Settings);
		}
		AVornGameMode* GameMode() const { return Cast<AVornGameMode>(Session->GetGameMode()); }
		// Joins and waits for the answer: the server's player state, or null when refused.
		AVornPlayerState* Join(const FString& Options, int32* OutIndex = nullptr)
		{
			const int32 Index = Session->AddClient(Options);
			if (OutIndex) *OutIndex = Index;
			// Ends as soon as there is an answer of either kind: a controller on the client or a
			// reason for the refusal. A connection that gets neither within 5 s also makes Join
			// return null, so tests that expect a refusal check its reason too.
			Session->TickUntil(
				[&] { return Session->GetClientController(Index) || !Session->GetClientDriver(Index)->GetRefusalReason().empty(); }, 5.f);
			const APlayerController* Server = Session->GetServerController(Index);
			return Server && Session->GetClientController(Index) ? Cast<AVornPlayerState>(Server->PlayerState.Get()) : nullptr;
		}
		FString Refusal(int32 Index) const { return Session->GetClientDriver(Index)->GetRefusalReason(); }
		// Bots and the kept states of players who left count as well.
		int32 ListedPlayers() const { return static_cast<int32>(Session->GetServerWorld() ? GameMode()->GetGameState()->PlayerArray.size() : 0); }

		std::unique_ptr<FVornNetSession> Session;
		FVornTestLogSink Log;
	};
}

TEST_F(VornGameModeAdmission, AReturningPlayerGetsHisKeptStateBackWithinTheWindow)
{
	StartSession();
	int32 First = 0;
	AVornPlayerState* Player = Join("?Name=Ana?Team=East?Commander=Medic?Resume=" + Token('a'), &First);
	ASSERT_NE(Player, nullptr);
	EXPECT_EQ(Player->GetTeam(), EVornTeam::East);
	EXPECT_EQ(Player->CommanderClass.Get(), AVornCommanderMedic::StaticClass());
	EXPECT_EQ(Player->GetGold(), UVornGameSettings::Get()->StartingGold);
	ASSERT_NE(Player->GetCommander(), nullptr);
	EXPECT_TRUE(Log.Contains("Jogador Ana entrou no time Leste"));
	for (const FVornTestLogSink& Sink : {std::cref(Log)}) EXPECT_FALSE(Sink.Contains(Token('a'))) << "the token is never logged";

	// A second connection with the same token while its owner plays is refused.
	int32 Twin = 0;
	// The same token in upper case, which must still be recognised as Ana's.
	EXPECT_EQ(Join("?Name=Twin?Resume=" + Token('A'), &Twin), nullptr);
	EXPECT_EQ(Refusal(Twin), "Sessao ja conectada.");

	// The extra 77 gold makes the kept state differ from a fresh one, which would have just the
	// starting gold.
	Player->AddGold(77, false);
	AVornUnitBase* Commander = Player->GetCommander();
	Session->DisconnectClient(First);
	Session->Tick(1.f);
	ASSERT_TRUE(IsValid(Player)) << "kept for a reconnection";
	EXPECT_GT(Player->DisconnectTime, 0.0);
	EXPECT_TRUE(Log.Contains("Jogador Ana saiu; Comandante mantido para reconexao"));
	// A long absence that still lies within the reconnection window.
	Session->Tick(120.f);

	int32 Back = 0;
	// Name and side differ from the first login on purpose. The kept state must win over both
	// options.
	AVornPlayerState* Returned = Join("?Name=Outro?Team=West?Resume=" + Token('A'), &Back);
	ASSERT_EQ(Returned, Player) << "the same player state object, found whatever the case of the token";
	EXPECT_EQ(Returned->GetPlayerName(), "Ana");
	EXPECT_EQ(Returned->GetTeam(), EVornTeam::East);
	EXPECT_EQ(Returned->GetCommander(), Commander);
	EXPECT_EQ(Returned->DisconnectTime, 0.0);
	// The returning player has a new controller, and the commander has to belong to it before the
	// player can command the unit again.
	EXPECT_EQ(Commander->GetOwner(), Session->GetServerController(Back));
	EXPECT_TRUE(Log.Contains("Reconexao: PlayerState e unidades restaurados; ouro=" + std::to_string(Player->GetGold())));
	EXPECT_TRUE(Log.Contains("Chat: aviso \"Ana reconectou.\""));
	EXPECT_EQ(ListedPlayers(), 1) << "the fresh state of the returning login is gone";
	// The client sees its own kept state.
	ASSERT_TRUE(Session->TickUntil([&] { return Session->GetClientController(Back)->PlayerState.Get() != nullptr; }, 2.f));
	EXPECT_EQ(Session->GetClientController(Back)->PlayerState.Get(), Session->FindClientActor<AActor>(Back, Player));
}

TEST_F(VornGameModeAdmission, AfterTheWindowTheTokenJoinsAfresh)
{
	StartSession();
	int32 First = 0;
	AVornPlayerState* Player = Join("?Name=Ana?Resume=" + Token('b'), &First);
	ASSERT_NE(Player, nullptr);
	// The state is destroyed when the window ends, so only a weak pointer can be asked about it
	// afterwards.
	const TWeakObjectPtr<AVornPlayerState> Kept(Player);
	Session->DisconnectClient(First);
	// One second past the window, counted from the disconnection.
	Session->Tick(AVornPlayerState::ReconnectSeconds + 1.f);
	EXPECT_FALSE(Kept.IsValid()) << "expired with its units";
	AVornPlayerState* Fresh = Join("?Name=Ana?Resume=" + Token('b'));
	ASSERT_NE(Fresh, nullptr);
	EXPECT_EQ(Fresh->GetGold(), UVornGameSettings::Get()->StartingGold);
}

TEST_F(VornGameModeAdmission, TheRoomHoldsTenIncludingBotsAndKeptStates)
{
	StartSession();
	// Four bots and the six players below fill the ten seats.
	for (int32 I = 0; I < 4; ++I) GameMode()->SpawnBot(EVornTeam::None, NAME_None, EVornBotDifficulty::Easy, NAME_None);
	int32 Leaver = 0;
	// Only this player brings a token; it is the one who leaves and comes back.
	ASSERT_NE(Join("?Name=P0?Resume=" + Token('c'), &Leaver), nullptr);
	for (int32 I = 1; I < 6; ++I) ASSERT_NE(Join(Printf("?Name=P%d", I)), nullptr) << I;
	EXPECT_EQ(ListedPlayers(), 10);
	int32 Eleventh = 0;
	EXPECT_EQ(Join("?Name=Late", &Eleventh), nullptr);
	EXPECT_EQ(Refusal(Eleventh), "Sala cheia.");

	Session->DisconnectClient(Leaver);
	Session->Tick(1.f);
	EXPECT_EQ(ListedPlayers(), 10) << "a kept state keeps its seat";
	int32 Other = 0;
	EXPECT_EQ(Join("?Name=Late", &Other), nullptr);
	EXPECT_EQ(Refusal(Other), "Sala cheia.");
	// No seat is added: the player takes over the kept state, which was counted all along.
	EXPECT_NE(Join("?Name=P0?Resume=" + Token('c')), nullptr) << "the returning player is admitted in a full room";
}

TEST_F(VornGameModeAdmission, ARoomServerAdmitsOnlyItsMembersOnce)
{
	const FString Code = Token('9');
	// Set before the session starts, so that the server is a room server from its first login on.
	setenv(VornOnline::RoomAccessVariable, Code.c_str(), 1);
	StartSession(true);
	UVornLobbySubsystem* Lobby = Session->GetServerGameInstance()->GetSubsystem<UVornLobbySubsystem>();
	ASSERT_NE(Lobby, nullptr);
	// The room's seat list, keyed by resume token: it says who may enter, on which side and with
	// which commander.
	Lobby->SetHandOffChoices({{Token('d'), FVornLobbyHandOff{EVornTeam::East, FName("Medic")}}});

	struct FCase
	{
		FString Options;
		const char* Refusal;
	};
	// Each row gets one check further than the row before it: a wrong room code, then the right
	// code with a malformed token, then a well-formed token that had no seat in the room.
	const FCase Refused[] = {
		{"?RoomAccess=" + Token('8') + "?Resume=" + Token('d'), "Convite invalido."},
		{"?RoomAccess=" + Code + "?Resume=xyz", "Sessao invalida."},
		{"?RoomAccess=" + Code + "?Resume=" + Token('e'), "Voce nao participou desta sala."},
	};
	for (const FCase& Case : Refused)
	{
		int32 Index = 0;
		EXPECT_EQ(Join(Case.Options, &Index), nullptr) << Case.Refusal;
		EXPECT_EQ(Refusal(Index), Case.Refusal);
	}

	int32 Member = 0;
	// Asks for West and a sniper although the room had given this token East and a medic.
	AVornPlayerState* Player = Join("?Name=Bia?Team=West?Commander=Sniper?RoomAccess=" + Code + "?Resume=" + Token('d'), &Member);
	ASSERT_NE(Player, nullptr);
	EXPECT_EQ(Player->GetTeam(), EVornTeam::East) << "the room's seat wins over the travel option";
	EXPECT_EQ(Player->CommanderClass.Get(), AVornCommanderMedic::StaticClass());
	EXPECT_TRUE(Lobby->IsTokenAdmitted(Token('d')));
	EXPECT_FALSE(Log.Contains(Code));

	// Once its kept state expired, the token is spent.
	Session->DisconnectClient(Member);
	// The seat list still contains the token, but it has been admitted once and its kept state is
	// gone, so the refusal differs from the one for a stranger.
	Session->Tick(AVornPlayerState::ReconnectSeconds + 1.f);
	int32 Again = 0;
	EXPECT_EQ(Join("?Name=Bia?RoomAccess=" + Code + "?Resume=" + Token('d'), &Again), nullptr);
	EXPECT_EQ(Refusal(Again), "Sessao ausente ou reconexao expirada.");
}

TEST_F(VornGameModeAdmission, AMatchFromARoomWaitsForItsPlayers)
{
	// The clock must hold until three players are in, the size of the room the match came from.
	StartSession(false, 3);
	const AVornGameState* State = AVornGameState::Get(Session->GetServerWorld());
	ASSERT_NE(Join("?Name=Ana"), nullptr);
	EXPECT_TRUE(Log.Contains("Aguardando jogadores: 1 de 3"));
	ASSERT_NE(Join("?Name=Bia"), nullptr);
	EXPECT_TRUE(Log.Contains("Aguardando jogadores: 2 de 3"));
	EXPECT_FALSE(State->IsMatchClockRunning());
	ASSERT_NE(Join("?Name=Caio"), nullptr);
	EXPECT_TRUE(State->IsMatchClockRunning());
	EXPECT_TRUE(Log.Contains("Relogio da partida iniciado com 3 jogador(es)"));
	// Reset once the clock has started, so the count does not hold up anything later.
	EXPECT_EQ(Session->GetServerGameInstance()->GetSubsystem<UVornLobbySubsystem>()->ExpectedPlayers, 0);
	EXPECT_FALSE(Log.Contains("Ana entrou na partida.")) << "joins before the match time starts are not announced";
	// Passes the whole preparation, after which a newcomer is announced in the chat.
	Session->Tick(State->GetPreparationSeconds() + 1.f);
	ASSERT_NE(Join("?Name=Dan"), nullptr);
	EXPECT_TRUE(Log.Contains("Chat: aviso \"Dan entrou na partida.\""));
}

TEST(VornGameModeNames, NamesAreCleanedForEveryLineTheyAppearIn)
{
	struct FCase
	{
		FString Raw;
		FString Clean;
	};
	// "Bot " at the start, in any case, becomes "Jogador ", while "Bot" alone and "Robot" stay.
	// The swap comes before the cut to 20: "Jogador " takes 8 and leaves room for 12 digits. The
	// limit counts characters and not bytes, as the row of two-byte letters shows. Tabs and line
	// breaks disappear without leaving a space, and an invalid byte turns into the replacement
	// character.
	const FCase Cases[] = {
		{"  Ana  ", "Ana"},
		{"\x01\x02\x1f\x7f", ""},
		{"A\tn\na", "Ana"},
		{"bOT 3 Mira", "Jogador 3 Mira"},
		{"Bot", "Bot"},
		{"Robot Ana", "Robot Ana"},
		{"123456789012345678901234567890", "12345678901234567890"},
		{"Bot 123456789012345678", "Jogador 123456789012"},
		// Bidirectional overrides, isolates, line and paragraph separators and zero-width marks go.
		{"Ana\u202E\u2066lixo\u2069\u2028\u2029\u200B\uFEFF", "Analixo"},
		{"Jo\u00E3o \u00C9lan", "Jo\u00E3o \u00C9lan"},
		{"\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3",
			"\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3\u00E3"},
		{"Ana\xff", "Ana\uFFFD"},
	};
	for (const FCase& Case : Cases) EXPECT_EQ(AVornGameMode::SanitizePlayerName(Case.Raw), Case.Clean) << Case.Raw;
}

// Adds nothing to the test world; it just gives these tests a suite name of their own.
class VornGameModeTeams : public FVornTestWorld
{
};

TEST_F(VornGameModeTeams, ASideIsGrantedWhileItHasRoom)
{
	// Five players fill a side. AddPlayer puts them there directly, without asking ChooseTeam.
	for (int32 I = 0; I < 5; ++I) AddPlayer("W", EVornTeam::West);
	EXPECT_EQ(GameMode->ChooseTeam("West"), EVornTeam::East) << "West is full";
	// Side names are accepted in Portuguese too, and in lower case.
	EXPECT_EQ(GameMode->ChooseTeam("leste"), EVornTeam::East);
	for (int32 I = 0; I < 5; ++I) AddPlayer("E", EVornTeam::East);
	EXPECT_EQ(GameMode->ChooseTeam("Oeste"), EVornTeam::West) << "both full: the smaller side, West on a tie";
	// East now has six against five, so West is the smaller side even without the tie rule. An
	// unknown or empty name goes to the smaller side as well.
	AddPlayer("E", EVornTeam::East);
	EXPECT_EQ(GameMode->ChooseTeam("West"), EVornTeam::West);
	EXPECT_EQ(GameMode->ChooseTeam("Neutral"), EVornTeam::West);
	EXPECT_EQ(GameMode->ChooseTeam(""), EVornTeam::West);
}
