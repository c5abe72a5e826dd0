// AActor: teleports that look for a free place, collision switches and overlaps.
#include "Engine/Collision/CollisionScene.h"
#include "Engine/World/Actor.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/World.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Each push out of what blocks the shape lands this much beyond the contact.
	constexpr double TeleportSkin = 0.125;
	// At most eight penetration queries run per teleport. A place freed by the seventh push still
	// counts, but the one an eighth push leads to is not queried, so the search fails there.
	constexpr int32 MaxTeleportPushes = 8;
}

// Searches for a free place by pushing the shape out of whatever blocks it, so the actor can end
// up away from DestLocation. bIsATest runs the same search without moving the actor, and bNoCheck
// takes the destination as given.
bool AActor::TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest, bool bNoCheck)
{
	USceneComponent* Root = GetRootComponent();
	// A NaN or infinite coordinate is refused before it can reach the scene query or the root's
	// transform.
	if (!Root || !std::isfinite(DestLocation.X) || !std::isfinite(DestLocation.Y) || !std::isfinite(DestLocation.Z)) return false;
	FVector Spot = DestLocation;
	UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Root);
	UCollisionScene* Scene = UCollisionScene::Get(GetWorld());
	const FCollisionShape Shape = Primitive ? Primitive->GetCollisionShape() : FCollisionShape::LineShape;
	if (!bNoCheck && Scene && Primitive->IsQueryCollisionEnabled() && !Shape.IsLine() && !Shape.IsNearlyZero())
	{
		static const FName TraceTag("TeleportTo");
		FCollisionQueryParams Params(TraceTag, false, this);
		Params.AddIgnoredActors(Primitive->GetMoveIgnoreActors());
		Params.AddIgnoredComponents(Primitive->GetMoveIgnoreComponents());
		// Built once with the rotation the actor will have on arrival, since only Spot changes
		// between queries.
		const FCollisionQuery Query = FCollisionQuery::ByChannel(Primitive->GetCollisionObjectType(), Shape, DestRotation.Quaternion(), Params,
			FCollisionResponseParams(Primitive->GetCollisionResponseToChannels()));
		bool bFree = false;
		for (int32 Push = 0; Push < MaxTeleportPushes; ++Push)
		{
			FVector Adjustment;
			if (!Scene->ComputeBlockingPenetration(Spot, Query, Adjustment))
			{
				bFree = true;
				break;
			}
			// Blocked but with no direction to move in: the next query would give the same answer,
			// so the search ends as a failure.
			if (Adjustment.IsNearlyZero()) break;
			// Pushes add up, each starting where the last ended. An Adjustment of 10 units
			// straight up raises Spot by 10.125.
			Spot += Adjustment + Adjustment.GetSafeNormal() * TeleportSkin;
		}
		if (!bFree) return false;
	}
	if (bIsATest) return true;
	return SetActorLocationAndRotation(Spot, DestRotation, false, nullptr, ETeleportType::TeleportPhysics);
}

// Overlaps ----------------------------------------------------------------------------------------------

void AActor::SetActorEnableCollision(bool bNewActorEnableCollision)
{
	if (bActorEnableCollision == bNewActorEnableCollision) return;
	// The flag must change before the scene is told, because the refresh and the overlap update
	// below work from the new value.
	bActorEnableCollision = bNewActorEnableCollision;
	// The scene keeps each body's query switch, which includes the actor's.
	if (UCollisionScene* Scene = UCollisionScene::Get(GetWorld()))
	{
		for (UActorComponent* Component : OwnedComponents)
			if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component)) Scene->MarkPrimitiveDirty(Primitive);
		// Map geometry (terrain, volumes, water) reads the switch itself: the scene notes the change.
		Scene->RefreshActorGeometry(this);
	}
	UpdateOverlaps();
}

void AActor::UpdateOverlaps()
{
	UCollisionScene* Scene = UCollisionScene::Get(GetWorld());
	if (!Scene) return;
	// Walks a copy, so the loop stays valid if an overlap update adds or removes owned components.
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* Component : Components)
		if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component)) Scene->UpdateOverlaps(Primitive);
}

void AActor::GetOverlappingActors(TArray<AActor*>& OutActors, TSubclassOf<AActor> ClassFilter) const
{
	OutActors.clear();
	TArray<AActor*> Found;
	for (UActorComponent* Component : OwnedComponents)
	{
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		if (!Primitive) continue;
		Primitive->GetOverlappingActors(Found, ClassFilter);
		// An actor touched by two of this actor's components is listed once, in the order first
		// found. The search is linear, so the cost grows with the square of the number of distinct
		// actors.
		for (AActor* Actor : Found)
			if (Actor != this && std::find(OutActors.begin(), OutActors.end(), Actor) == OutActors.end()) OutActors.push_back(Actor);
	}
}

void AActor::GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutComponents) const
{
	OutComponents.clear();
	TArray<UPrimitiveComponent*> Found;
	for (UActorComponent* Component : OwnedComponents)
	{
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		if (!Primitive) continue;
		Primitive->GetOverlappingComponents(Found);
		// Drops repeats only. Unlike GetOverlappingActors, this does not filter out components
		// that belong to this actor.
		for (UPrimitiveComponent* Other : Found)
			if (std::find(OutComponents.begin(), OutComponents.end(), Other) == OutComponents.end()) OutComponents.push_back(Other);
	}
}

bool AActor::IsOverlappingActor(const AActor* Other) const
{
	if (!Other || Other == this) return false;
	for (UActorComponent* Component : OwnedComponents)
	{
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		// Stops at the first component that touches Other, without building a list.
		if (Primitive && Primitive->IsOverlappingActor(Other)) return true;
	}
	return false;
}
