#pragma once
// What a trace or sweep met. For a sweep, Location is where the shape's centre stopped and ImpactPoint
// where it touched; for a line trace both are the touching point. A sweep that starts inside what it
// meets reports bStartPenetrating with Time 0, Normal the way out and PenetrationDepth how far.
#include "Engine/Core/Math.h"
#include "Engine/Core/Name.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <memory>
#include <type_traits>

class AActor;
class UPrimitiveComponent;
class UPhysicalMaterial;

struct FHitResult
{
	// Index of the triangle met on the terrain; INDEX_NONE otherwise (only with bReturnFaceIndex).
	int32 FaceIndex = INDEX_NONE;
	// Fraction of the way from TraceStart to TraceEnd at which the hit happened (1 without a hit).
	float Time = 1.f;
	// Distance from TraceStart to Location.
	float Distance = 0.f;
	FVector Location = FVector::ZeroVector;
	FVector ImpactPoint = FVector::ZeroVector;
	// Normal of the moving shape's surface at the contact, in world space; equals ImpactNormal for lines.
	FVector Normal = FVector::ZeroVector;
	// Normal of the surface met at ImpactPoint.
	FVector ImpactNormal = FVector::ZeroVector;
	FVector TraceStart = FVector::ZeroVector;
	FVector TraceEnd = FVector::ZeroVector;
	float PenetrationDepth = 0.f;
	// What part of the object was met: the terrain cell index (row * (columns - 1) + column); INDEX_NONE
	// for shapes.
	int32 Item = INDEX_NONE;
	// Set only when the query asked for it (bReturnPhysicalMaterial).
	TWeakObjectPtr<UPhysicalMaterial> PhysMaterial;
	TWeakObjectPtr<AActor> Actor;
	// Null for the terrain, water bodies and blocking volumes, which are met as actors.
	TWeakObjectPtr<UPrimitiveComponent> Component;
	FName BoneName;
	FName MyBoneName;
	bool bBlockingHit = false;
	bool bStartPenetrating = false;

	FHitResult() = default;
	explicit FHitResult(float InTime) : Time(InTime) {}
	FHitResult(const FVector& Start, const FVector& End) : Location(End), ImpactPoint(End), TraceStart(Start), TraceEnd(End) {}

	void Init() { *this = FHitResult(); }
	// Built where the hit stands, without a hit built aside and copied over: every trace and swept move
	// starts one.
	void Init(const FVector& Start, const FVector& End);
	void Reset(float InTime = 1.f, bool bPreserveTraceData = true);

	AActor* GetActor() const;
	UPrimitiveComponent* GetComponent() const;
	UPhysicalMaterial* GetPhysMaterial() const;
	bool IsValidBlockingHit() const { return bBlockingHit && !bStartPenetrating; }

	// The first blocking hit of a multi query's results, or null.
	static const FHitResult* GetFirstBlockingHit(const TArray<FHitResult>& InHits);
	static int32 GetNumBlockingHits(const TArray<FHitResult>& InHits);
	static int32 GetNumOverlapHits(const TArray<FHitResult>& InHits);

	FString ToString() const;
};

inline void FHitResult::Init(const FVector& Start, const FVector& End)
{
	static_assert(std::is_trivially_destructible_v<FHitResult>, "a hit is rebuilt in place without ending it first");
	// The ends may lie in this hit (a trace started from an earlier one's fields), so they are read first.
	const FVector TraceFrom = Start, TraceTo = End;
	std::construct_at(this, TraceFrom, TraceTo);
}
