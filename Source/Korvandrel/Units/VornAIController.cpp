// Crowd steering per unit, the side's navigation filter and the correction of forbidden move goals.
#include "Korvandrel/Units/VornAIController.h"

#include "Engine/Navigation/CrowdFollowingComponent.h"
#include "Engine/Navigation/NavigationData.h"
#include "Engine/Navigation/NavigationQueryFilter.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(AVornAIController)

namespace
{
	// The side's trench-aware filter belongs to the map's trench rules; a build without it paths with the
	// navigation data's default filter.
	TSubclassOf<UNavigationQueryFilter> FindTeamNavigationFilter()
	{
		static UClass* const FilterClass = [] {
			UClass* Found = UClass::FindClass("UVornNavFilter_Team");
			if (!Found || !Found->IsChildOf(UNavigationQueryFilter::StaticClass()))
			{
				VORN_LOG(LogVorn, Log, "AVornAIController: filtro de navegacao UVornNavFilter_Team nao existe; usando o filtro padrao");
				return static_cast<UClass*>(nullptr);
			}
			return Found;
		}();
		return FilterClass;
	}
}

AVornAIController::AVornAIController() : AAIController(UCrowdFollowingComponent::StaticClass())
{
	bStartAILogicOnPossess = false;
	bWantsPlayerState = false;
	bSetControlRotationFromPawnOrientation = false;
	bAttachToPawn = true;
	DefaultNavigationFilterClass = FindTeamNavigationFilter();
}

void AVornAIController::OnPossess(APawn* InPawn)
{
	Super::OnPossess(InPawn);
	UCrowdFollowingComponent* Crowd = Cast<UCrowdFollowingComponent>(GetPathFollowingComponent());
	if (!Crowd) return;
	const AVornUnitBase* Unit = Cast<AVornUnitBase>(InPawn);
	if (Unit && !Unit->UsesNavigation())
	{
		// Drones are not steered by the crowd; walking units still give way around them.
		Crowd->SetCrowdSimulationState(ECrowdSimulationState::ObstacleOnly);
		return;
	}
	Crowd->SetCrowdSimulationState(ECrowdSimulationState::Enabled);
	Crowd->SetCrowdAvoidanceQuality(ECrowdAvoidanceQuality::Medium);
	Crowd->SetCrowdSeparation(true);
	Crowd->SetCrowdSeparationWeight(1.5f);
	Crowd->SetCrowdAvoidanceRangeMultiplier(UVornGameSettings::Get()->CrowdAvoidanceRangeMultiplier);
	Crowd->SetCrowdRotateToVelocity(false);
}

bool AVornAIController::CorrectForbiddenGoal(FPathFindingQuery& Query)
{
	const ANavigationData* NavData = Query.NavData.Get();
	if (!NavData || !Query.QueryFilter) return false;
	const FVector Extent = NavData->GetDefaultQueryExtent();
	FNavLocation Projected;
	if (NavData->ProjectPoint(Query.EndLocation, Projected, Extent, Query.QueryFilter)) return false;
	// Not on the mesh at all: the engine's path finding fails it as usual.
	if (!NavData->ProjectPoint(Query.EndLocation, Projected, Extent, NavData->GetDefaultQueryFilter())) return false;
	const FVector Wide(ForbiddenGoalSearchExtent, ForbiddenGoalSearchExtent, Extent.Z);
	if (!NavData->ProjectPoint(Query.EndLocation, Projected, Wide, Query.QueryFilter)) return false;
	Query.EndLocation = Projected.Location;
	return true;
}

void AVornAIController::FindPathForMoveRequest(const FAIMoveRequest& MoveRequest, FPathFindingQuery& Query, FNavPathSharedPtr& OutPath) const
{
	if (MoveRequest.IsUsingPathfinding()) CorrectForbiddenGoal(Query);
	Super::FindPathForMoveRequest(MoveRequest, Query, OutPath);
}
