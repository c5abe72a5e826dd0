/*
 * Adds nothing to the base area, so this ground costs 1.
 */
#include "Engine/Navigation/NavArea_Default.h"

VORN_IMPLEMENT_CLASS(UNavArea_Default)
