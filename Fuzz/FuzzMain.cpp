// One libFuzzer program per target: VORN_FUZZ_TARGET names the function of FuzzTargets.h it drives.
// "-vorn_write_seeds=FOLDER" on the packet program records a session's traffic as seeds and exits.
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
	VornFuzz::InitProcess();
	constexpr const char* SeedSwitch = "-vorn_write_seeds=";
	for (int Index = 1; Index < *Argc; ++Index)
	{
		const char* Arg = (*Argv)[Index];
		if (std::strncmp(Arg, SeedSwitch, std::strlen(SeedSwitch)) != 0) continue;
		const bool bWritten = VornFuzz::WritePacketSeeds(Arg + std::strlen(SeedSwitch));
		std::fprintf(stderr, bWritten ? "seeds written\n" : "seeds could not be written\n");
		std::_Exit(bWritten ? 0 : 1);
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	return VornFuzz::VORN_FUZZ_TARGET(Data, Size);
}
