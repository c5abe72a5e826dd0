#pragma once
// sRGB encoding of linear colours: the canvas blends in linear space and stores sRGB bytes, as a
// display shows them.
#include "Engine/Core/CoreTypes.h"

namespace ColorSpace
{
	float SRGBToLinear(uint8 Encoded); // table lookup
	uint8 LinearToSRGB(float Linear);  // clamped to 0..1 first
}
