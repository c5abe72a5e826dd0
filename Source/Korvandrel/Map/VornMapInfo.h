#pragma once
// The size and display name of the current map. Every system that lays a grid over the map or clamps to
// it (the fog of war, the camera, the minimap) asks GetMapHalfExtent: the playable square is centred on
// the world origin whatever the actor's position, and spans [-HalfExtent, HalfExtent] on X and Y.
#include "Engine/Framework/Info.h"

class AVornMapInfo : public AInfo
{
	VORN_CLASS(AVornMapInfo, AInfo)

public:
	AVornMapInfo();

	static constexpr float DefaultHalfExtent = 8000.f;

	float HalfExtent = DefaultHalfExtent;
	FString MapName = "Setor Zuzez";

	// The HalfExtent of the world's first map info; 8000 without a context, world or map info. A half
	// extent of 0 or less (or not a number) would divide by zero in every grid laid over the map: 8000
	// is used instead, with one warning per map info.
	static float GetMapHalfExtent(const UObject* WorldContext);
	// The world's first map info; none when it has none.
	static AVornMapInfo* Find(const UObject* WorldContext);

private:
	mutable bool bWarnedBadExtent = false;
};
