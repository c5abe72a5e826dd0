#pragma once
// A box placed in a map (or spawned) that paints an area class on the navigation mesh under it: a
// costly or closed zone for some filters, or a cut with the null area. It follows its own moves; the
// tiles under its old and new place are rebuilt.
#include "Engine/Assets/Volume.h"

class UNavArea;

class ANavModifierVolume : public AVolume
{
	VORN_CLASS(ANavModifierVolume, AVolume)

public:
	ANavModifierVolume();

	// Maps name the area class by name ("NavArea_Null", "/Script/Korvandrel.VornNavArea_TrenchWest"); it is
	// read at BeginPlay when AreaClass is not set.
	FName AreaClassName;

	TSubclassOf<UNavArea> GetAreaClass() const { return AreaClass; }
	void SetAreaClass(TSubclassOf<UNavArea> NewAreaClass);

	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;

private:
	TSubclassOf<UNavArea> AreaClass;
};
