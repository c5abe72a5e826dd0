/*
 * Ties a subsystem to the world that is its outer: creation needs an outer that is a UWorld of a
 * supported type, Game or PIE here.
 */
#include "Engine/World/WorldSubsystem.h"

#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UWorldSubsystem)

bool UWorldSubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
	const UWorld* World = Cast<UWorld>(Outer);
	return World && DoesSupportWorldType(World->WorldType);
}

UWorld* UWorldSubsystem::GetWorld() const
{
	return Cast<UWorld>(GetOuter());
}

bool UWorldSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const
{
	return WorldType == EWorldType::Game || WorldType == EWorldType::PIE;
}
