// UWorld: the collision queries, handed to the world's collision scene.
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/World/World.h"

namespace
{
	using EQueryMode = UCollisionScene::EQueryMode;
	using EOverlapMode = UCollisionScene::EOverlapMode;

	bool TraceOne(const UWorld* World, EQueryMode Mode, FHitResult* OutHit, const FVector& Start, const FVector& End, const FCollisionQuery& Query)
	{
		if (OutHit) *OutHit = FHitResult(Start, End);
		UCollisionScene* Scene = UCollisionScene::Get(World);
		if (!Scene) return false;
		TArray<FHitResult> Hits;
		const bool bHit = Scene->Trace(Mode, Hits, Start, End, Query);
		if (OutHit && !Hits.empty()) *OutHit = Hits[0];
		return bHit;
	}

	bool TraceMany(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FCollisionQuery& Query)
	{
		OutHits.clear();
		UCollisionScene* Scene = UCollisionScene::Get(World);
		return Scene && Scene->Trace(EQueryMode::Multi, OutHits, Start, End, Query);
	}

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
	return TraceOne(this, EQueryMode::Test, nullptr, Start, End,
		FCollisionQuery::ByChannel(TraceChannel, FCollisionShape::LineShape, FQuat::Identity, Params, ResponseParam));
}

bool UWorld::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
	const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	return TraceOne(this, EQueryMode::Single, &OutHit, Start, End,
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
	return TraceOne(this, EQueryMode::Test, nullptr, Start, End,
		FCollisionQuery::ByObjectType(ObjectQueryParams, FCollisionShape::LineShape, FQuat::Identity, Params));
}

bool UWorld::LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams,
	const FCollisionQueryParams& Params) const
{
	return TraceOne(this, EQueryMode::Single, &OutHit, Start, End,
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
	return TraceOne(this, EQueryMode::Test, nullptr, Start, End, FCollisionQuery::ByChannel(TraceChannel, CollisionShape, Rot, Params, ResponseParam));
}

bool UWorld::SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
	const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	return TraceOne(this, EQueryMode::Single, &OutHit, Start, End, FCollisionQuery::ByChannel(TraceChannel, CollisionShape, Rot, Params, ResponseParam));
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
	return TraceOne(this, EQueryMode::Single, &OutHit, Start, End, FCollisionQuery::ByObjectType(ObjectQueryParams, CollisionShape, Rot, Params));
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
	return FOverlapResult::AnyBlocking(OutOverlaps);
}

bool UWorld::OverlapMultiByObjectType(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
	const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	return OverlapWith(this, EOverlapMode::Multi, &OutOverlaps, Pos, FCollisionQuery::ByObjectType(ObjectQueryParams, CollisionShape, Rot, Params));
}
