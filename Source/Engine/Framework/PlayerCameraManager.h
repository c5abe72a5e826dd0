#pragma once
// The view of one player: which actor it looks through (its view target) and the camera that results
// (location, rotation, field of view), worked out once per frame after everything has moved.
// A pawn view target gives its camera through APawn::CalcCamera; another actor gives its first active
// camera component, else its own location and rotation; the controller itself gives its place and aim.
#include "Engine/Framework/MinimalViewInfo.h"
#include "Engine/World/Actor.h"

class APlayerController;

struct FTViewTarget
{
	TWeakObjectPtr<AActor> Target;
	FMinimalViewInfo POV;
};

class APlayerCameraManager : public AActor
{
	VORN_CLASS(APlayerCameraManager, AActor)

public:
	APlayerCameraManager();

	float DefaultFOV = 90.f;
	float DefaultAspectRatio = 1.777778f;

	// Called once by the controller that spawned it.
	virtual void InitializeFor(APlayerController* PlayerController);
	APlayerController* GetOwningPlayerController() const;

	// Null falls back to the controller's pawn, else the controller.
	virtual void SetViewTarget(AActor* NewViewTarget);
	AActor* GetViewTarget() const;

	// Works the view out now (the manager also does it every frame in the last tick group).
	virtual void UpdateCamera(float DeltaTime);

	const FMinimalViewInfo& GetCameraCacheView() const { return CameraCachePOV; }
	FVector GetCameraLocation() const { return CameraCachePOV.Location; }
	FRotator GetCameraRotation() const { return CameraCachePOV.Rotation; }
	float GetFOVAngle() const { return CameraCachePOV.FOV; }
	void GetCameraViewPoint(FVector& OutLocation, FRotator& OutRotation) const;

	void Tick(float DeltaSeconds) override;

protected:
	// Fills OutVT.POV from its target.
	virtual void UpdateViewTarget(FTViewTarget& OutVT, float DeltaTime);

private:
	AActor* ResolveViewTarget() const;

	TWeakObjectPtr<APlayerController> PCOwner;
	FTViewTarget ViewTarget;
	FMinimalViewInfo CameraCachePOV;
};
