#pragma once
// The tutorial's match: one scripted part at a time, with features locked for its player and some bot
// damage softened.
#include "Korvandrel/Core/VornGameMode.h"

// Features the tutorial can lock; each is one bit of the lock mask.
VORN_ENUM(EVornTutorialFeature, uint8, Shop, Items, Dig, LevelUp, Talents, AbilityD, AbilityF)

class AVornTutorialGameMode : public AVornGameMode
{
	VORN_CLASS(AVornTutorialGameMode, AVornGameMode)

public:
	AVornTutorialGameMode();

	// The part being played, 1 to 3.
	int32 Part = 1;
	// Bit n locks the feature of value n.
	uint32 FeatureLockMask = 0;
	// The player the locks apply to.
	TWeakObjectPtr<AVornPlayerState> TutorialPlayer;

	bool IsFeatureLocked(EVornTutorialFeature Feature) const;
	void SetFeatureLocked(EVornTutorialFeature Feature, bool bLocked);

	// Halves the damage East bots deal to West units in the first part.
	float GetDamageMultiplier(const AVornUnitBase* Victim, const FVornDamageInfo& Info) const override;

	static AVornTutorialGameMode* GetTutorialGameMode(const UObject* WorldContext);

	// ---- The part's steps as the client's start-up script reads them -----------------------------------
	// The step being played, 0-based.
	int32 CurrentStepIndex = 0;
	int32 GetCurrentStepIndex() const { return CurrentStepIndex; }
};
