/*
 * Reads a TrueType font through stb_truetype and answers with metrics, text layout and glyph
 * bitmaps in pixels. Loading fills Data and then Info, which points into Data; a null Info is what
 * switches the queries to the fallback proportions. Values are kept in font units and scaled on
 * request, while glyph indices, advances and bitmaps are cached on first use, so const queries
 * also write to the mutable caches. Layout gives pen positions on the baseline, and the bitmap
 * offsets are relative to that pen.
 */
#include "Engine/Render/FontFace.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/Utf8.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>

VORN_IMPLEMENT_CLASS(UFontFace)

namespace
{
	// Glyph bitmaps are small but a HUD with changing sizes could make many; past this the cache restarts.
	constexpr size_t MaxCachedBitmaps = 8192;

	// Packs 24 bits of code point above two 20-bit sizes. 13.5 pixels become 864; the clamp stops
	// a large size from spilling into the neighbouring field. Sizes that round to the same step
	// share one bitmap.
	uint64 BitmapKey(uint32 CodePoint, float PixelSizeX, float PixelSizeY)
	{
		// Sizes are keyed in 1/64 pixel steps.
		const uint64 SX = uint64(FMath::Clamp(FMath::RoundToInt(PixelSizeX * 64.f), 0, 0xFFFFF));
		const uint64 SY = uint64(FMath::Clamp(FMath::RoundToInt(PixelSizeY * 64.f), 0, 0xFFFFF));
		return (uint64(CodePoint & 0xFFFFFF) << 40) | (SX << 20) | SY;
	}
}

// Constructor and destructor are defined here because the header only declares stbtt_fontinfo, and
// unique_ptr needs the full type to delete it.
UFontFace::UFontFace() = default;
UFontFace::~UFontFace() = default;

bool UFontFace::LoadFromFile(const FString& Path)
{
	SourceFilename = Path;
	std::ifstream File(Path, std::ios::binary);
	if (!File)
	{
		Info.reset();
		Data.clear();
		VORN_LOG(LogEngine, Warning, "Font: %s not found; using fallback metrics", Path.c_str());
		return false;
	}
	// The extra parentheses around the first iterator keep this from being parsed as a function
	// declaration.
	TArray<uint8> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
	if (!LoadFromMemory(std::move(Bytes)))
	{
		VORN_LOG(LogEngine, Warning, "Font: %s is not a TrueType font; using fallback metrics", Path.c_str());
		return false;
	}
	return true;
}

bool UFontFace::LoadFromMemory(TArray<uint8> Bytes)
{
	// Info points into the old Data and the caches describe the old glyphs, so all of them go
	// before the bytes are replaced.
	Info.reset();
	GlyphInfos.clear();
	GlyphBitmaps.clear();
	Data = std::move(Bytes);
	// stb_truetype is given no length, so a buffer this short is turned away before its header is
	// read.
	if (Data.size() < 12) { Data.clear(); return false; }
	const int Offset = stbtt_GetFontOffsetForIndex(Data.data(), 0);
	if (Offset < 0) { Data.clear(); return false; }
	auto NewInfo = std::make_unique<stbtt_fontinfo>();
	if (!stbtt_InitFont(NewInfo.get(), Data.data(), Offset)) { Data.clear(); return false; }
	// Info is set only after stb_truetype accepts the bytes, so a non-null Info means a usable
	// font. Data must not be resized or replaced while Info is in use.
	Info = std::move(NewInfo);
	stbtt_GetFontVMetrics(Info.get(), &UnitsAscent, &UnitsDescent, &UnitsLineGap);
	return true;
}

float UFontFace::EmScale(float PixelSize) const
{
	return Info ? stbtt_ScaleForMappingEmToPixels(Info.get(), PixelSize) : 0.f;
}

FFontVerticalMetrics UFontFace::GetVerticalMetrics(float PixelSize) const
{
	FFontVerticalMetrics M;
	if (!Info)
	{
		// LineGap stays 0 here, so line spacing equals line height, one em.
		M.Ascent = FallbackAscent * PixelSize;
		M.Descent = FallbackDescent * PixelSize;
		return M;
	}
	const float Scale = EmScale(PixelSize);
	M.Ascent = UnitsAscent * Scale;
	M.Descent = UnitsDescent * Scale;
	M.LineGap = UnitsLineGap * Scale;
	return M;
}

// Looks the glyph up once per code point and keeps the result, including index 0 for characters
// the font lacks.
const UFontFace::FGlyphInfo& UFontFace::FindGlyph(uint32 CodePoint) const
{
	auto It = GlyphInfos.find(CodePoint);
	if (It != GlyphInfos.end()) return It->second;
	FGlyphInfo Glyph;
	if (Info)
	{
		Glyph.Index = stbtt_FindGlyphIndex(Info.get(), int(CodePoint));
		int Advance = 0, LeftBearing = 0;
		stbtt_GetGlyphHMetrics(Info.get(), Glyph.Index, &Advance, &LeftBearing);
		Glyph.AdvanceUnits = Advance;
	}
	return GlyphInfos.emplace(CodePoint, Glyph).first->second;
}

bool UFontFace::HasGlyph(uint32 CodePoint) const
{
	// Index 0 is the TrueType glyph for a character that is not in the font.
	return Info && FindGlyph(CodePoint).Index != 0;
}

float UFontFace::GetAdvance(uint32 CodePoint, float PixelSize) const
{
	if (CodePoint == '\n' || CodePoint == '\r') return 0.f;
	if (!Info) return FallbackAdvance * PixelSize;
	return FindGlyph(CodePoint).AdvanceUnits * EmScale(PixelSize);
}

float UFontFace::GetKerning(uint32 First, uint32 Second, float PixelSize) const
{
	if (!Info) return 0.f;
	const int32 A = FindGlyph(First).Index;
	const int32 B = FindGlyph(Second).Index;
	if (A == 0 || B == 0) return 0.f;
	return stbtt_GetGlyphKernAdvance(Info.get(), A, B) * EmScale(PixelSize);
}

// Walks the text once, moving a pen along the baseline. Without font data, "ab\nc" at 10 x 10
// pixels advances 5.5 per character: the widest line is 11, the baselines are at 8 and 18, and the
// size is 11 x 20.
FTextLayout UFontFace::LayoutText(std::string_view Text, float PixelSizeX, float PixelSizeY, bool bWithGlyphs) const
{
	FTextLayout Layout;
	if (Text.empty() || PixelSizeX <= 0.f || PixelSizeY <= 0.f) return Layout;
	const FFontVerticalMetrics V = GetVerticalMetrics(PixelSizeY);
	const float ScaleX = Info ? EmScale(PixelSizeX) : 0.f;

	double PenX = 0;
	double Widest = 0;
	double Baseline = V.Ascent;
	int32 Lines = 1;
	uint32 Previous = 0;
	size_t Index = 0;
	uint32 Code = 0;
	while (Utf8::DecodeNext(Text, Index, Code))
	{
		// Skipped without touching Previous, so "\r\n" counts as one line break.
		if (Code == '\r') continue;
		if (Code == '\n')
		{
			Widest = FMath::Max(Widest, PenX);
			PenX = 0;
			Baseline += V.GetLineSpacing();
			++Lines;
			// Zero means no left neighbour, so the first glyph of a line is not kerned against the
			// line before.
			Previous = 0;
			continue;
		}
		if (Info)
		{
			const FGlyphInfo& Glyph = FindGlyph(Code);
			if (Previous != 0)
			{
				// Previous was looked up on an earlier turn, so this finds a cached entry and
				// inserts nothing while the Glyph reference is held.
				const int32 PrevIndex = FindGlyph(Previous).Index;
				if (PrevIndex != 0 && Glyph.Index != 0) PenX += stbtt_GetGlyphKernAdvance(Info.get(), PrevIndex, Glyph.Index) * ScaleX;
			}
			if (bWithGlyphs) Layout.Glyphs.push_back({Code, PenX, Baseline});
			PenX += Glyph.AdvanceUnits * ScaleX;
		}
		else
		{
			if (bWithGlyphs) Layout.Glyphs.push_back({Code, PenX, Baseline});
			PenX += FallbackAdvance * PixelSizeX;
		}
		Previous = Code;
	}
	// The last line has no '\n' after it, so its width is taken in here.
	Widest = FMath::Max(Widest, PenX);
	Layout.NumLines = Lines;
	Layout.Size = FVector2D(Widest, (Lines - 1) * double(V.GetLineSpacing()) + V.GetLineHeight());
	return Layout;
}

// The cache owns the bitmap. The pointer holds until the cache is cleared, by loading other data
// or by a later call that finds it full, so use it before asking for more glyphs.
const FGlyphBitmap* UFontFace::GetGlyphBitmap(uint32 CodePoint, float PixelSizeX, float PixelSizeY) const
{
	if (CodePoint == ' ' || CodePoint == '\n' || CodePoint == '\r' || CodePoint == '\t') return nullptr;
	if (PixelSizeX <= 0.f || PixelSizeY <= 0.f) return nullptr;
	const uint64 Key = BitmapKey(CodePoint, PixelSizeX, PixelSizeY);
	auto It = GlyphBitmaps.find(Key);
	// Glyphs without an outline are cached with empty coverage, which saves rasterising them
	// again, and are reported as null.
	if (It != GlyphBitmaps.end()) return It->second->Coverage.empty() ? nullptr : It->second.get();
	// Clearing comes before the new bitmap is inserted, so the one returned by this call survives.
	if (GlyphBitmaps.size() >= MaxCachedBitmaps) GlyphBitmaps.clear();

	auto Bitmap = std::make_unique<FGlyphBitmap>();
	if (Info)
	{
		const int32 GlyphIndex = FindGlyph(CodePoint).Index;
		const float SX = EmScale(PixelSizeX);
		const float SY = EmScale(PixelSizeY);
		int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
		stbtt_GetGlyphBitmapBox(Info.get(), GlyphIndex, SX, SY, &X0, &Y0, &X1, &Y1);
		Bitmap->Width = FMath::Max(0, X1 - X0);
		Bitmap->Height = FMath::Max(0, Y1 - Y0);
		Bitmap->OffsetX = X0;
		Bitmap->OffsetY = Y0;
		if (Bitmap->Width > 0 && Bitmap->Height > 0)
		{
			Bitmap->Coverage.assign(size_t(Bitmap->Width) * size_t(Bitmap->Height), 0);
			// The second Width is the row stride in bytes: rows are packed without padding.
			stbtt_MakeGlyphBitmap(Info.get(), Bitmap->Coverage.data(), Bitmap->Width, Bitmap->Height, Bitmap->Width, SX, SY, GlyphIndex);
		}
	}
	else
	{
		// Without font data each glyph shows as a solid block, so drawn text stays visible.
		Bitmap->Width = FMath::Max(1, FMath::RoundToInt(PixelSizeX * 0.4f));
		Bitmap->Height = FMath::Max(1, FMath::RoundToInt(PixelSizeY * 0.6f));
		Bitmap->OffsetX = FMath::RoundToInt(PixelSizeX * 0.075f);
		// Puts the block's bottom edge on the baseline. At 40 pixels it is 16 wide and 24 tall,
		// starting 3 pixels right of the pen, within an advance of 22.
		Bitmap->OffsetY = -Bitmap->Height;
		Bitmap->Coverage.assign(size_t(Bitmap->Width) * size_t(Bitmap->Height), 255);
	}
	// Taken before the move below, which empties Bitmap but leaves the object at the same address.
	const FGlyphBitmap* Result = Bitmap->Coverage.empty() ? nullptr : Bitmap.get();
	GlyphBitmaps.emplace(Key, std::move(Bitmap));
	return Result;
}
