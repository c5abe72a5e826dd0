#pragma once
// "Pa": the engineer commander. It digs twice as fast, its trenches are sturdier, and its passive
// fortifies the allied structures near it.
#include "Korvandrel/Units/VornCommander.h"

class AVornCommanderEngineer : public AVornCommander
{
	VORN_CLASS(AVornCommanderEngineer, AVornCommander)

public:
	AVornCommanderEngineer();
	void BeginPlay() override;
	float GetDigRate() const override;
	float GetTrenchHealthBonus() const override;

	// Server, every 0.5 s: the allied structures within the passive's radius hold one count of
	// State.Fortified from this Engineer.
	void UpdateFortification();

	FTimerHandle FortifyTimer;
	TArray<TWeakObjectPtr<AVornUnitBase>> FortifiedStructures;
};
