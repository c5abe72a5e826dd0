// Map travel of the gameplay statics: opening a level asks the engine for travel at its next tick.
#include "Engine/Framework/GameplayStatics.h"

#include "Engine/Travel/GameEngine.h"

void UGameplayStatics::OpenLevel(const UObject* WorldContextObject, FName LevelName, bool bAbsolute, const FString& Options)
{
	if (!GEngine)
	{
		VORN_LOG(LogTravel, Warning, "OpenLevel %s ignored: no engine runs", LevelName.ToString().c_str());
		return;
	}
	if (LevelName.IsNone())
	{
		VORN_LOG(LogTravel, Warning, "OpenLevel ignored: no level named");
		return;
	}
	FString URL = LevelName.ToString();
	FString Extra = StringUtil::Trim(Options);
	while (!Extra.empty() && Extra.front() == '?') Extra.erase(0, 1);
	if (!Extra.empty()) URL += "?" + Extra;
	UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
	GEngine->SetClientTravel(World, URL, bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative);
}
