#include "Engine/Collision/CollisionTestWorld.h"

VORN_IMPLEMENT_CLASS(ACollisionTestActor)

void FCollisionTestWorld::SetUp() {}

void FCollisionTestWorld::TearDown()
{
	if (World) World->DestroyWorld();
	World = nullptr;
	FUObjectArray::CollectGarbage();
}

void FCollisionTestWorld::MakeArena(ENetMode NetMode)
{
	World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("CollisionTestWorld"), NetMode);
	ASSERT_TRUE(FMapLoader::LoadMap(World, "L_TestArena"));
	World->BeginPlay();
	Scene = UCollisionScene::Get(World);
	ASSERT_TRUE(Scene);
}

USphereComponent* FCollisionTestWorld::AddSphere(const FVector& Location, float Radius, FName Profile)
{
	USphereComponent* Sphere = AddShape<USphereComponent>(Location, Profile);
	Sphere->SetSphereRadius(Radius);
	return Sphere;
}

UCapsuleComponent* FCollisionTestWorld::AddCapsule(const FVector& Location, float Radius, float HalfHeight, FName Profile)
{
	UCapsuleComponent* Capsule = AddShape<UCapsuleComponent>(Location, Profile);
	Capsule->SetCapsuleSize(Radius, HalfHeight);
	return Capsule;
}

UBoxComponent* FCollisionTestWorld::AddBox(const FVector& Location, const FVector& Extent, const FRotator& Rotation, FName Profile)
{
	UBoxComponent* Box = AddShape<UBoxComponent>(Location, Profile, Rotation);
	Box->SetBoxExtent(Extent);
	return Box;
}

void FCollisionTestWorld::SetTerrainHeights(const TArray<float>& Heights)
{
	ALandscape* Landscape = GetLandscape();
	ASSERT_TRUE(Landscape);
	FHeightField Field = Landscape->GetHeightField();
	ASSERT_EQ(Heights.size(), Field.Heights.size());
	Field.Heights = Heights;
	Landscape->SetHeightField(std::move(Field));
	Scene->RefreshActorGeometry(Landscape);
}
