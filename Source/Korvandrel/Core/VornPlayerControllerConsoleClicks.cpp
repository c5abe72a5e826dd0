// The console commands that stand for the player's clicks and keys: right and attack clicks at a world
// point, a trench line, turret focus, ability keys pressed and released, selling, the squad's mode, the
// range rings, the quick-cast option and the selection forms. Each one ends in the same handler as the
// mouse or key it repeats, so it meets the same rules and the same server checks.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <limits>

namespace
{
	// A right click picks the unit within this of the point; an attack click wants it closer.
	constexpr float RightClickUnitRadius = 150.f;
	// Both radii go to the same nearest-unit search. A unit 100 away from the typed point is
	// picked by a right click but missed by an attack click, which then goes to the handler with
	// no unit and only the ground point.
	constexpr float AttackClickUnitRadius = 60.f;
	// Used by the "ponto" form of VornSelect.
	constexpr float PointSelectRadius = 150.f;

	// Null entries are skipped, so a list that holds nothing but nulls gives the Empty text just
	// as an empty list does.
	FString JoinNames(const TArray<AVornUnitBase*>& Units, const char* Empty)
	{
		TArray<FString> Names;
		for (const AVornUnitBase* Unit : Units)
			if (Unit) Names.push_back(Unit->GetName());
		return Names.empty() ? FString(Empty) : StringUtil::Join(Names, ", ");
	}

	FString NameOr(const AVornUnitBase* Unit, const char* Otherwise)
	{
		return Unit ? Unit->GetName() : FString(Otherwise);
	}

	// The ground under a typed point: traced from the commander's height, from 0 without him.
	FVector GroundPointAt(const AVornPlayerController& Controller, float X, float Y)
	{
		// The commander's height gives the trace a starting level near where he stands, so the
		// typed X and Y need no Z of their own.
		const AVornUnitBase* Commander = Controller.GetCommander();
		const float Hint = Commander ? static_cast<float>(Commander->GetActorLocation().Z) : 0.f;
		return FVector(X, Y, AVornGroundIndicators::TraceGroundZ(&Controller, FVector(X, Y, Hint), Hint));
	}
}

// Gives the unit nearest to From that meets the caller's condition, or null when none does.
// Distance is measured in the ground plane, so a unit on a hill is not put further away by its
// height.
AVornUnitBase* AVornPlayerController::FindNearestUnitWhere(const UWorld* World, const FVector& From, double MaxDistance,
	const std::function<bool(const AVornUnitBase*)>& Passes)
{
	AVornUnitBase* Best = nullptr;
	// Squares are compared to avoid a square root per unit. An infinite MaxDistance stays infinite
	// when squared, which is how VornTurretFocus searches without a limit.
	double BestDistance = MaxDistance * MaxDistance;
	for (TActorIterator<AVornUnitBase> It(World); It; ++It)
	{
		AVornUnitBase* Unit = *It;
		// The condition runs before the distance test, so a closer unit that fails it never hides
		// a farther one that passes.
		if (!Passes(Unit)) continue;
		const double Distance = FVector::DistSquared2D(Unit->GetActorLocation(), From);
		// The limit shrinks with each unit accepted. With MaxDistance 150 it starts at 22500; a
		// unit at 90 lowers it to 8100, and one at 120 (14400) is then refused. Equality is
		// refused too: a unit exactly at the limit is out, and of two equally near the first one
		// iterated stays.
		if (Distance >= BestDistance) continue;
		Best = Unit;
		BestDistance = Distance;
	}
	return Best;
}

// ---- Clicks and orders ---------------------------------------------------------------------------------------

void AVornPlayerController::VornRightClick(float X, float Y, int32 bShift, int32 bAlt)
{
	// The unit search and the order share this one point, so the height found by the trace also
	// reaches the handler.
	const FVector Point = GroundPointAt(*this, X, Y);
	AVornUnitBase* Unit = FindNearestUnitAt(GetWorld(), Point, RightClickUnitRadius);
	// With Alt the log names the squad instead of the units that would take a plain order.
	VORN_LOG(LogVorn, Log, "VornRightClick (%.0f, %.0f)%s%s em %s: %s", X, Y, bShift ? " Shift" : "", bAlt ? " Alt" : "", NameOr(Unit, "chao").c_str(),
		bAlt ? "esquadrao" : JoinNames(GetOrderUnits(), "").c_str());
	// The modifiers arrive as numbers and any non-zero value counts as held. A null Unit is passed
	// on as it is and makes this a click on the ground.
	HandleCommandClick(Unit, Point, nullptr, bShift != 0, bAlt != 0);
}

// Here the modifier is typed as a word, unlike the numbers of VornRightClick: "shift" in any
// letter case sets it, and any other text, "1" included, leaves it off.
void AVornPlayerController::VornAttackClick(float X, float Y, const FString& Shift)
{
	const FVector Point = GroundPointAt(*this, X, Y);
	AVornUnitBase* Unit = FindNearestUnitAt(GetWorld(), Point, AttackClickUnitRadius);
	// With nobody to take the order the command ends before the log line, so no line in the log
	// means an empty order list.
	if (GetOrderUnits().empty()) return;
	VORN_LOG(LogVorn, Log, "VornAttackClick (%.0f, %.0f) em %s", X, Y, NameOr(Unit, "chao").c_str());
	HandleAttackMoveClick(Unit, Point, StringUtil::EqualsIgnoreCase(Shift, "shift"));
}

void AVornPlayerController::VornDig(float X1, float Y1, float X2, float Y2)
{
	if (!CheckTutorialFeature(EVornTutorialFeature::Dig)) return;
	FVornOrder Order;
	Order.Type = EVornOrderType::Dig;
	// Both ends carry only X and Y; Z is left at 0 and no ground trace is made here, unlike in the
	// click commands.
	Order.TargetLocation = FVector(X1, Y1, 0.0);
	Order.TargetLocationEnd = FVector(X2, Y2, 0.0);
	VORN_LOG(LogVorn, Log, "VornDig: (%.0f, %.0f) -> (%.0f, %.0f), selecao de %d unidade(s)", X1, Y1, X2, Y2, static_cast<int32>(GetOrderUnits().size()));
	IssueOrderToSelection(Order, false);
}

// Picks the enemy nearest to the typed point at any distance, so the point only needs to be
// roughly right. Without a commander there is nobody to judge who is an enemy, and the target
// stays null.
void AVornPlayerController::VornTurretFocus(float X, float Y)
{
	const AVornUnitBase* Commander = GetCommander();
	AVornUnitBase* Target = Commander ? FindNearestUnitWhere(GetWorld(), FVector(X, Y, 0.0), std::numeric_limits<double>::infinity(),
											[Commander](const AVornUnitBase* Unit) {
												// The visibility test keeps the command from finding
												// an enemy the player cannot see on screen.
												// Structures and ancients are left out, so a
												// building beside the point does not take the place
												// of a unit farther away.
												return Unit->IsAlive() && Unit->IsVisibleToLocalPlayer() && Commander->IsEnemyOf(Unit) &&
													Unit->GetUnitKind() != EVornUnitKind::Structure && Unit->GetUnitKind() != EVornUnitKind::Ancient;
											})
									  : nullptr;
	VORN_LOG(LogVorn, Log, "VornTurretFocus: %s (%d torreta(s))", NameOr(Target, "nenhum inimigo").c_str(), static_cast<int32>(GetOwnTurrets().size()));
	// The typed focus answers the aim a turret key may have left pending.
	if (PendingCommand == EVornPendingCommand::TurretTarget) SetPendingCommand(EVornPendingCommand::None, -1);
	HandleTurretFocusClick(Target);
}

// ---- Ability and item keys --------------------------------------------------------------------------------------

void AVornPlayerController::VornPress(int32 AbilityIndex)
{
	VORN_LOG(LogVorn, Log, "VornPress: slot %d", AbilityIndex);
	// One number range covers both kinds of key. Slots below FirstItemAbilitySlot are abilities;
	// from there on the index is counted again from 0, so FirstItemAbilitySlot + 2 becomes item
	// key 2.
	if (AbilityIndex < AVornUnitBase::FirstItemAbilitySlot)
		OnAbilityKeyPressed(AbilityIndex);
	else
		OnItemKey(AbilityIndex - AVornUnitBase::FirstItemAbilitySlot);
}

void AVornPlayerController::VornRelease(int32 AbilityIndex)
{
	VORN_LOG(LogVorn, Log, "VornRelease: slot %d", AbilityIndex);
	OnAbilityKeyReleased(AbilityIndex);
}

// ---- Match actions and switches ---------------------------------------------------------------------------------

void AVornPlayerController::VornSell(int32 SlotIndex)
{
	// Selling needs both tutorial features. The second is not asked about once the first has
	// refused. The slot number goes to the server as typed.
	if (CheckTutorialFeature(EVornTutorialFeature::Items) && CheckTutorialFeature(EVornTutorialFeature::Shop)) ServerSellItem(SlotIndex);
}

void AVornPlayerController::VornSquadMode(const FString& Mode)
{
	const FString Word = StringUtil::ToLower(Mode);
	// Unknown words must stop here: the choice below tests only for "escolta" and would take
	// anything else as defensive.
	if (Word != "escolta" && Word != "defensivo")
	{
		VORN_LOG(LogVorn, Warning, "VornSquadMode: use escolta (Ctrl+F2) ou defensivo (Ctrl+D)");
		return;
	}
	ServerSetSquadMode(static_cast<uint8>(Word == "escolta" ? EVornSquadMode::Escort : EVornSquadMode::Defensive));
	// A selection that holds units other than the commander goes back to him after the mode is
	// sent; a selection of the commander alone is left as it is.
	if (CountSelectedUnitsWithoutCommander() > 0) ReturnSelectionToCommander("modo do esquadrao");
	VORN_LOG(LogVorn, Log, "VornSquadMode: %s", Mode.c_str());
}

void AVornPlayerController::VornShowRange(int32 bOn)
{
	bAlwaysShowRange = bOn != 0;
	VORN_LOG(LogVorn, Log, "Alcance: aneis %s", bAlwaysShowRange ? "sempre" : "so com o X");
}

void AVornPlayerController::VornQuickCast(int32 Mode)
{
	// The option clamps to its modes, saves and logs the mode kept.
	VornInterfaceOptions::SetQuickCast(Mode);
}

// ---- Selection ----------------------------------------------------------------------------------------------------

void AVornPlayerController::VornSelect(const FString& What, size_t ArgCount, float X1, float Y1, float X2, float Y2)
{
	// ArgCount includes the keyword itself, so "ponto X Y" counts 3 and "caixa X1 Y1 X2 Y2" counts
	// 5.
	const FString Word = StringUtil::ToLower(What);
	// Each keyword takes its own number of coordinates: anything else is a usage error.
	const size_t Wanted = Word == "ponto" ? 3 : (Word == "caixa" ? 5 : 1);
	// An unknown word gets the default count of 1 and would pass the count test when typed alone,
	// so the word has to be checked separately.
	const bool bKnown = Word == "comandante" || Word == "esquadrao" || Word == "drone" || Word == "soldado" || Word == "ponto" || Word == "caixa";
	if (!bKnown || ArgCount != Wanted)
	{
		VORN_LOG(LogVorn, Warning, "VornSelect: use comandante | esquadrao | drone | soldado | ponto X Y | caixa X1 Y1 X2 Y2");
		return;
	}
	const AVornPlayerState* Player = GetVornPlayerState();
	// Adding to the selection depends on the modifier key being down while the command runs; there
	// is no typed form of it. The soldier, point and box forms use it, the other three ignore it.
	const bool bAdd = IsQueueModifierDown();
	if (Word == "comandante")
		SelectCommander();
	else if (Word == "esquadrao")
		SelectSquad();
	else if (Word == "drone")
		SelectDrone();
	else if (Word == "soldado")
	{
		const TArray<AVornUnitBase*> Squad = Player ? Player->GetSquad() : TArray<AVornUnitBase*>();
		// Takes the first living soldier in squad order, not the nearest. If the squad is empty,
		// all dead or there is no player state, the selection stays unchanged.
		const auto Soldier = std::find_if(Squad.begin(), Squad.end(), [](const AVornUnitBase* Unit) { return IsValid(Unit) && Unit->IsAlive(); });
		if (Soldier != Squad.end()) SelectClickedUnit(*Soldier, bAdd, false);
	}
	else if (Word == "ponto")
		SelectClickedUnit(FindNearestUnitAt(GetWorld(), FVector(X1, Y1, 0.0), PointSelectRadius), bAdd, false);
	else
	{
		// The corners may be typed in any order: "caixa 500 0 100 300" gives X from 100 to 500 and
		// Y from 0 to 300.
		const double MinX = FMath::Min(X1, X2), MaxX = FMath::Max(X1, X2), MinY = FMath::Min(Y1, Y2), MaxY = FMath::Max(Y1, Y2);
		TArray<AVornUnitBase*> Inside;
		for (TActorIterator<AVornUnitBase> It(GetWorld()); It; ++It)
		{
			AVornUnitBase* Unit = *It;
			const FVector Location = Unit->GetActorLocation();
			// Only living units controlled by this player count; without a player state the box
			// stays empty.
			if (!Player || !Unit->IsControlledBy(Player) || !Unit->IsAlive()) continue;
			// The edges are excluded, so a unit exactly on the border is left out and a box with
			// two equal corners holds nobody.
			if (Location.X > MinX && Location.X < MaxX && Location.Y > MinY && Location.Y < MaxY) Inside.push_back(Unit);
		}
		// An empty box is passed on too, so SelectBoxUnits decides what it does to the current
		// selection.
		SelectBoxUnits(Inside, bAdd);
	}
	VORN_LOG(LogVorn, Log, "VornSelect %s: selecao = %s (temporaria: %d)", What.c_str(), JoinNames(GetSelectedUnits(), "nada").c_str(),
		CountSelectedUnitsWithoutCommander());
}
