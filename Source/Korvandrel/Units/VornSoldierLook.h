#pragma once
// The soldier pack's body look: the record builders that unit constructors fill their appearance with, the
// four team uniforms, and the seeded draws (scale jitter, random gear) that make every machine build the
// same soldier from the replicated VisualSeed.
#include "Engine/Core/SoftObjectPath.h"
#include "Korvandrel/VornTypes.h"

#include <initializer_list>

// The engine's seeded stream of the look: every machine draws the same numbers from a VisualSeed.
class FVornLookStream
{
public:
	explicit FVornLookStream(int32 Seed) : State(static_cast<uint32>(Seed)) {}
	// [0, 1) from the top 23 bits of the next state.
	float FRand()
	{
		State = State * 196314165u + 907633515u;
		return static_cast<float>(static_cast<double>(State >> 9) / static_cast<double>(1u << 23));
	}
	float FRandRange(float Min, float Max) { return Min + (Max - Min) * FRand(); }

private:
	uint32 State = 0;
};

// A team uniform: the gear every wearer gets, and whether the unit's own attachments stay.
struct FVornUniformPartList
{
	const char* Name = "";
	bool bKeepOwnAttachments = true;
	TArray<const char*> Parts;
};

namespace VornUnitUtil
{
	// Soft paths of the pack's skeletal meshes and animations by short name.
	FSoftObjectPath SoldierMeshPath(const char* ShortName);
	FSoftObjectPath SoldierAnimPath(const char* ShortName);

	// Fills Visuals with the pack soldier: base body, rifle, pack animations, uniform material lists, and
	// the given gear (in order) as its own attachments.
	void MakeSoldierVisuals(FVornUnitVisuals& Visuals, std::initializer_list<const char*> GearNames, float MeshScale);
	void MakeSoldierVisuals(FVornUnitVisuals& Visuals, TArray<const char*> GearNames, float MeshScale);
	// One option per name list, chosen with probability Chance.
	FVornPartChoice MakePartChoice(float Chance, const TArray<TArray<const char*>>& Options);

	// Uniform 0 "deserto", 1 "woodland", 2 "urbano", 3 "petroleo"; indices out of range clamp.
	const FVornUniformPartList& GetUniformPartList(int32 Index);

	// The uniform scale of the body: (1 + r) x MeshScale, r the first draw of the seed in +-ScaleVariance.
	float GetSoldierBodyScale(const FVornUnitVisuals& Visuals, int32 VisualSeed);
	// The gear meshes a soldier wears for its seed and uniform index (-1 without a uniform), in the order
	// the gear components are built.
	TArray<FSoftObjectPath> GetSoldierGearPaths(const FVornUnitVisuals& Visuals, int32 VisualSeed, int32 UniformIndex);
}
