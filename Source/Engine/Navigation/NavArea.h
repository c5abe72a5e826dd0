#pragma once
// A kind of navigation surface. Area classes are marked on the navigation mesh by area volumes and
// dynamic obstacles; query filters read their travel cost and may exclude them. The game derives its own
// areas (trench walls of each side) from this class.
#include "Engine/Core/Math.h"
#include "Engine/Object/Object.h"

class UNavArea : public UObject
{
	VORN_CLASS(UNavArea, UObject)

public:
	UNavArea();

	// Cost of travelling one unit through the area; filters may override it.
	float DefaultCost = 1.f;
	// Colour of the area in debug drawing.
	FColor DrawColor = FColor(140, 255, 0, 255);

	// Areas no path may enter at all: the mesh itself is cut there, whatever the filter.
	virtual bool IsNullArea() const { return false; }
};
