/*
 * Holds only the class macro; PostLoad's empty default is inline.
 */
#include "Engine/Assets/DataAsset.h"

VORN_IMPLEMENT_CLASS(UDataAsset)
