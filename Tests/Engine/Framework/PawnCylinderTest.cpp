// A pawn's collision cylinder, kept for an upright capsule at its root: every change that reshapes the
// root (its size, however it is written, its scale, its tilt, its attachment, another root) must be
// seen, and the answer must be the root shape's own, to the bit.
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/SphereComponent.h"
#include "Engine/Framework/Character.h"
#include "Engine/Framework/FrameworkTestWorld.h"
#include "Engine/Object/Property.h"

#include <bit>
#include <functional>

using FrameworkPawnCylinder = FFrameworkTest;

TEST_F(FrameworkPawnCylinder, KeptCylinderFollowsEveryChangeOfTheRootShape)
{
	UWorld* World = MakeWorld();
	World->BeginPlay();
	ACharacter* Pawn = World->SpawnActor<ACharacter>(FVector(0, 0, 100));
	ASSERT_TRUE(Pawn);
	UCapsuleComponent* Capsule = Pawn->GetCapsuleComponent();
	Capsule->SetCapsuleSize(40.f, 90.f, false);
	USceneComponent* Parent = NewObject<USceneComponent>(Pawn, nullptr, FName("Parent"));
	Parent->SetRelativeScale3D(FVector(2, 2, 2));

	// A step changes the pawn and gives the cylinder expected afterwards. The steps build on one
	// another, so moving or removing one changes the numbers of those after it.
	struct Step
	{
		const char* Label;
		std::function<void()> Change;
		float Radius, HalfHeight;
	};
	// From size 60 by 100, scale 2 gives 120 by 200 and world scale 0.5 gives 30 by 50. Lying down
	// swaps the two to 50 by 30. A parent of scale 2 over the kept relative scale 0.5 gives 60 by
	// 100 again, and detaching returns to 30 by 50.
	const Step Steps[] = {
		{"standing", [] {}, 40.f, 90.f},
		{"turned about Z", [&] { Pawn->SetActorRotation(FRotator(0, 45, 0)); }, 40.f, 90.f},
		{"resized", [&] { Capsule->SetCapsuleSize(50.f, 100.f, false); }, 50.f, 100.f},
		{"radius written by name",
			[&] {
				// This writes the radius through the property system and not through
				// SetCapsuleSize, so a cylinder refreshed only by that setter would still say 50.
				FString Error;
				ASSERT_TRUE(FPropertyRegistry::FindProperty(UCapsuleComponent::StaticClass(), FName("CapsuleRadius"))->SetFromText(Capsule, "60", Error));
			},
			60.f, 100.f},
		{"scaled", [&] { Capsule->SetRelativeScale3D(FVector(2, 2, 2)); }, 120.f, 200.f},
		{"scaled in the world", [&] { Capsule->SetWorldScale3D(FVector(0.5, 0.5, 0.5)); }, 30.f, 50.f},
		{"lying down", [&] { Capsule->SetRelativeRotation(FRotator(90, 0, 0)); }, 50.f, 30.f},
		{"standing again", [&] { Capsule->SetRelativeRotation(FRotator(0, 10, 0)); }, 30.f, 50.f},
		{"attached to a scaled parent", [&] { Capsule->AttachToComponent(Parent, FAttachmentTransformRules::KeepRelativeTransform); }, 60.f, 100.f},
		{"detached", [&] { Capsule->DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform); }, 30.f, 50.f},
		{"given a whole transform", [&] { Capsule->SetRelativeTransform(FTransform(FRotator(0, 20, 0), FVector(0, 0, 100), FVector(1, 1, 1))); }, 60.f, 100.f},
		{"another capsule at the root",
			[&] {
				// The old capsule still exists after this step, but only the root's shape counts,
				// so its size must no longer show.
				UCapsuleComponent* Other = NewObject<UCapsuleComponent>(Pawn, nullptr, FName("Other"));
				Other->SetCapsuleSize(20.f, 30.f, false);
				ASSERT_TRUE(Pawn->SetRootComponent(Other));
			},
			20.f, 30.f},
		{"a sphere at the root",
			[&] {
				USphereComponent* Sphere = NewObject<USphereComponent>(Pawn, nullptr, FName("Sphere"));
				Sphere->SetSphereRadius(25.f, false);
				// A sphere has no separate height, so its radius answers for both numbers. A
				// failed ASSERT inside a lambda leaves only the lambda, and the loop goes on.
				ASSERT_TRUE(Pawn->SetRootComponent(Sphere));
			},
			25.f, 25.f},
		{"no root", [&] { ASSERT_TRUE(Pawn->SetRootComponent(nullptr)); }, 0.f, 0.f},
	};
	for (const Step& S : Steps)
	{
		SCOPED_TRACE(S.Label);
		S.Change();
		// These stay 0 when the root is missing or is no shape, which is the answer the last step
		// expects.
		float ShapeRadius = 0.f, ShapeHalfHeight = 0.f;
		if (const UShapeComponent* Shape = Cast<UShapeComponent>(Pawn->GetRootComponent())) Shape->CalcBoundingCylinder(ShapeRadius, ShapeHalfHeight);
		// Asked twice: the first answer may be worked out, the second is the kept one.
		for (int32 Ask = 0; Ask < 2; ++Ask)
		{
			// No step expects -1, so an output the call failed to write would be noticed.
			float Radius = -1.f, HalfHeight = -1.f;
			Pawn->GetSimpleCollisionCylinder(Radius, HalfHeight);
			EXPECT_NEAR(Radius, S.Radius, 1e-3f);
			EXPECT_NEAR(HalfHeight, S.HalfHeight, 1e-3f);
			// The table is compared with a tolerance, but the shape's own answer must match bit
			// for bit, so a kept value worked out in another way would fail here.
			EXPECT_EQ(std::bit_cast<uint32>(Radius), std::bit_cast<uint32>(ShapeRadius));
			EXPECT_EQ(std::bit_cast<uint32>(HalfHeight), std::bit_cast<uint32>(ShapeHalfHeight));
		}
	}
}
