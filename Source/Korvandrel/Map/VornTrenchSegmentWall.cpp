// A trench segment as a section of the Engineer's trench line: born finished and fortified, a solid wall
// that blocks enemies (marked on the navigation mesh with its side's trench area), passable for its own
// side and for drones, pushing out enemies that stood where it rose, and giving its side's occupants
// armour every half second until its life span ends.
#include "Korvandrel/Map/VornTrenchSegment.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornTrenchNavigation.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>
#include <cmath>

namespace
{
	constexpr double ShareDistance = 1200.0;
	constexpr float ArmorPulseSeconds = 0.5f;
	constexpr float ArmorBuffSeconds = 0.7f;
	// The wall's half footprint in the segment's frame.
	constexpr double WallHalfLength = 100.0;
	constexpr double WallHalfWidth = 60.0;
	// A pushed-out unit must end at least this far from the wall's centre line.
	constexpr double MinPushedOutOffset = 100.0;

	UPrimitiveComponent* MovingBodyOf(AVornUnitBase& Unit)
	{
		return Cast<UPrimitiveComponent>(Unit.GetRootComponent());
	}
}

void AVornTrenchSegment::InitAsTrenchLine(EVornTeam Team, float LifeSpan, float InArmorBonus)
{
	if (!HasAuthority()) return;
	ArmorBonus = InArmorBonus;
	BuilderTeam = Team;
	bFortified = true;
	Progress = 1.f;
	State = ETrenchState::Ready;
	Diggers.clear();
	MaxHealth = TrenchLineHealth;
	Health = TrenchLineHealth;
	SetLifeSpan(LifeSpan > 0.f ? LifeSpan : 0.f);

	if (!Wall)
	{
		Wall = NewObject<UBoxComponent>(this, nullptr, "Wall");
		Wall->SetBoxExtent(FVector(WallHalfLength, WallHalfWidth, 120.0), false);
		Wall->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
		Wall->SetCollisionObjectType(ECC_WorldDynamic);
		Wall->SetCollisionResponseToAllChannels(ECR_Ignore);
		Wall->SetCollisionResponseToChannel(ECC_Pawn, ECR_Block);
		Wall->SetCanEverAffectNavigation(true);
		Wall->RegisterComponent();
		Wall->AttachToComponent(Zone.Get(), FAttachmentTransformRules::KeepRelativeTransform);
		if (UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(GetWorld()))
			Navigation->RegisterDynamicObstacle(Wall.Get(), VornTrenchNavigation::GetTrenchAreaClassForTeam(Team));
	}
	ShareWallWithAllies();
	PushUnitsOutOfWall();
	TArray<AActor*> Inside;
	GetOverlappingActors(Inside, AVornUnitBase::StaticClass());
	for (AActor* Actor : Inside) AddOccupant(Cast<AVornUnitBase>(Actor));
	OnRep_Progress();
}

void AVornTrenchSegment::ShareWallWithAllies()
{
	if (!Wall) return;
	const UWorld* World = GetWorld();
	if (!World) return;
	const FVector Here = GetActorLocation();
	for (TActorIterator<AVornUnitBase> It(World); It; ++It)
	{
		AVornUnitBase* Unit = *It;
		if (Unit->GetTeam() != BuilderTeam && Unit->UnitKind != EVornUnitKind::Drone) continue;
		const FVector Delta = Unit->GetActorLocation() - Here;
		if (Delta.X * Delta.X + Delta.Y * Delta.Y > ShareDistance * ShareDistance) continue;
		UPrimitiveComponent* Body = MovingBodyOf(*Unit);
		if (!Body) continue;
		Body->IgnoreActorWhenMoving(this, true);
		// Kept so the wall can take itself out of every ignore list when it goes.
		if (std::find(WallSharers.begin(), WallSharers.end(), TWeakObjectPtr<AVornUnitBase>(Unit)) == WallSharers.end()) WallSharers.push_back(Unit);
	}
}

void AVornTrenchSegment::UnshareWall()
{
	for (const TWeakObjectPtr<AVornUnitBase>& Weak : WallSharers)
		if (AVornUnitBase* Unit = Weak.Get())
			if (UPrimitiveComponent* Body = MovingBodyOf(*Unit)) Body->IgnoreActorWhenMoving(this, false);
	WallSharers.clear();
}

void AVornTrenchSegment::PushUnitsOutOfWall()
{
	UWorld* World = GetWorld();
	if (!World) return;
	const FTransform Frame = GetActorTransform();
	const UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(World);
	for (TActorIterator<AVornUnitBase> It(World); It; ++It)
	{
		AVornUnitBase* Unit = *It;
		if (Unit->bIsDead || Unit->GetTeam() == BuilderTeam || Unit->UnitKind == EVornUnitKind::Drone || Unit->IsStructure()) continue;
		const UCapsuleComponent* Capsule = Unit->GetCapsuleComponent();
		const double Radius = Capsule ? Capsule->GetScaledCapsuleRadius() : 0.0;
		const FVector Old = Unit->GetActorLocation();
		const FVector Local = Frame.InverseTransformPosition(Old);
		if (std::fabs(Local.X) >= Radius + WallHalfLength || std::fabs(Local.Y) >= Radius + WallHalfWidth) continue;

		// To the side the unit stands on first (the centre line counts as the + side), then the other.
		const double Push = std::max(Radius, 40.0) + 80.0;
		const double FirstSide = Local.Y >= 0.0 ? 1.0 : -1.0;
		bool bFound = false;
		FVector Destination;
		for (double Side : {FirstSide, -FirstSide})
		{
			const FVector Candidate = Frame.TransformPosition(FVector(Local.X, Side * Push, Local.Z));
			if (!Navigation)
			{
				Destination = Candidate;
				bFound = true;
				break;
			}
			FNavLocation Projected;
			if (!Navigation->ProjectPointToNavigation(Candidate, Projected, FVector(60.0, 60.0, 300.0))) continue;
			if (std::fabs(Frame.InverseTransformPosition(Projected.Location).Y) < MinPushedOutOffset) continue;
			Destination = Projected.Location;
			bFound = true;
			break;
		}
		// No way out: the unit stays, and the wall blocks it until it walks off.
		if (!bFound) continue;
		VORN_LOG(LogVorn, Verbose, "Linha de Trincheira %s: %s sai de dentro da parede (%.0f)", GetName().c_str(), Unit->GetName().c_str(),
			FVector::Dist2D(Old, Destination));
		Unit->SetActorLocation(Destination, false, nullptr, ETeleportType::TeleportPhysics);
	}
}

void AVornTrenchSegment::PulseArmor(float DeltaSeconds)
{
	ArmorPulseTimer += DeltaSeconds;
	if (ArmorPulseTimer < ArmorPulseSeconds) return;
	ArmorPulseTimer = 0.f;
	// Units that came near since the last pulse may now pass through.
	ShareWallWithAllies();
	for (const TWeakObjectPtr<AVornUnitBase>& Weak : Occupants)
	{
		AVornUnitBase* Unit = Weak.Get();
		if (Unit && !Unit->bIsDead && Unit->GetTeam() == BuilderTeam) UVornEffectLibrary::ApplyArmorBuff(Unit, ArmorBuffSeconds, ArmorBonus);
	}
}
