// A map file's text loaded into a dedicated server's world the way a map is opened: its contents spawned,
// its game mode started, then a few seconds of play, so that what the loader let through meets the
// systems that use it (terrain, navigation, collision, units, structures).
#include "FuzzTargets.h"

#include "Engine/Assets/MapFile.h"
#include "Engine/Assets/MapLoader.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Object/Object.h"
#include "Engine/World/World.h"

#include <string_view>

namespace
{
	// The map's own game mode when it names one that can be spawned, else the base rules.
	UClass* FindMapGameMode(const FMapFile& Map)
	{
		UClass* Class = UClass::FindClass(Map.GetGameModeName());
		if (!Class || !Class->IsChildOf(AGameModeBase::StaticClass()) || Class->IsAbstract()) return AGameModeBase::StaticClass();
		return Class;
	}
}

int VornFuzz::Map(const uint8_t* Data, size_t Size)
{
	FMapFile Map;
	if (!Map.LoadFromText("L_Fuzz", std::string_view(reinterpret_cast<const char*>(Data), Size))) return 0;
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("FuzzMap"), NM_DedicatedServer);
	World->SetMapName(Map.GetMapName());
	FMapLoader::SpawnMapContents(World, Map);
	FString Error;
	if (AGameModeBase* GameMode = AGameModeBase::SpawnGameMode(World, FindMapGameMode(Map), FString(), Error)) GameMode->StartPlay();
	World->BeginPlay();
	for (int32 Frame = 0; Frame < 20; ++Frame) World->Tick(0.1f);
	World->DestroyWorld();
	FUObjectArray::CollectGarbage();
	return 0;
}
