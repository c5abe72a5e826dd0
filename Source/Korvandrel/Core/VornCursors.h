#pragma once
// The ten mouse cursors of a match: each kind is one custom image installed into a system cursor slot of
// the viewport, with a system cursor to fall back on while its image is missing.
#include "Engine/Input/MouseCursor.h"
#include "Korvandrel/VornTypes.h"

class UWorld;

enum class EVornCursorKind : uint8
{
	Normal,
	Ally,
	Enemy,
	Neutral,
	AttackMove,
	Target,
	Invalid,
	Dig,
	Interact,
	CameraDrag,
};

namespace VornCursors
{
	constexpr int32 NumKinds = 10;

	// The image's file name (empty above 9).
	FString GetCursorName(EVornCursorKind Kind);
	// The custom image of the kind is installed (false above 9).
	bool IsCursorLoaded(EVornCursorKind Kind);
	// The slot of the custom image when it is installed, else the system fallback; Default above 9.
	EMouseCursor GetMouseCursorShape(EVornCursorKind Kind);
	// The kind's hot spot from the settings, each coordinate clamped to [0, 1].
	FVector2D GetHotSpot(EVornCursorKind Kind);
	// Installs the images once per viewport client (and again on another one).
	void LoadCustomCursors(UWorld* World);
	// Tests: the next load installs again.
	void ResetLoadedCursors();
}
