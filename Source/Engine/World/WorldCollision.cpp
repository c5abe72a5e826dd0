// UWorld: the collision queries, handed to the world's collision scene, and the spawn point's collision.
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Core/Log.h"
#include "Engine/World/Actor.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/World.h"

#include <algorithm>
#include <cmath>

namespace
{
	using EQueryMode = UCollisionScene::EQueryMode;
	using EOverlapMode = UCollisionScene::EOverlapMode;

	// Serves both the Test and Single queries, where a null OutHit marks a Test. A line trace
	// takes the same path as a sweep: its query carries LineShape and an identity rotation.
	bool TraceOne(const UWorld* World, FHitResult* OutHit, const FVector& Start, const FVector& End, const FCollisionQuery& Query)
	{
		UCollisionScene* Scene = UCollisionScene::Get(World);
		if (!Scene)
		{
			// Without a scene the caller's hit is still set up for this segment, so a reused
			// FHitResult does not keep what an earlier trace wrote.
			if (OutHit) OutHit->Init(Start, End);
			return false;
		}
		// Single and Test alike find the first block; the hit goes straight to the caller's (or is dropped).
		FHitResult Unused;
		return Scene->TraceSingle(OutHit ? *OutHit : Unused, Start, End, Query);
	}

	bool TraceMany(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FCollisionQuery& Query)
	{
		// Cleared before the scene is looked up, so a world without one gives false and an empty
		// list, not the hits of an earlier call.
		OutHits.clear();
		UCollisionScene* Scene = UCollisionScene::Get(World);
		return Scene && Scene->Trace(EQueryMode::Multi, OutHits, Start, End, Query);
	}

	// OutOverlaps may be null: the two test modes want only the yes or no, and pass no list.
	bool OverlapWith(const UWorld* World, EOverlapMode Mode, TArray<FOverlapResult>* OutOverlaps, const FVector& Pos, const FCollisionQuery& Query)
	{
		if (OutOverlaps) OutOverlaps->clear();
		UCollisionScene* Scene = UCollisionScene::Get(World);
		return Scene && Scene->Overlap(Mode, OutOverlaps, Pos, Query);
	}
}

bool UWorld::LineTraceTestByChannel(const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
	const FCollisionResponseParams& ResponseParam) const
{
	return TraceOne(this, nullptr, Start, End,
		FCollisionQuery::ByChannel(TraceChannel, FCollisionShape::LineShape, FQuat::Identity, Params, ResponseParam));
}

bool UWorld::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
	const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	return TraceOne(this, &OutHit, Start, End,
		FCollisionQuery::ByChannel(TraceChannel, FCollisionShape::LineShape, FQuat::Identity, Params, ResponseParam));
}

bool UWorld::LineTraceMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
	const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	return TraceMany(this, OutHits, Start, End, FCollisionQuery::ByChannel(TraceChannel, FCollisionShape::LineShape, FQuat::Identity, Params, ResponseParam));
}

bool UWorld::LineTraceTestByObjectType(const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams,
	const FCollisionQueryParams& Params) const
{
	return TraceOne(this, nullptr, Start, End,
		FCollisionQuery::ByObjectType(ObjectQueryParams, FCollisionShape::LineShape, FQuat::Identity, Params));
}

bool UWorld::LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams,
	const FCollisionQueryParams& Params) const
{
	return TraceOne(this, &OutHit, Start, End,
		FCollisionQuery::ByObjectType(ObjectQueryParams, FCollisionShape::LineShape, FQuat::Identity, Params));
}

bool UWorld::LineTraceMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
	const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params) const
{
	return TraceMany(this, OutHits, Start, End, FCollisionQuery::ByObjectType(ObjectQueryParams, FCollisionShape::LineShape, FQuat::Identity, Params));
}

bool UWorld::SweepTestByChannel(const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
	const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	return TraceOne(this, nullptr, Start, End, FCollisionQuery::ByChannel(TraceChannel, CollisionShape, Rot, Params, ResponseParam));
}

bool UWorld::SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
	const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	return TraceOne(this, &OutHit, Start, End, FCollisionQuery::ByChannel(TraceChannel, CollisionShape, Rot, Params, ResponseParam));
}

bool UWorld::SweepMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
	ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params,
	const FCollisionResponseParams& ResponseParam) const
{
	return TraceMany(this, OutHits, Start, End, FCollisionQuery::ByChannel(TraceChannel, CollisionShape, Rot, Params, ResponseParam));
}

bool UWorld::SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
	const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	return TraceOne(this, &OutHit, Start, End, FCollisionQuery::ByObjectType(ObjectQueryParams, CollisionShape, Rot, Params));
}

bool UWorld::SweepMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
	const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	return TraceMany(this, OutHits, Start, End, FCollisionQuery::ByObjectType(ObjectQueryParams, CollisionShape, Rot, Params));
}

bool UWorld::OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
	const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	return OverlapWith(this, EOverlapMode::BlockingTest, nullptr, Pos, FCollisionQuery::ByChannel(TraceChannel, CollisionShape, Rot, Params, ResponseParam));
}

bool UWorld::OverlapAnyTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
	const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	return OverlapWith(this, EOverlapMode::AnyTest, nullptr, Pos, FCollisionQuery::ByChannel(TraceChannel, CollisionShape, Rot, Params, ResponseParam));
}

bool UWorld::OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams,
	const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	return OverlapWith(this, EOverlapMode::AnyTest, nullptr, Pos, FCollisionQuery::ByObjectType(ObjectQueryParams, CollisionShape, Rot, Params));
}

bool UWorld::OverlapMultiByChannel(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
	const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	// True when something blocks; every overlap found is listed, each saying whether it blocks.
	OverlapWith(this, EOverlapMode::Multi, &OutOverlaps, Pos, FCollisionQuery::ByChannel(TraceChannel, CollisionShape, Rot, Params, ResponseParam));
	// The scene's own answer is dropped and the list is asked instead, so overlaps that do not
	// block give false with a filled list. Without a scene the list was cleared, which also gives
	// false.
	return FOverlapResult::AnyBlocking(OutOverlaps);
}

bool UWorld::OverlapMultiByObjectType(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
	const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	// Unlike the channel version above, this returns the scene's answer as it is and does not look
	// for a blocking entry.
	return OverlapWith(this, EOverlapMode::Multi, &OutOverlaps, Pos, FCollisionQuery::ByObjectType(ObjectQueryParams, CollisionShape, Rot, Params));
}

// Spawn collision -----------------------------------------------------------------------------------------

namespace
{
	// The search for a free spot near a blocked spawn point, in units of the root shape's horizontal
	// reach R: a push straight out of what blocks (kept when it moves no farther than the rings reach),
	// a step up of R / 2, then rings of eight spots at 2R, 4R and 6R, each at the spawn height and a
	// step up. A small unit looks about a unit's width or three around; nothing farther counts as near.
	constexpr int32 SpawnRings = 3;
	// Eight spots stand 45 degrees apart. With three rings and two heights that is at most 48
	// overlap tests, on top of the first test, up to four after pushes and one for the step up.
	constexpr int32 SpotsPerRing = 8;
	// More than one push is allowed because leaving one blocker can end inside another.
	constexpr int32 MaxSpawnPushes = 4;
	// Each push lands this much beyond the contact.
	constexpr double SpawnPushSkin = 0.125;

	bool IsFinite(const FVector& V)
	{
		return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
	}
}

// True means the spawn may go ahead, not that the spot is free: actors that need no test, and
// those that spawn regardless, also get true. The root and RootTransform are moved only when
// another spot was found; every other way out leaves both as they were.
bool UWorld::ResolveSpawnCollision(AActor* Actor, FTransform& RootTransform)
{
	using EHandling = ESpawnActorCollisionHandlingMethod;
	// A null actor counts as AlwaysSpawn, so the next line returns before Actor is dereferenced.
	const EHandling Handling = Actor ? Actor->SpawnCollisionHandlingMethod : EHandling::AlwaysSpawn;
	if (Handling == EHandling::AlwaysSpawn || Handling == EHandling::Undefined) return true;
	UPrimitiveComponent* Root = Cast<UPrimitiveComponent>(Actor->GetRootComponent());
	UCollisionScene* Scene = UCollisionScene::Get(this);
	// A root that is no primitive, or has query collision off, has nothing to test with, so the
	// spawn goes ahead unchecked.
	if (!Root || !Scene || !Root->IsQueryCollisionEnabled()) return true;
	const FCollisionShape Shape = Root->GetCollisionShape();
	const FVector Requested = RootTransform.GetLocation();
	// A shape without size cannot be tested for room, and a NaN or infinite value would spread
	// into every candidate spot below.
	if (Shape.IsLine() || Shape.IsNearlyZero() || !Shape.IsFinite() || !IsFinite(Requested)) return true;

	// The root as it would stand, against what blocks its object type and what it blocks (its own actor
	// and what it was told to pass through aside).
	static const FName TraceTag("SpawnActor");
	FCollisionQueryParams Params(TraceTag, false, Actor);
	Params.AddIgnoredActors(Root->GetMoveIgnoreActors());
	Params.AddIgnoredComponents(Root->GetMoveIgnoreComponents());
	// The rotation is fixed into the query here, so the search varies the position only and the
	// actor keeps the facing it was asked to spawn with.
	const FCollisionQuery Query = FCollisionQuery::ByChannel(Root->GetCollisionObjectType(), Shape, RootTransform.GetRotation(), Params,
		FCollisionResponseParams(Root->GetCollisionResponseToChannels()));
	// Only blocking counts as occupied; a spot where the root merely overlaps something is still
	// free.
	auto IsFree = [&](const FVector& Spot) { return !Scene->Overlap(UCollisionScene::EOverlapMode::BlockingTest, nullptr, Spot, Query); };
	if (IsFree(Requested)) return true;

	// Any other handling that gets this far skips the search, and a blocked spawn is then refused
	// at the end.
	const bool bAdjust = Handling == EHandling::AdjustIfPossibleButAlwaysSpawn || Handling == EHandling::AdjustIfPossibleButDontSpawnIfColliding;
	bool bFound = false;
	FVector Spot = Requested;
	if (bAdjust)
	{
		const FVector Extent = Shape.GetExtent();
		// The floor of 1 keeps the spots apart for a shape with almost no width. Extents of 40 and
		// 30 give Reach 40, StepUp 20, rings at 80, 160 and 240, and MaxDistance 40 * 2 * 3 + 20 =
		// 260.
		const double Reach = std::max({Extent.X, Extent.Y, 1.0});
		const double StepUp = Reach * 0.5;
		const double MaxDistance = Reach * 2.0 * SpawnRings + StepUp;
		// Straight out of what blocks.
		FVector Pushed = Requested;
		// Each round starts where the last one ended and asks for the penetration again, so pushes
		// add up until a spot is free or the search gives up.
		for (int32 Push = 0; Push < MaxSpawnPushes && !bFound; ++Push)
		{
			FVector Adjustment;
			// A near-zero adjustment has no usable direction to push along, and repeating it would
			// not move the shape.
			if (!Scene->ComputeBlockingPenetration(Pushed, Query, Adjustment) || Adjustment.IsNearlyZero()) break;
			// The skin is added along the push: an adjustment of (10, 0, 0) moves the shape by
			// 10.125, so it does not come to rest exactly on the contact.
			Pushed += Adjustment + Adjustment.GetSafeNormal() * SpawnPushSkin;
			// Measured from the requested point, not from the last push, and before the free test,
			// so a free spot that lies too far away is not taken.
			if (FVector::Dist(Pushed, Requested) > MaxDistance) break;
			bFound = IsFree(Pushed);
		}
		// Pushed is copied only on success; after failed pushes the later steps start again from
		// Requested, not from where the pushes ended.
		if (bFound) Spot = Pushed;
		// A step up, then the rings.
		const FVector Up(0, 0, StepUp);
		// Tried before the rings because it keeps the requested X and Y.
		if (!bFound && IsFree(Requested + Up))
		{
			Spot = Requested + Up;
			bFound = true;
		}
		// bFound stands in both loop conditions because the break below leaves only the loop over
		// the two heights. Inner rings go first, so a nearer spot wins.
		for (int32 Ring = 1; Ring <= SpawnRings && !bFound; ++Ring)
			for (int32 Index = 0; Index < SpotsPerRing && !bFound; ++Index)
			{
				// Angles follow the world axes, not the actor's rotation: index 0 lies along +X,
				// index 2 at 90 degrees along +Y.
				const double Angle = 2.0 * FMath::Pi * Index / SpotsPerRing;
				const FVector Offset(std::cos(Angle) * Reach * 2.0 * Ring, std::sin(Angle) * Reach * 2.0 * Ring, 0.0);
				// The spawn height is tried before the raised spot, so the step up is used only
				// where the lower one is blocked.
				for (const FVector& Candidate : {Requested + Offset, Requested + Offset + Up})
					if (IsFree(Candidate))
					{
						Spot = Candidate;
						bFound = true;
						break;
					}
			}
	}
	if (bFound)
	{
		// The component and the caller's transform are moved together; changing one alone would
		// leave them naming different places.
		Root->SetWorldLocation(Spot);
		RootTransform.SetLocation(Spot);
		return true;
	}
	// No free spot was found, but this handling spawns anyway, at the requested point and
	// overlapping what blocks it.
	if (Handling == EHandling::AdjustIfPossibleButAlwaysSpawn) return true;
	VORN_LOG(LogEngine, Log, "SpawnActor failed because of collision at the spawn location (%.1f, %.1f, %.1f) for %s", Requested.X, Requested.Y,
		Requested.Z, Actor->GetName().c_str());
	return false;
}
