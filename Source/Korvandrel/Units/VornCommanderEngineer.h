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
	// The structures that hold this Engineer's count of State.Fortified become New.
	void SetFortifiedStructures(TArray<TWeakObjectPtr<AVornUnitBase>> New);
	// Live structures and command posts of the Engineer's side within Radius (ground plane).
	TArray<TWeakObjectPtr<AVornUnitBase>> FindStructuresInReach(float Radius) const;

	FTimerHandle FortifyTimer;
	TArray<TWeakObjectPtr<AVornUnitBase>> FortifiedStructures;
};
