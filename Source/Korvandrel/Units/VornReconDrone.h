#pragma once
// The recon drone ("Drone de reconhecimento"): sent to a point by the drone operator's ability, it sees
// from the air with a thermal camera and marks the enemies around it while its battery lasts.
#include "Korvandrel/Units/VornDroneBase.h"

class AVornReconDrone : public ADroneBase
{
	VORN_CLASS(AVornReconDrone, ADroneBase)

public:
	AVornReconDrone();

	void Tick(float DeltaSeconds) override;

	float RevealRadius = 700.f;
	bool bMarksEnemies = true;
	float MarkTimer = 0.f;
};
