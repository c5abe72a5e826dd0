#pragma once
// A subsystem that lives as long as its world: created when the world is initialised (for every
// registered subclass whose ShouldCreateSubsystem agrees), told when the world begins play, and
// deinitialised when the world is torn down.
#include "Engine/World/EngineTypes.h"
#include "Engine/World/Subsystem.h"

class UWorld;

class UWorldSubsystem : public USubsystem
{
	VORN_CLASS(UWorldSubsystem, USubsystem)

public:
	// The base rule: the outer is a world of a supported type.
	bool ShouldCreateSubsystem(UObject* Outer) const override;
	UWorld* GetWorld() const override;
	UWorld& GetWorldRef() const { return *GetWorld(); }

	// After every subsystem of the world is initialised.
	virtual void PostInitialize() {}
	// When the world begins play, before any actor's BeginPlay.
	virtual void OnWorldBeginPlay(UWorld& /*InWorld*/) {}

protected:
	// Game and PIE worlds by default.
	virtual bool DoesSupportWorldType(EWorldType::Type WorldType) const;
};
