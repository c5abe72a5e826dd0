#pragma once
// The on-screen display of one local player, drawn every frame on a canvas. The viewport hands the
// canvas to PostRender, which calls DrawHUD; Canvas is set only while the frame is being drawn. Only
// machines with a local player have HUDs (never a dedicated server).
#include "Engine/Core/Math.h"
#include "Engine/World/Actor.h"

class APlayerController;
class APawn;
class UCanvas;
class UFont;

class AHUD : public AActor
{
	VORN_CLASS(AHUD, AActor)

public:
	AHUD();

	// The controller this HUD belongs to (its owner).
	TWeakObjectPtr<APlayerController> PlayerOwner;
	// The canvas of the frame being drawn; null outside PostRender.
	TObjectPtr<UCanvas> Canvas;
	bool bShowHUD = true;

	APlayerController* GetOwningPlayerController() const;
	APawn* GetOwningPawn() const;
	void ShowHUD() { bShowHUD = !bShowHUD; }

	// One frame: DrawHUD on that canvas, when the HUD is shown and has its controller.
	virtual void PostRender(UCanvas* InCanvas);
	// What the HUD draws each frame.
	virtual void DrawHUD() {}

	// Drawing helpers; each does nothing without a canvas.
	void DrawText(const FString& Text, FLinearColor TextColor, float ScreenX, float ScreenY, const UFont* Font = nullptr, float Scale = 1.f);
	void DrawRect(FLinearColor RectColor, float ScreenX, float ScreenY, float ScreenW, float ScreenH);
	void DrawLine(float StartScreenX, float StartScreenY, float EndScreenX, float EndScreenY, FLinearColor LineColor, float LineThickness = 0.f);
	// 0 x 0 without a canvas.
	void GetTextSize(const FString& Text, float& OutWidth, float& OutHeight, const UFont* Font = nullptr, float Scale = 1.f) const;
	// Screen position (X, Y) and depth (Z, 0 behind the view) of a world point through the frame's view.
	FVector Project(const FVector& Location) const;
	bool Deproject(float ScreenX, float ScreenY, FVector& WorldPosition, FVector& WorldDirection) const;

	void PostInitializeComponents() override;
};
