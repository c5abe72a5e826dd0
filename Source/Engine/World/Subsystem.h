#pragma once
// Objects created automatically with their outer (a world or the game instance), one per registered
// non-abstract subclass, and found by class. Creation order is by class name, so it is the same every run.
#include "Engine/Object/Object.h"

class FSubsystemCollectionBase;

class USubsystem : public UObject
{
	VORN_CLASS(USubsystem, UObject)

public:
	// Asked on the class default object before creation; false skips the class for this outer.
	virtual bool ShouldCreateSubsystem(UObject* /*Outer*/) const { return true; }
	// Dependencies initialise first through Collection.InitializeDependency.
	virtual void Initialize(FSubsystemCollectionBase& /*Collection*/) {}
	virtual void Deinitialize() {}
};
