#pragma once
// Turns a world scene into screen triangles through a player's view, with the layer's projection:
// triangles are clipped at the near plane, culled off screen (and, for closed solids, when they face
// away), painted far to near within their layer, and batched by texture. The result is what a window
// hands its graphics device; RasterizeInto draws it in software for pictures made without a window.
//
// The game feeds the scene through scene providers, which the renderer asks in the order they were
// added, every frame, for the world being drawn.
#include "Engine/Framework/MinimalViewInfo.h"
#include "Engine/Render/WorldScene.h"

#include <functional>

struct FImage;
class APlayerController;
class UWorld;

// Laid out as the window's vertices are (two floats, four bytes, two floats), so a frame is handed over
// without a copy.
struct FWorldRenderVertex
{
	float X = 0.f, Y = 0.f;
	uint8 R = 255, G = 255, B = 255, A = 255;
	float U = 0.f, V = 0.f;
};

struct FWorldRenderBatch
{
	const UTexture2D* Texture = nullptr;
	// Untextured and every vertex fully opaque: drawn without blending, which is much cheaper in software.
	bool bOpaque = false;
	int32 FirstVertex = 0;
	int32 NumVertices = 0;
};

struct FWorldRenderFrame
{
	int32 Width = 0;
	int32 Height = 0;
	// Three vertices per triangle, in drawing order.
	TArray<FWorldRenderVertex> Vertices;
	TArray<FWorldRenderBatch> Batches;
	int32 GetNumTriangles() const { return int32(Vertices.size()) / 3; }
	void Reset(int32 InWidth, int32 InHeight);
};

// What a scene provider is told about the frame.
struct FWorldViewContext
{
	UWorld* World = nullptr;
	// The local player whose view is drawn (null when drawing a world without one).
	APlayerController* Viewer = nullptr;
	FMinimalViewInfo View;
	FVector2D ViewportSize;
};

class FWorldRenderer
{
public:
	using FSceneProvider = std::function<void(const FWorldViewContext& Context, FWorldScene& Scene)>;
	// Returns a handle for RemoveSceneProvider.
	static int32 AddSceneProvider(FSceneProvider Provider);
	static void RemoveSceneProvider(int32 Handle);
	// Asks every provider for its part of the frame (the scene is reset first).
	static void BuildScene(const FWorldViewContext& Context, FWorldScene& Scene);

	// Projects the scene through the view for a viewport of the frame's size.
	static void Render(const FWorldScene& Scene, const FMinimalViewInfo& View, FWorldRenderFrame& OutFrame);
	// Draws the frame's triangles over the picture (which has the frame's size), in software.
	static void RasterizeInto(const FWorldRenderFrame& Frame, FImage& Target);
};
