/*
 * Sets up an unarmed tier-3 structure and gives it one of two models according to where it stands.
 * At begin play each barracks counts the ones of its side and lane that sort before it, and an odd
 * count takes the second model when that mesh loads.
 */
#include "Korvandrel/Units/VornBarracks.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Units/VornUnitUtil.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornBarracks)

AVornBarracks::AVornBarracks()
{
	DisplayName = "Quartel";
	Tier = 3;
	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(150.f, 120.f);
	SelectionRing->SetRelativeLocation(FVector(0.0, 0.0, -118.0));
	Stats.MaxHealth = 2000.f;
	Stats.Armor = 10.f;
	Stats.AttackDamage = 0.f;
	Stats.AcquisitionRange = 0.f;
	Stats.GoldBounty = 180;
	PlaceholderMesh->SetRelativeScale3D(FVector(3.2, 2.2, 2.0));
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_Barracks"));
	PlaceFootprint(-30.0, -2.0, 220.0, 137.0);
}

int32 AVornBarracks::CountBarracksBefore() const
{
	const UWorld* World = GetWorld();
	if (!World) return 0;
	const FVector Mine = GetActorLocation();
	int32 Count = 0;
	for (const AVornBarracks* Other : World->GetActorsOfClass<AVornBarracks>())
	{
		if (Other == this || Other->Team != Team || Other->LaneName != LaneName) continue;
		const FVector Theirs = Other->GetActorLocation();
		// With barracks at x 100 and x 400, the first counts 0 and keeps SM_Barracks, the second
		// counts 1 and takes SM_Barracks_B. Two at the same x are told apart by y.
		if (Theirs.X < Mine.X || (Theirs.X == Mine.X && Theirs.Y < Mine.Y)) ++Count;
	}
	return Count;
}

void AVornBarracks::BeginPlay()
{
	// Chosen before the unit base applies the static model.
	if (CountBarracksBefore() % 2 == 1 && VornUnitUtil::LoadPropMesh("SM_Barracks_B"))
		Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_Barracks_B"));
	Super::BeginPlay();
}
