/*
 * The class macro and a defaulted constructor; cost and colour are header initialisers.
 */
#include "Engine/Navigation/NavArea.h"

VORN_IMPLEMENT_CLASS(UNavArea)

UNavArea::UNavArea() = default;
