// The world renderer's projection of a scene: ground cut at the near plane rather than lost or mirrored,
// objects painted far to near, faces of solids turned away left out, what lies beside the view skipped,
// the software raster of a frame agreeing with the projection, and corners shared across colours
// projected once without taking the other triangle's colour.
#include "Engine/Render/Image.h"
#include "Engine/Render/WorldRenderer.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
	// Looking along +X from 200 up, tilted down 30 degrees, over a viewport of 200 x 100.
	FMinimalViewInfo TestView()
	{
		FMinimalViewInfo View;
		View.Location = FVector(0, 0, 200);
		View.Rotation = FRotator(-30, 0, 0);
		View.FOV = 90;
		return View;
	}

	FWorldRenderFrame RenderScene(const FWorldScene& Scene)
	{
		FWorldRenderFrame Frame;
		Frame.Reset(200, 100);
		FWorldRenderer::Render(Scene, TestView(), Frame);
		return Frame;
	}
}

TEST(VornWorldRenderer, ClipsCullsAndPaintsFarToNear)
{
	// A ground quad reaching from behind the eye to far ahead: what lies ahead is kept, cut at the near
	// plane, and every kept corner is ahead of the eye (none mirrored to the screen's other side).
	{
		FWorldScene Scene;
		Scene.BeginGroup(EWorldSceneLayer::Ground, FVector::ZeroVector);
		Scene.AddQuad(FVector(-500, -300, 0), FVector(2000, -300, 0), FVector(2000, 300, 0), FVector(-500, 300, 0), FColor(10, 200, 10));
		const FWorldRenderFrame Frame = RenderScene(Scene);
		ASSERT_GE(Frame.GetNumTriangles(), 2);
		for (const FWorldRenderVertex& V : Frame.Vertices) EXPECT_TRUE(std::isfinite(V.X) && std::isfinite(V.Y));
		FImage Picture(200, 100, FColor(0, 0, 0, 255));
		FWorldRenderer::RasterizeInto(Frame, Picture);
		// The ground ahead fills the bottom of the view; the sky above the horizon stays clear.
		EXPECT_EQ(Picture.GetPixel(100, 95).G, 200);
		EXPECT_EQ(Picture.GetPixel(100, 2).G, 0);
	}

	// Two boxes on the line of sight, the near one added first: the far one is painted first, so the near
	// one covers the middle of the screen; back faces of both are left out.
	{
		FWorldScene Scene;
		Scene.AddBox(FVector(500, 0, 0), FVector2D(60, 60), 120, 0, FColor(250, 0, 0), FColor(250, 0, 0));
		Scene.AddBox(FVector(900, 0, 0), FVector2D(200, 200), 400, 0, FColor(0, 0, 250), FColor(0, 0, 250));
		const FWorldRenderFrame Frame = RenderScene(Scene);
		// Of each box's twelve triangles at most six face the eye.
		EXPECT_LE(Frame.GetNumTriangles(), 12);
		FImage Picture(200, 100, FColor(0, 0, 0, 255));
		FWorldRenderer::RasterizeInto(Frame, Picture);
		FVector2D Near;
		ASSERT_TRUE(TestView().ProjectWorldToScreen(FVector(440, 0, 60), FVector2D(200, 100), Near));
		// Lit by its face, but red, not the blue box behind.
		const FColor Pixel = Picture.GetPixel(int32(Near.X), int32(Near.Y));
		EXPECT_GT(Pixel.R, 100);
		EXPECT_EQ(Pixel.B, 0);
	}

	// Beside or behind the view: nothing reaches the frame.
	{
		FWorldScene Scene;
		Scene.AddDisc(EWorldSceneLayer::GroundDecals, FVector(-800, 0, 0), 100, FColor::White);
		Scene.AddDisc(EWorldSceneLayer::GroundDecals, FVector(300, 5000, 0), 100, FColor::White);
		Scene.AddLine(EWorldSceneLayer::Effects, FVector(-900, 0, 0), FVector(-600, 0, 0), FColor::White, 3);
		EXPECT_EQ(RenderScene(Scene).GetNumTriangles(), 0);
	}
}

// The two halves of a sloped patch share their diagonal but not their colour (each is lit by its own
// slope): each half keeps its own colour and UVs, and lands exactly where it does when drawn alone.
TEST(VornWorldRenderer, SharedCornersKeepEachTrianglesColour)
{
	const FWorldSceneVertex P00{FVector(300, -100, 0), FColor(200, 40, 40), FVector2D(0, 0)};
	const FWorldSceneVertex P10{FVector(500, -100, 80), FColor(200, 40, 40), FVector2D(1, 0)};
	const FWorldSceneVertex P11{FVector(500, 100, 20), FColor(200, 40, 40), FVector2D(1, 1)};
	const FWorldSceneVertex P01{FVector(300, 100, 0), FColor(200, 40, 40), FVector2D(0, 1)};
	auto Recolour = [](FWorldSceneVertex Vertex) {
		Vertex.Color = FColor(30, 60, 220);
		Vertex.UV = Vertex.UV * 0.5;
		return Vertex;
	};
	auto Draw = [](std::initializer_list<std::array<FWorldSceneVertex, 3>> Triangles) {
		FWorldScene Scene;
		Scene.BeginGroup(EWorldSceneLayer::Ground, FVector::ZeroVector);
		for (const auto& T : Triangles) Scene.AddTriangle(T[0], T[1], T[2]);
		return RenderScene(Scene).Vertices;
	};
	const std::array<FWorldSceneVertex, 3> First{P00, P10, P11}, Second{Recolour(P00), Recolour(P11), Recolour(P01)};
	const TArray<FWorldRenderVertex> Both = Draw({First, Second});
	TArray<FWorldRenderVertex> Apart = Draw({First});
	const TArray<FWorldRenderVertex> SecondAlone = Draw({Second});
	Apart.insert(Apart.end(), SecondAlone.begin(), SecondAlone.end());
	ASSERT_EQ(Both.size(), 6u);
	ASSERT_EQ(Apart.size(), Both.size());
	for (size_t Index = 0; Index < Both.size(); ++Index)
	{
		SCOPED_TRACE(Index);
		const FWorldRenderVertex &A = Both[Index], &B = Apart[Index];
		EXPECT_EQ(A.X, B.X);
		EXPECT_EQ(A.Y, B.Y);
		EXPECT_EQ(A.U, B.U);
		EXPECT_EQ(A.V, B.V);
		EXPECT_EQ(FColor(A.R, A.G, A.B, A.A), Index < 3 ? FColor(200, 40, 40) : FColor(30, 60, 220));
	}
}
