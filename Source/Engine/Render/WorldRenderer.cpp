/*
 * Collects a world scene from registered providers, projects it to screen triangles and can paint
 * those in software. Rendering goes layer by layer: groups are ordered, their triangles projected,
 * culled, optionally sorted and clipped, then appended to one vertex array that batches describe
 * as consecutive ranges. The layer's lines follow its groups. No depth buffer is used, so the
 * order of vertices and batches alone decides what covers what. The frame's size must be set
 * before rendering, because projection and culling depend on it.
 */
#include "Engine/Render/WorldRenderer.h"

#include "Engine/Render/CanvasRasterizer.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
	struct FProviderEntry
	{
		int32 Handle = 0;
		FWorldRenderer::FSceneProvider Provider;
	};

	// The list is created on first use, so a provider can be registered from another source file's
	// static initialisation, whatever order those run in.
	TArray<FProviderEntry>& Providers()
	{
		static TArray<FProviderEntry> Entries;
		return Entries;
	}

	// A vertex in clip space (w is the depth along the view) with what it carries.
	struct FClipVertex
	{
		double X = 0, Y = 0, W = 0;
		float R = 0, G = 0, B = 0, A = 0;
		float U = 0, V = 0;
	};

	// Colour and UV are blended in clip space, before the divide by w, where they still vary
	// linearly along an edge. A cut at the near plane therefore keeps the texture in place.
	FClipVertex Lerp(const FClipVertex& P, const FClipVertex& Q, double T)
	{
		const float F = static_cast<float>(T);
		FClipVertex Out;
		Out.X = P.X + (Q.X - P.X) * T;
		Out.Y = P.Y + (Q.Y - P.Y) * T;
		Out.W = P.W + (Q.W - P.W) * T;
		Out.R = P.R + (Q.R - P.R) * F;
		Out.G = P.G + (Q.G - P.G) * F;
		Out.B = P.B + (Q.B - P.B) * F;
		Out.A = P.A + (Q.A - P.A) * F;
		Out.U = P.U + (Q.U - P.U) * F;
		Out.V = P.V + (Q.V - P.V) * F;
		return Out;
	}

	uint8 ToByte(float Value)
	{
		// Adding a half before the cast rounds to nearest. Clamping comes first, so the largest
		// value is 255.5, which still truncates to 255.
		return static_cast<uint8>(std::clamp(Value, 0.f, 255.f) + 0.5f);
	}

	class FProjector
	{
	public:
		FProjector(const FMinimalViewInfo& View, int32 Width, int32 Height)
			: ViewProjection(View.CalculateViewProjectionMatrix(FVector2D(Width, Height))), Eye(View.Location), HalfWidth(Width * 0.5),
			  HalfHeight(Height * 0.5), Width(Width), Height(Height)
		{
		}

		FClipVertex ToClip(const FWorldSceneVertex& Vertex) const
		{
			double W = 0;
			const FVector Clip = ViewProjection.TransformPositionW(Vertex.Position, W);
			FClipVertex Out;
			Out.X = Clip.X;
			Out.Y = Clip.Y;
			Out.W = W;
			return WithCarried(Out, Vertex);
		}

		// A corner already projected, carrying Vertex's colour and UV: a corner shared by triangles of
		// other colours (the two halves of a sloped patch) is projected once.
		static FClipVertex WithCarried(FClipVertex Projected, const FWorldSceneVertex& Vertex)
		{
			Projected.R = Vertex.Color.R;
			Projected.G = Vertex.Color.G;
			Projected.B = Vertex.Color.B;
			Projected.A = Vertex.Color.A;
			Projected.U = static_cast<float>(Vertex.UV.X);
			Projected.V = static_cast<float>(Vertex.UV.Y);
			return Projected;
		}

		// Gives the same w that ToClip stores, so group depths and corner depths are on one scale.
		double Depth(const FVector& Position) const
		{
			double W = 0;
			ViewProjection.TransformPositionW(Position, W);
			return W;
		}

		FWorldRenderVertex ToScreen(const FClipVertex& Clip) const
		{
			FWorldRenderVertex Out;
			// Maps x/w from -1..1 to 0..Width, and y/w to Height..0 because screen y grows
			// downwards. At width 800, x/w = 0.5 lands on 400 * 1.5 = 600. Callers clip at the
			// near plane first, as the divide is meaningless for points at or behind the eye.
			Out.X = static_cast<float>(HalfWidth * (1.0 + Clip.X / Clip.W));
			Out.Y = static_cast<float>(HalfHeight * (1.0 - Clip.Y / Clip.W));
			Out.R = ToByte(Clip.R);
			Out.G = ToByte(Clip.G);
			Out.B = ToByte(Clip.B);
			Out.A = ToByte(Clip.A);
			Out.U = Clip.U;
			Out.V = Clip.V;
			return Out;
		}

		// Clips the triangle at the near plane and appends what is left (none, one or two triangles),
		// unless it lies wholly off one side of the screen.
		void EmitTriangle(const FClipVertex (&In)[3], TArray<FWorldRenderVertex>& Out) const
		{
			constexpr double Near = FMinimalViewInfo::NearClipPlane;
			// One plane cuts a triangle into at most four corners. With one corner behind the
			// plane a quad is left, with two behind a smaller triangle.
			FClipVertex Polygon[4];
			int32 Count = 0;
			for (int32 Index = 0; Index < 3; ++Index)
			{
				const FClipVertex& P = In[Index];
				const FClipVertex& Q = In[(Index + 1) % 3];
				const bool bPInside = P.W >= Near, bQInside = Q.W >= Near;
				if (bPInside) Polygon[Count++] = P;
				// The edge crosses the plane, so the cut goes where w equals Near: for Near 10,
				// P.W 4 and Q.W 16, T = 6 / 12 = 0.5. The two ends lie on different sides, so the
				// divisor is not zero.
				if (bPInside != bQInside) Polygon[Count++] = Lerp(P, Q, (Near - P.W) / (Q.W - P.W));
			}
			if (Count < 3) return;
			FWorldRenderVertex Screen[4];
			for (int32 Index = 0; Index < Count; ++Index) Screen[Index] = ToScreen(Polygon[Index]);
			if (IsOffScreen(Screen, Count)) return;
			// A fan from corner 0: four corners give the triangles 0 1 2 and 0 2 3, both with the
			// original winding.
			for (int32 Index = 1; Index + 1 < Count; ++Index)
			{
				Out.push_back(Screen[0]);
				Out.push_back(Screen[Index]);
				Out.push_back(Screen[Index + 1]);
			}
		}

		const FVector& GetEye() const { return Eye; }

	private:
		// True only when every corner is past the same edge. A triangle with corners past
		// different edges may still cross the screen, so it is kept.
		bool IsOffScreen(const FWorldRenderVertex* Screen, int32 Count) const
		{
			bool bLeft = true, bRight = true, bAbove = true, bBelow = true;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				bLeft &= Screen[Index].X < 0.f;
				bRight &= Screen[Index].X > float(Width);
				bAbove &= Screen[Index].Y < 0.f;
				bBelow &= Screen[Index].Y > float(Height);
			}
			return bLeft || bRight || bAbove || bBelow;
		}

		FMatrix ViewProjection;
		FVector Eye;
		double HalfWidth, HalfHeight;
		int32 Width, Height;
	};

	struct FClippedTriangle
	{
		FClipVertex Corners[3];
		double Depth = 0;
	};

	// In clip space a visible point has |x| <= w and |y| <= w with w at least the near plane.
	bool IsOutsideView(const FClipVertex (&Corners)[3])
	{
		// A flag survives only if all three corners fail the same test. The comparisons use w
		// directly instead of dividing by it, so they also hold for corners behind the eye, where
		// a divide would swap the sides. This runs before near clipping and saves sorting and
		// emitting triangles that cannot show.
		constexpr double Near = FMinimalViewInfo::NearClipPlane;
		bool bBehind = true, bLeft = true, bRight = true, bBelow = true, bAbove = true;
		for (const FClipVertex& C : Corners)
		{
			bBehind &= C.W < Near;
			bLeft &= C.X < -C.W;
			bRight &= C.X > C.W;
			bBelow &= C.Y < -C.W;
			bAbove &= C.Y > C.W;
		}
		return bBehind || bLeft || bRight || bBelow || bAbove;
	}

	// The winding decides the front: corners (0,0,0), (1,0,0), (0,1,0) have a normal along +Z and
	// are kept for an eye above them. A triangle without area, or seen exactly edge-on, gives 0
	// and counts as facing away.
	bool FacesAway(const FWorldSceneVertex* Triangle, const FVector& Eye)
	{
		const FVector Normal = FVector::CrossProduct(Triangle[1].Position - Triangle[0].Position, Triangle[2].Position - Triangle[0].Position);
		return FVector::DotProduct(Normal, Eye - Triangle[0].Position) <= 0.0;
	}

	// Groups of the other layers are drawn in the order they were added, so whoever fills those
	// layers controls what lies on top.
	bool IsSortedLayer(EWorldSceneLayer Layer)
	{
		return Layer == EWorldSceneLayer::Objects || Layer == EWorldSceneLayer::Effects;
	}
}

void FWorldRenderFrame::Reset(int32 InWidth, int32 InHeight)
{
	// Negative sizes become 0, which Render takes as nothing to draw.
	Width = std::max(0, InWidth);
	Height = std::max(0, InHeight);
	Vertices.clear();
	Batches.clear();
}

int32 FWorldRenderer::AddSceneProvider(FSceneProvider Provider)
{
	// Handles count up from 1 and are not handed out again after removal, so 0 names no provider
	// and removing an old handle cannot hit a newer one.
	static int32 NextHandle = 0;
	Providers().push_back(FProviderEntry{++NextHandle, std::move(Provider)});
	return NextHandle;
}

void FWorldRenderer::RemoveSceneProvider(int32 Handle)
{
	std::erase_if(Providers(), [Handle](const FProviderEntry& Entry) { return Entry.Handle == Handle; });
}

void FWorldRenderer::BuildScene(const FWorldViewContext& Context, FWorldScene& Scene)
{
	Scene.Reset();
	if (!Context.World) return;
	// The list is walked in place, so a provider must not add or remove providers while it is
	// being asked.
	for (const FProviderEntry& Entry : Providers())
		if (Entry.Provider) Entry.Provider(Context, Scene);
}

void FWorldRenderer::Render(const FWorldScene& Scene, const FMinimalViewInfo& View, FWorldRenderFrame& OutFrame)
{
	// The arrays are emptied but the size is kept, since it is an input here.
	OutFrame.Vertices.clear();
	OutFrame.Batches.clear();
	if (OutFrame.Width <= 0 || OutFrame.Height <= 0) return;
	const FProjector Projector(View, OutFrame.Width, OutFrame.Height);
	const TArray<FWorldSceneGroup>& Groups = Scene.GetGroups();

	// Describes the vertices appended since First. They directly follow the last batch's range, so
	// with equal texture and opacity that batch simply grows: untextured opaque groups of 6 and 9
	// vertices become one batch of 15. Only the last batch is considered, because joining an
	// earlier one would change the painting order.
	auto AppendBatch = [&OutFrame](const UTexture2D* Texture, int32 First)
	{
		const int32 Added = int32(OutFrame.Vertices.size()) - First;
		if (Added <= 0) return;
		bool bOpaque = !Texture;
		for (int32 Index = First; bOpaque && Index < First + Added; ++Index) bOpaque = OutFrame.Vertices[size_t(Index)].A == 255;
		if (!OutFrame.Batches.empty() && OutFrame.Batches.back().Texture == Texture && OutFrame.Batches.back().bOpaque == bOpaque)
			OutFrame.Batches.back().NumVertices += Added;
		else
			OutFrame.Batches.push_back(FWorldRenderBatch{Texture, bOpaque, First, Added});
	};

	// These arrays live outside the loops so that their storage is reused from group to group.
	TArray<std::pair<double, int32>> Order;
	TArray<FClippedTriangle> Clipped;
	// A height field's kept triangles far to near, by index: the triangles themselves are large to move.
	TArray<std::pair<double, int32>> TriangleOrder;
	for (int32 LayerIndex = 0; LayerIndex < int32(EWorldSceneLayer::Num); ++LayerIndex)
	{
		const EWorldSceneLayer Layer = static_cast<EWorldSceneLayer>(LayerIndex);
		Order.clear();
		for (int32 Index = 0; Index < int32(Groups.size()); ++Index)
			if (Groups[size_t(Index)].Layer == Layer) Order.emplace_back(Projector.Depth(Groups[size_t(Index)].Anchor), Index);
		// Far to near; groups at one depth keep the order they were added in.
		if (IsSortedLayer(Layer))
			std::stable_sort(Order.begin(), Order.end(), [](const auto& A, const auto& B) { return A.first > B.first; });

		for (const auto& [GroupDepth, GroupIndex] : Order)
		{
			const FWorldSceneGroup& Group = Groups[size_t(GroupIndex)];
			const FWorldSceneVertex* GroupVertices = Scene.GetGroupVertices(Group);
			const int32 First = int32(OutFrame.Vertices.size());
			// Each kept triangle in clip space, with its depth (the mean view depth of its corners, which
			// clip space carries as w).
			Clipped.clear();
			// Neighbouring triangles share corners (a quad's diagonal, a fan's centre): the last triangle's
			// projected corners are reused wherever the place is the same, whatever the colour.
			const FWorldSceneVertex* Previous = nullptr;
			FClipVertex PreviousClip[3];
			for (int32 Offset = 0; Offset + 2 < Group.NumVertices; Offset += 3)
			{
				const FWorldSceneVertex* Corners = GroupVertices + Offset;
				if (Group.bCullBackFaces && FacesAway(Corners, Projector.GetEye())) continue;
				FClippedTriangle& Triangle = Clipped.emplace_back();
				for (int32 Corner = 0; Corner < 3; ++Corner)
				{
					int32 Shared = -1;
					for (int32 Other = 0; Previous && Other < 3 && Shared < 0; ++Other)
						if (Previous[Other].Position == Corners[Corner].Position) Shared = Other;
					Triangle.Corners[Corner] = Shared >= 0 ? FProjector::WithCarried(PreviousClip[Shared], Corners[Corner]) : Projector.ToClip(Corners[Corner]);
				}
				// Remembered before the view test, so a triangle dropped there still lends its
				// corners to the next. One culled as facing away was never projected and leaves
				// the earlier corners in place.
				Previous = Corners;
				std::copy(std::begin(Triangle.Corners), std::end(Triangle.Corners), std::begin(PreviousClip));
				// Wholly beyond one side of the view: neither sorted nor drawn.
				if (IsOutsideView(Triangle.Corners))
				{
					Clipped.pop_back();
					continue;
				}
				// The sum orders triangles just as the mean would, without a division.
				Triangle.Depth = Triangle.Corners[0].W + Triangle.Corners[1].W + Triangle.Corners[2].W;
			}
			if (Group.bSortTriangles)
			{
				TriangleOrder.clear();
				for (int32 Index = 0; Index < int32(Clipped.size()); ++Index) TriangleOrder.emplace_back(Clipped[size_t(Index)].Depth, Index);
				std::sort(TriangleOrder.begin(), TriangleOrder.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
				for (const auto& [Depth, Index] : TriangleOrder) Projector.EmitTriangle(Clipped[size_t(Index)].Corners, OutFrame.Vertices);
			}
			else
			{
				// Unsorted triangles keep the order they were added in.
				for (const FClippedTriangle& Triangle : Clipped) Projector.EmitTriangle(Triangle.Corners, OutFrame.Vertices);
			}
			AppendBatch(Group.Texture, First);
		}

		// Lines of the layer after its groups: each a quad of its width across its projected direction.
		const int32 FirstLineVertex = int32(OutFrame.Vertices.size());
		for (const FWorldSceneLine& Line : Scene.GetLines())
		{
			if (Line.Layer != Layer) continue;
			FClipVertex Ends[2] = {Projector.ToClip(FWorldSceneVertex{Line.Start, Line.Color, {}}), Projector.ToClip(FWorldSceneVertex{Line.End, Line.Color, {}})};
			constexpr double Near = FMinimalViewInfo::NearClipPlane;
			if (Ends[0].W < Near && Ends[1].W < Near) continue;
			// At most one end is still behind the near plane here, so only one of these two cuts
			// applies, and the divisor is positive.
			if (Ends[0].W < Near) Ends[0] = Lerp(Ends[0], Ends[1], (Near - Ends[0].W) / (Ends[1].W - Ends[0].W));
			if (Ends[1].W < Near) Ends[1] = Lerp(Ends[1], Ends[0], (Near - Ends[1].W) / (Ends[0].W - Ends[1].W));
			const FWorldRenderVertex A = Projector.ToScreen(Ends[0]), B = Projector.ToScreen(Ends[1]);
			const double DX = B.X - A.X, DY = B.Y - A.Y;
			const double Length = std::sqrt(DX * DX + DY * DY);
			// A line seen end-on shrinks to a point and has no direction to widen across; dividing
			// by its length would fail.
			if (Length < 1e-6) continue;
			// The direction turned by a quarter and scaled to half the width. A horizontal line
			// with DX = 10, DY = 0 and width 4 gets (0, 2), so its quad reaches 2 pixels to either
			// side.
			const float NX = static_cast<float>(-DY / Length * Line.WidthPixels * 0.5), NY = static_cast<float>(DX / Length * Line.WidthPixels * 0.5);
			FWorldRenderVertex Corners[4] = {A, B, B, A};
			Corners[0].X += NX, Corners[0].Y += NY;
			Corners[1].X += NX, Corners[1].Y += NY;
			Corners[2].X -= NX, Corners[2].Y -= NY;
			Corners[3].X -= NX, Corners[3].Y -= NY;
			for (const int32 Corner : {0, 1, 2, 0, 2, 3}) OutFrame.Vertices.push_back(Corners[Corner]);
		}
		// The layer's lines are batched together, so a single translucent one makes the whole run
		// blended.
		AppendBatch(nullptr, FirstLineVertex);
	}
}

void FWorldRenderer::RasterizeInto(const FWorldRenderFrame& Frame, FImage& Target)
{
	// A picture that already has the frame's size is not initialised again, so the frame is
	// painted over what it holds.
	if (Target.Width != Frame.Width || Target.Height != Frame.Height) Target.Init(Frame.Width, Frame.Height);
	FCanvasRasterizer Rasterizer(Target);
	for (const FWorldRenderBatch& Batch : Frame.Batches)
	{
		FCanvasRasterizer::FSampler Sampler;
		Sampler.Texture = Batch.Texture ? Batch.Texture->GetResource() : nullptr;
		// A texture without its resource has nothing to show yet.
		if (Batch.Texture && !Sampler.Texture) continue;
		// Offsets count from the batch's own first vertex, and batches are painted in stored order
		// to keep far things under near ones.
		for (int32 Offset = 0; Offset + 2 < Batch.NumVertices; Offset += 3)
		{
			FCanvasRasterizer::FVertex Corners[3];
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				const FWorldRenderVertex& V = Frame.Vertices[size_t(Batch.FirstVertex + Offset + Corner)];
				Corners[Corner].Position = FVector2D(V.X, V.Y);
				Corners[Corner].UV = FVector2D(V.U, V.V);
				Corners[Corner].Color = FLinearColor(FColor(V.R, V.G, V.B, V.A));
			}
			Rasterizer.FillTriangle(Corners[0], Corners[1], Corners[2], Sampler, SE_BLEND_Translucent);
		}
	}
	Rasterizer.Resolve(Target);
}
