#pragma once
// A world holding the test arena map (flat dirt, a mud patch, a 400 x 400 x 300 block in the middle)
// and helpers to place shapes in it.
#include <gtest/gtest.h>

#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/MapLoader.h"
#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Collision/SphereComponent.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"

#include <string>

// Every field of a hit, floating-point ones by their bits: two hits read the same only when they are
// the same to the bit.
std::string DescribeHit(const FHitResult& Hit);

// The body of the tests' walking units: an upright capsule (radius 34, half height 88) of the pawn
// profile as Walker's root, moved by a movement of class TMovement, which is returned. Called from
// the walker's constructor; the walker is left for the test to move, never possessed.
template <class TMovement> TMovement* MakeTestWalkerBody(APawn& Walker)
{
	UCapsuleComponent* Capsule = Walker.CreateDefaultSubobject<UCapsuleComponent>("Capsule");
	Capsule->InitCapsuleSize(34.f, 88.f);
	Capsule->SetCollisionProfileName(FName("Pawn"));
	Walker.SetRootComponent(Capsule);
	TMovement* Movement = Walker.CreateDefaultSubobject<TMovement>("Movement");
	Movement->SetUpdatedComponent(Capsule);
	Walker.AutoPossessAI = EAutoPossessAI::Disabled;
	return Movement;
}

// An actor whose root is the one shape a test gives it.
class ACollisionTestActor : public AActor
{
	VORN_CLASS(ACollisionTestActor, AActor)
};

class FCollisionTestWorld : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Loads the arena into a new world (its net mode given) and begins play.
	void MakeArena(ENetMode NetMode = NM_Standalone);

	// An actor at Location holding one shape of the given profile.
	template <class T> T* AddShape(const FVector& Location, FName Profile = FName("BlockAllDynamic"), const FRotator& Rotation = FRotator::ZeroRotator)
	{
		ACollisionTestActor* Actor = World->SpawnActor<ACollisionTestActor>(Location, Rotation);
		T* Shape = NewObject<T>(Actor, nullptr, FName("Shape"));
		Actor->SetRootComponent(Shape);
		Shape->SetWorldLocationAndRotation(Location, Rotation);
		Shape->SetCollisionProfileName(Profile);
		Shape->RegisterComponent();
		return Shape;
	}
	USphereComponent* AddSphere(const FVector& Location, float Radius, FName Profile = FName("BlockAllDynamic"));
	UCapsuleComponent* AddCapsule(const FVector& Location, float Radius, float HalfHeight, FName Profile = FName("Pawn"));
	UBoxComponent* AddBox(const FVector& Location, const FVector& Extent, const FRotator& Rotation = FRotator::ZeroRotator,
		FName Profile = FName("BlockAllDynamic"));
	ALandscape* GetLandscape() const { return ALandscape::FindLandscape(World); }
	// Replaces the arena's terrain with a field of the given heights (same grid as the arena).
	void SetTerrainHeights(const TArray<float>& Heights);

	UWorld* World = nullptr;
	UCollisionScene* Scene = nullptr;
};
