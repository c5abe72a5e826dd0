// The file of fighters hands on every living fighter standing near a point, outside a frame and within
// one after the fighters walked from where the frame filed them, and nothing but living fighters.
#include "Korvandrel/Orders/VornOrderTestWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Orders/VornFighterPlaces.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

class VornFighterPlacesTest : public FVornOrderTestWorld
{
protected:
	// Compares, for many points and radii, the fighters handed on that stand within the radius now with
	// every living fighter of Units that does; each one handed on must be a living fighter.
	void ExpectEveryFighterNear(const TArray<AVornUnitBase*>& Units, FRandomStream& Random, const char* When)
	{
		for (int32 Query = 0; Query < 300; ++Query)
		{
			const FVector Center(Random.FRandRange(-3200.f, 3200.f), Random.FRandRange(-3200.f, 3200.f), 0.0);
			const double Radius = Query == 0 ? 0.0 : Random.FRandRange(0.f, 900.f);
			TArray<const AVornUnitBase*> Expected, Handed;
			for (const AVornUnitBase* Unit : Units)
				if (FVornFighterPlaces::IsFighterKind(Unit->UnitKind) && !Unit->bIsDead && !Unit->IsActorBeingDestroyed() &&
					FVector::Dist2D(Unit->GetActorLocation(), Center) <= Radius)
					Expected.push_back(Unit);
			FVornFighterPlaces::Get(World).ForEachNear(Center, Radius, [&](const AVornUnitBase* Unit) {
				EXPECT_TRUE(FVornFighterPlaces::IsFighterKind(Unit->UnitKind) && !Unit->bIsDead && !Unit->IsActorBeingDestroyed())
					<< When << ": " << Unit->GetName();
				if (FVector::Dist2D(Unit->GetActorLocation(), Center) <= Radius) Handed.push_back(Unit);
			});
			std::sort(Expected.begin(), Expected.end());
			std::sort(Handed.begin(), Handed.end());
			ASSERT_EQ(Handed, Expected) << When << ", query " << Query << " at " << Center.ToString() << " within " << Radius;
		}
	}
};

TEST_F(VornFighterPlacesTest, EveryLivingFighterNearAPointIsHandedOnWithinAFrameAndOutsideOne)
{
	FRandomStream Random(20261220);
	TArray<AVornUnitBase*> Units;
	const EVornUnitKind Kinds[] = {EVornUnitKind::LaneCreep, EVornUnitKind::LaneCreep, EVornUnitKind::Commander, EVornUnitKind::SquadSoldier,
		EVornUnitKind::Drone, EVornUnitKind::Neutral};
	for (int32 Index = 0; Index < 150; ++Index)
	{
		const EVornTeam Team = Random.RandRange(0, 1) == 0 ? EVornTeam::West : EVornTeam::East;
		// Half of them packed into a crowd, where many share a cell.
		const float Spread = Index % 2 == 0 ? 400.f : 3000.f;
		Units.push_back(Spawn(Team, Kinds[Random.RandRange(0, 5)], Random.FRandRange(-Spread, Spread), Random.FRandRange(-Spread, Spread), false));
		ASSERT_NE(Units.back(), nullptr);
	}
	Units[3]->bIsDead = true;
	ExpectEveryFighterNear(Units, Random, "outside a frame");

	// Within a frame: the first question files the fighters; then they walk up to 60 units each (a
	// frame of 1/30 s lets them walk 66), some die and one is destroyed, and the same file must still
	// hand on every fighter near each point.
	bool bChecked = false;
	FTimerHandle Handle;
	World->GetTimerManager().SetTimer(Handle, [&] {
		ASSERT_TRUE(World->IsInTick());
		FVornFighterPlaces::Get(World);
		for (AVornUnitBase* Unit : Units)
		{
			const double Angle = Random.FRandRange(0.f, 6.2831853f);
			const double Walk = Random.FRandRange(0.f, 60.f);
			Unit->SetActorLocation(Unit->GetActorLocation() + FVector(Walk * std::cos(Angle), Walk * std::sin(Angle), 0.0));
		}
		Units[5]->bIsDead = true;
		Units[8]->Destroy();
		ExpectEveryFighterNear(Units, Random, "within a frame");
		bChecked = true;
	}, 0.01f, false);
	Advance(1.0 / 30.0, 1.f / 30.f);
	ASSERT_TRUE(bChecked);
	Units.erase(Units.begin() + 8);

	// Outside a frame again, a fighter taken far across the field is handed on where it now stands.
	Units[10]->SetActorLocation(FVector(-Units[10]->GetActorLocation().X, 2900.0, Units[10]->GetActorLocation().Z));
	ExpectEveryFighterNear(Units, Random, "after a frame");
}

TEST_F(VornFighterPlacesTest, FightersOnTheCornersAndEdgesOfAFieldAreFiledInItsLastCells)
{
	// Fields narrower than a cell, as wide as the widest one of smallest cells, and wider (whose cells
	// grow): a fighter at the far corner or edge lands in the file's last column or row.
	const double Spans[] = {100.0, 127.0 * 256.0, 127.0 * 256.0 + 1.0, 80000.0, 123456.7};
	for (const double Span : Spans)
	{
		TArray<AVornUnitBase*> Units;
		const double Places[][2] = {{0.0, 0.0}, {Span, 0.0}, {0.0, Span}, {Span, Span}, {Span * 0.5, Span}, {Span, Span / 3.0}, {Span * 0.999, Span * 0.001}};
		for (const auto& Place : Places)
		{
			Units.push_back(Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, Place[0] - Span * 0.5, Place[1] - Span * 0.5, false));
			ASSERT_NE(Units.back(), nullptr);
		}
		for (const AVornUnitBase* Unit : Units)
		{
			bool bHanded = false;
			FVornFighterPlaces::Get(World).ForEachNear(Unit->GetActorLocation(), 0.0, [&](const AVornUnitBase* Near) { bHanded |= Near == Unit; });
			EXPECT_TRUE(bHanded) << "span " << Span << " at " << Unit->GetActorLocation().ToString();
		}
		for (AVornUnitBase* Unit : Units) Unit->Destroy();
		Advance(1.0 / 30.0, 1.f / 30.f);
	}
}
