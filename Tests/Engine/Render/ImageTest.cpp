/*
 * Checks the image buffer and its PNG and JPEG writers on small generated pictures. Encoded bytes
 * are inspected for format markers instead of being decoded, and written files are read back from
 * a temporary folder.
 */
#include <gtest/gtest.h>

#include "Engine/Render/Image.h"
#include "Engine/Render/ImageWriter.h"
#include "Common/VornGameProcess.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
	uint32 ReadBigEndian32(const TArray<uint8>& Bytes, size_t Offset)
	{
		// The bytes 0, 0, 0, 37 give 37. Casting before the shift keeps a high byte out of an
		// int's sign bit; the caller ensures four bytes exist at Offset.
		return (uint32(Bytes[Offset]) << 24) | (uint32(Bytes[Offset + 1]) << 16) | (uint32(Bytes[Offset + 2]) << 8) | Bytes[Offset + 3];
	}

	TArray<uint8> ReadFile(const FString& Path)
	{
		std::ifstream File(Path, std::ios::binary);
		// A file that cannot be opened reads as an empty array, so callers check the size before
		// indexing.
		return TArray<uint8>((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
	}

	FImage MakeGradient(int32 W, int32 H)
	{
		FImage Image(W, H);
		for (int32 Y = 0; Y < H; ++Y)
			for (int32 X = 0; X < W; ++X) Image.SetPixel(X, Y, FColor(uint8(X * 255 / W), uint8(Y * 255 / H), 128, 200));
		return Image;
	}

	struct FTempDir
	{
		// Folder must stay declared before Path, whose initializer reads it.
		FVornTempFolder Folder{"vorn_image"};
		FString Path = Folder.GetPath().string();
	};
}

TEST(ImageWriter, PngHasSignatureAndHeaderSize)
{
	const TArray<uint8> Png = FImageWriter::EncodePng(MakeGradient(37, 21));
	// The 8 signature bytes and the 25-byte IHDR chunk make 33, which covers the fixed offsets
	// read below.
	ASSERT_GT(Png.size(), 33u);
	const uint8 Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	EXPECT_TRUE(std::equal(Signature, Signature + 8, Png.begin()));
	EXPECT_EQ(FString(Png.begin() + 12, Png.begin() + 16), "IHDR");
	EXPECT_EQ(ReadBigEndian32(Png, 16), 37u);
	EXPECT_EQ(ReadBigEndian32(Png, 20), 21u);
	EXPECT_EQ(Png[24], 8);  // bit depth
	EXPECT_EQ(Png[25], 6);  // colour type RGBA
	// IEND carries no data, so only its four checksum bytes follow the name.
	EXPECT_EQ(FString(Png.end() - 8, Png.end() - 4), "IEND");
}

TEST(ImageWriter, JpegHasStartAndEndMarkers)
{
	const TArray<uint8> Jpeg = FImageWriter::EncodeJpeg(MakeGradient(40, 30), 80);
	ASSERT_GT(Jpeg.size(), 4u);
	EXPECT_EQ(Jpeg[0], 0xFF);
	EXPECT_EQ(Jpeg[1], 0xD8);
	EXPECT_EQ(Jpeg[Jpeg.size() - 2], 0xFF);
	EXPECT_EQ(Jpeg[Jpeg.size() - 1], 0xD9);
	// Higher quality keeps more detail, so it takes more bytes.
	EXPECT_GT(FImageWriter::EncodeJpeg(MakeGradient(40, 30), 100).size(), FImageWriter::EncodeJpeg(MakeGradient(40, 30), 10).size());
}

TEST(ImageWriter, WritesFilesByExtensionAndRefusesBadInput)
{
	FTempDir Dir;
	const FImage Image = MakeGradient(16, 16);
	const FString PngPath = Dir.Path + "/shot.png";
	// The capital extension checks that the format choice ignores case.
	const FString JpegPath = Dir.Path + "/shot.JPG";
	ASSERT_TRUE(FImageWriter::Write(PngPath, Image));
	ASSERT_TRUE(FImageWriter::Write(JpegPath, Image));
	EXPECT_EQ(ReadFile(PngPath), FImageWriter::EncodePng(Image));
	const TArray<uint8> Jpeg = ReadFile(JpegPath);
	ASSERT_GE(Jpeg.size(), 2u);
	EXPECT_EQ(Jpeg[0], 0xFF);
	EXPECT_EQ(Jpeg[1], 0xD8);

	EXPECT_FALSE(FImageWriter::WritePng(Dir.Path + "/empty.png", FImage()));
	EXPECT_TRUE(FImageWriter::EncodePng(FImage()).empty());
	EXPECT_FALSE(std::filesystem::exists(Dir.Path + "/empty.png"));
	// Missing parent folders make the write fail.
	EXPECT_FALSE(FImageWriter::WritePng(Dir.Path + "/no/such/folder/a.png", Image));
}

TEST(ImageBuffer, PixelsOutsideReadTransparentAndWritesAreIgnored)
{
	FImage Image(3, 2, FColor(1, 2, 3, 4));
	EXPECT_TRUE(Image.IsValid());
	EXPECT_EQ(Image.GetPixel(2, 1), FColor(1, 2, 3, 4));
	Image.SetPixel(5, 5, FColor::White);
	Image.SetPixel(-1, 0, FColor::White);
	// X is checked against the width by itself: (3, 0) must not run on into the next row.
	EXPECT_EQ(Image.GetPixel(3, 0), FColor(0, 0, 0, 0));
	// Ignored writes leave the buffer at 3 * 2 pixels of 4 bytes.
	EXPECT_EQ(Image.Pixels.size(), 24u);
	EXPECT_FALSE(FImage(0, 5).IsValid());
}
