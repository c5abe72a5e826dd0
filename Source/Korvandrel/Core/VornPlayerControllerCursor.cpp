// What lies under the mouse: one cursor trace gives the unit and ground of clicks, the hovered unit and
// the kind of mouse cursor to show.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Map/VornTrenchRules.h"
#include "Korvandrel/UI/VornHUD.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Hidden actors skipped by one cursor trace before it gives up.
	constexpr int32 MaxSkippedActors = 16;
	const FName CursorTraceTag("VornCursorTrace");

	// Accepts null and actors that are not units, answering false for both. A true answer proves
	// the actor is a unit, which is what lets the callers use static_cast on it.
	bool IsLiveAndSeen(const AActor* Actor)
	{
		const AVornUnitBase* Unit = Cast<AVornUnitBase>(Actor);
		return Unit && Unit->IsAlive() && Unit->IsVisibleToLocalPlayer();
	}

	bool IsBuilding(const AVornUnitBase* Unit)
	{
		return Unit->GetUnitKind() == EVornUnitKind::Structure || Unit->GetUnitKind() == EVornUnitKind::Ancient;
	}
}

// Counts the minimap as part of the HUD. Code that treats the minimap differently has to ask the
// HUD itself, as GetCursorKindUnderMouse does.
bool AVornPlayerController::IsPointOverHud(const FVector2D& ScreenPoint) const
{
	const AVornHUD* HUD = GetVornHUD();
	return HUD && (HUD->IsPointOverHud(ScreenPoint) || HUD->IsPointInMinimap(ScreenPoint));
}

bool AVornPlayerController::IsPointInMinimap(const FVector2D& ScreenPoint) const
{
	const AVornHUD* HUD = GetVornHUD();
	return HUD && HUD->IsPointInMinimap(ScreenPoint);
}

bool AVornPlayerController::IsCinematicPlaying() const
{
	// The camera-cut director plays cuts on the camera pawn; until it runs, nothing plays.
	return false;
}

// Traces from the screen point, passing through hidden actors, and then lets a living unit take
// the place of a building that was hit. False means the trace met nothing at all; OutHit is then
// not written.
bool AVornPlayerController::TraceUnderCursor(const FVector2D& ScreenPoint, FHitResult& OutHit) const
{
	FCollisionQueryParams Params(CursorTraceTag);
	FHitResult Skipped;
	bool bSkippedAny = false;
	bool bFound = false;
	// Each pass adds the hidden actor it met to the ignore list, so the next trace reaches what
	// lies behind it. The list only grows, so no actor is met twice.
	for (int32 Try = 0; Try < MaxSkippedActors && !bFound; ++Try)
	{
		FHitResult Hit;
		if (!GetHitResultAtScreenPosition(ScreenPoint, ECC_Visibility, Params, Hit))
		{
			// When only hidden actors lay on the line, the last of them is still returned, so the
			// caller has a location. The hit may therefore belong to a hidden actor, which is why
			// GetHoverUnit tests for that again.
			if (!bSkippedAny) return false;
			OutHit = Skipped;
			return true;
		}
		const AActor* Actor = Hit.GetActor();
		if (Actor && Actor->IsHidden())
		{
			// Effects and hidden props do not stop the cursor.
			Skipped = Hit;
			bSkippedAny = true;
			Params.AddIgnoredActor(Actor);
			continue;
		}
		OutHit = Hit;
		bFound = true;
	}
	if (!bFound)
	{
		// All the tries went to hidden actors; the last one is given for the same reason as above.
		OutHit = Skipped;
		return true;
	}

	// A unit standing in front of a building wins over it.
	const AVornUnitBase* HitUnit = Cast<AVornUnitBase>(OutHit.GetActor());
	// The search over all units below is paid for only when the cursor is on a building.
	if (!HitUnit || !IsBuilding(HitUnit)) return true;
	FVector Origin, Direction;
	if (!DeprojectScreenPositionToWorld(static_cast<float>(ScreenPoint.X), static_cast<float>(ScreenPoint.Y), Origin, Direction)) return true;
	const FVector End = Origin + Direction * HitResultTraceDistance;
	float BestDistance = 0.f;
	bool bReplaced = false;
	for (TActorIterator<AVornUnitBase> It(GetWorld()); It; ++It)
	{
		const AVornUnitBase* Unit = *It;
		// Hidden units are excluded here too, since this search does not go through the ignore
		// list built above.
		if (IsBuilding(Unit) || !Unit->IsAlive() || Unit->IsHidden() || !Unit->IsVisibleToLocalPlayer()) continue;
		const UCapsuleComponent* Capsule = Unit->GetCapsuleComponent();
		if (!Capsule) continue;
		const FVector Scale = Capsule->GetComponentScale();
		// Radius of a sphere around the whole capsule, used as a cheap test before the exact
		// trace. With radius 40, half height 90 and scale 1 it is 90.
		const double Reach = std::max(Capsule->GetUnscaledCapsuleRadius() * std::min(Scale.X, Scale.Y), Capsule->GetUnscaledCapsuleHalfHeight() * Scale.Z);
		const FVector Centre = Capsule->GetComponentLocation();
		const FVector ToCentre = Centre - Origin;
		// Projects the capsule's centre on the view line. Direction must have length 1 for this to
		// be a distance. A centre behind the camera gives a negative value and can pass the sphere
		// test, but the trace below starts at the camera and runs forward.
		const double Along = ToCentre.X * Direction.X + ToCentre.Y * Direction.Y + ToCentre.Z * Direction.Z;
		const FVector Closest = Origin + Direction * Along;
		if ((Centre - Closest).SizeSquared() > Reach * Reach) continue;
		FHitResult CapsuleHit;
		if (!Capsule->LineTraceComponent(CapsuleHit, Origin, End, FCollisionQueryParams(CursorTraceTag))) continue;
		// Of several units under the cursor the one nearest to the camera stays. The first is
		// taken without comparison, because BestDistance means nothing until bReplaced is set.
		if (bReplaced && CapsuleHit.Distance >= BestDistance) continue;
		OutHit = CapsuleHit;
		BestDistance = CapsuleHit.Distance;
		bReplaced = true;
	}
	return true;
}

bool AVornPlayerController::TraceUnderMouse(FHitResult& OutHit) const
{
	FVector2D Mouse;
	return GetMousePosition(Mouse) && TraceUnderCursor(Mouse, OutHit);
}

// Gives both halves of a click: the unit, if a living and visible one was hit, and the point hit.
// OutGround is filled even when the result is null; only a failed trace sets it to zero, so a zero
// point can mean that nothing was hit.
AVornUnitBase* AVornPlayerController::GetUnitUnderCursor(FVector& OutGround) const
{
	FHitResult Hit;
	if (!TraceUnderMouse(Hit))
	{
		OutGround = FVector::ZeroVector;
		return nullptr;
	}
	OutGround = Hit.Location;
	AActor* Actor = Hit.GetActor();
	return IsLiveAndSeen(Actor) ? static_cast<AVornUnitBase*>(Actor) : nullptr;
}

AVornUnitBase* AVornPlayerController::GetHoverUnit(const FVector2D& ScreenPoint) const
{
	// While the player drags, has the menu open or points at the HUD, nothing is hovered. A select
	// press alone does not stop hovering; it must have become a box drag.
	if (bCameraDragging || bGameMenuOpen || (bSelectPressed && bBoxDragging) || IsCinematicPlaying() || IsPointOverHud(ScreenPoint)) return nullptr;
	FHitResult Hit;
	if (!TraceUnderCursor(ScreenPoint, Hit)) return nullptr;
	AActor* Actor = Hit.GetActor();
	return IsLiveAndSeen(Actor) && !Actor->IsHidden() ? static_cast<AVornUnitBase*>(Actor) : nullptr;
}

// The tests run from strongest to weakest: camera drag, menu, HUD, pending command, then what lies
// under the mouse. The trace is made only in the branches that need it.
EVornCursorKind AVornPlayerController::GetCursorKindUnderMouse(const FVector2D& ScreenPoint) const
{
	if (bCameraDragging) return EVornCursorKind::CameraDrag;
	if (bGameMenuOpen || IsCinematicPlaying()) return EVornCursorKind::Normal;
	const AVornHUD* HUD = GetVornHUD();
	// Asks the HUD directly, because this class's own IsPointOverHud also counts the minimap and
	// would hide the pending-command cursors chosen for it below.
	if (HUD && HUD->IsPointOverHud(ScreenPoint)) return EVornCursorKind::Normal;
	const bool bOverMinimap = IsPointInMinimap(ScreenPoint);
	FHitResult Hit;
	switch (PendingCommand)
	{
	case EVornPendingCommand::AttackMove: return EVornCursorKind::AttackMove;
	// An ability aimed at a point can be given on the minimap; one that needs something else
	// cannot and shows as invalid there.
	case EVornPendingCommand::Ability: return bOverMinimap && !IsPendingPointAbility() ? EVornCursorKind::Invalid : EVornCursorKind::Target;
	case EVornPendingCommand::TurretTarget: return bOverMinimap ? EVornCursorKind::Invalid : EVornCursorKind::Target;
	case EVornPendingCommand::Dig:
	{
		if (bOverMinimap || !TraceUnderCursor(ScreenPoint, Hit)) return EVornCursorKind::Invalid;
		float SpeedFactor = 1.f;
		FVector Ground;
		// The cursor follows the trench rule for the player's team at the traced point. The speed
		// factor and ground it also returns are not needed here.
		return UVornTrenchRules::CanDigAt(this, Hit.Location, GetTeam(), SpeedFactor, Ground) ? EVornCursorKind::Dig : EVornCursorKind::Invalid;
	}
	case EVornPendingCommand::None:
	// These two have no cursor of their own and go on to the normal choice by target.
	case EVornPendingCommand::MoveNoAttack: break;
	}
	if (bOverMinimap || !TraceUnderCursor(ScreenPoint, Hit)) return EVornCursorKind::Normal;
	const AActor* Actor = Hit.GetActor();
	if (Cast<AVornIntelCase>(Actor)) return EVornCursorKind::Interact;
	if (!IsLiveAndSeen(Actor)) return EVornCursorKind::Normal;
	const EVornTeam Mine = GetTeam();
	const EVornTeam Theirs = static_cast<const AVornUnitBase*>(Actor)->Team;
	// The order matters: equal teams are settled first, then neutral units, so the enemy test
	// below sees only two different teams. A player without a team sees neutral units as neutral
	// and other units with the normal cursor.
	if (Mine != EVornTeam::None && Mine == Theirs) return EVornCursorKind::Ally;
	if (Theirs == EVornTeam::Neutral) return EVornCursorKind::Neutral;
	if (Mine != EVornTeam::None && Theirs != EVornTeam::None) return EVornCursorKind::Enemy;
	return EVornCursorKind::Normal;
}

void AVornPlayerController::UpdateMouseCursor()
{
	VornCursors::LoadCustomCursors(GetWorld());
	FVector2D Mouse;
	const EVornCursorKind Kind = GetMousePosition(Mouse) ? GetCursorKindUnderMouse(Mouse) : EVornCursorKind::Normal;
	CurrentMouseCursor = VornCursors::GetMouseCursorShape(Kind);
	// The shape is set on every update, but the log line is written only when the kind changes.
	if (Kind == LastCursorKind) return;
	VORN_LOG(LogVorn, VeryVerbose, "Cursor: %s -> %s (%s)", VornCursors::GetCursorName(LastCursorKind).c_str(), VornCursors::GetCursorName(Kind).c_str(),
		VornCursors::IsCursorLoaded(Kind) ? "imagem" : "cursor do sistema");
	LastCursorKind = Kind;
}
