#pragma once
// One object an overlap query found: its actor and component (the component is null for the terrain,
// water bodies and blocking volumes), and whether the query's response to it is a block.
#include "Engine/Object/WeakObjectPtr.h"

class AActor;
class UPrimitiveComponent;

struct FOverlapResult
{
	TWeakObjectPtr<AActor> OverlapObjectHandle;
	TWeakObjectPtr<UPrimitiveComponent> Component;
	// The terrain cell met (row * (columns - 1) + column) for the terrain; INDEX_NONE otherwise.
	int32 ItemIndex = INDEX_NONE;
	bool bBlockingHit = false;

	AActor* GetActor() const;
	UPrimitiveComponent* GetComponent() const;

	static bool AnyBlocking(const TArray<FOverlapResult>& Overlaps);
};
