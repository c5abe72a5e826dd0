/*
 * Keeps a ring of neutral creeps on the server. BeginPlay makes the first fill and Tick tries
 * again once per match minute; both go through TrySpawn, which does nothing while GetAliveCount
 * still finds a living creep. Creeps is the shared state: it holds the current fill, dead bodies
 * included, until the next fill destroys them and starts the list anew.
 */
#include "Korvandrel/Map/VornNeutralCamp.h"

#include "Engine/Core/Log.h"
#include "Engine/Object/Property.h"
#include "Engine/World/SceneComponent.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornNeutralCreep.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <cmath>
#include <numbers>

VORN_IMPLEMENT_CLASS(AVornNeutralCamp)

VORN_BEGIN_PROPERTIES(AVornNeutralCamp)
	VORN_PROPERTY(Tier);
	VORN_PROPERTY(CreepClass);
VORN_END_PROPERTIES()

AVornNeutralCamp::AVornNeutralCamp()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.TickInterval = 1.f;
	bReplicates = false;
	CreepClass = AVornNeutralCreep::StaticClass();
	Billboard = CreateDefaultSubobject<USceneComponent>("Billboard");
	SetRootComponent(Billboard.Get());
}

AVornNeutralCamp::FTierInfo AVornNeutralCamp::GetTierInfo(EVornCampTier InTier)
{
	constexpr double Pi = std::numbers::pi;
	switch (InTier)
	{
	case EVornCampTier::Medium: return {3, 2.0 * Pi / 3.0, 3};
	case EVornCampTier::Large: return {4, Pi / 2.0, 5};
	case EVornCampTier::Ancient: return {1, 2.0 * Pi, 12};
	default: return {2, Pi, 1};
	}
}

int32 AVornNeutralCamp::GetAliveCount() const
{
	int32 Alive = 0;
	for (const TObjectPtr<AVornUnitBase>& Creep : Creeps)
		if (Creep && !Creep->IsActorBeingDestroyed() && Creep->IsAlive()) ++Alive;
	return Alive;
}

void AVornNeutralCamp::BeginPlay()
{
	Super::BeginPlay();
	if (HasAuthority()) TrySpawn();
}

void AVornNeutralCamp::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!HasAuthority()) return;
	const AVornGameState* GameState = AVornGameState::Get(this);
	if (!GameState) return;
	const float MatchTime = GameState->GetMatchTime();
	// The preparation (negative time) and the first minute leave the level-start fill alone.
	if (MatchTime < 60.f) return;
	const int32 Minute = static_cast<int32>(std::floor(MatchTime / 60.f));
	// One attempt per minute, spent even when creeps still live: at 125 s the minute is 2, and
	// creeps killed at 130 s return at 180 s.
	if (Minute == LastSpawnMinute) return;
	LastSpawnMinute = Minute;
	TrySpawn();
}

void AVornNeutralCamp::TrySpawn()
{
	if (!AVornGameMode::Get(this) || !CreepClass) return;
	if (GetAliveCount() > 0) return;
	// The bodies go before the list is cleared, since it is the camp's hold on them.
	for (const TObjectPtr<AVornUnitBase>& Corpse : Creeps)
		if (Corpse && !Corpse->IsActorBeingDestroyed()) Corpse->Destroy();
	Creeps.clear();

	const FTierInfo Info = GetTierInfo(Tier);
	const FVector Centre = GetActorLocation();
	for (int32 Index = 0; Index < Info.Count; ++Index)
	{
		// A medium camp's second creep gets 120 degrees: it stands at (-60, 104) from the centre
		// with yaw 300, which looks back at the marker.
		const double Angle = Index * Info.AngleStep;
		const FVector Spot = Centre + FVector(std::cos(Angle) * CreepRadius, std::sin(Angle) * CreepRadius, CreepLift);
		const FRotator Facing(0.0, Angle * 180.0 / std::numbers::pi + 180.0, 0.0);
		AVornUnitBase* Creep = AVornGameMode::SpawnUnit(this, CreepClass, FTransform(Facing, Spot), EVornTeam::Neutral, nullptr, Info.Level);
		// A failed spawn leaves a smaller fill; if all fail, the next minute tries again.
		if (!Creep) continue;
		Creeps.push_back(Creep);
		if (UVornOrderComponent* Orders = Creep->GetOrderComponent())
		{
			// The home is the creep's own spot on the ring, not the camp's centre.
			Orders->HomeLocation = Spot;
			Orders->bHasHome = true;
		}
	}
	VORN_LOG(LogVorn, Verbose, "Acampamento %s: %d neutro(s) nivel %d", GetName().c_str(), Info.Count, Info.Level);
}
