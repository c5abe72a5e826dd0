/*
 * Prices this ground at a million times the base area's cost.
 */
#include "Engine/Navigation/NavArea_Obstacle.h"

VORN_IMPLEMENT_CLASS(UNavArea_Obstacle)

UNavArea_Obstacle::UNavArea_Obstacle()
{
	DefaultCost = 1000000.f;
	DrawColor = FColor(127, 51, 0, 255);
}
