// Replication at match scale: 300 replicated moving actors and 10 clients over loopback at 30 Hz, half of
// the actors out of every client's sight (beyond the cull distance).
//   - BM_ServerReplicationFrame: the server's cost of one frame of replication (its world's frame with
//     nothing else in it), reported as time per frame;
//   - counters: bytes per client per second, and open channels per client.
// The first argument is the per-client rate limit in bytes per second (0: the configured one).
#include "Common/VornNetSession.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/SceneComponent.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

class ANetBenchmarkActor : public AActor
{
	VORN_CLASS(ANetBenchmarkActor, AActor)

public:
	ANetBenchmarkActor()
	{
		SetReplicates(true);
		SetReplicateMovement(true);
		NetUpdateFrequency = 30.f;
		SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root")));
	}
	int32 Health = 500;
	uint8 Team = 1;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override
	{
		Super::GetLifetimeReplicatedProps(OutLifetimeProps);
		DOREPLIFETIME(ANetBenchmarkActor, Health);
		DOREPLIFETIME(ANetBenchmarkActor, Team);
	}
};
VORN_IMPLEMENT_CLASS(ANetBenchmarkActor)

namespace
{
	constexpr int32 NumActors = 300;
	constexpr int32 NumClients = 10;
	constexpr float FrameSeconds = 1.f / 30.f;
	// The viewers stand at the origin; the far ring lies beyond the default cull distance of 15,000.
	constexpr double NearRadius = 3000.0;
	constexpr double FarRadius = 40000.0;

	void BM_ServerReplicationFrame(benchmark::State& State)
	{
		FLog::SetStdErrEnabled(false);
		const int32 Rate = static_cast<int32>(State.range(0));
		FVornNetSessionSettings Settings;
		Settings.NumClients = NumClients;
		Settings.StepSeconds = FrameSeconds;
		Settings.AdjustSettings = [Rate](FNetDriverSettings& S) {
			if (Rate > 0) S.MaxClientRate = Rate;
		};
		FVornNetSession Session(Settings);
		if (!Session.IsReady())
		{
			State.SkipWithError("the clients did not join");
			return;
		}
		TArray<ANetBenchmarkActor*> Actors;
		for (int32 i = 0; i < NumActors; ++i)
		{
			const double Radius = i % 2 == 0 ? NearRadius : FarRadius;
			const double Angle = i * 0.1;
			Actors.push_back(Session.SpawnServerActor<ANetBenchmarkActor>(FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), 0)));
		}
		// Every client has what it sees before measuring.
		Session.Tick(1.f);

		UWorld* Server = Session.GetServerWorld();
		UNetDriver* Driver = Session.GetServerDriver();
		const int64 BytesBefore = Driver->GetBytesSent();
		int64 Frames = 0;
		double Time = 0.0;
		for (auto _ : State)
		{
			// Everyone moves a little each frame; health changes now and then.
			Time += FrameSeconds;
			for (int32 i = 0; i < NumActors; ++i)
			{
				ANetBenchmarkActor* Actor = Actors[i];
				const double Radius = i % 2 == 0 ? NearRadius : FarRadius;
				const double Angle = i * 0.1 + Time * 0.2;
				Actor->SetActorLocationAndRotation(FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), 0), FRotator(0, Angle * 57.3, 0));
				if ((Frames + i) % 45 == 0) --Actor->Health;
			}
			const auto Start = std::chrono::steady_clock::now();
			Session.GetNetwork().AdvanceTime(FrameSeconds);
			Server->Tick(FrameSeconds);
			const auto End = std::chrono::steady_clock::now();
			State.SetIterationTime(std::chrono::duration<double>(End - Start).count());
			// The clients take in what was sent, outside the measured time.
			for (int32 c = 0; c < Session.GetNumClients(); ++c)
				if (UWorld* Client = Session.GetClientWorld(c)) Client->Tick(FrameSeconds);
			++Frames;
		}
		const double Seconds = Frames * FrameSeconds;
		const double Bytes = static_cast<double>(Driver->GetBytesSent() - BytesBefore);
		State.counters["BytesPerClientPerSecond"] = Seconds > 0 ? Bytes / NumClients / Seconds : 0.0;
		State.counters["ChannelsPerClient"] = Session.GetServerConnection(0) ? Session.GetServerConnection(0)->GetNumOpenChannels() : 0;
		// Once the traffic settles, every client's copy of every near actor is where the server has it: a
		// cheaper encoding must not change what clients see.
		Session.Tick(1.f);
		int32 Stale = 0;
		for (int32 c = 0; c < Session.GetNumClients(); ++c)
			for (int32 i = 0; i < NumActors; i += 2)
			{
				const ANetBenchmarkActor* Copy = Session.FindClientActor<ANetBenchmarkActor>(c, Actors[i]);
				if (!Copy || Copy->Health != Actors[i]->Health ||
					!(Copy->GetReplicatedMovement().Quantize() == Actors[i]->GetReplicatedMovement().Quantize()))
					++Stale;
			}
		State.counters["StaleCopies"] = Stale;
		FLog::SetStdErrEnabled(true);
	}
	BENCHMARK(BM_ServerReplicationFrame)->Arg(0)->Arg(10 * 1000 * 1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
