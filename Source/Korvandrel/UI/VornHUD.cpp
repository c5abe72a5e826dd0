#include "Korvandrel/UI/VornHUD.h"

#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Map/VornMapInfo.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornTypes.h"

VORN_IMPLEMENT_CLASS(AVornHUD)

AVornPlayerController* AVornHUD::GetVornController() const
{
	return Cast<AVornPlayerController>(GetOwningPlayerController());
}

bool AVornHUD::IsPointOverHud(const FVector2D& ScreenPoint) const
{
	for (const FVornHudRect& Rect : PanelRects)
		if (Rect.Contains(ScreenPoint)) return true;
	return false;
}

bool AVornHUD::IsPointInMinimap(const FVector2D& ScreenPoint) const
{
	if (!bMinimapShown) return false;
	const double Scale = GetSafeScale();
	const double X = ScreenPoint.X / Scale, Y = ScreenPoint.Y / Scale;
	return X > MinimapMinX && X < MinimapMaxX && Y > MinimapMinY && Y < MinimapMaxY;
}

FVector AVornHUD::MinimapToWorld(const FVector2D& ScreenPoint) const
{
	const double Scale = GetSafeScale();
	const double Width = MinimapMaxX - MinimapMinX, Height = MinimapMaxY - MinimapMinY;
	if (Width <= 0.0 || Height <= 0.0) return FVector::ZeroVector;
	const double U = (ScreenPoint.X / Scale - MinimapMinX) / Width;
	const double V = (ScreenPoint.Y / Scale - MinimapMinY) / Height;
	const double Half = AVornMapInfo::GetMapHalfExtent(this);
	// North (+X) is up, east (+Y) is right.
	return FVector((0.5 - V) * 2.0 * Half, (U - 0.5) * 2.0 * Half, 0.0);
}

bool AVornHUD::HandleClick(const FVector2D& ScreenPoint)
{
	AVornPlayerController* Controller = GetVornController();
	if (IsPointInMinimap(ScreenPoint))
	{
		if (!Controller) return true;
		if (const UWorld* World = GetWorld()) Controller->LastMinimapClickTime = static_cast<float>(World->GetTimeSeconds());
		const FVector Point = MinimapToWorld(ScreenPoint);
		// A click that completes no pending command is the camera's (it jumps there).
		Controller->HandlePendingGroundClick(Point);
		return true;
	}
	return IsPointOverHud(ScreenPoint);
}

bool AVornHUD::HandleRightClick(const FVector2D& ScreenPoint)
{
	AVornPlayerController* Controller = GetVornController();
	if (IsPointInMinimap(ScreenPoint))
	{
		if (!Controller) return true;
		FVornOrder Order;
		Order.Type = EVornOrderType::Move;
		Order.TargetLocation = MinimapToWorld(ScreenPoint);
		const bool bQueue = Controller->IsQueueModifierDown();
		if (Controller->IsAltDown())
			Controller->IssueOrderToSquad(Order, bQueue);
		else
			Controller->IssueOrderToSelection(Order, bQueue);
		return true;
	}
	return IsPointOverHud(ScreenPoint);
}
