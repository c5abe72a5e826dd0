// AVornGameMode: players entering and leaving a match. The room limit, the room's access rules, the resume
// token that gives a returning player his kept state back, the team and commander choice, starting gold,
// player starts, clean names and the join and leave lines of the chat.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/PlayerStart.h"
#include "Engine/Render/Utf8.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornLobbySubsystem.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornRoomAccess.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	// RoomLimit is two full teams of TeamLimit, so the two change together. SpawnOptionBots caps
	// its teams with a literal 5 that has to follow as well.
	constexpr int32 RoomLimit = 10;
	constexpr int32 TeamLimit = 5;
	constexpr int32 NameLimit = 20;

	// The environment is read on each call. When the value is empty, PreLogin and InitNewPlayer
	// demand no hand-off for the token.
	bool IsRoomServer()
	{
		return !FPlatformMisc::GetEnvironmentVariable(VornOnline::RoomAccessVariable).empty();
	}

	// The listed player state kept or held under Token (letter case ignored); null for an empty token.
	AVornPlayerState* FindPlayerByToken(const AGameStateBase* State, const FString& Token)
	{
		if (!State || Token.empty()) return nullptr;
		AVornPlayerState* Found = nullptr;
		for (const TObjectPtr<APlayerState>& Entry : State->PlayerArray)
		{
			AVornPlayerState* Player = Cast<AVornPlayerState>(Entry.Get());
			// States without a token, such as those SpawnBot sets up, can't be resumed and are
			// passed over.
			if (!Player || Player->ResumeToken.empty()) continue;
			// The comparison stands before the Found test and the loop has no early exit, so the
			// time taken doesn't show where in the list a match sits. With duplicates the first
			// match wins.
			if (VornOnline::ConstantTimeEqualsIgnoreCase(Player->ResumeToken, Token) && !Found) Found = Player;
		}
		return Found;
	}

	// Characters that could reorder or break a line where the name is shown: controls, bidirectional
	// marks, embeddings, overrides and isolates, zero-width and invisible format characters, line and
	// paragraph separators, the byte-order mark.
	bool IsDroppedNameCharacter(uint32 Code)
	{
		if (Code < 32 || Code == 127 || (Code >= 0x80 && Code < 0xA0)) return true;
		if (Code == 0xAD || Code == 0x061C || Code == 0x06DD || Code == 0x070F || Code == 0x08E2 || Code == 0x180E) return true;
		if (Code >= 0x0600 && Code <= 0x0605) return true;
		// This range includes the zero-width joiner U+200D, so an emoji built from joined parts
		// falls apart into its separate symbols.
		if (Code >= 0x200B && Code <= 0x200F) return true;
		if (Code >= 0x2028 && Code <= 0x202E) return true;
		if (Code >= 0x2060 && Code <= 0x206F) return true;
		if (Code == 0xFEFF || (Code >= 0xFFF9 && Code <= 0xFFFB)) return true;
		if (Code == 0x110BD || Code == 0x110CD || (Code >= 0x13430 && Code <= 0x1343F) || (Code >= 0x1BCA0 && Code <= 0x1BCA3)) return true;
		return (Code >= 0x1D173 && Code <= 0x1D17A) || Code == 0xE0001 || (Code >= 0xE0020 && Code <= 0xE007F);
	}

}

// Cleans in a fixed order: drop characters, trim, cut, then replace the prefix. An invisible
// character or leading space therefore can't keep "Bot " from being recognised. The result may be
// empty, which ChangeName handles.
FString AVornGameMode::SanitizePlayerName(const FString& Name)
{
	// Rebuilt character by character, so broken UTF-8 comes out as replacement characters.
	FString Clean;
	Clean.reserve(Name.size());
	size_t Offset = 0;
	uint32 Code = 0;
	while (Utf8::DecodeNext(Name, Offset, Code))
		if (!IsDroppedNameCharacter(Code)) Utf8::Append(Clean, Code);
	Clean = Utf8::Left(StringUtil::Trim(Clean), NameLimit);
	// SpawnBot names its bots "Bot 1 ...", so a player's name may not start that way. The prefix
	// is four ASCII bytes, which makes substr(4) a valid cut in UTF-8: "bot Ana" becomes "Jogador
	// Ana".
	if (StringUtil::StartsWithIgnoreCase(Clean, "Bot ")) Clean = "Jogador " + Clean.substr(4);
	// The new prefix is four characters longer than the old one, so the limit is applied again.
	// "Bot ABCDEFGHIJKLMNOP" has 20 characters, grows to 24 and is cut to "Jogador ABCDEFGHIJKL".
	return Utf8::Left(Clean, NameLimit);
}

// Grants the requested side while it has a free seat, otherwise picks the smaller side. This
// fallback doesn't test TeamLimit itself; the room limit is checked by the join methods.
EVornTeam AVornGameMode::ChooseTeam(const FString& RequestedTeamText) const
{
	const EVornTeam Requested = VornTeamUtil::ParseTeam(RequestedTeamText);
	if ((Requested == EVornTeam::West || Requested == EVornTeam::East) && GetPlayersOfTeam(Requested).size() < TeamLimit) return Requested;
	// East needs strictly fewer players, so a tie goes to West: 3 against 3 gives West, while West
	// 3 and East 2 gives East.
	return GetPlayersOfTeam(EVornTeam::East).size() < GetPlayersOfTeam(EVornTeam::West).size() ? EVornTeam::East : EVornTeam::West;
}

// Refuses a connection by filling ErrorMessage; leaving it empty lets the player go on. The first
// refusal stands, because each check returns before the next could overwrite it.
void AVornGameMode::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
	Super::PreLogin(Options, Address, UniqueId, ErrorMessage);
	if (!ErrorMessage.empty()) return;
	ErrorMessage = VornOnline::ValidateJoinOptions(Options);
	if (!ErrorMessage.empty()) return;

	const FString Token = UGameplayStatics::ParseOption(Options, "Resume");
	// On a room server the token must belong to a hand-off, even for a player whose state is still
	// kept, so this test comes before the search for a kept seat.
	if (IsRoomServer())
	{
		const UVornLobbySubsystem* Lobby = UVornLobbySubsystem::Get(this);
		if (!Lobby || !Lobby->FindHandOff(Token))
		{
			ErrorMessage = "Voce nao participou desta sala.";
			return;
		}
	}
	const AGameStateBase* State = GetGameState();
	if (const AVornPlayerState* Kept = FindPlayerByToken(State, Token))
	{
		// A returning player takes his kept seat back even in a full room.
		if (Kept->DisconnectTime == 0.0) ErrorMessage = "Sessao ja conectada.";
		return;
	}
	// Reached only when no state is kept for the token. Bots with a listed state count towards the
	// limit too.
	if (State && State->PlayerArray.size() >= RoomLimit) ErrorMessage = "Sala cheia.";
}

// Returns an empty string on success and the refusal text otherwise. A kept state is handed back
// without going through Super, team choice or starting gold; everyone else is set up as a new
// player. The token checks are made again here, against the state of the match at this moment.
FString AVornGameMode::InitNewPlayer(APlayerController* NewPlayerController, const FUniqueNetIdRepl& UniqueId, const FString& Options,
	const FString& Portal)
{
	FString Error = VornOnline::ValidateJoinOptions(Options);
	if (!Error.empty()) return Error;
	if (!NewPlayerController) return "No player controller";
	const FString Token = UGameplayStatics::ParseOption(Options, "Resume");
	AGameStateBase* State = GetGameState();

	if (AVornPlayerState* Kept = FindPlayerByToken(State, Token))
	{
		// A DisconnectTime of zero marks a state whose player is still connected, so one token
		// can't serve two controllers at once.
		if (Kept->DisconnectTime == 0.0) return "Sessao ja conectada.";
		// The returning player gets his kept state back with its name, team, commander, gold and level.
		APlayerState* Fresh = NewPlayerController->PlayerState.Get();
		// The controller's own new state was saved in Fresh first, since this assignment drops the
		// reference to it. It is destroyed below, once the controller points to the kept one.
		NewPlayerController->PlayerState = Kept;
		Kept->SetOwner(NewPlayerController);
		Kept->OnReactivated();
		// The units still belong to the kept state but need the new controller as their owner,
		// which the engine uses to decide whose client may send them server calls.
		for (TActorIterator<AVornUnitBase> It(GetWorld()); It; ++It)
			if (It->GetOwningPlayerState() == Kept) It->SetOwner(NewPlayerController);
		if (Fresh && Fresh != Kept) Fresh->Destroy();
		// HandleStartingNewPlayer takes this mark out again to announce a reconnection instead of
		// a join. The weak pointer doesn't keep a destroyed state alive.
		ReconnectedPlayers.insert(TWeakObjectPtr<AVornPlayerState>(Kept));
		Kept->ForceNetUpdate();
		VORN_LOG(LogVorn, Log, "Reconexao: PlayerState e unidades restaurados; ouro=%d", Kept->GetGold());
		return FString();
	}

	// PreLogin already refuses at ten listed states, here it takes eleven: the joining controller
	// can by now have a listed state of its own, the kind the branch above replaces.
	if (State && State->PlayerArray.size() > RoomLimit) return "Sala cheia.";
	UVornLobbySubsystem* Lobby = UVornLobbySubsystem::Get(this);
	// A token admitted once is good only for the kept state found above. When that state is gone,
	// the same token can't open a second, fresh seat with new starting gold.
	if (IsRoomServer() && (!Lobby || !Lobby->FindHandOff(Token) || Lobby->IsTokenAdmitted(Token)))
		return "Sessao ausente ou reconexao expirada.";

	Error = Super::InitNewPlayer(NewPlayerController, UniqueId, Options, Portal);
	if (!Error.empty()) return Error;
	// Recorded only after Super has succeeded, so a failed join doesn't use up the token.
	if (Lobby && !Token.empty()) Lobby->AddAdmittedToken(Token);

	AVornPlayerState* Player = Cast<AVornPlayerState>(NewPlayerController->PlayerState.Get());
	if (!Player) return Error;
	// A token of another length is not stored, and this join then gives FindPlayerByToken nothing
	// to match later.
	if (Token.size() == 64) Player->ResumeToken = Token;
	FString TeamText = UGameplayStatics::ParseOption(Options, "Team");
	FString CommanderText = UGameplayStatics::ParseOption(Options, "Commander");
	// Later sources override earlier ones: first the travel options, then the seat from the
	// hand-off, then a resume choice of the local player. In both overrides a team other than East
	// becomes West.
	if (Lobby)
	{
		if (const FVornLobbyHandOff* Seat = Lobby->FindHandOff(Token))
		{
			TeamText = Seat->Team == EVornTeam::East ? "East" : "West";
			CommanderText = Seat->Commander.GetPlainString();
		}
		EVornTeam LocalTeam = EVornTeam::None;
		FName LocalCommander;
		if (NewPlayerController->IsLocalController() && Lobby->ConsumeResumeChoice(LocalTeam, LocalCommander))
		{
			TeamText = LocalTeam == EVornTeam::East ? "East" : "West";
			CommanderText = LocalCommander.GetPlainString();
		}
	}
	// Even a team from the hand-off is only a request; if that side is full, ChooseTeam balances
	// instead.
	Player->SetTeam(ChooseTeam(TeamText));
	const TSubclassOf<AVornUnitBase> Chosen = FindCommanderClass(FName(CommanderText));
	// An empty or unknown commander name ends up with the default class.
	Player->CommanderClass = Chosen ? Chosen : DefaultCommanderClass;
	Player->AddGold(UVornGameSettings::Get()->StartingGold, true);
	VORN_LOG(LogVorn, Log, "Jogador %s entrou no time %s", Player->GetPlayerName().c_str(),
		VornTeamUtil::GetTeamDisplayName(Player->GetTeam()).c_str());
	return Error;
}

void AVornGameMode::HandleStartingNewPlayer_Implementation(APlayerController* NewPlayer)
{
	Super::HandleStartingNewPlayer_Implementation(NewPlayer);
	// This also runs for a returning player, whose kept state may already have a commander.
	if (AVornPlayerController* Controller = Cast<AVornPlayerController>(NewPlayer)) SpawnCommander(Controller->GetVornPlayerState());

	AVornPlayerState* Player = NewPlayer ? Cast<AVornPlayerState>(NewPlayer->PlayerState.Get()) : nullptr;
	const UWorld* World = GetWorld();
	if (Player && World && !World->IsStandalone())
	{
		// Erasing both reads and clears the mark, so a reconnection is announced once.
		const bool bReconnected = ReconnectedPlayers.erase(TWeakObjectPtr<AVornPlayerState>(Player)) > 0;
		const AVornGameState* State = GetGameState<AVornGameState>();
		AVornPlayerController* Except = Cast<AVornPlayerController>(NewPlayer);
		if (bReconnected)
			BroadcastSystemMessage(Printf("%s reconectou.", Player->GetPlayerName().c_str()), Except);
		else if (State && State->IsMatchClockRunning() && State->GetMatchTime() > 0.f)
			BroadcastSystemMessage(Printf("%s entrou na partida.", Player->GetPlayerName().c_str()), Except);
	}
	// Comes after the announcement, so the player whose arrival starts the clock is not reported
	// as joining a running match.
	TryStartMatchClock();
}

// Takes the first start tagged for the player's team, then the first start of any kind, and asks
// the engine only when the level has none.
AActor* AVornGameMode::ChoosePlayerStart_Implementation(AController* Player)
{
	const AVornPlayerState* State = Player ? Cast<AVornPlayerState>(Player->PlayerState.Get()) : nullptr;
	const FName Tag = State ? VornTeamUtil::GetTeamTag(State->GetTeam()) : FName();
	APlayerStart* First = nullptr;
	for (TActorIterator<APlayerStart> It(GetWorld()); It; ++It)
	{
		if (!First) First = *It;
		if (!Tag.IsNone() && It->PlayerStartTag == Tag) return *It;
	}
	return First ? First : Super::ChoosePlayerStart_Implementation(Player);
}

// The name is read and the line sent before Super::Logout takes the controller apart. Bots get the
// log entry but no chat line.
void AVornGameMode::Logout(AController* Exiting)
{
	if (const AVornPlayerState* Player = Exiting ? Cast<AVornPlayerState>(Exiting->PlayerState.Get()) : nullptr)
	{
		VORN_LOG(LogVorn, Log, "Jogador %s saiu; Comandante mantido para reconexao", Player->GetPlayerName().c_str());
		const UWorld* World = GetWorld();
		if (World && !World->IsStandalone() && Exiting->IsPlayerController())
			BroadcastSystemMessage(Printf("%s saiu da partida.", Player->GetPlayerName().c_str()), Cast<AVornPlayerController>(Exiting));
	}
	Super::Logout(Exiting);
}

void AVornGameMode::ChangeName(AController* Controller, const FString& NewName, bool bNameChange)
{
	const FString Clean = SanitizePlayerName(NewName);
	// A name with nothing left after cleaning, such as one made only of spaces, is ignored and the
	// old name stays.
	if (!Clean.empty()) Super::ChangeName(Controller, Clean, bNameChange);
}
