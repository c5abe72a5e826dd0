#pragma once
// The area of plain walkable ground: every polygon the build finds walkable starts in it.
#include "Engine/Navigation/NavArea.h"

class UNavArea_Default : public UNavArea
{
	VORN_CLASS(UNavArea_Default, UNavArea)
};
