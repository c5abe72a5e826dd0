#pragma once
// A ward ("Drone-sentinela"): an invisible hovering sentinel placed by the ward items that gives vision
// until its battery runs out. It never obeys orders.
#include "Korvandrel/Units/VornDroneBase.h"

class AVornWardDrone : public ADroneBase
{
	VORN_CLASS(AVornWardDrone, ADroneBase)

public:
	AVornWardDrone();

	bool AcceptsOrders() const override { return false; }
	void BeginPlay() override;
};
