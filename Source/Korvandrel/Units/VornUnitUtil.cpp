/*
 * Turns short prop names into content paths and meshes, sets up the blocking boxes of props, and
 * finds the local player and the team emblem paths. Mesh lookups run down one chain: LoadPropMesh
 * asks GetMeshAssetPath, which wraps the string from ResolveMeshPath, and that consults a
 * process-wide cache guarded by a mutex. The team slot functions pass straight on to
 * AVornUnitBase.
 */
#include "Korvandrel/Units/VornUnitUtil.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Collision/BoxComponent.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <mutex>

namespace
{
	struct FMeshPathCache
	{
		std::mutex Lock;
		// By lower-case name.
		TMap<FString, FString> Paths;
	};

	FMeshPathCache& GetMeshPathCache()
	{
		// Built on the first call, which C++ makes thread-safe, so callers need no set-up step.
		static FMeshPathCache Cache;
		return Cache;
	}
}

FString VornUnitUtil::ResolveMeshPath(const FString& ShortName)
{
	if (ShortName.empty()) return FString();
	FMeshPathCache& Cache = GetMeshPathCache();
	const FString Key = StringUtil::ToLower(ShortName);
	// Held until the return, across the existence check too, so two threads asking for the same
	// new name cannot both resolve it.
	std::lock_guard<std::mutex> Guard(Cache.Lock);
	const auto Found = Cache.Paths.find(Key);
	if (Found != Cache.Paths.end()) return Found->second;

	FString Path = Printf("/Game/LowPoly/Meshes/%s.%s", ShortName.c_str(), ShortName.c_str());
	if (UVornGameSettings::Get()->bUseMilitaryForestModels)
	{
		const FString Package = Printf("/Game/Art/MilitaryForest/Meshes/%s", ShortName.c_str());
		if (FAssetManager::DoesAssetExist(FSoftObjectPath(Package))) Path = Printf("%s.%s", Package.c_str(), ShortName.c_str());
	}
	// Fixed for the rest of the run: a later change of the setting does not reach a name already
	// resolved, and the first caller's spelling serves every caller whose name differs only in
	// case.
	Cache.Paths[Key] = Path;
	return Path;
}

FSoftObjectPath VornUnitUtil::GetMeshAssetPath(const FString& ShortName)
{
	return FSoftObjectPath(ResolveMeshPath(ShortName));
}

UStaticMesh* VornUnitUtil::LoadPropMesh(const FString& ShortName)
{
	const FSoftObjectPath Path = GetMeshAssetPath(ShortName);
	if (Path.IsNull() || !FAssetManager::DoesAssetExist(Path)) return nullptr;
	return FAssetManager::LoadAsset<UStaticMesh>(Path);
}

void VornUnitUtil::SetupStaticProp(UBoxComponent* Box, const FVector& RelativeLocation, const FVector& BoxExtent, bool bBlocksVisibility)
{
	if (!Box) return;
	// One flat axis is enough to fail: (50, 50, 0) gives a zero box without collision or effect on
	// navigation.
	const bool bSolid = BoxExtent.X > 0.0 && BoxExtent.Y > 0.0 && BoxExtent.Z > 0.0;
	Box->SetBoxExtent(bSolid ? BoxExtent : FVector::ZeroVector);
	Box->SetRelativeLocation(RelativeLocation);
	Box->SetVisibility(true);
	Box->SetCastShadow(false);
	// Must come before the two channel calls below, since it would overwrite their responses.
	Box->SetCollisionResponseToAllChannels(ECR_Ignore);
	Box->SetCollisionResponseToChannel(ECC_Pawn, ECR_Block);
	Box->SetCollisionResponseToChannel(ECC_Visibility, bBlocksVisibility ? ECR_Block : ECR_Ignore);
	Box->SetCanEverAffectNavigation(bSolid);
	Box->SetCollisionEnabled(bSolid ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
}

void VornUnitUtil::SetTeamSlotColor(UMeshComponent* Mesh, const FLinearColor& Color)
{
	AVornUnitBase::SetTeamSlotColor(Mesh, Color);
}

UMaterialInterface* VornUnitUtil::GetTeamSlotMaterial(UMeshComponent* Mesh)
{
	return AVornUnitBase::GetTeamSlotMaterial(Mesh);
}

APlayerController* VornUnitUtil::GetLocalPlayerController(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return nullptr;
	for (APlayerController* Controller : World->GetActorsOfClass<APlayerController>())
		if (Controller->IsLocalController()) return Controller;
	return nullptr;
}

AVornPlayerState* VornUnitUtil::GetLocalPlayerState(const UObject* WorldContext)
{
	const APlayerController* Controller = GetLocalPlayerController(WorldContext);
	return Controller ? Controller->GetPlayerState<AVornPlayerState>() : nullptr;
}

FString VornUnitUtil::GetTeamEmblemPath(EVornTeam Team, int32 Kind)
{
	static const char* const Names[4] = {"T_Emblem", "T_EmblemIcon", "T_EmblemWhite", "T_TeamBanner"};
	// Also keeps Kind within the four entries of Names before it is used as an index.
	if ((Team != EVornTeam::West && Team != EVornTeam::East) || Kind < 0 || Kind > 3) return FString();
	const char* const Side = Team == EVornTeam::West ? "West" : "East";
	// West with Kind 1 gives "/Game/UI/Emblems/T_EmblemIcon_West.T_EmblemIcon_West".
	return Printf("/Game/UI/Emblems/%s_%s.%s_%s", Names[Kind], Side, Names[Kind], Side);
}
