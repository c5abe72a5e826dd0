#pragma once
// Where the recorded canvas calls' shapes land on the screen: the corners of a tile (turned about its
// pivot, through the canvas transform), of a line's quad and of a box's four sides. The software
// rasteriser and the window's graphics device draw the same shapes from these.
#include "Engine/Core/Math.h"

struct FCanvasDrawCall;
struct FMatrix;

namespace CanvasGeometry
{
	// The tile's corners on screen in order around it, and their texture coordinates.
	void GetTileCorners(const FCanvasDrawCall& Call, FVector2D (&OutCorners)[4], FVector2D (&OutUVs)[4]);
	// The quad a line of that thickness covers on screen, in order around it. A hairline (thickness 1 or
	// less) is one screen pixel wide, centred on the pixel row or column its coordinates name; a thicker
	// one scales with the transform.
	void GetLineCorners(const FVector2D& From, const FVector2D& To, float Thickness, const FMatrix& Transform, FVector2D (&OutCorners)[4]);
	// A box call's four sides as lines (from, to), clockwise from the top.
	void GetBoxSides(const FCanvasDrawCall& Call, FVector2D (&OutEnds)[4][2]);
}
