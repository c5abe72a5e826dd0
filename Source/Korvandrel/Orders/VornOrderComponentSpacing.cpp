// Spacing of troops fighting one target: each walks up to its own slot on a ring around the target,
// steps back from an enemy that stands too close, and steps sideways away from an ally at its elbow.
#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Core/Log.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCharacterMovement.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
	bool IsTroopKind(EVornUnitKind Kind)
	{
		return Kind == EVornUnitKind::LaneCreep || Kind == EVornUnitKind::SquadSoldier;
	}

	bool IsFighterKind(EVornUnitKind Kind)
	{
		return Kind == EVornUnitKind::Commander || IsTroopKind(Kind);
	}

	FVector Flat(const FVector& V)
	{
		return FVector(V.X, V.Y, 0.0);
	}

	FVector RotateFlat(const FVector& Direction, double Radians)
	{
		const double C = std::cos(Radians);
		const double S = std::sin(Radians);
		return FVector(Direction.X * C - Direction.Y * S, Direction.X * S + Direction.Y * C, 0.0);
	}

	// Smallest 2D distance from Point to any of Places; infinite without places.
	double Clearance(const FVector& Point, const TArray<FVector>& Places)
	{
		double Best = std::numeric_limits<double>::infinity();
		for (const FVector& Place : Places) Best = std::min(Best, FVector::Dist2D(Point, Place));
		return Best;
	}

	// The unit keeps its facing while it steps.
	void LockRotationUntil(AVornUnitBase* Unit, float Until)
	{
		if (UVornCharacterMovement* Movement = Cast<UVornCharacterMovement>(Unit->GetCharacterMovement()))
			Movement->RotationLockUntil = std::max(Movement->RotationLockUntil, Until);
	}

	// Reused between calls (game thread only) so that the usual spacing check allocates nothing.
	TArray<FVector>& PlaceBuffer()
	{
		static TArray<FVector> Places;
		Places.clear();
		return Places;
	}
}

bool UVornOrderComponent::ComputeApproachSlot(AVornUnitBase* Target, FVector& OutPoint)
{
	AVornUnitBase* Unit = GetUnit();
	const float Spacing = UVornGameSettings::Get()->CombatArrivalSpacing;
	if (!Unit || !Target || !(Spacing > 0.f) || !IsTroopKind(Unit->UnitKind)) return false;

	const float Range = Unit->GetAttackRange();
	const double Distance = FVector::Dist2D(Unit->GetActorLocation(), Target->GetActorLocation());
	if (Distance < Range + 60.0 || Distance > Range + 350.0)
	{
		ArrivalSlotTarget.Reset();
		return false;
	}
	const float Now = WorldNow();
	if (ArrivalSlotTarget.Get() != Target || Now - ArrivalSlotTime >= 0.5f)
	{
		const double Ring = Range * UVornGameSettings::Get()->CombatArrivalRangeFraction;
		TArray<FVector>& Places = PlaceBuffer();
		for (AVornUnitBase* Other : GatherUnits(GetWorld(), Target->GetActorLocation(), static_cast<float>(Ring + Spacing + 100.0)))
		{
			if (Other == Unit || Other->bIsDead || !IsFighterKind(Other->UnitKind) || Other->GetTeam() != Unit->GetTeam()) continue;
			const UVornOrderComponent* Orders = Other->GetOrderComponent();
			const bool bSlot = Orders && Orders->ArrivalSlotTarget.IsValid() && Now - Orders->ArrivalSlotTime <= 0.6f;
			Places.push_back(bSlot ? Orders->ArrivalSlotPoint : Other->GetActorLocation());
		}
		FVector Direction = Flat(Unit->GetActorLocation() - Target->GetActorLocation()).GetSafeNormal();
		if (Direction.IsNearlyZero()) Direction = FVector(1.0, 0.0, 0.0);
		const double Step = Spacing * 1.1 / Ring;
		FVector Best = FVector::ZeroVector;
		double BestClearance = -1.0;
		for (int32 Index = 0; Index < 7; ++Index)
		{
			// 0, +s, -s, +2s, -2s, +3s, -3s.
			const int32 Multiple = (Index + 1) / 2;
			const double Angle = (Index % 2 == 1 ? 1.0 : -1.0) * Multiple * Step;
			const FVector Candidate = Target->GetActorLocation() + RotateFlat(Direction, Index == 0 ? 0.0 : Angle) * Ring;
			const double Room = Clearance(Candidate, Places);
			if (Room > BestClearance)
			{
				BestClearance = Room;
				Best = Candidate;
			}
			if (BestClearance >= Spacing) break;
		}
		Best.Z = Unit->GetActorLocation().Z;
		FVector Projected;
		if (ProjectStandingSpot(Best, FVector(80.0, 80.0, 250.0), Projected)) Best = Projected;
		ArrivalSlotTarget = Target;
		ArrivalSlotTime = Now;
		ArrivalSlotPoint = Best;
		OutPoint = Best;
		return true;
	}
	if (FVector::Dist2D(Unit->GetActorLocation(), ArrivalSlotPoint) > 50.0)
	{
		OutPoint = ArrivalSlotPoint;
		return true;
	}
	ArrivalSlotTarget.Reset();
	return false;
}

bool UVornOrderComponent::BackOffStep(AVornUnitBase* Target)
{
	AVornUnitBase* Unit = GetUnit();
	if (!Unit || !Target || bHoldingPosition) return false;
	const float Now = WorldNow();
	if (Now < BackOffEndTime)
	{
		RequestMoveToPoint(BackOffPoint, 30.f);
		return true;
	}
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const bool bAnyEnemy = Settings->bCombatBackOffFromAnyEnemy;
	const bool bTargetIsStructure = Target->IsStructure();
	if (!(Settings->CombatMinDistanceFraction > 0.f) || Now < NextBackOffCheckTime || !IsTroopKind(Unit->UnitKind) || Unit->IsInAttackWindup() ||
		Unit->IsRooted() || Unit->HasStateTag(TAG_State_InTrench) || (bTargetIsStructure && !bAnyEnemy))
	{
		return false;
	}

	const double Limit = Unit->GetAttackRange() * Settings->CombatMinDistanceFraction;
	const FVector Location = Unit->GetActorLocation();
	double Nearest = std::numeric_limits<double>::infinity();
	const AVornUnitBase* From = nullptr;
	FVector Direction = FVector::ZeroVector;
	if (!bTargetIsStructure)
	{
		Nearest = FVector::Dist2D(Location, Target->GetActorLocation());
		From = Target;
		Direction = Flat(Location - Target->GetActorLocation()).GetSafeNormal();
	}
	if (bAnyEnemy)
	{
		FVector Push = FVector::ZeroVector;
		bool bAnyClose = false;
		for (AVornUnitBase* Other : GatherUnits(GetWorld(), Location, static_cast<float>(Limit)))
		{
			if (Other->bIsDead || !IsFighterKind(Other->UnitKind) || !Unit->IsEnemyOf(Other) || !Unit->CanSee(Other)) continue;
			const double Distance = FVector::Dist2D(Location, Other->GetActorLocation());
			if (Distance >= Limit) continue;
			bAnyClose = true;
			Push += Flat(Location - Other->GetActorLocation()).GetSafeNormal() * ((Limit - Distance) / Limit);
			if (Distance < Nearest)
			{
				Nearest = Distance;
				From = Other;
			}
		}
		if (!Push.IsNearlyZero()) Direction = Push.GetSafeNormal();
		if (!bAnyClose) NextBackOffCheckTime = Now + 0.25f;
	}
	if (!From || !(Nearest < Limit) || Direction.IsNearlyZero()) return false;

	double Step = std::clamp(1.15 * Limit - Nearest, 80.0, 300.0);
	if (From != Target)
	{
		// Stepping away from another enemy must keep the target in reach.
		const double Reach = Unit->GetAttackRange() + Settings->AttackRangeTolerance;
		auto KeepsTarget = [&](double D) { return FVector::Dist2D(Location + Direction * D, Target->GetActorLocation()) <= Reach; };
		if (!KeepsTarget(Step))
		{
			Step *= 0.5;
			if (!KeepsTarget(Step))
			{
				NextBackOffCheckTime = Now + 0.25f;
				return false;
			}
		}
	}
	NextBackOffCheckTime = Now + Settings->CombatBackOffCooldown;
	FVector Projected;
	if (!ProjectStandingSpot(Location + Direction * Step, FVector(60.0, 60.0, 250.0), Projected)) return false;

	++(From == Target ? SpacingCounts.BackOffsFromTarget : SpacingCounts.BackOffsFromOthers);
	if (Unit->IsAttacking()) Unit->ClearAttack();
	BackOffPoint = Projected;
	BackOffEndTime = Now + std::clamp(static_cast<float>(Step) / std::max(Unit->GetMoveSpeed(), 100.f), 0.25f, 1.f);
	RequestMoveToPoint(BackOffPoint, 30.f);
	LockRotationUntil(Unit, BackOffEndTime + 0.2f);
	VORN_LOG(LogVorn, VeryVerbose, "Recuo: %s de %.0f para ~%.0f (alvo %s, de %s)", Unit->GetName().c_str(), Nearest, Step + Nearest,
		Target->GetName().c_str(), From->GetName().c_str());
	return true;
}

bool UVornOrderComponent::SidestepStep(AVornUnitBase* Target)
{
	AVornUnitBase* Unit = GetUnit();
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const double Radius = Settings->CombatSidestepRadius;
	if (!Unit || !Target || !(Radius > 0.0) || bHoldingPosition) return false;
	const float Now = WorldNow();
	if (Now < SidestepEndTime)
	{
		RequestMoveToPoint(SidestepPoint, 30.f);
		return true;
	}
	if (Now < NextSidestepCheckTime || !IsTroopKind(Unit->UnitKind) || Unit->IsInAttackWindup() || Unit->IsRooted() ||
		Unit->HasStateTag(TAG_State_InTrench))
	{
		return false;
	}
	NextSidestepCheckTime = Now + 0.25f;

	const FVector Location = Unit->GetActorLocation();
	TArray<FVector>& Allies = PlaceBuffer();
	double Nearest = std::numeric_limits<double>::infinity();
	FVector Push = FVector::ZeroVector;
	for (AVornUnitBase* Other : GatherUnits(GetWorld(), Location, static_cast<float>(Radius + 200.0)))
	{
		if (Other == Unit || Other->bIsDead || !IsFighterKind(Other->UnitKind) || Other->GetTeam() != Unit->GetTeam()) continue;
		const FVector Place = Other->GetActorLocation();
		Allies.push_back(Place);
		const double Distance = FVector::Dist2D(Location, Place);
		Nearest = std::min(Nearest, Distance);
		if (Distance < Radius) Push += Flat(Location - Place).GetSafeNormal() * (Radius - Distance);
	}
	const double ToTarget = FVector::Dist2D(Location, Target->GetActorLocation());
	if (!(Nearest < Radius) || ToTarget < 1.0) return false;

	const double Range = Unit->GetAttackRange();
	const double MinFraction = Settings->CombatMinDistanceFraction > 0.f ? Settings->CombatMinDistanceFraction + 0.05 : 0.5;
	const double Ring = std::max(std::min(MinFraction, 0.9) * Range, std::min(0.92 * Range, ToTarget));
	const double Angle = std::clamp(Radius - Nearest + 40.0, 60.0, 180.0) / Ring;
	const FVector FromTarget = Flat(Location - Target->GetActorLocation()).GetSafeNormal();
	FVector Left = Target->GetActorLocation() + RotateFlat(FromTarget, Angle) * Ring;
	FVector Right = Target->GetActorLocation() + RotateFlat(FromTarget, -Angle) * Ring;
	Left.Z = Right.Z = Location.Z;
	const double LeftRoom = Clearance(Left, Allies);
	const double RightRoom = Clearance(Right, Allies);
	bool bLeft;
	if (std::abs(LeftRoom - RightRoom) > 20.0)
	{
		bLeft = LeftRoom > RightRoom;
	}
	else
	{
		const FVector Side = RotateFlat(FromTarget, 3.14159265358979323846 / 2.0);
		bLeft = Push.X * Side.X + Push.Y * Side.Y >= 0.0;
	}
	const double Room = bLeft ? LeftRoom : RightRoom;
	if (Room < Nearest + 25.0)
	{
		NextSidestepCheckTime = Now + 0.75f;
		return false;
	}
	NextSidestepCheckTime = Now + Settings->CombatSidestepCooldown;
	FVector Projected;
	if (!ProjectStandingSpot(bLeft ? Left : Right, FVector(60.0, 60.0, 250.0), Projected)) return false;
	if (Unit->IsAttacking()) Unit->ClearAttack();
	SidestepPoint = Projected;
	SidestepEndTime = Now + std::clamp(static_cast<float>(FVector::Dist2D(Location, Projected)) / std::max(Unit->GetMoveSpeed(), 100.f), 0.25f, 0.8f);
	RequestMoveToPoint(SidestepPoint, 30.f);
	++SpacingCounts.Sidesteps;
	VORN_LOG(LogVorn, VeryVerbose, "Espaco: %s passo de lado (aliado a %.0f, depois %.0f), alvo %s a %.0f", Unit->GetName().c_str(), Nearest, Room,
		Target->GetName().c_str(), Ring);
	return true;
}
