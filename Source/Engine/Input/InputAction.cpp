/*
 * Holds only the class macro for UInputAction, which declares no methods.
 */
#include "Engine/Input/InputAction.h"

VORN_IMPLEMENT_CLASS(UInputAction)
