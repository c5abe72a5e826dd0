/*
 * Implements the animation asset class and lists its length as a property.
 */
#include "Engine/World/Assets/AnimSequence.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UAnimSequence)

VORN_BEGIN_PROPERTIES(UAnimSequence)
	VORN_PROPERTY(SequenceLength);
VORN_END_PROPERTIES()
