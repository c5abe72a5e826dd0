// The game executable: one binary for the game client, the listen server and the dedicated server
// ("-VornServer"). The first plain token of the command line is the map or address to open:
//   korvandrel L_Sandbox?BotsWest=5 -VornServer -benchmark -fps=30 -ExitAfter=60
#include "Engine/Core/Log.h"
#include "Engine/Launch/EngineLoop.h"

#include <exception>

int main(int argc, char** argv)
{
	try
	{
		FEngineLoop EngineLoop;
		if (EngineLoop.PreInit(argc, argv) != 0) return 1;
		EngineLoop.RunFromCommandLine();
		EngineLoop.Exit();
		return 0;
	}
	catch (const std::exception& Error)
	{
		VORN_LOG(LogEngine, Error, "Unhandled error: %s", Error.what());
	}
	catch (...)
	{
		VORN_LOG(LogEngine, Error, "Unhandled error");
	}
	return 1;
}
