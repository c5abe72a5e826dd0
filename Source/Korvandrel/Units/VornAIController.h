#pragma once
// The AI controller that possesses every unit that moves (commanders, soldiers, creeps, drones). It
// decides nothing itself: orders and the unit core move the pawn through move requests. It fixes how
// those moves are steered: crowd avoidance between walking units, none for drones, the navigation filter
// of the unit's own side (which keeps it out of the other side's trench walls), and a goal that falls on
// an area forbidden to the unit moved to the nearest allowed point.
#include "Engine/Framework/AIController.h"

class AVornAIController : public AAIController
{
	VORN_CLASS(AVornAIController, AAIController)

public:
	AVornAIController();

	// ---- Crowd settings and goal correction ----------------------------------------------------------
	// How far (horizontally) a goal on a forbidden area may be moved to an allowed point.
	static constexpr double ForbiddenGoalSearchExtent = 300.0;

	void FindPathForMoveRequest(const FAIMoveRequest& MoveRequest, FPathFindingQuery& Query, FNavPathSharedPtr& OutPath) const override;

	// Moves Query's goal onto the query's filter when it lies on the mesh but on an area that filter
	// excludes; true when the goal was moved.
	static bool CorrectForbiddenGoal(FPathFindingQuery& Query);

protected:
	void OnPossess(APawn* InPawn) override;
};
