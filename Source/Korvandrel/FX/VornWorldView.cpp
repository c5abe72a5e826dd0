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

	// The ground mesh of a terrain: built once, since the ground never changes shape during a match.
	struct FTerrainMesh
	{
		TWeakObjectPtr<const ALandscape> Landscape;
		int32 Subdivision = 1;
		TArray<FWorldSceneVertex> Triangles;
		FVector Centre;
		// The corners' colours under the fog, redone only when the fog texture changes (every 0.2 s).
		TArray<FColor> FoggedColors;
		TWeakObjectPtr<const UTexture2D> FoggedBy;
		uint32 FoggedRevision = 0;
	};

	// The ground mesh of a terrain, its cells cut into Subdivision x Subdivision pieces so the fog can
	// vary across a cell: built once per terrain, since the ground never changes shape during a match.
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
		const double Step = Field.CellSize / Subdivision;
		auto Point = [&Field](double X, double Y) { return FVector(X, Y, Field.GetHeightAt(X, Y)); };
		for (int32 Row = 0; Row + 1 < Field.Rows; ++Row)
			for (int32 Column = 0; Column + 1 < Field.Columns; ++Column)
			{
				const FVector Corner = Field.GetVertex(Column, Row);
				const FColor Base = VornWorldView::GetTerrainColor(Field.GetMaterialAt(Corner.X + Field.CellSize * 0.5, Corner.Y + Field.CellSize * 0.5));
				// A faint checker keeps flat ground from reading as one sheet.
				const FColor Cell = ((Row + Column) & 1) ? Scaled(Base, 0.96f) : Base;
				for (int32 J = 0; J < Subdivision; ++J)
					for (int32 I = 0; I < Subdivision; ++I)
					{
						const double X0 = Corner.X + I * Step, Y0 = Corner.Y + J * Step;
						const FVector P00 = Point(X0, Y0), P10 = Point(X0 + Step, Y0), P01 = Point(X0, Y0 + Step), P11 = Point(X0 + Step, Y0 + Step);
						// Split along the (0, 0)-(1, 1) diagonal, as the height field's own triangles are; both
						// halves face up.
						const FColor ColorA = FWorldScene::Shade(Cell, FVector::CrossProduct(P10 - P00, P11 - P00));
						const FColor ColorB = FWorldScene::Shade(Cell, FVector::CrossProduct(P11 - P00, P01 - P00));
						Mesh.Triangles.push_back({P00, ColorA, {}});
						Mesh.Triangles.push_back({P10, ColorA, {}});
						Mesh.Triangles.push_back({P11, ColorA, {}});
						Mesh.Triangles.push_back({P00, ColorB, {}});
						Mesh.Triangles.push_back({P11, ColorB, {}});
						Mesh.Triangles.push_back({P01, ColorB, {}});
					}
			}
		Meshes.push_back(std::move(Mesh));
		return Meshes.back();
	}

	// The fog's darkening at a world point: the fog texture's value and opacity, read between texel
	// centres as the texture's bilinear filter would; 1 (nothing) without fog.
	float SampleFog(const UVornVisionSubsystem* Vision, const FVector& Location)
	{
		const UTexture2D* Fog = Vision ? Vision->GetFogTexture() : nullptr;
		if (!Fog || !UVornGameSettings::Get()->bFogOfWarEnabled || Fog->GetPixelFormat() != PF_B8G8R8A8) return 1.f;
		const int32 SizeX = Fog->GetSizeX(), SizeY = Fog->GetSizeY();
		const TArray<uint8>& Texels = Fog->GetPixelData();
		if (SizeX <= 0 || SizeY <= 0 || Texels.size() != size_t(SizeX) * size_t(SizeY) * 4) return 1.f;
		const double Half = Vision->GetHalfExtent();
		const double TexelX = (Location.X + Half) / (2.0 * Half) * SizeX - 0.5;
		const double TexelY = (Location.Y + Half) / (2.0 * Half) * SizeY - 0.5;
		const int32 X0 = FMath::FloorToInt(TexelX), Y0 = FMath::FloorToInt(TexelY);
		const float FX = static_cast<float>(TexelX - X0), FY = static_cast<float>(TexelY - Y0);
		// What a texel leaves of the ground under it: its alpha blends the ground towards its grey.
		auto Texel = [&](int32 X, int32 Y) {
			const uint8* Bytes = Texels.data() + (size_t(std::clamp(Y, 0, SizeY - 1)) * size_t(SizeX) + size_t(std::clamp(X, 0, SizeX - 1))) * 4;
			const float Grey = Bytes[0] / 255.f, Alpha = Bytes[3] / 255.f;
			return 1.f - Alpha * (1.f - Grey);
		};
		const float Top = Texel(X0, Y0) * (1.f - FX) + Texel(X0 + 1, Y0) * FX;
		const float Bottom = Texel(X0, Y0 + 1) * (1.f - FX) + Texel(X0 + 1, Y0 + 1) * FX;
		return Top * (1.f - FY) + Bottom * FY;
	}

	void AddTerrain(const FWorldViewContext& Context, FWorldScene& Scene, const UVornVisionSubsystem* Vision)
	{
		const ALandscape* Landscape = ALandscape::FindLandscape(Context.World);
		if (!Landscape) return;
		// Fine enough that the fog changes at most every other fog cell across the ground.
		const double CellSize = Landscape->GetHeightField().CellSize;
		const double FogStep = Vision ? 2.0 * Vision->GetCellSize() : CellSize;
		const int32 Subdivision = std::clamp(static_cast<int32>(std::ceil(CellSize / std::max(FogStep, 1.0) - 1e-6)), 1, 4);
		FTerrainMesh& Mesh = GetTerrainMesh(*Landscape, Subdivision);
		Scene.BeginGroup(EWorldSceneLayer::Ground, Mesh.Centre, nullptr, /*bCullBackFaces=*/true, /*bSortTriangles=*/true);
		// The local team's fog texture laid over the ground: it darkens each corner by what the team sees.
		const UTexture2D* Fog = Vision && UVornGameSettings::Get()->bFogOfWarEnabled ? Vision->GetFogTexture() : nullptr;
		if (!Fog)
		{
			for (size_t Index = 0; Index + 2 < Mesh.Triangles.size(); Index += 3)
				Scene.AddTriangle(Mesh.Triangles[Index], Mesh.Triangles[Index + 1], Mesh.Triangles[Index + 2]);
			return;
		}
		if (Mesh.FoggedBy.Get() != Fog || Mesh.FoggedRevision != Fog->GetResourceRevision() || Mesh.FoggedColors.size() != Mesh.Triangles.size())
		{
			Mesh.FoggedColors.resize(Mesh.Triangles.size());
			for (size_t Index = 0; Index < Mesh.Triangles.size(); ++Index)
				Mesh.FoggedColors[Index] = Scaled(Mesh.Triangles[Index].Color, SampleFog(Vision, Mesh.Triangles[Index].Position));
			Mesh.FoggedBy = Fog;
			Mesh.FoggedRevision = Fog->GetResourceRevision();
		}
		for (size_t Index = 0; Index + 2 < Mesh.Triangles.size(); Index += 3)
		{
			FWorldSceneVertex Corners[3] = {Mesh.Triangles[Index], Mesh.Triangles[Index + 1], Mesh.Triangles[Index + 2]};
			for (size_t Corner = 0; Corner < 3; ++Corner) Corners[Corner].Color = Mesh.FoggedColors[Index + Corner];
			Scene.AddTriangle(Corners[0], Corners[1], Corners[2]);
		}
	}

	void AddWater(const FWorldViewContext& Context, FWorldScene& Scene)
	{
		const FColor Water = VornWorldView::GetTerrainColor(FName("Water"));
		for (AWaterBody* Body : TActorRange<AWaterBody>(Context.World))
		{
			const FBox Box = Body->GetSurfaceBounds();
			const double Z = Body->GetSurfaceZ() + 1.0;
			Scene.BeginGroup(EWorldSceneLayer::Ground, FVector(Box.GetCenter().X, Box.GetCenter().Y, Z));
			Scene.AddQuad(FVector(Box.Min.X, Box.Min.Y, Z), FVector(Box.Max.X, Box.Min.Y, Z), FVector(Box.Max.X, Box.Max.Y, Z),
				FVector(Box.Min.X, Box.Max.Y, Z), WithAlpha(Water, 0.85f));
		}
	}

	void AddProps(const FWorldViewContext& Context, FWorldScene& Scene)
	{
		static const FName VisionBlocker("VisionBlocker");
		for (ABlockingVolume* Volume : TActorRange<ABlockingVolume>(Context.World))
		{
			const FBox Box = Volume->GetBounds();
			const FVector Base(Box.GetCenter().X, Box.GetCenter().Y, Box.Min.Z);
			const FVector2D Half(Box.GetExtent().X, Box.GetExtent().Y);
			const float Fog = VornWorldView::GetFogBrightness(Context, Base);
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
				const float Fog = VornWorldView::GetFogBrightness(Context, Base);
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

	void AddStructure(const FWorldViewContext& Context, FWorldScene& Scene, const AVornStructure& Structure)
	{
		const FBody Body = GetBody(Structure, 60.f, 60.f);
		const FVector& Base = Body.Base;
		const float Radius = Body.Radius, HalfHeight = Body.HalfHeight, Yaw = Body.Yaw;
		const float Fog = VornWorldView::GetFogBrightness(Context, Base);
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

	void AddUnits(const FWorldViewContext& Context, FWorldScene& Scene)
	{
		std::unordered_set<const AVornUnitBase*> Selected;
		if (const AVornPlayerController* Viewer = Cast<AVornPlayerController>(Context.Viewer))
			for (const AVornUnitBase* Unit : Viewer->GetSelectedUnits()) Selected.insert(Unit);
		for (AVornUnitBase* Unit : TActorRange<AVornUnitBase>(Context.World))
		{
			if (Unit->IsActorBeingDestroyed() || Unit->IsHidden() || !Unit->IsVisibleToLocalPlayer()) continue;
			if (const AVornStructure* Structure = Cast<AVornStructure>(Unit))
				AddStructure(Context, Scene, *Structure);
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

float VornWorldView::GetFogBrightness(const FWorldViewContext& Context, const FVector& Location)
{
	return SampleFog(UVornVisionSubsystem::Get(Context.World), Location);
}

void VornWorldView::BuildScene(const FWorldViewContext& Context, FWorldScene& Scene)
{
	if (!Context.World) return;
	const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(Context.World);
	AddTerrain(Context, Scene, Vision);
	AddWater(Context, Scene);
	AddProps(Context, Scene);
	AddRecords(Context, Scene);
	AddClickMarker(Context, Scene);
	AddUnits(Context, Scene);
}
