// The character walker on the test arena: slopes, the block in the middle, other units, turning,
// stopping, teleports, falling, flying, and nothing at all on a client.
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Collision/CollisionScene.h"
#include "Engine/Framework/Character.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Object/Property.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

// A character movement that remembers what it bumped into.
class UCollisionTestMovement : public UCharacterMovementComponent
{
	VORN_CLASS(UCollisionTestMovement, UCharacterMovementComponent)

public:
	TArray<FHitResult> Impacts;
	void HandleImpact(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta) override
	{
		Super::HandleImpact(Hit, TimeSlice, MoveDelta);
		Impacts.push_back(Hit);
	}
};
VORN_IMPLEMENT_CLASS(UCollisionTestMovement)

// A walking unit: an upright capsule (radius 34, half height 88) and the recording movement.
class ACollisionTestWalker : public APawn
{
	VORN_CLASS(ACollisionTestWalker, APawn)

public:
	ACollisionTestWalker() { Movement = MakeTestWalkerBody<UCollisionTestMovement>(*this); }
	TObjectPtr<UCollisionTestMovement> Movement;
};
VORN_IMPLEMENT_CLASS(ACollisionTestWalker)

namespace
{
	constexpr float Frame = 1.f / 30.f;
	// Capsule half height plus the floating gap kept above the floor.
	constexpr double StandingHeight = 88.0 + 2.15;
}

class CharacterMovement : public FCollisionTestWorld
{
protected:
	ACollisionTestWalker* SpawnWalker(const FVector& Location, double Yaw = 0.0)
	{
		ACollisionTestWalker* Walker = World->SpawnActor<ACollisionTestWalker>(Location, FRotator(0, Yaw, 0));
		EXPECT_TRUE(Walker);
		return Walker;
	}
	// Frames of a path asking for Velocity; Check runs after each frame.
	template <class FCheck> void Walk(ACollisionTestWalker* Walker, const FVector& Velocity, float Seconds, FCheck&& Check)
	{
		const int32 Frames = static_cast<int32>(std::lround(Seconds / Frame));
		for (int32 I = 0; I < Frames; ++I)
		{
			if (!Velocity.IsZero()) Walker->Movement->RequestDirectMove(Velocity, false);
			World->Tick(Frame);
			Check(I);
		}
	}
	void Walk(ACollisionTestWalker* Walker, const FVector& Velocity, float Seconds)
	{
		Walk(Walker, Velocity, Seconds, [](int32) {});
	}
	// A ramp along +X: flat up to X = -1000, then rising at the given slope.
	void MakeRamp(double SlopeDegrees, int32 FirstColumn = 4)
	{
		TArray<float> Heights(17 * 17);
		for (int32 Row = 0; Row < 17; ++Row)
			for (int32 Column = 0; Column < 17; ++Column)
				Heights[Row * 17 + Column] =
					static_cast<float>(Column > FirstColumn ? (Column - FirstColumn) * 250.0 * std::tan(FMath::DegreesToRadians(SlopeDegrees)) : 0.0);
		SetTerrainHeights(Heights);
	}
	double GroundAt(const FVector& Location) const { return GetLandscape()->GetHeightAt(Location.X, Location.Y); }
};

TEST_F(CharacterMovement, WalksUpAndDownASlopeOnItsFloor)
{
	MakeArena();
	MakeRamp(20.0);
	ACollisionTestWalker* Walker = SpawnWalker(FVector(-1500, -1500, StandingHeight));
	UCollisionTestMovement* Movement = Walker->Movement;
	auto OnTheFloor = [&](int32 I) {
		const FVector At = Walker->GetActorLocation();
		ASSERT_EQ(Movement->MovementMode, MOVE_Walking) << I;
		// The capsule's bottom meets a slope off its centre, so it may stand a little higher there.
		const double Above = At.Z - GroundAt(At) - 88.0;
		ASSERT_GT(Above, 1.5) << I << " at " << At.ToString();
		ASSERT_LT(Above, 16.0) << I << " at " << At.ToString();
	};
	Walk(Walker, FVector(300, 0, 0), 8.f, OnTheFloor);
	const FVector Top = Walker->GetActorLocation();
	EXPECT_NEAR(Top.X, 900, 40);
	EXPECT_NEAR(Top.Y, -1500, 1e-6);
	EXPECT_GT(Top.Z, 600);
	EXPECT_TRUE(Movement->CurrentFloor.IsWalkableFloor());
	EXPECT_NEAR(Movement->CurrentFloor.HitResult.ImpactNormal.Z, std::cos(FMath::DegreesToRadians(20.0)), 1e-3);
	// Horizontal speed is kept on the slope.
	EXPECT_NEAR(Movement->Velocity.Size2D(), 300, 1);

	Walk(Walker, FVector(-300, 0, 0), 8.f, OnTheFloor);
	EXPECT_NEAR(Walker->GetActorLocation().X, -1500, 60);
	EXPECT_NEAR(Walker->GetActorLocation().Z, StandingHeight, 0.3);
}

TEST_F(CharacterMovement, DoesNotClimbASlopeTooSteepToWalk)
{
	MakeArena();
	MakeRamp(60.0, 8);
	ACollisionTestWalker* Walker = SpawnWalker(FVector(-600, 500, StandingHeight));
	Walk(Walker, FVector(300, 0, 0), 4.f);
	const FVector At = Walker->GetActorLocation();
	// The foot of the slope is at X = 0; the capsule stops against it.
	EXPECT_LT(At.X, 0.0);
	EXPECT_GT(At.X, -40.0);
	EXPECT_LT(At.Z, StandingHeight + 45.0);
	EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Walking);
}

TEST_F(CharacterMovement, StaysOnAPlatformUnlessAllowedOffItsLedges)
{
	for (const bool bMayWalkOff : {false, true})
	{
		MakeArena();
		// A platform 100 high whose edge along +X is at X = -1000: too far down to step.
		UBoxComponent* Platform = AddBox(FVector(-1200, 1200, 50), FVector(200, 200, 50));
		ACollisionTestWalker* Walker = SpawnWalker(FVector(-1200, 1200, 100 + StandingHeight));
		Walker->Movement->bCanWalkOffLedges = bMayWalkOff;
		Walk(Walker, FVector(300, 0, 0), 2.f, [&](int32 I) {
			if (bMayWalkOff) return;
			ASSERT_EQ(Walker->Movement->MovementMode, MOVE_Walking) << I;
			ASSERT_EQ(Walker->Movement->CurrentFloor.HitResult.GetComponent(), Platform) << I;
			// Its round bottom may settle a little over the edge, never down toward the ground.
			ASSERT_GT(Walker->GetActorLocation().Z, 100 + StandingHeight - 20.0) << I;
		});
		const FVector At = Walker->GetActorLocation();
		if (bMayWalkOff)
		{
			EXPECT_GT(At.X, -900.0);
			EXPECT_NEAR(At.Z, StandingHeight, 0.3);
		}
		else
		{
			// Held where the floor check last found the platform, at most a radius past its edge.
			EXPECT_GT(At.X, -1000.0 - 34.0);
			EXPECT_LT(At.X, -1000.0 + 34.0);
			EXPECT_TRUE(Walker->Movement->Velocity.IsZero());
		}
		TearDown();
	}
}

TEST_F(CharacterMovement, StepsUpOntoALowStepAndDownAgainButNotOntoAHighOne)
{
	struct FCase
	{
		double Height;
		bool bClimbs;
	};
	for (const FCase& Case : {FCase{30.0, true}, FCase{60.0, false}})
	{
		MakeArena();
		// A step 200 deep across the walk, its near face at X = -1300.
		UBoxComponent* Step = AddBox(FVector(-1200, 1200, Case.Height / 2), FVector(100, 300, Case.Height / 2));
		ACollisionTestWalker* Walker = SpawnWalker(FVector(-1500, 1200, StandingHeight));
		UCollisionTestMovement* Movement = Walker->Movement;
		bool bOnStep = false;
		// At full speed: a step's move carries the capsule far enough over the edge to stand on it.
		Walk(Walker, FVector(600, 0, 0), 1.f, [&](int32 I) {
			ASSERT_EQ(Movement->MovementMode, MOVE_Walking) << I;
			// The floor held after each step, found on the way up or looked for, is the one there (its
			// distance within the band the capsule floats in: the adjustment after a step up counts it
			// from the move it asked for).
			FFindFloorResult Fresh;
			Movement->FindFloor(Walker->GetActorLocation(), Fresh, false);
			ASSERT_EQ(Movement->CurrentFloor.HitResult.GetComponent(), Fresh.HitResult.GetComponent()) << I;
			ASSERT_NEAR(Movement->CurrentFloor.GetDistanceToFloor(), Fresh.GetDistanceToFloor(),
				UCharacterMovementComponent::MaxFloorDist - UCharacterMovementComponent::MinFloorDist) << I;
			bOnStep = bOnStep || Movement->CurrentFloor.HitResult.GetComponent() == Step;
		});
		EXPECT_EQ(bOnStep, Case.bClimbs) << Case.Height;
		const FVector At = Walker->GetActorLocation();
		if (Case.bClimbs)
			EXPECT_GT(At.X, -1100.0 + 34.0) << Case.Height;
		else
			EXPECT_NEAR(At.X, -1300.0 - 34.0, 1.0) << Case.Height;
		EXPECT_NEAR(At.Z, StandingHeight, 0.3) << Case.Height;
		TearDown();
	}
}

TEST_F(CharacterMovement, IsStoppedByTheBlockAndSlidesAlongIt)
{
	MakeArena();
	ACollisionTestWalker* Walker = SpawnWalker(FVector(-600, -100, StandingHeight));
	double ContactY = 0.0;
	bool bTouched = false;
	Walk(Walker, FVector(300, 75, 0), 3.f, [&](int32 I) {
		const FVector At = Walker->GetActorLocation();
		// The block's face is at X = -200; the capsule's side (radius 34) never passes it.
		ASSERT_LT(At.X, -233.9) << I;
		if (!bTouched && At.X > -235.0)
		{
			bTouched = true;
			ContactY = At.Y;
		}
	});
	ASSERT_TRUE(bTouched);
	EXPECT_GT(Walker->GetActorLocation().Y, ContactY + 60.0);
	EXPECT_NEAR(Walker->GetActorLocation().Z, StandingHeight, 0.3);
	ASSERT_FALSE(Walker->Movement->Impacts.empty());
	EXPECT_EQ(Walker->Movement->Impacts[0].GetActor()->GetFName(), FName("Obstacle"));
	EXPECT_TRUE(Walker->Movement->Impacts[0].ImpactNormal.Equals(FVector(-1, 0, 0), 1e-3));
}

TEST_F(CharacterMovement, IsStoppedByAnotherUnitUnlessToldToIgnoreIt)
{
	MakeArena();
	ACollisionTestWalker* Standing = SpawnWalker(FVector(1000, -1500, StandingHeight));
	ACollisionTestWalker* Walker = SpawnWalker(FVector(500, -1500, StandingHeight));
	Walk(Walker, FVector(300, 0, 0), 3.f);
	EXPECT_NEAR(Walker->GetActorLocation().X, 1000 - 68, 1.0);
	EXPECT_TRUE(Standing->GetActorLocation().Equals(FVector(1000, -1500, StandingHeight), 0.3));
	ASSERT_FALSE(Walker->Movement->Impacts.empty());
	EXPECT_EQ(Walker->Movement->Impacts.back().GetActor(), Standing);

	// A commander passing through its own soldiers.
	UPrimitiveComponent* Capsule = Walker->Movement->GetUpdatedPrimitive();
	Capsule->IgnoreActorWhenMoving(Standing, true);
	Walk(Walker, FVector(300, 0, 0), 1.f);
	EXPECT_GT(Walker->GetActorLocation().X, 1150);
}

TEST_F(CharacterMovement, TurnsTowardItsMovementAtTheRotationRate)
{
	MakeArena();
	ACollisionTestWalker* Walker = SpawnWalker(FVector(1000, 1000, StandingHeight));
	Walker->Movement->bOrientRotationToMovement = true;
	Walker->Movement->RotationRate = FRotator(0, 90, 0);
	Walk(Walker, FVector(0, 300, 0), 0.5f);
	EXPECT_NEAR(Walker->GetActorRotation().Yaw, 45, 1e-3);
	Walk(Walker, FVector(0, 300, 0), 1.f);
	EXPECT_NEAR(Walker->GetActorRotation().Yaw, 90, 1e-3);
	// The short way round: from 90 to -135 turns up through 180.
	Walk(Walker, FVector(-300, -300, 0), 0.5f);
	EXPECT_NEAR(FMath::UnwindDegrees(Walker->GetActorRotation().Yaw), 135, 1e-3);
	EXPECT_EQ(Walker->GetActorRotation().Pitch, 0.0);
	// Standing still keeps the facing.
	const double Facing = Walker->GetActorRotation().Yaw;
	Walker->Movement->StopMovementImmediately();
	Walk(Walker, FVector::ZeroVector, 0.5f);
	EXPECT_NEAR(Walker->GetActorRotation().Yaw, Facing, 1e-9);
	// Turned from outside between frames: the next turn starts from the new facing.
	Walker->SetActorRotation(FRotator(0, 0, 0));
	Walk(Walker, FVector(0, 300, 0), 0.5f);
	EXPECT_NEAR(Walker->GetActorRotation().Yaw, 45, 1e-3);
}

TEST_F(CharacterMovement, StandsUpWhenTiltedAndKeepsItsYaw)
{
	MakeArena();
	ACollisionTestWalker* Walker = SpawnWalker(FVector(1000, 1000, StandingHeight), 45.0);
	Walker->Movement->bOrientRotationToMovement = true;
	Walker->Movement->RotationRate = FRotator(90, 90, 90);
	// Standing still it wants its own yaw; a tilt is still turned away, at the rate, and then it rests.
	struct Case
	{
		double Pitch, Roll;
		double AfterOneFrame;
	};
	const Case Cases[] = {{30, 0, 27}, {0, -20, -17}, {0, 0, 0}};
	for (const Case& C : Cases)
	{
		Walker->SetActorRotation(FRotator(C.Pitch, 45, C.Roll));
		Walk(Walker, FVector::ZeroVector, Frame);
		const FRotator Rotation = Walker->GetActorRotation();
		EXPECT_NEAR(Rotation.Pitch + Rotation.Roll, C.AfterOneFrame, 1e-3) << C.Pitch << " " << C.Roll;
		EXPECT_NEAR(Rotation.Yaw, 45, 1e-3);
		Walk(Walker, FVector::ZeroVector, 1.f);
		EXPECT_NEAR(Walker->GetActorRotation().Pitch, 0, 1e-6);
		EXPECT_NEAR(Walker->GetActorRotation().Roll, 0, 1e-6);
		EXPECT_NEAR(Walker->GetActorRotation().Yaw, 45, 1e-3);
	}
}

TEST_F(CharacterMovement, StopsImmediatelyAndBrakesWithoutARequest)
{
	MakeArena();
	ACollisionTestWalker* Walker = SpawnWalker(FVector(1000, 1000, StandingHeight));
	UCollisionTestMovement* Movement = Walker->Movement;
	Walk(Walker, FVector(300, 0, 0), 1.f);
	EXPECT_NEAR(Movement->Velocity.X, 300, 1e-3);
	Movement->RequestDirectMove(FVector(300, 0, 0), false);
	Movement->StopMovementImmediately();
	EXPECT_TRUE(Movement->Velocity.IsZero());
	EXPECT_FALSE(Movement->HasRequestedVelocity());
	const FVector Stopped = Walker->GetActorLocation();
	World->Tick(Frame);
	EXPECT_TRUE(Walker->GetActorLocation().Equals(Stopped, 1e-9));

	// Without a request it brakes to a stop within a few frames.
	Walk(Walker, FVector(300, 0, 0), 1.f);
	const double BeforeBraking = Walker->GetActorLocation().X;
	Walk(Walker, FVector::ZeroVector, 0.5f);
	EXPECT_TRUE(Movement->Velocity.IsZero());
	EXPECT_GT(Walker->GetActorLocation().X, BeforeBraking);
	EXPECT_LT(Walker->GetActorLocation().X, BeforeBraking + 60);

	// A request above the maximum speed is held to it; one forced to it is raised to it.
	Movement->MaxWalkSpeed = 200.f;
	Walk(Walker, FVector(900, 0, 0), 1.f);
	EXPECT_NEAR(Movement->Velocity.Size(), 200, 1e-3);
	Movement->RequestDirectMove(FVector(0, 10, 0), true);
	World->Tick(Frame);
	World->Tick(Frame);
	EXPECT_GT(Movement->Velocity.Y, 0.0);
	// Modes: none does not move.
	Movement->SetMovementMode(MOVE_None);
	const FVector Still = Walker->GetActorLocation();
	Walk(Walker, FVector(300, 0, 0), 0.5f);
	EXPECT_TRUE(Walker->GetActorLocation().Equals(Still, 1e-9));
	EXPECT_EQ(Movement->GetMaxSpeed(), 0.f);
}

TEST_F(CharacterMovement, TeleportsWithAndWithoutChecksAndSweepsWhenAsked)
{
	MakeArena();
	ACollisionTestWalker* Walker = SpawnWalker(FVector(-600, 0, StandingHeight));
	UPrimitiveComponent* Capsule = Walker->Movement->GetUpdatedPrimitive();
	auto Encroached = [&] { return Walker->Movement->IsEncroachedAt(Walker->GetActorLocation(), Walker->GetActorQuat()); };

	// A swept move stops short of the block; a plain one goes where it is told.
	FHitResult Hit;
	EXPECT_TRUE(Walker->SetActorLocation(FVector(0, 0, StandingHeight), true, &Hit));
	EXPECT_TRUE(Hit.bBlockingHit);
	EXPECT_EQ(Hit.GetActor()->GetFName(), FName("Obstacle"));
	EXPECT_NEAR(Walker->GetActorLocation().X, -234.1, 1e-3);
	EXPECT_TRUE(Walker->SetActorLocation(FVector(-100, 0, StandingHeight)));
	EXPECT_TRUE(Walker->GetActorLocation().Equals(FVector(-100, 0, StandingHeight)));
	EXPECT_TRUE(Encroached());

	// Without checks the teleport lands inside; a test teleport moves nothing; with checks it is pushed out.
	EXPECT_TRUE(Walker->TeleportTo(FVector(-150, 20, StandingHeight), FRotator(0, 90, 0), false, true));
	EXPECT_TRUE(Walker->GetActorLocation().Equals(FVector(-150, 20, StandingHeight)));
	EXPECT_NEAR(Walker->GetActorRotation().Yaw, 90, 1e-6);
	EXPECT_TRUE(Walker->TeleportTo(FVector(-180, 50, StandingHeight), FRotator::ZeroRotator, true));
	EXPECT_TRUE(Walker->GetActorLocation().Equals(FVector(-150, 20, StandingHeight)));
	EXPECT_TRUE(Walker->TeleportTo(FVector(-180, 50, StandingHeight), FRotator::ZeroRotator));
	EXPECT_FALSE(Encroached());
	EXPECT_NEAR(Walker->GetActorLocation().X, -234.125, 0.01);
	EXPECT_NEAR(Walker->GetActorLocation().Y, 50, 1e-6);
	ASSERT_TRUE(Capsule);

	// Teleported into the air, it falls and lands walking.
	EXPECT_TRUE(Walker->TeleportTo(FVector(1000, -1000, 600), FRotator::ZeroRotator));
	World->Tick(Frame);
	EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Falling);
	Walk(Walker, FVector::ZeroVector, 2.f);
	EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Walking);
	EXPECT_NEAR(Walker->GetActorLocation().Z, StandingHeight, 0.3);
	EXPECT_TRUE(Walker->Movement->Velocity.IsZero());
}

TEST_F(CharacterMovement, FliesInThreeDimensionsAndIsStoppedByTheBlock)
{
	MakeArena();
	ACollisionTestWalker* Drone = SpawnWalker(FVector(-600, 0, 150));
	Drone->Movement->SetMovementMode(MOVE_Flying);
	Drone->Movement->MaxFlySpeed = 400.f;
	Walk(Drone, FVector(400, 0, 0), 2.f);
	EXPECT_NEAR(Drone->GetActorLocation().X, -234.1, 0.5);
	EXPECT_NEAR(Drone->GetActorLocation().Z, 150, 1e-6);
	// Over the top of the block (300 high).
	Walk(Drone, FVector(0, 0, 400), 1.f);
	Walk(Drone, FVector(400, 0, 0), 2.f);
	EXPECT_GT(Drone->GetActorLocation().X, 300);
	EXPECT_EQ(Drone->Movement->MovementMode, MOVE_Flying);
}

TEST_F(CharacterMovement, MovesNothingOnAClient)
{
	MakeArena(NM_Client);
	ACollisionTestWalker* Walker = SpawnWalker(FVector(1000, 1000, 500));
	Walk(Walker, FVector(300, 0, 0), 1.f);
	EXPECT_TRUE(Walker->GetActorLocation().Equals(FVector(1000, 1000, 500)));
	EXPECT_FALSE(Walker->Movement->HasRequestedVelocity());
}

TEST_F(CharacterMovement, CharactersWalkWithTheirOwnMovement)
{
	MakeArena();
	ACharacter* Character = World->SpawnActor<ACharacter>(FVector(1000, 1000, 88 + 2.15));
	ASSERT_TRUE(Character);
	UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
	for (int32 I = 0; I < 30; ++I)
	{
		Movement->RequestDirectMove(FVector(0, -300, 0), false);
		World->Tick(Frame);
	}
	EXPECT_LT(Character->GetActorLocation().Y, 1000 - 250);
	EXPECT_NEAR(Character->GetActorLocation().Z, StandingHeight, 0.3);
}

// The movement's pawn is its owner while the owner is a pawn, whichever owner it is given: the answer
// kept for one owner follows an owner of another class and another of the same class, and a pawn that
// has gone is never handed back, not even once the movement has no owner at all.
TEST_F(CharacterMovement, ItsPawnIsItsOwnerWhileThatIsAPawn)
{
	MakeArena();
	ACollisionTestWalker* Walker = SpawnWalker(FVector(1000, 1000, 500));
	ACollisionTestWalker* Other = SpawnWalker(FVector(-1000, 1000, 500));
	AActor* Plain = World->SpawnActor<AActor>(FVector(0, 0, 500));
	ASSERT_TRUE(Walker && Other && Plain);
	UCollisionTestMovement* Movement = Walker->Movement.Get();
	AActor* const Owners[] = {Walker, Plain, Other, nullptr, Plain, Walker};
	for (AActor* Owner : Owners)
	{
		Movement->SetOwnerInternal(Owner);
		EXPECT_EQ(Movement->GetPawnOwner(), Cast<APawn>(Owner)) << (Owner ? Owner->GetName() : FString("None"));
	}
	Movement->SetOwnerInternal(Other);
	ASSERT_EQ(Movement->GetPawnOwner(), Other);
	Other->Destroy();
	Movement->SetOwnerInternal(nullptr);
	EXPECT_EQ(Movement->GetPawnOwner(), nullptr);
}

// A floor check measures from the capsule as it is now, its size kept from one step to the next: every
// change that resizes the capsule (its size, however it is written, its scale, its attachment and its
// parent's scale while attached, another capsule moved) is seen. The capsule is put 2 above the ground.
TEST_F(CharacterMovement, FindsItsFloorWithTheCapsuleAsItIsNow)
{
	MakeArena();
	ACollisionTestWalker* Walker = SpawnWalker(FVector(1000, -1000, StandingHeight));
	ASSERT_TRUE(Walker);
	UCollisionTestMovement* Movement = Walker->Movement.Get();
	UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Movement->GetUpdatedPrimitive());
	ASSERT_TRUE(Capsule);
	USceneComponent* Parent = NewObject<USceneComponent>(Walker, nullptr, FName("Parent"));
	Parent->SetRelativeScale3D(FVector(2, 2, 2));
	UCapsuleComponent* Other = NewObject<UCapsuleComponent>(Walker, nullptr, FName("Other"));
	Other->SetCapsuleSize(30.f, 50.f, false);
	Other->SetCollisionProfileName(FName("Pawn"));
	Other->RegisterComponent();

	struct FStep
	{
		const char* Label;
		std::function<void()> Change;
		double HalfHeight;
	};
	const FStep Steps[] = {
		{"as made", [] {}, 88.0},
		{"resized", [&] { Capsule->SetCapsuleSize(34.f, 60.f, false); }, 60.0},
		{"half height written by name",
			[&] {
				FString Error;
				ASSERT_TRUE(FPropertyRegistry::FindProperty(UCapsuleComponent::StaticClass(), FName("CapsuleHalfHeight"))->SetFromText(Capsule, "70", Error));
			},
			70.0},
		{"scaled", [&] { Capsule->SetRelativeScale3D(FVector(1.5, 1.5, 1.5)); }, 105.0},
		{"scaled in the world", [&] { Capsule->SetWorldScale3D(FVector(0.5, 0.5, 0.5)); }, 35.0},
		{"attached to a scaled parent", [&] { Capsule->AttachToComponent(Parent, FAttachmentTransformRules::KeepRelativeTransform); }, 70.0},
		{"its parent scaled", [&] { Parent->SetRelativeScale3D(FVector(3, 3, 3)); }, 105.0},
		{"detached", [&] { Capsule->DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform); }, 35.0},
		{"another capsule moved", [&] { Movement->SetUpdatedComponent(Other); }, 50.0},
		{"the first again", [&] { Movement->SetUpdatedComponent(Capsule); }, 35.0},
	};
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Label);
		Step.Change();
		// Asked twice: the first check may work the size out, the second reads the kept one.
		for (int32 Ask = 0; Ask < 2; ++Ask)
		{
			FFindFloorResult Floor;
			Movement->FindFloor(FVector(1000, -1000, GroundAt(FVector(1000, -1000, 0)) + Step.HalfHeight + 2.0), Floor, false);
			EXPECT_TRUE(Floor.IsWalkableFloor());
			EXPECT_NEAR(Floor.FloorDist, 2.0, 0.01);
		}
	}
}

// After a move over level terrain the floor is worked out from the ground's height once the scene shows
// nothing else under the capsule: to the bit what the sweeps find in the open (within a thousandth of a
// unit beside a neighbour a hair away, which the sweeps look at more closely); and where it cannot show
// that (something low under the rim, a neighbour touching, a ledge, a slope, the field's edge, a floor
// that is not the terrain, the ground changed since), the sweeps answer. Only what lies on the ground
// lower than the proof's band goes unseen, and moves the floor by no more than that.
TEST_F(CharacterMovement, FindsItsFloorOnLevelGroundAsTheSweepsFindIt)
{
	const FVector Spot(1200, -1200, 0);
	struct FCase
	{
		const char* Name;
		// Where the walker stands, from the spot.
		FVector Offset;
		// Sets the scene up before the walker comes (returns the height the walker stands on).
		std::function<double()> Scene;
		// Changes it after the walker's first check, before the compared ones.
		std::function<void()> Then;
		bool bAnswered;
		// How far apart the two floors may be (zero: to the bit).
		double Apart;
	};
	auto Raise = [this](const std::function<float(int32, int32)>& Height) {
		TArray<float> Heights(17 * 17);
		for (int32 Row = 0; Row < 17; ++Row)
			for (int32 Column = 0; Column < 17; ++Column) Heights[Row * 17 + Column] = Height(Column, Row);
		SetTerrainHeights(Heights);
	};
	// The walker's column and row on the arena's grid (250 a cell from -2000).
	constexpr int32 SpotColumn = 12, SpotRow = 3;
	const FCase Cases[] = {
		{"open ground", FVector::ZeroVector, [] { return 0.0; }, nullptr, true, 0.0},
		{"raised ground", FVector::ZeroVector, [&] { Raise([](int32, int32) { return 37.5f; }); return 37.5; }, nullptr, true, 0.0},
		{"a unit a little apart", FVector::ZeroVector,
			[&] {
				SpawnWalker(Spot + FVector(68.2, 0, StandingHeight));
				return 0.0;
			},
			nullptr, true, 0.0},
		{"a unit a hair apart",
			FVector::ZeroVector,
			[&] {
				SpawnWalker(Spot + FVector(0, 68.03, StandingHeight));
				return 0.0;
			},
			nullptr, true, 1.e-3},
		{"a unit touching", FVector::ZeroVector,
			[&] {
				SpawnWalker(Spot + FVector(48.0862, 48.0862, StandingHeight));
				return 0.0;
			},
			nullptr, false, 0.0},
		{"a low block under its rim", FVector::ZeroVector, [] { return 0.0; }, [&] { AddBox(Spot + FVector(35, 0, 6), FVector(10, 10, 6)); }, false, 0.0},
		{"a sheet lower than the band", FVector::ZeroVector, [] { return 0.0; }, [&] { AddBox(Spot + FVector(0, 0, 0.015), FVector(20, 20, 0.015)); }, true,
			0.05},
		{"a ledge beside it", FVector(30, 0, 0),
			[&] {
				Raise([](int32 Column, int32) { return Column > SpotColumn + 1 ? -100.f : 0.f; });
				return 0.0;
			},
			nullptr, false, 0.0},
		{"a slope under it", FVector::ZeroVector,
			[&] {
				Raise([](int32 Column, int32 Row) { return Row == SpotRow && Column == SpotColumn ? 4.f : 0.f; });
				return 0.0;
			},
			nullptr, false, 0.0},
		{"the field's edge", FVector(2000 - 20 - 1200, 0, 0), [] { return 0.0; }, nullptr, false, 0.0},
		{"a floor of its own", FVector::ZeroVector,
			[&] {
				AddBox(Spot + FVector(0, 0, 25), FVector(300, 300, 25));
				return 50.0;
			},
			nullptr, false, 0.0},
		{"the ground changed since", FVector::ZeroVector,
			[] { return 0.0; },
			[&] { Raise([](int32 Column, int32) { return Column == SpotColumn ? 0.f : -3.f; }); }, false, 0.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		MakeArena(NM_DedicatedServer);
		const double Ground = Case.Scene();
		const FVector At = Spot + Case.Offset + FVector(0, 0, Ground + StandingHeight);
		ACollisionTestWalker* Walker = SpawnWalker(At);
		UCollisionTestMovement* Movement = Walker->Movement.Get();
		World->Tick(Frame);
		ASSERT_TRUE(Movement->CurrentFloor.IsWalkableFloor());
		// A first check as after a step (kept ground read then is read again only while it holds).
		FFindFloorResult First;
		Movement->FindFloor(At + FVector(0.5, 0.25, 0), First);
		if (Case.Then) Case.Then();

		const uint64 AnsweredBefore = Movement->GetNumLevelGroundFloors();
		FFindFloorResult Answered, Swept;
		// The level ground's answer itself, not a floor kept at that place before.
		UCharacterMovementComponent::bAnswerFloorFromGroundAlone = false;
		Movement->FindFloor(At, Answered);
		UCharacterMovementComponent::bAnswerFloorFromGroundAlone = true;
		const bool bAnswered = Movement->GetNumLevelGroundFloors() > AnsweredBefore;
		UCharacterMovementComponent::bAnswerFloorFromLevelGround = false;
		Movement->FindFloor(At, Swept);
		UCharacterMovementComponent::bAnswerFloorFromLevelGround = true;
		EXPECT_EQ(bAnswered, Case.bAnswered);
		EXPECT_EQ(Answered.IsWalkableFloor(), Swept.IsWalkableFloor());
		EXPECT_EQ(Answered.bLineTrace, Swept.bLineTrace);
		if (Case.Apart == 0.0)
		{
			EXPECT_EQ(DescribeHit(Answered.HitResult), DescribeHit(Swept.HitResult));
			EXPECT_EQ(Answered.FloorDist, Swept.FloorDist);
		}
		else
		{
			EXPECT_NEAR(Answered.FloorDist, Swept.FloorDist, Case.Apart);
			EXPECT_NEAR(Answered.HitResult.ImpactPoint.Z, Swept.HitResult.ImpactPoint.Z, Case.Apart);
		}
		TearDown();
	}
}

// A walk over level ground past what a step's floor check must see (a sheet lower than the floor's band,
// a low block the feet come down onto, a low block under the rim only, a step up, a unit standing beside
// the way, another crossing it) and up a slope takes the very same path, to the bit, whether the floor
// after a clear step is told from what the step's own check showed or looked at again.
TEST_F(CharacterMovement, WalksPastLowBodiesStepsAndUnitsAsWithoutTheStepsProof)
{
	std::vector<FVector> Paths[2];
	uint64 Answered[2] = {};
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		UCollisionScene::bAnswerFromClearMove = Pass == 0;
		MakeArena(NM_DedicatedServer);
		MakeRamp(8.0, 11);
		AddBox(FVector(-1450, -800, 0.015), FVector(30, 30, 0.015));
		AddBox(FVector(-1250, -790, 0.8), FVector(20, 20, 0.8));
		AddBox(FVector(-1050, -810, 1.0), FVector(10, 10, 1.0));
		AddBox(FVector(-850, -800, 10), FVector(60, 200, 10));
		SpawnWalker(FVector(-400, -730, StandingHeight));
		ACollisionTestWalker* Crossing = SpawnWalker(FVector(100, -1300, StandingHeight), 90.0);
		ACollisionTestWalker* Walker = SpawnWalker(FVector(-1700, -800, StandingHeight));
		Walk(Walker, FVector(300, 8, 0), 10.f, [&](int32 I) {
			if (I < 150) Crossing->Movement->RequestDirectMove(FVector(0, 100, 0), false);
			Paths[Pass].push_back(Walker->GetActorLocation());
			Paths[Pass].push_back(Crossing->GetActorLocation());
		});
		Answered[Pass] = Scene->GetNumClearMoveAnswers();
		EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Walking);
		// Up the slope in the end.
		EXPECT_GT(Walker->GetActorLocation().Z, StandingHeight + 20.0);
		TearDown();
	}
	UCollisionScene::bAnswerFromClearMove = true;
	ASSERT_EQ(Paths[0].size(), Paths[1].size());
	for (size_t I = 0; I < Paths[0].size(); ++I)
		ASSERT_EQ(std::memcmp(&Paths[0][I], &Paths[1][I], sizeof(FVector)), 0) << I << ": " << Paths[0][I].ToString() << " and " << Paths[1][I].ToString();
	// Most steps were told from their proof.
	EXPECT_GT(Answered[0], Paths[0].size() / 4);
	EXPECT_EQ(Answered[1], 0u);
}

// A walk over level ground, up a ramp and on over a raised level, with the ground lowered a little under
// the walker (it keeps its height, the level under it is not the same) and its capsule made shorter (the
// same height, another capsule) on the way, finds the very same floor every frame, to the bit, whether the
// drop onto the level is taken again from the last floor answered there or worked out anew.
TEST_F(CharacterMovement, FindsTheSameFloorsWithTheLevelDropKeptAsWorkedOutAnew)
{
	// Level up to column 6, a ramp of two cells, then level 40 higher (the arena's grid: 250 a cell from -2000).
	auto Ground = [](double Lowered) {
		TArray<float> Heights(17 * 17);
		for (int32 Row = 0; Row < 17; ++Row)
			for (int32 Column = 0; Column < 17; ++Column)
				Heights[Row * 17 + Column] = static_cast<float>(std::clamp(Column - 6, 0, 2) * 20.0 - Lowered);
		return Heights;
	};
	std::vector<std::string> Floors[2];
	uint64 Kept[2] = {};
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		UCharacterMovementComponent::bKeepLevelDrop = Pass == 0;
		MakeArena(NM_DedicatedServer);
		SetTerrainHeights(Ground(0.0));
		ACollisionTestWalker* Walker = SpawnWalker(FVector(-1700, -640, StandingHeight));
		UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Walker->GetRootComponent());
		ASSERT_TRUE(Capsule);
		Walk(Walker, FVector(300, 10, 0), 8.f, [&](int32 I) {
			if (I == 40) SetTerrainHeights(Ground(0.1));
			if (I == 100) Capsule->SetCapsuleSize(34.f, 80.f);
			const FFindFloorResult& Floor = Walker->Movement->CurrentFloor;
			Floors[Pass].push_back(DescribeHit(Floor.HitResult) + " " + std::to_string(std::bit_cast<uint32>(Floor.FloorDist)) +
				(Floor.IsWalkableFloor() ? " walkable" : "") + (Floor.bLineTrace ? " line" : "") + " at " + Walker->GetActorLocation().ToString());
		});
		Kept[Pass] = Walker->Movement->GetNumKeptLevelDrops();
		// On the raised level in the end.
		EXPECT_NEAR(Walker->GetActorLocation().Z, 40.0 - 0.1 + 80.0 + 2.15, 0.3);
		TearDown();
	}
	UCharacterMovementComponent::bKeepLevelDrop = true;
	ASSERT_EQ(Floors[0].size(), Floors[1].size());
	for (size_t I = 0; I < Floors[0].size(); ++I) ASSERT_EQ(Floors[0][I], Floors[1][I]) << I;
	// Most floors on the levels took the drop again.
	EXPECT_GT(Kept[0], Floors[0].size() / 2);
	EXPECT_EQ(Kept[1], 0u);
}

// The walk of a unit over a round hill and then along the block, as the walker has always taken it:
// the ground and wall checks may be made cheaper, the path and the height may not move by a unit.
TEST_F(CharacterMovement, WalksOverAHillAndAlongTheBlockAsItAlwaysHas)
{
	MakeArena();
	// A hill 200 high around (-1000, -250), its steepest side about 17 degrees.
	TArray<float> Heights(17 * 17);
	for (int32 Row = 0; Row < 17; ++Row)
		for (int32 Column = 0; Column < 17; ++Column)
		{
			const double X = -2000.0 + Column * 250.0 + 1000.0, Y = -2000.0 + Row * 250.0 + 250.0;
			Heights[Row * 17 + Column] = static_cast<float>(200.0 * std::exp(-(X * X + Y * Y) / (2.0 * 400.0 * 400.0)));
		}
	SetTerrainHeights(Heights);
	ACollisionTestWalker* Walker = SpawnWalker(FVector(-1700, -450, GroundAt(FVector(-1700, -450, 0)) + StandingHeight));
	// Where the walker stood every half second of the walk.
	const FVector Expected[] = {
		FVector(-1568.204, -410.461, 159.144), FVector(-1418.204, -365.461, 199.568), FVector(-1268.204, -320.461, 243.362),
		FVector(-1118.204, -275.461, 270.969), FVector(-968.204, -230.461, 284.058), FVector(-818.204, -185.461, 257.513),
		FVector(-668.204, -140.461, 223.434), FVector(-518.204, -95.461, 178.552), FVector(-368.204, -50.461, 144.661),
		FVector(-234.095, -5.461, 117.536), FVector(-234.095, 39.539, 115.959), FVector(-234.095, 84.539, 113.695),
		FVector(-234.095, 129.539, 111.431), FVector(-234.095, 174.539, 109.167)};
	TArray<FVector> Path;
	Walk(Walker, FVector(300, 90, 0), 7.f, [&](int32 I) {
		if ((I + 1) % 15 == 0) Path.push_back(Walker->GetActorLocation());
	});
	ASSERT_EQ(Path.size(), std::size(Expected));
	for (size_t I = 0; I < Path.size(); ++I)
	{
		EXPECT_LT(FVector::Dist2D(Path[I], Expected[I]), 1.0) << I << " at " << Path[I].ToString();
		EXPECT_NEAR(Path[I].Z, Expected[I].Z, 1.0) << I << " at " << Path[I].ToString();
	}
	EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Walking);
	ASSERT_FALSE(Walker->Movement->Impacts.empty());
	EXPECT_EQ(Walker->Movement->Impacts.back().GetActor()->GetFName(), FName("Obstacle"));
}

// A hundred walkers put down on one spot (a spawn with no room to adjust, a teleport) spread out within
// a second, each the way its pairs part, and stand on the floor: they do not all leave the same way and
// stay stacked, which made every floor check and move of theirs meet all the others, frame after frame.
TEST_F(CharacterMovement, WalkersStackedOnOneSpotSpreadOutOnTheFloor)
{
	MakeArena(NM_DedicatedServer);
	const FVector Spot(1200, 1200, StandingHeight);
	TArray<ACollisionTestWalker*> Walkers;
	for (int32 I = 0; I < 100; ++I) Walkers.push_back(SpawnWalker(Spot));
	Walk(Walkers[0], FVector::ZeroVector, 1.f);

	int32 OverlappingPairs = 0;
	double Closest = 1.e9;
	for (size_t A = 0; A < Walkers.size(); ++A)
	{
		const FVector Location = Walkers[A]->GetActorLocation();
		EXPECT_NEAR(Location.Z, StandingHeight, 0.5) << A;
		EXPECT_EQ(Walkers[A]->Movement->MovementMode, MOVE_Walking) << A;
		for (size_t B = A + 1; B < Walkers.size(); ++B)
		{
			const double Distance = FVector::Dist2D(Location, Walkers[B]->GetActorLocation());
			Closest = std::min(Closest, Distance);
			if (Distance < 2.0 * 34.0 - 1.0) ++OverlappingPairs;
		}
	}
	// Before, all 4,950 pairs stayed on top of each other.
	EXPECT_GT(Closest, 20.0);
	EXPECT_LT(OverlappingPairs, 4950 / 10);
}

// A walker pressed into another unit answers its moves from the contact it was blocked by: it walks
// where a walker sweeping every move walks (within the tenth of a unit a blocked move stops short), and
// follows on as soon as the other steps aside, stops blocking or is gone.
TEST_F(CharacterMovement, PressedIntoAnotherUnitWalksAsWithEverySweep)
{
	MakeArena(NM_DedicatedServer);
	struct FCase
	{
		const char* Name;
		FVector Velocity;
		// A second unit beside the first, to be pressed into both (zero: none).
		FVector SecondOffset;
		std::function<void(ACollisionTestWalker&)> Midway;
		// Whether it stands pressed for a while (and kept contacts answer), and walks on in the end.
		bool bPressed;
		bool bPassesOn;
		// How far the unit pressed into is nudged every frame (the small steps of a crowd).
		FVector Nudge;
	};
	const FCase Cases[] = {
		{"pressed until it steps aside", FVector(300, 0, 0), FVector::ZeroVector,
			[](ACollisionTestWalker& Standing) { Standing.SetActorLocation(Standing.GetActorLocation() + FVector(0, 300, 0)); }, true, true,
			FVector::ZeroVector},
		{"pressed until its collision is off", FVector(300, 0, 0), FVector::ZeroVector, [](ACollisionTestWalker& Standing) { Standing.SetActorEnableCollision(false); },
			true, true, FVector::ZeroVector},
		{"pressed until it is gone", FVector(300, 0, 0), FVector::ZeroVector, [](ACollisionTestWalker& Standing) { Standing.Destroy(); }, true, true,
			FVector::ZeroVector},
		{"sliding round it", FVector(300, 30, 0), FVector::ZeroVector, nullptr, false, true, FVector::ZeroVector},
		{"wedged between two", FVector(300, 20, 0), FVector(0, 100, 0), nullptr, true, false, FVector::ZeroVector},
		// The one pressed into moves a little every frame: the walker follows a hair behind, slides off, or
		// stays wedged with its moves answered by sweeping that one alone.
		{"following it as it edges away", FVector(300, 0, 0), FVector::ZeroVector, nullptr, false, false, FVector(0.04, 0, 0)},
		{"sliding off it as it edges sideways", FVector(300, 0, 0), FVector::ZeroVector, nullptr, false, true, FVector(0, 0.05, 0)},
		{"wedged between two as one edges away", FVector(300, 20, 0), FVector(0, 100, 0), nullptr, true, false, FVector(0.05, 0.05, 0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The same scene twice, far apart: sweeping every move, then keeping contacts.
		struct FRun
		{
			FVector Origin;
			ACollisionTestWalker* Walker = nullptr;
			// Weak: the unit pressed into may be destroyed midway.
			TWeakObjectPtr<ACollisionTestWalker> Standing;
			ACollisionTestWalker* Second = nullptr;
		} Runs[2] = {{FVector(0, -1500, 0)}, {FVector(0, 1500, 0)}};
		for (FRun& Run : Runs)
		{
			Run.Standing = SpawnWalker(Run.Origin + FVector(1000, 0, StandingHeight));
			if (!Case.SecondOffset.IsZero()) Run.Second = SpawnWalker(Run.Origin + FVector(1000, 0, StandingHeight) + Case.SecondOffset);
			Run.Walker = SpawnWalker(Run.Origin + FVector(500, 0, StandingHeight));
		}
		Runs[0].Walker->Movement->bKeepBlockingContacts = false;
		for (int32 I = 0; I < 120; ++I)
		{
			if (I == 60 && Case.Midway)
				for (FRun& Run : Runs) Case.Midway(*Run.Standing.Get());
			if (!Case.Nudge.IsZero())
				for (FRun& Run : Runs) Run.Standing->SetActorLocation(Run.Standing->GetActorLocation() + Case.Nudge);
			for (FRun& Run : Runs) Run.Walker->Movement->RequestDirectMove(Case.Velocity, false);
			World->Tick(Frame);
			const FVector Swept = Runs[0].Walker->GetActorLocation() - Runs[0].Origin, Kept = Runs[1].Walker->GetActorLocation() - Runs[1].Origin;
			ASSERT_LT(FVector::Dist(Swept, Kept), 0.25) << I << ": " << Swept.ToString() << " and " << Kept.ToString();
			const bool bBlocks = IsValid(Runs[1].Standing.Get()) && Runs[1].Standing->GetActorEnableCollision();
			if (bBlocks)
			{
				ASSERT_GT(FVector::Dist2D(Runs[1].Walker->GetActorLocation(), Runs[1].Standing->GetActorLocation()), 68.0 - 0.01) << I;
			}
		}
		EXPECT_EQ(Runs[0].Walker->Movement->GetNumKeptContactAnswers(), 0u);
		EXPECT_EQ(Runs[1].Walker->Movement->GetNumKeptContactAnswers() > 10u, Case.bPressed);
		// Pressed, it keeps telling what it presses into.
		ASSERT_FALSE(Runs[1].Walker->Movement->Impacts.empty());
		EXPECT_GT(Runs[1].Walker->Movement->Impacts.size(), Runs[0].Walker->Movement->Impacts.size() / 2);
		EXPECT_EQ(Runs[1].Walker->GetActorLocation().X > 1100.0, Case.bPassesOn) << Runs[1].Walker->GetActorLocation().ToString();
		for (FRun& Run : Runs)
			for (ACollisionTestWalker* Walker : {Run.Walker, Run.Standing.Get(), Run.Second})
				if (IsValid(Walker)) Walker->Destroy();
	}
}

// A walker held in place against another unit, its moves answered from the contact it is held by,
// still follows the ground under it: lowered or raised beneath it, it comes to stand on the ground as
// it is now.
TEST_F(CharacterMovement, HeldAgainstAnotherUnitItStandsOnTheGroundAsItIsNow)
{
	for (const double Shift : {-40.0, 10.0})
	{
		SCOPED_TRACE(Shift);
		MakeArena(NM_DedicatedServer);
		SpawnWalker(FVector(1000, -1500, StandingHeight));
		ACollisionTestWalker* Walker = SpawnWalker(FVector(900, -1500, StandingHeight));
		Walk(Walker, FVector(300, 0, 0), 1.f);
		const FVector Held = Walker->GetActorLocation();
		ASSERT_NEAR(Held.X, 1000 - 68, 1.0);
		Walk(Walker, FVector(300, 0, 0), 0.5f);
		ASSERT_EQ(Walker->GetActorLocation(), Held) << "held in place";
		ASSERT_GT(Walker->Movement->GetNumKeptContactAnswers(), 0u);

		FHeightField Field = GetLandscape()->GetHeightField();
		TArray<float> Heights = Field.Heights;
		for (float& Height : Heights) Height += static_cast<float>(Shift);
		SetTerrainHeights(Heights);
		Walk(Walker, FVector(300, 0, 0), 1.f);
		EXPECT_NEAR(Walker->GetActorLocation().Z, GroundAt(Walker->GetActorLocation()) + StandingHeight, 0.5);
		EXPECT_EQ(Walker->Movement->MovementMode, MOVE_Walking);
	}
}

// A walker pressed into a round body that edges about every frame has its moves answered from that kept
// body, told across the ground where both stand upright with their cores level with each other: it
// walks where it walks with the body swept instead, pressed into it as it edges near, aside or rises
// away, at heights from level to the body's core barely meeting its own or not at all (where only the
// sweep tells), and wedged between it and another, never into it.
TEST_F(CharacterMovement, PressedIntoAnEdgingRoundBodyWalksAsWhenItIsSwept)
{
	struct FCase
	{
		const char* Name;
		FVector Velocity;
		// The edging body's centre above the walker's, and how it edges every frame; a second body beside
		// it (zero: none) to be wedged against.
		double Raised;
		FVector Nudge;
		FVector SecondOffset;
	};
	const FCase Cases[] = {
		{"into it as it edges near", FVector(300, 0, 0), 0.0, FVector(-0.03, 0.01, 0), FVector::ZeroVector},
		{"into it as it edges near and aside", FVector(300, 0, 0), 0.0, FVector(-0.02, 0.04, 0), FVector::ZeroVector},
		{"into it as it edges near, standing higher", FVector(300, 0, 0), 60.0, FVector(-0.03, 0.01, 0), FVector::ZeroVector},
		{"into it as it edges near, the cores barely level", FVector(300, 0, 0), 107.5, FVector(-0.03, 0.01, 0), FVector::ZeroVector},
		{"into it as it edges near, the cores apart", FVector(300, 0, 0), 125.0, FVector(-0.03, 0.01, 0), FVector::ZeroVector},
		{"into it as it rises away", FVector(300, 0, 0), 40.0, FVector(0, 0, 2.0), FVector::ZeroVector},
		{"wedged as it edges about", FVector(300, 20, 0), 0.0, FVector(0.05, 0.05, 0), FVector(0, 100, 0)},
		{"wedged as it edges near", FVector(300, 20, 0), 0.0, FVector(-0.02, -0.03, 0), FVector(0, 100, 0)},
	};
	// The switch is the engine's: whatever this test does, the next test finds it as it was.
	struct FRestoreSwitch
	{
		bool bWas = UPawnMovementComponent::bAnswerRoundContactsAcrossTheGround;
		~FRestoreSwitch() { UPawnMovementComponent::bAnswerRoundContactsAcrossTheGround = bWas; }
	} RestoreSwitch;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The same walk twice: the kept body swept, then told across the ground.
		TArray<FVector> Path[2];
		uint64 KeptAnswers[2] = {0, 0};
		for (int32 Run = 0; Run < 2; ++Run)
		{
			UPawnMovementComponent::bAnswerRoundContactsAcrossTheGround = Run == 1;
			MakeArena(NM_DedicatedServer);
			UCapsuleComponent* Body = AddCapsule(FVector(1000, 0, StandingHeight + Case.Raised), 34.f, 88.f);
			if (!Case.SecondOffset.IsZero()) AddCapsule(FVector(1000, 0, StandingHeight) + Case.SecondOffset, 34.f, 88.f);
			ACollisionTestWalker* Walker = SpawnWalker(FVector(800, 0, StandingHeight));
			for (int32 I = 0; I < 90; ++I)
			{
				Body->SetWorldLocation(Body->GetComponentLocation() + Case.Nudge);
				Walker->Movement->RequestDirectMove(Case.Velocity, false);
				World->Tick(Frame);
				Path[Run].push_back(Walker->GetActorLocation());
				const FVector Apart = Walker->GetActorLocation() - Body->GetComponentLocation();
				// Never into the body by more than the step it edges in a frame (the walker is pushed out after).
				const double Across = Apart.Size2D(), Height = std::max(0.0, std::fabs(Apart.Z) - 2.0 * (88.0 - 34.0));
				ASSERT_GT(std::sqrt(Across * Across + Height * Height), 68.0 - 0.1) << "run " << Run << ", frame " << I;
			}
			KeptAnswers[Run] = Walker->Movement->GetNumKeptContactAnswers();
		}
		EXPECT_GT(KeptAnswers[1], 10u);
		for (int32 I = 0; I < static_cast<int32>(Path[0].size()); ++I)
			ASSERT_LT(FVector::Dist(Path[0][I], Path[1][I]), 0.01) << I << ": " << Path[0][I].ToString() << " and " << Path[1][I].ToString();
	}
}
