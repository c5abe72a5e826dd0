// The vision grid's view of the map: the map square, the VisionBlocker cells and the ground height of
// every cell, all fixed when the world begins play.
#include "Korvandrel/Vision/VornVisionSubsystem.h"

#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/Volume.h"
#include "Engine/Collision/ShapeComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornMapInfo.h"

#include <cmath>
#include <limits>

namespace
{
	const FName VisionBlockerTag("VisionBlocker");
	const FName PropCollisionTag("PropCollision");
	// The height trace of a cell runs from here down to the floor below; ground outside that span
	// gives no height.
	constexpr double HeightTraceTop = 2500.0;
	constexpr double HeightTraceBottom = -500.0;

	// The box holding every component of the actor; its location alone when it has no shape.
	FBox GetActorBounds(const AActor& Actor)
	{
		if (const AVolume* Volume = Cast<AVolume>(&Actor)) return Volume->GetBounds();
		FBox Bounds;
		TArray<UShapeComponent*> Shapes;
		Actor.GetComponents(Shapes);
		for (const UShapeComponent* Shape : Shapes)
		{
			const FBox ShapeBounds = Shape->GetBounds();
			if (!ShapeBounds.bIsValid) continue;
			Bounds += ShapeBounds.Min;
			Bounds += ShapeBounds.Max;
		}
		if (!Bounds.bIsValid) Bounds += Actor.GetActorLocation();
		return Bounds;
	}
}

// The half extent of the map's playable square. The map-info actor answers it once maps carry one;
// until then every map is the default square.
float UVornVisionSubsystem::ReadMapHalfExtent(const UWorld* World)
{
	return AVornMapInfo::GetMapHalfExtent(World);
}

void UVornVisionSubsystem::SetHalfExtent(float InHalfExtent)
{
	if (!(InHalfExtent > 0.f) || !std::isfinite(InHalfExtent))
	{
		VORN_LOG(LogVorn, Warning, "Visao: meia extensao do mapa %.0f invalida, usando %.0f", InHalfExtent, DefaultHalfExtent);
		InHalfExtent = DefaultHalfExtent;
	}
	if (InHalfExtent == HalfExtent) return;
	HalfExtent = InHalfExtent;
	CellsPerUnit = CellsPerUnitOf(HalfExtent);
	// Cells changed size: the kept masks and the map's cells no longer fit them.
	ForgetMasks();
	if (bBlockersBuilt) BuildBlockerCells();
	if (!CellHeights.empty()) BuildCellHeights();
}

void UVornVisionSubsystem::OnWorldBeginPlay(UWorld& InWorld)
{
	Super::OnWorldBeginPlay(InWorld);
	SetHalfExtent(ReadMapHalfExtent(&InWorld));
	BuildBlockerCells();
	BuildCellHeights();
	// Sized now (no source has begun play yet), so the sources that arrive before the first tick stamp
	// into them; the first tick then updates at once.
	RecomputeVision();
	UpdateAccumulator = 1.f;
}

void UVornVisionSubsystem::BuildBlockerCells()
{
	BlockerCells.Reset(NumCells);
	ForgetMasks();
	int32 Count = 0;
	const double CellSize = GetCellSize();
	if (const UWorld* World = GetWorld())
		for (TActorIterator<AActor> It(World); It; ++It)
		{
			const AActor* Actor = *It;
			if (!Actor->ActorHasTag(VisionBlockerTag)) continue;
			const FBox Bounds = GetActorBounds(*Actor);
			if (!std::isfinite(Bounds.Min.X + Bounds.Min.Y + Bounds.Max.X + Bounds.Max.Y)) continue;
			// Clamped in doubles first: a blocker far off the map must not overflow the cell numbers.
			auto Cell = [&](double Value, bool bLow) {
				const double Raw = std::floor((Value + HalfExtent) / CellSize);
				return static_cast<int32>(std::clamp(Raw, bLow ? 0.0 : -1.0, bLow ? double(GridSize) : double(GridSize - 1)));
			};
			const int32 X0 = Cell(Bounds.Min.X, true), X1 = Cell(Bounds.Max.X, false);
			const int32 Y0 = Cell(Bounds.Min.Y, true), Y1 = Cell(Bounds.Max.Y, false);
			for (int32 Y = Y0; Y <= Y1; ++Y)
				for (int32 X = X0; X <= X1; ++X)
				{
					BlockerCells.Set(X + GridSize * Y);
					++Count;
				}
		}
	bBlockersBuilt = true;
	VORN_LOG(LogVorn, Log, "Visao: %d celulas bloqueadas por VisionBlocker", Count);
}

void UVornVisionSubsystem::BuildCellHeights()
{
	CellHeights.assign(NumCells, 0.f);
	RowMaxHeights.assign(GridSize, 0.f);
	ForgetMasks();
	const UWorld* World = GetWorld();
	if (!World) return;
	// The ground is the map's terrain: a downward line meets a height field exactly at its height, so
	// the terrain is read directly rather than traced 16384 times. Props and blockers are no ground.
	TArray<const ALandscape*> Terrains;
	for (TActorIterator<ALandscape> It(World); It; ++It)
		if (!It->ActorHasTag(VisionBlockerTag) && !It->ActorHasTag(PropCollisionTag)) Terrains.push_back(*It);
	int32 HighCells = 0;
	for (int32 Y = 0; Y < GridSize; ++Y)
	{
		// A height that is not a number is above no eye, so it never raises the row's highest.
		float RowMax = -std::numeric_limits<float>::infinity();
		for (int32 X = 0; X < GridSize; ++X)
		{
			const FVector Center = GetCellCenter(X, Y);
			double Best = HeightTraceBottom;
			bool bFound = false;
			// The trace would meet the highest terrain first.
			for (const ALandscape* Terrain : Terrains)
			{
				if (!Terrain->ContainsXY(Center.X, Center.Y)) continue;
				const double Height = Terrain->GetHeightAt(Center.X, Center.Y);
				if (Height > HeightTraceTop || Height < HeightTraceBottom || (bFound && Height <= Best)) continue;
				Best = Height;
				bFound = true;
			}
			const float Height = bFound ? static_cast<float>(Best) : 0.f;
			CellHeights[X + GridSize * Y] = Height;
			if (Height > EyeHeight) ++HighCells;
			if (Height > RowMax) RowMax = Height;
		}
		RowMaxHeights[Y] = RowMax;
	}
	VORN_LOG(LogVorn, Log, "Visao: %d celulas de terreno alto", HighCells);
}
