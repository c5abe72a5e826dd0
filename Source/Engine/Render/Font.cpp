#include "Engine/Render/Font.h"

#include "Engine/Render/FontFace.h"

VORN_IMPLEMENT_CLASS(UFont)

namespace
{
	// Engine faces are shared by the engine fonts that use the same file.
	UFontFace* LoadEngineFace(const char* FileName)
	{
		static TMap<FString, TWeakObjectPtr<UFontFace>> Faces;
		// Indexing adds an empty slot for a new file name; a slot whose face is gone is refilled
		// the same way.
		TWeakObjectPtr<UFontFace>& Slot = Faces[FileName];
		if (UFontFace* Face = Slot.Get()) return Face;
		UFontFace* Face = NewObject<UFontFace>(nullptr, nullptr, FName(FString("EngineFace_") + FileName));
		// The result is not needed: a face whose file did not load is cached too and answers with
		// fallback metrics.
		Face->LoadFromFile(FString(UFont::EngineFontDirectory) + FileName);
		Slot = Face;
		return Face;
	}

	// Name, FileName and Size count only while Slot is empty or its font is gone; otherwise the
	// existing font is returned as it is.
	UFont* GetEngineFont(TWeakObjectPtr<UFont>& Slot, const char* Name, const char* FileName, float Size)
	{
		if (UFont* Font = Slot.Get()) return Font;
		UFont* Font = NewObject<UFont>(nullptr, nullptr, FName(Name));
		Font->LegacyFontSize = Size;
		Font->SetFace(LoadEngineFace(FileName));
		Slot = Font;
		return Font;
	}
}

bool UFont::LoadFromFile(const FString& Path, float InLegacyFontSize)
{
	LegacyFontSize = InLegacyFontSize;
	UFontFace* Face = NewObject<UFontFace>(this);
	const bool bLoaded = Face->LoadFromFile(Path);
	SetFace(Face);
	return bLoaded;
}

void UFont::SetFace(UFontFace* Face, FName TypefaceName)
{
	CompositeFont.DefaultTypeface.Fonts.clear();
	if (Face) CompositeFont.DefaultTypeface.Fonts.push_back({TypefaceName, Face});
}

// Entries with a null face are skipped in both passes. Asking for "Bold" in a font that holds only
// "Regular" gives the Regular face.
UFontFace* UFont::GetFace(FName TypefaceName) const
{
	const TArray<FTypefaceEntry>& Fonts = CompositeFont.DefaultTypeface.Fonts;
	if (!TypefaceName.IsNone())
		for (const FTypefaceEntry& Entry : Fonts)
			if (Entry.Name == TypefaceName && Entry.Font.Get()) return Entry.Font.Get();
	for (const FTypefaceEntry& Entry : Fonts)
		if (UFontFace* Face = Entry.Font.Get()) return Face;
	return nullptr;
}

FTextLayout UFont::LayoutText(std::string_view Text, float Points, float ScaleX, float ScaleY, bool bWithGlyphs) const
{
	// At 12 points Pixels is 16; with ScaleX 2 and ScaleY 1 the face lays out at 32 by 16 pixels.
	const float Pixels = PointsToPixels(Points);
	if (const UFontFace* Face = GetFace()) return Face->LayoutText(Text, Pixels * ScaleX, Pixels * ScaleY, bWithGlyphs);
	// A font without any face measures like a face without data.
	static TWeakObjectPtr<UFontFace> Empty;
	if (!Empty.IsValid()) Empty = NewObject<UFontFace>(nullptr, nullptr, FName("EmptyFontFace"));
	return Empty->LayoutText(Text, Pixels * ScaleX, Pixels * ScaleY, bWithGlyphs);
}

FVector2D UFont::MeasureText(std::string_view Text, float Points, float ScaleX, float ScaleY) const
{
	return LayoutText(Text, Points, ScaleX, ScaleY, false).Size;
}

float UFont::GetMaxCharHeight(float Points) const
{
	const float Pixels = PointsToPixels(Points);
	if (const UFontFace* Face = GetFace()) return Face->GetVerticalMetrics(Pixels).GetLineHeight();
	// The fallback proportions add up to one em, so 12 points give 16 pixels.
	return (UFontFace::FallbackAscent - UFontFace::FallbackDescent) * Pixels;
}

UFont* UFont::GetTinyFont()
{
	static TWeakObjectPtr<UFont> Slot;
	return GetEngineFont(Slot, "TinyFont", "DejaVuSans.ttf", 8.f);
}

UFont* UFont::GetSmallFont()
{
	static TWeakObjectPtr<UFont> Slot;
	return GetEngineFont(Slot, "SmallFont", "DejaVuSans.ttf", 10.f);
}

UFont* UFont::GetMediumFont()
{
	static TWeakObjectPtr<UFont> Slot;
	return GetEngineFont(Slot, "MediumFont", "DejaVuSans.ttf", 12.f);
}

UFont* UFont::GetLargeFont()
{
	static TWeakObjectPtr<UFont> Slot;
	return GetEngineFont(Slot, "LargeFont", "DejaVuSans.ttf", 24.f);
}

UFont* UFont::GetMonoFont()
{
	static TWeakObjectPtr<UFont> Slot;
	return GetEngineFont(Slot, "MonoFont", "DejaVuSansMono.ttf", 10.f);
}
