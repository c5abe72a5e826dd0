#pragma once
// Per-team visibility of units and places: the fog of war's answers for relevancy, target choice, orders,
// hiding units on screen and hiding effects in the fog.
//
// This is the stand-in until the vision grid arrives (line of sight, high ground, explored areas, the fog
// texture). It answers with the same rules and the same sources, only without anything that blocks the
// view: a side sees a point when it lies within the sight disc of one of its active sources
// (UVornVisionComponent; ground and aerial sources alike), and a camouflaged unit only inside the disc of
// a source that reveals invisible units. Buildings, intel carriers and a side's own units are always seen;
// with fog of war switched off everything is.
//
// Cost: the queries are asked every 0.2 s for every unit on every machine and, on the server, per
// connection per unit by relevancy. During a world frame each side's active sources are gathered once
// into discs on a coarse bucket grid, so a query is a few tag lookups and a handful of distance tests.
// Outside a frame (set-up code between frames) every query gathers afresh, so nothing stale is answered
// after a unit was moved, killed or spawned by hand.
#include "Engine/Core/Math.h"
#include "Engine/World/WorldSubsystem.h"
#include "Korvandrel/VornTypes.h"

class UVornVisionComponent;

class UVornVisionSubsystem : public UWorldSubsystem
{
	VORN_CLASS(UVornVisionSubsystem, UWorldSubsystem)

public:
	// First rule that matches: no unit, not visible; a unit of the asking side, a Structure or Ancient,
	// an intel carrier, or any unit with fog of war off: visible; no vision for other sides; a camouflaged
	// unit (State.Invisible without State.Revealed) only inside a revealing source's disc; otherwise inside
	// a ground source's disc, or an aerial one's unless the unit stands in smoke.
	bool IsUnitVisibleToTeam(const AVornUnitBase* Unit, EVornTeam Team) const;
	// Whether the place lies in the side's ground or aerial vision (always with fog of war off).
	bool IsVisibleToTeam(const FVector& Point, EVornTeam Team) const;
	// The local player's side, kept once known; None without a local player state.
	EVornTeam GetLocalTeam() const;
	// The height of the vision grid cell that holds the location; 0 without height data (none yet).
	float GetGroundHeightAt(const FVector& Location) const;

	// Vision sources register while they play; a source is listed once.
	void RegisterSource(UVornVisionComponent* Source);
	void UnregisterSource(UVornVisionComponent* Source);
	int32 GetNumSources() const;

	static UVornVisionSubsystem* Get(const UObject* WorldContext);

	void Deinitialize() override;

private:
	// One side's sight discs of the current frame, bucketed on a coarse grid over their extent.
	struct FDisc
	{
		double X = 0.0;
		double Y = 0.0;
		double RadiusSquared = 0.0;
		bool bFlying = false;
		bool bRevealsInvisible = false;
	};
	struct FTeamDiscs
	{
		TArray<FDisc> Discs;
		double MinX = 0.0;
		double MinY = 0.0;
		double MaxX = 0.0;
		double MaxY = 0.0;
		double InvCellSize = 0.0;
		int32 CellsX = 0;
		int32 CellsY = 0;
		// Disc indices per cell: CellItems[CellStart[c] .. CellStart[c + 1]).
		TArray<int32> CellStart;
		TArray<int32> CellItems;
		// The buckets were built from Discs as they are.
		bool bBuilt = false;

		void Reset();
		void BuildBuckets();
		// Kinds of sight (1 ground, 2 aerial, 4 revealing) asked for in Wanted that a disc covering the
		// point has; the first such disc answers, 0 when none covers it.
		uint8 Cover(double X, double Y, uint8 Wanted) const;
	};

	// The discs of West (index 0) and East (1), gathered anew when stale.
	const FTeamDiscs* GetTeamDiscs(EVornTeam Team) const;
	void GatherDiscs() const;

	TArray<TWeakObjectPtr<UVornVisionComponent>> Sources;
	mutable FTeamDiscs TeamDiscs[2];
	mutable TArray<FDisc> ScratchDiscs[2];
	mutable uint64 GatheredFrame = 0;
	mutable bool bGathered = false;
	mutable EVornTeam CachedLocalTeam = EVornTeam::None;
};
