#pragma once
// The state of the game that every machine shares: the list of players and the server's clock. The
// server's game mode creates it; clients receive their copy through replication.
#include "Engine/Framework/Info.h"

class AGameModeBase;
class APlayerState;

class AGameStateBase : public AInfo
{
	VORN_CLASS(AGameStateBase, AInfo)

public:
	AGameStateBase();

	// How often the server refreshes the clock it sends to clients.
	static constexpr float ServerWorldTimeSecondsUpdateFrequency = 0.1f;

	// The active players' states (bots included), in the order they arrived.
	TArray<TObjectPtr<APlayerState>> PlayerArray;
	// The class of the server's game mode (known on clients too).
	UClass* GameModeClass = nullptr;
	// The game mode that made this state; only on the server.
	TWeakObjectPtr<AGameModeBase> AuthorityGameMode;

	// Adds an active (not inactive) state once; removing a state not listed does nothing.
	virtual void AddPlayerState(APlayerState* PlayerState);
	virtual void RemovePlayerState(APlayerState* PlayerState);

	// The server's world time in seconds: the world's own clock on the server; on a client, its clock
	// plus the offset that the clock updates from the server keep.
	double GetServerWorldTimeSeconds() const;
	double GetServerWorldTimeSecondsDelta() const { return ServerWorldTimeSecondsDelta; }
	// The network layer sets the client's offset (or feeds ReplicatedWorldTimeSeconds and calls its notify).
	void SetServerWorldTimeSecondsDelta(double InDelta) { ServerWorldTimeSecondsDelta = InDelta; }
	double GetReplicatedWorldTimeSeconds() const { return ReplicatedWorldTimeSeconds; }
	void SetReplicatedWorldTimeSeconds(double InSeconds) { ReplicatedWorldTimeSeconds = InSeconds; }
	// On a client, after a new ReplicatedWorldTimeSeconds arrived: the offset becomes the difference.
	virtual void OnRep_ReplicatedWorldTimeSeconds();

	// Play has begun on this machine's world.
	bool HasBegunPlay() const;
	bool HasMatchStarted() const { return HasBegunPlay(); }
	// The server starts play: the world begins play and clients are told so.
	virtual void HandleBeginPlay();
	// On a client, when bReplicatedHasBegunPlay arrived: the client's world begins play.
	virtual void OnRep_ReplicatedHasBegunPlay();
	bool GetReplicatedHasBegunPlay() const { return bReplicatedHasBegunPlay; }
	void SetReplicatedHasBegunPlay(bool bInHasBegunPlay) { bReplicatedHasBegunPlay = bInHasBegunPlay; }

	// The game state of a world; null when it has none (or it is being destroyed).
	static AGameStateBase* FindForWorld(const UWorld* World);

	void PostActorCreated() override;
	void PostInitializeComponents() override;
	void BeginPlay() override;
	void Destroyed() override;

private:
	void UpdateServerTimeSeconds();

	double ReplicatedWorldTimeSeconds = 0.0;
	double ServerWorldTimeSecondsDelta = 0.0;
	bool bReplicatedHasBegunPlay = false;
	FTimerHandle TimerHandle_UpdateServerTimeSeconds;
};
