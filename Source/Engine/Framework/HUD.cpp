/*
 * Ties a HUD to the controller that owns it and turns its drawing calls into canvas items.
 * PostRender lends the canvas to DrawHUD through a member, and the helpers read it from there, so
 * they take no canvas argument and have an effect only during that call.
 */
#include "Engine/Framework/HUD.h"

#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Render/Canvas.h"

VORN_IMPLEMENT_CLASS(AHUD)

AHUD::AHUD()
{
	// This hides the actor in the world; whether the HUD draws is decided by bShowHUD.
	SetActorHiddenInGame(true);
	SetActorEnableCollision(false);
}

void AHUD::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	// Read once, so the owner must be set before components are initialized; this class does not
	// follow a later change.
	PlayerOwner = GetOwner<APlayerController>();
}

APlayerController* AHUD::GetOwningPlayerController() const
{
	return PlayerOwner.Get();
}

APawn* AHUD::GetOwningPawn() const
{
	const APlayerController* Controller = PlayerOwner.Get();
	return Controller ? Controller->GetPawn() : nullptr;
}

void AHUD::PostRender(UCanvas* InCanvas)
{
	Canvas = InCanvas;
	// The controller is held weakly and may be gone before the HUD, so it is tested every frame.
	if (InCanvas && bShowHUD && PlayerOwner.IsValid()) DrawHUD();
	// Cleared even when nothing was drawn, so a helper called between frames finds no canvas.
	Canvas = nullptr;
}

void AHUD::DrawText(const FString& Text, FLinearColor TextColor, float ScreenX, float ScreenY, const UFont* Font, float Scale)
{
	UCanvas* C = Canvas.Get();
	if (!C || Text.empty()) return;
	FCanvasTextItem Item(FVector2D(ScreenX, ScreenY), Text, UCanvas::ResolveFont(Font), TextColor);
	Item.Scale = FVector2D(Scale, Scale);
	C->DrawItem(Item);
}

void AHUD::DrawRect(FLinearColor RectColor, float ScreenX, float ScreenY, float ScreenW, float ScreenH)
{
	if (UCanvas* C = Canvas.Get()) C->DrawItem(FCanvasTileItem(FVector2D(ScreenX, ScreenY), FVector2D(ScreenW, ScreenH), RectColor));
}

void AHUD::DrawLine(float StartScreenX, float StartScreenY, float EndScreenX, float EndScreenY, FLinearColor LineColor, float LineThickness)
{
	UCanvas* C = Canvas.Get();
	if (!C) return;
	FCanvasLineItem Item(FVector2D(StartScreenX, StartScreenY), FVector2D(EndScreenX, EndScreenY));
	Item.SetColor(LineColor);
	Item.LineThickness = LineThickness;
	C->DrawItem(Item);
}

void AHUD::GetTextSize(const FString& Text, float& OutWidth, float& OutHeight, const UFont* Font, float Scale) const
{
	OutWidth = OutHeight = 0.f;
	if (const UCanvas* C = Canvas.Get()) C->TextSize(Font, Text, OutWidth, OutHeight, Scale, Scale);
}

FVector AHUD::Project(const FVector& Location) const
{
	const UCanvas* C = Canvas.Get();
	// The zero vector has depth 0, the same answer as for a point behind the view.
	return C ? C->Project(Location) : FVector::ZeroVector;
}

bool AHUD::Deproject(float ScreenX, float ScreenY, FVector& WorldPosition, FVector& WorldDirection) const
{
	// Set first, so the results are defined even without a canvas.
	WorldPosition = WorldDirection = FVector::ZeroVector;
	const UCanvas* C = Canvas.Get();
	return C && C->Deproject(FVector2D(ScreenX, ScreenY), WorldPosition, WorldDirection);
}
