#pragma once
// The game module: its start-up decides between a dedicated server and a game client, and keeps one
// game client per computer.
#include "Engine/Core/ModuleManager.h"

class FKorvandrelModule : public FDefaultGameModuleImpl
{
public:
	~FKorvandrelModule() override;
	void StartupModule() override;

	// Name of the marker that the first game client of the computer holds for its whole life.
	static constexpr const char* SingleInstanceMarkerName = "Korvandrel.Jogo.InstanciaUnica";
	// Caption of the message box a second copy shows.
	static constexpr const char* ProductTitle = "Korvandrel";
};

namespace VornCsv
{
	// The HUD records its drawing time (milliseconds) under this CSV profiler category.
	int32 GetHudCategory();
}
