// UCharacterMovementComponent: the floor, walking, stepping up, falling and flying.
#include "Engine/Assets/Landscape.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/ConvexPrimitive.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/World.h"

#include <cmath>

namespace
{
	constexpr float MinTickTime = 1.e-6f;
	// Hits this close to the capsule's rim are its side touching something, not a floor under it.
	constexpr float SweepEdgeRejectDistance = 0.15f;
	// A step's side may lean this much (normal Z) and still be a step rather than a ramp.
	constexpr float MaxStepSideZ = 0.08f;
	constexpr double TerminalVelocity = 4000.0;
	// The share of the capsule's straight part the first floor sweep keeps (shorter, a sweep that starts on
	// a surface still measures it and can pull out), and the narrower one past something beside it.
	constexpr float ShrinkScale = 0.9f;
	constexpr float ShrinkScaleOverlap = 0.1f;
	// How far above level ground the floor answered from the ground alone proves the space under the
	// capsule empty: anything lying lower than this on the ground (less than a tenth of the floor's band)
	// could raise the floor no more than that.
	constexpr double LevelGroundProofBand = 0.05;
	// Friction of flight (half the fluid friction of open air).
	constexpr float FlyingFriction = 0.15f;
	// How far short of a wall a push out of a crowd stops.
	constexpr double WallSkin = 0.125;
}

// Floor -------------------------------------------------------------------------------------------------

bool UCharacterMovementComponent::IsWithinEdgeTolerance(const FVector& CapsuleLocation, const FVector& TestImpactPoint, float CapsuleRadius) const
{
	const double DistanceSquared = (TestImpactPoint - CapsuleLocation).SizeSquared2D();
	const double Reduced = std::max<double>(SweepEdgeRejectDistance + FMath::KindaSmallNumber, CapsuleRadius - SweepEdgeRejectDistance);
	return DistanceSquared < Reduced * Reduced;
}

namespace
{
	// The floor checks' query: the character's own channel and responses, ignoring itself and whatever
	// its moves ignore. Use gets the query (whose parameters live only for the call).
	template <class FUse>
	void WithFloorQuery(const UPrimitiveComponent& Primitive, const AActor* Owner, const FCollisionShape& Shape, FUse&& Use)
	{
		static const FName TraceTag("ComputeFloorDist");
		// One set of parameters per thread, refilled for each check: a fresh one would allocate its
		// ignore list on every floor check of every character. No floor check runs inside another.
		static thread_local FCollisionQueryParams Params(TraceTag);
		Params.IgnoreOnly(Owner, Primitive.GetMoveIgnoreActors(), Primitive.GetMoveIgnoreComponents());
		const FCollisionQuery Query = FCollisionQuery::ByChannel(Primitive.GetCollisionObjectType(), Shape, FQuat::Identity, Params,
			FCollisionResponseParams(Primitive.GetCollisionResponseToChannels()));
		Use(Query);
	}
}

UCharacterMovementComponent::FFloorCheck UCharacterMovementComponent::MakeFloorCheck() const
{
	FFloorCheck Check;
	// The updated primitive is looked up once: a capsule (every character's) gives its size straight away,
	// and the scene it is registered with is the world's.
	Check.Primitive = GetUpdatedPrimitive();
	// The capsule whose size was kept is still unattached while it holds (attaching takes a new revision):
	// its scaled size then follows from its own size and relative scale alone.
	if (KeptCapsule.Holds(Check.Primitive))
	{
		Check.bCapsule = true;
		Check.Scene = KeptCapsule.Capsule->GetCollisionScene();
		Check.Radius = KeptCapsule.Size.Radius;
		Check.HalfHeight = KeptCapsule.Size.HalfHeight;
	}
	else if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Check.Primitive))
	{
		Check.bCapsule = true;
		Check.Scene = Capsule->GetCollisionScene();
		Capsule->GetScaledCapsuleSize(Check.Radius, Check.HalfHeight);
		KeptCapsule = Capsule->GetAttachParent() ? FKeptCapsule() : FKeptCapsule(*Capsule, Check.Radius, Check.HalfHeight);
	}
	else
		GetCapsuleSize(Check.Radius, Check.HalfHeight);
	if (!Check.Scene) Check.Scene = UCollisionScene::Get(GetWorld());
	return Check;
}

bool UCharacterMovementComponent::FloorSweep(const FFloorCheck& Check, FHitResult& OutHit, const FVector& Start, const FVector& End, float Radius,
	float HalfHeight) const
{
	if (!Check.Primitive || !Check.Scene)
	{
		OutHit.Init(Start, End);
		return false;
	}
	const FCollisionShape Shape = Radius > 0.f ? FCollisionShape::MakeCapsule(Radius, HalfHeight) : FCollisionShape::LineShape;
	// The hit, or a miss from Start to End, written once straight into OutHit.
	bool bHit = false;
	WithFloorQuery(*Check.Primitive, GetOwner(), Shape,
		[&](const FCollisionQuery& Query) { bHit = Check.Scene->TraceSingle(OutHit, Start, End, Query); });
	return bHit;
}

void UCharacterMovementComponent::FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloorResult, bool bCanUseCachedLocation,
	const FHitResult* DownwardSweepResult) const
{
	FindFloorWith(MakeFloorCheck(), CapsuleLocation, OutFloorResult, bCanUseCachedLocation, DownwardSweepResult);
}

void UCharacterMovementComponent::FindFloorWith(const FFloorCheck& Check, const FVector& CapsuleLocation, FFindFloorResult& OutFloorResult,
	bool bCanUseCachedLocation, const FHitResult* DownwardSweepResult) const
{
	// Every way on fills the whole result (as ComputeFloorDist does).
	if (!Check.Primitive)
	{
		OutFloorResult.Clear();
		return;
	}
	const float Radius = Check.Radius, HalfHeight = Check.HalfHeight;
	// Walking looks a little further down, so that keeping the floor height cannot lose the floor.
	const float HeightCheckAdjust = IsMovingOnGround() ? MaxFloorDist + static_cast<float>(FMath::KindaSmallNumber) : -MaxFloorDist;
	const float SweepDistance = std::max(MaxFloorDist, MaxStepHeight + HeightCheckAdjust);
	UCollisionScene* Scene = bCanUseCachedLocation && !DownwardSweepResult ? Check.Scene : nullptr;
	if (!Scene)
	{
		// A unit pressed where it stood last frame (its step blocked at once) finds the floor kept there
		// as a standing unit does; a walking one is told apart by its place in line.
		const bool bAtKeptLevelFloor = StandingFloor.bFromLevelGround && StandingFloor.Location == CapsuleLocation;
		if (!DownwardSweepResult && ((bAtKeptLevelFloor && AnswerFromKeptLevelGround(Check, CapsuleLocation, SweepDistance, OutFloorResult)) ||
										FindFloorOnLevelGround(Check, CapsuleLocation, SweepDistance, OutFloorResult)))
			return;
		ComputeFloorDist(Check, CapsuleLocation, SweepDistance, SweepDistance, OutFloorResult, Radius, DownwardSweepResult);
		return;
	}

	// Standing still: the floor found last time holds while the capsule is where it was and nothing the
	// floor checks could meet below and around it has changed (the scene's footprint of that space, in
	// which others standing or walking about clear of the capsule's reach do not count: every floor
	// check sweeps straight down its axis).
	if (AnswerFromGroundFloor(Check, CapsuleLocation, SweepDistance, OutFloorResult)) return;
	const FBox Region = FloorCheckRegion(Check, CapsuleLocation, SweepDistance);
	FStandingFloor& Cache = StandingFloor;
	const bool bSamePlace = IsStandingFloorFor(Check, CapsuleLocation, SweepDistance);
	auto Footprint = [&](TArray<uint64>& Out) {
		WithFloorQuery(*Check.Primitive, GetOwner(), FCollisionShape::MakeCapsule(Radius, HalfHeight),
			[&](const FCollisionQuery& Query) { Scene->ComputeQueryFootprint(Region, Query, Out, &CapsuleLocation); });
	};
	const bool bFootprintTaken = bSamePlace && Cache.bFootprint;
	if (bFootprintTaken)
	{
		Footprint(ScratchFloorFootprint);
		if (Cache.Footprint == ScratchFloorFootprint)
		{
			OutFloorResult = Cache.Floor;
			return;
		}
	}
	ComputeFloorDist(Check, CapsuleLocation, SweepDistance, SweepDistance, OutFloorResult, Radius, nullptr);
	KeepStandingFloor(Check, CapsuleLocation, SweepDistance, OutFloorResult);
	Cache.bGroundAlone = IsOverGroundAlone(Check, Region, CapsuleLocation, Cache.ToGround);
	// The footprint only where the ground alone cannot tell next time.
	Cache.bFootprint = !Cache.bGroundAlone;
	if (!Cache.bFootprint) return;
	if (bFootprintTaken)
		std::swap(Cache.Footprint, ScratchFloorFootprint);
	else
		Footprint(Cache.Footprint);
}

FBox UCharacterMovementComponent::FloorCheckRegion(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance)
{
	const double ReachXY = static_cast<double>(Check.Radius) + 1.0;
	const double ReachUp = static_cast<double>(std::max(Check.Radius, Check.HalfHeight)) + 1.0;
	return FBox(CapsuleLocation - FVector(ReachXY, ReachXY, ReachUp + SweepDistance), CapsuleLocation + FVector(ReachXY, ReachXY, ReachUp));
}

bool UCharacterMovementComponent::IsStandingFloorFor(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance) const
{
	const FStandingFloor& Cache = StandingFloor;
	return Cache.bValid && Cache.Location == CapsuleLocation && Cache.Radius == Check.Radius && Cache.HalfHeight == Check.HalfHeight &&
		Cache.SweepDistance == SweepDistance && Cache.WalkableFloorZ == WalkableFloorZ;
}

void UCharacterMovementComponent::KeepStandingFloor(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance, const FFindFloorResult& Floor) const
{
	FStandingFloor& Cache = StandingFloor;
	Cache.bValid = true;
	Cache.Location = CapsuleLocation;
	Cache.Radius = Check.Radius;
	Cache.HalfHeight = Check.HalfHeight;
	Cache.SweepDistance = SweepDistance;
	Cache.WalkableFloorZ = WalkableFloorZ;
	Cache.Floor = Floor;
	Cache.GroundRevision = Check.Scene->GetTerrainRevision();
	Cache.bFromLevelGround = false;
}

bool UCharacterMovementComponent::bAnswerFloorFromGroundAlone = true;

bool UCharacterMovementComponent::AnswerFromGroundFloor(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance,
	FFindFloorResult& OutFloorResult) const
{
	// Kept where the checks could meet the ground alone, and they still can, the same ground answering
	// them alike (a unit standing in a crowd on open ground): that floor is the ground's, as before. Told
	// without the footprint, which lists every body about and the ground's heights.
	const FStandingFloor& Cache = StandingFloor;
	if (!bAnswerFloorFromGroundAlone || !Cache.bGroundAlone || !Check.Scene || !IsStandingFloorFor(Check, CapsuleLocation, SweepDistance) || Cache.GroundRevision != Check.Scene->GetTerrainRevision())
		return false;
	ECollisionResponse ToGround = ECR_Ignore;
	if (!IsOverGroundAlone(Check, FloorCheckRegion(Check, CapsuleLocation, SweepDistance), CapsuleLocation, ToGround) || ToGround != Cache.ToGround) return false;
	OutFloorResult = Cache.Floor;
	++NumGroundAloneFloors;
	return true;
}

bool UCharacterMovementComponent::AnswerFromKeptLevelGround(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance,
	FFindFloorResult& OutFloorResult) const
{
	const FStandingFloor& Cache = StandingFloor;
	if (!bAnswerFloorFromGroundAlone || !Cache.bFromLevelGround || !IsStandingFloorFor(Check, CapsuleLocation, SweepDistance)) return false;
	// What FindFloorOnLevelGround reads: its switches, the floor stood on (the same terrain, the kept
	// floor's actor), the capsule's query (ignoring its own actor alone, blocked by the ground), and the
	// ground (whose terrain revision also tells its collision switch and its field, and so the level under
	// the capsule).
	if (!bAnswerFloorFromLevelGround || !Check.bCapsule || !Check.Scene || !IsMovingOnGround()) return false;
	if (!CurrentFloor.IsWalkableFloor() || CurrentFloor.bLineTrace || CurrentFloor.HitResult.ImpactNormal.Z != 1.0 ||
		CurrentFloor.HitResult.Actor != Cache.Floor.HitResult.Actor)
		return false;
	const UPrimitiveComponent& Primitive = *Check.Primitive;
	const AActor* Owner = GetOwner();
	if (!Owner || Primitive.GetOwner() != Owner || !Primitive.GetMoveIgnoreActors().empty() || !Primitive.GetMoveIgnoreComponents().empty() ||
		Primitive.GetCollisionResponseToChannels().GetResponse(ECC_WorldStatic) != ECR_Block || Cache.GroundRevision != Check.Scene->GetTerrainRevision())
		return false;
	// Its proof, as then: the ground under the drop is the same, and the bodies about it let it pass.
	const FVector ProofEnd(CapsuleLocation.X, CapsuleLocation.Y, Cache.ProofEndZ);
	if (!Check.Scene->IsDropClearOfBodies(CapsuleLocation, ProofEnd, Check.Radius, Cache.ProofHalfHeight, Owner->GetUniqueID())) return false;
	OutFloorResult = Cache.Floor;
	++NumGroundAloneFloors;
	return true;
}

bool UCharacterMovementComponent::IsOverGroundAlone(const FFloorCheck& Check, const FBox& Region, const FVector& CapsuleLocation, ECollisionResponse& OutToGround) const
{
	const UPrimitiveComponent& Primitive = *Check.Primitive;
	const AActor* Owner = GetOwner();
	if (!Owner || !Primitive.GetMoveIgnoreActors().empty() || !Primitive.GetMoveIgnoreComponents().empty()) return false;
	OutToGround = Primitive.GetCollisionResponseToChannels().GetResponse(ECC_WorldStatic);
	return Check.Scene->IsUprightAxisClearOfBodies(Region, CapsuleLocation, Check.Radius, Owner->GetUniqueID());
}

bool UCharacterMovementComponent::bAnswerFloorFromLevelGround = true;

namespace
{
	// Whether every corner of the cells C0..C1 x R0..R1 (inside the field) stands at the height of the first.
	bool AreCellsLevel(const FHeightField& Field, int32 C0, int32 R0, int32 C1, int32 R1)
	{
		const float Height = Field.Heights[static_cast<size_t>(R0) * Field.Columns + C0];
		for (int32 Row = R0; Row <= R1 + 1; ++Row)
		{
			const float* Line = Field.Heights.data() + static_cast<size_t>(Row) * Field.Columns;
			for (int32 Column = C0; Column <= C1 + 1; ++Column)
				if (Line[Column] != Height) return false;
		}
		return true;
	}
}

bool UCharacterMovementComponent::IsLevelUnder(const ALandscape& Landscape, const ALandscape* KeptLandscape, const FVector& Location, double Radius,
	double& OutLevel) const
{
	const double MinX = Location.X - Radius, MinY = Location.Y - Radius, MaxX = Location.X + Radius, MaxY = Location.Y + Radius;
	const FLevelGround& Kept = LevelGround;
	if (KeptLandscape == &Landscape && Kept.FieldChanges == Landscape.GetHeightFieldChanges() && MinX >= Kept.MinX && MinY >= Kept.MinY &&
		MaxX <= Kept.MaxX && MaxY <= Kept.MaxY)
	{
		OutLevel = Kept.Level;
		return true;
	}
	return ReadLevelUnder(Landscape, MinX, MinY, MaxX, MaxY, OutLevel);
}

bool UCharacterMovementComponent::ReadLevelUnder(const ALandscape& Landscape, double MinX, double MinY, double MaxX, double MaxY, double& OutLevel) const
{
	const FHeightField& Field = Landscape.GetHeightField();
	FLevelGround& Kept = LevelGround;
	if (!Field.ContainsXY(MinX, MinY) || !Field.ContainsXY(MaxX, MaxY)) return false;
	const int32 C0 = static_cast<int32>(Field.ToGridX(MinX)), R0 = static_cast<int32>(Field.ToGridY(MinY));
	const int32 C1 = std::min(static_cast<int32>(Field.ToGridX(MaxX)), Field.Columns - 2);
	const int32 R1 = std::min(static_cast<int32>(Field.ToGridY(MaxY)), Field.Rows - 2);
	if (C0 > C1 || R0 > R1 || static_cast<size_t>(R1 + 1) * Field.Columns + C1 + 1 >= Field.Heights.size() || !AreCellsLevel(Field, C0, R0, C1, R1)) return false;
	// Kept for the steps that follow: the cells a few around those, where they are as level, else those.
	constexpr int32 Around = 2;
	int32 K0 = std::max(C0 - Around, 0), L0 = std::max(R0 - Around, 0);
	int32 K1 = std::min(C1 + Around, Field.Columns - 2), L1 = std::min(R1 + Around, Field.Rows - 2);
	const float Height = Field.Heights[static_cast<size_t>(R0) * Field.Columns + C0];
	if (Field.Heights[static_cast<size_t>(L0) * Field.Columns + K0] != Height || !AreCellsLevel(Field, K0, L0, K1, L1))
	{
		K0 = C0, L0 = R0, K1 = C1, L1 = R1;
	}
	Kept.Landscape = &Landscape;
	Kept.FieldChanges = Landscape.GetHeightFieldChanges();
	Kept.MinX = Field.Origin.X + K0 * Field.CellSize;
	Kept.MinY = Field.Origin.Y + L0 * Field.CellSize;
	Kept.MaxX = Field.Origin.X + (K1 + 1) * Field.CellSize;
	Kept.MaxY = Field.Origin.Y + (L1 + 1) * Field.CellSize;
	Kept.Level = Field.Origin.Z + Height;
	OutLevel = Kept.Level;
	return true;
}

bool UCharacterMovementComponent::bKeepLevelDrop = true;

bool UCharacterMovementComponent::WorkOutLevelDrop(const FLevelDrop::FFor& For, FLevelDrop& OutDrop) const
{
	OutDrop.bValid = false;
	const float Radius = For.Radius, HalfHeight = For.HalfHeight, SweepDistance = For.SweepDistance;
	const double Level = For.Level;
	const FVector CapsuleLocation(0.0, 0.0, For.StartZ);
	const float ShrinkHeight = (HalfHeight - Radius) * (1.f - ShrinkScale);
	const float TraceDistance = SweepDistance + ShrinkHeight;
	const FCollisionShape Shape = FCollisionShape::MakeCapsule(Radius, HalfHeight - ShrinkHeight);
	const FVector Start = CapsuleLocation, End = CapsuleLocation - FVector(0, 0, TraceDistance);
	const FVector Delta = End - Start;
	FVector P0, P1;
	double CoreRadius = 0.0;
	bool bSegment = false;
	if (!FConvexPrimitive::UprightCoreOf(Shape, Start, P0, P1, CoreRadius, bSegment)) return false;
	const FVector& Bottom = bSegment && P1.Z < P0.Z ? P1 : P0;
	const double Gap = Bottom.Z - CoreRadius - Level;
	const double Time = Gap / -Delta.Z;
	if (!(Gap >= LevelGroundProofBand) || Time > 1.0) return false;
	const float MaxPenetrationAdjust = std::max(MaxFloorDist, Radius);
	const float HitTime = static_cast<float>(Time);
	const float SweepResult = std::max(-MaxPenetrationAdjust, HitTime * TraceDistance - ShrinkHeight);
	if (SweepResult > SweepDistance) return false;
	// A level floor: walkable where the walkable slope is no steeper than flat.
	FHitResult Flat;
	Flat.bBlockingHit = true;
	Flat.ImpactNormal = FVector(0, 0, 1);
	if (!IsWalkable(Flat)) return false;

	OutDrop.For = For;
	OutDrop.TraceDistance = TraceDistance;
	OutDrop.ShapeHalfHeight = HalfHeight - ShrinkHeight;
	OutDrop.ProofHalfHeight = Shape.Size.Z;
	OutDrop.Time = Time;
	OutDrop.HitTime = HitTime;
	// The move is straight down (its X and Y exact zeros), and the square root of a square rounded to the
	// nearest is that number's size again, bit for bit: Delta.Size() without the root.
	OutDrop.Distance = static_cast<float>(Time * std::fabs(Delta.Z));
	OutDrop.SweepResult = SweepResult;
	OutDrop.ProofDrop = Gap - LevelGroundProofBand;
	OutDrop.bValid = true;
	return true;
}

bool UCharacterMovementComponent::FindFloorOnLevelGround(const FFloorCheck& Check, const FVector& CapsuleLocation, float SweepDistance,
	FFindFloorResult& OutFloorResult) const
{
	if (!bAnswerFloorFromLevelGround || !Check.bCapsule || !Check.Scene || !IsMovingOnGround()) return false;
	// The terrain the last floor stood on (read before the result, which may be that floor, is written).
	if (!CurrentFloor.IsWalkableFloor() || CurrentFloor.bLineTrace || CurrentFloor.HitResult.ImpactNormal.Z != 1.0) return false;
	// Kept aside: the result written below may be that floor.
	const TWeakObjectPtr<AActor> Ground = CurrentFloor.HitResult.Actor;
	AActor* GroundActor = Ground.Get();
	// Nearly always the terrain of the level rectangle kept from the step before, which needs no cast.
	const ALandscape* KeptLandscape = LevelGround.Landscape.Get();
	const ALandscape* Landscape = GroundActor && GroundActor == KeptLandscape ? KeptLandscape : Cast<ALandscape>(GroundActor);
	if (!Landscape || !Landscape->GetActorEnableCollision()) return false;
	const float Radius = Check.Radius, HalfHeight = Check.HalfHeight;
	if (!(Radius > 0.f)) return false;
	double Level = 0.0;
	if (!IsLevelUnder(*Landscape, KeptLandscape, CapsuleLocation, Radius, Level)) return false;

	// ComputeFloorDist's first sweep, straight down onto that level: its shape's lowest point meets the
	// ground right under it, as the scene works it out. At the height and over the level of the last
	// such floor, with the same capsule and reach, the drop is that floor's again: only where it stands
	// differs, which the hit is built from below.
	FLevelDrop& Drop = LevelDrop;
	const FLevelDrop::FFor& Last = Drop.For;
	if (bKeepLevelDrop && Drop.bValid && Last.StartZ == CapsuleLocation.Z && Last.Level == Level && Last.Radius == Radius && Last.HalfHeight == HalfHeight &&
		Last.SweepDistance == SweepDistance && Last.WalkableFloorZ == WalkableFloorZ)
		++NumKeptLevelDrops;
	else if (!WorkOutLevelDrop({CapsuleLocation.Z, Level, Radius, HalfHeight, SweepDistance, WalkableFloorZ}, Drop))
		return false;
	const FVector Start = CapsuleLocation, End = CapsuleLocation - FVector(0, 0, Drop.TraceDistance);
	const FVector Delta = End - Start;

	// Nothing but that ground under the capsule: no body the floor sweep blocks on has bounds reaching
	// into the space from the capsule down to just above the ground (a neighbour beside it counts only
	// within a hair of touching), and no other ground rises into it. What lies lower than the proof's band
	// is left unseen, and could put the floor at most that band higher.
	// Right after a clear step, the move's own check has shown that space but for a little below its feet,
	// which it looked at too: the scene answers from that for the query the floor sweep makes (the
	// capsule's channel and responses, its actor alone ignored) without looking at the bodies again.
	const FVector ProofEnd = Start - FVector(0, 0, Drop.ProofDrop);
	const UPrimitiveComponent& Primitive = *Check.Primitive;
	const AActor* Owner = GetOwner();
	const FCollisionResponseContainer& Responses = Primitive.GetCollisionResponseToChannels();
	const bool bIgnoresItselfAlone = Owner && Primitive.GetOwner() == Owner && Primitive.GetMoveIgnoreActors().empty() &&
		Primitive.GetMoveIgnoreComponents().empty() && Responses.GetResponse(ECC_WorldStatic) == ECR_Block && Landscape->GetUniqueID() != Owner->GetUniqueID();
	bool bClear = bIgnoresItselfAlone &&
		Check.Scene->IsDropClearAfterMove(Start, ProofEnd, Radius, Drop.ProofHalfHeight, Primitive.GetCollisionObjectType(), Responses, *Owner);
	const bool bAfterClearMove = bClear;
	// After a blocked or sliding step the bodies about the drop are nearly always round ones clear of it
	// (the neighbours pressed against), told without the query; only where they are not does the sweep's
	// check ask what each is to the query.
	if (!bClear && bIgnoresItselfAlone) bClear = Check.Scene->IsDropClear(Start, ProofEnd, Radius, Drop.ProofHalfHeight, Owner->GetUniqueID());
	if (!bClear)
		WithFloorQuery(Primitive, Owner, FCollisionShape::MakeCapsule(Radius, Drop.ShapeHalfHeight), [&](const FCollisionQuery& Query) {
			const ECollisionResponse ToGround = Query.Responses.GetResponse(ECC_WorldStatic);
			if (ToGround != ECR_Block || Query.Params->bIgnoreBlocks || Query.Params->IsActorIdIgnored(Landscape->GetUniqueID())) return;
			bClear = Check.Scene->IsSweepClear(Start, ProofEnd, Query);
		});
	if (!bClear) return false;

	// The hit as the scene makes it of that contact: the core's lowest point stands straight under the
	// capsule's centre.
	FHitResult& Hit = OutFloorResult.HitResult;
	Hit.Init(Start, End);
	Hit.bBlockingHit = true;
	Hit.Time = Drop.HitTime;
	Hit.Distance = Drop.Distance;
	Hit.Location = Start + Delta * Drop.Time;
	Hit.ImpactPoint = FVector(Start.X, Start.Y, Level);
	Hit.Normal = Hit.ImpactNormal = FVector(0, 0, 1);
	const FHeightField& Field = Landscape->GetHeightField();
	const int32 Column = std::min(static_cast<int32>(Field.ToGridX(Start.X)), Field.Columns - 2);
	const int32 Row = std::min(static_cast<int32>(Field.ToGridY(Start.Y)), Field.Rows - 2);
	Hit.Item = Row * (Field.Columns - 1) + Column;
	Hit.Actor = Ground;
	OutFloorResult.SetFromSweep(Hit, Drop.SweepResult, true);
	++NumLevelGroundFloors;
	// Worked out from the ground alone, this is the floor here for as long as nothing else comes within
	// reach of the checks and the ground stays the same: kept for a unit that does not get away from here
	// (one pressed into others), which the next floor check finds as a standing one does. A step that was
	// clear is seldom followed by none.
	if (!bAfterClearMove)
	{
		KeepStandingFloor(Check, CapsuleLocation, SweepDistance, OutFloorResult);
		FStandingFloor& Kept = StandingFloor;
		Kept.bGroundAlone = true;
		Kept.bFootprint = false;
		Kept.ToGround = ECR_Block;
		Kept.bFromLevelGround = true;
		Kept.ProofEndZ = ProofEnd.Z;
		Kept.ProofHalfHeight = Drop.ProofHalfHeight;
	}
	return true;
}

void UCharacterMovementComponent::ComputeFloorDist(const FFloorCheck& Check, const FVector& CapsuleLocation, float LineDistance, float SweepDistance,
	FFindFloorResult& OutFloorResult, float SweepRadius, const FHitResult* DownwardSweepResult) const
{
	const float Radius = Check.Radius, HalfHeight = Check.HalfHeight;

	// Every way on fills the whole result: from a sweep's hit (set from it, or swept straight into it),
	// else cleared.
	bool bSkipSweep = false;
	if (DownwardSweepResult && DownwardSweepResult->IsValidBlockingHit() && DownwardSweepResult->TraceStart.Z > DownwardSweepResult->TraceEnd.Z &&
		(DownwardSweepResult->TraceStart - DownwardSweepResult->TraceEnd).SizeSquared2D() <= FMath::KindaSmallNumber &&
		IsWithinEdgeTolerance(DownwardSweepResult->Location, DownwardSweepResult->ImpactPoint, Radius))
	{
		// A sweep just made straight down answers already.
		bSkipSweep = true;
		const bool bWalkable = IsWalkable(*DownwardSweepResult);
		OutFloorResult.SetFromSweep(*DownwardSweepResult, static_cast<float>(CapsuleLocation.Z - DownwardSweepResult->Location.Z), bWalkable);
		if (bWalkable) return;
	}
	const bool bSweep = !bSkipSweep && SweepDistance >= LineDistance && SweepDistance > 0.f && SweepRadius > 0.f;
	if (!bSkipSweep && !bSweep) OutFloorResult.Clear();
	if (SweepDistance < LineDistance) return;

	if (bSweep)
	{
		// A shorter capsule, so that a sweep starting on a surface still measures it and can pull out.
		float ShrinkHeight = (HalfHeight - Radius) * (1.f - ShrinkScale);
		float TraceDistance = SweepDistance + ShrinkHeight;
		float SweepHalfHeight = HalfHeight - ShrinkHeight;
		// Swept straight into the result's hit (a trace fills it whole, a miss too) rather than copied there.
		FHitResult& Hit = OutFloorResult.HitResult;
		bool bBlocking = FloorSweep(Check, Hit, CapsuleLocation, CapsuleLocation - FVector(0, 0, TraceDistance), SweepRadius, SweepHalfHeight);
		if (bBlocking && (Hit.bStartPenetrating || !IsWithinEdgeTolerance(CapsuleLocation, Hit.ImpactPoint, SweepRadius)))
		{
			// Something beside the capsule: a narrower, shorter capsule looks past it.
			const float NarrowRadius = std::max(0.f, SweepRadius - SweepEdgeRejectDistance - static_cast<float>(FMath::KindaSmallNumber));
			if (NarrowRadius > FMath::KindaSmallNumber)
			{
				ShrinkHeight = (HalfHeight - Radius) * (1.f - ShrinkScaleOverlap);
				TraceDistance = SweepDistance + ShrinkHeight;
				SweepHalfHeight = std::max(HalfHeight - ShrinkHeight, NarrowRadius);
				bBlocking = FloorSweep(Check, Hit, CapsuleLocation, CapsuleLocation - FVector(0, 0, TraceDistance), NarrowRadius, SweepHalfHeight);
			}
		}
		if (bBlocking)
		{
			// Negative distances are kept: they pull the capsule out of a floor it sank into.
			const float MaxPenetrationAdjust = std::max(MaxFloorDist, Radius);
			const float SweepResult = std::max(-MaxPenetrationAdjust, Hit.Time * TraceDistance - ShrinkHeight);
			OutFloorResult.SetFromSweep(Hit, SweepResult, false);
			if (Hit.IsValidBlockingHit() && IsWalkable(Hit) && SweepResult <= SweepDistance)
			{
				OutFloorResult.bWalkableFloor = true;
				return;
			}
		}
		else
			// Nothing met: nothing found.
			OutFloorResult.Clear();
	}
	// A sweep that met nothing at all leaves nothing for a line trace to find; one that met an edge
	// (or started inside) is checked straight down from the centre.
	if (!OutFloorResult.bBlockingHit && !OutFloorResult.HitResult.bStartPenetrating)
	{
		OutFloorResult.FloorDist = SweepDistance;
		return;
	}
	if (LineDistance > 0.f)
	{
		const float TraceDistance = LineDistance + HalfHeight;
		FHitResult Hit;
		if (FloorSweep(Check, Hit, CapsuleLocation, CapsuleLocation - FVector(0, 0, TraceDistance), 0.f, 0.f) && Hit.Time > 0.f)
		{
			const float MaxPenetrationAdjust = std::max(MaxFloorDist, Radius);
			const float LineResult = std::max(-MaxPenetrationAdjust, Hit.Time * TraceDistance - HalfHeight);
			OutFloorResult.bBlockingHit = true;
			if (LineResult <= LineDistance && IsWalkable(Hit))
			{
				OutFloorResult.SetFromLineTrace(Hit, OutFloorResult.FloorDist, LineResult, true);
				return;
			}
		}
	}
	OutFloorResult.bWalkableFloor = false;
}

void UCharacterMovementComponent::AdjustFloorHeight()
{
	if (!CurrentFloor.IsWalkableFloor()) return;
	float OldFloorDist = CurrentFloor.FloorDist;
	if (CurrentFloor.bLineTrace)
	{
		if (OldFloorDist < MinFloorDist && CurrentFloor.LineDist >= MinFloorDist) return;
		OldFloorDist = CurrentFloor.LineDist;
	}
	// Most steps end inside the band: the component is looked up only to be moved.
	if (OldFloorDist >= MinFloorDist && OldFloorDist <= MaxFloorDist) return;
	USceneComponent* Updated = GetUpdatedComponent();
	if (!Updated) return;
	const double InitialZ = GetWorldLocationOf(*Updated).Z;
	const float MoveDist = (MinFloorDist + MaxFloorDist) * 0.5f - OldFloorDist;
	FHitResult AdjustHit;
	SafeMoveUpdatedComponent(FVector(0, 0, MoveDist), Updated->GetComponentQuat(), true, AdjustHit);
	if (!AdjustHit.IsValidBlockingHit())
		CurrentFloor.FloorDist += MoveDist;
	else if (MoveDist > 0.f)
		CurrentFloor.FloorDist += static_cast<float>(GetWorldLocationOf(*Updated).Z - InitialZ);
	else
	{
		CurrentFloor.FloorDist = static_cast<float>(GetWorldLocationOf(*Updated).Z - AdjustHit.Location.Z);
		if (IsWalkable(AdjustHit)) CurrentFloor.SetFromSweep(AdjustHit, CurrentFloor.FloorDist, true);
	}
	bJustTeleported = true;
}

// Crowds ------------------------------------------------------------------------------------------------

bool UCharacterMovementComponent::PushApartFromPawns()
{
	USceneComponent* Updated = GetUpdatedComponent();
	const UPrimitiveComponent* Primitive = GetUpdatedPrimitive();
	UCollisionScene* Scene = UCollisionScene::Get(GetWorld());
	if (!Updated || !Primitive || !Scene) return false;
	const ECollisionResponse ToPawns = Primitive->GetCollisionResponseToChannels().GetResponse(ECC_Pawn);
	if (ToPawns != ECR_Block) return false;
	float Radius = 0.f, HalfHeight = 0.f;
	GetCapsuleSize(Radius, HalfHeight);
	if (Radius <= 0.f) return false;

	static const FName TraceTag("PushApartFromPawns");
	FCollisionQueryParams Params(TraceTag, false, GetOwner());
	Params.AddIgnoredActors(Primitive->GetMoveIgnoreActors());
	Params.AddIgnoredComponents(Primitive->GetMoveIgnoreComponents());
	const FVector Start = GetWorldLocationOf(*Updated);
	const FQuat Rotation = Updated->GetComponentQuat();
	const FCollisionShape Shape = Primitive->GetCollisionShape();

	// Half of every overlap with another character (it takes the other half on its own turn), no more
	// than a radius a frame: a crowd on one spot spreads out over a few frames instead of each member
	// jumping clear of all the others at once.
	FCollisionResponseContainer OnlyPawns(ECR_Ignore);
	OnlyPawns.SetResponse(ECC_Pawn, ECR_Block);
	FVector Adjustment;
	const FCollisionQuery Overlaps = FCollisionQuery::ByChannel(Primitive->GetCollisionObjectType(), Shape, Rotation, Params, FCollisionResponseParams(OnlyPawns));
	if (!Scene->ComputeBlockingPenetration(Start, Overlaps, Adjustment)) return false;
	Adjustment.Z = 0.0;
	Adjustment = (Adjustment * 0.5).GetClampedToMaxSize(Radius);
	if (Adjustment.IsNearlyZero()) return false;

	// Whatever else blocks the capsule (walls, structures, the ground's rises) stops the push.
	FCollisionResponseContainer NoPawns = Primitive->GetCollisionResponseToChannels();
	NoPawns.SetResponse(ECC_Pawn, ECR_Ignore);
	const FCollisionQuery Push = FCollisionQuery::ByChannel(Primitive->GetCollisionObjectType(), Shape, Rotation, Params, FCollisionResponseParams(NoPawns));
	static thread_local TArray<FHitResult> Hits;
	FVector Moved = Adjustment;
	if (Scene->Trace(UCollisionScene::EQueryMode::Single, Hits, Start, Start + Adjustment, Push) && !Hits.empty())
	{
		if (Hits[0].bStartPenetrating) return false;
		// A little short of what stopped it, so the next sweep does not start touching it.
		const double Reached = Adjustment.Size() * Hits[0].Time;
		Moved = Adjustment.GetSafeNormal() * std::max(0.0, Reached - WallSkin);
	}
	if (Moved.IsNearlyZero()) return false;
	Updated->SetWorldLocation(Start + Moved);
	bJustTeleported = true;
	return true;
}

// Walking -----------------------------------------------------------------------------------------------

FVector UCharacterMovementComponent::ComputeGroundMovementDelta(const FVector& Delta, const FHitResult& RampHit, bool bHitFromLineTrace) const
{
	const FVector FloorNormal = RampHit.ImpactNormal;
	const FVector ContactNormal = RampHit.Normal;
	if (FloorNormal.Z < 1.0 - FMath::KindaSmallNumber && FloorNormal.Z > FMath::KindaSmallNumber && ContactNormal.Z > FMath::KindaSmallNumber &&
		!bHitFromLineTrace && IsWalkable(RampHit))
		// Parallel to the ramp, keeping the horizontal part of the move.
		return FVector(Delta.X, Delta.Y, -(FloorNormal | Delta) / FloorNormal.Z);
	return Delta;
}

bool UCharacterMovementComponent::CanStepUp(const FHitResult& Hit) const
{
	if (!Hit.IsValidBlockingHit() || MovementMode == MOVE_Falling) return false;
	// Nobody climbs onto another character.
	const UPrimitiveComponent* Component = Hit.GetComponent();
	return !Component || Component->GetCollisionObjectType() != ECC_Pawn;
}

void UCharacterMovementComponent::MoveAlongFloor(const FVector& InVelocity, float DeltaSeconds, FStepDownResult* OutStepDownResult)
{
	USceneComponent* Updated = GetUpdatedComponent();
	if (!Updated || !CurrentFloor.IsWalkableFloor()) return;
	const FVector Delta = FVector(InVelocity.X, InVelocity.Y, 0.0) * DeltaSeconds;
	FHitResult Hit;
	FVector RampVector = ComputeGroundMovementDelta(Delta, CurrentFloor.HitResult, CurrentFloor.bLineTrace);
	SafeMoveUpdatedComponent(RampVector, Updated->GetComponentQuat(), true, Hit);
	float LastMoveTimeSlice = DeltaSeconds;
	if (Hit.bStartPenetrating)
	{
		// Stuck even after pushing out: deflect off it rather than stand still.
		HandleImpact(Hit);
		SlideAlongSurface(Delta, 1.f, Hit.Normal, Hit, true);
		return;
	}
	if (!Hit.IsValidBlockingHit()) return;

	float PercentTimeApplied = Hit.Time;
	if (Hit.Time > 0.f && Hit.Normal.Z > FMath::KindaSmallNumber && IsWalkable(Hit))
	{
		// Another walkable slope: go on along it.
		const float InitialPercentRemaining = 1.f - PercentTimeApplied;
		RampVector = ComputeGroundMovementDelta(Delta * InitialPercentRemaining, Hit, false);
		LastMoveTimeSlice = InitialPercentRemaining * LastMoveTimeSlice;
		SafeMoveUpdatedComponent(RampVector, Updated->GetComponentQuat(), true, Hit);
		PercentTimeApplied = FMath::Clamp(PercentTimeApplied + Hit.Time * InitialPercentRemaining, 0.f, 1.f);
	}
	if (!Hit.IsValidBlockingHit()) return;
	if (CanStepUp(Hit) && StepUp(FVector(0, 0, -1), Delta * (1.f - PercentTimeApplied), Hit, OutStepDownResult)) return;
	HandleImpact(Hit, LastMoveTimeSlice, RampVector);
	SlideAlongSurface(Delta, 1.f - PercentTimeApplied, Hit.Normal, Hit, true);
}

bool UCharacterMovementComponent::StepUp(const FVector& GravDir, const FVector& Delta, const FHitResult& InHit, FStepDownResult* OutStepDownResult)
{
	USceneComponent* Updated = GetUpdatedComponent();
	if (!Updated || !CanStepUp(InHit) || MaxStepHeight <= 0.f || GravDir.IsZero()) return false;
	const FVector OldLocation = GetWorldLocationOf(*Updated);
	const FQuat Rotation = Updated->GetComponentQuat();
	float Radius = 0.f, HalfHeight = 0.f;
	GetCapsuleSize(Radius, HalfHeight);

	// The top of the capsule hitting something is no step.
	const double InitialImpactZ = InHit.ImpactPoint.Z;
	if (InitialImpactZ > OldLocation.Z + (HalfHeight - Radius)) return false;

	float StepTravelUpHeight = MaxStepHeight;
	float StepTravelDownHeight = StepTravelUpHeight;
	const double StepSideZ = -(InHit.ImpactNormal | GravDir);
	double InitialFloorBaseZ = OldLocation.Z - HalfHeight;
	double FloorPointZ = InitialFloorBaseZ;
	if (IsMovingOnGround() && CurrentFloor.IsWalkableFloor())
	{
		// The step height counts from the floor itself, not from where the capsule floats above it.
		const float FloorDist = std::max(0.f, CurrentFloor.GetDistanceToFloor());
		InitialFloorBaseZ -= FloorDist;
		StepTravelUpHeight = std::max(StepTravelUpHeight - FloorDist, 0.f);
		StepTravelDownHeight = MaxStepHeight + MaxFloorDist * 2.f;
		const bool bHitVerticalFace = !IsWithinEdgeTolerance(InHit.Location, InHit.ImpactPoint, Radius);
		if (!CurrentFloor.bLineTrace && !bHitVerticalFace)
			FloorPointZ = CurrentFloor.HitResult.ImpactPoint.Z;
		else
			FloorPointZ -= CurrentFloor.FloorDist;
	}
	// Something under the floor's level is not a step up.
	if (InitialImpactZ <= InitialFloorBaseZ) return false;

	auto Revert = [&] {
		Updated->SetWorldLocation(OldLocation);
		return false;
	};

	FHitResult SweepUpHit;
	MoveUpdatedComponent(-GravDir * StepTravelUpHeight, Rotation, true, &SweepUpHit);
	if (SweepUpHit.bStartPenetrating) return Revert();

	FHitResult Hit;
	MoveUpdatedComponent(Delta, Rotation, true, &Hit);
	if (Hit.bBlockingHit)
	{
		if (Hit.bStartPenetrating) return Revert();
		if (SweepUpHit.bBlockingHit) HandleImpact(SweepUpHit);
		HandleImpact(Hit);
		if (IsFalling()) return true;
		const float ForwardHitTime = Hit.Time;
		const float ForwardSlideAmount = SlideAlongSurface(Delta, 1.f - Hit.Time, Hit.Normal, Hit, true);
		if (IsFalling()) return Revert();
		// Blocked ahead and no way along it: the step gained nothing.
		if (ForwardHitTime == 0.f && ForwardSlideAmount == 0.f) return Revert();
	}

	MoveUpdatedComponent(GravDir * StepTravelDownHeight, Updated->GetComponentQuat(), true, &Hit);
	if (Hit.bStartPenetrating) return Revert();
	FStepDownResult StepDownResult;
	if (Hit.IsValidBlockingHit())
	{
		const double DeltaZ = Hit.ImpactPoint.Z - FloorPointZ;
		if (DeltaZ > MaxStepHeight) return Revert();
		if (!IsWalkable(Hit))
		{
			// Onto a slope that faces the move, or one higher than the start: no.
			if ((Delta | Hit.ImpactNormal) < 0.0) return Revert();
			if (Hit.Location.Z > OldLocation.Z) return Revert();
		}
		if (!IsWithinEdgeTolerance(Hit.Location, Hit.ImpactPoint, Radius)) return Revert();
		if (DeltaZ > 0.0 && !CanStepUp(Hit)) return Revert();
		if (OutStepDownResult)
		{
			FindFloor(GetWorldLocationOf(*Updated), StepDownResult.FloorResult, false, &Hit);
			if (Hit.Location.Z > OldLocation.Z && !StepDownResult.FloorResult.bBlockingHit && StepSideZ < MaxStepSideZ) return Revert();
			StepDownResult.bComputedFloor = true;
		}
	}
	if (OutStepDownResult) *OutStepDownResult = StepDownResult;
	bJustTeleported = true;
	return true;
}

float UCharacterMovementComponent::SlideAlongSurface(const FVector& Delta, float Time, const FVector& InNormal, FHitResult& Hit, bool bHandleImpact)
{
	if (!Hit.bBlockingHit) return 0.f;
	FVector Normal = InNormal;
	if (IsMovingOnGround())
	{
		if (Normal.Z > 0.0)
		{
			// Never pushed up a slope too steep to walk.
			if (!IsWalkable(Hit)) Normal = Normal.GetSafeNormal2D();
		}
		else if (Normal.Z < -FMath::KindaSmallNumber && CurrentFloor.FloorDist < MinFloorDist && CurrentFloor.bBlockingHit)
		{
			// Nor pushed down into the floor by something pressing on the capsule's upper half.
			const FVector FloorNormal = CurrentFloor.HitResult.Normal;
			if ((Delta | FloorNormal) < 0.0 && FloorNormal.Z < 1.0 - 1.e-5) Normal = FloorNormal;
			Normal = Normal.GetSafeNormal2D();
		}
	}
	return Super::SlideAlongSurface(Delta, Time, Normal, Hit, bHandleImpact);
}

void UCharacterMovementComponent::TwoWallAdjust(FVector& Delta, const FHitResult& Hit, const FVector& OldHitNormal) const
{
	Super::TwoWallAdjust(Delta, Hit, OldHitNormal);
	if (!IsMovingOnGround()) return;
	// On the ground a slide between two walls neither climbs what cannot be walked nor digs into the floor.
	if (Delta.Z > 0.0)
	{
		if ((Hit.Normal.Z >= GetWalkableFloorZ() || IsWalkable(Hit)) && Hit.Normal.Z > FMath::KindaSmallNumber)
		{
			const double Time = 1.0 - Hit.Time;
			const FVector ScaledDelta = Delta.GetSafeNormal() * Delta.Size();
			Delta = FVector(Delta.X, Delta.Y, ScaledDelta.Z / Hit.Normal.Z) * Time;
		}
		else
			Delta.Z = 0.0;
	}
	else if (Delta.Z < 0.0 && CurrentFloor.FloorDist < MinFloorDist && CurrentFloor.bBlockingHit)
		Delta.Z = 0.0;
}

void UCharacterMovementComponent::KeepNeighbourhoodForStep(const FFloorCheck& Check, const FVector& Location, double Travel) const
{
	if (!Check.bCapsule || !Check.Scene) return;
	const float Radius = Check.Radius, HalfHeight = Check.HalfHeight;
	// What the move and the floor check at its end reach: a slide after a blocked move (which ends
	// within twice the step of its start) gathers for itself, as keeping room for it around every step
	// costs more, even in a crowd, than the slides' own gathers. The floor checks look a step and the
	// floor's band below the feet, and a ramp lifts or lowers the feet by at most the step.
	const double Side = static_cast<double>(Radius) + Travel + 1.0;
	const double Up = static_cast<double>(HalfHeight) + Travel + 1.0;
	const double Down = static_cast<double>(HalfHeight) + MaxStepHeight + 2.0 * MaxFloorDist + Travel + 1.0;
	Check.Scene->KeepBodiesAround(FBox(Location - FVector(Side, Side, Down), Location + FVector(Side, Side, Up)), *Check.Primitive);
}

void UCharacterMovementComponent::PhysWalking(float DeltaTime, int32 Iterations)
{
	USceneComponent* Updated = GetUpdatedComponent();
	if (!Updated || DeltaTime < MinTickTime) return;
	float RemainingTime = DeltaTime;
	while (RemainingTime >= MinTickTime && Iterations < MaxSimulationIterations && IsMovingOnGround())
	{
		++Iterations;
		bJustTeleported = false;
		const float TimeTick = GetSimulationTimeStep(RemainingTime, Iterations);
		RemainingTime -= TimeTick;
		const FVector OldLocation = GetWorldLocationOf(*Updated);

		Velocity.Z = 0.0;
		Acceleration.Z = 0.0;
		CalcVelocity(TimeTick, GroundFriction, false, GetMaxBrakingDeceleration());
		const FVector MoveVelocity = Velocity;
		const FVector Delta = MoveVelocity * TimeTick;
		const bool bZeroDelta = Delta.IsNearlyZero();
		StepDown.bComputedFloor = false;
		// The capsule, its size and its scene, for the neighbourhood kept and the floor check at the end
		// (a move changes none of them).
		const FFloorCheck Check = MakeFloorCheck();
		if (bZeroDelta)
			RemainingTime = 0.f;
		else
		{
			// The step's move, floor checks and overlap update share one gather of the bodies around it.
			KeepNeighbourhoodForStep(Check, OldLocation, Delta.Size());
			const FScopedKeptContacts KeptContactsForMove(*this);
			MoveAlongFloor(MoveVelocity, TimeTick, &StepDown);
			if (!IsMovingOnGround())
			{
				StartNewPhysics(RemainingTime, Iterations);
				return;
			}
		}

		auto FindStepFloor = [&](FFindFloorResult& OutFloor) {
			if (StepDown.bComputedFloor)
				OutFloor = StepDown.FloorResult;
			else
				FindFloorWith(Check, GetWorldLocationOf(*Updated), OutFloor, bZeroDelta, nullptr);
		};
		if (bCanWalkOffLedges)
			FindStepFloor(CurrentFloor);
		else
		{
			// Not allowed off the edge: the floor the step leads onto is looked at before it is taken, and
			// without one the character goes back to where this step began, still on the floor it had (a
			// floor is a large record, and only such a character needs one aside).
			FFindFloorResult StepFloor;
			FindStepFloor(StepFloor);
			if (!StepFloor.IsWalkableFloor())
			{
				Updated->SetWorldLocation(OldLocation);
				Velocity = FVector::ZeroVector;
				RemainingTime = 0.f;
				break;
			}
			CurrentFloor = StepFloor;
		}
		if (CurrentFloor.IsWalkableFloor())
			AdjustFloorHeight();
		else if (CurrentFloor.HitResult.bStartPenetrating && RemainingTime <= 0.f)
		{
			// The floor check started inside something: push out of it, look again next frame.
			FHitResult Hit = CurrentFloor.HitResult;
			Hit.TraceEnd = Hit.TraceStart + FVector(0, 0, MaxFloorDist);
			if (!ResolvePenetration(GetPenetrationAdjustment(Hit), Hit, Updated->GetComponentQuat())) PushApartFromPawns();
			bForceNextFloorCheck = true;
		}
		if (!CurrentFloor.IsWalkableFloor() && !CurrentFloor.HitResult.bStartPenetrating)
		{
			// Walked off a ledge.
			SetMovementMode(MOVE_Falling);
			StartNewPhysics(RemainingTime, Iterations);
			return;
		}
		// The velocity is what the move actually did (a slide along a wall is slower).
		const FVector NewLocation = GetWorldLocationOf(*Updated);
		if (IsMovingOnGround() && !bJustTeleported && TimeTick >= MinTickTime)
		{
			Velocity = (NewLocation - OldLocation) / TimeTick;
			Velocity.Z = 0.0;
		}
		if (NewLocation == OldLocation)
		{
			RemainingTime = 0.f;
			break;
		}
	}
	if (IsMovingOnGround()) Velocity.Z = 0.0;
}

// Falling -----------------------------------------------------------------------------------------------

bool UCharacterMovementComponent::IsValidLandingSpot(const FVector& CapsuleLocation, const FHitResult& Hit) const
{
	if (!Hit.bBlockingHit) return false;
	float Radius = 0.f, HalfHeight = 0.f;
	GetCapsuleSize(Radius, HalfHeight);
	if (!Hit.bStartPenetrating)
	{
		if (!IsWalkable(Hit)) return false;
		// Only the lower hemisphere lands.
		if (Hit.ImpactPoint.Z >= CapsuleLocation.Z - (HalfHeight - Radius)) return false;
		if (!IsWithinEdgeTolerance(Hit.Location, Hit.ImpactPoint, Radius)) return false;
	}
	else if (Hit.Normal.Z < FMath::KindaSmallNumber)
		return false;
	FFindFloorResult Floor;
	FindFloor(CapsuleLocation, Floor, false, &Hit);
	return Floor.IsWalkableFloor();
}

void UCharacterMovementComponent::ProcessLanded(const FHitResult&, float RemainingTime, int32 Iterations)
{
	SetMovementMode(DefaultLandMovementMode);
	StartNewPhysics(RemainingTime, Iterations);
}

void UCharacterMovementComponent::PhysFalling(float DeltaTime, int32 Iterations)
{
	USceneComponent* Updated = GetUpdatedComponent();
	if (!Updated || DeltaTime < MinTickTime) return;
	float RemainingTime = DeltaTime;
	while (RemainingTime >= MinTickTime && Iterations < MaxSimulationIterations && IsFalling())
	{
		++Iterations;
		const float TimeTick = GetSimulationTimeStep(RemainingTime, Iterations);
		RemainingTime -= TimeTick;
		const FVector OldVelocity = Velocity;

		// Sideways: the requested move with the air's braking; down: gravity.
		Velocity.Z = 0.0;
		CalcVelocity(TimeTick, 0.f, false, GetMaxBrakingDeceleration());
		Velocity.Z = OldVelocity.Z + GetGravityZ() * TimeTick;
		Velocity.Z = FMath::Clamp(Velocity.Z, -TerminalVelocity, TerminalVelocity);
		const FVector Adjusted = (OldVelocity + Velocity) * 0.5 * TimeTick;

		FHitResult Hit;
		SafeMoveUpdatedComponent(Adjusted, Updated->GetComponentQuat(), true, Hit);
		if (!Hit.bBlockingHit) continue;
		if (IsValidLandingSpot(GetWorldLocationOf(*Updated), Hit))
		{
			ProcessLanded(Hit, RemainingTime + TimeTick * (1.f - Hit.Time), Iterations);
			return;
		}
		HandleImpact(Hit, TimeTick, Adjusted);
		const FVector OldHitNormal = Hit.Normal;
		SlideAlongSurface(Adjusted, 1.f - Hit.Time, Hit.Normal, Hit, true);
		if (Hit.bBlockingHit && IsValidLandingSpot(GetWorldLocationOf(*Updated), Hit))
		{
			ProcessLanded(Hit, RemainingTime, Iterations);
			return;
		}
		// Falling down a wall keeps the fall; the push into the wall is gone.
		if ((Velocity | OldHitNormal) < 0.0) Velocity -= OldHitNormal * (Velocity | OldHitNormal);
	}
}

// Flying ------------------------------------------------------------------------------------------------

void UCharacterMovementComponent::PhysFlying(float DeltaTime, int32 Iterations)
{
	USceneComponent* Updated = GetUpdatedComponent();
	if (!Updated || DeltaTime < MinTickTime) return;
	float RemainingTime = DeltaTime;
	while (RemainingTime >= MinTickTime && Iterations < MaxSimulationIterations && MovementMode == MOVE_Flying)
	{
		++Iterations;
		bJustTeleported = false;
		const float TimeTick = GetSimulationTimeStep(RemainingTime, Iterations);
		RemainingTime -= TimeTick;
		const FVector OldLocation = GetWorldLocationOf(*Updated);
		CalcVelocity(TimeTick, FlyingFriction, true, GetMaxBrakingDeceleration());
		const FVector Adjusted = Velocity * TimeTick;
		FHitResult Hit;
		SafeMoveUpdatedComponent(Adjusted, Updated->GetComponentQuat(), true, Hit);
		if (Hit.bBlockingHit)
		{
			HandleImpact(Hit, TimeTick, Adjusted);
			SlideAlongSurface(Adjusted, 1.f - Hit.Time, Hit.Normal, Hit, true);
		}
		if (!bJustTeleported) Velocity = (GetWorldLocationOf(*Updated) - OldLocation) / TimeTick;
	}
}
