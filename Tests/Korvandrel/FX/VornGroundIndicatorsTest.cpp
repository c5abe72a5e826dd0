// Markings drawn flat on the ground: the pool of planes the HUD draws through frame by frame, and the
// style written into a plane's material.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Assets/BlockingVolume.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Korvandrel/FX/VornGroundIndicators.h"

#include <cmath>

// Draws shapes through the world's single indicator actor and reads the result back from its
// planes: scale, position, visibility and material parameters. Drawing happens between BeginFrame
// and EndFrame, and each accepted shape takes the next plane, so the order of the draw calls gives
// the indexes used in the checks. The last two tests need no world: they call the static helpers
// that style a plane and load its assets.
class VornGroundIndicators : public FVornTestWorld
{
protected:
	// EXPECT, not ASSERT, because a googletest ASSERT may only be used in a function returning
	// void; tests that go on to use the pool assert it themselves.
	AVornGroundIndicators* Indicators()
	{
		AVornGroundIndicators* Found = AVornGroundIndicators::FindOrSpawn(World);
		EXPECT_NE(Found, nullptr);
		return Found;
	}

	static float Scalar(const AVornGroundIndicators* Pool, int32 Index, const char* Name)
	{
		return Pool->GetPlaneMaterial(Index)->K2_GetScalarParameterValue(FName(Name));
	}
};

TEST_F(VornGroundIndicators, OneActorPerWorldAndNoneOnADedicatedServer)
{
	AVornGroundIndicators* First = Indicators();
	EXPECT_EQ(AVornGroundIndicators::FindOrSpawn(World), First);
	CreateTestWorld(NM_DedicatedServer);
	EXPECT_EQ(AVornGroundIndicators::FindOrSpawn(World), nullptr);
	// The plane is created inside an actor of the server world, which ties it to that net mode; a
	// plane outside any world does get its material, as the last test shows.
	UStaticMeshComponent* Plane = NewObject<UStaticMeshComponent>(World->SpawnActor<AActor>());
	EXPECT_EQ(AVornGroundIndicators::SetupIndicatorMesh(Plane), nullptr);
}

TEST_F(VornGroundIndicators, ShapesWriteTheirStyleAndSkipDegenerateSizes)
{
	AVornGroundIndicators* Pool = Indicators();
	ASSERT_NE(Pool, nullptr);
	// These values are set to conflict with the shapes: the circle must ignore bRect and the 45
	// degrees but keep the 0.3 progress, and the cones must ignore that progress.
	FVornIndicatorStyle Style;
	Style.bRect = true;
	Style.Angle = 45.f;
	Style.Progress = 0.3f;

	Pool->BeginFrame();
	Pool->DrawCircle(FVector(0, 0, 0), 1.f, Style);
	Pool->DrawRect(FVector(0, 0, 0), 0.f, FVector2D(200.0, 1.0), Style);
	Pool->DrawCone(FVector(0, 0, 0), 0.f, 300.f, 0.f, Style);
	Pool->DrawLine(FVector(0, 0, 0), FVector(9, 0, 0), 20.f, Style);
	EXPECT_EQ(Pool->GetUsedThisFrame(), 0) << "degenerate shapes take no plane";

	// A circle is a disc whatever the style says; a cone's opening is kept within 1..179 degrees.
	Pool->DrawCircle(FVector(0, 0, 0), 1.01f, Style);
	Pool->DrawCone(FVector(0, 0, 0), 30.f, 500.f, 200.f, Style);
	Pool->DrawCone(FVector(0, 0, 0), 30.f, 500.f, 0.5f, Style);
	Pool->DrawLine(FVector(0, 0, 0), FVector(0, 400, 0), 30.f, Style);
	Pool->EndFrame();
	ASSERT_EQ(Pool->GetUsedThisFrame(), 4);

	const UStaticMeshComponent* Circle = Pool->GetPlane(0);
	// A scale of 1 covers 100 units and the plane spans the diameter: 2 * 1.01 / 100 = 0.0202.
	EXPECT_NEAR(Circle->GetRelativeScale3D().X, 0.0202, 1e-6);
	EXPECT_NEAR(Circle->GetRelativeScale3D().Y, 0.0202, 1e-6);
	EXPECT_FLOAT_EQ(Scalar(Pool, 0, "Shape"), 0.f);
	EXPECT_FLOAT_EQ(Scalar(Pool, 0, "Angle"), 1.f * 0.017453292f);
	EXPECT_FLOAT_EQ(Scalar(Pool, 0, "Progress"), 0.3f);
	EXPECT_TRUE(Circle->IsVisible());

	EXPECT_FLOAT_EQ(Scalar(Pool, 1, "Shape"), 2.f);
	EXPECT_FLOAT_EQ(Scalar(Pool, 1, "Angle"), 179.f * 0.017453292f);
	EXPECT_FLOAT_EQ(Scalar(Pool, 1, "Progress"), 1.f) << "a cone is always whole";
	EXPECT_FLOAT_EQ(Scalar(Pool, 2, "Angle"), 1.f * 0.017453292f);

	// A line is a rectangle from start to end, centred between them and turned along them.
	const UStaticMeshComponent* Line = Pool->GetPlane(3);
	EXPECT_FLOAT_EQ(Scalar(Pool, 3, "Shape"), 1.f);
	EXPECT_NEAR(Line->GetComponentLocation().Y, 200.0, 1e-6);
	EXPECT_NEAR(Line->GetComponentRotation().Yaw, 90.0, 1e-4);
	EXPECT_NEAR(Line->GetRelativeScale3D().X, 4.0, 1e-6);
	EXPECT_NEAR(Line->GetRelativeScale3D().Y, 0.3, 1e-6);
	const FLinearColor Size = Pool->GetPlaneMaterial(3)->K2_GetVectorParameterValue(FName("Size"));
	EXPECT_FLOAT_EQ(Size.R, 400.f);
	EXPECT_FLOAT_EQ(Size.G, 30.f);
}

TEST_F(VornGroundIndicators, PlanesKeepTheirOrderAndUnusedOnesHide)
{
	AVornGroundIndicators* Pool = Indicators();
	ASSERT_NE(Pool, nullptr);
	const FVornIndicatorStyle Style;
	Pool->BeginFrame();
	for (int32 Index = 0; Index < 5; ++Index) Pool->DrawCircle(FVector(Index * 500.0, 0, 0), 50.f, Style);
	Pool->EndFrame();
	Pool->BeginFrame();
	for (int32 Index = 0; Index < 3; ++Index) Pool->DrawCircle(FVector(Index * 500.0, 0, 0), 50.f, Style);
	Pool->EndFrame();
	// The pool keeps all five planes after a frame that used three; planes 3 and 4 are hidden, not
	// removed.
	ASSERT_EQ(Pool->GetNumPlanes(), 5);
	for (int32 Index = 0; Index < 5; ++Index) EXPECT_EQ(Pool->GetPlane(Index)->IsVisible(), Index < 3) << "plane " << Index;
	EXPECT_NEAR(Pool->GetPlane(2)->GetComponentLocation().X, 1000.0, 1e-6) << "the n-th shape takes the n-th plane";
}

TEST_F(VornGroundIndicators, APlaneRemembersItsGroundWhileItStaysPut)
{
	AVornGroundIndicators* Pool = Indicators();
	ASSERT_NE(Pool, nullptr);
	// A block whose top is 100 high under the circle.
	ABlockingVolume* Step = World->SpawnActor<ABlockingVolume>(ABlockingVolume::StaticClass(), FVector(0, 0, 0));
	const FVornIndicatorStyle Style;
	const auto DrawAt = [&](double X) {
		Pool->BeginFrame();
		Pool->DrawCircle(FVector(X, 0, 150), 80.f, Style);
		Pool->EndFrame();
		return Pool->GetPlane(0)->GetComponentLocation().Z;
	};
	const double OnStep = DrawAt(0.0);
	// The block's top at 100 plus a lift of 5; the circle is drawn at 150, so its own Z does not
	// decide the height.
	EXPECT_NEAR(OnStep, 105.0, 1e-3);
	// With the block gone, a new trace could not find its top again, so an unchanged height proves
	// the old one was reused.
	Step->Destroy();
	EXPECT_NEAR(DrawAt(1.5), OnStep, 1e-6) << "a move under 2 units reuses the remembered height";
	// 3.0 is only 1.5 from the last draw but 3 from where the height was traced, so moves are
	// measured from the traced spot. Otherwise a slow drift could keep an old height for good.
	EXPECT_LT(DrawAt(3.0), OnStep) << "a longer move traces again";
}

TEST(VornGroundIndicatorStyle, ScalesThePlaneToTheSizeWithAFloorOfOneUnit)
{
	UStaticMeshComponent* Plane = NewObject<UStaticMeshComponent>();
	UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(AVornGroundIndicators::GetIndicatorMaterial(), Plane);
	ASSERT_NE(Material, nullptr);
	AVornGroundIndicators::ApplyIndicatorStyle(Plane, Material, FVector2D(0.5, 200.0), FVornIndicatorStyle());
	EXPECT_EQ(Plane->GetRelativeScale3D(), FVector(0.01, 2.0, 1.0));
	AVornGroundIndicators::ApplyIndicatorStyle(nullptr, Material, FVector2D(10.0, 10.0), FVornIndicatorStyle());
	AVornGroundIndicators::ApplyIndicatorStyle(Plane, nullptr, FVector2D(10.0, 10.0), FVornIndicatorStyle());
	EXPECT_EQ(Plane->GetRelativeScale3D(), FVector(0.01, 2.0, 1.0)) << "without plane or material nothing changes";
}

// The asset cache can be emptied (it deletes what it loaded): the indicator material and plane are then
// loaded again, never handed out from the deleted ones.
TEST(VornGroundIndicatorAssets, AreLoadedAgainOnceTheAssetCacheIsEmptied)
{
	UMaterialInterface* Before = AVornGroundIndicators::GetIndicatorMaterial();
	ASSERT_NE(Before, nullptr);
	// The weak pointer can still be asked after the cleanup, when Before dangles. Comparing Before
	// with After would prove nothing, since a new object can take the old address.
	const TWeakObjectPtr<UMaterialInterface> Held(Before);
	FAssetManager::ResetCache();
	FUObjectArray::CollectGarbage();
	ASSERT_FALSE(Held.IsValid());
	UMaterialInterface* After = AVornGroundIndicators::GetIndicatorMaterial();
	ASSERT_NE(After, nullptr);
	EXPECT_EQ(After, FAssetManager::LoadAsset<UMaterialInterface>(FSoftObjectPath(AVornGroundIndicators::IndicatorMaterialPath)));
	UStaticMeshComponent* Plane = NewObject<UStaticMeshComponent>();
	EXPECT_NE(AVornGroundIndicators::SetupIndicatorMesh(Plane), nullptr);
	EXPECT_NE(Plane->GetStaticMesh(), nullptr);
}
