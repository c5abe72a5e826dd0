#pragma once
// A font face: the bytes of a TrueType file and what is read from them (vertical metrics, advances,
// kerning, glyph coverage bitmaps). A face without data (its file was missing) still answers with
// fixed fallback metrics, so headless text layout never fails.
#include "Engine/Core/Math.h"
#include "Engine/Object/Object.h"

#include <memory>

struct stbtt_fontinfo;

// Pixel metrics for one em size; Descent is negative (below the baseline).
struct FFontVerticalMetrics
{
	float Ascent = 0;
	float Descent = 0;
	float LineGap = 0;
	// Height of one line of text: ascent to descent.
	float GetLineHeight() const { return Ascent - Descent; }
	// Distance from one baseline to the next.
	float GetLineSpacing() const { return Ascent - Descent + LineGap; }
};

// Coverage of one glyph (0..255 per pixel, rows top to bottom) placed relative to the pen on the baseline.
struct FGlyphBitmap
{
	int32 Width = 0;
	int32 Height = 0;
	int32 OffsetX = 0; // left edge relative to the pen
	int32 OffsetY = 0; // top edge relative to the baseline (negative above it)
	TArray<uint8> Coverage;
};

// A laid-out glyph: the code point and its pen position (baseline) relative to the text's top-left.
struct FGlyphPlacement
{
	uint32 CodePoint = 0;
	double PenX = 0;
	double BaselineY = 0;
};

struct FTextLayout
{
	FVector2D Size = FVector2D::ZeroVector;
	int32 NumLines = 0;
	TArray<FGlyphPlacement> Glyphs; // only when asked for
};

class UFontFace : public UObject
{
	VORN_CLASS(UFontFace, UObject)
public:
	// Fallback proportions of a face without data, in ems.
	static constexpr float FallbackAscent = 0.8f;
	static constexpr float FallbackDescent = -0.2f;
	static constexpr float FallbackAdvance = 0.55f;

	UFontFace();
	~UFontFace() override;

	// False (with one warning) when the file is missing or is not a font; the face then has no data.
	bool LoadFromFile(const FString& Path);
	bool LoadFromMemory(TArray<uint8> Bytes);
	bool HasFontData() const { return Info != nullptr; }
	const FString& GetSourceFilename() const { return SourceFilename; }

	// Metrics with the em square mapped to PixelSize pixels.
	FFontVerticalMetrics GetVerticalMetrics(float PixelSize) const;
	float GetAdvance(uint32 CodePoint, float PixelSize) const;
	float GetKerning(uint32 First, uint32 Second, float PixelSize) const;
	bool HasGlyph(uint32 CodePoint) const;

	// Lays out UTF-8 text ('\n' breaks lines) with separate horizontal and vertical pixel sizes.
	// Width is the widest line; height is the lines' spacing plus one line height; empty text is 0 x 0.
	FTextLayout LayoutText(std::string_view Text, float PixelSizeX, float PixelSizeY, bool bWithGlyphs) const;

	// Coverage bitmap for a glyph at the pixel sizes; cached. Null for glyphs with nothing to draw.
	const FGlyphBitmap* GetGlyphBitmap(uint32 CodePoint, float PixelSizeX, float PixelSizeY) const;

private:
	struct FGlyphInfo
	{
		int32 Index = 0;
		int32 AdvanceUnits = 0;
	};
	const FGlyphInfo& FindGlyph(uint32 CodePoint) const;
	float EmScale(float PixelSize) const; // font units to pixels

	FString SourceFilename;
	TArray<uint8> Data;
	std::unique_ptr<stbtt_fontinfo> Info;
	int32 UnitsAscent = 0, UnitsDescent = 0, UnitsLineGap = 0;
	mutable TMap<uint32, FGlyphInfo> GlyphInfos;
	mutable TMap<uint64, std::unique_ptr<FGlyphBitmap>> GlyphBitmaps;
};
