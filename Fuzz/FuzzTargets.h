#pragma once
// The coverage-guided fuzz targets. Each takes one input of any bytes and must return without crashing,
// hanging or tripping a sanitizer. libFuzzer drives one target per program (FuzzMain.cpp); the test
// suite replays every committed seed and every kept crash input through the same functions.
//
// Inputs live beside this file: Corpus/<Target>/ holds the seeds a run starts from, Regressions/<Target>/
// the inputs that once found a fault.
#include <cstddef>
#include <cstdint>
#include <string>

namespace VornFuzz
{
	using FRunFunction = int (*)(const uint8_t* Data, size_t Size);

	struct FTarget
	{
		const char* Name;
		FRunFunction Run;
	};

	// Quiets the process once: thousands of refusals a second would otherwise be printed.
	void InitProcess();

	// Packets of any shape fed to both ends of a server and client session (see PacketFuzz.cpp for the
	// input's layout).
	int Packets(const uint8_t* Data, size_t Size);
	// A map file's text loaded into a server world, which then plays a few frames.
	int Map(const uint8_t* Data, size_t Size);
	// An ini file's text read as configuration and as the game's tuning table.
	int Ini(const uint8_t* Data, size_t Size);
	// A command line: its switches and values, the travel URL it names and its ini overrides.
	int CommandLine(const uint8_t* Data, size_t Size);

	inline constexpr FTarget Targets[] = {
		{"Packets", &Packets},
		{"Map", &Map},
		{"Ini", &Ini},
		{"CommandLine", &CommandLine},
	};

	// Writes the packet seeds (real traffic of a session, recorded) into Folder; false when it cannot.
	bool WritePacketSeeds(const std::string& Folder);
}
