/*
 * Sets up a world with a loaded map and a built navigation mesh, where tests place units and give
 * them orders. Regeneration is switched off before a test's own setup runs, so that setup can
 * still override it. AdvanceUntil then ticks the world until the wanted state is reached or time
 * runs out.
 */
#include "Korvandrel/Orders/VornOrderTestWorld.h"

#include "Engine/Assets/MapLoader.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"

void FVornOrderTestWorld::SetUp()
{
	FVornTestWorld::SetUp();
	ASSERT_TRUE(FMapLoader::LoadMap(World, "L_OrderTest"));
	// The map came after begin play: its mesh is built now.
	UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(World);
	ASSERT_NE(Navigation, nullptr);
	Navigation->Build();
}

AVornUnitBase* FVornOrderTestWorld::Spawn(EVornTeam Team, EVornUnitKind Kind, double X, double Y, bool bAutoAttack, const FUnitSetup& Extra)
{
	AVornUnitBase* Unit = SpawnUnit(Team, Kind, FVector(X, Y, StandZ), nullptr, [&Extra](AVornUnitBase& U) {
		U.Stats.HealthRegen = 0.f;
		if (Extra) Extra(U);
	});
	if (Unit && Unit->GetOrderComponent()) Unit->GetOrderComponent()->bAutoAttack = bAutoAttack;
	return Unit;
}

UVornOrderComponent* FVornOrderTestWorld::OrdersOf(const AVornUnitBase* Unit)
{
	return Unit ? Unit->GetOrderComponent() : nullptr;
}

FVornOrder FVornOrderTestWorld::MakeOrder(EVornOrderType Type, const FVector& Location, AActor* Target)
{
	return FVornOrder::Make(Type, Location, Target);
}

bool FVornOrderTestWorld::AdvanceUntil(const std::function<bool()>& Done, double Seconds)
{
	// A step of 1/32 second is exact in binary, so 20 seconds make exactly 640 ticks; the check
	// after the loop covers the last one.
	for (double Elapsed = 0.0; Elapsed < Seconds; Elapsed += 1.0 / 32.0)
	{
		if (Done()) return true;
		Advance(1.0 / 32.0, 1.f / 32.f);
	}
	return Done();
}
