#pragma once
// Small questions the unit's rooms (VornUnitBase*.cpp) all ask; for those files only.
#include "Engine/Core/Math.h"
#include "Engine/World/World.h"

namespace VornUnitHelpers
{
	// A machine that draws: every world but a dedicated server's.
	inline bool Renders(const UObject* Context)
	{
		const UWorld* World = Context ? Context->GetWorld() : nullptr;
		return World && !World->IsDedicatedServer();
	}

	// The world's time in seconds, 0 without a world.
	inline float WorldNow(const UObject* Context)
	{
		const UWorld* World = Context ? Context->GetWorld() : nullptr;
		return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	}

	// The flattened unit direction; zero when it has no horizontal part.
	inline FVector Horizontal(const FVector& Vector)
	{
		return FVector(Vector.X, Vector.Y, 0.0).GetSafeNormal();
	}
}
