#pragma once
// What the window shows of a match, built every frame from the game's own state and presentation
// records: the terrain with its heights and kinds, water, props and vision blockers, structures and
// command posts, team-coloured units with their facing and the local selection ring, corpses, shot
// tracers, explosions, blast marks, blood, the click marker and the local team's fog over the ground.
// It registers itself as a scene provider of the layer's world renderer; headless nothing asks for it.
#include "Engine/Core/Math.h"
#include "Engine/Core/Name.h"

struct FWorldViewContext;
class FWorldScene;

namespace VornWorldView
{
	// Seconds each kind of record stays on screen after it was made (beyond its own duration).
	constexpr float ExplosionSeconds = 0.6f;
	constexpr float BlastMarkSeconds = 45.f;
	constexpr float TracerMinSeconds = 0.08f;
	// Newest blast marks and blood decals drawn; older ones have faded into the ground.
	constexpr int32 MaxGroundMarks = 96;

	void BuildScene(const FWorldViewContext& Context, FWorldScene& Scene);

	// Colour of a terrain kind ("Grass", "Dirt", "Mud", "Water", "Snow", ...), sRGB.
	FColor GetTerrainColor(FName PhysicalMaterial);
}
