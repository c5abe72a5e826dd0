#pragma once
// Markings drawn flat on the ground (target discs, strips, shop pads) and the one ground-height query they
// and the abilities that place things on the ground share, so a spot and its marking always agree.
#include "Engine/Core/Math.h"
#include "Engine/World/Actor.h"

class UMaterialInterface;
class UMaterialInstanceDynamic;
class USceneComponent;
class UStaticMeshComponent;

// The look of one ground indicator: colour (linear), ring and fill, glow, pulse and progress; a rectangle
// or, with Angle above 0, a cone instead of a disc.
struct FVornIndicatorStyle
{
	FLinearColor Color = FLinearColor(0.25f, 1.f, 0.4f, 1.f);
	float RingWidth = 10.f;
	float Fill = 0.12f;
	float Glow = 0.35f;
	float GlowWidth = 40.f;
	float Intensity = 2.f;
	float Pulse = 0.f;
	float Progress = 1.f;
	bool bRect = false;
	// Degrees.
	float Angle = 0.f;
};

// One actor per drawing world keeps a pool of indicator planes for shapes drawn frame by frame (the HUD
// begins a frame, draws, ends it; planes not drawn are hidden). The n-th shape of a frame always takes
// the n-th plane, and each plane remembers the ground height of its last spot, so a shape that stays put
// costs no trace. Persistent markings of other actors use the free operations instead.
class AVornGroundIndicators : public AActor
{
	VORN_CLASS(AVornGroundIndicators, AActor)

public:
	static constexpr const char* IndicatorMaterialPath = "/Game/FX/M_IndicadorChao.M_IndicadorChao";
	static constexpr const char* PlaneMeshPath = "/Engine/BasicShapes/Plane.Plane";

	AVornGroundIndicators();

	// The world's indicators actor, spawned at the origin when missing; null without world, on a
	// dedicated server, or when the indicator material or the plane mesh cannot be loaded.
	static AVornGroundIndicators* FindOrSpawn(const UObject* WorldContext);

	void BeginFrame() { UsedThisFrame = 0; }
	// Nothing when Radius <= 1.
	void DrawCircle(const FVector& Centre, float Radius, const FVornIndicatorStyle& Style);
	// Size is (length along the yaw, width); nothing when either is <= 1.
	void DrawRect(const FVector& Centre, float YawDegrees, const FVector2D& Size, const FVornIndicatorStyle& Style);
	// A sector whose axis points along the yaw; nothing when Radius <= 1 or AngleDegrees <= 0.
	void DrawCone(const FVector& Apex, float YawDegrees, float Radius, float AngleDegrees, const FVornIndicatorStyle& Style);
	// A rectangle along the ground from Start to End; nothing when the horizontal length is below 10.
	void DrawLine(const FVector& Start, const FVector& End, float Width, const FVornIndicatorStyle& Style);
	// Hides every plane not drawn since BeginFrame.
	void EndFrame();
	// The next plane of the frame, the ground height under Point (remembered while the plane's spot moves
	// less than 2 units across and 30 up or down) and its index in the pool.
	UStaticMeshComponent* AcquirePlane(const FVector& Point, float& OutGroundZ, int32& OutIndex);

	int32 GetNumPlanes() const { return static_cast<int32>(Pool.size()); }
	int32 GetUsedThisFrame() const { return UsedThisFrame; }
	UStaticMeshComponent* GetPlane(int32 Index) const;
	UMaterialInstanceDynamic* GetPlaneMaterial(int32 Index) const;

	// Turns a static mesh component into an indicator plane (the plane mesh, no collision, shadow, decals
	// or navigation) and gives it a dynamic instance of the indicator material in slot 0, which it
	// returns; null without component or material, or on a dedicated server.
	static UMaterialInstanceDynamic* SetupIndicatorMesh(UStaticMeshComponent* Component);
	// Scales the plane to Size (world units, at least 1 each) and writes the style into the material.
	static void ApplyIndicatorStyle(USceneComponent* Plane, UMaterialInstanceDynamic* Material, const FVector2D& Size,
		const FVornIndicatorStyle& Style);
	// The indicator material, loaded once for the process; null when it or the plane mesh is missing.
	static UMaterialInterface* GetIndicatorMaterial();

	// The ground height under Location's X and Y: the first world-static surface met by a downward trace
	// from HintZ + 300 to HintZ - 600 whose actor is neither a vision blocker nor a prop's collision;
	// HintZ when nothing qualifies or there is no world.
	static float TraceGroundZ(const UObject* WorldContext, const FVector& Location, float HintZ);

private:
	void PlaceShape(const FVector& Point, const FRotator& Rotation, const FVector2D& Size, const FVornIndicatorStyle& Style);

	TArray<TObjectPtr<UStaticMeshComponent>> Pool;
	TArray<TObjectPtr<UMaterialInstanceDynamic>> Materials;
	TArray<FVector> LastQueryPoints;
	TArray<float> LastGroundHeights;
	int32 UsedThisFrame = 0;
};
