/*
 * Provides the shared main device and filters its volume, with no upper limit.
 */
#include "Engine/Audio/AudioDevice.h"

#include <cmath>

FAudioDevice& FAudioDevice::GetMainAudioDevice()
{
	static FAudioDevice Main;
	return Main;
}

void FAudioDevice::SetTransientPrimaryVolume(float Volume)
{
	TransientPrimaryVolume = std::isfinite(Volume) && Volume > 0.f ? Volume : 0.f;
}
