#include "Engine/Platform/SdlWindow.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Input/InputEventQueue.h"
#include "Engine/Render/Canvas.h"
#include "Engine/Render/CanvasDrawCall.h"
#include "Engine/Render/CanvasRasterizer.h"
#include "Engine/Render/ColorSpace.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/Texture2D.h"
#include "Engine/Render/WorldRenderer.h"

#include <SDL.h>

#include <cstddef>
#include <cstdlib>
#include <unordered_map>

// The frame's vertices go to SDL as they are.
static_assert(sizeof(FWorldRenderVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(FWorldRenderVertex, X) == offsetof(SDL_Vertex, position));
static_assert(offsetof(FWorldRenderVertex, R) == offsetof(SDL_Vertex, color));
static_assert(offsetof(FWorldRenderVertex, U) == offsetof(SDL_Vertex, tex_coord));

namespace
{
	FKey KeyFromKeycode(SDL_Keycode Code)
	{
		if (Code >= SDLK_a && Code <= SDLK_z) return FKey(static_cast<EKeyIndex>(KeyIndex_A + (Code - SDLK_a)));
		switch (Code)
		{
		case SDLK_0: case SDLK_KP_0: return EKeys::Zero;
		case SDLK_1: case SDLK_KP_1: return EKeys::One;
		case SDLK_2: case SDLK_KP_2: return EKeys::Two;
		case SDLK_3: case SDLK_KP_3: return EKeys::Three;
		case SDLK_4: case SDLK_KP_4: return EKeys::Four;
		case SDLK_5: case SDLK_KP_5: return EKeys::Five;
		case SDLK_6: case SDLK_KP_6: return EKeys::Six;
		case SDLK_7: case SDLK_KP_7: return EKeys::Seven;
		case SDLK_8: case SDLK_KP_8: return EKeys::Eight;
		case SDLK_9: case SDLK_KP_9: return EKeys::Nine;
		case SDLK_F1: return EKeys::F1;
		case SDLK_F2: return EKeys::F2;
		case SDLK_F3: return EKeys::F3;
		case SDLK_F4: return EKeys::F4;
		case SDLK_F5: return EKeys::F5;
		case SDLK_F6: return EKeys::F6;
		case SDLK_F7: return EKeys::F7;
		case SDLK_F8: return EKeys::F8;
		case SDLK_F9: return EKeys::F9;
		case SDLK_F10: return EKeys::F10;
		case SDLK_F11: return EKeys::F11;
		case SDLK_F12: return EKeys::F12;
		case SDLK_ESCAPE: return EKeys::Escape;
		case SDLK_RETURN: case SDLK_KP_ENTER: return EKeys::Enter;
		case SDLK_TAB: return EKeys::Tab;
		case SDLK_SPACE: return EKeys::SpaceBar;
		case SDLK_BACKSPACE: return EKeys::BackSpace;
		case SDLK_DELETE: return EKeys::Delete;
		case SDLK_INSERT: return EKeys::Insert;
		case SDLK_HOME: return EKeys::Home;
		case SDLK_END: return EKeys::End;
		case SDLK_PAGEUP: return EKeys::PageUp;
		case SDLK_PAGEDOWN: return EKeys::PageDown;
		case SDLK_UP: return EKeys::Up;
		case SDLK_DOWN: return EKeys::Down;
		case SDLK_LEFT: return EKeys::Left;
		case SDLK_RIGHT: return EKeys::Right;
		case SDLK_CAPSLOCK: return EKeys::CapsLock;
		case SDLK_BACKQUOTE: return EKeys::Tilde;
		case SDLK_MINUS: return EKeys::Hyphen;
		case SDLK_EQUALS: return EKeys::Equals;
		case SDLK_LEFTBRACKET: return EKeys::LeftBracket;
		case SDLK_RIGHTBRACKET: return EKeys::RightBracket;
		case SDLK_BACKSLASH: return EKeys::Backslash;
		case SDLK_SEMICOLON: return EKeys::Semicolon;
		case SDLK_QUOTE: return EKeys::Apostrophe;
		case SDLK_COMMA: return EKeys::Comma;
		case SDLK_PERIOD: return EKeys::Period;
		case SDLK_SLASH: return EKeys::Slash;
		case SDLK_LSHIFT: return EKeys::LeftShift;
		case SDLK_RSHIFT: return EKeys::RightShift;
		case SDLK_LCTRL: return EKeys::LeftControl;
		case SDLK_RCTRL: return EKeys::RightControl;
		case SDLK_LALT: return EKeys::LeftAlt;
		case SDLK_RALT: return EKeys::RightAlt;
		default: return EKeys::Invalid;
		}
	}

	FKey KeyFromMouseButton(uint8 Button)
	{
		switch (Button)
		{
		case SDL_BUTTON_LEFT: return EKeys::LeftMouseButton;
		case SDL_BUTTON_RIGHT: return EKeys::RightMouseButton;
		case SDL_BUTTON_MIDDLE: return EKeys::MiddleMouseButton;
		case SDL_BUTTON_X1: return EKeys::ThumbMouseButton;
		case SDL_BUTTON_X2: return EKeys::ThumbMouseButton2;
		default: return EKeys::Invalid;
		}
	}

	// A texture's pixels on the graphics device, refreshed when the texture's resource changes.
	struct FDeviceTexture
	{
		SDL_Texture* Texture = nullptr;
		TWeakObjectPtr<const UTexture2D> Source;
		uint32 Revision = 0;
		int32 Width = 0, Height = 0;
	};
}

struct FSdlWindow::FState
{
	SDL_Window* Window = nullptr;
	SDL_Renderer* Renderer = nullptr;
	FSdlWindowSettings Settings;
	std::unordered_map<const UTexture2D*, FDeviceTexture> Textures;
	// The canvas of the frame, rasterised with alpha.
	SDL_Texture* CanvasTexture = nullptr;
	int32 CanvasWidth = 0, CanvasHeight = 0;
	FImage CanvasPixels;
	bool bVideoStarted = false;
	// Mouse buttons down over the window (SDL_BUTTON masks), from its own events: what decides capture.
	uint32 ButtonsDown = 0;

	~FState()
	{
		if (Window) SDL_SetWindowMouseGrab(Window, SDL_FALSE);
		SDL_ShowCursor(SDL_ENABLE);
		for (auto& [Key, Entry] : Textures)
			if (Entry.Texture) SDL_DestroyTexture(Entry.Texture);
		if (CanvasTexture) SDL_DestroyTexture(CanvasTexture);
		if (Renderer) SDL_DestroyRenderer(Renderer);
		if (Window) SDL_DestroyWindow(Window);
		if (bVideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}

	// Window coordinates to drawing-area pixels.
	FVector2D ToPixels(int32 X, int32 Y) const
	{
		int32 WindowWidth = 0, WindowHeight = 0, PixelWidth = 0, PixelHeight = 0;
		SDL_GetWindowSize(Window, &WindowWidth, &WindowHeight);
		SDL_GetRendererOutputSize(Renderer, &PixelWidth, &PixelHeight);
		const double ScaleX = WindowWidth > 0 ? double(PixelWidth) / WindowWidth : 1.0;
		const double ScaleY = WindowHeight > 0 ? double(PixelHeight) / WindowHeight : 1.0;
		return FVector2D(X * ScaleX, Y * ScaleY);
	}

	SDL_Texture* GetDeviceTexture(const UTexture2D* Source)
	{
		const FTextureResource* Resource = Source ? Source->GetResource() : nullptr;
		if (!Resource || Resource->GetSizeX() <= 0 || Resource->GetSizeY() <= 0) return nullptr;
		FDeviceTexture& Entry = Textures[Source];
		// The same address can come back for another texture once the first is gone.
		if (Entry.Texture && (Entry.Source.Get() != Source || Entry.Width != Source->GetSizeX() || Entry.Height != Source->GetSizeY()))
		{
			SDL_DestroyTexture(Entry.Texture);
			Entry = FDeviceTexture();
		}
		if (!Entry.Texture)
		{
			Entry.Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, Source->GetSizeX(), Source->GetSizeY());
			if (!Entry.Texture) return nullptr;
			SDL_SetTextureBlendMode(Entry.Texture, SDL_BLENDMODE_BLEND);
			SDL_SetTextureScaleMode(Entry.Texture, Source->Filter == TF_Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
			Entry.Source = Source;
			Entry.Width = Source->GetSizeX();
			Entry.Height = Source->GetSizeY();
			Entry.Revision = Source->GetResourceRevision() - 1;
		}
		if (Entry.Revision != Source->GetResourceRevision())
		{
			// The resource's texels are what the game meant to show (sRGB bytes again, R, G, B, A).
			TArray<uint8> Bytes(size_t(Entry.Width) * size_t(Entry.Height) * 4);
			for (int32 Y = 0; Y < Entry.Height; ++Y)
				for (int32 X = 0; X < Entry.Width; ++X)
				{
					const FLinearColor Texel = Resource->GetTexel(X, Y);
					uint8* P = Bytes.data() + (size_t(Y) * size_t(Entry.Width) + size_t(X)) * 4;
					P[0] = ColorSpace::LinearToSRGB(Texel.R);
					P[1] = ColorSpace::LinearToSRGB(Texel.G);
					P[2] = ColorSpace::LinearToSRGB(Texel.B);
					P[3] = uint8(FMath::RoundToInt(FMath::Clamp(Texel.A, 0.f, 1.f) * 255.f));
				}
			SDL_UpdateTexture(Entry.Texture, nullptr, Bytes.data(), Entry.Width * 4);
			Entry.Revision = Source->GetResourceRevision();
		}
		return Entry.Texture;
	}

	// Applies the viewport's mouse settings for the buttons now held. SDL already keeps reporting a
	// mouse dragged out of the window while a button is down; what is left is the lock and the cursor.
	void UpdateMouseHold(const FViewportMouseSettings& Settings)
	{
		const bool bCaptured = Settings.IsCaptured(ButtonsDown != 0, (ButtonsDown & SDL_BUTTON_RMASK) != 0);
		const bool bFullscreen = (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN) != 0;
		const SDL_bool bLock = Settings.IsLocked(bCaptured, bFullscreen) ? SDL_TRUE : SDL_FALSE;
		// SDL holds the grab while the window has the input focus and takes it up again when it returns.
		if (((SDL_GetWindowFlags(Window) & SDL_WINDOW_MOUSE_GRABBED) != 0) != (bLock == SDL_TRUE)) SDL_SetWindowMouseGrab(Window, bLock);
		const int Shown = Settings.IsCursorHidden(bCaptured) ? SDL_DISABLE : SDL_ENABLE;
		if (SDL_ShowCursor(SDL_QUERY) != Shown) SDL_ShowCursor(Shown);
	}

	void DropStaleTextures()
	{
		for (auto It = Textures.begin(); It != Textures.end();)
		{
			if (!It->second.Source.Get())
			{
				if (It->second.Texture) SDL_DestroyTexture(It->second.Texture);
				It = Textures.erase(It);
			}
			else
			{
				++It;
			}
		}
	}

	void DrawCanvas(const UCanvas& Canvas, int32 Width, int32 Height)
	{
		if (Canvas.GetDrawCalls().empty() || Width <= 0 || Height <= 0) return;
		FCanvasRasterizer Rasterizer(Width, Height, FLinearColor(0, 0, 0, 0));
		for (const FCanvasDrawCall& Call : Canvas.GetDrawCalls()) Rasterizer.Draw(Call);
		// The rasteriser blends over transparent black, so its colours come premultiplied by coverage.
		CanvasPixels.Init(Width, Height, FColor(0, 0, 0, 0));
		for (int32 Y = 0; Y < Height; ++Y)
		{
			uint8* Row = CanvasPixels.GetRow(Y);
			for (int32 X = 0; X < Width; ++X)
			{
				const FLinearColor C = Rasterizer.GetLinearPixel(X, Y);
				if (C.A <= 0.f) continue;
				const float Alpha = FMath::Clamp(C.A, 0.f, 1.f);
				uint8* P = Row + size_t(X) * 4;
				P[0] = ColorSpace::LinearToSRGB(C.R / Alpha);
				P[1] = ColorSpace::LinearToSRGB(C.G / Alpha);
				P[2] = ColorSpace::LinearToSRGB(C.B / Alpha);
				P[3] = uint8(FMath::RoundToInt(Alpha * 255.f));
			}
		}
		if (!CanvasTexture || CanvasWidth != Width || CanvasHeight != Height)
		{
			if (CanvasTexture) SDL_DestroyTexture(CanvasTexture);
			CanvasTexture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, Width, Height);
			CanvasWidth = Width;
			CanvasHeight = Height;
			if (!CanvasTexture) return;
			SDL_SetTextureBlendMode(CanvasTexture, SDL_BLENDMODE_BLEND);
		}
		SDL_UpdateTexture(CanvasTexture, nullptr, CanvasPixels.Pixels.data(), Width * 4);
		SDL_RenderCopy(Renderer, CanvasTexture, nullptr, nullptr);
	}
};

FSdlWindow::FSdlWindow() = default;

FSdlWindow::~FSdlWindow()
{
	Close();
}

bool FSdlWindow::HasDisplay()
{
	const char* X11 = std::getenv("DISPLAY");
	const char* Wayland = std::getenv("WAYLAND_DISPLAY");
	return (X11 && *X11) || (Wayland && *Wayland);
}

bool FSdlWindow::Open(const FSdlWindowSettings& Settings, FString& OutError)
{
	Close();
	bCloseRequested = false;
	bRedrawRequested = true;
	if (!HasDisplay())
	{
		OutError = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
		return false;
	}
	auto NewState = std::make_unique<FState>();
	NewState->Settings = Settings;
	// The game's own loop owns the process's signals: Ctrl+C must reach it, not become a window event.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
	// The software renderer shows its frames straight through the window system (shared memory on X11)
	// instead of through another GL renderer, which under a software GL only adds a copy.
	SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		OutError = SDL_GetError();
		return false;
	}
	NewState->bVideoStarted = true;
	Uint32 Flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
	if (Settings.bResizable) Flags |= SDL_WINDOW_RESIZABLE;
	NewState->Window = SDL_CreateWindow(Settings.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(Settings.Width, 1),
		std::max(Settings.Height, 1), Flags);
	if (!NewState->Window)
	{
		OutError = SDL_GetError();
		return false;
	}
	NewState->Renderer = SDL_CreateRenderer(NewState->Window, -1, 0);
	if (!NewState->Renderer)
	{
		OutError = SDL_GetError();
		return false;
	}
	SDL_SetRenderDrawBlendMode(NewState->Renderer, SDL_BLENDMODE_BLEND);
	State = std::move(NewState);
	VORN_LOG(LogEngine, Log, "Window: %dx%d \"%s\" on the %s renderer", Settings.Width, Settings.Height, Settings.Title.c_str(),
		GetRendererName().c_str());
	return true;
}

void FSdlWindow::Close()
{
	State.reset();
}

bool FSdlWindow::IsOpen() const
{
	return State && State->Window && State->Renderer;
}

void FSdlWindow::GetDrawableSize(int32& OutWidth, int32& OutHeight) const
{
	OutWidth = OutHeight = 0;
	if (IsOpen()) SDL_GetRendererOutputSize(State->Renderer, &OutWidth, &OutHeight);
}

void FSdlWindow::PumpEvents(UGameViewportClient* Viewport)
{
	if (!IsOpen()) return;
	const Uint32 WindowId = SDL_GetWindowID(State->Window);
	FInputEventQueue* Queue = Viewport ? &Viewport->GetInputQueue() : nullptr;
	SDL_Event Event;
	while (SDL_PollEvent(&Event))
	{
		switch (Event.type)
		{
		case SDL_QUIT:
			bCloseRequested = true;
			break;
		case SDL_WINDOWEVENT:
			if (Event.window.windowID != WindowId) break;
			switch (Event.window.event)
			{
			case SDL_WINDOWEVENT_CLOSE: bCloseRequested = true; break;
			case SDL_WINDOWEVENT_EXPOSED:
			case SDL_WINDOWEVENT_SIZE_CHANGED:
			case SDL_WINDOWEVENT_RESTORED:
			case SDL_WINDOWEVENT_SHOWN: bRedrawRequested = true; break;
			case SDL_WINDOWEVENT_FOCUS_GAINED: if (Viewport) Viewport->SetFocus(true); break;
			case SDL_WINDOWEVENT_FOCUS_LOST:
				// Another window has the mouse now: no button of ours is held any more.
				State->ButtonsDown = 0;
				if (Viewport) Viewport->SetFocus(false);
				break;
			case SDL_WINDOWEVENT_LEAVE:
				if (Viewport)
				{
					Viewport->ClearMousePosition();
					Queue->PushMouseLeave();
				}
				break;
			default: break;
			}
			break;
		case SDL_KEYDOWN:
		case SDL_KEYUP:
			if (Queue)
			{
				const FKey Key = KeyFromKeycode(Event.key.keysym.sym);
				if (!Key.IsValid()) break;
				if (Event.type == SDL_KEYDOWN)
					Queue->PushKeyDown(Key, Event.key.repeat != 0);
				else
					Queue->PushKeyUp(Key);
			}
			break;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
			if (Event.button.windowID != WindowId && Event.button.windowID != 0) break;
			if (Event.type == SDL_MOUSEBUTTONDOWN)
				State->ButtonsDown |= SDL_BUTTON(Event.button.button);
			else
				State->ButtonsDown &= ~SDL_BUTTON(Event.button.button);
			if (Queue)
			{
				const FVector2D Position = State->ToPixels(Event.button.x, Event.button.y);
				// The press lands where the button went down, even when no motion event said so.
				Viewport->SetMousePosition(Position);
				Queue->PushMouseMove(Position);
				const FKey Key = KeyFromMouseButton(Event.button.button);
				if (Key.IsValid()) Queue->PushKey(Key, Event.type == SDL_MOUSEBUTTONDOWN);
			}
			break;
		case SDL_MOUSEMOTION:
			if (Queue)
			{
				const FVector2D Position = State->ToPixels(Event.motion.x, Event.motion.y);
				Viewport->SetMousePosition(Position);
				Queue->PushMouseMove(Position);
			}
			break;
		case SDL_MOUSEWHEEL:
			if (Queue && Event.wheel.y != 0)
				Queue->PushMouseWheel(static_cast<float>(Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Event.wheel.y : Event.wheel.y));
			break;
		case SDL_TEXTINPUT:
			if (Queue) Queue->PushText(FString(Event.text.text));
			break;
		default:
			break;
		}
	}
	State->UpdateMouseHold(Viewport ? Viewport->GetMouseSettings() : FViewportMouseSettings());
	if (Viewport)
	{
		int32 Width = 0, Height = 0;
		GetDrawableSize(Width, Height);
		if (Width != Viewport->GetViewportSizeX() || Height != Viewport->GetViewportSizeY()) Viewport->SetViewportSize(Width, Height);
	}
}

void FSdlWindow::Draw(const FWorldRenderFrame& Frame, const UCanvas* Canvas)
{
	if (!IsOpen()) return;
	SDL_Renderer* Renderer = State->Renderer;
	const FColor Clear = State->Settings.ClearColor;
	SDL_SetRenderDrawColor(Renderer, Clear.R, Clear.G, Clear.B, 255);
	SDL_RenderClear(Renderer);
	State->DropStaleTextures();
	const SDL_Vertex* Vertices = reinterpret_cast<const SDL_Vertex*>(Frame.Vertices.data());
	for (const FWorldRenderBatch& Batch : Frame.Batches)
	{
		SDL_Texture* Texture = nullptr;
		if (Batch.Texture)
		{
			Texture = State->GetDeviceTexture(Batch.Texture);
			// Nothing to sample yet: leave it out rather than draw it white.
			if (!Texture) continue;
		}
		SDL_SetRenderDrawBlendMode(Renderer, Batch.bOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
		SDL_RenderGeometry(Renderer, Texture, Vertices + Batch.FirstVertex, Batch.NumVertices, nullptr, 0);
	}
	int32 Width = 0, Height = 0;
	GetDrawableSize(Width, Height);
	if (Canvas) State->DrawCanvas(*Canvas, Width, Height);
}

bool FSdlWindow::ReadPixels(FImage& Out) const
{
	if (!IsOpen()) return false;
	int32 Width = 0, Height = 0;
	GetDrawableSize(Width, Height);
	if (Width <= 0 || Height <= 0) return false;
	Out.Init(Width, Height);
	return SDL_RenderReadPixels(State->Renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, Out.Pixels.data(), Width * 4) == 0;
}

void FSdlWindow::Present()
{
	if (IsOpen()) SDL_RenderPresent(State->Renderer);
}

bool FSdlWindow::IsMouseLocked() const
{
	return IsOpen() && (SDL_GetWindowFlags(State->Window) & SDL_WINDOW_MOUSE_GRABBED) != 0;
}

bool FSdlWindow::IsCursorHidden() const
{
	return IsOpen() && SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
}

uint32 FSdlWindow::GetId() const
{
	return IsOpen() ? SDL_GetWindowID(State->Window) : 0u;
}

FString FSdlWindow::GetRendererName() const
{
	SDL_RendererInfo Info;
	if (!IsOpen() || SDL_GetRendererInfo(State->Renderer, &Info) != 0 || !Info.name) return FString();
	return FString(Info.name);
}
