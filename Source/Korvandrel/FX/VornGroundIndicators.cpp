/*
 * Draws markings by laying pooled planes just above the ground and writing shape, size and colour
 * into each plane's own material instance. A frame runs from BeginFrame through the draw calls to
 * EndFrame: each shape goes through PlaceShape, which takes the next plane from AcquirePlane, and
 * planes left over are hidden. Four arrays describe the pool under one shared index, so they must
 * grow together. Lasting markers of other actors use only the static setup and style methods and
 * leave the pool alone.
 */
#include "Korvandrel/FX/VornGroundIndicators.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Assets/AssetManager.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornGroundIndicators)

float AVornGroundIndicators::TraceGroundZ(const UObject* WorldContext, const FVector& Location, float HintZ)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return HintZ;
	static const FName VisionBlockerTag("VisionBlocker");
	static const FName PropCollisionTag("PropCollision");
	TArray<FHitResult> Hits;
	FCollisionQueryParams Params(FName("VornIndicatorGround"));
	// Collects all hits instead of the first, so that the loop can look past a blocker or prop to
	// the ground beneath. With HintZ 100 the trace runs from 400 down to -500.
	World->LineTraceMultiByObjectType(Hits, FVector(Location.X, Location.Y, HintZ + 300.0), FVector(Location.X, Location.Y, HintZ - 600.0),
		FCollisionObjectQueryParams(ECC_WorldStatic), Params);
	// Relies on the hits being ordered along the trace, so the first one that qualifies is the
	// highest ground.
	for (const FHitResult& Hit : Hits)
	{
		const AActor* Actor = Hit.Actor.Get();
		if (!Actor || Actor->ActorHasTag(VisionBlockerTag) || Actor->ActorHasTag(PropCollisionTag)) continue;
		return static_cast<float>(Hit.ImpactPoint.Z);
	}
	return HintZ;
}

// ---------------------------------------------------------------------------------------------------
// The pool of planes
// ---------------------------------------------------------------------------------------------------

namespace
{
	// Loaded once, quietly: a game without the indicator content just draws no markings. Held weakly and
	// loaded again once gone (the asset cache can be emptied, which deletes what it loaded).
	struct FIndicatorAssets
	{
		UMaterialInterface* Material = nullptr;
		UStaticMesh* Plane = nullptr;
	};

	FIndicatorAssets GetIndicatorAssets()
	{
		static TWeakObjectPtr<UMaterialInterface> Material;
		static TWeakObjectPtr<UStaticMesh> Plane;
		static bool bLoaded = false;
		// Stale means an asset was held and has since been destroyed. A path that gave nothing
		// leaves a plain null, which bLoaded keeps from being looked up on every call.
		if (!bLoaded || Material.IsStale() || Plane.IsStale())
		{
			bLoaded = true;
			const FSoftObjectPath MaterialPath(AVornGroundIndicators::IndicatorMaterialPath);
			const FSoftObjectPath PlanePath(AVornGroundIndicators::PlaneMeshPath);
			Material = FAssetManager::DoesAssetExist(MaterialPath) ? FAssetManager::LoadAsset<UMaterialInterface>(MaterialPath) : nullptr;
			Plane = FAssetManager::DoesAssetExist(PlanePath) ? FAssetManager::LoadAsset<UStaticMesh>(PlanePath) : nullptr;
		}
		return {Material.Get(), Plane.Get()};
	}

	// Stands for "never traced": it is so far from any real spot that a new plane's first distance
	// check fails and forces a trace.
	constexpr float FarPoint = 3.4e38f;
}

AVornGroundIndicators::AVornGroundIndicators()
{
	PrimaryActorTick.bCanEverTick = false;
	USceneComponent* Root = CreateDefaultSubobject<USceneComponent>("Root");
	SetRootComponent(Root);
}

UMaterialInterface* AVornGroundIndicators::GetIndicatorMaterial()
{
	const FIndicatorAssets Assets = GetIndicatorAssets();
	// The material is given out only when the plane mesh is there too, so one null check covers
	// both.
	return Assets.Plane ? Assets.Material : nullptr;
}

AVornGroundIndicators* AVornGroundIndicators::FindOrSpawn(const UObject* WorldContext)
{
	UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	// Testing the material first avoids spawning an actor that could draw nothing.
	if (!World || World->IsDedicatedServer() || !GetIndicatorMaterial()) return nullptr;
	for (TActorIterator<AVornGroundIndicators> It(World); It; ++It)
		return *It;
	FActorSpawnParameters Params;
	// Whatever stands at the origin must not keep the actor from spawning.
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	return World->SpawnActor<AVornGroundIndicators>(AVornGroundIndicators::StaticClass(), FVector::ZeroVector, FRotator::ZeroRotator, Params);
}

UStaticMeshComponent* AVornGroundIndicators::GetPlane(int32 Index) const
{
	return Index >= 0 && Index < GetNumPlanes() ? Pool[Index].Get() : nullptr;
}

UMaterialInstanceDynamic* AVornGroundIndicators::GetPlaneMaterial(int32 Index) const
{
	return Index >= 0 && Index < GetNumPlanes() ? Materials[Index].Get() : nullptr;
}

UStaticMeshComponent* AVornGroundIndicators::AcquirePlane(const FVector& Point, float& OutGroundZ, int32& OutIndex)
{
	// The pool grows by one plane when a frame needs more than it has, and never shrinks. With two
	// planes, the third shape finds 2 >= 2, creates index 2 and leaves the counter at 3.
	if (UsedThisFrame >= GetNumPlanes())
	{
		UStaticMeshComponent* Plane = NewObject<UStaticMeshComponent>(this);
		Plane->SetupAttachment(GetRootComponent());
		// Absolute transforms make the relative scale set by ApplyIndicatorStyle a world scale,
		// and keep the planes independent of the actor's own transform.
		Plane->SetUsingAbsoluteLocation(true);
		Plane->SetUsingAbsoluteRotation(true);
		Plane->SetUsingAbsoluteScale(true);
		Plane->RegisterComponent();
		// Pushed even when it is null, so that the index still matches the other arrays.
		Materials.push_back(SetupIndicatorMesh(Plane));
		Pool.push_back(Plane);
		LastQueryPoints.push_back(FVector(FarPoint, FarPoint, FarPoint));
		LastGroundHeights.push_back(0.f);
	}
	OutIndex = UsedThisFrame++;
	// Taken only after the arrays have grown, since a push can move their elements and leave a
	// reference dangling.
	const FVector& Last = LastQueryPoints[OutIndex];
	const double DX = Point.X - Last.X;
	const double DY = Point.Y - Last.Y;
	// 4.0 is the square of 2 units. The comparison is with the last traced spot, not the last
	// frame's, so slow drift adds up: at 1 unit a frame along one axis, the third step gives 9 > 4
	// and traces again.
	if (DX * DX + DY * DY > 4.0 || std::fabs(Point.Z - Last.Z) > 30.0)
	{
		LastQueryPoints[OutIndex] = Point;
		// The hint lies 60 below the point, so a point at height 100 is traced from 340 down to
		// -560 and falls back to 40 when no ground is found.
		LastGroundHeights[OutIndex] = TraceGroundZ(this, Point, static_cast<float>(Point.Z) - 60.f);
	}
	OutGroundZ = LastGroundHeights[OutIndex];
	return Pool[OutIndex].Get();
}

void AVornGroundIndicators::PlaceShape(const FVector& Point, const FRotator& Rotation, const FVector2D& Size, const FVornIndicatorStyle& Style)
{
	float GroundZ = 0.f;
	int32 Index = INDEX_NONE;
	UStaticMeshComponent* Plane = AcquirePlane(Point, GroundZ, Index);
	if (!Plane) return;
	// Raised 5 units so that the plane does not flicker against the ground surface.
	Plane->SetWorldLocationAndRotation(FVector(Point.X, Point.Y, GroundZ + 5.0), Rotation);
	ApplyIndicatorStyle(Plane, Materials[Index].Get(), Size, Style);
	// EndFrame may have hidden this plane in an earlier frame.
	Plane->SetVisibility(true);
}

void AVornGroundIndicators::DrawCircle(const FVector& Centre, float Radius, const FVornIndicatorStyle& Style)
{
	if (Radius <= 1.f) return;
	// Works on a copy, because the caller's style may carry rectangle or cone settings that would
	// change the shape.
	FVornIndicatorStyle Disc = Style;
	Disc.bRect = false;
	Disc.Angle = 0.f;
	PlaceShape(Centre, FRotator::ZeroRotator, FVector2D(2.0 * Radius, 2.0 * Radius), Disc);
}

void AVornGroundIndicators::DrawRect(const FVector& Centre, float YawDegrees, const FVector2D& Size, const FVornIndicatorStyle& Style)
{
	if (Size.X <= 1.0 || Size.Y <= 1.0) return;
	FVornIndicatorStyle Rect = Style;
	Rect.bRect = true;
	Rect.Angle = 0.f;
	PlaceShape(Centre, FRotator(0.0, YawDegrees, 0.0), Size, Rect);
}

void AVornGroundIndicators::DrawCone(const FVector& Apex, float YawDegrees, float Radius, float AngleDegrees, const FVornIndicatorStyle& Style)
{
	if (Radius <= 1.f || AngleDegrees <= 0.f) return;
	FVornIndicatorStyle Cone = Style;
	Cone.bRect = false;
	Cone.Angle = AngleDegrees;
	// Cones are drawn at full progress, whatever the caller's style says.
	Cone.Progress = 1.f;
	// The plane covers the whole disc around the apex, and the material's angle selects the
	// sector: radius 300 gives a 600 by 600 plane centred on the apex.
	PlaceShape(Apex, FRotator(0.0, YawDegrees, 0.0), FVector2D(2.0 * Radius, 2.0 * Radius), Cone);
}

void AVornGroundIndicators::DrawLine(const FVector& Start, const FVector& End, float Width, const FVornIndicatorStyle& Style)
{
	const FVector Flat(End.X - Start.X, End.Y - Start.Y, 0.0);
	const double Length = Flat.Size();
	const FVector Direction = Flat.GetSafeNormal();
	if (Length < 10.0 || Direction.IsZero()) return;
	// From (0, 0) to (300, 400) the length is 500, the centre (150, 200) and the yaw about 53
	// degrees. Direction has no height, so the ground is looked up around Start's height, not
	// End's.
	DrawRect(Start + Direction * (Length * 0.5), static_cast<float>(Direction.Rotation().Yaw), FVector2D(Length, Width), Style);
}

void AVornGroundIndicators::EndFrame()
{
	// With five planes and three shapes drawn, indices 3 and 4 are hidden. A frame without shapes
	// hides them all.
	for (int32 Index = UsedThisFrame; Index < GetNumPlanes(); ++Index)
		if (UStaticMeshComponent* Plane = Pool[Index].Get(); Plane && Plane->IsVisible()) Plane->SetVisibility(false);
}

// ---------------------------------------------------------------------------------------------------
// Persistent indicators of other actors
// ---------------------------------------------------------------------------------------------------

UMaterialInstanceDynamic* AVornGroundIndicators::SetupIndicatorMesh(UStaticMeshComponent* Component)
{
	if (!Component) return nullptr;
	const UWorld* World = Component->GetWorld();
	if (World && World->IsDedicatedServer()) return nullptr;
	UMaterialInterface* Material = GetIndicatorMaterial();
	if (!Material) return nullptr;
	Component->SetStaticMesh(GetIndicatorAssets().Plane);
	Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Component->SetCastShadow(false);
	Component->SetReceivesDecals(false);
	Component->SetCanEverAffectNavigation(false);
	// Each component gets its own instance, so styling one marker leaves the others as they are.
	return Component->CreateDynamicMaterialInstance(0, Material);
}

void AVornGroundIndicators::ApplyIndicatorStyle(USceneComponent* Plane, UMaterialInstanceDynamic* Material, const FVector2D& Size,
	const FVornIndicatorStyle& Style)
{
	if (!Plane || !Material) return;
	// The engine's basic plane is 100 units wide, hence the 0.01: a size of 600 becomes scale 6.
	Plane->SetRelativeScale3D(FVector(std::max(Size.X, 1.0) * 0.01, std::max(Size.Y, 1.0) * 0.01, 1.0));
	// An angle wins over bRect, which is why DrawCircle and DrawRect clear it.
	const float Shape = Style.Angle > 0.f ? 2.f : (Style.bRect ? 1.f : 0.f);
	Material->SetVectorParameterValue(FName("Color"), Style.Color);
	Material->SetVectorParameterValue(FName("Size"), FLinearColor(static_cast<float>(Size.X), static_cast<float>(Size.Y), 0.f, 0.f));
	Material->SetScalarParameterValue(FName("Shape"), Shape);
	// Kept within 1 to 179 degrees and turned into radians: 90 becomes about 1.571, and 200 is
	// drawn as 179.
	Material->SetScalarParameterValue(FName("Angle"), std::clamp(Style.Angle, 1.f, 179.f) * 0.017453292f);
	Material->SetScalarParameterValue(FName("RingWidth"), Style.RingWidth);
	Material->SetScalarParameterValue(FName("Fill"), Style.Fill);
	Material->SetScalarParameterValue(FName("Glow"), Style.Glow);
	Material->SetScalarParameterValue(FName("GlowWidth"), Style.GlowWidth);
	Material->SetScalarParameterValue(FName("Intensity"), Style.Intensity);
	Material->SetScalarParameterValue(FName("Pulse"), Style.Pulse);
	Material->SetScalarParameterValue(FName("Progress"), Style.Progress);
}
