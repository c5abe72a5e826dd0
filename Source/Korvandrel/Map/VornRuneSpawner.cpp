/*
 * Keeps at most one rune at a marker: SpawnRune destroys the rune it made last, if that still lies
 * there, then spawns the next and remembers it in Current. IsSpawnMinute only answers the schedule
 * question and starts nothing itself.
 */
#include "Korvandrel/Map/VornRuneSpawner.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Object/Property.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Map/VornRune.h"

VORN_IMPLEMENT_CLASS(AVornRuneSpawner)

VORN_BEGIN_PROPERTIES(AVornRuneSpawner)
	VORN_PROPERTY(bBounty);
VORN_END_PROPERTIES()

AVornRuneSpawner::AVornRuneSpawner()
{
	Billboard = CreateDefaultSubobject<USceneComponent>("Billboard");
	SetRootComponent(Billboard.Get());
}

AVornRune* AVornRuneSpawner::GetCurrent() const
{
	return Current.Get();
}

bool AVornRuneSpawner::IsSpawnMinute(int32 Minute, bool bBountySpot)
{
	// Minute 0 counts for both kinds, minute 6 as well; the first test is needed because -2 % 2 is
	// also 0.
	return Minute >= 0 && Minute % (bBountySpot ? 3 : 2) == 0;
}

AVornRune* AVornRuneSpawner::SpawnRune()
{
	UWorld* World = GetWorld();
	if (!World || !HasAuthority()) return nullptr;
	if (AVornRune* Old = Current.Get(); Old && !Old->IsActorBeingDestroyed()) Old->Destroy();
	Current = nullptr;
	// The draw relies on the enum keeping the non-bounty types at 0 up to Camouflage.
	const EVornRuneType Type = bBounty ? EVornRuneType::Bounty
		: static_cast<EVornRuneType>(FVornRand::Stream().RandRange(0, static_cast<int32>(EVornRuneType::Camouflage)));
	FActorSpawnParameters Parameters;
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AVornRune* Rune = World->SpawnActor<AVornRune>(AVornRune::StaticClass(), GetActorLocation() + FVector(0.0, 0.0, 40.0),
		FRotator::ZeroRotator, Parameters);
	if (!Rune) return nullptr;
	Current = Rune;
	Rune->SetRuneType(Type);
	return Rune;
}
