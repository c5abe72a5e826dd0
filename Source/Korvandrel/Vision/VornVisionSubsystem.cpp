#include "Korvandrel/Vision/VornVisionSubsystem.h"

#include "Engine/Framework/PlayerController.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <bit>
#include <cmath>

VORN_IMPLEMENT_CLASS(UVornVisionSubsystem)

namespace
{
	__extension__ typedef unsigned __int128 FVisionRow;

	constexpr int32 WordsPerRow = UVornVisionSubsystem::GridSize / 32;
	// Kept masks hold rows of 64 bits: radii up to 31 cells.
	constexpr int32 MaxMaskRadius = 31;
	// A disc wider than the grid's diagonal covers it all anyway.
	constexpr int32 MaxRadiusCells = 182;
	// Kept rows before they are all dropped and worked out again (8 MB).
	constexpr size_t MaxMaskRows = size_t(1) << 20;

	// Night is the match clock's; a game state without a day cycle has only days.
	template <class TGameState> bool ReadNight(const TGameState& GameState)
	{
		if constexpr (requires { GameState.IsNight(); })
			return GameState.IsNight();
		else
			return false;
	}

	void OrRow(FVornBitGrid& Grid, int32 Row, FVisionRow Bits)
	{
		uint32* Words = Grid.Words.data() + Row * WordsPerRow;
		for (int32 Word = 0; Word < WordsPerRow; ++Word) Words[Word] |= static_cast<uint32>(Bits >> (32 * Word));
	}
}

void FVornBitGrid::Reset(int32 Bits)
{
	NumBits = std::max(0, Bits);
	Words.assign((NumBits + 31) / 32, 0u);
}

int32 FVornBitGrid::CountSet() const
{
	int32 Count = 0;
	for (uint32 Word : Words) Count += std::popcount(Word);
	return Count;
}

UVornVisionSubsystem* UVornVisionSubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	return World ? World->GetSubsystem<UVornVisionSubsystem>() : nullptr;
}

void UVornVisionSubsystem::Deinitialize()
{
	Sources.clear();
	FogTexture = nullptr;
	ForgetMasks();
	Super::Deinitialize();
}

void UVornVisionSubsystem::Tick(float DeltaTime)
{
	Super::Tick(DeltaTime);
	UpdateAccumulator += DeltaTime;
	if (UpdateAccumulator < UpdateSeconds) return;
	// The remainder is dropped: the fog keeps a steady pace, not a catching-up one.
	UpdateAccumulator = 0.f;
	RecomputeVision();
	UpdateFogTexture();
}

// ---------------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------------

FVornVisionCell UVornVisionSubsystem::WorldToCell(const FVector& Location) const
{
	const double Scale = (GridSize / 2) / static_cast<double>(HalfExtent);
	return {FMath::FloorToInt((Location.X + HalfExtent) * Scale), FMath::FloorToInt((Location.Y + HalfExtent) * Scale)};
}

FVector UVornVisionSubsystem::GetCellCenter(int32 CellX, int32 CellY) const
{
	const double CellSize = GetCellSize();
	return FVector((CellX + 0.5) * CellSize - HalfExtent, (CellY + 0.5) * CellSize - HalfExtent, 0.0);
}

int32 UVornVisionSubsystem::CellIndexOf(const FVector& Location) const
{
	if (!std::isfinite(Location.X) || !std::isfinite(Location.Y)) return -1;
	// Far outside the map the cell would not fit an int: it is outside the grid either way.
	if (std::fabs(Location.X) > 2.0 * HalfExtent || std::fabs(Location.Y) > 2.0 * HalfExtent) return -1;
	const FVornVisionCell Cell = WorldToCell(Location);
	return IsCellInGrid(Cell.X, Cell.Y) ? Cell.X + GridSize * Cell.Y : -1;
}

const FVornTeamVisionGrids* UVornVisionSubsystem::GetTeamGrids(EVornTeam Team) const
{
	return Team == EVornTeam::West ? &WestGrids : Team == EVornTeam::East ? &EastGrids : nullptr;
}

FVornTeamVisionGrids* UVornVisionSubsystem::GetTeamGridsMutable(EVornTeam Team)
{
	return Team == EVornTeam::West ? &WestGrids : Team == EVornTeam::East ? &EastGrids : nullptr;
}

bool UVornVisionSubsystem::IsCellBlocked(int32 CellX, int32 CellY) const
{
	return IsCellInGrid(CellX, CellY) && BlockerCells.Get(CellX + GridSize * CellY);
}

float UVornVisionSubsystem::GetCellHeight(int32 CellX, int32 CellY) const
{
	if (!IsCellInGrid(CellX, CellY) || static_cast<int32>(CellHeights.size()) != NumCells) return 0.f;
	return CellHeights[CellX + GridSize * CellY];
}

bool UVornVisionSubsystem::IsUnitVisibleToTeam(const AVornUnitBase* Unit, EVornTeam Team) const
{
	if (!Unit) return false;
	if (Unit->GetTeam() == Team) return true;
	if (Unit->IsStructure() || Unit->HasStateTag(TAG_State_Carrying_Intel)) return true;
	if (!UVornGameSettings::Get()->bFogOfWarEnabled) return true;
	const FVornTeamVisionGrids* Grids = GetTeamGrids(Team);
	if (!Grids || Grids->Ground.IsEmpty()) return false;
	const int32 Cell = CellIndexOf(Unit->GetActorLocation());
	if (Cell < 0) return false;
	// Camouflage hides from everything but detection; smoke hides only from the air.
	if (Unit->HasStateTag(TAG_State_Invisible) && !Unit->HasStateTag(TAG_State_Revealed)) return Grids->Detection.Get(Cell);
	if (Grids->Ground.Get(Cell)) return true;
	return Grids->Aerial.Get(Cell) && !Unit->HasStateTag(TAG_State_InSmoke);
}

bool UVornVisionSubsystem::IsVisibleToTeam(const FVector& Location, EVornTeam Team) const
{
	if (!UVornGameSettings::Get()->bFogOfWarEnabled) return true;
	const FVornTeamVisionGrids* Grids = GetTeamGrids(Team);
	if (!Grids) return false;
	const int32 Cell = CellIndexOf(Location);
	return Cell >= 0 && (Grids->Ground.Get(Cell) || Grids->Aerial.Get(Cell));
}

bool UVornVisionSubsystem::IsExploredByTeam(const FVector& Location, EVornTeam Team) const
{
	const FVornTeamVisionGrids* Grids = GetTeamGrids(Team);
	if (!Grids) return false;
	const int32 Cell = CellIndexOf(Location);
	return Cell >= 0 && Grids->Explored.Get(Cell);
}

float UVornVisionSubsystem::GetGroundHeightAt(const FVector& Location) const
{
	const int32 Cell = CellIndexOf(Location);
	return Cell >= 0 && static_cast<int32>(CellHeights.size()) == NumCells ? CellHeights[Cell] : 0.f;
}

EVornTeam UVornVisionSubsystem::GetLocalTeam() const
{
	if (CachedLocalTeam != EVornTeam::None) return CachedLocalTeam;
	const UWorld* World = GetWorld();
	if (!World) return EVornTeam::None;
	// The local controller: on a listen server the first controller may be a remote player's.
	for (APlayerController* Controller : World->GetActorsOfClass<APlayerController>())
	{
		if (!Controller->IsLocalController()) continue;
		if (const AVornPlayerState* PlayerState = Controller->GetPlayerState<AVornPlayerState>()) CachedLocalTeam = PlayerState->GetTeam();
		break;
	}
	return CachedLocalTeam;
}

// ---------------------------------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------------------------------

void UVornVisionSubsystem::RegisterSource(UVornVisionComponent* Source)
{
	if (!Source) return;
	for (const TWeakObjectPtr<UVornVisionComponent>& Existing : Sources)
		if (Existing == Source) return;
	Sources.push_back(Source);
	// A unit that arrives sees from its first frame, not only from the next update: its disc joins the
	// current grids now (the update would stamp the same).
	bool bNight = false;
	bool bRaining = false;
	ReadConditions(bNight, bRaining);
	StampSource(*Source, bNight, bRaining);
}

void UVornVisionSubsystem::UnregisterSource(UVornVisionComponent* Source)
{
	std::erase_if(Sources, [Source](const TWeakObjectPtr<UVornVisionComponent>& Existing) { return Existing == Source; });
}

int32 UVornVisionSubsystem::GetNumSources() const
{
	return static_cast<int32>(std::count_if(Sources.begin(), Sources.end(), [](const auto& S) { return S.IsValid(); }));
}

// ---------------------------------------------------------------------------------------------------
// The update
// ---------------------------------------------------------------------------------------------------

void UVornVisionSubsystem::RecomputeVision()
{
	if (!bBlockersBuilt) BuildBlockerCells();
	for (FVornTeamVisionGrids* Grids : {&WestGrids, &EastGrids})
	{
		Grids->Ground.Reset(NumCells);
		Grids->Aerial.Reset(NumCells);
		Grids->Detection.Reset(NumCells);
		if (Grids->Explored.NumBits != NumCells) Grids->Explored.Reset(NumCells);
	}

	bool bNight = false;
	bool bRaining = false;
	ReadConditions(bNight, bRaining);
	for (int32 Index = static_cast<int32>(Sources.size()) - 1; Index >= 0; --Index)
	{
		const UVornVisionComponent* Source = Sources[Index].Get();
		if (!Source)
		{
			Sources[Index] = Sources.back();
			Sources.pop_back();
			continue;
		}
		StampSource(*Source, bNight, bRaining);
	}
}

void UVornVisionSubsystem::ReadConditions(bool& bOutNight, bool& bOutRaining) const
{
	const AVornGameState* GameState = AVornGameState::Get(GetWorld());
	bOutNight = GameState && ReadNight(*GameState);
	bOutRaining = GameState && GameState->IsRaining();
}

void UVornVisionSubsystem::StampSource(const UVornVisionComponent& Source, bool bNight, bool bRaining)
{
	if (!Source.IsActiveSource()) return;
	FVornTeamVisionGrids& Grids = Source.GetSourceTeam() == EVornTeam::West ? WestGrids : EastGrids;
	if (Grids.Ground.IsEmpty()) return;
	const int32 Cell = CellIndexOf(Source.GetSourceLocation());
	if (Cell < 0) return;
	const double Radius = Source.GetRadius(bNight, bRaining);
	if (std::isnan(Radius)) return;
	FStamp Stamp;
	Stamp.CellX = Cell % GridSize;
	Stamp.CellY = Cell / GridSize;
	const double CellsPerUnit = (GridSize / 2) / static_cast<double>(HalfExtent);
	Stamp.RadiusCells = static_cast<int32>(std::clamp(std::ceil(Radius * CellsPerUnit), 0.0, double(MaxRadiusCells)));
	Stamp.bAerial = Source.bFlying;
	Stamp.bDetector = Source.bRevealsInvisible;
	StampVisionDisc(Grids, Stamp);
}

void UVornVisionSubsystem::StampVisionDisc(FVornTeamVisionGrids& Grids, const FStamp& Stamp)
{
	const int32 R = Stamp.RadiusCells;
	if (R > MaxMaskRadius)
	{
		StampVisionDiscByCells(Grids, Stamp);
		return;
	}
	const uint64* Rows = Stamp.bAerial ? GetDiscMask(R) : GetLineOfSightMask(Stamp.CellX, Stamp.CellY, R);
	FVornBitGrid& Sight = Stamp.bAerial ? Grids.Aerial : Grids.Ground;
	const int32 Shift = Stamp.CellX - R;
	for (int32 DY = -R; DY <= R; ++DY)
	{
		const int32 Row = Stamp.CellY + DY;
		const uint64 Mask = Rows[DY + R];
		if (Row < 0 || Row >= GridSize || Mask == 0) continue;
		// Columns beyond the right edge fall off the top of the row; those left of 0 off its bottom.
		const FVisionRow Bits = Shift >= 0 ? FVisionRow(Mask) << Shift : FVisionRow(Mask) >> -Shift;
		OrRow(Sight, Row, Bits);
		OrRow(Grids.Explored, Row, Bits);
		if (Stamp.bDetector) OrRow(Grids.Detection, Row, Bits);
	}
}

void UVornVisionSubsystem::StampVisionDiscByCells(FVornTeamVisionGrids& Grids, const FStamp& Stamp)
{
	const int32 R = Stamp.RadiusCells;
	const FVornVisionCell Center{Stamp.CellX, Stamp.CellY};
	const float SourceHeight = GetCellHeight(Stamp.CellX, Stamp.CellY);
	FVornBitGrid& Sight = Stamp.bAerial ? Grids.Aerial : Grids.Ground;
	for (int32 DY = -R; DY <= R; ++DY)
		for (int32 DX = -R; DX <= R; ++DX)
		{
			const FVornVisionCell Cell{Stamp.CellX + DX, Stamp.CellY + DY};
			if (DX * DX + DY * DY > R * R || !IsCellInGrid(Cell.X, Cell.Y)) continue;
			if (!Stamp.bAerial && !HasLineOfSight(Center, Cell, SourceHeight)) continue;
			const int32 Index = Cell.X + GridSize * Cell.Y;
			Sight.Set(Index);
			Grids.Explored.Set(Index);
			if (Stamp.bDetector) Grids.Detection.Set(Index);
		}
}

bool UVornVisionSubsystem::HasLineOfSight(const FVornVisionCell& From, const FVornVisionCell& To, float SourceHeight) const
{
	const float Eye = SourceHeight + EyeHeight;
	const bool bHeights = static_cast<int32>(CellHeights.size()) == NumCells;
	if (bHeights && IsCellInGrid(To.X, To.Y) && CellHeights[To.X + GridSize * To.Y] > Eye) return false;
	const int32 DX = std::abs(To.X - From.X);
	const int32 DY = -std::abs(To.Y - From.Y);
	const int32 StepX = From.X < To.X ? 1 : -1;
	const int32 StepY = From.Y < To.Y ? 1 : -1;
	int32 Error = DX + DY;
	int32 X = From.X;
	int32 Y = From.Y;
	for (;;)
	{
		if (X == To.X && Y == To.Y) return true;
		if ((X != From.X || Y != From.Y) && IsCellInGrid(X, Y))
		{
			const int32 Index = X + GridSize * Y;
			if (BlockerCells.Get(Index)) return false;
			if (bHeights && CellHeights[Index] > Eye) return false;
		}
		const int32 Twice = 2 * Error;
		if (Twice >= DY)
		{
			Error += DY;
			X += StepX;
		}
		if (Twice <= DX)
		{
			Error += DX;
			Y += StepY;
		}
	}
}

// ---------------------------------------------------------------------------------------------------
// Kept masks
// ---------------------------------------------------------------------------------------------------

const uint64* UVornVisionSubsystem::GetDiscMask(int32 RadiusCells)
{
	const auto Found = DiscMasks.find(static_cast<uint32>(RadiusCells));
	if (Found != DiscMasks.end()) return MaskRows.data() + Found->second;
	if (MaskRows.size() > MaxMaskRows) ForgetMasks();
	const uint32 Offset = static_cast<uint32>(MaskRows.size());
	const int32 R = RadiusCells;
	for (int32 DY = -R; DY <= R; ++DY)
	{
		uint64 Row = 0;
		for (int32 DX = -R; DX <= R; ++DX)
			if (DX * DX + DY * DY <= R * R) Row |= uint64(1) << (DX + R);
		MaskRows.push_back(Row);
	}
	DiscMasks.emplace(static_cast<uint32>(RadiusCells), Offset);
	return MaskRows.data() + Offset;
}

const uint64* UVornVisionSubsystem::GetLineOfSightMask(int32 CellX, int32 CellY, int32 RadiusCells)
{
	const uint32 Key = static_cast<uint32>(CellX + GridSize * CellY) | static_cast<uint32>(RadiusCells) << 14;
	const auto Found = SightMasks.find(Key);
	if (Found != SightMasks.end()) return MaskRows.data() + Found->second;
	if (MaskRows.size() > MaxMaskRows) ForgetMasks();
	const uint32 Offset = static_cast<uint32>(MaskRows.size());
	const int32 R = RadiusCells;
	const FVornVisionCell Center{CellX, CellY};
	const float SourceHeight = GetCellHeight(CellX, CellY);
	for (int32 DY = -R; DY <= R; ++DY)
	{
		uint64 Row = 0;
		for (int32 DX = -R; DX <= R; ++DX)
		{
			const FVornVisionCell Cell{CellX + DX, CellY + DY};
			if (DX * DX + DY * DY > R * R || !IsCellInGrid(Cell.X, Cell.Y)) continue;
			if (HasLineOfSight(Center, Cell, SourceHeight)) Row |= uint64(1) << (DX + R);
		}
		MaskRows.push_back(Row);
	}
	SightMasks.emplace(Key, Offset);
	return MaskRows.data() + Offset;
}

void UVornVisionSubsystem::ForgetMasks()
{
	MaskRows.clear();
	DiscMasks.clear();
	SightMasks.clear();
}
