#include "Engine/Platform/SdlWindow.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Input/InputEventQueue.h"
#include "Engine/Render/Canvas.h"
#include "Engine/Render/CanvasDrawCall.h"
#include "Engine/Render/CanvasGeometry.h"
#include "Engine/Render/CanvasRasterizer.h"
#include "Engine/Render/ColorSpace.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/Texture2D.h"
#include "Engine/Render/WorldRenderer.h"

#include <SDL.h>

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

	SDL_BlendMode ToSdlBlend(ESimpleElementBlendMode Mode)
	{
		switch (Mode)
		{
		case SE_BLEND_Opaque: return SDL_BLENDMODE_NONE;
		case SE_BLEND_Additive: return SDL_BLENDMODE_ADD;
		case SE_BLEND_Modulate: return SDL_BLENDMODE_MOD;
		// Masked and premultiplied calls blend by their alpha as translucent ones do.
		default: return SDL_BLENDMODE_BLEND;
		}
	}

	SDL_Vertex ToSdlVertex(const FVector2D& Position, const FVector2D& UV, const FColor& C)
	{
		return SDL_Vertex{{float(Position.X), float(Position.Y)}, {C.R, C.G, C.B, C.A}, {float(UV.X), float(UV.Y)}};
	}
	SDL_Vertex ToSdlVertex(const FVector2D& Position, const FVector2D& UV, const FLinearColor& Color)
	{
		return ToSdlVertex(Position, UV, Color.ToFColor(true));
	}

	// What the rasteriser drew over transparent black, as straight-alpha sRGB bytes for the device.
	void ResolveStraight(const FCanvasRasterizer& Rasterizer, FImage& Out)
	{
		const int32 Width = Rasterizer.GetWidth(), Height = Rasterizer.GetHeight();
		Out.Init(Width, Height, FColor(0, 0, 0, 0));
		for (int32 Y = 0; Y < Height; ++Y)
		{
			uint8* Row = Out.GetRow(Y);
			for (int32 X = 0; X < Width; ++X)
			{
				const FLinearColor C = Rasterizer.GetLinearPixel(X, Y);
				if (C.A <= 0.f) continue;
				// Blended over transparent black, the colours come premultiplied by coverage.
				const float Alpha = FMath::Clamp(C.A, 0.f, 1.f);
				uint8* P = Row + size_t(X) * 4;
				P[0] = ColorSpace::LinearToSRGB(C.R / Alpha);
				P[1] = ColorSpace::LinearToSRGB(C.G / Alpha);
				P[2] = ColorSpace::LinearToSRGB(C.B / Alpha);
				P[3] = uint8(FMath::RoundToInt(Alpha * 255.f));
			}
		}
	}

	// A text of the canvas drawn once in software into a picture of its own, kept while frames keep
	// drawing the same text in the same place within a pixel.
	struct FTextPicture
	{
		SDL_Texture* Texture = nullptr;
		int32 Width = 0, Height = 0;
		// The picture's top-left corner relative to the whole pixel the text starts in.
		int32 OffsetX = 0, OffsetY = 0;
		bool bUsed = false;
	};

	// Everything that shapes a text's pixels, but not where on screen its whole-pixel origin is.
	FString TextPictureKey(const FCanvasDrawCall& Call, const FVector2D& Fraction)
	{
		const FLinearColor Colors[4] = {Call.Color, Call.ShadowColor, Call.OutlineColor, FLinearColor(float(Fraction.X), float(Fraction.Y), 0.f, 0.f)};
		FString Key = Call.Text;
		Key.push_back('\0');
		auto Append = [&Key](const void* Data, size_t Size) { Key.append(static_cast<const char*>(Data), Size); };
		const UFont* Font = Call.Font.FontObject.Get();
		const double Numbers[] = {Call.Font.Size, Call.Scale.X, Call.Scale.Y, Call.ShadowOffset.X, Call.ShadowOffset.Y, Call.DPIScale,
			Call.Transform.M[0][0], Call.Transform.M[1][1], Call.TextSize.X, Call.TextSize.Y};
		Append(&Font, sizeof(Font));
		Append(Numbers, sizeof(Numbers));
		Append(Colors, sizeof(Colors));
		const uint8 Flags[] = {uint8(Call.bShadow), uint8(Call.bOutlined), uint8(Call.BlendMode)};
		Append(Flags, sizeof(Flags));
		Key += Call.Font.TypefaceFontName.ToString();
		return Key;
	}

	// Fills the frame's triangles into 32-bit pixels (R, G, B, A bytes) scanline by scanline, pixel
	// centres at half pixels with a top-left rule. SDL's software renderer tests every pixel of each
	// triangle's bounding box and blends through a scratch surface; spans touch only what is covered,
	// which makes a whole frame several times cheaper on the processor. Untextured triangles only.
	//
	// Where red, green and blue sit in a 32-bit pixel (byte 3 is alpha or unused): the window's own
	// surface has the display's order, which is often not the R, G, B, A bytes of a texture.
	struct FPixelLayout
	{
		int32 Byte[3] = {0, 1, 2};

		uint32 Pack(uint8 R, uint8 G, uint8 B) const
		{
			return uint32(R) << (8 * Byte[0]) | uint32(G) << (8 * Byte[1]) | uint32(B) << (8 * Byte[2]) | 0xFF000000u;
		}

		// The layout of a 32-bit surface format with whole-byte channels below the top byte; false for any other.
		static bool FromFormat(const SDL_PixelFormat* Format, FPixelLayout& Out)
		{
			if (!Format || Format->BytesPerPixel != 4 || SDL_BYTEORDER != SDL_LIL_ENDIAN) return false;
			const uint32 Masks[3] = {Format->Rmask, Format->Gmask, Format->Bmask};
			for (int32 C = 0; C < 3; ++C)
			{
				int32 Found = -1;
				for (int32 Byte = 0; Byte < 3; ++Byte)
					if (Masks[C] == 0xFFu << (8 * Byte)) Found = Byte;
				if (Found < 0) return false;
				Out.Byte[C] = Found;
			}
			return true;
		}
	};

	// One colour over a run of pixels, four at a time where the processor can: most of a frame is spans
	// of one colour, and a plain loop is stored one pixel at a time. The last four end the run exactly
	// (overlapping the ones before), so a short span takes no loop over its leftover pixels.
	void FillPixels(uint32* Out, int32 Count, uint32 Pixel)
	{
#if defined(__SSE2__)
		if (Count >= 4)
		{
			const __m128i Four = _mm_set1_epi32(int(Pixel));
			uint32* const Last = Out + (Count - 4);
			for (; Out < Last; Out += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), Four);
			_mm_storeu_si128(reinterpret_cast<__m128i*>(Last), Four);
			return;
		}
#endif
		for (; Count > 0; --Count) *Out++ = Pixel;
	}

	void FillSpans(const FWorldRenderVertex* V, uint8* Pixels, int32 Pitch, int32 Width, int32 Height, bool bOpaque, const FPixelLayout& Layout)
	{
		// Corners sorted top to bottom.
		const FWorldRenderVertex* P[3] = {&V[0], &V[1], &V[2]};
		std::sort(std::begin(P), std::end(P), [](const FWorldRenderVertex* A, const FWorldRenderVertex* B) { return A->Y < B->Y; });
		const double Area = (double(V[1].X) - V[0].X) * (double(V[2].Y) - V[0].Y) - (double(V[2].X) - V[0].X) * (double(V[1].Y) - V[0].Y);
		if (!(std::abs(Area) > 1e-12)) return;
		const bool bUniform = V[0].R == V[1].R && V[0].G == V[1].G && V[0].B == V[1].B && V[0].A == V[1].A && V[0].R == V[2].R && V[0].G == V[2].G
			&& V[0].B == V[2].B && V[0].A == V[2].A;
		// Each channel as a plane over the screen: value = X * DX + Y * DY + At0.
		double DX[4] = {}, DY[4] = {}, At0[4] = {};
		if (!bUniform)
		{
			const double X0 = V[0].X, Y0 = V[0].Y, X1 = V[1].X, Y1 = V[1].Y, X2 = V[2].X, Y2 = V[2].Y;
			for (int32 C = 0; C < 4; ++C)
			{
				auto Channel = [C](const FWorldRenderVertex& W) { return double(C == 0 ? W.R : C == 1 ? W.G : C == 2 ? W.B : W.A); };
				const double C0 = Channel(V[0]), C1 = Channel(V[1]), C2 = Channel(V[2]);
				DX[C] = ((C1 - C0) * (Y2 - Y0) - (C2 - C0) * (Y1 - Y0)) / Area;
				DY[C] = ((C2 - C0) * (X1 - X0) - (C1 - C0) * (X2 - X0)) / Area;
				At0[C] = C0 - DX[C] * X0 - DY[C] * Y0;
			}
		}
		const int32 FirstRow = std::max(0, int32(std::ceil(P[0]->Y - 0.5))), EndRow = std::min(Height, int32(std::ceil(P[2]->Y - 0.5)));
		// X where an edge crosses a row's centre line.
		// X where an edge crosses a row's centre line, from the edge's slope worked out once.
		auto Slope = [](const FWorldRenderVertex* A, const FWorldRenderVertex* B) {
			return B->Y == A->Y ? 0.0 : (double(B->X) - A->X) / (double(B->Y) - A->Y);
		};
		const double LongSlope = Slope(P[0], P[2]), UpperSlope = Slope(P[0], P[1]), LowerSlope = Slope(P[1], P[2]);
		auto EdgeX = [](const FWorldRenderVertex* A, double EdgeSlope, double Y) { return A->X + (Y - A->Y) * EdgeSlope; };
		const uint32 Flat = Layout.Pack(V[0].R, V[0].G, V[0].B);
		const int32(&At)[3] = Layout.Byte;
		for (int32 Row = FirstRow; Row < EndRow; ++Row)
		{
			const double Y = Row + 0.5;
			// The long edge (top to bottom) against the short one of this half.
			const double Long = EdgeX(P[0], LongSlope, Y);
			const double Short = Y < P[1]->Y ? EdgeX(P[0], UpperSlope, Y) : EdgeX(P[1], LowerSlope, Y);
			const double Left = std::min(Long, Short), Right = std::max(Long, Short);
			const int32 Start = std::max(0, int32(std::ceil(Left - 0.5))), End = std::min(Width, int32(std::ceil(Right - 0.5)));
			if (Start >= End) continue;
			uint32* Out = reinterpret_cast<uint32*>(Pixels + size_t(Row) * size_t(Pitch)) + Start;
			if (bUniform && bOpaque)
			{
				FillPixels(Out, End - Start, Flat);
				continue;
			}
			if (bUniform)
			{
				// One colour over the span: integer blending by its alpha.
				const uint32 Alpha = V[0].A, Keep = 255 - Alpha;
				const uint32 Source[3] = {V[0].R * Alpha + 127, V[0].G * Alpha + 127, V[0].B * Alpha + 127};
				for (int32 X = Start; X < End; ++X, ++Out)
				{
					uint8* D = reinterpret_cast<uint8*>(Out);
					for (int32 C = 0; C < 3; ++C) D[At[C]] = uint8((Source[C] + D[At[C]] * Keep) / 255);
					D[3] = 255;
				}
				continue;
			}
			for (int32 X = Start; X < End; ++X, ++Out)
			{
				double Color[4] = {double(V[0].R), double(V[0].G), double(V[0].B), double(V[0].A)};
				if (!bUniform)
					for (int32 C = 0; C < 4; ++C) Color[C] = std::clamp((X + 0.5) * DX[C] + Y * DY[C] + At0[C], 0.0, 255.0);
				uint8* D = reinterpret_cast<uint8*>(Out);
				const double Alpha = bOpaque ? 1.0 : Color[3] / 255.0;
				for (int32 C = 0; C < 3; ++C) D[At[C]] = uint8(Color[C] * Alpha + D[At[C]] * (1.0 - Alpha) + 0.5);
				D[3] = 255;
			}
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
	// The canvas of the frame, rasterised with alpha when it cannot go to the device as it is.
	SDL_Texture* CanvasTexture = nullptr;
	int32 CanvasWidth = 0, CanvasHeight = 0;
	FImage CanvasPixels;
	TArray<SDL_Vertex> CanvasVertices;
	std::unordered_map<FString, FTextPicture> TextPictures;
	bool bVideoStarted = false;
	// SDL's software renderer: the world is filled in spans into a picture of the frame's size instead.
	bool bSoftware = false;
	SDL_Texture* FrameTexture = nullptr;
	int32 FrameWidth = 0, FrameHeight = 0;
	// Mouse buttons down over the window (SDL_BUTTON masks), from its own events: what decides capture.
	uint32 ButtonsDown = 0;

	~FState()
	{
		if (Window) SDL_SetWindowMouseGrab(Window, SDL_FALSE);
		SDL_ShowCursor(SDL_ENABLE);
		for (auto& [Key, Entry] : Textures)
			if (Entry.Texture) SDL_DestroyTexture(Entry.Texture);
		if (CanvasTexture) SDL_DestroyTexture(CanvasTexture);
		if (FrameTexture) SDL_DestroyTexture(FrameTexture);
		for (auto& [Key, Picture] : TextPictures)
			if (Picture.Texture) SDL_DestroyTexture(Picture.Texture);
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

	// The world's triangles filled in spans (see FillSpans) straight into the window's own pixels, which
	// the software renderer draws into and shows; through a picture of the frame's size when those
	// cannot be written. False when the frame needs the device (a textured batch) or neither works.
	bool DrawWorldInSpans(const FWorldRenderFrame& Frame, FColor Clear)
	{
		if (!bSoftware || Frame.Width <= 0 || Frame.Height <= 0) return false;
		for (const FWorldRenderBatch& Batch : Frame.Batches)
			if (Batch.Texture) return false;
		FPixelLayout Layout;
		SDL_Surface* Surface = SDL_GetWindowSurface(Window);
		if (Surface && Surface->w == Frame.Width && Surface->h == Frame.Height && FPixelLayout::FromFormat(Surface->format, Layout))
		{
			// What the renderer still holds queued must land before the spans, not over them.
			SDL_RenderFlush(Renderer);
			if (SDL_MUSTLOCK(Surface) && SDL_LockSurface(Surface) != 0) return false;
			FillFrame(Frame, Clear, static_cast<uint8*>(Surface->pixels), Surface->pitch, Layout);
			if (SDL_MUSTLOCK(Surface)) SDL_UnlockSurface(Surface);
			return true;
		}
		if (!FrameTexture || FrameWidth != Frame.Width || FrameHeight != Frame.Height)
		{
			if (FrameTexture) SDL_DestroyTexture(FrameTexture);
			FrameTexture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, Frame.Width, Frame.Height);
			FrameWidth = Frame.Width;
			FrameHeight = Frame.Height;
			if (!FrameTexture) return false;
			SDL_SetTextureBlendMode(FrameTexture, SDL_BLENDMODE_NONE);
		}
		void* Pixels = nullptr;
		int Pitch = 0;
		if (SDL_LockTexture(FrameTexture, nullptr, &Pixels, &Pitch) != 0) return false;
		FillFrame(Frame, Clear, static_cast<uint8*>(Pixels), Pitch, FPixelLayout());
		SDL_UnlockTexture(FrameTexture);
		SDL_RenderCopy(Renderer, FrameTexture, nullptr, nullptr);
		return true;
	}

	static void FillFrame(const FWorldRenderFrame& Frame, FColor Clear, uint8* Bytes, int32 Pitch, const FPixelLayout& Layout)
	{
		const uint32 ClearPixel = Layout.Pack(Clear.R, Clear.G, Clear.B);
		for (int32 Row = 0; Row < Frame.Height; ++Row)
		{
			uint32* Line = reinterpret_cast<uint32*>(Bytes + size_t(Row) * size_t(Pitch));
			FillPixels(Line, Frame.Width, ClearPixel);
		}
		for (const FWorldRenderBatch& Batch : Frame.Batches)
			for (int32 Offset = 0; Offset + 2 < Batch.NumVertices; Offset += 3)
				FillSpans(&Frame.Vertices[size_t(Batch.FirstVertex + Offset)], Bytes, Pitch, Frame.Width, Frame.Height, Batch.bOpaque, Layout);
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

	// The canvas with the device's own triangles, texts as pictures of their own; a text under a turned
	// or mirrored transform sends the whole canvas through the software rasteriser instead.
	void DrawCanvas(const UCanvas& Canvas, int32 Width, int32 Height)
	{
		const TArray<FCanvasDrawCall>& Calls = Canvas.GetDrawCalls();
		if (Calls.empty() || Width <= 0 || Height <= 0) return;
		for (const FCanvasDrawCall& Call : Calls)
			if (Call.Kind == ECanvasDrawKind::Text && !IsPlainTextTransform(Call.Transform))
			{
				RasterizeCanvas(Canvas, Width, Height);
				return;
			}
		for (auto& [Key, Picture] : TextPictures) Picture.bUsed = false;
		SDL_Texture* BatchTexture = nullptr;
		SDL_BlendMode BatchBlend = SDL_BLENDMODE_BLEND;
		auto Flush = [&] {
			if (CanvasVertices.empty()) return;
			SDL_SetRenderDrawBlendMode(Renderer, BatchBlend);
			if (BatchTexture) SDL_SetTextureBlendMode(BatchTexture, BatchBlend);
			SDL_RenderGeometry(Renderer, BatchTexture, CanvasVertices.data(), int(CanvasVertices.size()), nullptr, 0);
			CanvasVertices.clear();
		};
		auto Begin = [&](SDL_Texture* Texture, SDL_BlendMode Blend) {
			if (Texture != BatchTexture || Blend != BatchBlend) Flush();
			BatchTexture = Texture;
			BatchBlend = Blend;
		};
		auto Quad = [&](const FVector2D (&Corners)[4], const FVector2D (&UVs)[4], const FLinearColor& Color) {
			// One colour for the whole quad: converted to sRGB bytes once, not per vertex.
			const FColor Bytes = Color.ToFColor(true);
			for (const int32 Index : {0, 1, 2, 0, 2, 3}) CanvasVertices.push_back(ToSdlVertex(Corners[Index], UVs[Index], Bytes));
		};
		const FVector2D NoUVs[4];
		for (const FCanvasDrawCall& Call : Calls)
		{
			SDL_Texture* Texture = nullptr;
			if (const UTexture2D* Source = Call.Texture.Get())
			{
				Texture = GetDeviceTexture(Source);
				// Nothing to sample yet: nothing drawn, as in software.
				if (!Texture) continue;
			}
			switch (Call.Kind)
			{
			case ECanvasDrawKind::Tile:
			{
				if (Call.Size.X == 0 || Call.Size.Y == 0) break;
				FVector2D Corners[4], UVs[4];
				CanvasGeometry::GetTileCorners(Call, Corners, UVs);
				Begin(Texture, ToSdlBlend(Call.BlendMode));
				Quad(Corners, UVs, Call.Color);
				break;
			}
			case ECanvasDrawKind::Triangles:
				Begin(Texture, ToSdlBlend(Call.BlendMode));
				for (const FCanvasUVTri& Tri : Call.Triangles)
				{
					CanvasVertices.push_back(ToSdlVertex(Call.Transform.TransformPoint2D(Tri.V0_Pos), Tri.V0_UV, Tri.V0_Color));
					CanvasVertices.push_back(ToSdlVertex(Call.Transform.TransformPoint2D(Tri.V1_Pos), Tri.V1_UV, Tri.V1_Color));
					CanvasVertices.push_back(ToSdlVertex(Call.Transform.TransformPoint2D(Tri.V2_Pos), Tri.V2_UV, Tri.V2_Color));
				}
				break;
			case ECanvasDrawKind::Line:
			case ECanvasDrawKind::Box:
			{
				// Lines blend by their alpha whatever the call's mode, as in software.
				Begin(nullptr, SDL_BLENDMODE_BLEND);
				FVector2D Sides[4][2] = {{Call.Position, Call.EndPosition}};
				const int32 NumSides = Call.Kind == ECanvasDrawKind::Box ? 4 : 1;
				if (Call.Kind == ECanvasDrawKind::Box) CanvasGeometry::GetBoxSides(Call, Sides);
				for (int32 Side = 0; Side < NumSides; ++Side)
				{
					FVector2D Corners[4];
					CanvasGeometry::GetLineCorners(Sides[Side][0], Sides[Side][1], Call.Thickness, Call.Transform, Corners);
					Quad(Corners, NoUVs, Call.Color);
				}
				break;
			}
			case ECanvasDrawKind::Text:
				Flush();
				DrawTextPicture(Call);
				break;
			}
		}
		Flush();
		// Pictures of texts this frame no longer drew go.
		for (auto It = TextPictures.begin(); It != TextPictures.end();)
		{
			if (It->second.bUsed)
			{
				++It;
				continue;
			}
			if (It->second.Texture) SDL_DestroyTexture(It->second.Texture);
			It = TextPictures.erase(It);
		}
	}

	static bool IsPlainTextTransform(const FMatrix& Transform)
	{
		return Transform.IsAxisAligned2D() && Transform.M[0][0] > 0 && Transform.M[1][1] > 0;
	}

	// The text as the software rasteriser draws it, made once into a picture just large enough and laid
	// on the screen at its whole-pixel origin.
	void DrawTextPicture(const FCanvasDrawCall& Call)
	{
		if (!Call.Font.FontObject.Get() || Call.Text.empty()) return;
		const double ScaleX = Call.Transform.M[0][0], ScaleY = Call.Transform.M[1][1];
		const FVector2D Screen = Call.Transform.TransformPoint2D(Call.TextOrigin);
		const FVector2D Whole(std::floor(Screen.X), std::floor(Screen.Y));
		const FVector2D Fraction = Screen - Whole;
		const FString Key = TextPictureKey(Call, Fraction);
		auto Found = TextPictures.find(Key);
		if (Found == TextPictures.end())
		{
			FTextPicture Picture;
			// Room around the measured size for the outline, the shadow and glyphs reaching past their advance.
			const int32 Margin = 4 + int32(std::ceil(std::max(std::abs(Call.ShadowOffset.X) * ScaleX, std::abs(Call.ShadowOffset.Y) * ScaleY)));
			Picture.Width = int32(std::ceil(Call.TextSize.X * ScaleX)) + 2 * Margin + 1;
			Picture.Height = int32(std::ceil(Call.TextSize.Y * ScaleY)) + 2 * Margin + 1;
			Picture.OffsetX = Picture.OffsetY = -Margin;
			FCanvasDrawCall Local = Call;
			Local.Transform = FMatrix::MakeScale(ScaleX, ScaleY, 1.0);
			Local.TextOrigin = FVector2D((Margin + Fraction.X) / ScaleX, (Margin + Fraction.Y) / ScaleY);
			FCanvasRasterizer Rasterizer(Picture.Width, Picture.Height, FLinearColor(0, 0, 0, 0));
			Rasterizer.Draw(Local);
			ResolveStraight(Rasterizer, CanvasPixels);
			Picture.Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, Picture.Width, Picture.Height);
			if (!Picture.Texture) return;
			SDL_SetTextureBlendMode(Picture.Texture, SDL_BLENDMODE_BLEND);
			SDL_UpdateTexture(Picture.Texture, nullptr, CanvasPixels.Pixels.data(), Picture.Width * 4);
			Found = TextPictures.emplace(Key, Picture).first;
		}
		FTextPicture& Picture = Found->second;
		Picture.bUsed = true;
		const SDL_Rect Target{int(Whole.X) + Picture.OffsetX, int(Whole.Y) + Picture.OffsetY, Picture.Width, Picture.Height};
		SDL_RenderCopy(Renderer, Picture.Texture, nullptr, &Target);
	}

	// The whole canvas in software over transparent black, laid over the frame.
	void RasterizeCanvas(const UCanvas& Canvas, int32 Width, int32 Height)
	{
		FCanvasRasterizer Rasterizer(Width, Height, FLinearColor(0, 0, 0, 0));
		for (const FCanvasDrawCall& Call : Canvas.GetDrawCalls()) Rasterizer.Draw(Call);
		ResolveStraight(Rasterizer, CanvasPixels);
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
	// A driver named in the settings, else the environment's or SDL's choice; the hint is put back for
	// the windows after this one.
	const char* OldDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
	const FString SavedDriver = OldDriver ? FString(OldDriver) : FString();
	if (!Settings.RenderDriver.empty()) SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, Settings.RenderDriver.c_str(), SDL_HINT_OVERRIDE);
	NewState->Renderer = SDL_CreateRenderer(NewState->Window, -1, 0);
	if (!Settings.RenderDriver.empty())
	{
		SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
		if (OldDriver) SDL_SetHint(SDL_HINT_RENDER_DRIVER, SavedDriver.c_str());
	}
	if (!NewState->Renderer)
	{
		OutError = SDL_GetError();
		return false;
	}
	SDL_SetRenderDrawBlendMode(NewState->Renderer, SDL_BLENDMODE_BLEND);
	State = std::move(NewState);
	State->bSoftware = GetRendererName() == "software";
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
	State->DropStaleTextures();
	int32 Width = 0, Height = 0;
	GetDrawableSize(Width, Height);
	// The spans clear the whole frame themselves.
	if (Width == Frame.Width && Height == Frame.Height && State->DrawWorldInSpans(Frame, Clear))
	{
		if (Canvas) State->DrawCanvas(*Canvas, Width, Height);
		return;
	}
	SDL_SetRenderDrawColor(Renderer, Clear.R, Clear.G, Clear.B, 255);
	SDL_RenderClear(Renderer);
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
		// The canvas may have left the texture in another mode.
		if (Texture) SDL_SetTextureBlendMode(Texture, SDL_BLENDMODE_BLEND);
		SDL_RenderGeometry(Renderer, Texture, Vertices + Batch.FirstVertex, Batch.NumVertices, nullptr, 0);
	}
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
