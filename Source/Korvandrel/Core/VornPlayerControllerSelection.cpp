// The selection: the units the player's orders go to.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/StringFormat.h"
#include "Korvandrel/Core/VornCinematics.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

namespace
{
	// Membership by binary search over a sorted copy: a box over hundreds of units stays cheap.
	class FUnitLookup
	{
	public:
		explicit FUnitLookup(const TArray<AVornUnitBase*>& Units) : Sorted(Units.begin(), Units.end()) { std::sort(Sorted.begin(), Sorted.end()); }
		bool Contains(const AVornUnitBase* Unit) const { return std::binary_search(Sorted.begin(), Sorted.end(), Unit); }
		size_t Num() const { return Sorted.size(); }

	private:
		TArray<const AVornUnitBase*> Sorted;
	};

	// The first entry of every unit, in order.
	TArray<AVornUnitBase*> WithoutRepeats(const TArray<AVornUnitBase*>& Units)
	{
		TArray<std::pair<AVornUnitBase*, size_t>> Order;
		Order.reserve(Units.size());
		for (size_t Index = 0; Index < Units.size(); ++Index) Order.emplace_back(Units[Index], Index);
		std::sort(Order.begin(), Order.end());
		TArray<bool> bKeep(Units.size(), false);
		for (size_t Index = 0; Index < Order.size(); ++Index)
			if (Index == 0 || Order[Index].first != Order[Index - 1].first) bKeep[Order[Index].second] = true;
		TArray<AVornUnitBase*> Kept;
		Kept.reserve(Units.size());
		for (size_t Index = 0; Index < Units.size(); ++Index)
			if (bKeep[Index]) Kept.push_back(Units[Index]);
		return Kept;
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
	TArray<AVornUnitBase*> Kept = WithoutRepeats(Units);
	std::erase_if(Kept, [this](const AVornUnitBase* Unit) { return !IsValid(Unit) || Unit->IsActorBeingDestroyed() || !Unit->CanBeSelectedBy(this); });

	// The commander is never selected together with units that take orders.
	const auto CommanderEntry = std::find(Kept.begin(), Kept.end(), Commander);
	if (Commander && CommanderEntry != Kept.end() &&
		std::any_of(Kept.begin(), Kept.end(), [&](const AVornUnitBase* Unit) { return IsOrderMember(Unit, Player, Commander); }))
		Kept.erase(CommanderEntry);

	const TArray<AVornUnitBase*> Old = GetSelectedUnits();
	const FUnitLookup KeptLookup(Kept);
	const FUnitLookup OldLookup(Old);
	for (AVornUnitBase* Unit : Old)
		if (!KeptLookup.Contains(Unit) && IsValid(Unit)) Unit->SetSelected(false, false);
	const bool bChanged =
		Kept.size() != OldLookup.Num() || std::any_of(Kept.begin(), Kept.end(), [&](const AVornUnitBase* Unit) { return !OldLookup.Contains(Unit); });

	SelectedUnits.assign(Kept.begin(), Kept.end());
	for (AVornUnitBase* Unit : Kept) Unit->SetSelected(true, IsOrderMember(Unit, Player, Commander));
	ReselectCommanderTime = -1.f;

	if (!bChanged || !LogVorn.IsActive(ELogVerbosity::Verbose)) return;
	TArray<FString> Names;
	for (const AVornUnitBase* Unit : Kept) Names.push_back(Unit->GetName());
	VORN_LOG(LogVorn, Verbose, "Selecao: %s", Names.empty() ? "nada" : StringUtil::Join(Names, ", ").c_str());
}

void AVornPlayerController::SelectUnits(const TArray<AVornUnitBase*>& Units, bool bAdditive)
{
	TArray<AVornUnitBase*> List = bAdditive ? GetSelectedUnits() : TArray<AVornUnitBase*>();
	List.insert(List.end(), Units.begin(), Units.end());
	// SetSelection keeps the first entry of each unit.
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
	ChatInputStep();
	RunDebugScript(DeltaSeconds);
	// The director has nothing to direct before the camera pawn exists (its tick would stop at once).
	if (Cinematics || GetCameraPawn()) GetOrCreateCinematics()->Tick(DeltaSeconds);
	// A press whose release was lost ends here, and this frame does nothing more.
	if (!TrackSelectionBox()) return;
	UpdateMouseCursor();
	CameraStep();
	UpdateHoverOutline();
}
