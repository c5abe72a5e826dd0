// The upright cylinder a capsule reports: the short way for an unattached capsule turned about Z alone
// must give what its world transform gives, and an attached one must take its parent's scale and turn.
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/World/SceneComponent.h"

#include <gtest/gtest.h>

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
