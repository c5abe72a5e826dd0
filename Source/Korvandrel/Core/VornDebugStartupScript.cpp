// The client's start-up script for unattended runs: console commands typed by the local controller at
// given times or tutorial steps, one screenshot and a quit, all from three settings. With the default
// settings it does nothing.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/Screenshot.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

namespace
{
	// The script is read once the match has had time to give the player his units.
	constexpr float ParseDelaySeconds = 2.f;

	// Text that is no number reads as 0; the entry still runs, with a warning that names it.
	float ReadNumber(const FString& Text, const FString& Entry)
	{
		double Value = 0.0;
		if (StringUtil::ParseDouble(Text, Value) && FMath::IsFinite(Value)) return static_cast<float>(Value);
		VORN_LOG(LogVorn, Warning, "Script de console: numero '%s' invalido lido como 0 em '%s'", Text.c_str(), Entry.c_str());
		return 0.f;
	}

	// The prefix up to the first space, and the trimmed command after it; false without a space.
	bool SplitPrefixed(const FString& Entry, FString& OutPrefix, FString& OutCommand)
	{
		const size_t Space = Entry.find_first_of(" \t");
		if (Space == FString::npos) return false;
		OutPrefix = Entry.substr(1, Space - 1);
		OutCommand = StringUtil::Trim(Entry.substr(Space + 1));
		return true;
	}
}

void AVornPlayerController::ParseDebugScript(const FString& Script)
{
	for (const FString& Chunk : StringUtil::Split(Script, '|'))
	{
		const FString Entry = StringUtil::Trim(Chunk);
		if (Entry.empty()) continue;
		FString Prefix, Command;
		if (Entry[0] == '#')
		{
			if (!SplitPrefixed(Entry, Prefix, Command) || Command.empty())
			{
				VORN_LOG(LogVorn, Warning, "Script de console: entrada de passo sem comando ignorada: '%s'", Entry.c_str());
				continue;
			}
			const size_t Plus = Prefix.find('+');
			FVornStepScriptCommand Step;
			Step.Step = static_cast<int32>(ReadNumber(Prefix.substr(0, Plus), Entry));
			Step.Delay = Plus == FString::npos ? 0.f : ReadNumber(Prefix.substr(Plus + 1), Entry);
			Step.Command = Command;
			StepScriptCommands.push_back(Step);
			continue;
		}
		if (Entry[0] == '@' && SplitPrefixed(Entry, Prefix, Command) && !Command.empty())
		{
			TimedScriptCommands.push_back({ReadNumber(Prefix, Entry), Command});
			continue;
		}
		// A time prefix alone runs as a command made of that text, like any other entry.
		TimedScriptCommands.push_back({0.f, Entry});
	}
	std::stable_sort(TimedScriptCommands.begin(), TimedScriptCommands.end(),
		[](const FVornTimedScriptCommand& A, const FVornTimedScriptCommand& B) { return A.Time < B.Time; });
}

int32 AVornPlayerController::GetTutorialStepNumber() const
{
	const AVornTutorialGameMode* Tutorial = Cast<AVornTutorialGameMode>(AVornGameMode::Get(this));
	return Tutorial ? Tutorial->GetCurrentStepIndex() + 1 : 0;
}

void AVornPlayerController::RunDebugScript(float DeltaSeconds)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const float Screenshot = Settings->DebugAutoScreenshotSeconds;
	const float Quit = Settings->DebugAutoQuitSeconds;
	const FString& Script = Settings->DebugStartupConsoleCommand;
	if (Screenshot <= 0.f && Quit <= 0.f && Script.empty()) return;
	ScriptClock += DeltaSeconds;

	if (!bScriptParsed && !Script.empty() && ScriptClock >= ParseDelaySeconds)
	{
		bScriptParsed = true;
		ParseDebugScript(Script);
	}

	while (!TimedScriptCommands.empty() && TimedScriptCommands.front().Time <= ScriptClock)
	{
		const FString Command = TimedScriptCommands.front().Command;
		TimedScriptCommands.erase(TimedScriptCommands.begin());
		VORN_LOG(LogVorn, Log, "Comando de console automatico (%.0f s): %s", ScriptClock, Command.c_str());
		ConsoleCommand(Command, true);
	}

	if (!StepScriptCommands.empty())
	{
		const int32 StepNumber = GetTutorialStepNumber();
		// An armed entry holds back every entry behind it until it has run.
		for (size_t Index = 0; Index < StepScriptCommands.size(); ++Index)
		{
			FVornStepScriptCommand& Entry = StepScriptCommands[Index];
			if (Entry.FireTime < 0.f && Entry.Step != StepNumber) continue;
			if (Entry.FireTime < 0.f) Entry.FireTime = ScriptClock + Entry.Delay;
			if (Entry.FireTime <= ScriptClock)
			{
				const FVornStepScriptCommand Ready = Entry;
				StepScriptCommands.erase(StepScriptCommands.begin() + static_cast<std::ptrdiff_t>(Index));
				VORN_LOG(LogVorn, Log, "Comando de console automatico (passo %d, %.0f s): %s", Ready.Step, ScriptClock, Ready.Command.c_str());
				ConsoleCommand(Ready.Command, true);
			}
			break;
		}
	}

	if (!bAutoScreenshotTaken && Screenshot > 0.f && ScriptClock >= Screenshot)
	{
		bAutoScreenshotTaken = true;
		FScreenshotRequest::RequestScreenshot("VornAutoTest", true, true);
		VORN_LOG(LogVorn, Log, "Captura de tela automatica solicitada");
	}

	if (Quit > 0.f && ScriptClock >= Quit)
	{
		VORN_LOG(LogVorn, Log, "Saida automatica apos %.0f s", ScriptClock);
		ConsoleCommand("quit", true);
	}
}
