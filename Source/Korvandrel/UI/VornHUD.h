#pragma once
// The HUD of a match. The player controller offers it every left and right press in the world first;
// only presses it does not take reach selection and orders. It keeps the rectangles of what it drew
// this frame (panels, click boxes, the minimap, the chat panel) so that the controller's cursor and
// click code can ask whether a screen point lies on it.
#include "Engine/Framework/HUD.h"

class AVornPlayerController;

// A screen rectangle in pixels, bounds included.
struct FVornHudRect
{
	double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

	bool Contains(const FVector2D& Point) const { return Point.X >= MinX && Point.X <= MaxX && Point.Y >= MinY && Point.Y <= MaxY; }
};

class AVornHUD : public AHUD
{
	VORN_CLASS(AVornHUD, AHUD)

public:
	// Panels and click boxes drawn this frame, in screen pixels.
	TArray<FVornHudRect> PanelRects;

	// The minimap: shown or not, its rectangle in HUD units, and screen pixels per HUD unit.
	bool bMinimapShown = false;
	double MinimapMinX = 0, MinimapMinY = 0, MinimapMaxX = 0, MinimapMaxY = 0;
	float HudScale = 1.f;

	// The open chat panel of this frame, in unscaled HUD units; not valid while the chat is closed.
	bool bChatPanelValid = false;
	double ChatPanelLeft = 0, ChatPanelTop = 0, ChatPanelRight = 0, ChatPanelBottom = 0;
	// The height of one chat line, measured each frame.
	float ChatLineHeight = 14.f;

	// "talentos", "selecao", "ajuda" or none.
	FName OpenInfoTab;

	// The point lies on a drawn panel or click box.
	bool IsPointOverHud(const FVector2D& ScreenPoint) const;
	// The minimap is shown and point / scale lies strictly inside its rectangle.
	bool IsPointInMinimap(const FVector2D& ScreenPoint) const;
	// The world point under a screen point of the minimap (the map's square, north up).
	FVector MinimapToWorld(const FVector2D& ScreenPoint) const;

	// A left press: true when a panel or the minimap took it.
	bool HandleClick(const FVector2D& ScreenPoint);
	// A right press: on the minimap a move order to the mapped point; true when taken.
	bool HandleRightClick(const FVector2D& ScreenPoint);

	AVornPlayerController* GetVornController() const;

	void DrawHUD() override;
	// The open chat: its frame, the history from the scrolled line up, the channel tag and the typed text.
	void DrawChatPanel();

private:
	float GetSafeScale() const { return HudScale < 0.1f ? 0.1f : HudScale; }
};
