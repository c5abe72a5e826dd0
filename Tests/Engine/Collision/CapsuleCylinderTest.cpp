// The upright cylinder a capsule reports: the short way for an unattached capsule turned about Z alone
// must give what its world transform gives, and an attached one must take its parent's scale and turn;
// and the collision shape it keeps must be the one its size and scale give now.
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Object/Property.h"
#include "Engine/World/SceneComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <vector>

TEST(CapsuleCylinder, StandingAndTurnedCapsulesAttachedOrNotHoldTheirWorldShape)
{
	struct Case
	{
		const char* Label;
		FVector Scale;
		FRotator Rotation;
		bool bAttached;
		FVector ParentScale;
		FRotator ParentRotation;
		float Radius, HalfHeight;
	};
	const Case Cases[] = {
		{"standing", FVector(1, 1, 1), FRotator(0, 0, 0), false, FVector(1, 1, 1), FRotator(0, 0, 0), 40.f, 90.f},
		{"turned about Z", FVector(1, 1, 1), FRotator(0, 73, 0), false, FVector(1, 1, 1), FRotator(0, 0, 0), 40.f, 90.f},
		{"smallest absolute scale", FVector(2, 3, -1.5), FRotator(0, 0, 0), false, FVector(1, 1, 1), FRotator(0, 0, 0), 60.f, 135.f},
		{"lying down", FVector(1, 1, 1), FRotator(90, 0, 0), false, FVector(1, 1, 1), FRotator(0, 0, 0), 90.f, 40.f},
		{"parent's scale", FVector(1, 1, 1), FRotator(0, 0, 0), true, FVector(2, 2, 2), FRotator(0, 0, 0), 80.f, 180.f},
		{"parent's turn", FVector(1, 1, 1), FRotator(0, 0, 0), true, FVector(1, 1, 1), FRotator(0, 0, 90), 90.f, 40.f},
		{"flattened", FVector(0, 1, 1), FRotator(0, 0, 0), false, FVector(1, 1, 1), FRotator(0, 0, 0), 0.f, 0.f},
	};
	for (const Case& c : Cases)
	{
		SCOPED_TRACE(c.Label);
		USceneComponent* Parent = NewObject<USceneComponent>(nullptr, nullptr, FName("Parent"));
		Parent->SetRelativeScale3D(c.ParentScale);
		Parent->SetRelativeRotation(c.ParentRotation);
		UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>(nullptr, nullptr, FName("Capsule"));
		Capsule->SetCapsuleSize(40.f, 90.f, false);
		Capsule->SetRelativeScale3D(c.Scale);
		Capsule->SetRelativeRotation(c.Rotation);
		if (c.bAttached) Capsule->SetupAttachment(Parent);
		float Radius = -1.f, HalfHeight = -1.f;
		Capsule->CalcBoundingCylinder(Radius, HalfHeight);
		EXPECT_NEAR(Radius, c.Radius, 1e-3f);
		EXPECT_NEAR(HalfHeight, c.HalfHeight, 1e-3f);
	}
}

// The collision shape a capsule keeps while unattached must follow every change of its size (however
// written), its scale and its attachment, to the bit of the shape worked out from its scaled size.
TEST(CapsuleCylinder, KeptCollisionShapeFollowsSizeScaleAndAttachment)
{
	USceneComponent* Parent = NewObject<USceneComponent>(nullptr, nullptr, FName("Parent"));
	Parent->SetRelativeScale3D(FVector(2, 2, 2));
	UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>(nullptr, nullptr, FName("Capsule"));
	struct Step
	{
		const char* Label;
		std::function<void()> Change;
	};
	const Step Steps[] = {
		{"made", [] {}},
		{"resized", [&] { Capsule->SetCapsuleSize(40.f, 90.f, false); }},
		{"radius written by name",
			[&] {
				FString Error;
				ASSERT_TRUE(FPropertyRegistry::FindProperty(UCapsuleComponent::StaticClass(), FName("CapsuleRadius"))->SetFromText(Capsule, "60", Error));
			}},
		{"half height written by name",
			[&] {
				FString Error;
				ASSERT_TRUE(FPropertyRegistry::FindProperty(UCapsuleComponent::StaticClass(), FName("CapsuleHalfHeight"))->SetFromText(Capsule, "70", Error));
			}},
		{"scaled", [&] { Capsule->SetRelativeScale3D(FVector(1.5, 2, 3)); }},
		{"scaled in the world", [&] { Capsule->SetWorldScale3D(FVector(0.5, 0.5, 0.5)); }},
		{"attached to a scaled parent", [&] { Capsule->AttachToComponent(Parent, FAttachmentTransformRules::KeepRelativeTransform); }},
		{"parent scaled again", [&] { Parent->SetRelativeScale3D(FVector(3, 3, 3)); }},
		{"detached", [&] { Capsule->DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform); }},
		{"given a whole transform", [&] { Capsule->SetRelativeTransform(FTransform(FRotator(0, 20, 0), FVector(0, 0, 100), FVector(2, 2, 2))); }},
		{"flattened", [&] { Capsule->SetRelativeScale3D(FVector(0, 1, 1)); }},
	};
	auto Bits = [](const FCollisionShape& Shape) {
		return std::vector<uint64>{static_cast<uint64>(Shape.ShapeType), std::bit_cast<uint64>(Shape.Size.X), std::bit_cast<uint64>(Shape.Size.Y),
			std::bit_cast<uint64>(Shape.Size.Z)};
	};
	for (const Step& S : Steps)
	{
		SCOPED_TRACE(S.Label);
		S.Change();
		const FCollisionShape Expected =
			FCollisionShape::MakeCapsule(std::max(0.f, Capsule->GetScaledCapsuleRadius()), std::max(0.f, Capsule->GetScaledCapsuleHalfHeight()));
		// Asked twice: the first answer may be worked out, the second is the kept one; an inflated shape
		// is always worked out, and leaves the kept one as it was.
		for (int32 Ask = 0; Ask < 2; ++Ask) EXPECT_EQ(Bits(Capsule->GetCollisionShape()), Bits(Expected));
		const FCollisionShape Inflated = Capsule->GetCollisionShape(5.f);
		EXPECT_EQ(Bits(Inflated), Bits(FCollisionShape::MakeCapsule(std::max(0.f, Capsule->GetScaledCapsuleRadius() + 5.f),
									  std::max(0.f, Capsule->GetScaledCapsuleHalfHeight() + 5.f))));
		EXPECT_EQ(Bits(Capsule->GetCollisionShape()), Bits(Expected));
	}
}
