// Characters (capsule root, mesh, movement slot) and the bounds of the collision shapes.
#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/SphereComponent.h"
#include "Engine/Framework/Character.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Framework/FrameworkTestWorld.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"

// A unit-like character that sets its own capsule and movement in its constructor.
class AFrameworkTestUnit : public ACharacter
{
	VORN_CLASS(AFrameworkTestUnit, ACharacter)

public:
	AFrameworkTestUnit()
	{
		// Differs from the base defaults of 34 and 88 that the default character is tested for, so
		// a radius read back as 40 proves this call took effect.
		GetCapsuleComponent()->InitCapsuleSize(40.f, 90.f);
		GetCharacterMovement()->MaxWalkSpeed = 320.f;
		GetCharacterMovement()->bOrientRotationToMovement = true;
		bUseControllerRotationYaw = false;
		// Takes in spawned units as well as placed ones, so a test finds an AI controller on the
		// unit without possessing it by hand.
		AutoPossessAI = EAutoPossessAI::PlacedInWorldOrSpawned;
	}
};
VORN_IMPLEMENT_CLASS(AFrameworkTestUnit)

// A walker of its own, as game units have.
class UFrameworkTestMovement : public UCharacterMovementComponent
{
	VORN_CLASS(UFrameworkTestMovement, UCharacterMovementComponent)
};
VORN_IMPLEMENT_CLASS(UFrameworkTestMovement)

class AFrameworkTestOwnWalker : public ACharacter
{
	VORN_CLASS(AFrameworkTestOwnWalker, ACharacter)

public:
	// The movement class is handed to the base constructor, so the movement slot holds this walker
	// from the start.
	AFrameworkTestOwnWalker() : ACharacter(UFrameworkTestMovement::StaticClass()) {}
};
VORN_IMPLEMENT_CLASS(AFrameworkTestOwnWalker)

class FrameworkCharacter : public FFrameworkTest
{
protected:
	// A character of class T put down in a world that has begun play.
	template <class T = ACharacter> T* SpawnInBegunWorld(const FVector& Location)
	{
		// MakeWorld records the world in the fixture, whose TearDown destroys it, so callers clean
		// up nothing. Play begins before the spawn, so the actor enters a running world. The spawn
		// result is returned unchecked, which is why callers assert it before use.
		UWorld* World = MakeWorld();
		World->BeginPlay();
		return World->SpawnActor<T>(Location);
	}
};

TEST_F(FrameworkCharacter, SubclassChoosesItsMovementClass)
{
	AFrameworkTestOwnWalker* Walker = SpawnInBegunWorld<AFrameworkTestOwnWalker>(FVector(0, 0, 100));
	ASSERT_TRUE(Walker);
	UCharacterMovementComponent* Movement = Walker->GetCharacterMovement();
	ASSERT_TRUE(Movement);
	EXPECT_TRUE(Movement->IsA<UFrameworkTestMovement>());
	// A substituted walker must be wired like the default one: it moves the capsule, and the
	// general GetMovementComponent() accessor returns the same object as the character's own.
	EXPECT_EQ(Movement->GetUpdatedComponent(), Walker->GetCapsuleComponent());
	EXPECT_EQ(Walker->GetMovementComponent(), Movement);
}

TEST_F(FrameworkCharacter, CapsuleDefaultsMeshAndMovementSlot)
{
	ACharacter* Character = SpawnInBegunWorld(FVector(10, 20, 30));
	ASSERT_TRUE(Character);
	UCapsuleComponent* Capsule = Character->GetCapsuleComponent();
	ASSERT_TRUE(Capsule);
	EXPECT_EQ(Character->GetRootComponent(), Capsule);
	EXPECT_EQ(Capsule->GetFName(), ACharacter::CapsuleComponentName);
	// The sizes of a plain ACharacter that configures nothing. The cylinder check at the end of
	// this test expects the same two numbers, so a change of default has to be made in both
	// places.
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleRadius(), 34.f);
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 88.f);
	EXPECT_EQ(Capsule->GetCollisionProfileName(), FName("Pawn"));
	ASSERT_TRUE(Character->GetMesh());
	EXPECT_EQ(Character->GetMesh()->GetAttachParent(), Capsule);

	UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
	ASSERT_TRUE(Movement);
	EXPECT_EQ(Character->GetMovementComponent(), Movement);
	EXPECT_EQ(Movement->GetUpdatedComponent(), Capsule);
	EXPECT_EQ(Movement->GetCharacterOwner(), Character);
	EXPECT_EQ(Movement->MovementMode, MOVE_Walking);
	EXPECT_TRUE(Movement->IsMovingOnGround());
	EXPECT_FLOAT_EQ(Movement->GetMaxSpeed(), 600.f);
	// The actor's velocity is read through its movement component: writing it here is enough for
	// Character->GetVelocity() to report it, with no tick in between.
	Movement->Velocity = FVector(100, 0, 0);
	EXPECT_EQ(Character->GetVelocity(), FVector(100, 0, 0));
	// Disabling movement must also stop the character: the maximum speed drops from 600 to 0 and
	// the velocity just set is cleared, not merely ignored.
	Movement->DisableMovement();
	EXPECT_EQ(Movement->GetMaxSpeed(), 0.f);
	EXPECT_EQ(Character->GetVelocity(), FVector::ZeroVector);

	// Both start at zero, so a call that left its out parameters untouched would fail the checks
	// below.
	float Radius = 0, HalfHeight = 0;
	Character->GetSimpleCollisionCylinder(Radius, HalfHeight);
	EXPECT_FLOAT_EQ(Radius, 34.f);
	EXPECT_FLOAT_EQ(HalfHeight, 88.f);
}

// The movement keeps the primitive it moves beside the component itself: both follow every change of
// the component moved, and both read null once it is gone.
TEST_F(FrameworkCharacter, MovedPrimitiveFollowsTheMovedComponent)
{
	ACharacter* Character = SpawnInBegunWorld(FVector(0, 0, 100));
	ASSERT_TRUE(Character);
	UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
	UCapsuleComponent* Capsule = Character->GetCapsuleComponent();
	EXPECT_EQ(Movement->GetUpdatedPrimitive(), Capsule);

	// A plain scene component has no primitive, and moves without a sweep.
	USceneComponent* Plain = NewObject<USceneComponent>(Character, nullptr, FName("Plain"));
	// It is attached to nothing, so its world location is its own relative one: it starts at the
	// origin, and a move by 5 along X must end at (5, 0, 0).
	Plain->RegisterComponent();
	Movement->SetUpdatedComponent(Plain);
	EXPECT_EQ(Movement->GetUpdatedComponent(), Plain);
	EXPECT_EQ(Movement->GetUpdatedPrimitive(), nullptr);
	FHitResult Hit;
	// A sweep is asked for on purpose. With no primitive to sweep, the move must still succeed in
	// full and leave the hit without a blocking result.
	EXPECT_TRUE(Movement->MoveUpdatedComponent(FVector(5, 0, 0), FQuat::Identity, true, &Hit));
	EXPECT_TRUE(Plain->GetComponentLocation().Equals(FVector(5, 0, 0))) << Plain->GetComponentLocation().ToString();
	EXPECT_FALSE(Hit.bBlockingHit);

	Movement->SetUpdatedComponent(Capsule);
	EXPECT_EQ(Movement->GetUpdatedPrimitive(), Capsule);
	// The expected place is measured from here rather than from the spawn point, so the check
	// depends on nothing but the 7 units moved below.
	const FVector Before = Capsule->GetComponentLocation();
	EXPECT_TRUE(Movement->MoveUpdatedComponent(FVector(0, 7, 0), FQuat::Identity, false));
	EXPECT_TRUE(Capsule->GetComponentLocation().Equals(Before + FVector(0, 7, 0)));

	// Clearing the component by hand must clear the primitive too. It also sets up the next step,
	// since registration falls back to the owner's root when there is nothing to move.
	Movement->SetUpdatedComponent(nullptr);
	EXPECT_EQ(Movement->GetUpdatedPrimitive(), nullptr);
	// Registered with nothing to move, the movement takes its owner's root, and the primitive with it.
	Movement->UnregisterComponent();
	Movement->RegisterComponent();
	EXPECT_EQ(Movement->GetUpdatedComponent(), Capsule);
	EXPECT_EQ(Movement->GetUpdatedPrimitive(), Capsule);
	// Here the moved component goes away without a SetUpdatedComponent call, and both getters must
	// still turn null. Movement is read after the destruction, so no garbage collection may run
	// between these lines.
	Character->Destroy();
	EXPECT_EQ(Movement->GetUpdatedComponent(), nullptr);
	EXPECT_EQ(Movement->GetUpdatedPrimitive(), nullptr);
}

// The rotation the movement reads of the component it moves follows the component's world rotation:
// its own rotator, a parent it is attached to, and no parent once it keeps an absolute rotation.
TEST_F(FrameworkCharacter, UpdatedRotationFollowsTheMovedComponentsWorldRotation)
{
	ACharacter* Character = SpawnInBegunWorld(FVector(0, 0, 100));
	ASSERT_TRUE(Character);
	UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
	USceneComponent* Parent = NewObject<USceneComponent>(Character, nullptr, FName("Parent"));
	Parent->RegisterComponent();
	USceneComponent* Moved = NewObject<USceneComponent>(Character, nullptr, FName("Moved"));
	Moved->RegisterComponent();
	Movement->SetUpdatedComponent(Moved);

	// One change to the pair and the yaw expected after it. The steps are not independent: each
	// works on the rotations and attachment left by those before it, so reordering or inserting
	// one changes the yaws that follow.
	struct Step
	{
		const char* What;
		// A plain function pointer is enough because the lambdas capture nothing; they reach both
		// components through their parameters.
		void (*Change)(USceneComponent& Parent, USceneComponent& Moved);
		double Yaw;
	};
	// While attached, the world yaw is the parent's plus the component's own: 40 + 30 = 70, then
	// 50 + 30 = 80. With absolute rotation it is the own 30 alone, even when the parent turns to
	// 60. Following again with an own yaw of -20 gives 60 - 20 = 40, and detaching with the
	// relative transform kept leaves -20.
	const Step Steps[] = {
		{"own rotator", [](USceneComponent&, USceneComponent& M) { M.SetRelativeRotation(FRotator(0, 30, 0)); }, 30},
		{"attached, parent still", [](USceneComponent& P, USceneComponent& M) { M.AttachToComponent(&P, FAttachmentTransformRules::KeepRelativeTransform); }, 30},
		{"parent turns", [](USceneComponent& P, USceneComponent&) { P.SetRelativeRotation(FRotator(0, 40, 0)); }, 70},
		{"parent turns again", [](USceneComponent& P, USceneComponent&) { P.SetRelativeRotation(FRotator(0, 50, 0)); }, 80},
		{"absolute rotation", [](USceneComponent&, USceneComponent& M) { M.SetUsingAbsoluteRotation(true); }, 30},
		{"parent turns unfollowed", [](USceneComponent& P, USceneComponent&) { P.SetRelativeRotation(FRotator(0, 60, 0)); }, 30},
		{"own rotator again", [](USceneComponent&, USceneComponent& M) { M.SetRelativeRotation(FRotator(0, -20, 0)); }, -20},
		{"following again", [](USceneComponent&, USceneComponent& M) { M.SetUsingAbsoluteRotation(false); }, 40},
		{"detached", [](USceneComponent&, USceneComponent& M) { M.DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform); }, -20},
	};
	for (const Step& S : Steps)
	{
		S.Change(*Parent, *Moved);
		// Reading after each step shows up a rotation left over from the step before. The first
		// check compares with the number worked out by hand, the second, more tightly, with what
		// the component itself reports.
		EXPECT_NEAR(Movement->GetUpdatedRotation().Yaw, S.Yaw, 1e-6) << S.What;
		EXPECT_NEAR(Movement->GetUpdatedRotation().Yaw, Moved->GetComponentRotation().Yaw, 1e-9) << S.What;
	}
}

TEST_F(FrameworkCharacter, ClassSettingsHoldAndScaleShrinksTheCapsuleEvenly)
{
	// Unlike the other character tests, this one never begins play, so the unit counts as placed
	// in the world beforehand.
	UWorld* World = MakeWorld();
	AFrameworkTestUnit* Unit = World->SpawnActor<AFrameworkTestUnit>(FVector::ZeroVector);
	ASSERT_TRUE(Unit);
	EXPECT_FLOAT_EQ(Unit->GetCapsuleComponent()->GetScaledCapsuleRadius(), 40.f);
	EXPECT_FLOAT_EQ(Unit->GetCharacterMovement()->MaxWalkSpeed, 320.f);
	// Placed before play with automatic possession: it already has its AI.
	EXPECT_TRUE(Unit->GetController<AAIController>());

	// The smallest axis, 1.5, scales the whole capsule: the radius becomes 40 * 1.5 = 60 and the
	// half height 90 * 1.5 = 135. The straight part is what remains without the hemisphere, 135 -
	// 60 = 75.
	Unit->SetActorScale3D(FVector(2, 1.5, 3));
	float Radius = 0, HalfHeight = 0;
	Unit->GetCapsuleComponent()->GetScaledCapsuleSize(Radius, HalfHeight);
	EXPECT_FLOAT_EQ(Radius, 60.f);
	EXPECT_FLOAT_EQ(HalfHeight, 135.f);
	EXPECT_FLOAT_EQ(Unit->GetCapsuleComponent()->GetScaledCapsuleHalfHeight_WithoutHemisphere(), 75.f);
}

TEST(FrameworkShapes, SizesAreKeptSane)
{
	UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>();
	// A capsule cannot be shorter than its two hemispheres, so the half height of 20 is raised to
	// the radius of 50.
	Capsule->SetCapsuleSize(50.f, 20.f);
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleRadius(), 50.f);
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 50.f);
	// A negative radius becomes 0. The half height stays at the 50 it was raised to; the 20 first
	// asked for is not remembered.
	Capsule->SetCapsuleRadius(-5.f);
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleRadius(), 0.f);
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 50.f);

	USphereComponent* Sphere = NewObject<USphereComponent>();
	EXPECT_FLOAT_EQ(Sphere->GetUnscaledSphereRadius(), 32.f);
	Sphere->SetSphereRadius(-1.f);
	EXPECT_FLOAT_EQ(Sphere->GetUnscaledSphereRadius(), 0.f);

	UBoxComponent* Box = NewObject<UBoxComponent>();
	// Each axis is limited by itself: the negative Y becomes 0 while X and Z keep their values.
	Box->SetBoxExtent(FVector(10, -3, 4));
	EXPECT_EQ(Box->GetUnscaledBoxExtent(), FVector(10, 0, 4));

	// Maps set the shapes by field name.
	FString Error;
	const FProperty* Radius = FPropertyRegistry::FindProperty(UCapsuleComponent::StaticClass(), "CapsuleRadius");
	ASSERT_TRUE(Radius);
	// The value arrives as text and is written through the property found by name. 25 lies below
	// the current half height of 50, so the two sizes remain consistent. Error is printed if the
	// conversion fails.
	EXPECT_TRUE(Radius->SetFromText(Capsule, "25", Error)) << Error;
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleRadius(), 25.f);
	// These tests use no fixture, so the objects made here are released by hand. The casts give
	// the braced list one common element type.
	for (UObject* Object : {static_cast<UObject*>(Capsule), static_cast<UObject*>(Sphere), static_cast<UObject*>(Box)}) Object->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
}

// CalcBounds takes the placement as an argument, so the shapes need neither a world nor
// registration, and one shape can serve several cases.
TEST(FrameworkShapes, BoundsHoldTheShapeWhereverItIsPlaced)
{
	UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>();
	Capsule->InitCapsuleSize(40.f, 90.f);
	USphereComponent* Sphere = NewObject<USphereComponent>();
	Sphere->InitSphereRadius(10.f);
	UBoxComponent* Box = NewObject<UBoxComponent>();
	Box->InitBoxExtent(FVector(10, 20, 30));

	struct FCase
	{
		const UShapeComponent* Shape;
		FTransform Placement;
		FBox Expected;
	};
	// A different value on each axis, so a dropped or swapped translation shows up in the result.
	const FVector At(100, 200, 300);
	// The capsule scaled by (1, 0.5, 4) takes 0.5 throughout: 40 becomes 20 and 90 becomes 45. The
	// sphere's rotation changes nothing, leaving 10 * 3 = 30 on each axis. In the last case scale
	// applies before the turn: (10, 20, 30) becomes (20, 20, 30) and stays so when X and Y swap,
	// whereas turning first would give 40 and 10.
	const FCase Cases[] = {
		{Capsule, FTransform(At), FBox(At - FVector(40, 40, 90), At + FVector(40, 40, 90))},
		// Lying along X: the straight part (50) plus the radius reaches along X.
		{Capsule, FTransform(FRotator(90, 0, 0), At), FBox(At - FVector(90, 40, 40), At + FVector(90, 40, 40))},
		// Uneven scale takes the smallest axis for the whole capsule.
		{Capsule, FTransform(FRotator::ZeroRotator, At, FVector(1, 0.5, 4)), FBox(At - FVector(20, 20, 45), At + FVector(20, 20, 45))},
		{Sphere, FTransform(FRotator(10, 20, 30), At, FVector(3, 3, 3)), FBox(At - FVector(30), At + FVector(30))},
		{Box, FTransform(At), FBox(At - FVector(10, 20, 30), At + FVector(10, 20, 30))},
		// A quarter turn of yaw swaps X and Y; scale stretches each axis.
		{Box, FTransform(FRotator(0, 90, 0), At, FVector(2, 1, 1)), FBox(At - FVector(20, 20, 30), At + FVector(20, 20, 30))},
	};
	for (const FCase& Case : Cases)
	{
		const FBox Bounds = Case.Shape->CalcBounds(Case.Placement);
		// A small tolerance is needed because quarter turns go through sines and cosines, which do
		// not come out as exact zeros and ones.
		EXPECT_TRUE(Bounds.Min.Equals(Case.Expected.Min, 1e-6) && Bounds.Max.Equals(Case.Expected.Max, 1e-6))
			<< Case.Shape->GetClass()->GetName() << ": " << Bounds.Min.ToString() << " .. " << Bounds.Max.ToString();
	}
	for (UObject* Object : {static_cast<UObject*>(Capsule), static_cast<UObject*>(Sphere), static_cast<UObject*>(Box)}) Object->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
}
