#include "Korvandrel/Core/VornLobbySubsystem.h"

#include "Engine/Core/Config.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornRoomAccess.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UVornLobbySubsystem)

UVornLobbySubsystem* UVornLobbySubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	const UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	return Instance ? Instance->GetSubsystem<UVornLobbySubsystem>() : nullptr;
}

void UVornLobbySubsystem::SetHandOffChoices(const TArray<std::pair<FString, FVornLobbyHandOff>>& Seats)
{
	HandOffChoices = Seats;
	AdmittedResumeTokens.clear();
}

const FVornLobbyHandOff* UVornLobbySubsystem::FindHandOff(std::string_view Token) const
{
	// Every entry is compared, so the time does not tell which seat matched.
	const FVornLobbyHandOff* Found = nullptr;
	for (const auto& [Key, Seat] : HandOffChoices)
		if (VornOnline::ConstantTimeEqualsIgnoreCase(Key, Token) && !Found) Found = &Seat;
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

void UVornLobbySubsystem::SetMasterVolume(float Volume)
{
	MasterVolume = std::clamp(Volume, 0.f, 1.f);
	FConfigCache::Get("GameUserSettings").SetString("/Script/Korvandrel.VornAudioOptions", "MasterVolume", Printf("%.6f", MasterVolume));
	FConfigCache::Flush("GameUserSettings");
}
