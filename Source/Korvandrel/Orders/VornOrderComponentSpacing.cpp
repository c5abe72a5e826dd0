// Spacing of troops fighting one target: each walks up to its own slot on a ring around the target,
// steps back from an enemy that stands too close, and steps sideways away from an ally at its elbow.
#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionGeometry.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/ConvexPrimitive.h"
#include "Engine/Core/Log.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornFighterPlaces.h"
#include "Korvandrel/Units/VornCharacterMovement.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
	bool IsTroopKind(EVornUnitKind Kind)
	{
		return Kind == EVornUnitKind::LaneCreep || Kind == EVornUnitKind::SquadSoldier;
	}

	// A living fighter of Unit's side other than Unit.
	bool IsFightingAlly(const AVornUnitBase* Unit, const AVornUnitBase* Other)
	{
		return Other != Unit && !Other->bIsDead && FVornFighterPlaces::IsFighterKind(Other->UnitKind) && Other->GetTeam() == Unit->GetTeam();
	}

	FVector Flat(const FVector& V)
	{
		return FVector(V.X, V.Y, 0.0);
	}

	// Direction turned in plan view by the angle whose cosine and sine are C and S.
	FVector RotateFlat(const FVector& Direction, double C, double S)
	{
		return FVector(Direction.X * C - Direction.Y * S, Direction.X * S + Direction.Y * C, 0.0);
	}

	FVector RotateFlat(const FVector& Direction, double Radians)
	{
		return RotateFlat(Direction, std::cos(Radians), std::sin(Radians));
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

	// An ally's approach slot keeps the others away for this long after it was taken.
	constexpr float SlotShownSeconds = 0.6f;

	// The points an approach slot is chosen among, in the order they are tried: on the ring around the
	// target, straight ahead and then further and further to either side (0, +s, -s, +2s, -2s, +3s, -3s).
	constexpr int32 ApproachPointCount = 7;
	using FApproachPoints = std::array<FVector, ApproachPointCount>;

	// The cosines and sines of the turns from straight ahead to each approach point, for one step between
	// points. The step follows from the spacing and the ring, which troops of a kind share, so a few steps
	// kept serve nearly every choice: the same step gives the same turns, to the bit.
	struct FApproachTurns
	{
		double Step = std::numeric_limits<double>::quiet_NaN();
		std::array<double, ApproachPointCount> Cos{};
		std::array<double, ApproachPointCount> Sin{};
	};

	const FApproachTurns& ApproachTurnsFor(double Step)
	{
		// Game thread only, like the spacing buffers.
		static std::array<FApproachTurns, 4> Kept;
		static size_t Oldest = 0;
		for (const FApproachTurns& Turns : Kept)
			if (Turns.Step == Step) return Turns;
		FApproachTurns& Turns = Kept[Oldest];
		Oldest = (Oldest + 1) % Kept.size();
		Turns.Step = Step;
		for (int32 Index = 0; Index < ApproachPointCount; ++Index)
		{
			const int32 Multiple = (Index + 1) / 2;
			const double Angle = Index == 0 ? 0.0 : (Index % 2 == 1 ? 1.0 : -1.0) * Multiple * Step;
			Turns.Cos[Index] = std::cos(Angle);
			Turns.Sin[Index] = std::sin(Angle);
		}
		return Turns;
	}

	FApproachPoints MakeApproachPoints(const FVector& TargetLocation, const FVector& Direction, double Ring, float Spacing)
	{
		const FApproachTurns& Turns = ApproachTurnsFor(Spacing * 1.1 / Ring);
		FApproachPoints Points;
		for (int32 Index = 0; Index < ApproachPointCount; ++Index)
			Points[Index] = TargetLocation + RotateFlat(Direction, Turns.Cos[Index], Turns.Sin[Index]) * Ring;
		return Points;
	}

	// The point with the most room, stopping at the first with Spacing of it. RoomOf gives the room of a
	// point; when it sets bGivenUp the choice is abandoned.
	template <class FRoomOf> FVector PickApproachPoint(const FApproachPoints& Points, float Spacing, FRoomOf&& RoomOf, bool& bGivenUp)
	{
		FVector Best = FVector::ZeroVector;
		double BestClearance = -1.0;
		for (const FVector& Candidate : Points)
		{
			const double Room = RoomOf(Candidate);
			if (bGivenUp) return Best;
			if (Room > BestClearance)
			{
				BestClearance = Room;
				Best = Candidate;
			}
			if (BestClearance >= Spacing) break;
		}
		return Best;
	}

	// Approach slots taken in the last moments, filed by the grid cell of their point, so that a slot
	// search reads the slots near the points it tries instead of every unit around the target. An entry
	// stands while its component still holds that point from that time and its time is recent.
	struct FFiledSlot
	{
		TWeakObjectPtr<UVornOrderComponent> Orders;
		FVector Point = FVector::ZeroVector;
		float Time = 0.f;
		// The holder's world when the slot was taken, compared and never read: a search from that world
		// tells with its own clock whether the slot still stands, without reaching the holder's world.
		const UWorld* World = nullptr;
	};

	class FSlotFile
	{
	public:
		static constexpr double CellSize = 300.0;

		void Add(UVornOrderComponent* Orders, const FVector& Point, float Time)
		{
			// A point off every grid never decides a room (no distance to it is smaller than another).
			if (!std::isfinite(Point.X) || !std::isfinite(Point.Y)) return;
			Cells[Key(Coord(Point.X), Coord(Point.Y))].push_back({Orders, Point, Time, Orders->GetWorld()});
			if (++Count > 2 * CountAfterSweep + 1024) Sweep();
		}

		// Calls Visit with each component whose current slot may lie in Region (plan view) at a point
		// Wanted takes, and drops the entries looked at that no longer stand (the rest go at a sweep).
		// World is the searcher's and Now its clock.
		template <class FWanted, class FVisit> void ForEachIn(const FBox& Region, const UWorld* World, float Now, FWanted&& Wanted, FVisit&& Visit)
		{
			const int64 X0 = Coord(Region.Min.X), X1 = Coord(Region.Max.X);
			const int64 Y0 = Coord(Region.Min.Y), Y1 = Coord(Region.Max.Y);
			for (int64 X = X0; X <= X1; ++X)
				for (int64 Y = Y0; Y <= Y1; ++Y)
				{
					const auto It = Cells.find(Key(X, Y));
					if (It == Cells.end()) continue;
					TArray<FFiledSlot>& Entries = It->second;
					for (size_t Index = 0; Index < Entries.size();)
					{
						// Most entries of a cell lie beyond the point's reach: they are passed over in a loop
						// of their own, which changes nothing and so keeps the cell's list in registers.
						const FFiledSlot* Data = Entries.data();
						const size_t Size = Entries.size();
						while (Index < Size && !Wanted(Data[Index].Point)) ++Index;
						if (Index == Size) break;
						UVornOrderComponent* Orders = Entries[Index].Orders.Get();
						if (!Stands(Entries[Index], Orders, World, Now))
						{
							Entries[Index] = Entries.back();
							Entries.pop_back();
							--Count;
							continue;
						}
						Visit(Orders);
						++Index;
					}
					if (Entries.empty()) Cells.erase(It);
				}
		}

	private:
		static int64 Coord(double Value)
		{
			return static_cast<int64>(std::clamp(std::floor(Value / CellSize), -2147483648.0, 2147483647.0));
		}
		static int64 Key(int64 X, int64 Y)
		{
			return static_cast<int64>((static_cast<uint64>(X) << 32) ^ (static_cast<uint64>(Y) & 0xffffffffull));
		}
		// The component still holds the filed slot, and its world's clock has not yet passed the time the
		// slot shows for (the clock never goes back, so a slot past it stays out for good). A living
		// holder is in the world it took the slot in, so where that is the searcher's world (Known, whose
		// clock reads KnownNow) its clock is the searcher's.
		static bool Stands(const FFiledSlot& Entry, const UVornOrderComponent* Orders, const UWorld* Known = nullptr, float KnownNow = 0.f)
		{
			if (!Orders || Orders->ArrivalSlotTime != Entry.Time || !(Orders->ArrivalSlotPoint == Entry.Point)) return false;
			if (Known && Entry.World == Known) return KnownNow - Entry.Time <= SlotShownSeconds;
			const UWorld* World = Orders->GetWorld();
			return World && static_cast<float>(World->GetTimeSeconds()) - Entry.Time <= SlotShownSeconds;
		}
		void Sweep()
		{
			for (auto It = Cells.begin(); It != Cells.end();)
			{
				TArray<FFiledSlot>& Entries = It->second;
				Count -= std::erase_if(Entries, [](const FFiledSlot& Entry) { return !Stands(Entry, Entry.Orders.Get()); });
				It = Entries.empty() ? Cells.erase(It) : std::next(It);
			}
			CountAfterSweep = Count;
		}

		TMap<int64, TArray<FFiledSlot>> Cells;
		size_t Count = 0;
		size_t CountAfterSweep = 0;
	};

	// Game thread only, like the other spacing buffers.
	FSlotFile& FiledSlots()
	{
		static FSlotFile File;
		return File;
	}

	enum class EBodyReach : uint8
	{
		Unknown,
		In,
		Out,
		Unsure,
	};

	// An ally placed near the points tried (where it stands, or the slot it shows), with whether its body
	// is among those the world would list once that is measured.
	struct FNearPlace
	{
		const AVornUnitBase* Unit = nullptr;
		FVector Place = FVector::ZeroVector;
		EBodyReach Reach = EBodyReach::Unknown;
		bool bBySlot = false;
	};

	// The allies by one point, as places in the choice's list of allies read.
	TArray<int32>& NearPlaceBuffer()
	{
		static TArray<int32> Near;
		Near.clear();
		return Near;
	}

	TArray<FNearPlace>& SeenPlaceBuffer()
	{
		static TArray<FNearPlace> Seen;
		Seen.clear();
		return Seen;
	}

	TArray<double>& DistanceBuffer()
	{
		static TArray<double> Squares;
		Squares.clear();
		return Squares;
	}

	// Whether a capsule meets a sphere, measured with a hair of margin either side of the sphere's edge:
	// Unsure for one standing on the edge, where only the world can say.
	EBodyReach ReachOfCapsule(const UCapsuleComponent& Capsule, const FVector& Center, float Radius)
	{
		const FVector Location = Capsule.GetComponentLocation();
		// The ball of the capsule's radius round its centre lies inside it, however it is turned: with that
		// ball a unit or more inside the sphere the capsule is surely met, and neither its shape nor its turn
		// is read (most allies by a target and most enemies close to a unit stand so).
		const double Within = Radius + Capsule.GetScaledCapsuleRadius() - 1.0;
		if (Within > 0.0 && FVector::DistSquared(Center, Location) < Within * Within) return EBodyReach::In;
		const FCollisionShape Shape = Capsule.GetCollisionShape();
		const FQuat Rotation = Capsule.GetComponentQuat();
		// An upright capsule a unit or more inside or outside the sphere's edge is told by the distance
		// from the centre to its axis, far beyond what rounding could move; only one nearer the edge is
		// measured as the world measures it.
		if (Shape.IsCapsule() && Rotation.X == 0.0 && Rotation.Y == 0.0)
		{
			const double Above = std::max(0.0, std::abs(Center.Z - Location.Z) - std::max(0.0, Shape.Size.Z - Shape.Size.X));
			const double Squared = FVector::DistSquared2D(Center, Location) + Above * Above;
			const double Inner = Radius + Shape.Size.X - 1.0;
			const double Outer = Radius + Shape.Size.X + 1.0;
			if (Inner > 0.0 && Squared < Inner * Inner) return EBodyReach::In;
			if (Squared > Outer * Outer) return EBodyReach::Out;
		}
		const FConvexPrimitive Body = FConvexPrimitive::FromShape(Shape, Location, Rotation);
		constexpr double Margin = 0.01;
		auto Meets = [&](double R) {
			return FCollisionGeometry::Overlap(FConvexPrimitive::FromShape(FCollisionShape::MakeSphere(static_cast<float>(R)), Center, FQuat::Identity), Body);
		};
		if (!Meets(Radius + Margin)) return EBodyReach::Out;
		return Meets(Radius - Margin) ? EBodyReach::In : EBodyReach::Unsure;
	}

	// Units in the order of their ids, however they were read (the world lists them in its scene's order,
	// the file of fighters in its own), so that what adds up over them adds up the same either way.
	const TArray<AVornUnitBase*>& InIdOrder(TArray<AVornUnitBase*>& Units)
	{
		std::sort(Units.begin(), Units.end(), [](const AVornUnitBase* A, const AVornUnitBase* B) { return A->GetUniqueID() < B->GetUniqueID(); });
		return Units;
	}

	// What a caller needs of the world's overlap: whether it lists a unit at all, or lists it at its
	// capsule alone (once, in that body's place in the world's order).
	enum class EBodyListing : uint8
	{
		Anywhere,
		AtCapsuleOnly,
	};

	// Whether the world's overlap of a sphere would list Other, told from its capsule. Unsure where the
	// capsule cannot tell, or where another shape of the unit could change the answer: a capsule that
	// meets the sphere has its unit listed whatever else it has, so then only a listing at the capsule
	// alone needs the unit to have no other shape.
	EBodyReach ReachOfBody(const UCollisionScene* Scene, const AVornUnitBase* Other, const FVector& Center, float Radius, EBodyListing Listing)
	{
		const UCapsuleComponent* Capsule = Other->GetCapsuleComponent();
		if (!Scene || !Capsule || !Scene->ContainsPrimitive(Capsule) || !Capsule->IsQueryCollisionEnabled() ||
			Capsule->GetCollisionObjectType() != ECC_Pawn)
			return EBodyReach::Unsure;
		const EBodyReach Reach = ReachOfCapsule(*Capsule, Center, Radius);
		if (Reach == EBodyReach::In && Listing == EBodyListing::Anywhere) return Reach;
		for (const UActorComponent* Component : Other->GetComponents())
			if (Component != Capsule && Cast<UShapeComponent>(Component)) return EBodyReach::Unsure;
		return Reach;
	}
}

template <class FMatters>
const TArray<AVornUnitBase*>& UVornOrderComponent::GatherUnitsInSphere(const UWorld* World, const FVector& Center, float Radius, FMatters&& Matters)
{
	static TArray<AVornUnitBase*> Kept;
	Kept.clear();
	if (!(Radius > 0.f)) return Kept;
	const UCollisionScene* Scene = UCollisionScene::Get(World);
	if (Scene && !bSpacingFromWorldOverlap)
	{
		// Matters keeps only fighters standing within the radius, which the file hands on all of; each kept
		// one's capsule is measured as the world's overlap measures it. A unit told in or out has its
		// capsule as its only body, so the overlap would list it once.
		bool bUnsure = false;
		FVornFighterPlaces::Get(World).ForEachNear(Center, Radius, [&](AVornUnitBase* Other) {
			if (bUnsure || !Matters(static_cast<const AVornUnitBase*>(Other))) return;
			const EBodyReach Reach = ReachOfBody(Scene, Other, Center, Radius, EBodyListing::AtCapsuleOnly);
			if (Reach == EBodyReach::Unsure) bUnsure = true;
			if (Reach == EBodyReach::In) Kept.push_back(Other);
		});
		if (!bUnsure) return InIdOrder(Kept);
		Kept.clear();
	}
	for (AVornUnitBase* Other : GatherUnits(World, Center, Radius))
		if (Matters(static_cast<const AVornUnitBase*>(Other))) Kept.push_back(Other);
	return InIdOrder(Kept);
}

bool UVornOrderComponent::ComputeApproachSlot(AVornUnitBase* Target, FVector& OutPoint)
{
	const AVornUnitBase* Unit = GetUnit();
	return Unit && Target && ComputeApproachSlot(Target, MeasurePlaces(*Unit, *Target), OutPoint);
}

bool UVornOrderComponent::ComputeApproachSlot(AVornUnitBase* Target, const FEngagePlaces& Places, FVector& OutPoint)
{
	AVornUnitBase* Unit = GetUnit();
	const float Spacing = UVornGameSettings::Get()->CombatArrivalSpacing;
	if (!Unit || !Target || !(Spacing > 0.f) || !IsTroopKind(Unit->UnitKind)) return false;

	const float Range = Unit->GetAttackRange();
	// Nothing here moves a unit: each place is read once.
	const FVector& UnitLocation = Places.Unit;
	const FVector& TargetLocation = Places.Target;
	const double Distance = Places.Distance;
	if (Distance < Range + 60.0 || Distance > Range + 350.0)
	{
		ArrivalSlotTarget.Reset();
		return false;
	}
	const float Now = WorldNow();
	if (ArrivalSlotTarget.Get() != Target || Now - ArrivalSlotTime >= 0.5f)
	{
		const double Ring = Range * UVornGameSettings::Get()->CombatArrivalRangeFraction;
		const float SearchRadius = static_cast<float>(Ring + Spacing + 100.0);
		FVector Direction = Flat(UnitLocation - TargetLocation).GetSafeNormal();
		if (Direction.IsNearlyZero()) Direction = FVector(1.0, 0.0, 0.0);
		// The places of the allies around the target count: where each stands, or the slot it took. A
		// point's room only decides the choice while it is under Spacing, so the allies placed within
		// Spacing of a point tried are enough. They are read for each point as it is tried: the allies by
		// one point are far fewer than those round the whole arc, even when every point is tried. Where
		// that cannot be told, all of them are read.
		const FApproachPoints Points = MakeApproachPoints(TargetLocation, Direction, Ring, Spacing);
		const UWorld* World = GetWorld();
		auto IsAlly = [Unit](const AVornUnitBase* Other) { return IsFightingAlly(Unit, Other); };
		auto ShowsSlot = [Now](const UVornOrderComponent* Orders) {
			// The time first: most slots are long past, and the target's weak pointer costs a lookup.
			return Orders && Now - Orders->ArrivalSlotTime <= SlotShownSeconds && Orders->ArrivalSlotTarget.IsValid();
		};
		// Allies standing by a point: the fighters filed within a hair beyond Spacing of it in plan view,
		// at any height (only their places count here), and the slots filed within Margin of it.
		const double Margin = Spacing + 10.0;
		const FVornFighterPlaces& Fighters = FVornFighterPlaces::Get(World);
		const UCollisionScene* Scene = UCollisionScene::Get(World);
		bool bUnsure = false;
		// The room of a point is the distance to the nearest of the allies placed within a hair beyond
		// Spacing of it whose body the sphere meets: they are tried nearest first (by squared distance,
		// which sorts the same), so that few bodies are measured. Whatever is left out is surely farther
		// than Spacing. Which of two at the same distance comes first never matters: both give the same
		// room, and an unsure one sends the choice to the full read, which ends the same.
		TArray<int32>& Near = NearPlaceBuffer();
		const double KeptSquared = (Spacing + 1.0) * (Spacing + 1.0);
		// Every ally read in this choice, once each: neighbouring points' reaches overlap, so most allies
		// by a point were read by the one before. An ally's order component holds the choice's stamp and
		// where in the list it is, so a second read takes its place and its measured body from there.
		TArray<FNearPlace>& Seen = SeenPlaceBuffer();
		static uint64 ChoiceStamp = 0;
		++ChoiceStamp;
		auto ListedAt = [&](const UVornOrderComponent* Orders) {
			return Orders && Orders->SlotChoiceStamp == ChoiceStamp ? Orders->SlotChoiceIndex : INDEX_NONE;
		};
		auto List = [&](const AVornUnitBase* Other, UVornOrderComponent* Orders, const FVector& Place, bool bBySlot) {
			const int32 Index = static_cast<int32>(Seen.size());
			Seen.push_back({Other, Place, EBodyReach::Unknown, bBySlot});
			if (Orders)
			{
				Orders->SlotChoiceStamp = ChoiceStamp;
				Orders->SlotChoiceIndex = Index;
			}
			return Index;
		};
		auto ReachOfListed = [&](FNearPlace& Listed) {
			if (Listed.Reach == EBodyReach::Unknown)
				Listed.Reach = ReachOfBody(Scene, Listed.Unit, TargetLocation, SearchRadius, EBodyListing::Anywhere);
			return Listed.Reach;
		};
		auto ReachOf = [&](int32 Index) { return ReachOfListed(Seen[Index]); };
		// The allies read by the points tried so far, and the most room any of them had: a point with one
		// of those allies (its body met by the sphere) within that room of it cannot beat the best, so its
		// own allies are not read. The full read would not choose it either, nor take more room from it.
		double BestRoom = -1.0;
		auto PointRoom = [&](const FVector& Candidate) {
			Near.clear();
			auto Kept = [&](const FVector& Place) { return FVector::DistSquared2D(Candidate, Place) < KeptSquared; };
			Fighters.ForEachNear(Candidate, Spacing + 1.0, [&](AVornUnitBase* Other) {
				// Enemies make up much of the fighters by the target: the unit's own fields tell them apart
				// before its place is read.
				if (!IsAlly(Other)) return;
				UVornOrderComponent* Orders = Other->GetOrderComponent();
				int32 Index = ListedAt(Orders);
				if (Index == INDEX_NONE)
				{
					// An ally showing its slot counts by the slot, filed apart, so its place is not read.
					if (ShowsSlot(Orders)) return;
					Index = List(Other, Orders, Other->GetActorLocation(), false);
				}
				else if (Seen[Index].bBySlot)
				{
					return;
				}
				// An ally filed by this point may have walked off from it, and may stand by the next ones.
				if (Kept(Seen[Index].Place)) Near.push_back(Index);
			});
			// Slots taken by the point, wherever their holders stand (a standing entry's point is its
			// holder's slot).
			const FBox Region(Candidate - FVector(Margin, Margin, 0.0), Candidate + FVector(Margin, Margin, 0.0));
			FiledSlots().ForEachIn(Region, World, Now, Kept, [&](UVornOrderComponent* Orders) {
				// Half the slots by a point are the enemies': the unit's own fields tell them apart first.
				const AVornUnitBase* Other = Orders->GetUnit();
				if (!Other || !IsAlly(Other) || Other->GetWorld() != World || Other->GetOrderComponent() != Orders || !ShowsSlot(Orders)) return;
				const int32 Index = ListedAt(Orders);
				Near.push_back(Index != INDEX_NONE ? Index : List(Other, Orders, Orders->ArrivalSlotPoint, true));
			});
			// Nearest first, of two as near the one listed first: each round takes the nearest not yet
			// taken, and the nearest is nearly always measured in, so one round usually ends the search.
			TArray<double>& Squares = DistanceBuffer();
			for (const int32 Index : Near) Squares.push_back(FVector::DistSquared2D(Candidate, Seen[Index].Place));
			constexpr double Taken = std::numeric_limits<double>::infinity();
			for (size_t Round = 0; Round < Squares.size(); ++Round)
			{
				size_t Nearest = 0;
				for (size_t Order = 1; Order < Squares.size(); ++Order)
					if (Squares[Order] < Squares[Nearest]) Nearest = Order;
				Squares[Nearest] = Taken;
				const EBodyReach Reach = ReachOf(Near[Nearest]);
				if (Reach == EBodyReach::In) return FVector::Dist2D(Candidate, Seen[Near[Nearest]].Place);
				if (Reach == EBodyReach::Unsure)
				{
					bUnsure = true;
					break;
				}
			}
			return std::numeric_limits<double>::infinity();
		};
		auto NearbyRoom = [&](const FVector& Candidate) {
			// Every point after the first walks all the allies read so far, and measuring a body lists no
			// ally: the list stays as it is while it is walked.
			if (BestRoom >= 0.0)
			{
				// An ally whose squared distance is beyond this bound (a billionth over the best room's
				// square, far beyond any rounding) is surely farther than the best room, so its root is not
				// taken; one not beyond it is measured as before.
				const double Beyond = BestRoom * BestRoom * (1.0 + 1e-9);
				for (FNearPlace& Listed : Seen)
				{
					if (FVector::DistSquared2D(Candidate, Listed.Place) > Beyond) continue;
					const double Distance = FVector::Dist2D(Candidate, Listed.Place);
					if (Distance <= BestRoom && ReachOfListed(Listed) == EBodyReach::In) return Distance;
				}
			}
			const double Room = PointRoom(Candidate);
			BestRoom = std::max(BestRoom, Room);
			return Room;
		};
		FVector Best = FVector::ZeroVector;
		if (!bApproachSlotFromAllAllies) Best = PickApproachPoint(Points, Spacing, NearbyRoom, bUnsure);
		if (bUnsure || bApproachSlotFromAllAllies)
		{
			TArray<FVector>& Places = PlaceBuffer();
			for (AVornUnitBase* Other : GatherUnits(World, TargetLocation, SearchRadius))
			{
				if (!IsAlly(Other)) continue;
				const UVornOrderComponent* Orders = Other->GetOrderComponent();
				Places.push_back(ShowsSlot(Orders) ? Orders->ArrivalSlotPoint : Other->GetActorLocation());
			}
			bool bNever = false;
			Best = PickApproachPoint(Points, Spacing, [&](const FVector& Candidate) { return Clearance(Candidate, Places); }, bNever);
		}
		Best.Z = UnitLocation.Z;
		FVector Projected;
		if (ProjectStandingSpot(Best, FVector(80.0, 80.0, 250.0), Projected)) Best = Projected;
		ArrivalSlotTarget = Target;
		ArrivalSlotTime = Now;
		ArrivalSlotPoint = Best;
		FiledSlots().Add(this, Best, Now);
		OutPoint = Best;
		return true;
	}
	if (FVector::Dist2D(UnitLocation, ArrivalSlotPoint) > 50.0)
	{
		OutPoint = ArrivalSlotPoint;
		return true;
	}
	ArrivalSlotTarget.Reset();
	return false;
}

bool UVornOrderComponent::BackOffStep(AVornUnitBase* Target, const FEngagePlaces& Places)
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
	const FVector& Location = Places.Unit;
	const FVector& TargetLocation = Places.Target;
	double Nearest = std::numeric_limits<double>::infinity();
	const AVornUnitBase* From = nullptr;
	FVector Direction = FVector::ZeroVector;
	if (!bTargetIsStructure)
	{
		Nearest = Places.Distance;
		From = Target;
		Direction = Flat(Location - TargetLocation).GetSafeNormal();
	}
	if (bAnyEnemy)
	{
		FVector Push = FVector::ZeroVector;
		bool bAnyClose = false;
		// Only enemies nearer than Limit count: the unit's own fields tell allies and the dead apart before
		// its place is read (about half the units by it are allies).
		auto Matters = [&](const AVornUnitBase* Other) {
			return !Other->bIsDead && FVornFighterPlaces::IsFighterKind(Other->UnitKind) && Unit->IsEnemyOf(Other) &&
				!(FVector::Dist2D(Location, Other->GetActorLocation()) >= Limit);
		};
		for (AVornUnitBase* Other : GatherUnitsInSphere(GetWorld(), Location, static_cast<float>(Limit), Matters))
		{
			if (!Unit->CanSee(Other)) continue;
			const FVector Place = Other->GetActorLocation();
			const double Distance = FVector::Dist2D(Location, Place);
			bAnyClose = true;
			Push += Flat(Location - Place).GetSafeNormal() * ((Limit - Distance) / Limit);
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
		auto KeepsTarget = [&](double D) { return FVector::Dist2D(Location + Direction * D, TargetLocation) <= Reach; };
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

bool UVornOrderComponent::SidestepStep(AVornUnitBase* Target, const FEngagePlaces& Places)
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

	const FVector& Location = Places.Unit;
	// The allies whose places lie within Radius and a margin of the unit's body (its capsule's edge) in
	// plan view: the room of the points beside it is measured from their places alone, so they are read
	// from the file of fighters rather than by their bodies from the world's overlap, and at any height.
	// Among allies built alike, a block of riflemen, these are on level ground the very allies whose
	// bodies meet a sphere of Radius and the margin round the unit's centre.
	TArray<FVector>& Allies = PlaceBuffer();
	double Nearest = std::numeric_limits<double>::infinity();
	FVector Push = FVector::ZeroVector;
	const double Reach = Radius + 200.0 + GetCapsuleRadius(Unit);
	FVornFighterPlaces::Get(GetWorld()).ForEachNear(Location, Reach, [&](const AVornUnitBase* Other) {
		if (!IsFightingAlly(Unit, Other)) return;
		const FVector Place = Other->GetActorLocation();
		const double Distance = FVector::Dist2D(Location, Place);
		if (!(Distance < Reach)) return;
		Allies.push_back(Place);
		Nearest = std::min(Nearest, Distance);
		if (Distance < Radius) Push += Flat(Location - Place).GetSafeNormal() * (Radius - Distance);
	});
	const FVector& TargetLocation = Places.Target;
	const double ToTarget = Places.Distance;
	if (!(Nearest < Radius) || ToTarget < 1.0) return false;

	const double Range = Unit->GetAttackRange();
	const double MinFraction = Settings->CombatMinDistanceFraction > 0.f ? Settings->CombatMinDistanceFraction + 0.05 : 0.5;
	const double Ring = std::max(std::min(MinFraction, 0.9) * Range, std::min(0.92 * Range, ToTarget));
	const double Angle = std::clamp(Radius - Nearest + 40.0, 60.0, 180.0) / Ring;
	const FVector FromTarget = Flat(Location - TargetLocation).GetSafeNormal();
	FVector Left = TargetLocation + RotateFlat(FromTarget, Angle) * Ring;
	FVector Right = TargetLocation + RotateFlat(FromTarget, -Angle) * Ring;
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
