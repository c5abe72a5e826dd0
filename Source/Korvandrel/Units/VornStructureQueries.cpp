/*
 * Answers questions about structures by scanning the world's actors anew on each call, so nothing
 * is cached between calls. The turret count and the oldest-turret lookup share one filter and
 * therefore agree on which turrets still stand. The placement search works differently: it probes
 * the ground around a point and leaves the verdict on each spot to the caller's test. Without a
 * world the counts are zero, the lookups are null and the placement returns the wanted point
 * unchanged.
 */
#include "Korvandrel/Units/VornStructureQueries.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornTurret.h"

#include <cmath>

namespace
{
	constexpr double Pi = 3.14159265358979323846;

	TArray<AVornTurret*> LiveTurretsOf(const UWorld* World, const AVornPlayerState* Player)
	{
		TArray<AVornTurret*> Turrets;
		if (!World || !Player) return Turrets;
		for (AVornTurret* Turret : World->GetActorsOfClass<AVornTurret>())
			if (Turret->OwningPlayerState.Get() == Player && !Turret->bIsDead && !Turret->IsActorBeingDestroyed()) Turrets.push_back(Turret);
		return Turrets;
	}
}

int32 VornUnitUtil::CountBaseBunkers(const UWorld* World, EVornTeam Team)
{
	if (!World) return 0;
	int32 Count = 0;
	// Subclasses such as turrets inherit Tier, so the tier alone would not single out the plain
	// bunkers.
	for (const AVornStructure* Structure : World->GetActorsOfClass<AVornStructure>())
		if (Structure->GetClass() == AVornStructure::StaticClass() && Structure->Team == Team && !Structure->bIsDead && Structure->Tier >= 4) ++Count;
	return Count;
}

int32 VornUnitUtil::CountLiveBarracks(const UWorld* World, EVornTeam Team, FName LaneName)
{
	if (!World) return 0;
	int32 Count = 0;
	for (const AVornBarracks* Barracks : World->GetActorsOfClass<AVornBarracks>())
		if (Barracks->Team == Team && !Barracks->bIsDead && (LaneName.IsNone() || Barracks->LaneName == LaneName)) ++Count;
	return Count;
}

int32 VornUnitUtil::CountTurretsOf(const UWorld* World, const AVornPlayerState* Player)
{
	return static_cast<int32>(LiveTurretsOf(World, Player).size());
}

AVornTurret* VornUnitUtil::FindTurretOf(const UWorld* World, const AVornPlayerState* Player)
{
	AVornTurret* Oldest = nullptr;
	for (AVornTurret* Turret : LiveTurretsOf(World, Player))
		if (!Oldest || Turret->PlacedTime < Oldest->PlacedTime) Oldest = Turret;
	return Oldest;
}

FVector VornUnitUtil::FindTurretPlacement(UWorld* World, const FVector& Wanted, float SearchRadius, const FTurretSpotTest& IsValidSpot)
{
	if (!World) return Wanted;
	const AVornTurret* Defaults = GetDefault<AVornTurret>();
	const UCapsuleComponent* Capsule = Defaults ? Defaults->GetCapsuleComponent() : nullptr;
	const double HalfHeight = Capsule ? Capsule->GetUnscaledCapsuleHalfHeight() : 70.0;
	const float Hint = static_cast<float>(Wanted.Z - HalfHeight);
	// Results are capsule centres, not ground points: ground at 100 with a half height of 70 gives
	// Z 170.
	const auto Grounded = [&](double X, double Y) {
		return FVector(X, Y, AVornGroundIndicators::TraceGroundZ(World, FVector(X, Y, Wanted.Z), Hint) + HalfHeight);
	};
	const FVector Home = Grounded(Wanted.X, Wanted.Y);
	if (!IsValidSpot) return Home;
	// A roomy spot anywhere in the search radius beats a tight one nearby, because all rings are
	// tried with 110 before any point is tried with 0. With SearchRadius 300 a pass tests the home
	// point and 10 rings of 12, 121 points at most.
	for (const float Clearance : {110.f, 0.f})
	{
		if (IsValidSpot(Home, Clearance)) return Home;
		for (double Ring = 30.0; Ring <= SearchRadius + 1.0; Ring += 30.0)
			for (int32 Step = 0; Step < 12; ++Step)
			{
				const double Angle = Step * 30.0 * Pi / 180.0;
				const FVector Candidate = Grounded(Wanted.X + std::cos(Angle) * Ring, Wanted.Y + std::sin(Angle) * Ring);
				if (IsValidSpot(Candidate, Clearance)) return Candidate;
			}
	}
	return Home;
}

AVornStructure* VornUnitUtil::FindNearestFriendlyStructure(const UWorld* World, EVornTeam Team, const FVector& From, const FVector& To)
{
	if (!World) return nullptr;
	// If From is 1000 from To, a structure must lie within 750 of To. Closer than 250 the limit is
	// negative and nothing qualifies.
	const double Limit = FVector::Dist2D(From, To) - 250.0;
	AVornStructure* Best = nullptr;
	double BestDistance = 0.0;
	for (AVornStructure* Structure : World->GetActorsOfClass<AVornStructure>())
	{
		if (Structure->bIsDead || Structure->Team != Team || !(Structure->Stats.AttackDamage > 0.f)) continue;
		if (FVector::Dist2D(Structure->GetActorLocation(), To) > Limit) continue;
		const double Distance = FVector::Dist2D(Structure->GetActorLocation(), From);
		if (!Best || Distance < BestDistance)
		{
			Best = Structure;
			BestDistance = Distance;
		}
	}
	return Best;
}
