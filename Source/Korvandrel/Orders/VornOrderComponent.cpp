// The order entry point, the queue, the start and end of an order, and the debug texts.
#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Collision/OverlapResult.h"
#include "Engine/Core/Enum.h"
#include "Engine/Core/Log.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Navigation/PathFollowingComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

// Carries a unit's orders from arrival to end on the server. IssueOrder is the gate: Stop wipes
// everything, a queued order waits behind the running one, an instant cast fires beside it, and
// other orders empty the queue and go to StartOrder. The tick's order steps end an order through
// FinishOrder, which hands the oldest waiting order back to StartOrder or, with none left, brings
// the unit to rest. The move request, telegraph, automatic target and failure counts are shared by
// all order types, so each change of order resets them before a step can read them.
VORN_IMPLEMENT_CLASS(UVornOrderComponent)

UVornOrderComponent::FSpacingCounts UVornOrderComponent::SpacingCounts;
bool UVornOrderComponent::bApproachSlotFromAllAllies = false;
bool UVornOrderComponent::bSpacingFromWorldOverlap = false;
bool UVornOrderComponent::bMeasureTickCost = false;
double UVornOrderComponent::MeasuredTickSeconds = 0.0;

UVornOrderComponent::UVornOrderComponent()
{
	SetIsReplicatedByDefault(false);
	PrimaryComponentTick.bCanEverTick = true;
}

UVornOrderComponent::~UVornOrderComponent()
{
	// The path following component is held weakly and may outlive this one, so the handler is
	// removed here, or a later finished walk would call into a destroyed object.
	if (UPathFollowingComponent* PathFollowing = BoundPathFollowing.Get()) PathFollowing->OnRequestFinished.Remove(MoveFinishedHandle);
}

AVornUnitBase* UVornOrderComponent::CastOwnerToUnit() const
{
	CastOwner = GetOwner();
	// A failed cast is kept as null together with its owner, so an owner that is no unit is not
	// cast again at each GetUnit.
	CastUnit = Cast<AVornUnitBase>(CastOwner);
	return CastUnit;
}

AAIController* UVornOrderComponent::GetAIController() const
{
	const AVornUnitBase* Unit = GetUnit();
	return Unit ? Unit->GetController<AAIController>() : nullptr;
}

float UVornOrderComponent::WorldNow() const
{
	const UWorld* World = GetWorld();
	return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
}

const TArray<AVornUnitBase*>& UVornOrderComponent::GatherUnits(const UWorld* World, const FVector& Center, float Radius)
{
	// Written as a negation so that a NaN radius is turned away along with zero and negative ones.
	if (!(Radius > 0.f))
	{
		static const TArray<AVornUnitBase*> None;
		return None;
	}
	return GatherUnits(World, Center, FCollisionShape::MakeSphere(Radius), FQuat::Identity);
}

const TArray<AVornUnitBase*>& UVornOrderComponent::GatherUnits(const UWorld* World, const FVector& Center, const FCollisionShape& Shape,
	const FQuat& Rotation)
{
	// Game thread only: one set of buffers serves every query of the order components.
	static TArray<FOverlapResult> Overlaps;
	static TArray<AActor*> Actors;
	Overlaps.clear();
	Actors.clear();
	if (World) World->OverlapMultiByObjectType(Overlaps, Center, Rotation, FCollisionObjectQueryParams(ECC_Pawn), Shape);
	// An actor overlapped by several bodies appears here several times; UnitsAmong drops the
	// repeats.
	for (const FOverlapResult& Overlap : Overlaps) Actors.push_back(Overlap.GetActor());
	return UnitsAmong(Actors);
}

const TArray<AVornUnitBase*>& UVornOrderComponent::UnitsAmong(const TArray<AActor*>& Actors)
{
	static TArray<AVornUnitBase*> Units;
	// Raised before use, so the first call stamps 1 and cannot match the 0 a new component starts
	// with.
	static uint64 Stamp = 0;
	Units.clear();
	// Each listed unit is stamped with this call's number, so a repeat is one comparison instead of a
	// search through the list (a crowd gives dozens of units per call).
	++Stamp;
	for (AActor* Actor : Actors)
	{
		AVornUnitBase* Unit = Cast<AVornUnitBase>(Actor);
		if (!Unit) continue;
		// A unit without an order component has nowhere to keep the stamp, so its repeats are
		// found by searching the list.
		if (UVornOrderComponent* Orders = Unit->GetOrderComponent())
		{
			if (Orders->GatherStamp == Stamp) continue;
			Orders->GatherStamp = Stamp;
		}
		else if (std::find(Units.begin(), Units.end(), Unit) != Units.end())
			continue;
		Units.push_back(Unit);
	}
	return Units;
}

bool UVornOrderComponent::IsInstantCast(const FVornOrder& Order) const
{
	if (Order.Type != EVornOrderType::CastAbility) return false;
	const AVornUnitBase* Unit = GetUnit();
	const UVornGameplayAbility* Ability = Unit ? Unit->GetAbilityInSlot(Order.AbilityIndex) : nullptr;
	return Ability && Ability->IsInstantCast();
}

void UVornOrderComponent::BeginPlay()
{
	Super::BeginPlay();
	// The constructor only allows ticking; authority is asked here, once the owner is in play, and
	// other copies stay without a tick.
	SetComponentTickEnabled(GetOwner() && GetOwnerHasAuthority());
}

void UVornOrderComponent::IssueOrder(const FVornOrder& Order, bool bQueue)
{
	AVornUnitBase* Unit = GetUnit();
	if (!Unit || !GetOwnerHasAuthority() || Unit->bIsDead || Order.Type == EVornOrderType::None) return;

	// Tested before bQueue, so even a queued Stop acts at once and never waits in the queue.
	if (Order.Type == EVornOrderType::Stop)
	{
		ResetAllOrders(Unit);
		return;
	}
	// With nothing running or waiting, a queued order falls through and starts like a plain one.
	if (bQueue && HasOrders())
	{
		// The current order is not counted: with one running and 64 waiting, the next is dropped
		// and the queue stays as it was.
		if (GetQueuedOrderCount() >= MaxQueuedOrders)
		{
			VORN_LOG(LogVorn, Verbose, "%s: fila cheia (%d ordens), ordem %s descartada", Unit->GetName().c_str(), MaxQueuedOrders,
				GetOrderText(Order).c_str());
			return;
		}
		OrderQueue.push_back(Order);
		return;
	}
	// Only an unqueued instant cast gets here; a queued one waits its turn and is fired by
	// CastStep. Whether or not it activates, the current order, the queue and the walk are left
	// alone.
	if (IsInstantCast(Order))
	{
		const UVornGameplayAbility* Ability = Unit->GetAbilityInSlot(Order.AbilityIndex);
		const bool bActivated = Unit->TryActivateAbilitySlot(Order.AbilityIndex, Order);
		VORN_LOG(LogVorn, Verbose, "%s: %s %s na hora, ordem atual mantida (%s)", Unit->GetName().c_str(), Ability->DisplayName.c_str(),
			bActivated ? "ativou" : "nao ativou", GetOrderText(CurrentOrder).c_str());
		return;
	}
	// The tick runs no order step while the unit channels, so the new order would otherwise wait
	// for the channel to end.
	Unit->CancelChanneledAbilities();
	// Must come before StartOrder: an Attack whose target is gone finishes inside it, and
	// FinishOrder would then start an order left over from the old queue.
	OrderQueue.clear();
	StartOrder(Order);
	VORN_LOG(LogVorn, VeryVerbose, "%s: nova ordem %s", Unit->GetName().c_str(), GetOrderText(CurrentOrder).c_str());
}

void UVornOrderComponent::ResetAllOrders(AVornUnitBase* Unit)
{
	OrderQueue.clear();
	CurrentOrder = FVornOrder();
	AutoTarget.Reset();
	bAutoTargetFromAggro = false;
	bHoldingPosition = false;
	bHasLeashAnchor = false;
	bReturning = false;
	bActionStarted = false;
	CloseTelegraph();
	ActionTimeLeft = 0.f;
	BackOffEndTime = 0.f;
	FailedMoveRequests = 0;
	bGivingWay = false;
	if (AAIController* Controller = GetAIController()) Controller->StopMovement();
	bMoveRequested = false;
	MoveGoalActor.Reset();
	// ClearOrders passes GetUnit unchecked, so Unit may be null; the component's own state is
	// still reset.
	if (Unit)
	{
		Unit->ClearAttack();
		Unit->CancelChanneledAbilities();
	}
}

void UVornOrderComponent::ClearOrders()
{
	ResetAllOrders(GetUnit());
}

void UVornOrderComponent::StartOrder(const FVornOrder& Order)
{
	AVornUnitBase* Unit = GetUnit();
	if (!Unit) return;
	// A running attack on the very unit the new Attack order names goes on without a break.
	const bool bKeepAttack = Order.Type == EVornOrderType::Attack && Unit->IsAttacking() && Order.TargetActor.Get() &&
		Unit->GetAttackTarget() == Order.TargetActor.Get();
	if (!bKeepAttack) Unit->ClearAttack();

	CloseTelegraph();
	CurrentOrder = Order;
	bActionStarted = false;
	ActionTimeLeft = 0.f;
	bHoldingPosition = Order.Type == EVornOrderType::HoldPosition;
	AutoTarget.Reset();
	bAutoTargetFromAggro = false;
	bHasLeashAnchor = false;
	bReturning = false;
	// Only the request is forgotten. A walk under way goes on until the new order replaces or
	// stops it.
	bMoveRequested = false;
	MoveStopRetries = 0;
	FailedMoveRequests = 0;
	BackOffEndTime = 0.f;
	MoveGoalActor.Reset();
	// The first tick of an attack-move or hold searches for a target at once.
	AcquireTimer = 1000.f;

	switch (Order.Type)
	{
	case EVornOrderType::Attack:
		// Ends at once when the target is gone or is no unit. FinishOrder may call StartOrder
		// again, so three queued attacks on dead references drain in one call, each removing one
		// entry. Order may no longer be current afterwards, so nothing after this switch may rely
		// on it.
		if (!Cast<AVornUnitBase>(Order.TargetActor.Get())) FinishOrder();
		break;
	case EVornOrderType::HoldPosition:
		StopMoving();
		break;
	case EVornOrderType::Move:
	case EVornOrderType::MoveNoAttack:
	case EVornOrderType::AttackMove:
		// A rooted unit keeps the order without a request; its step asks for the walk on a tick
		// after the root ends.
		if (!Unit->IsRooted()) MoveToPoint(Order.TargetLocation, 40.f);
		break;
	default:
		break;
	}
}

void UVornOrderComponent::FinishOrder()
{
	// CastStep clears bTelegraphOpen before it activates the ability, so this cancels only a
	// telegraph whose cast never got that far.
	CloseTelegraph();
	CurrentOrder = FVornOrder();
	bMoveRequested = false;
	MoveGoalActor.Reset();
	bActionStarted = false;
	AutoTarget.Reset();
	bAutoTargetFromAggro = false;
	FailedMoveRequests = 0;

	if (!OrderQueue.empty())
	{
		// Copied because the erase destroys the front element while StartOrder takes its order by
		// reference.
		const FVornOrder Next = OrderQueue.front();
		OrderQueue.erase(OrderQueue.begin());
		// The controller is not stopped between queued orders, so a chain of moves need not halt
		// at each point. The hold and leash flags below are reset by StartOrder on this path.
		StartOrder(Next);
		return;
	}
	bHoldingPosition = false;
	bHasLeashAnchor = false;
	bReturning = false;
	AAIController* Controller = GetAIController();
	if (Controller && Controller->GetMoveStatus() != EPathFollowingStatus::Idle) Controller->StopMovement();
	bMoveRequested = false;
	MoveGoalActor.Reset();
}

void UVornOrderComponent::StopMoving()
{
	if (AAIController* Controller = GetAIController()) Controller->StopMovement();
	bMoveRequested = false;
	MoveGoalActor.Reset();
}

void UVornOrderComponent::StopMovingIfMoving()
{
	const AAIController* Controller = GetAIController();
	// Both are checked because StartOrder clears bMoveRequested while the controller may still be
	// walking the previous order's path.
	if (!bMoveRequested && (!Controller || Controller->GetMoveStatus() == EPathFollowingStatus::Idle)) return;
	StopMoving();
}

bool UVornOrderComponent::IsMoving() const
{
	const AAIController* Controller = GetAIController();
	return bMoveRequested && Controller && Controller->GetMoveStatus() != EPathFollowingStatus::Idle;
}

AVornUnitBase* UVornOrderComponent::GetCurrentTarget() const
{
	// An Attack order whose target is gone gives null here and does not fall back to AutoTarget.
	if (CurrentOrder.Type == EVornOrderType::Attack) return Cast<AVornUnitBase>(CurrentOrder.TargetActor.Get());
	return AutoTarget.Get();
}

void UVornOrderComponent::SetAutoTarget(AVornUnitBase* Target)
{
	AutoTarget = Target;
}

void UVornOrderComponent::CloseTelegraph()
{
	if (!bTelegraphOpen) return;
	// Cleared before the unit is told, so a nested call would find nothing left to close.
	bTelegraphOpen = false;
	if (AVornUnitBase* Unit = GetUnit()) Unit->CancelTelegraphReaction();
}

FString UVornOrderComponent::GetOrderText(const FVornOrder& Order) const
{
	const AActor* Target = Order.TargetActor.Get();
	return Printf("%s alvo=%s ponto=%s hab=%d", EnumToString(Order.Type).c_str(), Target ? Target->GetName().c_str() : "-",
		Order.TargetLocation.ToString().c_str(), Order.AbilityIndex);
}

FString UVornOrderComponent::GetStatusText() const
{
	const AVornUnitBase* Unit = GetUnit();
	const AVornUnitBase* Target = GetCurrentTarget();
	const AAIController* Controller = GetAIController();
	const char* MoveText = "sem IA";
	if (Controller)
	{
		switch (Controller->GetMoveStatus())
		{
		case EPathFollowingStatus::Idle: MoveText = "parado"; break;
		case EPathFollowingStatus::Waiting: MoveText = "esperando"; break;
		case EPathFollowingStatus::Paused: MoveText = "pausado"; break;
		case EPathFollowingStatus::Moving: MoveText = "andando"; break;
		}
	}
	// Stopping or finishing a move does not clear MoveDestination, so this distance describes a
	// live walk only while the text shows pedido=1.
	const double Distance = Unit ? FVector::Dist2D(Unit->GetActorLocation(), MoveDestination) : 0.0;
	return Printf("alvo=%s mov=%s pedido=%d dist=%.0f fila=%d bloqueios=%d falhas=%d ultimo=%s", Target ? Target->GetName().c_str() : "None",
		MoveText, bMoveRequested ? 1 : 0, Distance, GetQueuedOrderCount(), MoveStopRetries, FailedMoveRequests,
		LastMoveResult ? LastMoveResult->ToString().c_str() : "-");
}
