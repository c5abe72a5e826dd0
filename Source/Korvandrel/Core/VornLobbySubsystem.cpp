/*
 * Carries room choices over to the match and looks after the master volume, two jobs that share no
 * state. Seats are stored as a batch, then looked up by token, while a second list records which
 * tokens were already admitted. The local choice is kept apart from the seats and can be taken
 * once. The volume is read from the settings at start-up, and each change is saved before it is
 * applied to a device.
 */
#include "Korvandrel/Core/VornLobbySubsystem.h"

#include "Engine/Audio/AudioDevice.h"
#include "Engine/Core/Config.h"
#include "Engine/Core/CoreGlobals.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornRoomAccess.h"

#include <algorithm>
#include <cmath>
#include <string>

VORN_IMPLEMENT_CLASS(UVornLobbySubsystem)

namespace
{
	const char* const SettingsFile = "GameUserSettings";
	const char* const AudioSection = "/Script/Korvandrel.VornAudioOptions";

	float ClampVolume(float Volume)
	{
		// std::clamp would hand NaN back unchanged, so any value that is not finite becomes full
		// volume.
		return std::isfinite(Volume) ? std::clamp(Volume, 0.f, 1.f) : 1.f;
	}

	// The saved master volume, 1 when absent or unreadable.
	float ReadSavedMasterVolume()
	{
		FString Text;
		if (!FConfigCache::Get(SettingsFile).GetString(AudioSection, "MasterVolume", Text)) return 1.f;
		try
		{
			// std::stof accepts texts such as "nan" and "inf" without throwing, which is why its
			// result still goes through the clamp.
			return ClampVolume(std::stof(Text));
		}
		catch (const std::exception&)
		{
			return 1.f;
		}
	}
}

UVornLobbySubsystem* UVornLobbySubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	const UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	return Instance ? Instance->GetSubsystem<UVornLobbySubsystem>() : nullptr;
}

void UVornLobbySubsystem::SetHandOffChoices(const TArray<std::pair<FString, FVornLobbyHandOff>>& Seats)
{
	HandOffChoices = Seats;
	// Admissions belong to the seats they were made for, so both lists are replaced together.
	AdmittedResumeTokens.clear();
}

const FVornLobbyHandOff* UVornLobbySubsystem::FindHandOff(std::string_view Token) const
{
	// Every entry is compared, so the time does not tell which seat matched.
	const FVornLobbyHandOff* Found = nullptr;
	for (const auto& [Key, Seat] : HandOffChoices)
		if (VornOnline::ConstantTimeEqualsIgnoreCase(Key, Token) && !Found) Found = &Seat;
	// The pointer leads into HandOffChoices, so the next SetHandOffChoices invalidates it; copy
	// the seat to keep it longer. If keys repeat, the first seat wins.
	return Found;
}

bool UVornLobbySubsystem::IsTokenAdmitted(std::string_view Token) const
{
	bool bFound = false;
	for (const FString& Admitted : AdmittedResumeTokens)
		bFound |= VornOnline::ConstantTimeEqualsIgnoreCase(Admitted, Token);
	return bFound;
}

void UVornLobbySubsystem::AddAdmittedToken(const FString& Token)
{
	// An empty token is never recorded, and one differing only in letter case counts as a repeat.
	if (!Token.empty() && !IsTokenAdmitted(Token)) AdmittedResumeTokens.push_back(Token);
}

void UVornLobbySubsystem::SetLocalLobbyChoice(EVornTeam Team, FName Commander, int32 InExpectedPlayers)
{
	bHasLocalChoice = true;
	LocalTeam = Team;
	LocalCommander = Commander;
	ExpectedPlayers = InExpectedPlayers;
}

bool UVornLobbySubsystem::ConsumeResumeChoice(EVornTeam& OutTeam, FName& OutCommander)
{
	if (!bHasLocalChoice) return false;
	// A second call returns false and leaves the outputs untouched. ExpectedPlayers survives,
	// unlike in ClearLocalLobbyChoice.
	bHasLocalChoice = false;
	OutTeam = LocalTeam;
	OutCommander = LocalCommander;
	return true;
}

void UVornLobbySubsystem::ClearLocalLobbyChoice()
{
	bHasLocalChoice = false;
	ExpectedPlayers = 0;
}

void UVornLobbySubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	if (IsRunningDedicatedServer()) return;
	MasterVolume = ReadSavedMasterVolume();
}

void UVornLobbySubsystem::SetMasterVolume(float Volume, const UObject* WorldContext)
{
	// Tenths, so repeated steps land on the same values.
	MasterVolume = ClampVolume(std::floor(Volume * 10.f + 0.5f) * 0.1f);
	// The rounded value is what gets saved: 0.26 becomes 0.3 and is written as "0.300000".
	FConfigCache::Get(SettingsFile).SetString(AudioSection, "MasterVolume", Printf("%.6f", MasterVolume));
	FConfigCache::Flush(SettingsFile);
	ApplyMasterVolume(WorldContext ? WorldContext->GetWorld() : nullptr);
}

void UVornLobbySubsystem::ApplyMasterVolume(const UWorld* World) const
{
	FAudioDevice* Device = UWorld::GetAudioDeviceOrMain(World);
	if (Device) Device->SetTransientPrimaryVolume(MasterVolume);
}
