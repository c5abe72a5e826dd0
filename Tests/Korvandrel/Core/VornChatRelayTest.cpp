// Chat over the loopback network: a client's line is cleaned, flood-limited and relayed by the server to
// everybody or to the sender's side; system lines skip the excluded player. Also the cleaning and the
// flood guard on their own.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/Core/Log.h"
#include "Korvandrel/Core/VornChat.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornTestWorld.h"

#include <algorithm>

// Each row passes one text and its own limit to SanitizeText and compares the whole result, so a
// character kept or lost by mistake shows up at once. The text itself is printed on failure to
// tell the rows apart.
TEST(VornChatText, CleaningKeepsOneSpaceAndOnlyChatCharacters)
{
	struct Case
	{
		FString Text;
		int32 MaxLength;
		FString Expected;
	};
	// Accented letters and the long dash survive, while control bytes and a byte that is not valid
	// UTF-8 vanish without leaving a gap. With a limit of 3, "ab cd" would end on its space, and
	// since no result ends in white space only "ab" is left. Ten spaces before a "z" with a limit
	// of 2 give nothing: the scan stops after 8 characters and never reaches the letter.
	const Case Cases[] = {
		{"  a\t\tb  ", 150, "a b"},
		{FString(200, 'x'), 150, FString(150, 'x')},
		{"ok \xF0\x9F\x98\x80", 150, "ok"},              // an emoji is dropped
		{"\xE2\x80\xAE" "abc\xE2\x80\xA8" "d", 150, "abcd"}, // a bidirectional override and a line separator
		{"Ol\xC3\xA1, mundo\xE2\x80\x94" "fim", 150, "Ol\xC3\xA1, mundo\xE2\x80\x94" "fim"},
		{"\r\n\t \xC2\xA0", 150, ""},
		{"ab cd", 3, "ab"},
		{"abc", 0, ""},
		{"a\x01\x7f" "b\xFF" "c", 150, "abc"},
		{FString(10, ' ') + "z", 2, ""}, // only 4 x 2 characters are looked at
	};
	for (const Case& C : Cases) EXPECT_EQ(VornChat::SanitizeText(C.Text, C.MaxLength), C.Expected) << C.Text;
}

TEST(VornChatText, TheFloodGuardCountsOnlyAcceptedLinesInItsWindow)
{
	struct Step
	{
		double Now;
		bool bAccepted, bNotice, bStrike;
	};
	// Four lines fill the window, so 0.5 is refused with a notice. 1.0 comes half a second after
	// that notice and stays silent, 1.5 is a full second after it and gets the next one. Strikes
	// stop after the third refusal, hence none at 1.75. At 4.125 the line of 0.0 has left the
	// window and three accepted ones remain; had refusals counted, there would be no room. The
	// times are multiples of 1/8, so the comparison at exactly 4 s has no rounding error.
	const Step Steps[] = {
		{0.0, true, false, false}, {0.125, true, false, false}, {0.25, true, false, false}, {0.375, true, false, false},
		{0.5, false, true, true},  {1.0, false, false, true},   {1.5, false, true, true},   {1.75, false, false, false},
		{4.0, false, true, false}, // exactly 4 s after the oldest: still inside the window
		{4.125, true, false, false},
	};
	FVornChatRateLimiter Limiter;
	for (const Step& S : Steps)
	{
		// Both flags start as true so that TryAccept has to write false itself, on accepted lines
		// as well.
		bool bNotice = true, bStrike = true;
		EXPECT_EQ(Limiter.TryAccept(S.Now, 4, 4.f, bNotice, bStrike), S.bAccepted) << S.Now;
		EXPECT_EQ(bNotice, S.bNotice) << S.Now;
		EXPECT_EQ(bStrike, S.bStrike) << S.Now;
	}
}

class VornChatRelay : public testing::Test
{
protected:
	// Client indices in the session, used for the server's controller and the client's own one
	// alike.
	static constexpr int32 West = 0, West2 = 1, East = 2;

	void SetUp() override
	{
		ASSERT_TRUE(Session.IsReady());
		FLog::AddSink(&Log);
		// Sides are set on the server, so the tests do not depend on the ones the game mode handed
		// out at login. The tick then gives them time to reach the clients.
		SetTeam(West, EVornTeam::West);
		SetTeam(West2, EVornTeam::West);
		SetTeam(East, EVornTeam::East);
		Session.Tick(0.5f);
	}
	// FLog keeps a pointer to the sink, and Log is destroyed before Session because it is declared
	// after it. Without this call a line written during the session's shutdown would go to a dead
	// object.
	void TearDown() override { FLog::RemoveSink(&Log); }

	void SetTeam(int32 Client, EVornTeam Team)
	{
		Session.GetServerController(Client)->GetPlayerState<AVornPlayerState>()->SetTeam(Team);
	}
	// The client's own copy of the controller, not the server's; its ChatHistory holds just what
	// that client received.
	AVornPlayerController* Client(int32 Index) const { return Cast<AVornPlayerController>(Session.GetClientController(Index)); }
	const TArray<FVornChatHistoryEntry>& History(int32 Index) const { return Client(Index)->ChatHistory; }
	void Send(int32 From, const FString& Text, EVornChatChannel Channel)
	{
		// Goes through the client's controller, so the line has to cross the network: tick the
		// session before reading a history.
		Client(From)->ServerSendChat(Text, Channel);
	}

	// Static because it feeds the initializer of Session while the fixture is still being built.
	static FVornNetSessionSettings Settings()
	{
		FVornNetSessionSettings S;
		S.GameModeClass = AVornGameMode::StaticClass();
		S.NumClients = 3;
		return S;
	}

	FVornNetSession Session{Settings()};
	FVornTestLogSink Log;
};

TEST_F(VornChatRelay, TeamLinesReachTheSideAndAllLinesEverybody)
{
	// Three of these four lines end up with the West side and one with everybody. That makes four
	// entries for each West player and one for East.
	Send(West, "  vamos   pelo meio ", EVornChatChannel::Team);
	Send(East, FString(400, 'e'), EVornChatChannel::All);
	Send(West2, "canal de sistema", EVornChatChannel::System);
	Send(West2, "diz \"oi\" \\", EVornChatChannel::Team);
	Session.Tick(0.5f);

	ASSERT_EQ(History(West).size(), 4u);
	ASSERT_EQ(History(West2).size(), 4u);
	ASSERT_EQ(History(East).size(), 1u) << "team lines stay with their side";

	// Lines from different clients need not arrive in the order they were sent here, so an entry
	// is looked up by its text.
	const auto Found = std::find_if(History(West2).begin(), History(West2).end(),
		[](const FVornChatHistoryEntry& Entry) { return Entry.Message.Text == "vamos pelo meio"; });
	ASSERT_NE(Found, History(West2).end()) << "white space runs become one space";
	const FVornChatMessage& First = Found->Message;
	EXPECT_EQ(First.Channel, EVornChatChannel::Team);
	EXPECT_EQ(First.SenderTeam, EVornTeam::West);
	EXPECT_EQ(First.SenderId, Session.GetServerController(West)->GetPlayerState<AVornPlayerState>()->GetPlayerId());
	EXPECT_EQ(First.MatchSeconds, 0) << "before the clock starts";

	const FVornChatMessage& Long = History(East)[0].Message;
	EXPECT_EQ(Long.Channel, EVornChatChannel::All);
	EXPECT_EQ(Long.Text, FString(150, 'e'));
	const auto System = std::find_if(History(West).begin(), History(West).end(),
		[](const FVornChatHistoryEntry& Entry) { return Entry.Message.Text == "canal de sistema"; });
	ASSERT_NE(System, History(West).end());
	EXPECT_EQ(System->Message.Channel, EVornChatChannel::Team) << "a client's System line goes to its side";
	// Serials count from 1 in each client's history, so the last of four entries has number 4.
	EXPECT_EQ(History(West).back().Serial, 4);
	EXPECT_TRUE(Log.Contains("diz \\\"oi\\\" \\\\ (2 destinatario(s))")) << "player text is escaped in log lines";
	EXPECT_TRUE(Log.Contains("Chat: [Time Oeste]"));
	EXPECT_TRUE(Log.Contains("(3 destinatario(s))"));

	Send(West, " \t ", EVornChatChannel::All);
	Session.Tick(0.5f);
	EXPECT_EQ(History(East).size(), 1u) << "an empty cleaned line goes nowhere";
}

TEST_F(VornChatRelay, AFloodIsCutWithOneNoticePerSecondAndThreeLogLines)
{
	// All six lines go out before a single tick. Four are accepted, the fifth is refused with a
	// notice, and the sixth is refused in silence because less than a second has passed.
	for (int32 Line = 0; Line < 6; ++Line) Send(East, "linha " + std::to_string(Line), EVornChatChannel::All);
	Session.Tick(0.25f);
	const TArray<FVornChatHistoryEntry>& Own = History(East);
	ASSERT_EQ(Own.size(), 5u) << "four lines and one notice";
	EXPECT_EQ(Own[4].Message.Channel, EVornChatChannel::System);
	EXPECT_EQ(Own[4].Message.SenderId, -1);
	EXPECT_EQ(Own[4].Message.Text, "Aguarde um pouco para mandar outra mensagem.");
	EXPECT_EQ(History(West).size(), 4u) << "the notice goes to the sender alone";

	// The flood goes on at eight lines a second, which brings more refusals than the log may show.
	for (int32 Line = 0; Line < 8; ++Line)
	{
		Send(East, "mais", EVornChatChannel::All);
		Session.Tick(0.125f);
	}
	EXPECT_EQ(Log.Count("Chat: mensagem de"), 3) << "only the first three refusals are logged";
}

TEST_F(VornChatRelay, SystemLinesSkipTheExcludedPlayerAndCarryMatchSeconds)
{
	AVornGameMode* GameMode = Cast<AVornGameMode>(Session.GetGameMode());
	AVornGameState* State = AVornGameState::Get(Session.GetServerWorld());
	// With no preparation time the match time runs from zero at once. The 2.5 s that follow are
	// sent as 2, since MatchSeconds holds whole seconds.
	State->StartMatchClock(0.f);
	Session.Tick(2.5f);
	GameMode->BroadcastSystemMessage("Bia saiu da partida", Cast<AVornPlayerController>(Session.GetServerController(West2)));
	Session.Tick(0.5f);
	ASSERT_EQ(History(West).size(), 1u);
	EXPECT_TRUE(History(West2).empty());
	ASSERT_EQ(History(East).size(), 1u);
	EXPECT_EQ(History(East)[0].Message.SenderId, -1);
	EXPECT_EQ(History(East)[0].Message.MatchSeconds, 2);
	EXPECT_TRUE(Log.Contains("Chat: aviso \"Bia saiu da partida\""));
}
