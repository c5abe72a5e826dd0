// A running five-against-five bots match on L_Zuzez watched by 10 spectating clients over loopback: the
// server's frame with replication and what each spectator receives, in fixed frames of 1/30 s. The match
// has no spectator seats (every joiner takes a seat of the ten and a commander), so the clients join an
// empty match first, are turned into spectators without side or units, and the ten bots sit down after
// them. Spectators belong to no side: the fog of war is off, so they are sent the whole match.
//   - BM_BotsMatchSpectators: the server's frame (the whole match tick, bots, units, vision and
//     replication to the 10 clients) reported as time per frame, measured over one minute of match
//     from WarmUpSeconds on; counters: bytes per client per second (median and the highest client),
//     the 99th percentile frame in ms, and the units alive.
// The clients take in what was sent outside the measured time. Every random stream starts from the
// fixed seed, so each run plays the same match.
#include "Common/VornNetSession.h"
#include "VornBenchmarkWorld.h"

#include "Engine/Framework/PlayerController.h"

#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
	using namespace VornBenchmark;

	constexpr int32 NumClients = 10;
	constexpr float FrameSeconds = 1.f / 30.f;
	// Into the middle game, when the lanes are full of creeps and the bots fight over them.
	constexpr double WarmUpSeconds = 600.0;
	constexpr int32 MeasuredFrames = 60 * 30;

	// The joined client's seat becomes a spectator's: no side, no commander, squad or courier.
	void MakeSpectator(APlayerController* Controller)
	{
		AVornPlayerState* Player = Controller ? Cast<AVornPlayerState>(Controller->PlayerState.Get()) : nullptr;
		if (!Player) return;
		TArray<AVornUnitBase*> Units = Player->GetSquad();
		Units.push_back(Player->GetCommander());
		Units.push_back(Player->GetCourier());
		for (AVornUnitBase* Unit : Units)
			if (Unit) Unit->Destroy();
		Player->SetTeam(EVornTeam::None);
		Player->SetIsOnlyASpectator(true);
	}

	void TickClients(FVornNetSession& Session)
	{
		for (int32 Client = 0; Client < Session.GetNumClients(); ++Client)
			if (UWorld* World = Session.GetClientWorld(Client)) World->Tick(FrameSeconds);
	}

	void BM_BotsMatchSpectators(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FScopedBotsMatch BotsOnly;
		const FScopedFogOfWar NoFog(false);
		FVornNetSessionSettings Settings;
		Settings.NumClients = NumClients;
		Settings.StepSeconds = FrameSeconds;
		Settings.MapName = "L_Zuzez";
		Settings.GameModeClass = AVornGameMode::StaticClass();
		Settings.GameOptions = "?BotsWest=0?BotsEast=0";
		Settings.ClientOptions = "?SpectatorOnly=1";
		FVornNetSession Session(Settings);
		UWorld* Server = Session.GetServerWorld();
		AVornGameMode* GameMode = Cast<AVornGameMode>(Session.GetGameMode());
		const AVornGameState* GameState = Server ? AVornGameState::Get(Server) : nullptr;
		if (!Session.IsReady() || !GameState || !GameMode)
		{
			State.SkipWithError("the match or its spectators did not start");
			return;
		}
		for (int32 Client = 0; Client < NumClients; ++Client) MakeSpectator(Session.GetServerController(Client));
		for (const EVornTeam Side : {EVornTeam::West, EVornTeam::East})
			for (int32 Seat = 0; Seat < 5; ++Seat) GameMode->SpawnBot(Side, NAME_None, GameMode->BotDifficulty, NAME_None);
		while (GameState->GetMatchTime() < WarmUpSeconds && GameState->GetWinnerTeam() == EVornTeam::None)
		{
			Session.GetNetwork().AdvanceTime(FrameSeconds);
			Server->Tick(FrameSeconds);
			TickClients(Session);
		}

		TArray<int64> BytesBefore;
		for (int32 Client = 0; Client < NumClients; ++Client)
		{
			const UNetConnection* Connection = Session.GetServerConnection(Client);
			BytesBefore.push_back(Connection ? Connection->GetBytesSent() : 0);
		}
		TArray<double> Frames;
		for (auto _ : State)
		{
			for (int32 Frame = 0; Frame < MeasuredFrames; ++Frame)
			{
				const auto Start = std::chrono::steady_clock::now();
				Session.GetNetwork().AdvanceTime(FrameSeconds);
				Server->Tick(FrameSeconds);
				Frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
				TickClients(Session);
			}
			double Total = 0.0;
			for (double Milliseconds : Frames) Total += Milliseconds;
			State.SetIterationTime(Total / 1000.0);
		}
		const double Seconds = static_cast<double>(Frames.size()) * FrameSeconds;
		TArray<double> Rates;
		for (int32 Client = 0; Client < NumClients; ++Client)
		{
			const UNetConnection* Connection = Session.GetServerConnection(Client);
			const int64 Sent = Connection ? Connection->GetBytesSent() - BytesBefore[Client] : 0;
			Rates.push_back(Seconds > 0.0 ? static_cast<double>(Sent) / Seconds : 0.0);
		}
		int32 Alive = 0;
		for (AVornUnitBase* Unit : Server->GetActorsOfClass<AVornUnitBase>())
			if (Unit->IsAlive()) ++Alive;
		State.counters["MedianBytesPerClientPerSecond"] = Percentile(Rates, 0.5);
		State.counters["MaxBytesPerClientPerSecond"] = Percentile(Rates, 1.0);
		State.counters["MedianFrameMs"] = Percentile(Frames, 0.5);
		State.counters["P99FrameMs"] = Percentile(Frames, 0.99);
		State.counters["MatchSeconds"] = GameState->GetMatchTime();
		State.counters["UnitsAlive"] = Alive;
	}
	BENCHMARK(BM_BotsMatchSpectators)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
