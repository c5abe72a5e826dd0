// The unit's ground: the terrain speed factor, sinking into water with its ripple and splash, and the
// optional turn statistics.
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Assets/HeightField.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornPhysicalMaterial.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
	using VornUnitHelpers::Renders;

	// Ground checks reach from a little above the unit's location to well below its feet.
	constexpr double GroundTraceUp = 50.0;
	constexpr double GroundTraceDown = 300.0;
	// A unit that moved farther than this between two water checks was put somewhere new.
	constexpr double WaterTeleportDistance = 300.0;

	double WorldNow(const UObject* Context)
	{
		const UWorld* World = Context ? Context->GetWorld() : nullptr;
		return World ? World->GetTimeSeconds() : 0.0;
	}

	double YawOf(const FVector& Direction)
	{
		return std::atan2(Direction.Y, Direction.X) * 180.0 / 3.14159265358979323846;
	}

	// A ground check's parameters for one tag, made once: only the unit left out changes from check to
	// check, and new ones would allocate their list of ignored actors every time.
	FCollisionQueryParams MakeGroundParams(const char* TraceTag)
	{
		FCollisionQueryParams Params{FName(TraceTag)};
		Params.bReturnPhysicalMaterial = true;
		return Params;
	}

	bool TraceGround(const AVornUnitBase& Unit, FCollisionQueryParams& Params, FHitResult& OutHit)
	{
		const UWorld* World = Unit.GetWorld();
		if (!World) return false;
		Params.IgnoreOnly(&Unit, {}, {});
		const FVector Location = Unit.GetActorLocation();
		return World->LineTraceSingleByObjectType(OutHit, Location + FVector(0.0, 0.0, GroundTraceUp), Location - FVector(0.0, 0.0, GroundTraceDown),
			FCollisionObjectQueryParams(ECC_WorldStatic), Params);
	}

	const UVornPhysicalMaterial* GroundMaterialOf(const FHitResult& Hit)
	{
		return Cast<UVornPhysicalMaterial>(Hit.GetPhysMaterial());
	}

	// Cells of the one field where every terrain check meets the same ground, for all units: each cell is
	// level, of one material all over, and holds no static body from a little under its ground up to the
	// highest place a check reaching the ground starts from. A check from inside such a cell, from high
	// enough above the ground and low enough to reach it, meets only the ground of that cell, at its height
	// (a line straight down over a level cell meets it at that height, and a body met first would lie
	// within the cell's column). Found at the first check that traces in a cell, and good while the
	// collision scene's static revision stays the one they were found at: no scene ever gives a revision
	// twice, and the revision moves whenever anything such a check meets could change.
	struct FPlainGroundCell
	{
		bool bPlain = false;
		// Where a check may look from (a margin inside the cell, clear of its edges and of every material
		// region's), and the cell's height.
		double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
		double Level = 0.0;
		TWeakObjectPtr<const UVornPhysicalMaterial> Material;
		bool bMaterial = false;
	};

	struct FPlainGround
	{
		uint64 StaticRevision = 0;
		uint32 LandscapeId = 0;
		// The field's grid, copied when its first cell is found (the revision changes with the field).
		FVector Origin = FVector::ZeroVector;
		double CellSize = 0.0;
		int32 CellColumns = 0, CellRows = 0;
		TMap<int32, FPlainGroundCell> Cells;
	};

	// Clear of cell and region edges and of the ground's height: far beyond any rounding of the trace.
	constexpr double PlainGroundMargin = 1.0;

	// Shared by every unit of every world (the revision tells worlds apart); a plain object, as every
	// terrain check reads it.
	FPlainGround PlainGround;

	// The cell of the plain ground's field under Location, or INDEX_NONE off the field. In line with the
	// next two: every terrain check of a moved unit asks them.
	[[gnu::always_inline]] inline int32 PlainGroundCellAt(const FPlainGround& Ground, const FVector& Location)
	{
		if (!(Ground.CellSize > 0.0)) return INDEX_NONE;
		const double X = (Location.X - Ground.Origin.X) / Ground.CellSize;
		const double Y = (Location.Y - Ground.Origin.Y) / Ground.CellSize;
		if (!(X >= 0.0 && Y >= 0.0 && X < Ground.CellColumns && Y < Ground.CellRows)) return INDEX_NONE;
		return static_cast<int32>(Y) * Ground.CellColumns + static_cast<int32>(X);
	}

	// Whether a terrain check from Location inside the cell meets only its ground: it starts above the
	// ground and reaches below it.
	[[gnu::always_inline]] inline bool IsOverPlainCell(const FPlainGroundCell& Cell, const FVector& Location)
	{
		return Cell.bPlain && Location.X >= Cell.MinX && Location.X <= Cell.MaxX && Location.Y >= Cell.MinY && Location.Y <= Cell.MaxY &&
			Location.Z + GroundTraceUp > Cell.Level + PlainGroundMargin && Location.Z - GroundTraceDown < Cell.Level - PlainGroundMargin;
	}

	// The plain cell answering a terrain check from Location at the scene's static revision, if any.
	[[gnu::always_inline]] inline const FPlainGroundCell* FindPlainGroundCell(uint64 Revision, const FVector& Location)
	{
		const FPlainGround& Ground = PlainGround;
		if (Ground.StaticRevision != Revision) return nullptr;
		const auto It = Ground.Cells.find(PlainGroundCellAt(Ground, Location));
		return It != Ground.Cells.end() && IsOverPlainCell(It->second, Location) ? &It->second : nullptr;
	}

	// Works out, after a check from Location traced Hit at the scene's static Revision, whether the cell
	// under it is plain ground (see FPlainGroundCell), once per cell and revision.
	void NotePlainGroundCell(UCollisionScene& Scene, uint64 Revision, const FVector& Location, const FHitResult& Hit, const UVornPhysicalMaterial* Ground)
	{
		const ALandscape* Landscape = Cast<ALandscape>(Hit.GetActor());
		if (!Landscape || !Hit.bBlockingHit || Hit.GetComponent()) return;
		FPlainGround& Plain = PlainGround;
		if (Plain.StaticRevision != Revision)
		{
			Plain.Cells.clear();
			Plain.StaticRevision = Revision;
			Plain.LandscapeId = 0;
		}
		const FHeightField& Field = Landscape->GetHeightField();
		if (Plain.LandscapeId == 0)
		{
			if (Field.Columns < 2 || Field.Rows < 2 || Field.Heights.size() != static_cast<size_t>(Field.Columns) * Field.Rows) return;
			Plain.LandscapeId = Landscape->GetUniqueID();
			Plain.Origin = Field.Origin;
			Plain.CellSize = Field.CellSize;
			Plain.CellColumns = Field.Columns - 1;
			Plain.CellRows = Field.Rows - 1;
		}
		if (Plain.LandscapeId != Landscape->GetUniqueID()) return;
		const int32 Index = PlainGroundCellAt(Plain, Location);
		if (Index == INDEX_NONE || Plain.Cells.contains(Index)) return;

		FPlainGroundCell Cell;
		const int32 Column = Index % Plain.CellColumns, Row = Index / Plain.CellColumns;
		const float Height = Field.Heights[static_cast<size_t>(Row) * Field.Columns + Column];
		const auto IsAtHeight = [&](int32 C, int32 R) { return std::bit_cast<uint32>(Field.Heights[static_cast<size_t>(R) * Field.Columns + C]) == std::bit_cast<uint32>(Height); };
		const double CellMinX = Field.Origin.X + Column * Field.CellSize, CellMinY = Field.Origin.Y + Row * Field.CellSize;
		Cell.MinX = CellMinX + PlainGroundMargin;
		Cell.MinY = CellMinY + PlainGroundMargin;
		Cell.MaxX = CellMinX + Field.CellSize - PlainGroundMargin;
		Cell.MaxY = CellMinY + Field.CellSize - PlainGroundMargin;
		Cell.Level = Field.Origin.Z + Height;
		// Every region covers the whole of where checks look from or stays clear of it: the material is
		// the same all over.
		const bool bOneMaterial = std::all_of(Field.Regions.begin(), Field.Regions.end(), [&](const FHeightFieldMaterialRegion& Region) {
			const bool bCovers = Region.MinX < Cell.MinX && Region.MaxX > Cell.MaxX && Region.MinY < Cell.MinY && Region.MaxY > Cell.MaxY;
			const bool bClear = Region.MaxX < Cell.MinX || Region.MinX > Cell.MaxX || Region.MaxY < Cell.MinY || Region.MinY > Cell.MaxY;
			return bCovers || bClear;
		});
		Cell.bPlain = IsAtHeight(Column + 1, Row) && IsAtHeight(Column, Row + 1) && IsAtHeight(Column + 1, Row + 1) && bOneMaterial;
		// The ground this check met is the cell's only while it looked from where checks may: one too
		// near an edge, too high or too low leaves the cell to a later check.
		if (Cell.bPlain && !IsOverPlainCell(Cell, Location)) return;
		if (Cell.bPlain)
		{
			// Nothing static but this field's ground in the cell's column, from under the ground up to above
			// the highest start of a check that still reaches the ground.
			const double Bottom = Cell.Level - PlainGroundMargin;
			const double Top = Cell.Level + GroundTraceDown + GroundTraceUp;
			const FVector HalfExtent(Field.CellSize * 0.5, Field.CellSize * 0.5, (Top - Bottom) * 0.5);
			const FVector Centre(CellMinX + HalfExtent.X, CellMinY + HalfExtent.Y, Bottom + HalfExtent.Z);
			TArray<FOverlapResult> Overlaps;
			Scene.Overlap(UCollisionScene::EOverlapMode::Multi, &Overlaps, Centre,
				FCollisionQuery::ByObjectType(FCollisionObjectQueryParams(ECC_WorldStatic), FCollisionShape::MakeBox(HalfExtent), FQuat::Identity,
					FCollisionQueryParams::DefaultQueryParam));
			Cell.bPlain = Scene.GetStaticRevision() == Revision && std::all_of(Overlaps.begin(), Overlaps.end(), [&](const FOverlapResult& Overlap) {
				return Overlap.GetActor() == Landscape && !Overlap.GetComponent();
			});
		}
		Cell.Material = Ground;
		Cell.bMaterial = Ground != nullptr;
		Plain.Cells.emplace(Index, Cell);
	}

	// How far inside a body of water a point lies, measured from its nearest shore: the body is a plane
	// of 100 x 100 in its own space, and its corners are rounded by the reach E so that the depth does not
	// jump along the diagonal.
	double DistanceInsideWater(const FTransform& Body, const FVector& Point)
	{
		const FVector Scale = Body.GetScale3D();
		const double ScaleX = std::fabs(Scale.X);
		const double ScaleY = std::fabs(Scale.Y);
		const FVector Local = Body.InverseTransformPosition(Point);
		const double Reach = std::min(std::min(ScaleX, ScaleY) * 50.0, 225.0);
		const double EdgeX = (50.0 - std::fabs(Local.X)) * ScaleX;
		const double EdgeY = (50.0 - std::fabs(Local.Y)) * ScaleY;
		const double A = Reach - EdgeX;
		const double B = Reach - EdgeY;
		return Reach - std::hypot(std::max(A, 0.0), std::max(B, 0.0)) - std::min(std::max(A, B), 0.0);
	}

	double SmoothStep01(double T)
	{
		T = std::clamp(T, 0.0, 1.0);
		return T * T * (3.0 - 2.0 * T);
	}

	// The ripple's assets are looked up once per run; either one missing switches the ripple off.
	struct FRippleAssets
	{
		bool bLoaded = false;
		TWeakObjectPtr<UMaterialInterface> Material;
		TWeakObjectPtr<UStaticMesh> Plane;
	};

	FRippleAssets& RippleAssets()
	{
		static FRippleAssets Assets;
		if (!Assets.bLoaded)
		{
			Assets.bLoaded = true;
			static const FSoftObjectPath PlanePath("/Engine/BasicShapes/Plane.Plane");
			Assets.Material = Cast<UMaterialInterface>(
				FSoftObjectLoader::Load(UVornGameSettings::Get()->WaterRippleMaterial, UMaterialInterface::StaticClass()));
			if (Assets.Material.IsValid())
				Assets.Plane = Cast<UStaticMesh>(FSoftObjectLoader::Load(PlanePath, UStaticMesh::StaticClass()));
		}
		return Assets;
	}

	float MoveToward(float Current, float Target, float MaxStep)
	{
		if (Current < Target) return std::min(Current + MaxStep, Target);
		return std::max(Current - MaxStep, Target);
	}

	// The shared turn statistics of a run: per unit kind the observed time and the reversals.
	struct FTurnKindStats
	{
		bool bSeen = false;
		double Seconds = 0.0;
		int32 Reversals = 0;
		int32 WhileMoving = 0;
		int32 WhileAiming = 0;
	};

	constexpr size_t NumUnitKinds = 8;

	struct FTurnStatsRun
	{
		bool bStarted = false;
		double LastCallTime = 0.0;
		double NextSummaryTime = 0.0;
		std::array<FTurnKindStats, NumUnitKinds> Kinds{};
	};

	FTurnStatsRun& TurnStats()
	{
		static FTurnStatsRun Run;
		return Run;
	}

	constexpr double TurnSampleSeconds = 0.1;
	constexpr double TurnMinDegrees = 10.0;
	constexpr double ReversalSeconds = 0.45;
	constexpr double TurnSummarySeconds = 60.0;
}

// ---------------------------------------------------------------------------------------------------
// Speed
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::RefreshMaxWalkSpeed()
{
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	if (!Movement || !Attributes) return;
	const float MoveSpeed = Attributes->GetMoveSpeed();
	Movement->MaxWalkSpeed = MoveSpeed * MoveSpeedScale * TerrainSpeedFactor;
	// Fliers are above the ground's slow.
	Movement->MaxFlySpeed = MoveSpeed * MoveSpeedScale;
}

const UVornPhysicalMaterial* AVornUnitBase::FindGroundMaterial()
{
	UCollisionScene* Scene = UCollisionScene::Get(GetWorld());
	const FVector Location = GetActorLocation();
	// Read before the trace, as the trace itself would bring marked bodies up to date first.
	const uint64 Revision = Scene ? Scene->GetStaticRevision() : 0;
	if (Scene && KeptGround.bValid && KeptGround.StaticRevision == Revision && std::memcmp(&KeptGround.From, &Location, sizeof(FVector)) == 0)
	{
		if (!KeptGround.bMaterial) return nullptr;
		// A material let go since is resolved anew by the trace.
		if (const UVornPhysicalMaterial* Kept = KeptGround.Material.Get()) return Kept;
	}
	const auto Keep = [&](const UVornPhysicalMaterial* Ground) {
		KeptGround.From = Location;
		KeptGround.StaticRevision = Revision;
		KeptGround.Material = Ground;
		KeptGround.bMaterial = Ground != nullptr;
		KeptGround.bValid = Scene != nullptr;
		return Ground;
	};
	// A unit that moved over plain ground meets what any check there meets.
	if (const FPlainGroundCell* Plain = Scene ? FindPlainGroundCell(Revision, Location) : nullptr)
	{
		if (!Plain->bMaterial) return Keep(nullptr);
		if (const UVornPhysicalMaterial* Kept = Plain->Material.Get()) return Keep(Kept);
	}
	FHitResult Hit;
	static FCollisionQueryParams GroundParams = MakeGroundParams("TerrainSpeed");
	const UVornPhysicalMaterial* Ground = TraceGround(*this, GroundParams, Hit) ? GroundMaterialOf(Hit) : nullptr;
	if (Scene) NotePlainGroundCell(*Scene, Revision, Location, Hit, Ground);
	return Keep(Ground);
}

void AVornUnitBase::UpdateTerrainSpeed()
{
	if (!HasAuthority() || bIsDead || UnitKind == EVornUnitKind::Drone || IsStructure()) return;

	float Factor = 1.f;
	if (const UVornPhysicalMaterial* Ground = FindGroundMaterial())
	{
		EVornTerrain Terrain = Ground->Terrain;
		// Rain turns shallow mud into deep mud (the weather is looked up only for mud).
		if (Terrain == EVornTerrain::Mud)
		{
			const AVornGameState* State = AVornGameState::Get(this);
			if (State && State->IsRaining()) Terrain = EVornTerrain::DeepMud;
		}
		switch (Terrain)
		{
		case EVornTerrain::Mud: Factor = 0.9f; break;
		case EVornTerrain::DeepMud: Factor = 0.75f; break;
		case EVornTerrain::Water: Factor = 0.7f; break;
		default: break;
		}
		// Boots help in mud only; no item helps in water.
		if (Factor < 1.f && Terrain != EVornTerrain::Water)
		{
			if (Terrain == EVornTerrain::Mud && HasStateTag(TAG_Item_TacticalBoots))
				Factor = 1.f;
			else if (HasStateTag(TAG_Item_MudBoots))
				Factor = 1.f - (1.f - Factor) * 0.5f;
		}
	}

	if (std::fabs(Factor - TerrainSpeedFactor) <= 1e-8f) return;
	TerrainSpeedFactor = Factor;
	RefreshMaxWalkSpeed();
}

// ---------------------------------------------------------------------------------------------------
// Water
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::UpdateWaterDepth()
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	float Depth = Settings->WaterSinkDepth;
	const UVornVisionComponent* Vision = VisionComponent.Get();
	if (Depth <= 0.f || UnitKind == EVornUnitKind::Drone || IsStructure() || bRagdoll || (Vision && Vision->bFlying))
	{
		WaterSinkTarget = 0.f;
		return;
	}
	// Vehicles and models without a body sit higher; a corpse settles only a little.
	if (!bUsesSkeletalBody) Depth *= Settings->WaterVehicleSinkFraction;
	if (bIsDead) Depth = std::min(Depth, Settings->WaterCorpseSink);

	const FVector Location = GetActorLocation();
	float Wanted = 0.f;
	FHitResult Hit;
	static FCollisionQueryParams GroundParams = MakeGroundParams("WaterDepth");
	if (TraceGround(*this, GroundParams, Hit))
	{
		const UVornPhysicalMaterial* Ground = GroundMaterialOf(Hit);
		if (Ground && Ground->Terrain == EVornTerrain::Water)
		{
			const USceneComponent* HitComponent = Hit.GetComponent();
			const AActor* HitActor = Hit.GetActor();
			const FTransform Body = HitComponent ? HitComponent->GetComponentTransform() : HitActor ? HitActor->GetActorTransform() : FTransform::Identity;
			const double Inside = DistanceInsideWater(Body, Location);
			const float Ramp = Settings->WaterSinkRamp;
			// A ramp of 0 puts the whole depth right at the shore.
			const double Fraction = Ramp > 0.f ? SmoothStep01(Inside / Ramp) : (Inside > 0.0 ? 1.0 : 0.0);
			Wanted = static_cast<float>(Fraction * Depth);
			WaterSurfaceZ = static_cast<float>(Hit.ImpactPoint.Z + 0.4);
		}
	}

	if (FVector::Dist(Location, LastWaterCheckLocation) > WaterTeleportDistance || bHiddenByFog)
	{
		// Put somewhere new, or not seen: the body is at its depth at once and nothing splashes.
		WaterSinkTarget = Wanted;
		WaterSink = Wanted;
		UpdateMeshPlacement();
	}
	else
	{
		const bool bEntering = Wanted > 1.f && WaterSinkTarget <= 1.f && WaterSink < 8.f && !bIsDead;
		const float SplashSpeed = Settings->WaterSplashMinSpeed;
		const float Now = static_cast<float>(WorldNow(this));
		if (bEntering && SplashSpeed > 0.f && GetVelocity().Size2D() >= SplashSpeed && Now - LastSplashTime > 1.5f && !bHiddenByFog)
		{
			LastSplashTime = Now;
			UVornTracerLibrary::SpawnImpactBurst(this, FVector(Location.X, Location.Y, WaterSurfaceZ), bUsesSkeletalBody ? 1.0f : 1.6f);
		}
		WaterSinkTarget = Wanted;
	}
	LastWaterCheckLocation = Location;
}

void AVornUnitBase::UpdateWaterRipple(float DeltaSeconds)
{
	if (std::fabs(WaterSink - WaterSinkTarget) > WaterSinkSettledGap)
	{
		WaterSink = MoveToward(WaterSink, WaterSinkTarget, DeltaSeconds * UVornGameSettings::Get()->WaterSinkSpeed);
		UpdateMeshPlacement();
	}

	const float WantedStrength = WaterSinkTarget > RippleMinDepth && !bIsDead && !bHiddenByFog ? 1.f : 0.f;
	if (WantedStrength <= 0.f && RippleStrength <= 0.f) return;
	if (!Renders(this)) return;

	if (!WaterRipple)
	{
		const FRippleAssets& Assets = RippleAssets();
		UMaterialInterface* Material = Assets.Material.Get();
		UStaticMesh* Plane = Assets.Plane.Get();
		UCapsuleComponent* Capsule = GetCapsuleComponent();
		if (!Material || !Plane || !Capsule) return;
		UStaticMeshComponent* Ripple = NewObject<UStaticMeshComponent>(this, nullptr, "WaterRipple");
		Ripple->SetupAttachment(Capsule);
		Ripple->SetStaticMesh(Plane);
		Ripple->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Ripple->SetCanEverAffectNavigation(false);
		Ripple->SetCastShadow(false);
		Ripple->SetVisibility(false);
		const double Size = std::max(static_cast<double>(Capsule->GetScaledCapsuleRadius()) * 4.4, 150.0) * 0.01;
		Ripple->SetWorldScale3D(FVector(Size, Size, 1.0));
		Ripple->RegisterComponent();
		UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, this);
		if (Instance)
		{
			// Each unit's ripple starts at its own phase, so a squad in a river does not pulse as one.
			Instance->SetScalarParameterValue(FName("Fase"), FVornFXRand::FRand());
			Ripple->SetMaterial(0, Instance);
		}
		WaterRipple = Ripple;
		WaterRippleMID = Instance;
	}

	UStaticMeshComponent* Ripple = WaterRipple.Get();
	if (!Ripple) return;
	RippleStrength = MoveToward(RippleStrength, WantedStrength, DeltaSeconds * 2.5f);
	const bool bShow = RippleStrength > 0.01f;
	Ripple->SetVisibility(bShow);
	if (!bShow) return;
	const FVector Location = GetActorLocation();
	Ripple->SetWorldLocation(FVector(Location.X, Location.Y, WaterSurfaceZ + 0.7));
	if (UMaterialInstanceDynamic* Instance = WaterRippleMID.Get())
	{
		Instance->SetScalarParameterValue(FName("Forca"), RippleStrength);
		Instance->SetScalarParameterValue(FName("Movimento"), std::clamp(static_cast<float>(GetVelocity().Size2D()) / 300.f, 0.f, 1.f));
	}
}

// ---------------------------------------------------------------------------------------------------
// Turn statistics
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::ResetTurnStats()
{
	TurnStats() = FTurnStatsRun();
}

void AVornUnitBase::UpdateTurnStats()
{
	const UWorld* World = GetWorld();
	if (!World) return;
	const double Now = World->GetTimeSeconds();

	FTurnStatsRun& Run = TurnStats();
	if (Run.bStarted && Now < Run.LastCallTime - 1.0)
	{
		// A new map: its units start a new table.
		Run.Kinds = {};
		Run.NextSummaryTime = Now + TurnSummarySeconds;
	}
	const bool bSummaryDue = !Run.bStarted || Now >= Run.NextSummaryTime;
	Run.bStarted = true;
	Run.LastCallTime = Now;
	if (bSummaryDue)
	{
		Run.NextSummaryTime = Now + TurnSummarySeconds;
		for (size_t Index = 0; Index < NumUnitKinds; ++Index)
		{
			const FTurnKindStats& Kind = Run.Kinds[Index];
			if (!Kind.bSeen) continue;
			const double UnitMinutes = Kind.Seconds / 60.0;
			VORN_LOG(LogVorn, Log, "Giro (resumo, t=%.0f): %s inversoes=%d (andando %d, mirando %d) unidade-min=%.1f por unidade-min=%.2f", Now,
				EnumToString(static_cast<EVornUnitKind>(Index)).c_str(), Kind.Reversals, Kind.WhileMoving, Kind.WhileAiming, UnitMinutes,
				UnitMinutes > 0.0 ? Kind.Reversals / UnitMinutes : 0.0);
		}
	}

	if (bIsDead || IsStructure() || UnitKind == EVornUnitKind::BunkerGunner) return;
	const size_t KindIndex = static_cast<size_t>(UnitKind);
	if (KindIndex >= NumUnitKinds) return;
	if (TurnSampleTime >= 0.0 && Now >= TurnSampleTime && Now - TurnSampleTime < TurnSampleSeconds - 1e-6) return;

	const USkeletalMeshComponent* Body = GetMesh();
	const double ActorYaw = GetActorRotation().Yaw;
	const double MeshYaw = Body ? Body->GetComponentRotation().Yaw : ActorYaw;
	const double Yaw = bUsesSkeletalBody && Body ? FMath::UnwindDegrees(MeshYaw - Visuals.MeshRotation.Yaw) : ActorYaw;
	const bool bFirstSample = TurnSampleTime < 0.0 || Now < TurnSampleTime;
	const double Elapsed = Now - TurnSampleTime;
	const double Turn = FMath::UnwindDegrees(Yaw - TurnSampleYaw);
	TurnSampleTime = Now;
	TurnSampleYaw = Yaw;
	if (bFirstSample) return;

	FTurnKindStats& Kind = Run.Kinds[KindIndex];
	Kind.bSeen = true;
	Kind.Seconds += Elapsed;
	if (std::fabs(Turn) < TurnMinDegrees) return;
	const int32 Sign = Turn > 0.0 ? 1 : -1;
	const bool bReversal = LastTurnSign != 0 && Sign != LastTurnSign && Now - LastTurnTime < ReversalSeconds;
	LastTurnSign = Sign;
	LastTurnTime = Now;
	if (!bReversal) return;

	const FVector Velocity = GetVelocity();
	const double Speed = Velocity.Size2D();
	const bool bAiming = AttackPhase != EVornAttackPhase::Idle;
	++Kind.Reversals;
	if (Speed > 60.0) ++Kind.WhileMoving;
	if (bAiming) ++Kind.WhileAiming;

	const UCharacterMovementComponent* Movement = GetCharacterMovement();
	const FVector Acceleration = Movement ? Movement->GetCurrentAcceleration() : FVector::ZeroVector;
	const UVornOrderComponent* Orders = OrderComponent.Get();
	const FString OrderText = Orders ? VornEnumText::GetOrderTypeText(Orders->GetCurrentOrderType()) : FString("-");
	const FVector Location = GetActorLocation();
	const int32 AnimState = static_cast<int32>(CurrentAnimState);
	VORN_LOG(LogVorn, VeryVerbose,
		"Giro: %s %s d=%.0f vel=%.0f velYaw=%.0f acel=%.0f acelYaw=%.0f ator=%.0f malha=%.0f mira=%.0f anim=%d ataque=%d ordem=%s pos=(%.0f, %.0f)",
		GetName().c_str(), EnumToString(UnitKind).c_str(), Turn, Speed, YawOf(Velocity), Acceleration.Size2D(), YawOf(Acceleration), ActorYaw,
		MeshYaw, BodyAimOffset, AnimState, static_cast<int32>(AttackPhase), OrderText.c_str(), Location.X, Location.Y);
}
