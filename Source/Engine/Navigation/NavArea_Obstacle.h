#pragma once
// Ground that may be crossed only when nothing else leads to the goal: its cost dwarfs any detour.
#include "Engine/Navigation/NavArea.h"

class UNavArea_Obstacle : public UNavArea
{
	VORN_CLASS(UNavArea_Obstacle, UNavArea)

public:
	UNavArea_Obstacle();
};
