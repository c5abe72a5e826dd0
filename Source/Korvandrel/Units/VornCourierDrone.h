#pragma once
// Every player's personal courier drone ("Drone pessoal"). Items bought away from a shop wait in the
// commander's stash; the courier flies on its own to its side's main shop, picks the stash up, flies to
// the commander, puts the items into the inventory and flies home. A player's order puts it under manual
// control until the orders run out. The delivery runs on the server four times a second.
#include "Korvandrel/Units/VornDroneBase.h"

class UVornInventoryComponent;
class UVornItemDefinition;

class AVornCourierDrone : public ADroneBase
{
	VORN_CLASS(AVornCourierDrone, ADroneBase)

public:
	AVornCourierDrone();

	// A courier never runs out of battery in a match.
	void OnBatteryDepleted() override {}
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	// Horizontal distance at which shop, commander or home count as reached.
	float ArriveDistance = 260.f;
	// Replicated.
	EVornCourierState State = EVornCourierState::Idle;
	// Items carried (server; clients rebuild it from CargoItemIds).
	TArray<TObjectPtr<UVornItemDefinition>> Cargo;
	// Replicated: the ids of the carried items. Item definitions belong to the shop catalog, which every
	// machine loads, so they cross the network by id and each machine finds its own copy.
	TArray<FName> CargoItemIds;
	float ThinkTimer = 0.f;

	// The carried items, empty entries left out.
	TArray<UVornItemDefinition*> GetCargo() const;
	EVornCourierState GetCourierState() const { return State; }

	// Server: any player order puts the courier under manual control.
	void SetManualControl();
	// Server: the cargo goes back to the commander's stash and the courier idles (it was shot down).
	void ReturnCargoToStash();
	// Server: the flying courier upgrade decides the speed.
	void ApplyCourierSpeed();
	// The side's main shop, else home.
	FVector GetShopLocation() const;
	// Server: to the shop with nothing aboard, else to the commander.
	void StartTrip();
	// Server: one delivery step (four times a second).
	void DeliveryStep();

	void OnRep_CargoItemIds();

private:
	void SetCargo(const TArray<UVornItemDefinition*>& Items);
	bool HasArrived(const FVector& Point) const;
	// Still walking an order: nothing to renew.
	bool IsStillMoving() const;
	AVornUnitBase* GetCommander() const;
	UVornInventoryComponent* GetCommanderInventory() const;
};

namespace VornUnitUtil
{
	// A commander or a courier drone.
	bool IsCommanderOrCourier(const AVornUnitBase* Unit);
}
