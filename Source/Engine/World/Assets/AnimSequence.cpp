#include "Engine/World/Assets/AnimSequence.h"

VORN_IMPLEMENT_CLASS(UAnimSequence)
