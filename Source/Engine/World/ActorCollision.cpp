// AActor: teleports that look for a free place.
#include "Engine/Collision/CollisionScene.h"
#include "Engine/World/Actor.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/World.h"

#include <cmath>

namespace
{
	// Each push out of what blocks the shape lands this much beyond the contact.
	constexpr double TeleportSkin = 0.125;
	constexpr int32 MaxTeleportPushes = 8;
}

bool AActor::TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest, bool bNoCheck)
{
	USceneComponent* Root = GetRootComponent();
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
			if (Adjustment.IsNearlyZero()) break;
			Spot += Adjustment + Adjustment.GetSafeNormal() * TeleportSkin;
		}
		if (!bFree) return false;
	}
	if (bIsATest) return true;
	return SetActorLocationAndRotation(Spot, DestRotation, false, nullptr, ETeleportType::TeleportPhysics);
}
