#pragma once
// A font asset as the game uses it: named typefaces pointing at font faces, and the legacy size that
// canvas calls taking the font directly draw at. Sizes are points at 96 dots per inch, so one point
// is 4/3 of a pixel at DPI scale 1.
#include "Engine/Core/Math.h"
#include "Engine/Object/WeakObjectPtr.h"

class UFontFace;
struct FTextLayout;

enum class EFontCacheType : uint8
{
	Offline,
	Runtime,
};

struct FTypefaceEntry
{
	FName Name;
	TObjectPtr<UFontFace> Font;
};

struct FTypeface
{
	TArray<FTypefaceEntry> Fonts;
};

struct FCompositeFont
{
	FTypeface DefaultTypeface;
};

class UFont : public UObject
{
	VORN_CLASS(UFont, UObject)
public:
	static constexpr float PixelsPerPoint = 96.f / 72.f;
	// Where the engine's own faces live (Debian's fonts-dejavu-core).
	static constexpr const char* EngineFontDirectory = "/usr/share/fonts/truetype/dejavu/";

	EFontCacheType FontCacheType = EFontCacheType::Runtime;
	float LegacyFontSize = 9.f;
	FCompositeFont CompositeFont;

	// Loads a TrueType file into a face owned by this font as its "Regular" typeface. On a missing
	// file the face is still added, without data, and measures with fallback metrics: returns false.
	bool LoadFromFile(const FString& Path, float InLegacyFontSize);
	// Replaces the default typeface with one entry.
	void SetFace(UFontFace* Face, FName TypefaceName = FName("Regular"));
	// The named typeface's face, else the first; null when there is none.
	UFontFace* GetFace(FName TypefaceName = NAME_None) const;

	static float PointsToPixels(float Points, float DPIScale = 1.f) { return Points * PixelsPerPoint * DPIScale; }

	// Size in pixels of UTF-8 text drawn at Points (times the scales); 0 x 0 for empty text.
	FVector2D MeasureText(std::string_view Text, float Points, float ScaleX = 1.f, float ScaleY = 1.f) const;
	// Height of one line at Points.
	float GetMaxCharHeight(float Points) const;
	FTextLayout LayoutText(std::string_view Text, float Points, float ScaleX, float ScaleY, bool bWithGlyphs) const;

	// The engine's fonts (DejaVu Sans at 8, 10, 12 and 24 points; DejaVu Sans Mono at 10), made once.
	static UFont* GetTinyFont();
	static UFont* GetSmallFont();
	static UFont* GetMediumFont();
	static UFont* GetLargeFont();
	static UFont* GetMonoFont();
};

// A font at a size in points: what text items and measuring take.
struct FSlateFontInfo
{
	TWeakObjectPtr<const UFont> FontObject;
	float Size = 10.f;
	FName TypefaceFontName;

	FSlateFontInfo() = default;
	FSlateFontInfo(const UFont* InFont, float InSize, FName InTypeface = NAME_None) : FontObject(InFont), Size(InSize), TypefaceFontName(InTypeface) {}
	bool HasValidFont() const { return FontObject.IsValid(); }
	bool operator==(const FSlateFontInfo& O) const { return FontObject == O.FontObject && Size == O.Size && TypefaceFontName == O.TypefaceFontName; }
	bool operator!=(const FSlateFontInfo& O) const { return !(*this == O); }
};
