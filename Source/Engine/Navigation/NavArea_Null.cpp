/*
 * Gives the null area a huge cost and an all-zero colour.
 */
#include "Engine/Navigation/NavArea_Null.h"

VORN_IMPLEMENT_CLASS(UNavArea_Null)

UNavArea_Null::UNavArea_Null()
{
	DefaultCost = 1.e30f;
	DrawColor = FColor(0, 0, 0, 0);
}
