#pragma once
// The order tests' world: the order test field (flat ground under navigation, a wall in the north, a
// choke point in the south) loaded into the standalone test world with its navigation mesh built.
#include "Korvandrel/VornTestWorld.h"

class UVornOrderComponent;

class FVornOrderTestWorld : public FVornTestWorld
{
protected:
	// Where a standing unit's capsule centre is on the field's ground.
	static constexpr double StandZ = 92.0;

	void SetUp() override;

	// A unit without health regeneration, standing on the ground at (X, Y); bAutoAttack as asked.
	AVornUnitBase* Spawn(EVornTeam Team, EVornUnitKind Kind, double X, double Y, bool bAutoAttack = true, const FUnitSetup& Extra = FUnitSetup());
	static UVornOrderComponent* OrdersOf(const AVornUnitBase* Unit);
	static FVornOrder MakeOrder(EVornOrderType Type, const FVector& Location = FVector::ZeroVector, AActor* Target = nullptr);
	// Ticks at 30 frames a second until Done or Seconds have passed; true when done.
	bool AdvanceUntil(const std::function<bool()>& Done, double Seconds);
};
