// The selection keys, the nine control groups, the selection press and box, and the selection's upkeep
// of each frame: the commander is the home of the selection, selected on arrival, on respawn, when the
// selection holds nothing alive and a moment after an order given to other units.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/UI/VornHUD.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
	// The same test as IsOrderMember in the selection code, but without the commander exclusion:
	// the one caller has already returned when the commander is selected. A jammed unit still
	// counts, although it takes no orders for the moment.
	bool IsTemporaryMember(const AVornUnitBase* Unit, const AVornPlayerState* Player)
	{
		return Unit->IsControlledBy(Player) && Unit->IsAlive() && !Unit->IsA<AVornKamikazeDrone>() && (Unit->AcceptsOrders() || Unit->IsOrderJammed());
	}
}

void AVornPlayerController::SelectSquad()
{
	const AVornPlayerState* Player = GetVornPlayerState();
	if (!Player) return;
	TArray<AVornUnitBase*> Alive;
	for (AVornUnitBase* Soldier : Player->GetSquad())
		if (IsValid(Soldier) && Soldier->IsAlive()) Alive.push_back(Soldier);
	// With the whole squad dead the present selection stays, instead of being replaced by an empty
	// one.
	if (!Alive.empty()) SetSelection(Alive);
}

void AVornPlayerController::SelectDrone()
{
	const AVornPlayerState* Player = GetVornPlayerState();
	if (!Player) return;
	// Takes the first living courier drone the iterator meets. When there is none, the selection
	// is left as it was.
	for (TActorIterator<AVornCourierDrone> It(GetWorld()); It; ++It)
		if (It->IsControlledBy(Player) && It->IsAlive())
		{
			SetSelection({*It});
			return;
		}
}

// Tells whether the selection is a temporary one. It gives 0 as soon as the commander is part of
// it, so callers can read any count above 0 as a reason to go back to him.
int32 AVornPlayerController::CountSelectedUnitsWithoutCommander() const
{
	const AVornPlayerState* Player = GetVornPlayerState();
	const AVornUnitBase* Commander = GetCommander();
	const TArray<AVornUnitBase*> Selected = GetSelectedUnits();
	if (!Player || !Commander || std::find(Selected.begin(), Selected.end(), Commander) != Selected.end()) return 0;
	return static_cast<int32>(std::count_if(Selected.begin(), Selected.end(), [&](const AVornUnitBase* Unit) { return IsTemporaryMember(Unit, Player); }));
}

void AVornPlayerController::ReturnSelectionToCommander(const FString& Reason)
{
	// Cleared before the early return below. Otherwise a due time would stay set while he is
	// already the only one selected, and SelectionStep would call this again each frame.
	ReselectCommanderTime = -1.f;
	const AVornUnitBase* Commander = GetCommander();
	if (!Commander || !Commander->IsAlive() || IsSelectionOnlyCommander()) return;
	SelectCommander();
	VORN_LOG(LogVorn, Verbose, "Selecao: volta ao Comandante (%s)", Reason.c_str());
}

// A unit the player does not control is selected alone. For an own unit, the living own units of
// its class whose position falls inside the viewport are gathered.
void AVornPlayerController::SelectAllOfKind(AVornUnitBase* Unit)
{
	if (!IsValid(Unit)) return;
	const AVornPlayerState* Player = GetVornPlayerState();
	if (!Player || !Unit->IsControlledBy(Player))
	{
		SetSelection({Unit});
		return;
	}
	int32 SizeX = 0, SizeY = 0;
	GetViewportSize(SizeX, SizeY);
	const std::optional<FViewScreenProjection> Projection = GetScreenProjection();
	TArray<AVornUnitBase*> Found;
	// Without a projection the loop does not run, Found stays empty and the selection is kept.
	for (TActorIterator<AVornUnitBase> It(GetWorld()); It && Projection; ++It)
	{
		AVornUnitBase* Other = *It;
		// Classes are compared for equality, so a unit of a derived class is not the same kind.
		if (Other->GetClass() != Unit->GetClass() || !Other->IsControlledBy(Player) || !Other->IsAlive()) continue;
		FVector2D Screen;
		if (!Projection->Project(Other->GetActorLocation(), Screen)) continue;
		if (Screen.X >= 0 && Screen.X <= SizeX && Screen.Y >= 0 && Screen.Y <= SizeY) Found.push_back(Other);
	}
	if (!Found.empty()) SetSelection(Found);
}

void AVornPlayerController::SelectOrToggleUnit(AVornUnitBase* Unit, bool bToggle)
{
	if (!bToggle)
	{
		SetSelection({Unit});
		return;
	}
	TArray<AVornUnitBase*> List = GetSelectedUnits();
	// std::remove moves the other units to the front and returns the new end. If that is still the
	// old end, the unit was not in the list and is added instead.
	const auto Found = std::remove(List.begin(), List.end(), Unit);
	if (Found != List.end())
		List.erase(Found, List.end());
	else
		List.push_back(Unit);
	// SetSelection has the last word on the list: a commander toggled in beside units that take
	// orders is taken out again there.
	SetSelection(List);
}

TArray<AVornUnitBase*> AVornPlayerController::FindUnitsInBox() const
{
	TArray<AVornUnitBase*> Units;
	const AVornPlayerState* Player = GetVornPlayerState();
	const std::optional<FViewScreenProjection> Projection = GetScreenProjection();
	if (!Player || !Projection) return Units;
	// The drag may run in any direction, so the corners are sorted first. A drag from (400, 300)
	// to (100, 500) gives X 100 to 400 and Y 300 to 500.
	const double MinX = std::min(BoxStart.X, BoxEnd.X), MaxX = std::max(BoxStart.X, BoxEnd.X);
	const double MinY = std::min(BoxStart.Y, BoxEnd.Y), MaxY = std::max(BoxStart.Y, BoxEnd.Y);
	for (TActorIterator<AVornUnitBase> It(GetWorld()); It; ++It)
	{
		AVornUnitBase* Unit = *It;
		if (!Unit->IsControlledBy(Player) || !Unit->IsAlive()) continue;
		FVector2D Screen;
		// One point per unit decides, its actor location. A unit whose body only reaches into the
		// box is not taken.
		if (!Projection->Project(Unit->GetActorLocation(), Screen)) continue;
		if (Screen.X >= MinX && Screen.X <= MaxX && Screen.Y >= MinY && Screen.Y <= MaxY) Units.push_back(Unit);
	}
	return Units;
}

// Gives no value without a camera manager or while the viewport has no size. Callers must test the
// result before projecting with it.
std::optional<FViewScreenProjection> AVornPlayerController::GetScreenProjection() const
{
	int32 SizeX = 0, SizeY = 0;
	GetViewportSize(SizeX, SizeY);
	const APlayerCameraManager* Manager = PlayerCameraManager.Get();
	if (!Manager || SizeX <= 0 || SizeY <= 0) return std::nullopt;
	return FViewScreenProjection(Manager->GetCameraCacheView(), FVector2D(SizeX, SizeY));
}

void AVornPlayerController::SelectUnitsInBox()
{
	SelectBoxUnits(FindUnitsInBox(), IsQueueModifierDown());
}

// ---------------------------------------------------------------------------------------------------
// The selection press
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::OnSelectPressed()
{
	FVector2D Mouse;
	if (!GetMousePosition(Mouse)) return;
	if (AVornHUD* HUD = GetVornHUD(); HUD && HUD->HandleClick(Mouse)) return;
	// During a camera cut the press belongs to the cut.
	if (IsCinematicPlaying()) return;
	// Set only once neither the HUD nor a camera cut has taken the press. The release of such a
	// taken press then finds the flag unset and does nothing.
	bSelectPressed = true;
	bBoxDragging = false;
	// Both corners start at the mouse, so a click without movement has zero travel and stays a
	// click.
	BoxStart = BoxEnd = Mouse;
	if (PendingCommand == EVornPendingCommand::Dig)
	{
		FVector Ground;
		GetUnitUnderCursor(Ground);
		// A zero ground point is read as no ground under the cursor, and then no dig drag begins.
		bDigDragActive = !Ground.IsZero();
		DigDragStart = Ground;
	}
}

void AVornPlayerController::OnSelectReleased()
{
	// TrackSelectionBox may already have finished this press. The flag keeps a late release from
	// running the click or the box a second time.
	if (!bSelectPressed) return;
	FinishSelectionPress();
}

void AVornPlayerController::FinishSelectionPress()
{
	bSelectPressed = false;
	if (!bBoxDragging)
	{
		HandleLeftClick();
		return;
	}
	// The box ends at BoxEnd as TrackSelectionBox last stored it; the mouse is not read again on
	// release.
	bBoxDragging = false;
	SelectUnitsInBox();
}

// ---------------------------------------------------------------------------------------------------
// Selection keys and control groups
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::OnSelectCommanderKey()
{
	SelectCommander();
	const float Now = GetWorldSeconds();
	// A double tap also centres the camera on him (camera control).
	LastGroupKeyTime = Now;
	// Zero marks the commander's key. It cannot be mistaken for a control group, since those run
	// from 1 to 9.
	LastGroupKey = 0;
}

void AVornPlayerController::OnSelectSquadKey()
{
	if (!IsCtrlDown())
	{
		SelectSquad();
		return;
	}
	ServerSetSquadMode(static_cast<uint8>(EVornSquadMode::Escort));
	// Tests first, so a selection that already holds the commander, perhaps with others, is not
	// cut down to him.
	if (CountSelectedUnitsWithoutCommander() > 0) ReturnSelectionToCommander("Ctrl+F2");
}

void AVornPlayerController::OnSquadDefensiveKey()
{
	if (!IsCtrlDown()) return;
	ServerSetSquadMode(static_cast<uint8>(EVornSquadMode::Defensive));
	if (CountSelectedUnitsWithoutCommander() > 0) ReturnSelectionToCommander("Ctrl+D");
}

void AVornPlayerController::OnSelectDroneKey()
{
	SelectDrone();
}

void AVornPlayerController::OnCycleSelectionKey()
{
	if (SelectedUnits.size() < 2) return;
	// Turns the order only: A, B, C becomes B, C, A. Membership does not change, so SetSelection
	// and its marking of units are not needed.
	std::rotate(SelectedUnits.begin(), SelectedUnits.begin() + 1, SelectedUnits.end());
}

TArray<AVornUnitBase*> AVornPlayerController::GetControlGroup(int32 Group) const
{
	TArray<AVornUnitBase*> Live;
	const auto Found = ControlGroups.find(Group);
	if (Found == ControlGroups.end()) return Live;
	for (const TWeakObjectPtr<AVornUnitBase>& Entry : Found->second)
		if (AVornUnitBase* Unit = Entry.Get(); Unit && Unit->IsAlive()) Live.push_back(Unit);
	return Live;
}

void AVornPlayerController::OnGroupKey(int32 Group)
{
	if (Group < 1 || Group > 9) return;
	if (IsCtrlDown())
	{
		// Dead or gone members stay in the group; a recall skips them.
		TArray<TWeakObjectPtr<AVornUnitBase>>& Members = ControlGroups[Group];
		Members.clear();
		// Stores only units that can take orders now. With none selected the group becomes empty,
		// and a later recall of it changes nothing.
		for (AVornUnitBase* Unit : GetControllableSelection()) Members.push_back(Unit);
		return;
	}
	// Looked up with find because the index operator would create an empty group on a mere recall.
	if (ControlGroups.find(Group) == ControlGroups.end()) return;
	const TArray<AVornUnitBase*> Live = GetControlGroup(Group);
	if (Live.empty()) return;
	SelectUnits(Live, IsQueueModifierDown());
	// A double tap also jumps the camera to the group's midpoint (camera control).
	LastGroupKeyTime = GetWorldSeconds();
	// Reached only after a recall that found living members, so an empty group does not count as a
	// tap.
	LastGroupKey = Group;
}

// ---------------------------------------------------------------------------------------------------
// The selection step of each frame
// ---------------------------------------------------------------------------------------------------

void AVornPlayerController::SelectionStep()
{
	AVornUnitBase* Commander = GetCommander();
	// The game mode gives the player only its camera pawn.
	if (bNewPawn && Commander && GetPawn())
	{
		bNewPawn = false;
		SetSelection({Commander});
		// Keeps the respawn test below from also firing for the pawn that was just selected.
		bCommanderWasAlive = Commander->IsAlive();
	}

	const bool bAlive = Commander && Commander->IsAlive();
	// A pending command or a held press still needs the current selection, so returns to the
	// commander wait while this is true.
	const bool bBusy = PendingCommand != EVornPendingCommand::None || bSelectPressed;
	if (bAlive && !bCommanderWasAlive && !bNewPawn)
	{
		if (bBusy)
		{
			// The return waits until the command or the press is over.
			if (!IsSelectionOnlyCommander()) ReselectCommanderTime = GetWorldSeconds();
		}
		else
		{
			SelectCommander();
			VORN_LOG(LogVorn, Log, "Selecao: Comandante de volta a selecao (renasceu)");
		}
	}
	// Updated after the comparison above and before the early return, so a respawn is noticed
	// once, even in a busy frame.
	bCommanderWasAlive = bAlive;

	if (!bAlive || bNewPawn || bBusy) return;
	const TArray<AVornUnitBase*> Selected = GetSelectedUnits();
	const bool bAnyAlive = std::any_of(Selected.begin(), Selected.end(), [](const AVornUnitBase* Unit) { return IsValid(Unit) && Unit->IsAlive(); });
	if (!bAnyAlive)
	{
		ReturnSelectionToCommander("selecao vazia");
		return;
	}
	// A negative time means no return is planned. Holding the queue modifier or channeling only
	// postpones a due return; the time stays set and is tested again next frame.
	if (ReselectCommanderTime >= 0.f && GetWorldSeconds() >= ReselectCommanderTime && !IsQueueModifierDown() && !Commander->IsChanneling())
		ReturnSelectionToCommander("depois da ordem");
}

// Follows a held press once per frame. False means the press was ended here, and PlayerTick then
// skips the cursor, camera and outline steps of that frame.
bool AVornPlayerController::TrackSelectionBox()
{
	if (!bSelectPressed) return true;
	if (!IsInputKeyDown(GetBindingKey(FName("Select"))))
	{
		// The release never arrived: finish the click or the box now.
		FinishSelectionPress();
		return false;
	}
	FVector2D Mouse;
	if (!GetMousePosition(Mouse)) return true;
	BoxEnd = Mouse;
	const double Travel = std::hypot(Mouse.X - BoxStart.X, Mouse.Y - BoxStart.Y);
	// Travel is the straight distance from the press, so 3 across and 4 down count as 5. Once
	// dragging, moving back does not undo it. With a command pending no box starts, and the
	// release is handled as a click.
	if (!bBoxDragging && PendingCommand == EVornPendingCommand::None && Travel > BoxDragThreshold) bBoxDragging = true;
	return true;
}
