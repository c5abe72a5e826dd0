// AVornPlayerController: the unit the hover outline goes around.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Collision/HitResult.h"
#include "Engine/World/World.h"
#include "Korvandrel/FX/VornOutlineSubsystem.h"
#include "Korvandrel/Units/VornUnitBase.h"

// Chooses one unit per call and hands it to the outline subsystem, or null when nothing qualifies,
// so the previous target does not linger. A forced unit wins while it lives and its time runs;
// otherwise the unit under the mouse is taken, with the attack-move snap target as a fallback.
void AVornPlayerController::UpdateHoverOutline()
{
	UVornOutlineSubsystem* Outlines = UVornOutlineSubsystem::Get(this);
	if (!Outlines) return;
	AVornUnitBase* Target = nullptr;
	if (UVornOutlineSubsystem::IsHoverOutlineOn())
	{
		AVornUnitBase* Forced = ForcedOutlineUnit.Get();
		if (Forced && GetWorld()->GetTimeSeconds() < ForcedOutlineEndTime && Forced->IsAlive())
		{
			Target = Forced;
		}
		else
		{
			// Dropped for good here, so later calls go straight to the mouse.
			ForcedOutlineUnit = nullptr;
			FVector2D Mouse;
			if (GetMousePosition(Mouse))
			{
				Target = GetHoverUnit(Mouse);
				// Attack-move outlines the unit its click would snap to.
				FHitResult Hit;
				if (!Target && PendingCommand == EVornPendingCommand::AttackMove && !bCameraDragging && !IsGameMenuOpen() && !IsCinematicPlaying()
					&& !IsPointOverHud(Mouse) && !IsPointInMinimap(Mouse) && TraceUnderCursor(Mouse, Hit))
				{
					FString Reason;
					Target = FindAttackMoveTarget(Hit.ImpactPoint, Reason);
				}
			}
		}
	}
	Outlines->SetHoverTarget(Target);
}
