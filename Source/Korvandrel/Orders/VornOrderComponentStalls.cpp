// The commander stall statistics behind vorn.TravaStats: walking stalls with their causes and contacts,
// and periods ready to fire at a target in range without firing.
#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornStallStats.h"
#include "Korvandrel/Units/VornCharacterMovement.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornConsoleObjects.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

namespace
{
	// Compares owner pointers only, so two units without an owner also count as having the same
	// one.
	bool IsSameOwnerSoldier(const AVornUnitBase* Other, const AVornUnitBase* Commander)
	{
		return Other->UnitKind == EVornUnitKind::SquadSoldier && Other->OwningPlayerState.Get() == Commander->OwningPlayerState.Get();
	}
}

// A missing unit or owner yields false, so its stalls land in the record shared with human
// players.
bool UVornOrderComponent::IsOwnedByBot() const
{
	const AVornUnitBase* Unit = GetUnit();
	const APlayerState* Owner = Unit ? Unit->OwningPlayerState.Get() : nullptr;
	return Owner && Owner->IsABot();
}

// Runs two independent timers per tick: MoveStallSeconds for walking stalls, closed through
// EndMoveStall, and ShotStallSeconds for holding fire, closed at the bottom of this method.
void UVornOrderComponent::UpdateStallStats(float DeltaSeconds)
{
	AVornUnitBase* Unit = GetUnit();
	// Writing the test as !(DeltaSeconds > 0) also rejects NaN, which would otherwise poison the
	// running sums.
	if (CVarVornTravaStats.GetValueOnGameThread() == 0 || !Unit || !Unit->IsCommander() || !(DeltaSeconds > 0.f)) return;
	const float Now = WorldNow();
	VornStallStats::AdvanceClock(Now);
	FVornStallStats& Record = VornStallStats::GetRecord(IsOwnedByBot());
	UVornCharacterMovement* Movement = Cast<UVornCharacterMovement>(Unit->GetCharacterMovement());
	// The floor of 100 keeps the stall threshold at 30 or more even with no movement component or
	// a zero maximum speed.
	const float MaxSpeed = std::max(Movement ? Movement->GetMaxSpeed() : 0.f, 100.f);
	const float Speed = static_cast<float>(Unit->GetVelocity().Size2D());

	bool bShotCheck = false;
	// Standing still is forced here, so the open walking stall is closed. bShotCheck stays false,
	// which closes a shot stall as well.
	if (Unit->IsStunned() || Unit->IsChanneling() || Unit->IsRooted())
	{
		if (MoveStallSeconds > 0.f) EndMoveStall();
	}
	else
	{
		// Failed move requests with orders pending count as expected walking, so a unit that never
		// got moving still shows up as stalled.
		const bool bWalkExpected = !bActionStarted && (IsMoving() || (FailedMoveRequests >= 1 && HasOrders()));
		if (bWalkExpected) Record.MoveOrderSeconds += DeltaSeconds;
		if (!bWalkExpected || Speed >= 0.3f * MaxSpeed)
		{
			if (MoveStallSeconds > 0.f) EndMoveStall();
		}
		else
		{
			// First tick of a stall: the accumulators restart, and contacts, order text and
			// location are captured once. Causes, by contrast, are sampled every tick.
			if (MoveStallSeconds <= 0.f)
			{
				StallCauseSeconds = {};
				StallContacts = {};
				StallMaxRequestedSpeed = 0.f;
				StallOrderText = GetOrderText(CurrentOrder);
				StallStartLocation = Unit->GetActorLocation();
				const float OwnRadius = GetCapsuleRadius(Unit);
				for (const AVornUnitBase* Other : GatherUnits(GetWorld(), StallStartLocation, OwnRadius + 250.f))
				{
					if (Other == Unit || Other->bIsDead || Other->UnitKind == EVornUnitKind::Drone) continue;
					// Edge-to-edge distance: radii 40 and 60 with centres 120 apart give a gap of
					// 20, which counts as contact; 130 apart gives 30 and is skipped.
					const double Gap = FVector::Dist2D(Other->GetActorLocation(), StallStartLocation) - OwnRadius - GetCapsuleRadius(Other);
					if (Gap > 25.0) continue;
					// Test order matters: an enemy structure is filed as 4, not 3. The default 2
					// takes whatever matches no later test.
					int32 Contact = 2;
					if (Other->IsStructure()) Contact = 4;
					else if (Unit->IsEnemyOf(Other)) Contact = 3;
					else if (IsSameOwnerSoldier(Other, Unit)) Contact = 1;
					else if (Other->UnitKind == EVornUnitKind::LaneCreep && Unit->IsAllyOf(Other)) Contact = 0;
					++StallContacts[Contact];
				}
			}
			MoveStallSeconds += DeltaSeconds;
			const float Requested = Movement ? Movement->RequestedSpeed : 0.f;
			StallMaxRequestedSpeed = std::max(StallMaxRequestedSpeed, Requested);
			// With a maximum speed of 400 the limit is 120: a request of 100 gives 5 (little speed
			// requested), 200 gives 6 (speed requested but not reached). A recent bump overrides
			// both.
			int32 Cause = Requested < 0.3f * MaxSpeed ? 5 : 6;
			if (const AActor* Bumped = Movement ? Movement->GetRecentImpactActor(0.25f) : nullptr)
			{
				const AVornUnitBase* BumpedUnit = Cast<AVornUnitBase>(Bumped);
				// These indices differ from the contact indices above: a structure is 3 here but 4
				// there, an enemy 2 rather than 3.
				if (!BumpedUnit) Cause = 4;
				else if (BumpedUnit->IsStructure()) Cause = 3;
				else if (Unit->IsEnemyOf(BumpedUnit)) Cause = 2;
				else if (IsSameOwnerSoldier(BumpedUnit, Unit)) Cause = 1;
				else Cause = 0;
			}
			// The whole tick goes to a single cause, so the causes add up to MoveStallSeconds,
			// apart from rounding.
			StallCauseSeconds[Cause] += DeltaSeconds;
		}
		bShotCheck = !bActionStarted;
	}

	if (bShotCheck)
	{
		const AVornUnitBase* Target = GetCurrentTarget();
		const bool bReady = !Unit->IsDisarmed() && Target && Target->IsAlive() && Unit->CanAttackUnit(Target) && Unit->CanSee(Target) &&
			Unit->IsInAttackRange(Target) && !Unit->IsAttacking();
		if (bReady)
		{
			Record.ShotReadySeconds += DeltaSeconds;
			ShotStallSeconds += DeltaSeconds;
			// Turning wins over walking when both apply, so the three parts never overlap and sum
			// to ShotStallSeconds.
			if (!Unit->IsFacingPoint(Target->GetActorLocation(), UVornGameSettings::Get()->AttackFacingAngle)) ShotStallTurning += DeltaSeconds;
			else if (IsMoving()) ShotStallWalking += DeltaSeconds;
			else ShotStallOther += DeltaSeconds;
			// Returning keeps the shot stall open; any tick that is not ready falls through and
			// closes it.
			return;
		}
	}
	// A stall of 0.15 s is dropped from these totals, though its time is already in
	// ShotReadySeconds.
	if (ShotStallSeconds > 0.f && ShotStallSeconds >= 0.2f)
	{
		++Record.ShotStallCount;
		Record.ShotStallTotal += ShotStallSeconds;
		Record.ShotStallMax = std::max(Record.ShotStallMax, ShotStallSeconds);
		Record.ShotTurningSeconds += ShotStallTurning;
		Record.ShotWalkingSeconds += ShotStallWalking;
		Record.ShotOtherSeconds += ShotStallOther;
		VORN_LOG(LogVorn, Log, "Travada: %s %.2f s sem atirar com o alvo no alcance (virando %.2f, andando %.2f, outro %.2f), ordem %s",
			Unit->GetName().c_str(), ShotStallSeconds, ShotStallTurning, ShotStallWalking, ShotStallOther, GetOrderText(CurrentOrder).c_str());
	}
	ShotStallSeconds = ShotStallTurning = ShotStallWalking = ShotStallOther = 0.f;
}

void UVornOrderComponent::EndMoveStall()
{
	const float Seconds = MoveStallSeconds;
	// Cleared before the early return so that discarded stalls reset too; zero is what tells
	// UpdateStallStats to start a new one.
	MoveStallSeconds = 0.f;
	const AVornUnitBase* Unit = GetUnit();
	if (!Unit || Seconds < 0.3f) return;
	FVornStallStats& Record = VornStallStats::GetRecord(IsOwnedByBot());
	Record.StallSeconds += Seconds;
	++Record.StallCount;
	// A stall of 1.2 s raises both StallCount and LongStallCount.
	if (Seconds >= 1.f) ++Record.LongStallCount;
	Record.StallMax = std::max(Record.StallMax, Seconds);
	Record.StallDurations.push_back(Seconds);
	FString Causes;
	for (int32 Cause = 0; Cause < StallCauseCount; ++Cause)
	{
		Record.CauseSeconds[Cause] += StallCauseSeconds[Cause];
		// The threshold trims only the log text: a cause with 0.03 s is still added to the record.
		if (StallCauseSeconds[Cause] >= 0.05f)
			Causes += Printf("%s%s %.2f", Causes.empty() ? "" : ", ", VornStallStats::GetCauseLabel(Cause), StallCauseSeconds[Cause]);
	}
	FString Contacts;
	for (int32 Contact = 0; Contact < StallContactCount; ++Contact)
		if (StallContacts[Contact] > 0)
			Contacts += Printf("%s%s %d", Contacts.empty() ? "" : ", ", VornStallStats::GetContactLabel(Contact), StallContacts[Contact]);
	// Location and order text date from the start of the stall, while the status text is read now,
	// at its end.
	VORN_LOG(LogVorn, Log, "Travada: %s %.2f s parado com ordem de andar em %s (%s) | encostados: %s | pedido max %.0f, ordem %s, %s",
		Unit->GetName().c_str(), Seconds, StallStartLocation.ToString().c_str(), Causes.empty() ? "-" : Causes.c_str(),
		Contacts.empty() ? "ninguem" : Contacts.c_str(), StallMaxRequestedSpeed, StallOrderText.c_str(), GetStatusText().c_str());
}
