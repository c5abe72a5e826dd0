#include "Engine/Framework/AIController.h"

#include "Engine/Framework/Pawn.h"

VORN_IMPLEMENT_CLASS(AAIController)

AAIController::AAIController()
{
	bWantsPlayerState = false;
}

void AAIController::OnPossess(APawn* InPawn)
{
	Super::OnPossess(InPawn);
	if (!InPawn || GetPawn() != InPawn) return;
	if (bSetControlRotationFromPawnOrientation) SetControlRotation(InPawn->GetActorRotation());
}
