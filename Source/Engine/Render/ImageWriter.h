#pragma once
// Saves pictures as PNG (lossless, with alpha) or JPEG (no alpha), to a file or to memory: screenshots,
// minimap captures and canvas output that a person or a test looks at.
#include "Engine/Core/CoreTypes.h"

struct FImage;

class FImageWriter
{
public:
	static constexpr int32 DefaultJpegQuality = 90;

	// False for an empty picture or when the file cannot be written; the parent folder must exist.
	static bool WritePng(const FString& Path, const FImage& Image);
	static bool WriteJpeg(const FString& Path, const FImage& Image, int32 Quality = DefaultJpegQuality);
	// Empty on failure.
	static TArray<uint8> EncodePng(const FImage& Image);
	static TArray<uint8> EncodeJpeg(const FImage& Image, int32 Quality = DefaultJpegQuality);
	// Picks the format from the extension: .jpg and .jpeg give JPEG, anything else PNG.
	static bool Write(const FString& Path, const FImage& Image);
};
