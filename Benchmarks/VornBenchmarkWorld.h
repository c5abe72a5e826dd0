#pragma once
// What the game's benchmarks share: opening a map as a dedicated server does, closing it, placing units
// facing the other side, quiet logging, a fog-of-war switch and the bots-only match settings for one run,
// timed frames and percentiles of frame times.
#include "Engine/Assets/MapLoader.h"
#include "Engine/Core/Log.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace VornBenchmark
{
	// The settings of a run without human players for one benchmark: the clock starts at once, with no
	// preparation; put back after it.
	class FScopedBotsMatch
	{
	public:
		FScopedBotsMatch()
		{
			UVornGameSettings* Settings = GetMutableDefault<UVornGameSettings>();
			SavedMinPlayers = Settings->MinPlayersToStart;
			SavedPreparation = Settings->PreparationSeconds;
			Settings->MinPlayersToStart = 0;
			Settings->PreparationSeconds = 0.f;
		}
		~FScopedBotsMatch()
		{
			UVornGameSettings* Settings = GetMutableDefault<UVornGameSettings>();
			Settings->MinPlayersToStart = SavedMinPlayers;
			Settings->PreparationSeconds = SavedPreparation;
		}

	private:
		int32 SavedMinPlayers = 1;
		float SavedPreparation = 90.f;
	};

	// The match game mode with the travel options given, started, and the world begun play.
	inline void BeginMatchPlay(UWorld* World, const FString& Options)
	{
		FString Error;
		AGameModeBase* GameMode = AGameModeBase::SpawnGameMode(World, AVornGameMode::StaticClass(), Options, Error);
		if (GameMode) GameMode->StartPlay();
		World->BeginPlay();
	}

	// A dedicated-server world with the map's contents, not yet begun play (a benchmark can place more
	// before BeginMatchPlay); null when the map does not load.
	inline UWorld* LoadServerMap(const char* MapName)
	{
		UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName(MapName), NM_DedicatedServer);
		if (!World) return nullptr;
		World->SetMapName(MapName);
		if (!FMapLoader::LoadMap(World, MapName))
		{
			World->DestroyWorld();
			return nullptr;
		}
		return World;
	}

	// The map's world with the match game mode (with the travel options given, as "?BotsWest=5"), begun
	// play (which builds the navigation mesh), the way the game engine opens a map.
	inline UWorld* OpenServerWorld(const char* MapName, const FString& Options = FString())
	{
		UWorld* World = LoadServerMap(MapName);
		if (World) BeginMatchPlay(World, Options);
		return World;
	}

	// OpenServerWorld, or null with the benchmark skipped and the map named in its error.
	inline UWorld* OpenServerWorldOrSkip(benchmark::State& State, const char* MapName, const FString& Options = FString())
	{
		UWorld* World = OpenServerWorld(MapName, Options);
		if (!World) State.SkipWithError((FString(MapName) + " could not be opened").c_str());
		return World;
	}

	// A world without a map, with the match game mode begun play: for benchmarks that place what they
	// measure themselves.
	inline UWorld* OpenEmptyMatchWorld(const char* WorldName, ENetMode NetMode)
	{
		UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName(WorldName), NetMode);
		BeginMatchPlay(World, FString());
		return World;
	}

	// Which way along X a side stands: -1 for West, 1 for East.
	inline double TeamSide(EVornTeam Team) { return Team == EVornTeam::West ? -1.0 : 1.0; }

	// A unit of Class for Team at Location and Level, facing the other side (West looks along +X).
	inline AVornUnitBase* SpawnFacingFoe(UWorld* World, UClass* Class, EVornTeam Team, const FVector& Location, int32 Level)
	{
		const double Yaw = Team == EVornTeam::West ? 0.0 : 180.0;
		return AVornGameMode::SpawnUnit(World, Class, FTransform(FRotator(0.0, Yaw, 0.0), Location), Team, nullptr, Level);
	}

	inline int32 CountAlive(const TArray<TWeakObjectPtr<AVornUnitBase>>& Units)
	{
		int32 Alive = 0;
		for (const TWeakObjectPtr<AVornUnitBase>& Unit : Units)
			if (const AVornUnitBase* U = Unit.Get(); U && U->IsAlive()) ++Alive;
		return Alive;
	}

	// A unit class a benchmark runs one at a time, named for its label.
	struct FClassCase
	{
		const char* Name;
		UClass* (*Class)();
	};

	// A match player controller with its player state, on Team.
	inline AVornPlayerController* SpawnPlayerOfTeam(UWorld* World, EVornTeam Team)
	{
		AVornPlayerController* Controller = World->SpawnActor<AVornPlayerController>();
		Controller->InitPlayerState();
		Controller->GetVornPlayerState()->SetTeam(Team);
		return Controller;
	}

	inline void CloseWorld(UWorld* World)
	{
		if (World) World->DestroyWorld();
		FUObjectArray::CollectGarbage();
	}

	// Sets the fog of war for one benchmark and puts the configured value back after it.
	class FScopedFogOfWar
	{
	public:
		explicit FScopedFogOfWar(bool bEnabled) : Saved(UVornGameSettings::Get()->bFogOfWarEnabled)
		{
			GetMutableDefault<UVornGameSettings>()->bFogOfWarEnabled = bEnabled;
		}
		~FScopedFogOfWar() { GetMutableDefault<UVornGameSettings>()->bFogOfWarEnabled = Saved; }

	private:
		bool Saved;
	};

	// Quiet logging for a benchmark: lines still go through the log, but not to the terminal.
	class FScopedQuietLog
	{
	public:
		FScopedQuietLog() { FLog::SetStdErrEnabled(false); }
		~FScopedQuietLog() { FLog::SetStdErrEnabled(true); }
	};

	// One server frame of FrameSeconds, timed on the wall clock for the benchmark and kept in milliseconds.
	inline void TimedFrame(benchmark::State& State, UWorld* World, float FrameSeconds, TArray<double>& OutFrameMilliseconds)
	{
		const auto Start = std::chrono::steady_clock::now();
		World->Tick(FrameSeconds);
		const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		State.SetIterationTime(Seconds);
		OutFrameMilliseconds.push_back(Seconds * 1000.0);
	}

	inline double Percentile(TArray<double> Values, double Fraction)
	{
		if (Values.empty()) return 0.0;
		const size_t Index = std::min(Values.size() - 1, static_cast<size_t>(Fraction * static_cast<double>(Values.size())));
		std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(Index), Values.end());
		return Values[Index];
	}
}
