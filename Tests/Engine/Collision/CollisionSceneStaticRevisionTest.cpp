// The scene's static revision: it moves with every change a static-only query could answer differently
// after, and stays while only moving (dynamic) bodies move, so a caller may keep such an answer.
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Collision/PhysicalMaterial.h"

#include <functional>

using CollisionStaticRevision = FCollisionTestWorld;

TEST_F(CollisionStaticRevision, MovesWithStaticChangesAndStaysWhileOnlyMovingBodiesMove)
{
	MakeArena();
	// One cell of the grid holds, in this order, a walker and two static blocks: the walker leaving the
	// cell puts the last block in its place, which changes which of two blocks met at once comes first.
	const double Cell = Scene->GetCellSize();
	const FVector Corner(-4.0 * Cell + 0.5 * Cell, -4.0 * Cell + 0.5 * Cell, 0.0);
	UCapsuleComponent* Walker = AddCapsule(Corner + FVector(0, 0, 100), 20.f, 50.f);
	UCapsuleComponent* Other = AddCapsule(Corner + FVector(60, 0, 100), 20.f, 50.f);
	UBoxComponent* BlockA = AddBox(Corner + FVector(0, 60, 50), FVector(10, 10, 50), FRotator::ZeroRotator, FName("BlockAll"));
	UBoxComponent* BlockB = AddBox(Corner + FVector(0, -60, 50), FVector(10, 10, 50), FRotator::ZeroRotator, FName("BlockAll"));
	ASSERT_EQ(BlockA->GetCollisionObjectType(), ECC_WorldStatic);
	ASSERT_EQ(Walker->GetCollisionObjectType(), ECC_Pawn);

	UPhysicalMaterial* Material = NewObject<UPhysicalMaterial>(World);
	const struct
	{
		const char* Change;
		bool bMoves;
		std::function<void()> Do;
	} Cases[] = {
		{"a walker steps within its cell", false, [&] { Walker->SetWorldLocation(Corner + FVector(5, 0, 100)); }},
		{"a walker leaves the cell, a block takes its place in the list", true,
			[&] { Walker->SetWorldLocation(Corner + FVector(3.0 * Cell, 3.0 * Cell, 100)); }},
		{"the other walker leaves, a walker takes its place", false, [&] {
			 Walker->SetWorldLocation(Corner + FVector(10, 0, 100));
			 Scene->GetStaticRevision();
			 Other->SetWorldLocation(Corner + FVector(3.0 * Cell, 3.0 * Cell, 100));
		 }},
		{"a block moves", true, [&] { BlockA->SetWorldLocation(Corner + FVector(0, 70, 50)); }},
		{"a block's collision is switched off", true, [&] { BlockB->SetCollisionEnabled(ECollisionEnabled::NoCollision); }},
		{"a block is added", true, [&] { AddBox(Corner + FVector(90, 90, 50), FVector(10, 10, 50), FRotator::ZeroRotator, FName("BlockAll")); }},
		{"a block's actor is destroyed", true, [&] { BlockA->GetOwner()->Destroy(); }},
		{"a physical material is set", true, [&] { Scene->SetPhysicalMaterial(FName("Mud"), Material); }},
		{"the terrain's heights are replaced", true, [&] { SetTerrainHeights(TArray<float>(17 * 17, 10.f)); }},
		{"nothing changes", false, [] {}},
	};
	for (const auto& Case : Cases)
	{
		const uint64 Before = Scene->GetStaticRevision();
		Case.Do();
		EXPECT_EQ(Scene->GetStaticRevision() != Before, Case.bMoves) << Case.Change;
	}
}
