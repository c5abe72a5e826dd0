// A primitive's moves against one body alone: whether a move would be stopped at once, told without
// the scene, against the swept move itself.
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Core/RandomStream.h"

#include <cmath>
#include <cstring>
#include <string>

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

// A move asked with the rotation the component has, to the bit or within rounding of it (scaled a
// hair or much, or negated: the same turn), moves without rewriting the rotator it was given; one of
// another yaw turns it, and a rotation that is no number refuses the move. Open ground, so that each
// move is taken whole.
TEST_F(PrimitiveComponentCollision, OnlyAMoveWithAnotherTurnRewritesTheRotator)
{
	MakeArena(NM_DedicatedServer);
	const FVector Origin(-1200, -1200, 120);
	UCapsuleComponent* Moving = AddCapsule(Origin, 34.f, 88.f);
	struct FCase
	{
		const char* Name;
		double Scale;
		double ExtraYaw;
		bool bNaN;
	};
	const FCase Cases[] = {
		{"its very rotation", 1.0, 0.0, false},
		{"scaled by a hair", 1.0 + 4.e-11, 0.0, false},
		{"scaled beyond the hair", 1.0 + 1.e-9, 0.0, false},
		{"scaled by half again", 1.5, 0.0, false},
		{"negated", -1.0, 0.0, false},
		{"ten degrees on", 1.0, 10.0, false},
		{"no number", 1.0, 0.0, true},
	};
	const FVector Delta(7.5, -3.25, 0.0);
	for (const double Yaw : {0.0, 37.3, -121.7, 179.9})
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(std::string(Case.Name) + " at yaw " + std::to_string(Yaw));
			const FRotator Given(0.0, Yaw, 0.0);
			Moving->SetWorldLocation(Origin);
			Moving->SetRelativeRotation(Given);
			const FQuat Own = Moving->GetComponentQuat();
			FQuat Asked = Case.ExtraYaw != 0.0 ? FRotator(0.0, Yaw + Case.ExtraYaw, 0.0).Quaternion() : Own;
			Asked = FQuat(Asked.X * Case.Scale, Asked.Y * Case.Scale, Asked.Z * Case.Scale, Asked.W * Case.Scale);
			if (Case.bNaN) Asked.Z = std::nan("");
			FHitResult Hit;
			const bool bMoved = Moving->MoveComponent(Delta, Asked, true, &Hit);
			EXPECT_EQ(bMoved, !Case.bNaN);
			EXPECT_FALSE(Hit.bBlockingHit);
			EXPECT_EQ(Moving->GetComponentLocation(), Case.bNaN ? Origin : Origin + Delta);
			if (Case.ExtraYaw == 0.0)
			{
				EXPECT_EQ(std::memcmp(&Moving->GetRelativeRotation(), &Given, sizeof(FRotator)), 0) << Moving->GetRelativeRotation().ToString();
				continue;
			}
			EXPECT_NEAR(FMath::UnwindDegrees(Moving->GetRelativeRotation().Yaw - (Yaw + Case.ExtraYaw)), 0.0, 1.e-6);
		}
}

// A swept move fills the hit it is handed as it goes, so a move read from that very hit (its normal
// here) must move as a copy of it does: stopped partway, stopped at once, starting inside the other
// or through open ground, the same place, answer and hit.
TEST_F(PrimitiveComponentCollision, AMoveLyingInTheHitItFillsMovesAsACopyOfIt)
{
	MakeArena(NM_DedicatedServer);
	const FVector Origin(-1200, -1200, 120);
	UCapsuleComponent* Moving = AddCapsule(Origin, 34.f, 88.f);
	UCapsuleComponent* Other = AddCapsule(Origin + FVector(100, 0, 0), 34.f, 88.f);
	struct FCase
	{
		const char* Name;
		FVector OtherOffset;
		FVector Delta;
	};
	const FCase Cases[] = {
		{"stopped partway", FVector(100, 0, 0), FVector(50, 5, 0)},
		{"stopped at once", FVector(68.05, 0, 0), FVector(20, 0, 0)},
		{"starting inside", FVector(60, 0, 0), FVector(20, 0, 0)},
		{"through open ground", FVector(100, 0, 0), FVector(-30, 10, 0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Other->SetWorldLocation(Origin + Case.OtherOffset);
		const FQuat Rotation = Moving->GetComponentQuat();
		Moving->SetWorldLocation(Origin);
		FHitResult Copied;
		const bool bCopiedMoved = Moving->MoveComponent(FVector(Case.Delta), Rotation, true, &Copied);
		const FVector CopiedEnd = Moving->GetComponentLocation();
		Moving->SetWorldLocation(Origin);
		FHitResult Hit;
		Hit.Normal = Case.Delta;
		const bool bMoved = Moving->MoveComponent(Hit.Normal, Rotation, true, &Hit);
		EXPECT_EQ(bMoved, bCopiedMoved);
		EXPECT_EQ(Moving->GetComponentLocation(), CopiedEnd);
		EXPECT_EQ(DescribeHit(Hit), DescribeHit(Copied));
	}
}
