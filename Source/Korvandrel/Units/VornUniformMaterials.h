#pragma once
// The colours of a soldier's uniform. With team uniforms a unit wears one of four camouflage variants;
// without, a seeded random look jitters its side's uniform colours and mixes in camouflage, orange goggles
// and leather, so that no two soldiers of a side look the same and every machine draws each one alike.
#include "Korvandrel/VornTypes.h"

struct FVornRandomUniformLook
{
	float Brightness = 1.f;
	FLinearColor Uniform;     // the side's uniform colour, jittered
	FLinearColor Accent;      // the side's accent colour, jittered
	bool bTopCamo = false;
	bool bBottomCamo = false;
	bool bHelmetCamo = false;
	float CamoScale = 5.f;
	bool bOrangeGoggles = false;
	int32 Leather = -1;        // -1 none, 0 "MI_Leather", 1 "MI_Leather_Dark"
	FLinearColor CamoColor;    // "Color" of the camouflage instance
	float CamoDesaturation = 0.35f;
};

namespace VornUnitUtil
{
	// The random look of a unit of Team: the side's colours unjittered unless bRandomLook and a seed.
	FVornRandomUniformLook MakeRandomUniformLook(EVornTeam Team, int32 VisualSeed, bool bRandomLook);
}
