/*
 * Encodes a picture completely in memory with stb_image_write and then writes the bytes to a file
 * in one go. An empty array carries failure from the encoders to SaveBytes, so an invalid picture
 * or a failed encode never opens the target file.
 */
#include "Engine/Render/ImageWriter.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Math.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Render/Image.h"

#include <stb_image_write.h>

#include <cstdio>

namespace
{
	// stb_image_write may call this several times for one picture, so each piece is added at the
	// end of the array passed as Context.
	void AppendBytes(void* Context, void* Data, int Size)
	{
		auto* Out = static_cast<TArray<uint8>*>(Context);
		const uint8* Bytes = static_cast<const uint8*>(Data);
		Out->insert(Out->end(), Bytes, Bytes + Size);
	}

	bool SaveBytes(const FString& Path, const TArray<uint8>& Bytes)
	{
		// Must come before fopen, since "wb" would truncate an existing file.
		if (Bytes.empty()) return false;
		FILE* File = std::fopen(Path.c_str(), "wb");
		if (!File)
		{
			VORN_LOG(LogEngine, Warning, "Image: cannot open %s for writing", Path.c_str());
			return false;
		}
		const bool bWritten = std::fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size();
		// Closes even after a short write. Buffered bytes may reach the disk only here, so a
		// failed close counts as a failed write.
		const bool bClosed = std::fclose(File) == 0;
		if (!bWritten || !bClosed) VORN_LOG(LogEngine, Warning, "Image: writing %s failed", Path.c_str());
		return bWritten && bClosed;
	}
}

TArray<uint8> FImageWriter::EncodePng(const FImage& Image)
{
	TArray<uint8> Out;
	if (!Image.IsValid()) return Out;
	// The last argument is the row stride in bytes. Output gathered before a failure is dropped,
	// so callers never see part of a file.
	if (!stbi_write_png_to_func(&AppendBytes, &Out, Image.Width, Image.Height, 4, Image.Pixels.data(), Image.Width * 4)) Out.clear();
	return Out;
}

TArray<uint8> FImageWriter::EncodeJpeg(const FImage& Image, int32 Quality)
{
	TArray<uint8> Out;
	if (!Image.IsValid()) return Out;
	// The JPEG writer reads the first three channels of each RGBA pixel and drops alpha.
	if (!stbi_write_jpg_to_func(&AppendBytes, &Out, Image.Width, Image.Height, 4, Image.Pixels.data(), FMath::Clamp(Quality, 1, 100))) Out.clear();
	return Out;
}

bool FImageWriter::WritePng(const FString& Path, const FImage& Image)
{
	return SaveBytes(Path, EncodePng(Image));
}

bool FImageWriter::WriteJpeg(const FString& Path, const FImage& Image, int32 Quality)
{
	return SaveBytes(Path, EncodeJpeg(Image, Quality));
}

bool FImageWriter::Write(const FString& Path, const FImage& Image)
{
	const bool bJpeg = StringUtil::EndsWithIgnoreCase(Path, ".jpg") || StringUtil::EndsWithIgnoreCase(Path, ".jpeg");
	return bJpeg ? WriteJpeg(Path, Image) : WritePng(Path, Image);
}
