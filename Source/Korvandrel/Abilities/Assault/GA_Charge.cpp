/*
 * Carries the caster to an enemy in fixed timer steps, then stuns it and orders an attack.
 * ActivateAbility makes the capsule ignore the pawn channel and starts the timer; each DashTick
 * gives a step to DashStep, which finds a way around structures and passes the cleared part to
 * MoveBody for walls, ledges and floor. Since the pawn channel is ignored, structures are caught
 * only by the sweeps made here. EndAbility undoes the collision change on success and cancel
 * alike, so whatever a run alters must be restored there.
 */
#include "Korvandrel/Abilities/Assault/GA_Charge.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Object/Property.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UGA_Charge)

VORN_BEGIN_PROPERTIES(UGA_Charge)
	VORN_PROPERTY(StunSeconds);
	VORN_PROPERTY(DashSpeed);
	VORN_PROPERTY(MaxDashSeconds);
	VORN_PROPERTY(ArriveDistance);
VORN_END_PROPERTIES()

namespace
{
	// DashTick also divides DashSpeed by 30, so changing this rate alone would change the real
	// running speed.
	constexpr float TickSeconds = 1.f / 30.f;
	constexpr int32 MaxSweepPasses = 3;
	// Stops this far short of a structure.
	constexpr double StructureGap = 2.0;
	// Ends inside a structure by more than this are pushed out.
	constexpr double PushOutTolerance = 5.0;
	constexpr float PushOutMargin = 15.f;
	const FName SweepTag("VornChargeStructures");
	const FName PushOutTag("VornChargePushOut");
	const FName PropCollisionTag("PropCollision");

	// Null and dead units give false, so a destroyed structure no longer blocks the run.
	bool IsBuilding(const AVornUnitBase* Unit)
	{
		return Unit && Unit->IsAlive() && (Unit->GetUnitKind() == EVornUnitKind::Structure || Unit->GetUnitKind() == EVornUnitKind::Ancient);
	}

	// A capsule's radius scaled by the smaller of its horizontal scales.
	double ScaledRadius(const UCapsuleComponent* Capsule)
	{
		const FVector Scale = Capsule->GetComponentTransform().GetScale3D();
		return Capsule->GetUnscaledCapsuleRadius() * std::min(std::fabs(Scale.X), std::fabs(Scale.Y));
	}
}

UGA_Charge::UGA_Charge()
{
	DisplayName = "Investida";
	Targeting = EVornTargeting::Unit;
	MaxLevel = 4;
	CastRange = {700.f, 700.f, 700.f, 700.f};
	EnergyCost = {70.f, 80.f, 90.f, 100.f};
	Cooldown = {16.f, 14.f, 12.f, 10.f};
	CastPoint = 0.15f;
	BotUse = EVornBotAbilityUse::Offensive;
	AbilityTags.AddTag(TAG_Ability_Channeled);
}

void UGA_Charge::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	AVornUnitBase* Target = Cast<AVornUnitBase>(GetCastOrder().TargetActor.Get());
	// Checked before the commit, so a target that died or is no longer an enemy costs nothing.
	if (!Caster || !Target || !Caster->IsEnemyOf(Target) || !Target->IsAlive()) return K2_CancelAbility();
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return K2_CancelAbility();
	DashTarget = Target;
	DashElapsed = 0.f;
	DashStart = Caster->GetActorLocation();
	// Run state outlives a single activation, so the remembered side, the counters and the last
	// obstacle are cleared here.
	DetourSide = 0.f;
	DetourSteps = StepUps = 0;
	LastBlock.clear();
	if (UCapsuleComponent* Capsule = Caster->GetCapsuleComponent())
	{
		// The commander runs through units.
		SavedPawnResponse = Capsule->GetCollisionResponseToChannel(ECC_Pawn);
		Capsule->SetCollisionResponseToChannel(ECC_Pawn, ECR_Ignore);
		// Tells EndAbility that there is a response to restore; without it an activation cancelled
		// early would write back a value that was never saved.
		bPawnResponseSaved = true;
	}
	BeginChanneling(MaxDashSeconds);
	GetWorld()->GetTimerManager().SetTimer(DashTimer, this, &UGA_Charge::DashTick, TickSeconds, true);
}

void UGA_Charge::DashTick()
{
	// Counts nominal steps, not measured time. The default 1.5 s allows about 45 ticks, or 2100
	// units at 1400 per second: three times the cast range, which leaves room for detours and a
	// moving target.
	DashElapsed += TickSeconds;
	AVornUnitBase* Caster = GetUnit();
	AVornUnitBase* Target = DashTarget.Get();
	if (!Caster || !Caster->IsAlive() || !Target || !Target->IsAlive() || Caster->IsStunned()) return K2_CancelAbility();

	FVector D = Target->GetActorLocation() - Caster->GetActorLocation();
	// Height is left out, so a target on higher ground neither shortens the horizontal step nor
	// delays arrival.
	D.Z = 0.0;
	const double Distance = D.Size();
	// Large bodies need a longer stop than ArriveDistance: radii of 40 and 60 make 110, so 140
	// applies, while 40 and 120 make 170.
	const double Stop = std::max<double>(Caster->GetSimpleCollisionRadius() + Target->GetSimpleCollisionRadius() + 10.0, ArriveDistance);
	if (Distance > Stop && DashElapsed < MaxDashSeconds)
	{
		// About 46.7 units per tick at the default speed. Distance is above Stop here, and Stop is
		// at least 10, so the division below never meets zero.
		const double Step = std::min<double>(DashSpeed / 30.0, Distance);
		DashStep(D / Distance * Step);
		Caster->SetActorRotation(D.Rotation());
		return;
	}
	// Only the log depends on this; the stun and the attack order also follow when time runs out.
	const bool bArrived = Distance <= Stop;
	const bool bShowBlock = !bArrived && !LastBlock.empty();
	VORN_LOG(LogVorn, Verbose, "Investida de %s: %s em %s a %.0f de %s (%.2f s, %d passo(s) contornando estrutura, %d subindo%s%s)",
		Caster->GetName().c_str(), bArrived ? "chegou" : "tempo esgotado", Caster->GetActorLocation().ToString().c_str(), Distance,
		Target->GetName().c_str(), DashElapsed, DetourSteps, StepUps, bShowBlock ? "; ultimo bloqueio: " : "", bShowBlock ? LastBlock.c_str() : "");
	UVornEffectLibrary::ApplyStun(Target, GetValueAtLevel(StunSeconds), Caster);
	// Ends before the order goes out, so the collision response is back and the caster is outside
	// any structure when the attack starts.
	K2_EndAbility();
	// The stun or the end may have killed either side (reflection): check again before the order.
	if (!Caster->IsAlive() || !DashTarget.IsValid()) return;
	if (UVornOrderComponent* Orders = Caster->GetOrderComponent())
	{
		FVornOrder Attack;
		Attack.Type = EVornOrderType::Attack;
		Attack.TargetActor = Target;
		Attack.TargetLocation = Target->GetActorLocation();
		Attack.AbilityIndex = -1;
		Orders->IssueOrder(Attack, false);
	}
}

// Each pass moves up to the nearest structure and turns what is left of the step sideways, for the
// next pass to sweep from the new position. It stops once a sweep is clear or the remainder is 1
// unit or less; what the last pass leaves over is dropped.
void UGA_Charge::DashStep(FVector Move)
{
	AVornUnitBase* Caster = GetUnit();
	for (int32 Pass = 0; Caster && Pass < MaxSweepPasses && Move.SizeSquared() > 1.0; ++Pass)
	{
		const FVector Start = Caster->GetActorLocation();
		FHitResult Hit;
		if (!SweepForStructures(Start, Start + Move, Hit))
		{
			MoveBody(Move);
			return;
		}
		const double Length = Move.Size();
		const FVector Dir = Move / Length;
		double Done = 0.0;
		if (!Hit.bStartPenetrating)
		{
			// A 40 unit step that hits at time 0.5 moves 18 and keeps 22 for the detour. When the
			// sweep starts inside a structure, Done stays 0 and the whole step turns sideways.
			Done = std::max(Hit.Time * Length - StructureGap, 0.0);
			if (Done > 0.0) MoveBody(Dir * Done);
		}
		const AActor* Structure = Hit.GetActor();
		// Points from the structure's centre to the caster, treating the structure as round. It is
		// zero when both share the same spot, and then no side can be chosen.
		const FVector N = VornAbilityGeometry::HorizontalDirection(Caster->GetActorLocation() - (Structure ? Structure->GetActorLocation() : Start));
		if (N.IsZero()) return;
		// The part of the heading that lies along the tangent (-N.Y, N.X). Its sign tells which
		// way round is already favoured: heading (0.8, 0.6) with N (-1, 0) gives -0.6, so Side is
		// -1 and the detour goes towards +Y.
		const double A = Dir.Y * N.X - Dir.X * N.Y;
		float Side;
		if (std::fabs(A) <= 0.05)
		{
			// Nearly head-on, tiny changes in the heading would flip the sign from tick to tick
			// and leave the caster swaying in place. The side used last is kept instead, or 1 if
			// there was none.
			if (DetourSide == 0.f) DetourSide = 1.f;
			Side = DetourSide;
		}
		else
		{
			Side = A > 0.0 ? 1.f : -1.f;
			DetourSide = Side;
		}
		++DetourSteps;
		Move = FVector(-N.Y, N.X, 0.0) * (Side * (Length - Done));
	}
}

// Queries by object type, which does not depend on the caster's channel responses, so structures
// are found even while its capsule ignores pawns. OutHit is written only when the result is true;
// a missing capsule or world counts as a clear path.
bool UGA_Charge::SweepForStructures(const FVector& Start, const FVector& End, FHitResult& OutHit) const
{
	const AVornUnitBase* Caster = GetUnit();
	const UCapsuleComponent* Capsule = Caster ? Caster->GetCapsuleComponent() : nullptr;
	UWorld* World = GetWorld();
	if (!Capsule || !World) return false;
	FCollisionQueryParams Params(SweepTag, false, Caster);
	TArray<FHitResult> Hits;
	World->SweepMultiByObjectType(Hits, Start, End, Capsule->GetComponentQuat(), FCollisionObjectQueryParams(ECC_Pawn),
		Capsule->GetCollisionShape(), Params);
	// Compared below with the line from the structure's centre to the start: zero or more means
	// moving outward or exactly sideways, less means going deeper.
	const FVector SweepDir = VornAbilityGeometry::HorizontalDirection(End - Start);
	bool bFound = false;
	for (const FHitResult& Hit : Hits)
	{
		const AVornUnitBase* Unit = Cast<AVornUnitBase>(Hit.GetActor());
		if (!IsBuilding(Unit) || Hit.GetComponent() != Unit->GetCapsuleComponent()) continue;
		// Moving out of a structure one started inside is always allowed.
		if (Hit.bStartPenetrating && FVector::DotProduct(Start - Unit->GetActorLocation(), SweepDir) >= 0.0) continue;
		// Several structures may be met in one sweep; the smallest time is the one reached first.
		if (!bFound || Hit.Time < OutHit.Time)
		{
			OutHit = Hit;
			bFound = true;
		}
	}
	return bFound;
}

// Moves the body with collision in three stages: straight ahead, then a step up over what blocked
// it, then a slide along it if the step fails. Structures on the straight part must already have
// been ruled out by DashStep.
void UGA_Charge::MoveBody(const FVector& Delta)
{
	AVornUnitBase* Caster = GetUnit();
	if (!Caster) return;
	UCharacterMovementComponent* Movement = Caster->GetCharacterMovement();
	if (!Movement)
	{
		Caster->SetActorLocation(Caster->GetActorLocation() + Delta, true);
		return;
	}
	const FQuat Rotation = Caster->GetActorQuat();
	FHitResult Hit;
	Movement->SafeMoveUpdatedComponent(Delta, Rotation, true, Hit);
	if (Hit.IsValidBlockingHit() && Movement->IsMovingOnGround())
	{
		// The part not yet travelled: 30 of a 40 unit move blocked at time 0.25.
		const FVector Rest = Delta * (1.0 - Hit.Time);
		// StepUp relies on CurrentFloor, which still describes the place before the move.
		Movement->FindFloor(Caster->GetActorLocation(), Movement->CurrentFloor);
		FStepDownResult StepDown;
		if (Movement->StepUp(FVector(0.0, 0.0, -1.0), Rest, Hit, &StepDown))
		{
			// Takes over the floor found while stepping down, which matches the new position.
			if (StepDown.bComputedFloor) Movement->CurrentFloor = StepDown.FloorResult;
			++StepUps;
		}
		else
		{
			const AActor* Blocker = Hit.GetActor();
			const UPrimitiveComponent* Component = Hit.GetComponent();
			const double Feet = Caster->GetActorLocation().Z - Caster->GetSimpleCollisionHalfHeight();
			const UShapeComponent* Shape = Cast<UShapeComponent>(Component);
			// Serves the log only. A component that is not a shape gives the height of its origin,
			// so the logged top is then just an approximation.
			const double Top = Shape ? Shape->CalcBounds(Shape->GetComponentTransform()).Max.Z : (Component ? Component->GetComponentLocation().Z : Feet);
			LastBlock = Printf("%s (%s%s, topo %.0f acima dos pes)", Blocker ? Blocker->GetName().c_str() : "None",
				Component ? Component->GetName().c_str() : "None", Blocker && Blocker->ActorHasTag(PropCollisionTag) ? ", PropCollision" : "",
				Top - Feet);
			// Flattened so the slide stays horizontal; a floor or ceiling normal leaves almost
			// nothing, and then there is no slide.
			FVector Normal(Hit.Normal.X, Hit.Normal.Y, 0.0);
			FVector Slide = FVector::ZeroVector;
			if (!Normal.IsNearlyZero(0.0001))
			{
				Normal = Normal.GetSafeNormal();
				// Removes the part that pushes into the wall. A rest of (30, 0) against a normal
				// of (-0.8, 0.6) leaves (10.8, 14.4), 18 units long.
				Slide = Rest - Normal * FVector::DotProduct(Rest, Normal);
				Slide.Z = 0.0;
			}
			const double SlideLength = Slide.Size();
			if (SlideLength > 1.0)
			{
				FHitResult StructureHit;
				const FVector From = Caster->GetActorLocation();
				// The slide heads in a direction DashStep never swept, so it is checked again. The
				// gap is turned into a fraction of the slide: 20 units with a hit at 0.5 become
				// 0.5 - 0.1 = 0.4, or 8 units.
				if (SweepForStructures(From, From + Slide, StructureHit))
					Slide *= StructureHit.bStartPenetrating ? 0.0 : std::max(StructureHit.Time - StructureGap / SlideLength, 0.0);
			}
			if (Slide.SizeSquared() > 1.0)
			{
				FHitResult SlideHit;
				Movement->SafeMoveUpdatedComponent(Slide, Rotation, true, SlideHit);
			}
			VORN_LOG(LogVorn, VeryVerbose, "Investida: passo de %s parou em %s, deslizou %.0f de %.0f", Caster->GetName().c_str(),
				LastBlock.c_str(), Slide.Size(), Rest.Size());
		}
	}
	if (Movement->IsMovingOnGround())
	{
		// The step or slide may have changed the position, and AdjustFloorHeight works from
		// CurrentFloor, so the floor is looked up again first.
		Movement->FindFloor(Caster->GetActorLocation(), Movement->CurrentFloor);
		Movement->AdjustFloorHeight();
	}
}

// Handles the first structure the caster is clearly inside and returns after one relocation. A
// dead caster is left where it fell.
void UGA_Charge::PushOutOfStructures()
{
	AVornUnitBase* Caster = GetUnit();
	UWorld* World = Caster ? Caster->GetWorld() : nullptr;
	const UCapsuleComponent* Capsule = Caster ? Caster->GetCapsuleComponent() : nullptr;
	if (!World || !Capsule || !Caster->IsAlive()) return;
	TArray<FOverlapResult> Overlaps;
	FCollisionQueryParams Params(PushOutTag, false, Caster);
	World->OverlapMultiByObjectType(Overlaps, Caster->GetActorLocation(), Capsule->GetComponentQuat(), FCollisionObjectQueryParams(ECC_Pawn),
		Capsule->GetCollisionShape(), Params);
	for (const FOverlapResult& Overlap : Overlaps)
	{
		const AVornUnitBase* Structure = Cast<AVornUnitBase>(Overlap.GetActor());
		if (!IsBuilding(Structure) || Overlap.GetComponent() != Structure->GetCapsuleComponent()) continue;
		// Radii of 100 and 40 touch at 140, so the caster is moved only when closer than 135, and
		// the spot is asked for at 155 from the centre.
		const double Contact = ScaledRadius(Structure->GetCapsuleComponent()) + ScaledRadius(Capsule);
		const double Apart = FVector::Dist2D(Structure->GetActorLocation(), Caster->GetActorLocation());
		if (Apart >= Contact - PushOutTolerance) continue;
		FVector Direction = VornAbilityGeometry::HorizontalDirection(Caster->GetActorLocation() - Structure->GetActorLocation());
		// On the exact centre there is no outward direction, so the side the run started from is
		// used.
		if (Direction.IsZero()) Direction = VornAbilityGeometry::HorizontalDirection(DashStart - Structure->GetActorLocation());
		const double HalfHeight = Capsule->GetScaledCapsuleHalfHeight();
		// The feet position at the start of the run: the capsule's centre lowered by its half
		// height.
		const FVector Reference = DashStart - FVector(0.0, 0.0, HalfHeight);
		const FVector Spot = VornAbilityGeometry::FindFreeSpot(Caster, Structure->GetActorLocation(), Direction,
			static_cast<float>(Contact + PushOutMargin), Reference);
		VORN_LOG(LogVorn, Log, "Investida de %s terminou dentro de %s (a %.0f do centro, contato %.0f): posto do lado de fora em %s",
			Caster->GetName().c_str(), Structure->GetName().c_str(), Apart, Contact, Spot.ToString().c_str());
		// Raises the spot by the half height to place the capsule's centre, plus 2 to clear the
		// floor. The move is not swept, because the structure it starts in would block it.
		Caster->SetActorLocation(Spot + FVector(0.0, 0.0, HalfHeight + 2.0), false, nullptr, ETeleportType::TeleportPhysics);
		return;
	}
}

void UGA_Charge::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled)
{
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(DashTimer);
	if (bPawnResponseSaved)
	{
		// Cleared first, so a second end neither restores the response again nor moves the caster
		// once more.
		bPawnResponseSaved = false;
		if (AVornUnitBase* Caster = GetUnit())
			if (UCapsuleComponent* Capsule = Caster->GetCapsuleComponent()) Capsule->SetCollisionResponseToChannel(ECC_Pawn, SavedPawnResponse);
		// Comes after the timer is cleared, so no further dash step can carry the caster back in.
		PushOutOfStructures();
	}
	// The base end takes the channelling effect off.
	Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
}

FText UGA_Charge::GetDescription(const AVornUnitBase* /*Unit*/, int32 Level) const
{
	using namespace VornTextUtil;
	return Printf("Corre ate um inimigo a ate %s, atravessando unidades, e o atordoa por %s s; depois continua atacando ele. Ser atordoado "
				  "no caminho interrompe a corrida.",
		FormatNumber(GetLevelValue(CastRange, Level)).c_str(), FormatNumber(GetLevelValue(StunSeconds, Level)).c_str());
}

FText UGA_Charge::GetLevelSummary() const
{
	return Printf("Atordoa %s s", VornTextUtil::FormatLevelValues(StunSeconds, 1).c_str());
}

FText UGA_Charge::GetUsageTip() const
{
	// Fleeing is ruled out because ActivateAbility cancels without a living enemy target.
	return "Para entrar na luta ou prender um Comandante para o time. Precisa de um alvo inimigo: nao serve de fuga.";
}
