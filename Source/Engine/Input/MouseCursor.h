#pragma once
// The shapes of the system mouse cursor. A game can replace a shape with an image of its own for the
// whole viewport (UGameViewportClient::SetHardwareCursor); the controller names the shape to show.
#include "Engine/Core/Enum.h"

VORN_ENUM(EMouseCursor, uint8, None, Default, TextEditBeam, ResizeLeftRight, ResizeUpDown, ResizeSouthEast, ResizeSouthWest, CardinalCross,
	Crosshairs, Hand, GrabHand, GrabHandClosed, SlashedCircle, EyeDropper, Custom)
