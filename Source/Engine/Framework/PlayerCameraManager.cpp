/*
 * Works out one player's view on each tick and caches it; the view getters read that copy. An
 * update settles the target again, starts from a default view and lets the target write over it. A
 * new target therefore shows in GetViewTarget at once, but in the cached view only after the next
 * UpdateCamera.
 */
#include "Engine/Framework/PlayerCameraManager.h"

#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"

VORN_IMPLEMENT_CLASS(APlayerCameraManager)

APlayerCameraManager::APlayerCameraManager()
{
	// After pawns and their cameras have moved this frame, and while paused too.
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.TickGroup = TG_PostUpdateWork;
	PrimaryActorTick.bTickEvenWhenPaused = true;
	SetActorHiddenInGame(true);
	SetActorEnableCollision(false);
}

void APlayerCameraManager::InitializeFor(APlayerController* PlayerController)
{
	PCOwner = PlayerController;
	// Needs PCOwner set first, because a null target is resolved through it. The update that
	// follows fills the cache before the first tick.
	SetViewTarget(nullptr);
	UpdateCamera(0.f);
}

APlayerController* APlayerCameraManager::GetOwningPlayerController() const
{
	return PCOwner.Get();
}

AActor* APlayerCameraManager::ResolveViewTarget() const
{
	if (AActor* Target = ViewTarget.Target.Get(); Target && !Target->IsActorBeingDestroyed()) return Target;
	APlayerController* Controller = PCOwner.Get();
	if (!Controller) return nullptr;
	if (APawn* Pawn = Controller->GetPawn(); Pawn && !Pawn->IsActorBeingDestroyed()) return Pawn;
	return Controller;
}

void APlayerCameraManager::SetViewTarget(AActor* NewViewTarget)
{
	// Stored first because ResolveViewTarget reads it; the second store replaces a null or dying
	// target with the pawn or the controller.
	ViewTarget.Target = NewViewTarget;
	ViewTarget.Target = ResolveViewTarget();
}

AActor* APlayerCameraManager::GetViewTarget() const
{
	return ResolveViewTarget();
}

void APlayerCameraManager::UpdateCamera(float DeltaTime)
{
	// Storing the result makes a fallback stick: a pawn picked here stays the target until it goes
	// or another is set.
	ViewTarget.Target = ResolveViewTarget();
	ViewTarget.POV = FMinimalViewInfo();
	ViewTarget.POV.FOV = DefaultFOV;
	ViewTarget.POV.AspectRatio = DefaultAspectRatio;
	UpdateViewTarget(ViewTarget, DeltaTime);
	CameraCachePOV = ViewTarget.POV;
}

void APlayerCameraManager::UpdateViewTarget(FTViewTarget& OutVT, float DeltaTime)
{
	AActor* Target = OutVT.Target.Get();
	// Without a target the view keeps the defaults UpdateCamera has just put in.
	if (!Target) return;
	if (APawn* Pawn = Cast<APawn>(Target))
	{
		Pawn->CalcCamera(DeltaTime, OutVT.POV);
		return;
	}
	if (APlayerController* Controller = Cast<APlayerController>(Target))
	{
		OutVT.POV.Location = Controller->GetActorLocation();
		OutVT.POV.Rotation = Controller->GetControlRotation();
		return;
	}
	if (UCameraComponent* Camera = Target->FindComponentByClass<UCameraComponent>(); Camera && Camera->IsActive())
	{
		Camera->GetCameraView(DeltaTime, OutVT.POV);
		return;
	}
	OutVT.POV.Location = Target->GetActorLocation();
	OutVT.POV.Rotation = Target->GetActorRotation();
}

void APlayerCameraManager::GetCameraViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	OutLocation = CameraCachePOV.Location;
	OutRotation = CameraCachePOV.Rotation;
}

void APlayerCameraManager::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	UpdateCamera(DeltaSeconds);
}
