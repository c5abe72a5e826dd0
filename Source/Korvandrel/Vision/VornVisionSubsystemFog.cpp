// The local side's fog texture: clear where the side sees, half dark where it has been, darker where it
// never was, blurred over each cell's 3 x 3 neighbourhood. Headless the texels are written all the same,
// so what the screen would darken can be read back.
#include "Korvandrel/Vision/VornVisionSubsystem.h"

#include "Engine/Render/Texture2D.h"

#include <algorithm>

namespace
{
	constexpr uint8 SeenFog = 255;
	constexpr uint8 ExploredFog = 105;
	constexpr uint8 UnexploredFog = 30;

	uint8 FogAlpha(uint8 Value)
	{
		return static_cast<uint8>(std::clamp(120 * (255 - Value) / 225, 0, 255));
	}
}

void UVornVisionSubsystem::UpdateFogTexture()
{
	const EVornTeam Team = GetLocalTeam();
	const FVornTeamVisionGrids* Grids = GetTeamGrids(Team);
	if (!Grids || Grids->Ground.IsEmpty()) return;
	if (!FogTexture)
	{
		UTexture2D* Texture = UTexture2D::CreateTransient(GridSize, GridSize, PF_B8G8R8A8, FName("VornFogOfWar"), this);
		if (!Texture) return;
		Texture->SRGB = true;
		Texture->Filter = TF_Bilinear;
		Texture->AddressX = TA_Clamp;
		Texture->AddressY = TA_Clamp;
		Texture->NeverStream = true;
		Texture->UpdateResource();
		FogTexture = Texture;
		FogPixels.assign(NumCells, 0);
	}

	ScratchFog.resize(NumCells);
	for (int32 Cell = 0; Cell < NumCells; ++Cell)
		ScratchFog[Cell] = Grids->Ground.Get(Cell) || Grids->Aerial.Get(Cell) ? SeenFog : Grids->Explored.Get(Cell) ? ExploredFog : UnexploredFog;
	for (int32 Y = 0; Y < GridSize; ++Y)
		for (int32 X = 0; X < GridSize; ++X)
		{
			int32 Sum = 0;
			int32 Count = 0;
			for (int32 NY = std::max(0, Y - 1); NY <= std::min(GridSize - 1, Y + 1); ++NY)
				for (int32 NX = std::max(0, X - 1); NX <= std::min(GridSize - 1, X + 1); ++NX)
				{
					Sum += ScratchFog[NX + GridSize * NY];
					++Count;
				}
			FogPixels[X + GridSize * Y] = static_cast<uint8>(Sum / Count);
		}

	uint8* Texels = FogTexture->LockMip();
	if (!Texels) return;
	for (int32 Cell = 0; Cell < NumCells; ++Cell)
	{
		const uint8 Value = FogPixels[Cell];
		uint8* Texel = Texels + 4 * Cell;
		Texel[0] = Value;
		Texel[1] = Value;
		Texel[2] = Value;
		Texel[3] = FogAlpha(Value);
	}
	FogTexture->UnlockMip();
	FogTexture->UpdateResource();
}
