/*
 * Base for round ground areas that act on units at a fixed interval and show a coloured disc.
 * InitZone sets the source, team, radius and lifetime; Tick then runs the visuals on machines that
 * display the game and calls Pulse on the server. Subclasses supply Pulse, the colour and the
 * visuals, and use FindUnitsInside and IsEnemyTeam to choose whom to affect. The disc is sized and
 * coloured in OnRep_Radius, which both setup and replication reach.
 */
#include "Korvandrel/Abilities/Zones/VornZoneActor.h"

#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(AVornZoneActor)

namespace
{
	const FName ColorParameter("Color");
	// The plain disc is drawn dimmed so units on it stay readable.
	constexpr float PlainDiscDim = 0.45f;
}

AVornZoneActor::AVornZoneActor()
{
	PrimaryActorTick.bCanEverTick = true;
	bReplicates = true;
	SetNetUpdateFrequency(5.f);
	Root = CreateDefaultSubobject<USceneComponent>("Root");
	SetRootComponent(Root.Get());
	DiscMesh = CreateDefaultSubobject<UStaticMeshComponent>("Disc");
	DiscMesh->SetupAttachment(Root.Get());
	DiscMesh->SetRelativeLocation(FVector(0.0, 0.0, 6.0));
	DiscMesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	DiscMesh->SetCanEverAffectNavigation(false);
	if (UStaticMesh* Cylinder = Cast<UStaticMesh>(
			FSoftObjectLoader::Load(FSoftObjectPath("/Engine/BasicShapes/Cylinder.Cylinder"), UStaticMesh::StaticClass())))
		DiscMesh->SetStaticMesh(Cylinder);
	if (UMaterialInterface* Material = Cast<UMaterialInterface>(FSoftObjectLoader::Load(
			FSoftObjectPath("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"), UMaterialInterface::StaticClass())))
		DiscMesh->SetMaterial(0, Material);
}

void AVornZoneActor::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// The notify resizes the disc on clients when the radius arrives or changes.
	DOREPLIFETIME_WITH_NOTIFY(AVornZoneActor, Radius, COND_None, REPNOTIFY_OnChanged, OnRep_Radius);
	DOREPLIFETIME(AVornZoneActor, Team);
}

void AVornZoneActor::InitZone(AVornUnitBase* Source, float InRadius, float InLifeSeconds)
{
	SourceUnit = Source;
	// A zone without a source has no team, and IsEnemyTeam then finds no enemies for it.
	Team = Source ? Source->GetTeam() : EVornTeam::None;
	Radius = InRadius;
	LifeSeconds = InLifeSeconds;
	// Only the server times the zone's end.
	if (HasAuthority()) SetLifeSpan(LifeSeconds);
	// Called by hand so that the disc also follows the radius on the machine that sets it, whether
	// or not play has begun.
	OnRep_Radius();
}

void AVornZoneActor::BeginPlay()
{
	Super::BeginPlay();
	// The first pulse runs on the first tick.
	PulseElapsed = PulseInterval;
	// The game ships no ground-indicator material: every zone wears the plain cylinder look, whose colour
	// follows the zone. GetIndicatorStyle stays the record of how the styled disc would look.
	OnRep_Radius();
}

void AVornZoneActor::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// A dedicated server draws nothing, so it skips the visuals but still pulses.
	if (GetNetMode() != NM_DedicatedServer) UpdateClientVisuals(DeltaSeconds);
	if (!HasAuthority()) return;
	PulseElapsed += DeltaSeconds;
	// One pulse per frame at most; the remainder is dropped.
	if (PulseElapsed < PulseInterval) return;
	PulseElapsed = 0.f;
	Pulse();
}

FColor AVornZoneActor::GetZoneColor() const
{
	return FColor(255, 255, 255, 255);
}

FVornIndicatorStyle AVornZoneActor::GetIndicatorStyle() const
{
	FVornIndicatorStyle Style;
	const FColor Zone = GetZoneColor();
	Style.Color = FLinearColor::FromSRGBColor(Zone);
	// Alpha is set apart from the colour conversion, as a plain share of 255.
	Style.Color.A = Zone.A / 255.f;
	Style.RingWidth = 11.f;
	Style.Fill = 0.07f;
	Style.Glow = 0.3f;
	Style.GlowWidth = 60.f;
	return Style;
}

// May run several times, since each call sets the scale and colour anew. It relies on the virtual
// GetZoneColor, so it cannot move into the constructor, where a subclass's colour would not be
// used yet.
void AVornZoneActor::OnRep_Radius()
{
	if (!DiscMesh) return;
	// The engine cylinder is 100 units across: this makes a disc of the zone's radius, 2 units high.
	DiscMesh->SetRelativeScale3D(FVector(0.02 * Radius, 0.02 * Radius, 0.02));
	// The instance is made once and reused by later calls; without one, the disc keeps its size
	// but gets no zone colour.
	if (!DiscMaterial) DiscMaterial = DiscMesh->CreateDynamicMaterialInstance(0);
	if (!DiscMaterial) return;
	const FColor Zone = GetZoneColor();
	const FLinearColor Linear = FLinearColor::FromSRGBColor(Zone);
	// Opacity is dimmed along with the colour: opaque white ends up as 0.45 in all four channels.
	DiscColor = FLinearColor(Linear.R * PlainDiscDim, Linear.G * PlainDiscDim, Linear.B * PlainDiscDim, Zone.A / 255.f * PlainDiscDim);
	DiscMaterial->SetVectorParameterValue(ColorParameter, DiscColor);
}

TArray<AVornUnitBase*> AVornZoneActor::FindUnitsInside() const
{
	// Returns units of either side, so each Pulse filters by team itself. The pointers are raw: a
	// caller whose effects may kill units should hold them weakly while it loops.
	return UVornEffectLibrary::FindUnitsInRadius(this, GetActorLocation(), Radius, nullptr, EVornUnitFilter::All, false, EVornTeam::None);
}

bool AVornZoneActor::IsEnemyTeam(const AVornUnitBase* Unit) const
{
	// Null and teamless units are not enemies, so a zone that harms enemies leaves them alone.
	return Unit && Team != EVornTeam::None && Unit->GetTeam() != EVornTeam::None && Unit->GetTeam() != Team;
}
