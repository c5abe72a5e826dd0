// The selection: the units the player's orders go to.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/StringFormat.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

namespace
{
	bool Contains(const TArray<AVornUnitBase*>& Units, const AVornUnitBase* Unit)
	{
		return std::find(Units.begin(), Units.end(), Unit) != Units.end();
	}

	// Kamikaze drones fly their own run once launched.
	bool IsKamikaze(const AVornUnitBase* Unit)
	{
		return Unit->IsA<AVornKamikazeDrone>();
	}

	// An own live unit other than the commander that takes orders (or would, but for a jammer).
	bool IsOrderMember(const AVornUnitBase* Unit, const AVornPlayerState* Player, const AVornUnitBase* Commander)
	{
		return Unit != Commander && Unit->IsControlledBy(Player) && Unit->IsAlive() && !IsKamikaze(Unit) &&
			(Unit->AcceptsOrders() || Unit->IsOrderJammed());
	}
}

TArray<AVornUnitBase*> AVornPlayerController::GetSelectedUnits() const
{
	TArray<AVornUnitBase*> Units;
	Units.reserve(SelectedUnits.size());
	for (const TObjectPtr<AVornUnitBase>& Unit : SelectedUnits)
		if (Unit) Units.push_back(Unit.Get());
	return Units;
}

TArray<AVornUnitBase*> AVornPlayerController::GetControllableSelection() const
{
	TArray<AVornUnitBase*> Units;
	const AVornPlayerState* Player = GetVornPlayerState();
	if (!Player) return Units;
	for (AVornUnitBase* Unit : GetSelectedUnits())
		if (IsValid(Unit) && Unit->IsControlledBy(Player) && Unit->AcceptsOrders() && !IsKamikaze(Unit)) Units.push_back(Unit);
	return Units;
}

void AVornPlayerController::SetSelection(const TArray<AVornUnitBase*>& Units)
{
	const AVornPlayerState* Player = GetVornPlayerState();
	AVornUnitBase* Commander = GetCommander();
	TArray<AVornUnitBase*> Kept;
	for (AVornUnitBase* Unit : Units)
		if (IsValid(Unit) && !Unit->IsActorBeingDestroyed() && Unit->CanBeSelectedBy(this) && !Contains(Kept, Unit)) Kept.push_back(Unit);

	// The commander is never selected together with units that take orders.
	if (Commander && Contains(Kept, Commander) &&
		std::any_of(Kept.begin(), Kept.end(), [&](const AVornUnitBase* Unit) { return IsOrderMember(Unit, Player, Commander); }))
		Kept.erase(std::find(Kept.begin(), Kept.end(), Commander));

	const TArray<AVornUnitBase*> Old = GetSelectedUnits();
	for (AVornUnitBase* Unit : Old)
		if (!Contains(Kept, Unit) && IsValid(Unit)) Unit->SetSelected(false, false);
	const bool bChanged =
		Kept.size() != Old.size() || std::any_of(Kept.begin(), Kept.end(), [&](const AVornUnitBase* Unit) { return !Contains(Old, Unit); });

	SelectedUnits.assign(Kept.begin(), Kept.end());
	for (AVornUnitBase* Unit : Kept) Unit->SetSelected(true, IsOrderMember(Unit, Player, Commander));
	ReselectCommanderTime = -1.f;

	if (!bChanged) return;
	TArray<FString> Names;
	for (const AVornUnitBase* Unit : Kept) Names.push_back(Unit->GetName());
	VORN_LOG(LogVorn, Verbose, "Selecao: %s", Names.empty() ? "nada" : StringUtil::Join(Names, ", ").c_str());
}

void AVornPlayerController::SelectUnits(const TArray<AVornUnitBase*>& Units, bool bAdditive)
{
	TArray<AVornUnitBase*> List = bAdditive ? GetSelectedUnits() : TArray<AVornUnitBase*>();
	for (AVornUnitBase* Unit : Units)
		if (!Contains(List, Unit)) List.push_back(Unit);
	SetSelection(List);
}

void AVornPlayerController::SelectCommander()
{
	if (AVornUnitBase* Commander = GetCommander()) SetSelection({Commander});
}

void AVornPlayerController::ClearSelection()
{
	SetSelection({});
}

void AVornPlayerController::PruneSelection()
{
	const AVornPlayerState* Player = GetVornPlayerState();
	for (int32 Index = static_cast<int32>(SelectedUnits.size()) - 1; Index >= 0; --Index)
	{
		AVornUnitBase* Unit = SelectedUnits[Index].Get();
		if (!IsValid(Unit))
		{
			SelectedUnits.erase(SelectedUnits.begin() + Index);
			continue;
		}
		if (!Player || Unit->GetOwningPlayerState() == Player) continue;
		if (Unit->IsAlive() && Unit->IsVisibleToLocalPlayer()) continue;
		Unit->SetSelected(false, false);
		SelectedUnits.erase(SelectedUnits.begin() + Index);
	}
}

void AVornPlayerController::PlayerTick(float DeltaSeconds)
{
	Super::PlayerTick(DeltaSeconds);
	// A server's copy of a remote player's controller has no selection to keep.
	if (!IsLocalController()) return;
	PruneSelection();
	SelectionStep();
	// The chat closes as with Esc once it is no longer allowed.
	if (bChatOpen && !IsChatEnabled(this)) CloseChatInput(false);
	// A press whose release was lost ends here, and this frame does nothing more.
	if (!TrackSelectionBox()) return;
	UpdateMouseCursor();
}
