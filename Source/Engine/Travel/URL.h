#pragma once
// A travel address: a map to open ("L_Sandbox", "/Game/Maps/L_Sandbox") or a server to join
// ("127.0.0.1:7777", "[::1]:7777", "localhost"), then options ("?listen?BotsWest=5?game=Offensive")
// and a portal ("#West"). Options are "Key" or "Key=Value"; keys compare without letter case.
#include "Engine/Core/CoreTypes.h"

enum ETravelType : uint8
{
	// The URL replaces everything about the previous one.
	TRAVEL_Absolute,
	// Keeps the options of the previous URL that the new one does not set.
	TRAVEL_Partial,
	TRAVEL_Relative,
};

struct FURL
{
	static constexpr int32 DefaultPort = 7777;
	// Longest travel text accepted: URLs come from command lines, menus and servers.
	static constexpr size_t MaxLength = 4096;

	// Empty for a local map.
	FString Host;
	int32 Port = DefaultPort;
	// The map as written (short name or /Game/ path); "" for an address without map.
	FString Map;
	// In the order written, without their '?'.
	TArray<FString> Op;
	FString Portal;

	FURL() = default;

	// False (Out untouched) with a reason for text that is no URL: empty, too long, an address with a bad
	// host or port, control characters.
	static bool Parse(std::string_view Text, FURL& Out, FString& OutError);
	// Parses Text relative to Base: with TRAVEL_Absolute nothing of Base is kept; otherwise Base's options
	// that Text does not set are kept after Text's own.
	static bool Parse(std::string_view Text, const FURL& Base, ETravelType Type, FURL& Out, FString& OutError);

	// A server to join rather than a map to open.
	bool IsAddress() const { return !Host.empty(); }
	bool IsLocalMap() const { return Host.empty() && !Map.empty(); }

	bool HasOption(std::string_view Key) const;
	// The value of "Key=Value" (the first one); Default for a missing key, "" for "Key" without value.
	FString GetOption(std::string_view Key, std::string_view Default = {}) const;
	// Replaces every option of the same key.
	void AddOption(std::string_view Option);
	void RemoveOption(std::string_view Key);

	// "?listen?BotsWest=5" ("" without options).
	FString GetOptionsString() const;
	// "L_Sandbox?listen?BotsWest=5#West", "127.0.0.1:7777?Name=Ana".
	FString ToString() const;
	// The address part: "127.0.0.1:7777", "[::1]:7777".
	FString GetHostPortString() const;

	// The key of an option ("BotsWest" of "BotsWest=5").
	static FString GetOptionKey(std::string_view Option);
};
