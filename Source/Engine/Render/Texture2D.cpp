/*
 * Keeps a texture's bytes in its pixel format and turns them into linear float texels that can be
 * sampled. Edits go to Pixels; UpdateResource then decodes them and copies the size, filter and
 * address modes into the FTextureResource, which is all that Sample and GetTexel read.
 * SetPixelsRGBA and UpdateTextureRegion refresh a resource that already exists, but bytes written
 * through LockMip or changed settings show only after a call to UpdateResource.
 */
#include "Engine/Render/Texture2D.h"

#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Render/ColorSpace.h"

#include <cstring>

VORN_IMPLEMENT_CLASS(UTexture2D)

namespace
{
	// Maps any texel index into 0..Size - 1. With Size 4, index -1 becomes 0 under clamp and
	// mirror and 3 under wrap; index 5 becomes 3, 2 and 1 respectively.
	int32 WrapCoordinate(int32 C, int32 Size, TextureAddress Mode)
	{
		if (Size <= 0) return 0;
		switch (Mode)
		{
		case TA_Clamp: return FMath::Clamp(C, 0, Size - 1);
		case TA_Mirror:
		{
			const int32 Period = Size * 2;
			int32 M = C % Period;
			// The remainder of a negative number is negative in C++, so it is shifted up into one
			// period.
			if (M < 0) M += Period;
			return M < Size ? M : Period - 1 - M;
		}
		case TA_Wrap:
		default:
		{
			int32 M = C % Size;
			return M < 0 ? M + Size : M;
		}
		}
	}
}

FLinearColor FTextureResource::GetTexel(int32 X, int32 Y) const
{
	// Without texels the result is opaque white, which leaves a colour multiplied by it unchanged.
	if (Texels.empty()) return FLinearColor(1, 1, 1, 1);
	const int32 TX = WrapCoordinate(X, SizeX, AddressX);
	const int32 TY = WrapCoordinate(Y, SizeY, AddressY);
	return Texels[size_t(TY) * size_t(SizeX) + size_t(TX)];
}

FLinearColor FTextureResource::Sample(double U, double V) const
{
	if (Texels.empty()) return FLinearColor(1, 1, 1, 1);
	const double PX = U * SizeX;
	const double PY = V * SizeY;
	// U = 1 gives index SizeX, one past the end; the address mode turns it into the first texel
	// (wrap) or the last (clamp).
	if (Filter == TF_Nearest) return GetTexel(FMath::FloorToInt(PX), FMath::FloorToInt(PY));
	// Bilinear between the four texel centres around the sample point.
	const double FX = PX - 0.5;
	const double FY = PY - 0.5;
	// Texel centres lie at half coordinates, hence the 0.5 shift. With SizeX 4 and U 0.5, FX is
	// 1.5, so texels 1 and 2 mix equally. Floor, unlike truncation, keeps AX within 0..1 for
	// negative positions too.
	const int32 X0 = FMath::FloorToInt(FX);
	const int32 Y0 = FMath::FloorToInt(FY);
	const float AX = float(FX - X0);
	const float AY = float(FY - Y0);
	// Neighbours past an edge go through the address mode, so a wrapped texture blends across its
	// seam.
	const FLinearColor C00 = GetTexel(X0, Y0), C10 = GetTexel(X0 + 1, Y0);
	const FLinearColor C01 = GetTexel(X0, Y0 + 1), C11 = GetTexel(X0 + 1, Y0 + 1);
	const FLinearColor Top = C00 * (1 - AX) + C10 * AX;
	const FLinearColor Bottom = C01 * (1 - AX) + C11 * AX;
	return Top * (1 - AY) + Bottom * AY;
}

UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat, FName Name, UObject* Outer)
{
	// Checks the same conditions as Init before creating the object, so the Init call below cannot
	// fail on them. The new texture is transparent black and has no resource yet.
	if (InSizeX <= 0 || InSizeY <= 0 || (InFormat != PF_B8G8R8A8 && InFormat != PF_R8G8B8A8)) return nullptr;
	UTexture2D* Texture = NewObject<UTexture2D>(Outer, nullptr, Name);
	Texture->SetFlags(RF_Transient);
	Texture->Init(InSizeX, InSizeY, InFormat);
	return Texture;
}

UTexture2D* UTexture2D::GetWhiteTexture()
{
	static TWeakObjectPtr<UTexture2D> White;
	if (UTexture2D* Existing = White.Get()) return Existing;
	UTexture2D* Texture = CreateTransient(1, 1, PF_R8G8B8A8, FName("WhiteTexture"));
	const uint8 WhitePixel[4] = {255, 255, 255, 255};
	Texture->SetPixelsRGBA(1, 1, WhitePixel);
	// Set before UpdateResource, which copies the filter. The explicit update is needed because
	// SetPixelsRGBA does not create a first resource.
	Texture->Filter = TF_Nearest;
	Texture->UpdateResource();
	White = Texture;
	return Texture;
}

// Bad arguments leave the texture as it was. Success zeroes the pixels and ends a lock, but an
// existing resource keeps its old texels until UpdateResource runs.
bool UTexture2D::Init(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat)
{
	if (InSizeX <= 0 || InSizeY <= 0 || (InFormat != PF_B8G8R8A8 && InFormat != PF_R8G8B8A8)) return false;
	SizeX = InSizeX;
	SizeY = InSizeY;
	Format = InFormat;
	Pixels.assign(size_t(SizeX) * size_t(SizeY) * 4, 0);
	bLocked = false;
	return true;
}

// RGBA must hold InSizeX * InSizeY * 4 bytes in R, G, B, A order, whatever the texture's own
// format; another size reallocates the texture.
bool UTexture2D::SetPixelsRGBA(int32 InSizeX, int32 InSizeY, const uint8* RGBA)
{
	if (!RGBA) return false;
	const EPixelFormat KeptFormat = Format == PF_Unknown ? PF_R8G8B8A8 : Format;
	if (InSizeX != SizeX || InSizeY != SizeY || Pixels.empty())
		if (!Init(InSizeX, InSizeY, KeptFormat)) return false;
	const size_t Count = size_t(SizeX) * size_t(SizeY);
	for (size_t I = 0; I < Count; ++I)
	{
		const uint8* S = RGBA + I * 4;
		uint8* D = Pixels.data() + I * 4;
		// Swaps red and blue on the way in; GetPixel swaps them back.
		if (Format == PF_B8G8R8A8) { D[0] = S[2]; D[1] = S[1]; D[2] = S[0]; D[3] = S[3]; }
		else std::memcpy(D, S, 4);
	}
	if (Resource) UpdateResource();
	return true;
}

FColor UTexture2D::GetPixel(int32 X, int32 Y) const
{
	if (X < 0 || Y < 0 || X >= SizeX || Y >= SizeY || Pixels.empty()) return FColor(0, 0, 0, 0);
	const uint8* P = Pixels.data() + (size_t(Y) * size_t(SizeX) + size_t(X)) * 4;
	return Format == PF_B8G8R8A8 ? FColor(P[2], P[1], P[0], P[3]) : FColor(P[0], P[1], P[2], P[3]);
}

// Gives the raw bytes in the texture's own channel order. A second call returns null until
// UnlockMip.
uint8* UTexture2D::LockMip()
{
	if (Pixels.empty() || bLocked) return nullptr;
	bLocked = true;
	return Pixels.data();
}

void UTexture2D::UnlockMip()
{
	bLocked = false;
}

// Source must already be in the texture's channel order, as rows are copied unchanged. SourcePitch
// is in bytes and may exceed the region's width.
void UTexture2D::UpdateTextureRegion(const FUpdateTextureRegion2D& Region, const uint8* Source, int32 SourcePitch)
{
	if (!Source || Pixels.empty() || Region.Width <= 0 || Region.Height <= 0) return;
	// Clip against the destination; the source offset moves with the clipped corner.
	int32 DestX = Region.DestX, DestY = Region.DestY, SrcX = Region.SrcX, SrcY = Region.SrcY;
	int32 Width = Region.Width, Height = Region.Height;
	// DestX -3 with Width 10 and SrcX 0 becomes DestX 0, Width 7 and SrcX 3.
	if (DestX < 0) { SrcX -= DestX; Width += DestX; DestX = 0; }
	if (DestY < 0) { SrcY -= DestY; Height += DestY; DestY = 0; }
	Width = FMath::Min(Width, SizeX - DestX);
	Height = FMath::Min(Height, SizeY - DestY);
	// A region wholly outside the texture ends with no width or height. A negative source offset
	// is not clipped; it cancels the update.
	if (Width <= 0 || Height <= 0 || SrcX < 0 || SrcY < 0) return;
	for (int32 Row = 0; Row < Height; ++Row)
	{
		const uint8* From = Source + size_t(SrcY + Row) * size_t(SourcePitch) + size_t(SrcX) * 4;
		uint8* To = Pixels.data() + (size_t(DestY + Row) * size_t(SizeX) + size_t(DestX)) * 4;
		std::memcpy(To, From, size_t(Width) * 4);
	}
	if (Resource) UpdateResource();
}

void UTexture2D::UpdateResource()
{
	if (Pixels.empty())
	{
		Resource.reset();
		return;
	}
	// An existing resource object is reused, so its address stays the same across updates while
	// there are pixels.
	if (!Resource) Resource = std::make_unique<FTextureResource>();
	FTextureResource& R = *Resource;
	R.SizeX = SizeX;
	R.SizeY = SizeY;
	R.Filter = Filter;
	R.AddressX = AddressX;
	R.AddressY = AddressY;
	R.Texels.resize(size_t(SizeX) * size_t(SizeY));
	for (size_t I = 0; I < R.Texels.size(); ++I)
	{
		const uint8* P = Pixels.data() + I * 4;
		const uint8 Red = Format == PF_B8G8R8A8 ? P[2] : P[0];
		const uint8 Blue = Format == PF_B8G8R8A8 ? P[0] : P[2];
		const uint8 Green = P[1];
		// Only colour goes through the sRGB curve: byte 188 becomes about 0.5. Alpha is a plain
		// fraction in both cases.
		R.Texels[I] = SRGB ? FLinearColor(ColorSpace::SRGBToLinear(Red), ColorSpace::SRGBToLinear(Green), ColorSpace::SRGBToLinear(Blue), P[3] / 255.f)
		                   : FLinearColor(Red / 255.f, Green / 255.f, Blue / 255.f, P[3] / 255.f);
	}
	// Dropping the resource of an empty texture returns earlier and does not raise this.
	++ResourceRevision;
}
