#include "Korvandrel/Korvandrel.h"

#include "Korvandrel/KorvandrelModule.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/CoreGlobals.h"
#include "Engine/Core/CsvProfiler.h"
#include "Engine/Core/Paths.h"
#include "Engine/Platform/SingleInstance.h"

DEFINE_LOG_CATEGORY(LogVorn, Log, All)

IMPLEMENT_PRIMARY_GAME_MODULE(FKorvandrelModule, Korvandrel, "Korvandrel")

static FCsvCategoryRegistrant GVornHudCsvCategory("VornHud", true);

int32 VornCsv::GetHudCategory()
{
	return GVornHudCsvCategory.Index;
}

// The first game client keeps the marker until the process ends, so the name lives exactly as long as
// that copy does.
static FSingleInstanceMarker GVornSingleInstanceMarker;

FKorvandrelModule::~FKorvandrelModule() = default;

void FKorvandrelModule::StartupModule()
{
	const FString& CommandLine = FCommandLine::Get();

	if (GIsClient && FParse::Param(CommandLine, "VornServer"))
	{
		GIsClient = false;
		GIsServer = true;
		VORN_LOG(LogVorn, Log, "Modo servidor (-VornServer): sem janela nem jogador local");
	}

	// Servers, tools, runs without rendering and explicit opt-outs may run beside a game client.
	if (!GIsClient || IsRunningCommandlet() || FParse::Param(CommandLine, "nullrhi") ||
		FParse::Param(CommandLine, "VornAllowMultiple"))
	{
		return;
	}

	const FSingleInstanceMarker::EResult Result = GVornSingleInstanceMarker.Acquire(SingleInstanceMarkerName);
	if (Result != FSingleInstanceMarker::EResult::Second)
	{
		// First copy: it runs on holding the marker. Failed: never stop the game over a missing marker.
		return;
	}

	const uint32 FirstProcessId = GVornSingleInstanceMarker.GetStoredProcessId();
	const FString Window = FirstProcessId != 0 ? FPlatformWindows::FindTopLevelWindow(FirstProcessId) : FString();
	VORN_LOG(LogVorn, Warning, "Ja existe outra copia do jogo aberta (processo %u, janela %s): esta fecha", FirstProcessId,
		Window.empty() ? "ainda sem janela" : "trazida para a frente");

	if (!Window.empty())
	{
		FPlatformWindows::BringToFront(Window);
	}
	else
	{
		FPlatformWindows::ShowMessageBox(ProductTitle,
			"O jogo ja esta aberto (ou abrindo) neste computador. So pode haver uma copia rodando por vez.");
	}

	FPlatformMisc::RequestExit(true, "VornSingleInstance");
}
