#include "Engine/World/Assets/SoundBase.h"

VORN_IMPLEMENT_CLASS(USoundBase)
