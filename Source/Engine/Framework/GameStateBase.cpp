/*
 * Registers each game state under its world and keeps the server clock and the start of play in
 * step between server and clients. Spawning writes the entry that FindForWorld reads, and
 * Destroyed takes it out. On the authority, BeginPlay starts a timer that copies the world time
 * into the replicated value; on a client, the notify turns that value into the offset
 * GetServerWorldTimeSeconds adds. HandleBeginPlay raises a replicated flag and starts the server's
 * world, and the flag's notify starts the client's.
 */
#include "Engine/Framework/GameStateBase.h"

#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AGameStateBase)

VORN_BEGIN_PROPERTIES(AGameStateBase)
	VORN_PROPERTY(ReplicatedWorldTimeSeconds);
	VORN_PROPERTY(bReplicatedHasBegunPlay);
VORN_END_PROPERTIES()

namespace
{
	// Worlds do not name their game state; each state records itself here when spawned.
	TMap<const UWorld*, TWeakObjectPtr<AGameStateBase>>& GameStatesByWorld()
	{
		// Weak pointers, so an entry does not keep its state alive.
		static TMap<const UWorld*, TWeakObjectPtr<AGameStateBase>> Map;
		return Map;
	}
}

AGameStateBase::AGameStateBase()
{
	SetReplicates(true);
	bAlwaysRelevant = true;
}

AGameStateBase* AGameStateBase::FindForWorld(const UWorld* World)
{
	if (!World) return nullptr;
	auto& Map = GameStatesByWorld();
	const auto It = Map.find(World);
	if (It == Map.end()) return nullptr;
	AGameStateBase* GameState = It->second.Get();
	// A stale entry (its state gone, or the address reused by a newer world) answers nothing.
	if (!GameState || GameState->GetWorld() != World || GameState->IsActorBeingDestroyed()) return nullptr;
	return GameState;
}

void AGameStateBase::PostActorCreated()
{
	Super::PostActorCreated();
	// Templates and objects without a world must not claim an entry.
	if (IsTemplate() || !GetWorld()) return;
	auto& Map = GameStatesByWorld();
	// Drops dead entries of other worlds too, so the map does not grow with each world played.
	std::erase_if(Map, [](const auto& Entry) { return !Entry.second.IsValid(); });
	Map[GetWorld()] = this;
}

void AGameStateBase::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	// Player states that arrived before this state.
	for (APlayerState* PlayerState : TActorRange<APlayerState>(GetWorld())) AddPlayerState(PlayerState);
}

void AGameStateBase::BeginPlay()
{
	Super::BeginPlay();
	if (!HasAuthority()) return;
	// Sets the clock at once; otherwise it would stay at its old value until the timer first
	// fires, 0.1 seconds later.
	UpdateServerTimeSeconds();
	GetWorldTimerManager().SetTimer(TimerHandle_UpdateServerTimeSeconds, this, &AGameStateBase::UpdateServerTimeSeconds,
		ServerWorldTimeSecondsUpdateFrequency, true);
}

void AGameStateBase::Destroyed()
{
	auto& Map = GameStatesByWorld();
	const auto It = Map.find(GetWorld());
	// If a newer state has taken over this world's entry, the older one must leave it alone.
	if (It != Map.end() && It->second == this) Map.erase(It);
	Super::Destroyed();
}

void AGameStateBase::AddPlayerState(APlayerState* PlayerState)
{
	if (!IsValid(PlayerState) || PlayerState->IsInactive()) return;
	const auto It = std::find_if(PlayerArray.begin(), PlayerArray.end(), [PlayerState](const TObjectPtr<APlayerState>& P) { return P == PlayerState; });
	if (It == PlayerArray.end()) PlayerArray.push_back(PlayerState);
}

void AGameStateBase::RemovePlayerState(APlayerState* PlayerState)
{
	// Entries whose state is already gone go as well.
	std::erase_if(PlayerArray, [PlayerState](const TObjectPtr<APlayerState>& P) { return P == PlayerState || P == nullptr; });
}

double AGameStateBase::GetServerWorldTimeSeconds() const
{
	const UWorld* World = GetWorld();
	if (!World) return 0.0;
	return World->GetTimeSeconds() + (World->IsClient() ? ServerWorldTimeSecondsDelta : 0.0);
}

void AGameStateBase::OnRep_ReplicatedWorldTimeSeconds()
{
	// With 50.0 arriving while the local clock reads 12.0, the offset is 38.0; at local 12.5 the
	// server time is then given as 50.5.
	if (const UWorld* World = GetWorld()) ServerWorldTimeSecondsDelta = ReplicatedWorldTimeSeconds - World->GetTimeSeconds();
}

void AGameStateBase::UpdateServerTimeSeconds()
{
	if (const UWorld* World = GetWorld()) ReplicatedWorldTimeSeconds = World->GetTimeSeconds();
}

bool AGameStateBase::HasBegunPlay() const
{
	const UWorld* World = GetWorld();
	return World && World->HasBegunPlay();
}

void AGameStateBase::HandleBeginPlay()
{
	// Set before the world begins play, so code run by BeginPlay already sees the flag raised.
	bReplicatedHasBegunPlay = true;
	ForceNetUpdate();
	if (UWorld* World = GetWorld()) World->BeginPlay();
}

void AGameStateBase::OnRep_ReplicatedHasBegunPlay()
{
	UWorld* World = GetWorld();
	if (bReplicatedHasBegunPlay && World && World->IsClient()) World->BeginPlay();
}
