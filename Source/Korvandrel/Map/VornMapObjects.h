#pragma once
// What the placed map objects (capture points, the intel case, runes, quad bikes) share: their pawn
// trigger zones, the basic-shape placeholders that stand in until the art loads, the tint material and
// the one question they all ask of the units inside them.
#include "Engine/Core/Math.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;
class UMaterialInstanceDynamic;
class UMeshComponent;
class UObject;
class UPrimitiveComponent;
class USphereComponent;
class UStaticMeshComponent;

namespace VornMapObjects
{
	// A trigger that only pawns overlap: query only, no navigation effect, overlap events on.
	void SetupPawnZone(USphereComponent* Zone, float Radius);
	// The engine's basic shape ("Cube", "Cylinder") with the basic shape material, without collision or
	// navigation effect.
	void SetupBasicShape(UStaticMeshComponent* Mesh, const char* ShapeName);
	// Loads the prop mesh ShortName into Mesh at RelativeLocation with scale 1; false (Mesh unchanged)
	// when content lacks it.
	bool SetStaticMeshByName(UStaticMeshComponent* Mesh, const FString& ShortName, const FVector& RelativeLocation);
	// The mesh's "Team" slot when it is a dynamic instance already, else a dynamic instance of its first
	// material; none without a material.
	UMaterialInstanceDynamic* MakeTintMaterial(UMeshComponent* Mesh);
	// The first unit overlapping Zone that is alive and a commander; none when there is none.
	AVornUnitBase* FindLivingCommander(const UPrimitiveComponent* Zone);
	// Whether the unit is alive and one of the kinds that hold ground: commanders and squad soldiers.
	bool IsCapturer(const AVornUnitBase* Unit);
	// The local player's camera yaw; 0 without a local player.
	float GetLocalViewYaw(const UObject* WorldContext);
}
