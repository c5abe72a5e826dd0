#pragma once
// The mixer sounds play through. Headless nothing is heard, but the device still holds what scales every
// sound it plays: the transient primary volume (the player's master volume, applied for this run only;
// saving it is the game's business). Every world that plays sounds has its own device; code without a
// world uses the engine's main device.
class FAudioDevice
{
public:
	// The engine's main device, made on first use and kept for the process.
	static FAudioDevice& GetMainAudioDevice();

	// A factor on every sound of the device; negative and non-finite values count as 0.
	void SetTransientPrimaryVolume(float Volume);
	float GetTransientPrimaryVolume() const { return TransientPrimaryVolume; }

private:
	float TransientPrimaryVolume = 1.f;
};
