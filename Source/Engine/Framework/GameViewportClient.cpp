/*
 * Passes the window's input to the local player controllers that look through this viewport, and
 * draws their HUDs. TickInput drains the queue, lets a focused widget take key presses and text,
 * and gives the rest to each viewer's input subsystem. Draw prepares one shared canvas, lets each
 * viewer's HUD paint on it and then serves a pending screenshot. Both reach the controllers
 * through ForEachViewer and use the game instance's world when the caller gives none.
 */
#include "Engine/Framework/GameViewportClient.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Paths.h"

#include "Engine/Framework/HUD.h"
#include "Engine/Framework/Screenshot.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/Render/Canvas.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/ImageWriter.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/GameInstance.h"

#include <filesystem>

VORN_IMPLEMENT_CLASS(UGameViewportClient)

namespace
{
	// The local player controllers of the world that look through this viewport.
	template <class FVisitor> void ForEachViewer(UWorld* World, const UGameViewportClient* Viewport, FVisitor Visit)
	{
		if (!World) return;
		// Collected first and visited afterwards, because a visit can run game code that spawns or
		// destroys controllers while the actor range is being walked. For the same reason each one
		// is checked again just before its visit.
		TArray<APlayerController*> Viewers;
		for (APlayerController* Controller : TActorRange<APlayerController>(World))
		{
			ULocalPlayer* Local = Controller->GetLocalPlayer();
			if (Local && Local->GetViewportClient() == Viewport && Controller->IsLocalController()) Viewers.push_back(Controller);
		}
		for (APlayerController* Controller : Viewers)
			if (IsValid(Controller) && !Controller->IsActorBeingDestroyed()) Visit(Controller);
	}
}

UGameViewportClient::UGameViewportClient() = default;

void UGameViewportClient::SetViewportSize(int32 InSizeX, int32 InSizeY)
{
	// Negative sizes become zero: (-5, 720) is stored as 0 by 720.
	SizeX = std::max(0, InSizeX);
	SizeY = std::max(0, InSizeY);
}

bool UGameViewportClient::GetMousePosition(FVector2D& OutPosition) const
{
	// OutPosition is left untouched when the mouse has no position.
	if (!bHasMousePosition) return false;
	OutPosition = MousePosition;
	return true;
}

void UGameViewportClient::SetMousePosition(const FVector2D& InPosition)
{
	MousePosition = InPosition;
	bHasMousePosition = true;
}

void UGameViewportClient::SetFocus(bool bInHasFocus)
{
	// Only the change from focused to unfocused is queued, so repeated calls with false add one
	// event. TickInput later releases the keyboard focus on it.
	if (bHasFocus && !bInHasFocus) InputQueue.PushFocusLost();
	bHasFocus = bInHasFocus;
}

UCanvas* UGameViewportClient::GetCanvas() const
{
	return Cast<UCanvas>(Canvas.Get());
}

UWorld* UGameViewportClient::ResolveWorld(UWorld* World) const
{
	if (World) return World;
	const UGameInstance* Instance = GetTypedOuter<UGameInstance>();
	return Instance ? Instance->GetWorld() : nullptr;
}

void UGameViewportClient::TickInput(UWorld* World, float DeltaSeconds)
{
	// Reported mouse moves keep their place among the clicks; the viewport's own mouse state is only
	// forwarded when the reports did not already end on it.
	const TArray<FInputEvent> Drained = InputQueue.Drain();
	TArray<FInputEvent> Reported;
	for (const FInputEvent& Event : Drained)
	{
		// The event is not swallowed: with the focus gone it falls through to Reported, so the
		// players' input hears of it too.
		if (Event.Type == EInputEventType::FocusLost) KeyboardFocus.reset();
		// A focused widget takes key presses and text; the widget may give the focus up on any of them.
		if (const std::shared_ptr<IViewportKeyboardFocus> Focus = KeyboardFocus.lock())
		{
			// Mouse buttons and key releases pass on to the players, so a key held before the
			// widget took the focus can still come up.
			if (Event.Type == EInputEventType::KeyDown && !Event.Key.IsMouseButton())
			{
				Focus->OnFocusKeyDown(Event.Key, Event.bRepeat);
				continue;
			}
			if (Event.Type == EInputEventType::Text)
			{
				Focus->OnFocusText(Event.Text);
				continue;
			}
		}
		Reported.push_back(Event);
		if (Event.Type == EInputEventType::MouseMove)
		{
			// Remembers where the reports leave the mouse, for the comparison after the loop.
			ForwardedMousePosition = Event.Position;
			bForwardedHasMousePosition = true;
		}
		else if (Event.Type == EInputEventType::MouseLeave)
		{
			bForwardedHasMousePosition = false;
		}
	}
	// If the reports end at (10, 20) and the viewport's mouse is also there, nothing is added; if
	// it is at (15, 20), one more move follows. Positions count only while the mouse has one.
	const bool bMouseChanged = bHasMousePosition != bForwardedHasMousePosition || (bHasMousePosition && MousePosition != ForwardedMousePosition);
	ForEachViewer(ResolveWorld(World), this, [this, bMouseChanged, &Reported, DeltaSeconds](APlayerController* Controller)
	{
		UEnhancedInputLocalPlayerSubsystem* Input = Controller->GetInputSubsystem();
		if (!Input) return;
		// Every viewer receives the whole batch, and its Tick comes after the pushes so that this
		// frame's events are handled in this frame.
		for (const FInputEvent& Event : Reported) Input->GetEventQueue().Push(Event);
		if (bMouseChanged)
		{
			if (bHasMousePosition)
				Input->GetEventQueue().PushMouseMove(MousePosition);
			else
				Input->GetEventQueue().PushMouseLeave();
		}
		Input->Tick(DeltaSeconds);
	});
	ForwardedMousePosition = MousePosition;
	bForwardedHasMousePosition = bHasMousePosition;
}

void UGameViewportClient::Draw(UWorld* InWorld)
{
	UCanvas* FrameCanvas = GetCanvas();
	if (!FrameCanvas)
	{
		// Made on the first draw and reused; Init below gives it the current size each frame, so a
		// resize shows at the next draw.
		FrameCanvas = NewObject<UCanvas>(this, nullptr, FName("ViewportCanvas"));
		Canvas = FrameCanvas;
	}
	FrameCanvas->Init(SizeX, SizeY);
	ForEachViewer(ResolveWorld(InWorld), this, [this, FrameCanvas](APlayerController* Controller)
	{
		// Set right before this viewer's HUD draws, since the viewers share the canvas and the
		// next one replaces the projection.
		if (const APlayerCameraManager* Camera = Controller->PlayerCameraManager.Get())
			FrameCanvas->SetViewProjection(Camera->GetCameraCacheView().CalculateViewProjectionMatrix(GetViewportSize()));
		if (AHUD* HUD = Controller->GetHUD()) HUD->PostRender(FrameCanvas);
	});
	// Comes after all the HUDs, so the picture contains them.
	if (FScreenshotRequest::IsScreenshotRequested()) WriteScreenshot(*FrameCanvas);
}

void UGameViewportClient::WriteScreenshot(const UCanvas& FrameCanvas)
{
	const FString Path = FScreenshotRequest::GetFilename();
	// The name is read before the reset, and the reset precedes the write, so a failed write is
	// not tried again every frame.
	FScreenshotRequest::Reset();
	std::error_code Error;
	// The error code overload does not throw; a folder that could not be made shows up as a failed
	// write in the log.
	std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Error);
	const bool bWritten = FImageWriter::WritePng(Path, FrameCanvas.Rasterize());
	VORN_LOG(LogEngine, Log, "Screenshot %s: %s", bWritten ? "written" : "failed", Path.c_str());
}

bool UGameViewportClient::SetHardwareCursor(EMouseCursor Shape, const FString& CursorPath, const FVector2D& HotSpot)
{
	// The order is the preference: with both a .cur and a .png of that name, the .cur is taken.
	// When no file exists, the shape keeps the cursor it had.
	for (const char* Extension : {".ani", ".cur", ".png", "@1.25x.png", "@1.5x.png", "@1.75x.png", "@2x.png", "@3x.png"})
	{
		const FString File = FPaths::Combine(FPaths::ContentDir(), CursorPath + Extension);
		if (!FPaths::FileExists(File)) continue;
		HardwareCursors[static_cast<uint8>(Shape)] = FHardwareCursor{File, HotSpot};
		return true;
	}
	return false;
}

const UGameViewportClient::FHardwareCursor* UGameViewportClient::FindHardwareCursor(EMouseCursor Shape) const
{
	const auto Found = HardwareCursors.find(static_cast<uint8>(Shape));
	return Found == HardwareCursors.end() ? nullptr : &Found->second;
}
