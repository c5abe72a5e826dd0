#pragma once
// The drone operator of the lane waves ("Operador de drone"): a soldier with a small drone swaying beside
// and above him, seeing from the air and so farther by night. The drone bursts when he dies.
#include "Korvandrel/Units/VornLaneCreep.h"

class AVornLaneCreepDroneOperator : public AVornLaneCreep
{
	VORN_CLASS(AVornLaneCreepDroneOperator, AVornLaneCreep)

public:
	AVornLaneCreepDroneOperator();

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

	TObjectPtr<UStaticMeshComponent> DroneMesh;
	// Radians.
	float DronePhase = 0.f;
	bool bDroneDestroyed = false;
};
