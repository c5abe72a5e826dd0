/*
 * Builds and tears down the small game world the collision tests run in, and turns a hit into text
 * for exact comparison. MakeArena sets World and Scene, so it must run before any shape is added
 * or the terrain is replaced. The shape helpers place an actor through AddShape and then size its
 * component. TearDown destroys the world, then collects garbage.
 */
#include "Engine/Collision/CollisionTestWorld.h"

#include "Engine/Collision/PhysicalMaterial.h"

#include <bit>

VORN_IMPLEMENT_CLASS(ACollisionTestActor)

std::string DescribeHit(const FHitResult& Hit)
{
	std::string Out;
	// A float widens to double exactly, so one conversion serves both widths. Comparing bits also
	// tells 0.0 from -0.0, which == would not.
	auto Add = [&](double Value) { Out += std::to_string(std::bit_cast<uint64>(Value)) + " "; };
	auto AddVector = [&](const FVector& V) {
		Add(V.X);
		Add(V.Y);
		Add(V.Z);
	};
	Add(Hit.Time);
	Add(Hit.Distance);
	AddVector(Hit.Location);
	AddVector(Hit.ImpactPoint);
	AddVector(Hit.Normal);
	AddVector(Hit.ImpactNormal);
	AddVector(Hit.TraceStart);
	AddVector(Hit.TraceEnd);
	Add(Hit.PenetrationDepth);
	Out += "item " + std::to_string(Hit.Item) + " face " + std::to_string(Hit.FaceIndex);
	Out += Hit.bBlockingHit ? " block" : "";
	Out += Hit.bStartPenetrating ? " inside" : "";
	Out += " actor " + (Hit.GetActor() ? Hit.GetActor()->GetName() : std::string("none"));
	Out += " component " + (Hit.GetComponent() ? Hit.GetComponent()->GetName() : std::string("none"));
	Out += " material " + (Hit.GetPhysMaterial() ? Hit.GetPhysMaterial()->GetName() : std::string("none"));
	return Out;
}

void FCollisionTestWorld::SetUp() {}

void FCollisionTestWorld::TearDown()
{
	// World is null here when a test has already destroyed it itself.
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
	// AddShape has already registered the component, so this resizes a live shape.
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
	// A wrong count leaves before the landscape is touched; the copied field keeps its other
	// settings.
	ASSERT_EQ(Heights.size(), Field.Heights.size());
	Field.Heights = Heights;
	Landscape->SetHeightField(std::move(Field));
	Scene->RefreshActorGeometry(Landscape);
}
