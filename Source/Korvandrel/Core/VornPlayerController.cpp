// Construction, getters, the gate of debug commands and the guarded server console.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Console.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Net/NetConnection.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornRoomAccess.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <optional>

// Decides who may use debug commands and the server console, and holds the controller's basic
// getters. Two gates share the local-or-editor test: the debug gate also accepts the process-wide
// cheat switch or this controller's own flag, while the console gate accepts server operators
// instead. A console line passes the console gate first, then either sets that flag or runs in the
// controller's world. Refusals from both gates draw on one log budget per controller.
VORN_IMPLEMENT_CLASS(AVornPlayerController)

namespace
{
	constexpr int32 MaxLoggedDebugRefusals = 3;
	// A console line longer than this is no command a person typed.
	constexpr size_t MaxServerExecLength = 512;

	// Empty means the command line has not been read yet, which is different from a stored false.
	std::optional<bool> CheatSwitch;
	bool bCheatsLogged = false;

	FString GetPlayerLabel(const AVornPlayerController* Controller)
	{
		const AVornPlayerState* Player = Controller->GetVornPlayerState();
		return Player ? Player->GetPlayerName() : Controller->GetName();
	}

	// In a play-in-editor world every controller passes, local or not.
	bool IsLocalOrEditor(const AVornPlayerController* Controller)
	{
		const UWorld* World = Controller->GetWorld();
		return Controller->IsLocalController() || (World && World->WorldType == EWorldType::PIE);
	}

	// The first three refusals of each controller are logged.
	void LogRefusal(AVornPlayerController* Controller, const FString& CommandName, const char* Who)
	{
		if (Controller->DebugRefusalCount >= MaxLoggedDebugRefusals) return;
		++Controller->DebugRefusalCount;
		// The count has already been raised, so the third refusal itself carries the notice that
		// later ones go unlogged.
		const char* Tail = Controller->DebugRefusalCount >= MaxLoggedDebugRefusals ? "; proximas recusas sem log" : "";
		VORN_LOG(LogVorn, Warning, "Depuracao: %s recusado para %s (%s)%s", CommandName.c_str(), GetPlayerLabel(Controller).c_str(), Who, Tail);
	}
}

bool FVornCallWindow::Admit(float Now, int32 MaxCalls, float WindowSeconds)
{
	// The second test restarts the window when the clock runs backwards; otherwise an old, larger
	// WindowStart would keep it from expiring until time caught up.
	if (Now - WindowStart >= WindowSeconds || Now < WindowStart)
	{
		WindowStart = Now;
		Count = 0;
	}
	// Count stops at MaxCalls + 1, so a flood cannot overflow it. With MaxCalls 3, calls one to
	// three give 1, 2, 3 and pass; the fourth gives 4 and is refused, and later ones stay at 4
	// until a new window begins.
	if (Count <= MaxCalls) ++Count;
	return Count <= MaxCalls;
}

AVornPlayerController::AVornPlayerController()
{
	KeyBindings = GetDefaultKeyBindings();
	bShowMouseCursor = true;
	bEnableClickEvents = false;
	bEnableMouseOverEvents = false;
}

void AVornPlayerController::BeginPlay()
{
	Super::BeginPlay();
	SetMatchInputMode();
	ApplyAudioAtStart();
	LogCheatsAtStartup(GetWorld());
}

void AVornPlayerController::OnPossess(APawn* InPawn)
{
	Super::OnPossess(InPawn);
	bNewPawn = true;
}

float AVornPlayerController::GetWorldSeconds() const
{
	const UWorld* World = GetWorld();
	return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
}

float AVornPlayerController::GetRealSeconds() const
{
	const UWorld* World = GetWorld();
	return World ? static_cast<float>(World->GetRealTimeSeconds()) : 0.f;
}

AVornPlayerState* AVornPlayerController::GetVornPlayerState() const
{
	// Null both without a player state and with one of another class; the getters below turn that
	// into no commander or team None.
	return Cast<AVornPlayerState>(PlayerState.Get());
}

AVornUnitBase* AVornPlayerController::GetCommander() const
{
	const AVornPlayerState* Player = GetVornPlayerState();
	return Player ? Player->GetCommander() : nullptr;
}

EVornTeam AVornPlayerController::GetTeam() const
{
	const AVornPlayerState* Player = GetVornPlayerState();
	return Player ? Player->GetTeam() : EVornTeam::None;
}

// ---------------------------------------------------------------------------------------------------
// Debug and cheat gate
// ---------------------------------------------------------------------------------------------------

bool AVornPlayerController::HasCheatSwitch()
{
	if (!CheatSwitch) CheatSwitch = FParse::Param(FCommandLine::Get(), "VornCheats");
	return *CheatSwitch;
}

void AVornPlayerController::RereadCheatSwitch()
{
	CheatSwitch.reset();
	bCheatsLogged = false;
}

void AVornPlayerController::LogCheatsAtStartup(const UWorld* World)
{
	if (bCheatsLogged || !World || !HasCheatSwitch()) return;
	if (!World->IsNetMode(NM_DedicatedServer) && !World->IsNetMode(NM_ListenServer)) return;
	// Set only after every test has passed, so an earlier call from a world that is not a network
	// server does not use up the single warning.
	bCheatsLogged = true;
	VORN_LOG(LogVorn, Warning, "Depuracao: servidor em rede com -VornCheats: todo cliente pode usar os comandos de depuracao do jogo (o console bruto fica so com o host e os operadores)");
}

bool AVornPlayerController::IsServerOperator() const
{
	const AVornPlayerState* Player = GetVornPlayerState();
	if (!Player || !Player->GetUniqueId().IsValid()) return false;
	const TArray<FString>& Operators = UVornGameSettings::Get()->DebugOperatorIds;
	if (std::find(Operators.begin(), Operators.end(), Player->GetUniqueId().ToString()) == Operators.end()) return false;
	// The id is only what the client said it is: a remote operator also proves himself with the server's
	// operator key, which he joined with. Without a key set on the server there are no remote operators.
	const UNetConnection* Connection = GetNetConnection();
	// A host's own player may have no connection and gets false here; the gates let him through by
	// the local test before asking this.
	if (!Connection) return false;
	return VornOnline::IsOperatorKeyValid(Connection->GetRequestOptions());
}

bool AVornPlayerController::IsDebugCommandAllowed(AVornPlayerController* Controller, const FString& CommandName)
{
	if (!IsValid(Controller)) return false;
	// Operator status is not asked here: a remote operator on a server without the switch first
	// needs EnableCheats to set his flag.
	if (IsLocalOrEditor(Controller) || HasCheatSwitch() || Controller->bCheatsEnabled) return true;
	LogRefusal(Controller, CommandName, "so no jogo local, no host ou em servidor com -VornCheats");
	return false;
}

bool AVornPlayerController::IsConsoleAllowed(AVornPlayerController* Controller, const FString& CommandName)
{
	if (!IsValid(Controller)) return false;
	// The cheat switch and bCheatsEnabled are left out on purpose: neither opens the raw console.
	if (IsLocalOrEditor(Controller) || Controller->IsServerOperator()) return true;
	LogRefusal(Controller, CommandName, "so no jogo local, no host ou para operadores do servidor");
	return false;
}

void AVornPlayerController::EnableCheats()
{
	if (!IsConsoleAllowed(this, "EnableCheats")) return;
	bCheatsEnabled = true;
	VORN_LOG(LogVorn, Log, "Depuracao: comandos de depuracao liberados para %s", GetPlayerLabel(this).c_str());
}

void AVornPlayerController::ServerExec_Implementation(const FString& Command)
{
	if (!IsConsoleAllowed(this, "ServerExec")) return;
	if (Command.size() > MaxServerExecLength) return;
	// Caught here because the flag belongs to this controller. The whole trimmed line must match,
	// in any case; with an argument added it goes to the console instead.
	if (StringUtil::EqualsIgnoreCase(StringUtil::Trim(Command), "EnableCheats"))
	{
		EnableCheats();
		return;
	}
	// Logged before it runs, so the record exists whatever the command does.
	VORN_LOG(LogVorn, Log, "Console do servidor: %s executa '%s'", GetPlayerLabel(this).c_str(), Command.c_str());
	FConsoleManager::Get().Execute(Command, GetWorld());
}

void AVornPlayerController::VornDebugDeathAnim(const FString& AnimName)
{
	// The call names no unit: the forced animation is shared by the unit class, not tied to this
	// player's commander.
	AVornUnitBase::SetForcedDeathAnimation(AnimName);
	VORN_LOG(LogVorn, Log, "Morte forcada: '%s'", AnimName.c_str());
}
