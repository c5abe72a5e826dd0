#pragma once
// The match's replicated state: the match clock and the weather. The server's game mode writes it; every
// machine reads the clock through it.
#include "Engine/Framework/GameStateBase.h"

class AVornGameState : public AGameStateBase
{
	VORN_CLASS(AVornGameState, AGameStateBase)

public:
	AVornGameState();

	// Seconds of match time: negative during the preparation, 0 at its end; -PreparationSeconds before the
	// clock starts.
	float GetMatchTime() const;
	// The match clock has started.
	bool IsMatchClockRunning() const { return MatchStartServerTime >= 0.0; }
	bool IsRaining() const { return bRaining; }
	double GetMatchStartServerTime() const { return MatchStartServerTime; }

	// Server: starts the clock with a preparation of PrepSeconds (the settings' when negative or not a
	// number).
	void StartMatchClock(float PrepSeconds);
	// Server.
	void SetRaining(bool bNewRaining);

	// The game state of the world when it is this class; null otherwise.
	static AVornGameState* Get(const UObject* WorldContext);
	// The server clock of the world: the game state's, or the world's own time without a game state.
	static double GetServerTime(const UObject* WorldContext);

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

protected:
	// Negative while the clock has not started.
	double MatchStartServerTime = -1.0;
	float PreparationSeconds = 90.f;
	bool bRaining = false;
};
