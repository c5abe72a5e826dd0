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
#include <cmath>
#include <limits>

VORN_IMPLEMENT_CLASS(UVornVisionSubsystem)

namespace
{
	constexpr uint8 GroundSight = 1;
	constexpr uint8 AerialSight = 2;
	constexpr uint8 RevealingSight = 4;
	// A bucket is half the widest disc's radius (so that a disc covers about 25 buckets and a bucket is
	// crossed by a handful of discs), at least MinCellSize wide and at most MaxCellsPerAxis to an axis.
	constexpr double MinCellSize = 256.0;
	constexpr int32 MaxCellsPerAxis = 64;

	int32 TeamIndex(EVornTeam Team)
	{
		return Team == EVornTeam::West ? 0 : Team == EVornTeam::East ? 1 : -1;
	}

	int32 CellOf(double Value, double Min, double InvCellSize, int32 Cells)
	{
		return std::clamp(static_cast<int32>(std::floor((Value - Min) * InvCellSize)), 0, Cells - 1);
	}
}

UVornVisionSubsystem* UVornVisionSubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	return World ? World->GetSubsystem<UVornVisionSubsystem>() : nullptr;
}

void UVornVisionSubsystem::Deinitialize()
{
	Sources.clear();
	for (FTeamDiscs& Discs : TeamDiscs) Discs.Reset();
	bGathered = false;
	Super::Deinitialize();
}

// ---------------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------------

bool UVornVisionSubsystem::IsUnitVisibleToTeam(const AVornUnitBase* Unit, EVornTeam Team) const
{
	if (!Unit) return false;
	if (Unit->GetTeam() == Team) return true;
	if (!UVornGameSettings::Get()->bFogOfWarEnabled) return true;
	if (Unit->IsStructure() || Unit->HasStateTag(TAG_State_Carrying_Intel)) return true;
	const FTeamDiscs* Discs = GetTeamDiscs(Team);
	if (!Discs) return false;
	const FVector Location = Unit->GetActorLocation();
	// Camouflage hides from everything but a revealing source; smoke hides only from the air.
	if (Unit->HasStateTag(TAG_State_Invisible) && !Unit->HasStateTag(TAG_State_Revealed))
		return Discs->Cover(Location.X, Location.Y, RevealingSight) != 0;
	if (Discs->Cover(Location.X, Location.Y, GroundSight) != 0) return true;
	return Discs->Cover(Location.X, Location.Y, AerialSight) != 0 && !Unit->HasStateTag(TAG_State_InSmoke);
}

bool UVornVisionSubsystem::IsVisibleToTeam(const FVector& Point, EVornTeam Team) const
{
	if (!UVornGameSettings::Get()->bFogOfWarEnabled) return true;
	const FTeamDiscs* Discs = GetTeamDiscs(Team);
	return Discs && Discs->Cover(Point.X, Point.Y, GroundSight | AerialSight) != 0;
}

EVornTeam UVornVisionSubsystem::GetLocalTeam() const
{
	if (CachedLocalTeam != EVornTeam::None) return CachedLocalTeam;
	const UWorld* World = GetWorld();
	if (!World) return EVornTeam::None;
	for (APlayerController* Controller : World->GetActorsOfClass<APlayerController>())
	{
		if (!Controller->IsLocalController()) continue;
		if (const AVornPlayerState* PlayerState = Controller->GetPlayerState<AVornPlayerState>()) CachedLocalTeam = PlayerState->GetTeam();
		break;
	}
	return CachedLocalTeam;
}

float UVornVisionSubsystem::GetGroundHeightAt(const FVector& /*Location*/) const
{
	return 0.f;
}

// ---------------------------------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------------------------------

void UVornVisionSubsystem::RegisterSource(UVornVisionComponent* Source)
{
	if (!Source) return;
	bGathered = false;
	for (const TWeakObjectPtr<UVornVisionComponent>& Existing : Sources)
		if (Existing == Source) return;
	Sources.push_back(Source);
}

void UVornVisionSubsystem::UnregisterSource(UVornVisionComponent* Source)
{
	bGathered = false;
	std::erase_if(Sources, [Source](const TWeakObjectPtr<UVornVisionComponent>& Existing) { return !Existing.IsValid() || Existing == Source; });
}

int32 UVornVisionSubsystem::GetNumSources() const
{
	return static_cast<int32>(std::count_if(Sources.begin(), Sources.end(), [](const auto& S) { return S.IsValid(); }));
}

const UVornVisionSubsystem::FTeamDiscs* UVornVisionSubsystem::GetTeamDiscs(EVornTeam Team) const
{
	const int32 Index = TeamIndex(Team);
	if (Index < 0) return nullptr;
	const UWorld* World = GetWorld();
	// Within a frame the discs are gathered once; between frames (set-up code) they are never trusted.
	const bool bFresh = bGathered && World && World->IsInTick() && World->GetFrameCounter() == GatheredFrame;
	if (!bFresh) GatherDiscs();
	return &TeamDiscs[Index];
}

void UVornVisionSubsystem::GatherDiscs() const
{
	// Gathered aside first: a side whose discs came out exactly as before keeps its buckets (a side
	// standing still, or the same frame asked again from outside the tick).
	TArray<FDisc> Gathered[2];
	for (int32 Index = 0; Index < 2; ++Index)
	{
		Gathered[Index].swap(ScratchDiscs[Index]);
		Gathered[Index].clear();
	}
	const UWorld* World = GetWorld();
	GatheredFrame = World ? World->GetFrameCounter() : 0;
	bGathered = true;

	const AVornGameState* GameState = AVornGameState::Get(World);
	const bool bRaining = GameState && GameState->IsRaining();
	// The match has no night yet: every source sees with its day radius.
	const bool bNight = false;
	for (const TWeakObjectPtr<UVornVisionComponent>& Weak : Sources)
	{
		const UVornVisionComponent* Source = Weak.Get();
		if (!Source || !Source->IsActiveSource()) continue;
		const int32 Index = TeamIndex(Source->GetSourceTeam());
		if (Index < 0) continue;
		const double Radius = Source->GetRadius(bNight, bRaining);
		const FVector Location = Source->GetSourceLocation();
		if (!(Radius > 0.0) || !std::isfinite(Radius) || !std::isfinite(Location.X) || !std::isfinite(Location.Y)) continue;
		FDisc Disc;
		Disc.X = Location.X;
		Disc.Y = Location.Y;
		Disc.RadiusSquared = Radius * Radius;
		Disc.bFlying = Source->bFlying;
		Disc.bRevealsInvisible = Source->bRevealsInvisible;
		Gathered[Index].push_back(Disc);
	}
	for (int32 Index = 0; Index < 2; ++Index)
	{
		FTeamDiscs& Discs = TeamDiscs[Index];
		const bool bSame = Discs.bBuilt && std::equal(Discs.Discs.begin(), Discs.Discs.end(), Gathered[Index].begin(), Gathered[Index].end(),
			[](const FDisc& A, const FDisc& B) {
				return A.X == B.X && A.Y == B.Y && A.RadiusSquared == B.RadiusSquared && A.bFlying == B.bFlying &&
					A.bRevealsInvisible == B.bRevealsInvisible;
			});
		if (!bSame)
		{
			Discs.Discs.swap(Gathered[Index]);
			Discs.BuildBuckets();
		}
		// The array not kept is reused by the next gather.
		ScratchDiscs[Index].swap(Gathered[Index]);
	}
}

// ---------------------------------------------------------------------------------------------------
// A side's discs on their bucket grid
// ---------------------------------------------------------------------------------------------------

void UVornVisionSubsystem::FTeamDiscs::Reset()
{
	bBuilt = false;
	Discs.clear();
	CellsX = 0;
	CellsY = 0;
	CellStart.clear();
	CellItems.clear();
}

void UVornVisionSubsystem::FTeamDiscs::BuildBuckets()
{
	bBuilt = true;
	CellsX = 0;
	CellsY = 0;
	CellStart.clear();
	CellItems.clear();
	if (Discs.empty()) return;

	MaxX = -std::numeric_limits<double>::infinity();
	MaxY = MaxX;
	MinX = std::numeric_limits<double>::infinity();
	MinY = MinX;
	double MaxRadius = 0.0;
	for (const FDisc& Disc : Discs)
	{
		const double Radius = std::sqrt(Disc.RadiusSquared);
		MaxRadius = std::max(MaxRadius, Radius);
		MinX = std::min(MinX, Disc.X - Radius);
		MinY = std::min(MinY, Disc.Y - Radius);
		MaxX = std::max(MaxX, Disc.X + Radius);
		MaxY = std::max(MaxY, Disc.Y + Radius);
	}
	const double CellSize = std::max({MinCellSize, MaxRadius * 0.5, (MaxX - MinX) / MaxCellsPerAxis, (MaxY - MinY) / MaxCellsPerAxis});
	InvCellSize = 1.0 / CellSize;
	CellsX = std::min(MaxCellsPerAxis, static_cast<int32>((MaxX - MinX) * InvCellSize) + 1);
	CellsY = std::min(MaxCellsPerAxis, static_cast<int32>((MaxY - MinY) * InvCellSize) + 1);

	// Two passes over the discs' covered cells: count per cell, then place (starts shifted back after).
	const int32 NumCells = CellsX * CellsY;
	CellStart.assign(NumCells + 1, 0);
	auto ForEachCoveredCell = [this](const FDisc& Disc, auto&& Visit) {
		const double Radius = std::sqrt(Disc.RadiusSquared);
		const int32 X0 = CellOf(Disc.X - Radius, MinX, InvCellSize, CellsX);
		const int32 X1 = CellOf(Disc.X + Radius, MinX, InvCellSize, CellsX);
		const int32 Y0 = CellOf(Disc.Y - Radius, MinY, InvCellSize, CellsY);
		const int32 Y1 = CellOf(Disc.Y + Radius, MinY, InvCellSize, CellsY);
		for (int32 Y = Y0; Y <= Y1; ++Y)
			for (int32 X = X0; X <= X1; ++X) Visit(X + Y * CellsX);
	};
	for (const FDisc& Disc : Discs) ForEachCoveredCell(Disc, [this](int32 Cell) { ++CellStart[Cell + 1]; });
	for (int32 Cell = 1; Cell <= NumCells; ++Cell) CellStart[Cell] += CellStart[Cell - 1];
	CellItems.resize(CellStart[NumCells]);
	for (int32 Index = 0; Index < static_cast<int32>(Discs.size()); ++Index)
		ForEachCoveredCell(Discs[Index], [this, Index](int32 Cell) { CellItems[CellStart[Cell]++] = Index; });
	for (int32 Cell = NumCells; Cell > 0; --Cell) CellStart[Cell] = CellStart[Cell - 1];
	CellStart[0] = 0;
}

uint8 UVornVisionSubsystem::FTeamDiscs::Cover(double X, double Y, uint8 Wanted) const
{
	if (CellsX == 0 || !std::isfinite(X) || !std::isfinite(Y)) return 0;
	if (X < MinX || X > MaxX || Y < MinY || Y > MaxY) return 0;
	const int32 Cell = CellOf(X, MinX, InvCellSize, CellsX) + CellOf(Y, MinY, InvCellSize, CellsY) * CellsX;
	uint8 Found = 0;
	for (int32 Item = CellStart[Cell]; Item < CellStart[Cell + 1]; ++Item)
	{
		const FDisc& Disc = Discs[CellItems[Item]];
		const uint8 Kinds = (Disc.bFlying ? AerialSight : GroundSight) | (Disc.bRevealsInvisible ? RevealingSight : 0);
		if ((Kinds & Wanted) == 0) continue;
		const double DX = X - Disc.X;
		const double DY = Y - Disc.Y;
		if (DX * DX + DY * DY > Disc.RadiusSquared) continue;
		Found |= Kinds & Wanted;
		break;
	}
	return Found;
}
