#pragma once
// A 2D texture with its pixels kept in memory: created at run time (the fog texture) or filled by the
// asset loader. Headless there is no GPU; the "render resource" is the snapshot the canvas draws from,
// made by UpdateResource, so pixel writes show only once the resource is refreshed, as on a GPU.
#include "Engine/Core/Math.h"
#include "Engine/Object/Object.h"

#include <memory>

enum EPixelFormat : uint8
{
	PF_Unknown = 0,
	PF_B8G8R8A8, // bytes B, G, R, A
	PF_R8G8B8A8, // bytes R, G, B, A
};

enum TextureFilter : uint8
{
	TF_Nearest = 0,
	TF_Bilinear,
	TF_Trilinear, // sampled as bilinear: there are no mips
	TF_Default,   // bilinear
};

enum TextureAddress : uint8
{
	TA_Wrap = 0,
	TA_Clamp,
	TA_Mirror,
};

// A rectangle of texels to overwrite: destination corner, source corner, size.
struct FUpdateTextureRegion2D
{
	int32 DestX = 0, DestY = 0;
	int32 SrcX = 0, SrcY = 0;
	int32 Width = 0, Height = 0;
};

class UTexture2D;

// What the canvas samples: the texel snapshot and sampling state taken at the last UpdateResource.
class FTextureResource
{
public:
	int32 GetSizeX() const { return SizeX; }
	int32 GetSizeY() const { return SizeY; }
	// Linear RGBA of texel (X, Y) after the address mode; sRGB texels are decoded.
	FLinearColor GetTexel(int32 X, int32 Y) const;
	// Sample at texture coordinates (U, V) with the texture's filter and address modes.
	FLinearColor Sample(double U, double V) const;

private:
	friend class UTexture2D;
	int32 SizeX = 0, SizeY = 0;
	TArray<FLinearColor> Texels; // linear, row-major
	TextureFilter Filter = TF_Default;
	TextureAddress AddressX = TA_Wrap;
	TextureAddress AddressY = TA_Wrap;
};

class UTexture2D : public UObject
{
	VORN_CLASS(UTexture2D, UObject)
public:
	// Sampling state, read when the resource is made.
	bool SRGB = true;
	TextureFilter Filter = TF_Default;
	TextureAddress AddressX = TA_Wrap;
	TextureAddress AddressY = TA_Wrap;
	bool NeverStream = false;

	// A texture of the size with zeroed texels and no render resource yet. Null for a non-positive
	// size or an unknown format.
	static UTexture2D* CreateTransient(int32 SizeX, int32 SizeY, EPixelFormat Format = PF_B8G8R8A8, FName Name = NAME_None, UObject* Outer = nullptr);
	// A 1 x 1 opaque white texture with its resource: what untextured tiles draw with.
	static UTexture2D* GetWhiteTexture();

	// (Re)allocates the texels (zeroed). False for a non-positive size or an unknown format.
	bool Init(int32 SizeX, int32 SizeY, EPixelFormat Format = PF_B8G8R8A8);
	// Copies RGBA8 pixels (R, G, B, A order, rows top to bottom) into the texture's own format.
	bool SetPixelsRGBA(int32 SizeX, int32 SizeY, const uint8* RGBA);

	int32 GetSizeX() const { return SizeX; }
	int32 GetSizeY() const { return SizeY; }
	float GetSurfaceWidth() const { return float(SizeX); }
	float GetSurfaceHeight() const { return float(SizeY); }
	EPixelFormat GetPixelFormat() const { return Format; }
	bool HasPixelData() const { return !Pixels.empty(); }
	const TArray<uint8>& GetPixelData() const { return Pixels; }
	// Texel (X, Y) as stored, returned in R, G, B, A order; transparent black outside.
	FColor GetPixel(int32 X, int32 Y) const;

	// Top mip for reading and writing: null when there are no texels or the mip is already locked.
	uint8* LockMip();
	void UnlockMip();
	bool IsMipLocked() const { return bLocked; }

	// Overwrites a region from Source (same pixel format), SourcePitch bytes per source row. The
	// region is clipped to the texture. Refreshes the resource when there is one.
	void UpdateTextureRegion(const FUpdateTextureRegion2D& Region, const uint8* Source, int32 SourcePitch);

	// Makes or refreshes the render resource from the current texels and sampling state.
	void UpdateResource();
	// Null until the first UpdateResource.
	const FTextureResource* GetResource() const { return Resource.get(); }
	// Counts resource refreshes, so a consumer can tell that the texture changed.
	uint32 GetResourceRevision() const { return ResourceRevision; }

private:
	int32 SizeX = 0;
	int32 SizeY = 0;
	EPixelFormat Format = PF_Unknown;
	TArray<uint8> Pixels;
	bool bLocked = false;
	std::unique_ptr<FTextureResource> Resource;
	uint32 ResourceRevision = 0;
};
