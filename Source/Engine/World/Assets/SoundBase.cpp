/*
 * Implements the sound asset class and lists its length and looping flag.
 */
#include "Engine/World/Assets/SoundBase.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(USoundBase)

VORN_BEGIN_PROPERTIES(USoundBase)
	VORN_PROPERTY(Duration);
	VORN_PROPERTY(bLooping);
VORN_END_PROPERTIES()
