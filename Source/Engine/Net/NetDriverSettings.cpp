/*
 * Builds the network settings in two passes: every value is read from the engine configuration
 * first, then forced into its permitted range. Two of the limits depend on other settings, so the
 * order of the second pass matters.
 */
#include "Engine/Net/NetDriverSettings.h"

#include "Engine/Core/Config.h"

#include <algorithm>

FNetDriverSettings FNetDriverSettings::Load()
{
	FNetDriverSettings Settings;
	const FConfigFile& Engine = FConfigCache::Get("Engine");
	FConfigSectionReader URL(Engine, URLSection);
	URL.Read("Port", Settings.Port);
	FConfigSectionReader Reader(Engine, SectionName);
	Reader.Read("MaxPlayers", Settings.MaxPlayers);
	Reader.Read("ExtraConnectionSlots", Settings.ExtraConnectionSlots);
	Reader.Read("ConnectionTimeout", Settings.ConnectionTimeout);
	Reader.Read("LoginTimeout", Settings.LoginTimeout);
	Reader.Read("RelevantTimeout", Settings.RelevantTimeout);
	Reader.Read("MaxClientRate", Settings.MaxClientRate);
	Reader.Read("MaxPacketSize", Settings.MaxPacketSize);
	Reader.Read("MaxWaitingData", Settings.MaxWaitingData);
	Reader.Read("MaxFaultsPerConnection", Settings.MaxFaultsPerConnection);
	Reader.Read("TimeSyncInterval", Settings.TimeSyncInterval);
	Settings.Port = std::clamp(Settings.Port, 1, 65535);
	Settings.MaxPlayers = std::clamp(Settings.MaxPlayers, 1, 64);
	Settings.ExtraConnectionSlots = std::clamp(Settings.ExtraConnectionSlots, 0, 64);
	Settings.ConnectionTimeout = std::max(Settings.ConnectionTimeout, 0.5f);
	// ConnectionTimeout is already at least 0.5 here, so the upper bound cannot fall below the
	// lower one, which std::clamp requires. With ConnectionTimeout 5, a LoginTimeout of 10 becomes
	// 5.
	Settings.LoginTimeout = std::clamp(Settings.LoginTimeout, 0.5f, Settings.ConnectionTimeout);
	Settings.RelevantTimeout = std::max(Settings.RelevantTimeout, 0.f);
	Settings.MaxClientRate = std::max(Settings.MaxClientRate, 1000);
	Settings.MaxPacketSize = std::clamp(Settings.MaxPacketSize, 4096, 32 * 1024 * 1024);
	// The queue bound never drops below one full packet: a MaxPacketSize of 8 MiB raises 4 MiB to
	// 8 MiB.
	Settings.MaxWaitingData = std::clamp(Settings.MaxWaitingData, Settings.MaxPacketSize, 64 * 1024 * 1024);
	Settings.MaxFaultsPerConnection = std::max(Settings.MaxFaultsPerConnection, 1);
	Settings.TimeSyncInterval = std::clamp(Settings.TimeSyncInterval, 0.05f, 60.f);
	return Settings;
}
