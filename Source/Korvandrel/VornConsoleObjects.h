#pragma once
// The module's developer controls: every `vorn.` console variable and command, registered by static
// initialisers before any world exists. Each one belongs to the subsystem that reads it or runs it;
// those subsystems read the variables below and plug their command bodies in with SetCommandBody.
#include "Engine/Core/Console.h"

#include <functional>

enum class EVornVisualMode : uint8;

extern TAutoConsoleVariable<float> CVarVornBotStatus;
extern TAutoConsoleVariable<int32> CVarVornFrameCap;
extern TAutoConsoleVariable<int32> CVarVornBlastMarks;
extern TAutoConsoleVariable<int32> CVarVornBlastMarksFlat;
extern TAutoConsoleVariable<int32> CVarVornBlastMarksFreeze;
extern TAutoConsoleVariable<int32> CVarVornBlastMarksLock;
extern TAutoConsoleVariable<int32> CVarVornBlastMarksPool;
extern TAutoConsoleVariable<int32> CVarVornTravaStats;
extern TAutoConsoleVariable<int32> CVarVornOutlineHover;
extern TAutoConsoleVariable<int32> CVarVornOutlineInk;
extern TAutoConsoleVariable<int32> CVarVornOutlineTeam;
extern TAutoConsoleVariable<int32> CVarVornOutlineTeamParts;
extern TAutoConsoleVariable<FString> CVarVornOutlineViewTeam;
extern TAutoConsoleVariable<int32> CVarVornHudBatch;
extern TAutoConsoleVariable<FString> CVarVornHudSkip;
extern TAutoConsoleVariable<int32> CVarVornEspacoStats;
extern TAutoConsoleVariable<int32> CVarVornGiroStats;

namespace VornConsoleVars
{
	// A -1/0/1 override variable: below 0 follows the setting, 0 is off, above 0 is on.
	bool ResolveSwitch(const TAutoConsoleVariable<int32>& Variable, bool bSetting);

	// Scorch-mark pool size: vorn.BlastMarks.Pool below 0 follows the setting's pool size; either way
	// the size used is kept within 0..MaxBlastMarkPoolSize.
	constexpr int32 MaxBlastMarkPoolSize = 256;
	int32 ResolveBlastMarkPoolSize(int32 VariableValue, int32 SettingPoolSize);

	// The same rules read against UVornGameSettings.
	bool AreBlastMarksEnabled();
	bool AreBlastMarksFlat();
	int32 GetBlastMarkPoolSize();
	bool IsHoverOutlineEnabled();
	bool IsInkOutlineEnabled();
	bool IsTeamOutlineEnabled();

	// Listeners asked to reapply the scorch-mark settings at once; called whenever vorn.BlastMarks,
	// vorn.BlastMarks.Flat, vorn.BlastMarks.Freeze or vorn.BlastMarks.Pool changes. The scorch-mark owner
	// of each running world subscribes and unsubscribes with the handle.
	using FBlastMarkSettingsListener = std::function<void()>;
	int32 AddBlastMarkSettingsListener(FBlastMarkSettingsListener Listener);
	void RemoveBlastMarkSettingsListener(int32 Handle);
	void ReapplyBlastMarkSettings();
}

namespace VornConsoleCommands
{
	// The body of a `vorn.` command, given by the subsystem that runs it. Until one is given the command
	// logs its usage when its arguments are missing or malformed, else that its subsystem is not running.
	void SetCommandBody(std::string_view CommandName, IConsoleCommand::FHandler Body);
	void ClearCommandBody(std::string_view CommandName);

	// The look-comparison mode that vorn.VisualMode shows and sets; starts from the setting VisualMode.
	EVornVisualMode GetVisualMode();
	void SetVisualMode(EVornVisualMode Mode);
	// One character A to E (either case) or 0 to 4, blanks around it ignored; false for anything else.
	bool ParseVisualMode(std::string_view Text, EVornVisualMode& OutMode);
}
