// The pending command and the left click: without a command a click selects; with one it completes an
// attack-move, a move without attacking, an ability cast, a trench line or a turret focus. Every mode is
// one-shot: the click that resolves it clears it first.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Height is left out, so a unit on a slope or a raised base is no farther from a click than
	// its X and Y say. The result stays squared, so callers compare it with a squared radius or
	// take the root themselves.
	double HorizontalDistanceSquared(const FVector& A, const FVector& B)
	{
		const double X = A.X - B.X, Y = A.Y - B.Y;
		return X * X + Y * Y;
	}

	// Shown or hidden for this client's eyes.
	bool IsSeenHere(const AVornUnitBase* Unit)
	{
		return Unit->IsAlive() && Unit->IsVisibleToLocalPlayer() && !Unit->IsHidden();
	}
}

// Enters or leaves a targeting mode. Slot matters for the Ability mode; the other callers pass -1.
// Both checks below read the old mode and the drag flags, so they have to run before the new
// values are stored.
void AVornPlayerController::SetPendingCommand(EVornPendingCommand Mode, int32 Slot)
{
	// Switching from a dig drag to another mode drops the drag together with the left press that
	// began it, so no half-finished press carries over into the new mode.
	if (bDigDragActive && Mode != EVornPendingCommand::Dig) bDigDragActive = bSelectPressed = bBoxDragging = false;
	// Cancelling while the left button is down forgets that press as well. The test on the old
	// command matters: asking for None when nothing was pending must not break off an ordinary
	// selection box.
	if (Mode == EVornPendingCommand::None && PendingCommand != EVornPendingCommand::None && bSelectPressed)
		bDigDragActive = bSelectPressed = bBoxDragging = false;
	PendingAbilityIndex = Slot;
	PendingCommand = Mode;
}

// The cursor is read once. The click then either changes the selection, with nothing pending, or
// resolves the pending mode through its handler.
void AVornPlayerController::HandleLeftClick()
{
	FVector Ground;
	AVornUnitBase* Unit = GetUnitUnderCursor(Ground);
	// A zero Ground means that the cursor hit no ground. It is checked after the mode has been
	// cleared.
	const bool bNoGround = Ground.IsZero();
	const bool bQueue = IsQueueModifierDown();
	const float Now = GetWorldSeconds();

	if (PendingCommand == EVornPendingCommand::None)
	{
		// Unit is tested first, because a click on nothing would otherwise match an empty
		// LastClickedUnit and count as a double click.
		const bool bDoubleClick = Unit && Now - LastClickTime <= DoubleClickSeconds && Unit == LastClickedUnit.Get();
		SelectClickedUnit(Unit, bQueue, IsCtrlDown() || bDoubleClick);
		if (Unit)
		{
			// Clicks on empty ground leave both values as they were; the next double click is
			// measured from the last click that hit a unit.
			LastClickTime = Now;
			LastClickedUnit = Unit;
		}
		return;
	}

	// The mode, slot and drag state are copied before they are cleared, since the switch below
	// needs them. Clearing before the handlers run also means that a mode set by a handler is not
	// wiped afterwards.
	const EVornPendingCommand Mode = PendingCommand;
	const int32 Slot = PendingAbilityIndex;
	const bool bWasDigDrag = bDigDragActive;
	PendingCommand = EVornPendingCommand::None;
	PendingAbilityIndex = -1;
	bDigDragActive = false;
	// A click on the sky or off the map still ends the mode.
	if (bNoGround) return;

	switch (Mode)
	{
	case EVornPendingCommand::AttackMove: HandleAttackMoveClick(Unit, Ground, bQueue); break;
	case EVornPendingCommand::MoveNoAttack:
		if (IssueOrderToSelection(FVornOrder::Make(EVornOrderType::MoveNoAttack, Ground), bQueue)) SetClickMarker(Ground, false);
		break;
	case EVornPendingCommand::Ability: HandleAbilityTargetClick(Slot, Unit, Ground, bQueue); break;
	case EVornPendingCommand::Dig:
		// A trench needs a start point, so the line is issued only if a drag was under way. A dig
		// click without one just ends the mode.
		if (bWasDigDrag) IssueDigLine(DigDragStart, Ground, bQueue);
		break;
	case EVornPendingCommand::TurretTarget: HandleTurretFocusClick(Unit); break;
	case EVornPendingCommand::None: break;
	}
}

// The branch order decides: the Commander comes first, so Ctrl or a double click on him still
// selects him alone. When he is the whole selection, adding a unit replaces him instead of joining
// the unit to him.
void AVornPlayerController::SelectClickedUnit(AVornUnitBase* Unit, bool bAdd, bool bAllOfKind)
{
	AVornUnitBase* Commander = GetCommander();
	if (Unit && Unit == Commander)
		ReturnSelectionToCommander("clique no Comandante");
	else if (Unit && bAllOfKind)
		SelectAllOfKind(Unit);
	else if (Unit)
		SelectOrToggleUnit(Unit, bAdd && !IsSelectionOnlyCommander());
	else if (!bAdd)
		ReturnSelectionToCommander("clique no chao");
}

// Units is taken by value because the filters erase from it in place. They narrow the box step by
// step, and each later one applies only if something better remains.
void AVornPlayerController::SelectBoxUnits(TArray<AVornUnitBase*> Units, bool bAdd)
{
	// This has to come first: the later filters call methods on each unit without testing it.
	std::erase_if(Units, [](const AVornUnitBase* Unit) { return !IsValid(Unit) || Unit->IsA<AVornKamikazeDrone>(); });
	// Units that take no orders are dropped only if at least one that does was caught. A box with
	// two orderable units and one other keeps the two; a box with only the other keeps it, so it
	// can still be inspected.
	if (std::any_of(Units.begin(), Units.end(), [](const AVornUnitBase* Unit) { return Unit->AcceptsOrders(); }))
		std::erase_if(Units, [](const AVornUnitBase* Unit) { return !Unit->AcceptsOrders(); });
	// Couriers only when nothing else was caught.
	if (std::any_of(Units.begin(), Units.end(), [](const AVornUnitBase* Unit) { return !Unit->IsA<AVornCourierDrone>(); }))
		std::erase_if(Units, [](const AVornUnitBase* Unit) { return Unit->IsA<AVornCourierDrone>(); });
	// An empty result falls back to the Commander unless units were being added.
	if (!Units.empty())
		SelectUnits(Units, bAdd);
	else if (!bAdd)
		ReturnSelectionToCommander("caixa vazia");
}

// Attacks the clicked unit, or failing that a target found near the point, or failing both sends
// an attack-move to the ground.
void AVornPlayerController::HandleAttackMoveClick(AVornUnitBase* Unit, const FVector& Point, bool bQueue)
{
	FString Reason = "clicado";
	// Reason feeds the log line below. It keeps its first value for a direct click and is
	// overwritten by the search otherwise.
	AVornUnitBase* Target = Unit ? Unit : FindAttackMoveTarget(Point, Reason);
	// A clicked ally is attacked too: the server makes it a deny or an attack-move.
	const FVector Destination = Target ? Target->GetActorLocation() : Point;
	const FVornOrder Order = Target ? FVornOrder::Make(EVornOrderType::Attack, Destination, Target) : FVornOrder::Make(EVornOrderType::AttackMove, Point);
	if (IssueOrderToSelection(Order, bQueue))
	{
		// The marker sits on the target and not on the cursor, which shows the player where a
		// snapped click went. Marker and time are set only if an order was really issued.
		SetClickMarker(Destination, true);
		LastAttackMoveTime = GetWorldSeconds();
	}
	const FString What = Target ? Printf("ataca %s (%s, %.0f do clique)", Target->GetName().c_str(), Reason.c_str(),
									  std::sqrt(HorizontalDistanceSquared(Point, Destination)))
								: FString("atacar-mover no chao");
	VORN_LOG(LogVorn, Verbose, "A + clique em (%.0f, %.0f): %s%s", Point.X, Point.Y, What.c_str(), bQueue ? ", enfileirado" : "");
}

// Picks a target for a click that hit no unit. It helps only when the Commander alone would
// receive the order; a group gets a plain attack-move. Null means that no target was chosen.
AVornUnitBase* AVornPlayerController::FindAttackMoveTarget(const FVector& Point, FString& OutReason) const
{
	OutReason = "nenhum";
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	AVornUnitBase* Commander = GetCommander();
	if (!Settings->bAttackMoveTargetsNearCursor || !Commander || !Commander->IsAlive()) return nullptr;
	const TArray<AVornUnitBase*> OrderUnits = GetOrderUnits();
	if (OrderUnits.size() != 1 || OrderUnits[0] != Commander) return nullptr;

	// Squared once for all units. With a radius of 200 the limit is 40000, so an enemy 120 off in
	// X and 150 off in Y (14400 + 22500 = 36900) still snaps.
	const double SnapSquared = double(Settings->AttackMoveCursorSnapRadius) * Settings->AttackMoveCursorSnapRadius;
	AVornUnitBase* Near = nullptr;
	AVornUnitBase* InRange = nullptr;
	// These zeros mean nothing until the matching pointer is set, which is why the comparisons
	// below test the pointer first.
	double NearDistance = 0, InRangeDistance = 0;
	for (TActorIterator<AVornUnitBase> It(GetWorld()); It; ++It)
	{
		AVornUnitBase* Unit = *It;
		if (!IsSeenHere(Unit) || !Commander->IsEnemyOf(Unit) || Unit->IsInvulnerable(FVornDamageInfo()) || !Unit->IsTargetable()) continue;
		const double Distance = HorizontalDistanceSquared(Point, Unit->GetActorLocation());
		if (Distance <= SnapSquared && (!Near || Distance < NearDistance))
		{
			Near = Unit;
			NearDistance = Distance;
		}
		// There is no limit on the distance from the cursor here: any enemy the Commander can
		// already hit qualifies, and the one closest to the click wins.
		if (Commander->IsInAttackRange(Unit) && (!InRange || Distance < InRangeDistance))
		{
			InRange = Unit;
			InRangeDistance = Distance;
		}
	}
	if (Near) OutReason = "perto do clique";
	else if (InRange) OutReason = "no alcance, mais perto do cursor";
	// A unit inside the snap radius wins even if it is out of attack range and another enemy is
	// within it.
	return Near ? Near : InRange;
}

// Resolves the pending command at a world point supplied by the caller, without looking for a unit
// there. Returns true if the click was used up; on false the command is still pending.
bool AVornPlayerController::HandlePendingGroundClick(const FVector& WorldPoint)
{
	// X and Y are kept as given; the height is replaced by that of the traced ground.
	const FVector Point(WorldPoint.X, WorldPoint.Y, AVornGroundIndicators::TraceGroundZ(this, WorldPoint, static_cast<float>(WorldPoint.Z)));
	const bool bQueue = IsQueueModifierDown();
	switch (PendingCommand)
	{
	case EVornPendingCommand::AttackMove:
		SetPendingCommand(EVornPendingCommand::None, -1);
		if (IssueOrderToSelection(FVornOrder::Make(EVornOrderType::AttackMove, Point), bQueue))
		{
			SetClickMarker(Point, true);
			LastAttackMoveTime = GetWorldSeconds();
		}
		return true;
	case EVornPendingCommand::MoveNoAttack:
		SetPendingCommand(EVornPendingCommand::None, -1);
		if (IssueOrderToSelection(FVornOrder::Make(EVornOrderType::MoveNoAttack, Point), bQueue)) SetClickMarker(Point, false);
		return true;
	case EVornPendingCommand::Ability:
	{
		// This test comes before the mode is cleared, so an ability that needs something other
		// than a point stays armed.
		if (!IsPendingPointAbility()) return false;
		// Copied first, because clearing the command resets PendingAbilityIndex to -1.
		const int32 Slot = PendingAbilityIndex;
		SetPendingCommand(EVornPendingCommand::None, -1);
		AVornUnitBase* Commander = GetCommander();
		// Without a Commander nothing is cast, but the click has already ended the mode and counts
		// as used.
		if (!Commander) return true;
		FVornOrder Order = FVornOrder::Make(EVornOrderType::CastAbility, Point);
		Order.AbilityIndex = Slot;
		// Goes to the Commander directly, whatever is selected.
		ServerIssueOrder(TArray<AVornUnitBase*>{Commander}, Order, bQueue);
		SetClickMarker(Point, false);
		return true;
	}
	default: return false;
	}
}

TArray<AVornTurret*> AVornPlayerController::GetOwnTurrets() const
{
	TArray<AVornTurret*> Turrets;
	const AVornPlayerState* Player = GetVornPlayerState();
	// With no player state the comparison in the loop would match turrets that have no owner, so
	// the list is returned empty instead.
	if (!Player) return Turrets;
	for (TActorIterator<AVornTurret> It(GetWorld()); It; ++It)
		if (It->IsAlive() && !It->IsActorBeingDestroyed() && It->GetOwningPlayerState() == Player) Turrets.push_back(*It);
	return Turrets;
}

// The mode is already cleared when this runs, so after a refusal the player must enter it again.
void AVornPlayerController::HandleTurretFocusClick(AVornUnitBase* Unit)
{
	const AVornUnitBase* Commander = GetCommander();
	const bool bValid = Commander && Unit && Commander->IsEnemyOf(Unit) && Unit->GetUnitKind() != EVornUnitKind::Structure &&
		Unit->GetUnitKind() != EVornUnitKind::Ancient;
	if (!bValid)
	{
		ShowCenterMessage("Torreta: clique num inimigo dentro do anel de alguma torreta", FLinearColor(1.f, 0.7f, 0.3f, 1.f), 1.8f, -1);
		return;
	}
	const float Tolerance = UVornGameSettings::Get()->AttackRangeTolerance;
	const TArray<AVornTurret*> Turrets = GetOwnTurrets();
	// The tolerance widens each turret's ring: a range of 800 with a tolerance of 50 reaches 850.
	// One turret in reach is enough, and a player without turrets gets the same refusal because
	// the list is empty.
	const bool bInReach = std::any_of(Turrets.begin(), Turrets.end(),
		[&](const AVornTurret* Turret) { return Turret->IsEnemyTargetWithin(Unit, Turret->GetAttackRange() + Tolerance); });
	if (!bInReach)
	{
		ShowCenterMessage("Nenhuma torreta alcanca esse alvo", FLinearColor(1.f, 0.45f, 0.3f, 1.f), 1.8f, -1);
		return;
	}
	ServerTurretFocus(Unit);
	SetClickMarker(Unit->GetActorLocation(), true);
}

AVornUnitBase* AVornPlayerController::FindNearestUnitAt(const UWorld* World, const FVector& Point, float Radius)
{
	return FindNearestUnitWhere(World, Point, Radius, IsSeenHere);
}
