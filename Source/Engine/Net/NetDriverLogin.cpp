// Joining, leaving, travel and the server clock.
#include "Engine/Core/Log.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/NetArchive.h"
#include "Engine/Net/NetDriver.h"
#include "Engine/World/World.h"

#include <algorithm>
#include <cmath>

using VornNetProtocol::EMessage;

namespace
{
	void WriteType(FArchive& Ar, EMessage Message)
	{
		uint8 Type = static_cast<uint8>(Message);
		Ar << Type;
	}

	// Samples kept for the clock; the one with the shortest round trip is trusted.
	constexpr size_t MaxClockSamples = 8;
	// The first samples come quickly so that a fresh client knows the clock at once.
	constexpr int32 QuickClockSamples = 5;
	constexpr double QuickClockInterval = 0.1;
}

// Server -----------------------------------------------------------------------------------------------

bool UNetDriver::ServerHandleHello(UNetConnection* Connection, FNetReader& Reader)
{
	uint32 Version = 0;
	FString Options;
	FString UniqueId;
	Reader << Version << Options << UniqueId;
	if (Reader.IsError() || Connection->State != ENetConnectionState::Pending) return false;
	Connection->RequestOptions = Options;
	Connection->UniqueId = FUniqueNetIdRepl(UniqueId);

	if (Version != VornNetProtocol::Version)
	{
		ServerRefuse(Connection, "Incompatible game version.");
		return true;
	}
	AGameModeBase* GameMode = AGameModeBase::FindForWorld(World.Get());
	int32 MaxPlayers = Settings.MaxPlayers;
	if (GameMode) MaxPlayers = std::min(MaxPlayers, UGameplayStatics::GetIntOption(GameMode->OptionsString, "MaxPlayers", MaxPlayers));
	int32 Admitted = 0;
	for (const UNetConnection* Other : ClientConnections)
		if (Other != Connection && (Other->State == ENetConnectionState::Welcomed || Other->State == ENetConnectionState::InGame)) ++Admitted;
	if (Admitted >= MaxPlayers)
	{
		ServerRefuse(Connection, "Server full.");
		return true;
	}
	if (!World.Get())
	{
		ServerRefuse(Connection, "The server is changing maps.");
		return true;
	}
	FString Error;
	if (GameMode) GameMode->PreLogin(Options, Connection->RemoteAddress, Connection->UniqueId, Error);
	if (!Error.empty())
	{
		VORN_LOG(LogNet, Log, "Net: PreLogin refused %s: %s", Connection->RemoteAddress.c_str(), Error.c_str());
		ServerRefuse(Connection, Error);
		return true;
	}
	Connection->State = ENetConnectionState::Welcomed;
	FNetWriter Writer(Connection->ReliableOut, this);
	WriteType(Writer, EMessage::Welcome);
	FString MapName = World->GetMapName();
	bool bBegunPlay = World->HasBegunPlay();
	Writer << MapName << bBegunPlay;
	return true;
}

bool UNetDriver::ServerHandleJoin(UNetConnection* Connection)
{
	if (Connection->State != ENetConnectionState::Welcomed) return false;
	UWorld* W = World.Get();
	if (!W)
	{
		ServerRefuse(Connection, "The server is changing maps.");
		return true;
	}
	AGameModeBase* GameMode = AGameModeBase::FindForWorld(W);
	APlayerController* Controller = nullptr;
	FString Error;
	if (GameMode)
	{
		Controller = GameMode->SpawnPlayActor(Connection, ROLE_AutonomousProxy, FString(), Connection->RequestOptions, Connection->UniqueId, Error);
	}
	else
	{
		// A world without rules still gives the player a controller to own his calls.
		Controller = W->SpawnActor<APlayerController>();
		if (Controller)
		{
			Controller->SetReplicates(true);
			Controller->SetRemoteRole(ROLE_AutonomousProxy);
			Controller->SetPlayer(Connection);
		}
	}
	if (!Controller)
	{
		ServerRefuse(Connection, Error.empty() ? FString("Login failed.") : Error);
		return true;
	}
	Connection->State = ENetConnectionState::InGame;
	VORN_LOG(LogNet, Log, "Net: %s joined %s as %s", Connection->RemoteAddress.c_str(), W->GetMapName().c_str(), Controller->GetName().c_str());
	return true;
}

void UNetDriver::ServerRefuse(UNetConnection* Connection, const FString& Text)
{
	VORN_LOG(LogNet, Log, "Net: join of %s refused: %s", Connection->RemoteAddress.c_str(), Text.c_str());
	FNetWriter Writer(Connection->ReliableOut, this);
	WriteType(Writer, EMessage::Refused);
	FString Copy = Text;
	Writer << Copy;
	Connection->bCloseAfterFlush = true;
}

void UNetDriver::ServerLogout(UNetConnection* Connection)
{
	APlayerController* Controller = Connection->GetPlayerController();
	Connection->SetPlayerController(nullptr);
	if (!Controller || Controller->IsActorBeingDestroyed() || Controller->GetWorld() != World.Get()) return;
	// A controller without its player is one whose player left: destroying it takes his pawn along and
	// logs him out of the game mode (it still has its player state). What the game keeps of him for a
	// reconnection is the game mode's to keep.
	Controller->SetPlayer(nullptr);
	Controller->Destroy();
}

void UNetDriver::ServerHandleTimeRequest(UNetConnection* Connection, FNetReader& Reader)
{
	double ClientTime = 0.0;
	Reader << ClientTime;
	if (Reader.IsError() || !World.Get()) return;
	FNetWriter Writer(Connection->ReliableOut, this);
	WriteType(Writer, EMessage::TimeReply);
	double ServerTime = World->GetTimeSeconds();
	Writer << ClientTime << ServerTime;
}

void UNetDriver::NotifyServerTravel(const FString& MapName)
{
	if (!bIsServer) return;
	VORN_LOG(LogNet, Log, "Net: telling %d client(s) to travel to %s", static_cast<int32>(ClientConnections.size()), MapName.c_str());
	for (UNetConnection* Connection : ClientConnections)
	{
		if (Connection->State != ENetConnectionState::Welcomed && Connection->State != ENetConnectionState::InGame) continue;
		Connection->Channels.clear();
		Connection->QueuedCalls.clear();
		Connection->State = ENetConnectionState::Welcomed;
		// The controller ends with the world; the player is not logged out by travel.
		Connection->SetPlayerController(nullptr);
		FNetWriter Writer(Connection->ReliableOut, this);
		WriteType(Writer, EMessage::Travel);
		FString Map = MapName;
		bool bBegunPlay = true;
		Writer << Map << bBegunPlay;
	}
	// The world goes before the next frame of this driver.
	SendPackets();
}

// Client -----------------------------------------------------------------------------------------------

void UNetDriver::ClientSendHello()
{
	FNetWriter Writer(ServerConnection->ReliableOut, this);
	WriteType(Writer, EMessage::Hello);
	uint32 Version = VornNetProtocol::Version;
	FString Options = ConnectURL.GetOptionsString();
	FString UniqueId = ConnectURL.GetOption("UniqueId");
	Writer << Version << Options << UniqueId;
}

bool UNetDriver::ClientHandleWelcome(FNetReader& Reader, bool bTravel)
{
	FString MapName;
	bool bBegunPlay = false;
	Reader << MapName << bBegunPlay;
	if (Reader.IsError()) return false;
	if (!bTravel && ServerConnection->State != ENetConnectionState::Pending) return false;
	if (bTravel && ServerConnection->State == ENetConnectionState::Pending) return false;
	ServerMapName = MapName;
	bServerHasBegunPlay = bBegunPlay;
	VORN_LOG(LogNet, Log, "Net: %s %s", bTravel ? "the server travels to" : "joining the server's map", MapName.c_str());
	ClientLoadMap(MapName);
	return true;
}

void UNetDriver::ClientLoadMap(const FString& MapName)
{
	// The old world ends with its copies; they are not destroyed one by one.
	ClientResetActors(false);
	UWorld* NewWorld = LoadMapFunction ? LoadMapFunction(*this, MapName) : CreateClientWorld(MapName, nullptr, FName("ClientWorld"));
	SetWorld(NewWorld);
	if (NewWorld && bServerHasBegunPlay && !NewWorld->HasBegunPlay()) NewWorld->BeginPlay();
	ServerConnection->State = ENetConnectionState::Welcomed;
	FNetWriter Writer(ServerConnection->ReliableOut, this);
	WriteType(Writer, EMessage::Join);
	ServerConnection->State = ENetConnectionState::InGame;
	ClockSamples.clear();
	TimeSamples = 0;
	NextTimeRequest = ElapsedTime;
}

bool UNetDriver::ClientHandleRefused(FNetReader& Reader)
{
	FString Text;
	Reader << Text;
	if (Reader.IsError()) return false;
	RefusalReason = Text.empty() ? FString("refused") : Text;
	VORN_LOG(LogNet, Warning, "Net: the server refused the join: %s", RefusalReason.c_str());
	CloseConnection(ServerConnection, "refused by the server", false);
	return true;
}

void UNetDriver::ClientTickTimeSync()
{
	if (!ServerConnection || ServerConnection->State != ENetConnectionState::InGame || ElapsedTime < NextTimeRequest) return;
	NextTimeRequest = ElapsedTime + (TimeSamples < QuickClockSamples ? QuickClockInterval : Settings.TimeSyncInterval);
	FNetWriter Writer(ServerConnection->ReliableOut, this);
	WriteType(Writer, EMessage::TimeRequest);
	double Now = ElapsedTime;
	Writer << Now;
}

bool UNetDriver::ClientHandleTimeReply(FNetReader& Reader)
{
	double SentAt = 0.0;
	double ServerTime = 0.0;
	Reader << SentAt << ServerTime;
	if (Reader.IsError() || !std::isfinite(SentAt) || !std::isfinite(ServerTime) || SentAt > ElapsedTime + 1e-6) return false;
	const UWorld* W = World.Get();
	if (!W) return true;
	const double RoundTrip = ElapsedTime - SentAt;
	// The reply left the server half a round trip ago.
	const double Offset = ServerTime + RoundTrip * 0.5 - W->GetTimeSeconds();
	ClockSamples.emplace_back(RoundTrip, Offset);
	if (ClockSamples.size() > MaxClockSamples) ClockSamples.erase(ClockSamples.begin());
	++TimeSamples;
	const auto Best = std::min_element(ClockSamples.begin(), ClockSamples.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
	// The newest sample wins ties: the clocks may have drifted since the older ones.
	double BestRoundTrip = Best->first;
	for (auto It = ClockSamples.rbegin(); It != ClockSamples.rend(); ++It)
		if (It->first <= BestRoundTrip + 1e-9)
		{
			ServerTimeOffset = It->second;
			break;
		}
	bHasServerTimeOffset = true;
	return true;
}

void UNetDriver::ClientApplyServerTime()
{
	if (!bHasServerTimeOffset) return;
	if (AGameStateBase* GameState = AGameStateBase::FindForWorld(World.Get())) GameState->SetServerWorldTimeSecondsDelta(ServerTimeOffset);
}
