// A primitive's moves against one body alone: whether a move would be stopped at once, told without
// the scene, against the swept move itself.
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Core/RandomStream.h"

#include <cmath>

class PrimitiveComponentCollision : public FCollisionTestWorld
{
};

// Two standing capsules near touching, from a hair inside to well apart, at every angle, the move
// heading into the other, along it or away, short and long, level or not: where the move would be
// stopped at once by the other, the swept move stays put with the very same hit, and where the swept
// move stays put against the other from outside it, so is the move told.
TEST_F(PrimitiveComponentCollision, AMoveStoppedAtOnceByOneBodyIsTheSweptMoveStoppedByIt)
{
	MakeArena(NM_DedicatedServer);
	const FVector Origin(-1200, -1200, 120);
	UCapsuleComponent* Moving = AddCapsule(Origin, 34.f, 88.f);
	UCapsuleComponent* Other = AddCapsule(Origin + FVector(0, 0, 0), 34.f, 88.f);
	FRandomStream Stream(41);
	int32 Stopped = 0, Moved = 0;
	for (int32 I = 0; I < 4000; ++I)
	{
		SCOPED_TRACE(I);
		const double Angle = Stream.FRandRange(0.f, 6.2831853f);
		const FVector Toward(std::cos(Angle), std::sin(Angle), 0.0);
		// Apart by their radii and a gap from inside by a twentieth to outside by half a unit, the other
		// standing a little higher or lower now and then.
		const double Gap = Stream.FRandRange(-0.05f, 0.5f);
		const double Rise = I % 4 == 0 ? Stream.FRandRange(-30.f, 30.f) : 0.0;
		Other->SetWorldLocation(Origin + Toward * (68.0 + Gap) + FVector(0, 0, Rise));
		Moving->SetWorldLocation(Origin);
		// Within a right angle of the other either way, or away from it.
		const double Heading = Angle + Stream.FRandRange(-2.2f, 2.2f);
		const double Length = I % 3 == 0 ? Stream.FRandRange(0.05f, 1.f) : Stream.FRandRange(1.f, 20.f);
		const FVector Delta = FVector(std::cos(Heading), std::sin(Heading), I % 5 == 0 ? Stream.FRandRange(-0.3f, 0.3f) : 0.f) * Length;
		const FQuat Rotation = Moving->GetComponentQuat();

		FHitResult Told;
		const bool bTold = Moving->IsMoveStoppedAtOnceBy(*Other, Delta, Rotation, Told);
		FHitResult Swept;
		const bool bMoved = Moving->MoveComponent(Delta, Rotation, true, &Swept);
		const bool bStoppedByOther = !bMoved && Swept.IsValidBlockingHit() && !Swept.bStartPenetrating && Swept.GetComponent() == Other;
		ASSERT_EQ(bTold, bStoppedByOther) << "gap " << Gap << ", move " << Delta.ToString();
		if (bTold)
		{
			EXPECT_EQ(DescribeHit(Told), DescribeHit(Swept));
			EXPECT_EQ(Moving->GetComponentLocation(), Origin);
		}
		++(bTold ? Stopped : Moved);
	}
	// Both ways are met often.
	EXPECT_GT(Stopped, 200);
	EXPECT_GT(Moved, 200);
}

// What the move told is asked of leaves it to the sweep: a move of nothing, a body the shape starts
// inside, and a primitive without a shape are never stopped at once.
TEST_F(PrimitiveComponentCollision, AMoveOfNothingFromInsideOrWithoutAShapeIsNeverStoppedAtOnce)
{
	MakeArena(NM_DedicatedServer);
	const FVector Origin(-1200, -1200, 120);
	UCapsuleComponent* Moving = AddCapsule(Origin, 34.f, 88.f);
	UCapsuleComponent* Touching = AddCapsule(Origin + FVector(68.05, 0, 0), 34.f, 88.f);
	UCapsuleComponent* Inside = AddCapsule(Origin + FVector(-60, 0, 0), 34.f, 88.f);
	FHitResult Hit;
	EXPECT_TRUE(Moving->IsMoveStoppedAtOnceBy(*Touching, FVector(5, 0, 0), FQuat::Identity, Hit));
	EXPECT_FALSE(Moving->IsMoveStoppedAtOnceBy(*Touching, FVector::ZeroVector, FQuat::Identity, Hit));
	EXPECT_FALSE(Moving->IsMoveStoppedAtOnceBy(*Inside, FVector(-5, 0, 0), FQuat::Identity, Hit));
	Moving->SetCapsuleSize(0.f, 0.f);
	EXPECT_FALSE(Moving->IsMoveStoppedAtOnceBy(*Touching, FVector(5, 0, 0), FQuat::Identity, Hit));
}
