// Aiming an ability: where the cursor points on the ground, which ally an ally-cast would land on, and
// the cast itself, always sent to the commander alone.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"

namespace
{
	// An ally-cast click takes the nearest ally within this horizontal radius.
	constexpr double AllySearchRadiusSquared = 260.0 * 260.0;
	// The simulated cursor sits this far above the ground it traces.
	constexpr double SimulatedCursorLift = 60.0;
}

bool AVornPlayerController::IsSimulatedCursorActive() const
{
	// The simulation ends by itself: once world time reaches the end time, this turns false
	// without any reset call.
	return GetWorldSeconds() < SimulatedCursorEndTime;
}

bool AVornPlayerController::GetCursorGroundPoint(FVector& OutPoint) const
{
	if (IsSimulatedCursorActive())
	{
		const AVornUnitBase* Commander = GetCommander();
		const float Hint = Commander ? static_cast<float>(Commander->GetActorLocation().Z) : 0.f;
		// Of the simulated point only X and Y survive; its height is replaced by the traced ground
		// plus the lift, so ground at 100 gives 160.
		OutPoint = FVector(SimulatedCursorPoint.X, SimulatedCursorPoint.Y,
			AVornGroundIndicators::TraceGroundZ(this, SimulatedCursorPoint, Hint) + SimulatedCursorLift);
		return true;
	}
	FVector2D Mouse;
	// On failure OutPoint keeps whatever the caller had in it, so it may be read only after a true
	// result.
	if (!GetMousePosition(Mouse) || IsPointOverHud(Mouse)) return false;
	FVector Ground;
	const AVornUnitBase* Unit = GetUnitUnderCursor(Ground);
	// A ground point of exactly zero counts as no hit, and this is tested first, so even a
	// returned unit cannot rescue it.
	if (Ground.IsZero()) return false;
	OutPoint = Unit ? Unit->GetActorLocation() : Ground;
	return true;
}

// Tries candidates in a fixed order: the clicked unit, the nearest visible ally near Point, then
// the commander itself. Null means that the ability accepts none of them, or that there is no
// commander or ability.
AVornUnitBase* AVornPlayerController::FindAbilityTargetNear(const UVornGameplayAbility* Ability, AVornUnitBase* ClickedUnit, const FVector& Point) const
{
	AVornUnitBase* Commander = GetCommander();
	if (!Commander || !Ability) return nullptr;
	if (ClickedUnit && Ability->CanTargetAlly(Commander, ClickedUnit)) return ClickedUnit;
	AVornUnitBase* Best = nullptr;
	// Starting from the squared radius lets one comparison test both range and nearness. An offset
	// of (100, 200) gives 50000 and passes 67600; (240, 100) gives exactly 67600 and is refused.
	double BestDistance = AllySearchRadiusSquared;
	for (TActorIterator<AVornUnitBase> It(GetWorld()); It; ++It)
	{
		AVornUnitBase* Unit = *It;
		// Lane creeps are taken only when clicked.
		if (Unit->GetUnitKind() == EVornUnitKind::LaneCreep || !Unit->IsVisibleToLocalPlayer() || !Ability->CanTargetAlly(Commander, Unit)) continue;
		const double X = Unit->GetActorLocation().X - Point.X, Y = Unit->GetActorLocation().Y - Point.Y;
		if (X * X + Y * Y < BestDistance)
		{
			Best = Unit;
			BestDistance = X * X + Y * Y;
		}
	}
	if (Best) return Best;
	// This fallback has no distance test, so a self-castable ability lands on the commander
	// however far away the click was.
	return Ability->CanTargetAlly(Commander, Commander) ? Commander : nullptr;
}

AVornUnitBase* AVornPlayerController::GetAbilityTargetUnderCursor(int32 Slot) const
{
	const UVornGameplayAbility* Ability = GetCommanderAbility(Slot);
	FVector Point;
	if (!Ability || !Ability->TargetsAllies() || !GetCursorGroundPoint(Point)) return nullptr;
	FVector Ground;
	// While the cursor is simulated the real mouse is ignored; otherwise a unit under it would win
	// over the simulated point.
	AVornUnitBase* Unit = IsSimulatedCursorActive() ? nullptr : GetUnitUnderCursor(Ground);
	return FindAbilityTargetNear(Ability, Unit, Point);
}

void AVornPlayerController::HandleAbilityTargetClick(int32 Slot, AVornUnitBase* Unit, const FVector& Point, bool bQueue)
{
	const UVornGameplayAbility* Ability = GetCommanderAbility(Slot);
	if (Ability && Ability->TargetsAllies())
	{
		// A click on a unit that cannot receive the cast still centres the search on that unit.
		AVornUnitBase* Target = FindAbilityTargetNear(Ability, Unit, Unit ? Unit->GetActorLocation() : Point);
		if (!Target)
		{
			// Nobody to receive it: the aiming stays open and says why.
			ShowCenterMessage("Clique perto de um aliado: o anel no chao mostra quem pode receber", FLinearColor(1.f, 0.7f, 0.3f, 1.f), 1.8f, Slot);
			SetPendingCommand(EVornPendingCommand::Ability, Slot);
			bDigDragActive = false;
			return;
		}
		if (Target != Unit)
			VORN_LOG(LogVorn, Verbose, "Mira de aliado: habilidade %d em %s (clique em %s)", Slot, Target->GetName().c_str(),
				Unit ? Unit->GetName().c_str() : Point.ToString().c_str());
		Unit = Target;
	}
	// Read after Unit may have been replaced, so the cast and the marker go to the chosen ally and
	// not to the raw click.
	const FVector Location = Unit ? Unit->GetActorLocation() : Point;
	AVornUnitBase* Commander = GetCommander();
	if (!GetVornPlayerState() || !Commander) return;
	SendCommanderCast(Slot, Unit, Location, bQueue);
	SetClickMarker(Location, Unit && Commander->IsEnemyOf(Unit));
}

bool AVornPlayerController::IsPendingPointAbility() const
{
	const UVornGameplayAbility* Ability = GetCommanderAbility(PendingAbilityIndex);
	return PendingCommand == EVornPendingCommand::Ability && Ability && Ability->Targeting == EVornTargeting::Point;
}
