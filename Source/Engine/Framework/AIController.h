#pragma once
// The controller of a unit driven by the game's AI on the server. For now it possesses and releases
// its pawn; the path following of the navigation work (move requests toward a point or an actor, their
// results, the path-following component and its query filter) is added to this class.
#include "Engine/Framework/Controller.h"

class AAIController : public AController
{
	VORN_CLASS(AAIController, AController)

public:
	AAIController();

	// The game's AI logic (behaviour trees, in engines that have them) starts at possession.
	bool bStartAILogicOnPossess = false;
	// At possession the control rotation takes the pawn's rotation.
	bool bSetControlRotationFromPawnOrientation = true;

	// --- Path following (navigation work) ---
	// MoveToLocation, MoveToActor, StopMovement, GetMoveStatus and the path-following component belong here.

protected:
	void OnPossess(APawn* InPawn) override;
};
