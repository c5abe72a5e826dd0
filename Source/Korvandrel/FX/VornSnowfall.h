#pragma once
// The world's snowfall: flakes in a box that follows the camera's focus while it snows. One per world,
// found or spawned by the local camera. Headless nothing is drawn; the actor keeps what would be.
#include "Engine/World/Actor.h"

class UMaterialInterface;

class AVornSnowfall : public AActor
{
	VORN_CLASS(AVornSnowfall, AActor)

public:
	AVornSnowfall();

	// The world's snowfall, spawned when missing; none without a world or on a dedicated server.
	static AVornSnowfall* FindOrSpawn(UWorld* World);

	// Starts or stops the snow; the first start builds the flakes (none without the snow material).
	void SetSnowing(bool bOn);
	bool IsSnowing() const { return bSnowing; }
	// Where the camera looks and moves; the flake box centres on the focus.
	void SetViewpoint(const FVector& Focus, const FVector& CameraLocation, const FVector& CameraVelocity);
	const FVector& GetFocus() const { return Focus; }
	const FVector& GetCameraLocation() const { return CameraLocation; }
	const FVector& GetCameraVelocity() const { return CameraVelocity; }
	int32 GetFlakeCount() const { return FlakeCount; }

private:
	bool bSnowing = false;
	bool bFlakesBuilt = false;
	int32 FlakeCount = 0;
	TObjectPtr<UMaterialInterface> Material;
	FVector Focus = FVector::ZeroVector;
	FVector CameraLocation = FVector::ZeroVector;
	FVector CameraVelocity = FVector::ZeroVector;
};
