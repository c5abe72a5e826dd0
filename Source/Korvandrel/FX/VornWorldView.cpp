#include "Korvandrel/FX/VornWorldView.h"

#include "Engine/Assets/BlockingVolume.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/WaterBody.h"
#include "Engine/Render/Texture2D.h"
#include "Engine/Render/WorldRenderer.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/InstancedStaticMeshComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Map/VornInstancedScenery.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTypes.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{
	FColor Scaled(FColor Color, float Factor, uint8 Alpha = 255)
	{
		auto Channel = [Factor](uint8 C) { return static_cast<uint8>(std::clamp(C * Factor, 0.f, 255.f)); };
		return FColor(Channel(Color.R), Channel(Color.G), Channel(Color.B), Alpha);
	}

	FColor WithAlpha(FColor Color, float Alpha)
	{
		Color.A = static_cast<uint8>(std::clamp(Alpha, 0.f, 1.f) * 255.f);
		return Color;
	}

	FColor ToColor(const FLinearColor& Linear)
	{
		return Linear.ToFColor(true);
	}

	FColor TeamColor(EVornTeam Team)
	{
		return ToColor(VornTeamUtil::GetTeamColor(Team));
	}

	// The local team's fog as one draw reads it: whether fog of war is on, the fog texture and the
	// grid's extent are looked up once, not for every patch and prop.
	class FFogSampler
	{
	public:
		explicit FFogSampler(const UVornVisionSubsystem* Vision)
		{
			Texture = Vision && UVornGameSettings::Get()->bFogOfWarEnabled ? Vision->GetFogTexture() : nullptr;
			if (!Texture || Texture->GetPixelFormat() != PF_B8G8R8A8) return;
			const TArray<uint8>& Data = Texture->GetPixelData();
			SizeX = Texture->GetSizeX();
			SizeY = Texture->GetSizeY();
			if (SizeX <= 0 || SizeY <= 0 || Data.size() != size_t(SizeX) * size_t(SizeY) * 4) return;
			Texels = Data.data();
			Half = Vision->GetHalfExtent();
		}

		// The texture the ground is darkened by; null without fog.
		const UTexture2D* GetTexture() const { return Texture; }

		// The fog's darkening at a world point: the fog texture's value and opacity, read between texel
		// centres as the texture's bilinear filter would; 1 (nothing) without fog.
		float operator()(const FVector& Location) const
		{
			if (!Texels) return 1.f;
			const double TexelX = (Location.X + Half) / (2.0 * Half) * SizeX - 0.5;
			const double TexelY = (Location.Y + Half) / (2.0 * Half) * SizeY - 0.5;
			const int32 X0 = FMath::FloorToInt(TexelX), Y0 = FMath::FloorToInt(TexelY);
			const float FX = static_cast<float>(TexelX - X0), FY = static_cast<float>(TexelY - Y0);
			const float Top = Texel(X0, Y0) * (1.f - FX) + Texel(X0 + 1, Y0) * FX;
			const float Bottom = Texel(X0, Y0 + 1) * (1.f - FX) + Texel(X0 + 1, Y0 + 1) * FX;
			return Top * (1.f - FY) + Bottom * FY;
		}

	private:
		// What a texel leaves of the ground under it: its alpha blends the ground towards its grey.
		float Texel(int32 X, int32 Y) const
		{
			const uint8* Bytes = Texels + (size_t(std::clamp(Y, 0, SizeY - 1)) * size_t(SizeX) + size_t(std::clamp(X, 0, SizeX - 1))) * 4;
			const float Grey = Bytes[0] / 255.f, Alpha = Bytes[3] / 255.f;
			return 1.f - Alpha * (1.f - Grey);
		}

		const UTexture2D* Texture = nullptr;
		// Null when there is no fog to read (none, or a texture of another format or size).
		const uint8* Texels = nullptr;
		int32 SizeX = 0, SizeY = 0;
		double Half = 0.0;
	};

	// One patch of the ground: a terrain cell, or a part of one when cells are cut finer so the fog can
	// vary across a cell. Split along its (0, 0)-(1, 1) diagonal, as the height field's own triangles are.
	struct FTerrainPatch
	{
		FVector P00, P10, P01, P11;
		// The lit colours of the halves (P00, P10, P11) and (P00, P11, P01).
		FColor ColorA, ColorB;
		// All four corners at one height: both halves lie in one plane facing straight up.
		bool bFlat = false;
	};

	// The ground of a terrain. Its patches never change shape during a match, so they are made once; the
	// triangles drawn are remade when the fog changes (every 0.2 s). Each triangle has one colour (a
	// software renderer fills those several times faster than colours blended across a triangle), and
	// flat patches of one colour merge into larger rectangles, so open ground is a few big triangles.
	struct FTerrainMesh
	{
		TWeakObjectPtr<const ALandscape> Landscape;
		int32 Subdivision = 1;
		int32 PatchesX = 0, PatchesY = 0;
		TArray<FTerrainPatch> Patches;
		FVector Centre;
		TArray<FWorldSceneVertex> Triangles;
		uint64 Revision = 0;
		// The fog the triangles were coloured with.
		bool bBuilt = false;
		bool bFogged = false;
		TWeakObjectPtr<const UTexture2D> FoggedBy;
		uint32 FoggedRevision = 0;
	};

	// Rectangles merge within square chunks of this many terrain cells, so that sorting the ground's
	// triangles far to near still works on patches of a moderate size.
	constexpr int32 TerrainMergeCells = 8;
	// The faint checker that keeps flat ground from reading as one sheet, in terrain cells per square.
	constexpr int32 TerrainCheckerCells = 2;

	FTerrainMesh& GetTerrainMesh(const ALandscape& Landscape, int32 Subdivision)
	{
		// One per world that draws (a test keeps a server and a client world side by side).
		static TArray<FTerrainMesh> Meshes;
		std::erase_if(Meshes, [](const FTerrainMesh& Mesh) { return !Mesh.Landscape.Get(); });
		for (FTerrainMesh& Mesh : Meshes)
			if (Mesh.Landscape.Get() == &Landscape && Mesh.Subdivision == Subdivision) return Mesh;

		FTerrainMesh Mesh;
		Mesh.Landscape = &Landscape;
		Mesh.Subdivision = Subdivision;
		const FHeightField& Field = Landscape.GetHeightField();
		Mesh.Centre = Field.GetBounds().GetCenter();
		Mesh.PatchesX = std::max(Field.Columns - 1, 0) * Subdivision;
		Mesh.PatchesY = std::max(Field.Rows - 1, 0) * Subdivision;
		Mesh.Patches.resize(size_t(Mesh.PatchesX) * size_t(Mesh.PatchesY));
		const double Step = Field.CellSize / Subdivision;
		auto Point = [&Field](double X, double Y) { return FVector(X, Y, Field.GetHeightAt(X, Y)); };
		for (int32 Row = 0; Row + 1 < Field.Rows; ++Row)
			for (int32 Column = 0; Column + 1 < Field.Columns; ++Column)
			{
				const FVector Corner = Field.GetVertex(Column, Row);
				const FColor Base = VornWorldView::GetTerrainColor(Field.GetMaterialAt(Corner.X + Field.CellSize * 0.5, Corner.Y + Field.CellSize * 0.5));
				const FColor Cell = ((Row / TerrainCheckerCells + Column / TerrainCheckerCells) & 1) ? Scaled(Base, 0.96f) : Base;
				for (int32 J = 0; J < Subdivision; ++J)
					for (int32 I = 0; I < Subdivision; ++I)
					{
						FTerrainPatch& Patch = Mesh.Patches[size_t(Row * Subdivision + J) * size_t(Mesh.PatchesX) + size_t(Column * Subdivision + I)];
						const double X0 = Corner.X + I * Step, Y0 = Corner.Y + J * Step;
						Patch.P00 = Point(X0, Y0);
						Patch.P10 = Point(X0 + Step, Y0);
						Patch.P01 = Point(X0, Y0 + Step);
						Patch.P11 = Point(X0 + Step, Y0 + Step);
						Patch.ColorA = FWorldScene::Shade(Cell, FVector::CrossProduct(Patch.P10 - Patch.P00, Patch.P11 - Patch.P00));
						Patch.ColorB = FWorldScene::Shade(Cell, FVector::CrossProduct(Patch.P11 - Patch.P00, Patch.P01 - Patch.P00));
						Patch.bFlat = Patch.P00.Z == Patch.P10.Z && Patch.P00.Z == Patch.P01.Z && Patch.P00.Z == Patch.P11.Z;
					}
			}
		Meshes.push_back(std::move(Mesh));
		return Meshes.back();
	}

	// Remakes the triangles drawn under the fog.
	void ColourTerrain(FTerrainMesh& Mesh, const FFogSampler& SampleFog)
	{
		static uint64 NextRevision = 0;
		Mesh.Revision = ++NextRevision;
		Mesh.Triangles.clear();
		const size_t Count = Mesh.Patches.size();
		// The fogged colour of each flat patch (at its middle); sloped patches are fogged per half.
		TArray<FColor> Flat(Count);
		for (size_t Index = 0; Index < Count; ++Index)
		{
			const FTerrainPatch& Patch = Mesh.Patches[Index];
			if (Patch.bFlat) Flat[Index] = Scaled(Patch.ColorA, SampleFog((Patch.P00 + Patch.P11) * 0.5));
		}
		auto Emit = [&Mesh](const FVector& A, const FVector& B, const FVector& C, FColor Color) {
			Mesh.Triangles.push_back({A, Color, {}});
			Mesh.Triangles.push_back({B, Color, {}});
			Mesh.Triangles.push_back({C, Color, {}});
		};
		TArray<bool> Done(Count, false);
		const int32 Chunk = std::max(TerrainMergeCells * Mesh.Subdivision, 1);
		auto At = [&Mesh](int32 X, int32 Y) { return size_t(Y) * size_t(Mesh.PatchesX) + size_t(X); };
		for (int32 Y = 0; Y < Mesh.PatchesY; ++Y)
			for (int32 X = 0; X < Mesh.PatchesX; ++X)
			{
				const size_t Index = At(X, Y);
				if (Done[Index]) continue;
				const FTerrainPatch& Patch = Mesh.Patches[Index];
				if (!Patch.bFlat)
				{
					Done[Index] = true;
					const FVector MiddleA = (Patch.P00 + Patch.P10 + Patch.P11) / 3.0, MiddleB = (Patch.P00 + Patch.P11 + Patch.P01) / 3.0;
					Emit(Patch.P00, Patch.P10, Patch.P11, Scaled(Patch.ColorA, SampleFog(MiddleA)));
					Emit(Patch.P00, Patch.P11, Patch.P01, Scaled(Patch.ColorB, SampleFog(MiddleB)));
					continue;
				}
				// The largest rectangle of flat patches alike that starts here, row by row, inside the chunk.
				auto Joins = [&](int32 OtherX, int32 OtherY) {
					const size_t Other = At(OtherX, OtherY);
					return !Done[Other] && Mesh.Patches[Other].bFlat && Mesh.Patches[Other].P00.Z == Patch.P00.Z && Flat[Other] == Flat[Index];
				};
				const int32 EndX = std::min((X / Chunk + 1) * Chunk, Mesh.PatchesX), EndY = std::min((Y / Chunk + 1) * Chunk, Mesh.PatchesY);
				int32 Wide = 1;
				while (X + Wide < EndX && Joins(X + Wide, Y)) ++Wide;
				int32 High = 1;
				for (; Y + High < EndY; ++High)
				{
					bool bRow = true;
					for (int32 I = 0; I < Wide && bRow; ++I) bRow = Joins(X + I, Y + High);
					if (!bRow) break;
				}
				for (int32 J = 0; J < High; ++J)
					for (int32 I = 0; I < Wide; ++I) Done[At(X + I, Y + J)] = true;
				const FVector P00 = Patch.P00, P10 = Mesh.Patches[At(X + Wide - 1, Y)].P10;
				const FVector P11 = Mesh.Patches[At(X + Wide - 1, Y + High - 1)].P11, P01 = Mesh.Patches[At(X, Y + High - 1)].P01;
				Emit(P00, P10, P11, Flat[Index]);
				Emit(P00, P11, P01, Flat[Index]);
			}
	}

	void AddTerrain(const FWorldViewContext& Context, FWorldScene& Scene, const UVornVisionSubsystem* Vision, const FFogSampler& SampleFog)
	{
		const ALandscape* Landscape = ALandscape::FindLandscape(Context.World);
		if (!Landscape) return;
		// Fine enough that the fog changes at most every other fog cell across the ground.
		const double CellSize = Landscape->GetHeightField().CellSize;
		const double FogStep = Vision ? 2.0 * Vision->GetCellSize() : CellSize;
		const int32 Subdivision = std::clamp(static_cast<int32>(std::ceil(CellSize / std::max(FogStep, 1.0) - 1e-6)), 1, 4);
		FTerrainMesh& Mesh = GetTerrainMesh(*Landscape, Subdivision);
		// The local team's fog texture laid over the ground: it darkens each patch by what the team sees.
		const UTexture2D* Fog = SampleFog.GetTexture();
		if (!Mesh.bBuilt || Mesh.bFogged != (Fog != nullptr) || Mesh.FoggedBy.Get() != Fog || (Fog && Mesh.FoggedRevision != Fog->GetResourceRevision()))
		{
			ColourTerrain(Mesh, SampleFog);
			Mesh.bBuilt = true;
			Mesh.bFogged = Fog != nullptr;
			Mesh.FoggedBy = Fog;
			Mesh.FoggedRevision = Fog ? Fog->GetResourceRevision() : 0;
		}
		Scene.AddSharedGroup(EWorldSceneLayer::Ground, Mesh.Centre, Mesh.Triangles, Mesh.Revision, /*bCullBackFaces=*/true, /*bSortTriangles=*/true);
	}

	void AddWater(const FWorldViewContext& Context, FWorldScene& Scene)
	{
		const FColor Water = VornWorldView::GetTerrainColor(FName("Water"));
		for (AWaterBody* Body : TActorRange<AWaterBody>(Context.World))
		{
			// The surface as it lies, turned with the body (a river across the map is no square).
			const FTransform Transform = Body->GetActorTransform();
			const double Half = AWaterBody::LocalHalfSize, Z = Body->GetSurfaceZ() + 1.0;
			FVector Corners[4];
			const double Signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
			for (int32 Index = 0; Index < 4; ++Index)
			{
				Corners[Index] = Transform.TransformPosition(FVector(Signs[Index][0] * Half, Signs[Index][1] * Half, 0));
				Corners[Index].Z = Z;
			}
			Scene.BeginGroup(EWorldSceneLayer::Ground, FVector(Transform.GetLocation().X, Transform.GetLocation().Y, Z));
			Scene.AddQuad(Corners[0], Corners[1], Corners[2], Corners[3], WithAlpha(Water, 0.85f));
		}
	}

	void AddProps(const FWorldViewContext& Context, FWorldScene& Scene, const FFogSampler& SampleFog)
	{
		static const FName VisionBlocker("VisionBlocker");
		for (ABlockingVolume* Volume : TActorRange<ABlockingVolume>(Context.World))
		{
			const FBox Box = Volume->GetBounds();
			const FVector Base(Box.GetCenter().X, Box.GetCenter().Y, Box.Min.Z);
			const FVector2D Half(Box.GetExtent().X, Box.GetExtent().Y);
			const float Fog = SampleFog(Base);
			if (Volume->ActorHasTag(VisionBlocker))
			{
				// A thicket: dark undergrowth on the ground that sight cannot cross; its trees stand on it.
				Scene.BeginGroup(EWorldSceneLayer::GroundDecals, Base);
				const FVector Lift(0, 0, 2);
				Scene.AddQuad(Base + FVector(-Half.X, -Half.Y, 0) + Lift, Base + FVector(Half.X, -Half.Y, 0) + Lift,
					Base + FVector(Half.X, Half.Y, 0) + Lift, Base + FVector(-Half.X, Half.Y, 0) + Lift, Scaled(FColor(34, 58, 30), Fog, 230));
				continue;
			}
			Scene.AddBox(Base, Half, static_cast<float>(Box.Max.Z - Box.Min.Z), 0.f, Scaled(FColor(150, 146, 136), Fog), Scaled(FColor(118, 114, 106), Fog));
		}
		for (AVornInstancedScenery* Scenery : TActorRange<AVornInstancedScenery>(Context.World))
		{
			const UHierarchicalInstancedStaticMeshComponent* Instances = Scenery->GetInstances();
			if (!Instances) continue;
			for (int32 Index = 0; Index < Instances->GetInstanceCount(); ++Index)
			{
				FTransform Transform;
				if (!Instances->GetInstanceTransform(Index, Transform, /*bWorldSpace=*/true)) continue;
				const FVector Base = Transform.GetLocation();
				const float Scale = static_cast<float>(std::max(Transform.GetScale3D().Z, 0.2));
				const float Fog = SampleFog(Base);
				// A trunk under a crown.
				Scene.AddPrism(Base, 14.f * Scale, 120.f * Scale, 5, 0.f, Scaled(FColor(84, 62, 40), Fog), Scaled(FColor(84, 62, 40), Fog));
				Scene.AddPrism(Base + FVector(0, 0, 110.0 * Scale), 95.f * Scale, 170.f * Scale, 7, static_cast<float>(Transform.Rotator().Yaw),
					Scaled(FColor(52, 104, 46), Fog), Scaled(FColor(40, 84, 36), Fog));
			}
		}
	}

	// Where a unit stands and how big its body is drawn (its collision cylinder, never below the minimum).
	struct FBody
	{
		FVector Base;
		float Radius = 0.f;
		float HalfHeight = 0.f;
		float Yaw = 0.f;
	};

	FBody GetBody(const AVornUnitBase& Unit, float MinRadius, float MinHalfHeight)
	{
		FBody Body;
		Unit.GetSimpleCollisionCylinder(Body.Radius, Body.HalfHeight);
		Body.Radius = std::max(Body.Radius, MinRadius);
		Body.HalfHeight = std::max(Body.HalfHeight, MinHalfHeight);
		const FVector Location = Unit.GetActorLocation();
		Body.Base = FVector(Location.X, Location.Y, Location.Z - Body.HalfHeight);
		Body.Yaw = static_cast<float>(Unit.GetActorRotation().Yaw);
		return Body;
	}

	void AddStructure(FWorldScene& Scene, const AVornStructure& Structure, const FFogSampler& SampleFog)
	{
		const FBody Body = GetBody(Structure, 60.f, 60.f);
		const FVector& Base = Body.Base;
		const float Radius = Body.Radius, HalfHeight = Body.HalfHeight, Yaw = Body.Yaw;
		const float Fog = SampleFog(Base);
		const FColor Team = TeamColor(Structure.GetTeam());
		const bool bAlive = Structure.IsAlive();
		const FColor Wall = Scaled(bAlive ? FColor(128, 124, 112) : FColor(60, 56, 52), Fog);
		if (Cast<AVornAncient>(&Structure))
		{
			// The command post: a wide base under a tower with the side's colour on top.
			Scene.AddBox(Base, FVector2D(Radius * 1.2, Radius * 1.2), HalfHeight * 0.8f, Yaw, Scaled(Team, bAlive ? Fog : 0.4f * Fog), Wall);
			Scene.AddPrism(Base, Radius * 0.55f, HalfHeight * 2.4f, 8, Yaw, Scaled(Team, bAlive ? Fog : 0.4f * Fog), Wall);
			return;
		}
		Scene.AddBox(Base, FVector2D(Radius, Radius), HalfHeight * 1.4f, Yaw, Scaled(Team, bAlive ? 0.85f * Fog : 0.35f * Fog), Wall);
	}

	void AddUnit(FWorldScene& Scene, const AVornUnitBase& Unit, bool bSelected)
	{
		const FBody Body = GetBody(Unit, 20.f, 30.f);
		const FVector& Base = Body.Base;
		const float Radius = Body.Radius, HalfHeight = Body.HalfHeight, Yaw = Body.Yaw;
		const FColor Team = TeamColor(Unit.GetTeam());
		if (!Unit.IsAlive())
		{
			// A corpse: a dark shape on the ground, stretched along the way it fell.
			Scene.BeginGroup(EWorldSceneLayer::GroundDecals, Base);
			const FVector Forward = Unit.GetActorForwardVector() * (Radius * 1.6);
			const FVector Side = FVector(-Forward.Y, Forward.X, 0.0) * 0.45;
			const FVector Lift(0, 0, 3);
			Scene.AddQuad(Base - Forward - Side + Lift, Base + Forward - Side + Lift, Base + Forward + Side + Lift, Base - Forward + Side + Lift,
				Scaled(Team, 0.3f, 220));
			return;
		}
		if (bSelected) Scene.AddRing(EWorldSceneLayer::GroundDecals, Base + FVector(0, 0, 3), Radius * 1.35f, Radius * 1.7f, FColor(70, 255, 90, 230));
		const bool bCommander = Unit.GetUnitKind() == EVornUnitKind::Commander;
		const float Height = HalfHeight * (bCommander ? 1.7f : 1.5f);
		Scene.AddPrism(Base, Radius, Height, bCommander ? 10 : 8, Yaw, Scaled(Team, 1.08f), Team);
		// The facing: a pale wedge on top pointing where the unit looks.
		const FVector Top = Base + FVector(0, 0, Height + 1.0);
		const FVector Forward = Unit.GetActorForwardVector();
		const FVector Side(-Forward.Y, Forward.X, 0.0);
		Scene.BeginGroup(EWorldSceneLayer::Objects, Base + FVector(0, 0, 0.5));
		Scene.AddTriangle(Top + Forward * (Radius * 0.95) + FVector(0, 0, 0.5), Top - Forward * (Radius * 0.4) + Side * (Radius * 0.55),
			Top - Forward * (Radius * 0.4) - Side * (Radius * 0.55), FColor(245, 245, 235));
	}

	void AddUnits(const FWorldViewContext& Context, FWorldScene& Scene, const FFogSampler& SampleFog)
	{
		std::unordered_set<const AVornUnitBase*> Selected;
		if (const AVornPlayerController* Viewer = Cast<AVornPlayerController>(Context.Viewer))
			for (const AVornUnitBase* Unit : Viewer->GetSelectedUnits()) Selected.insert(Unit);
		for (AVornUnitBase* Unit : TActorRange<AVornUnitBase>(Context.World))
		{
			if (Unit->IsActorBeingDestroyed() || Unit->IsHidden() || !Unit->IsVisibleToLocalPlayer()) continue;
			if (const AVornStructure* Structure = Cast<AVornStructure>(Unit))
				AddStructure(Scene, *Structure, SampleFog);
			else
				AddUnit(Scene, *Unit, Selected.contains(Unit));
		}
	}

	// Presentation records still showing at Now.
	void AddRecords(const FWorldViewContext& Context, FWorldScene& Scene)
	{
		const UVornTracerSubsystem* Effects = UVornTracerSubsystem::Get(Context.World);
		if (!Effects) return;
		const float Now = static_cast<float>(Context.World->GetTimeSeconds());
		static const FName Tracer("Tracer"), ShotTrail("ShotTrail"), DebugTracer("DebugTracer"), Explosion("Explosion"), Flame("Flame"),
			BlastMark("BlastMark"), BloodPool("BloodPool"), BloodDecal("BloodDecal"), BloodDrop("BloodDrop"), SmokePuff("SmokePuff");
		const TArray<FVornFXRecord>& Records = Effects->GetRecords();
		int32 GroundMarks = 0;
		// Newest first, so the ground-mark budget keeps the latest.
		for (auto It = Records.rbegin(); It != Records.rend(); ++It)
		{
			const FVornFXRecord& Record = *It;
			const float Age = Now - Record.Time;
			if (Age < 0.f) continue;
			if (Record.Kind == Tracer || Record.Kind == ShotTrail || Record.Kind == DebugTracer)
			{
				const float Life = std::max(Record.Value, VornWorldView::TracerMinSeconds);
				if (Age > Life) continue;
				Scene.AddLine(EWorldSceneLayer::Effects, Record.Location, Record.End, WithAlpha(ToColor(Record.Colour), 1.f - 0.6f * Age / Life), 2.f);
			}
			else if (Record.Kind == Explosion || Record.Kind == Flame)
			{
				const float Life = Record.Kind == Explosion ? VornWorldView::ExplosionSeconds : std::max(Record.Value, 0.1f);
				if (Age > Life) continue;
				const float T = Age / Life;
				const float Radius = std::max(Record.Size, 20.f) * (0.45f + 0.55f * T);
				Scene.AddDisc(EWorldSceneLayer::Effects, Record.Location + FVector(0, 0, 20), Radius, WithAlpha(FColor(255, 170, 60), 0.85f * (1.f - T)));
				Scene.AddDisc(EWorldSceneLayer::Effects, Record.Location + FVector(0, 0, 24), Radius * 0.5f, WithAlpha(FColor(255, 240, 190), 0.9f * (1.f - T)));
			}
			else if (Record.Kind == SmokePuff)
			{
				const float Life = std::max(Record.Value, 0.1f);
				if (Age > Life) continue;
				const float T = Age / Life;
				const FColor Grey = ToColor(Record.Colour);
				Scene.AddDisc(EWorldSceneLayer::Effects, Record.Location + Record.End * Age, Record.Size * (1.f + T), WithAlpha(Grey, 0.45f * (1.f - T)), 12);
			}
			else if (Record.Kind == BlastMark || Record.Kind == BloodPool || Record.Kind == BloodDecal || Record.Kind == BloodDrop)
			{
				const bool bBlast = Record.Kind == BlastMark;
				const float Life = bBlast ? VornWorldView::BlastMarkSeconds : std::max(Record.Value, 1.f);
				if (Age > Life || GroundMarks >= VornWorldView::MaxGroundMarks) continue;
				++GroundMarks;
				// Marks fade over the last fifth of their life.
				const float Fade = std::clamp((Life - Age) / (0.2f * Life), 0.f, 1.f);
				const FColor Color = bBlast ? FColor(22, 20, 18) : ToColor(Record.Colour);
				Scene.AddDisc(EWorldSceneLayer::GroundDecals, Record.Location + FVector(0, 0, 2), std::max(Record.Size, 8.f), WithAlpha(Color, 0.8f * Fade), 16);
			}
		}
	}

	void AddClickMarker(const FWorldViewContext& Context, FWorldScene& Scene)
	{
		const AVornPlayerController* Viewer = Cast<AVornPlayerController>(Context.Viewer);
		if (!Viewer) return;
		FVector Location;
		bool bAttack = false;
		const float Alpha = Viewer->GetClickMarker(Location, bAttack);
		if (Alpha <= 0.f) return;
		const float Radius = Alpha * 48.f + 22.f;
		const FColor Color = bAttack ? ToColor(FLinearColor(1.f, 0.25f, 0.18f)) : ToColor(FLinearColor(0.3f, 1.f, 0.4f));
		Scene.AddRing(EWorldSceneLayer::GroundDecals, Location + FVector(0, 0, 4), Radius - 7.f, Radius, WithAlpha(Color, Alpha));
	}

	[[maybe_unused]] const int32 GWorldViewProvider = FWorldRenderer::AddSceneProvider(&VornWorldView::BuildScene);
}

FColor VornWorldView::GetTerrainColor(FName PhysicalMaterial)
{
	struct FKind
	{
		const char* Name;
		FColor Color;
	};
	static const FKind Kinds[] = {
		{"Grass", FColor(92, 128, 62)},
		{"Dirt", FColor(136, 110, 76)},
		{"Mud", FColor(92, 72, 50)},
		{"DeepMud", FColor(70, 54, 38)},
		{"Water", FColor(48, 92, 140)},
		{"Snow", FColor(222, 228, 234)},
		{"Ice", FColor(190, 214, 230)},
		{"Asphalt", FColor(70, 72, 76)},
		{"Concrete", FColor(150, 150, 146)},
		{"Rock", FColor(118, 114, 108)},
		{"Sand", FColor(196, 178, 128)},
	};
	for (const FKind& Kind : Kinds)
		if (PhysicalMaterial == FName(Kind.Name)) return Kind.Color;
	return FColor(110, 120, 80);
}

void VornWorldView::BuildScene(const FWorldViewContext& Context, FWorldScene& Scene)
{
	if (!Context.World) return;
	const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(Context.World);
	const FFogSampler SampleFog(Vision);
	AddTerrain(Context, Scene, Vision, SampleFog);
	AddWater(Context, Scene);
	AddProps(Context, Scene, SampleFog);
	AddRecords(Context, Scene);
	AddClickMarker(Context, Scene);
	AddUnits(Context, Scene, SampleFog);
}
