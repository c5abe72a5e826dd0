#include "Engine/World/Assets/FXSystemAsset.h"

VORN_IMPLEMENT_CLASS(UFXSystemAsset)
