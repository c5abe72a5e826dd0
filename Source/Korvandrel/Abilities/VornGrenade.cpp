/*
 * Flies a grenade along an arc computed from a few launch values and ends it with a timed blast.
 * Launch, on the server, fixes the course and starts the timer. From then on Tick works out the
 * position afresh from the server clock each frame, so a slow frame or a late join does not shift
 * the flight. When the timer fires, Explode deals the damage and multicasts the effect with a seed
 * for the mark. bExploded ties these together: it stops the movement in Tick and turns a second
 * Explode into a no-op.
 */
#include "Korvandrel/Abilities/VornGrenade.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Engine/World/World.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornImpactFX.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornGrenade)

namespace
{
	const FName Label("Lanca-granadas");
	constexpr int32 LauncherSlot = 6;
	constexpr float MinFlightSeconds = 0.05f;
}

AVornGrenade::AVornGrenade()
{
	PrimaryActorTick.bCanEverTick = true;
	bReplicates = true;
	// Tick computes the position on each machine, so replicated transforms would only compete with
	// it.
	SetReplicateMovement(false);
	// A low rate is enough because the course does not change after Launch.
	SetNetUpdateFrequency(1.f);
	GrenadeMesh = CreateDefaultSubobject<UStaticMeshComponent>("Grenade");
	SetRootComponent(GrenadeMesh.Get());
	GrenadeMesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	if (UStaticMesh* Sphere = Cast<UStaticMesh>(FSoftObjectLoader::Load(FSoftObjectPath("/Engine/BasicShapes/Sphere.Sphere"), UStaticMesh::StaticClass())))
		GrenadeMesh->SetStaticMesh(Sphere);
	if (UMaterialInterface* Material = Cast<UMaterialInterface>(FSoftObjectLoader::Load(
			FSoftObjectPath("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"), UMaterialInterface::StaticClass())))
		GrenadeMesh->SetMaterial(0, Material);
	GrenadeMesh->SetRelativeScale3D(FVector(0.22, 0.22, 0.22));
}

void AVornGrenade::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornGrenade, StartLocation);
	DOREPLIFETIME(AVornGrenade, LandingPoint);
	DOREPLIFETIME(AVornGrenade, LaunchServerTime);
	DOREPLIFETIME(AVornGrenade, FlightSeconds);
	DOREPLIFETIME(AVornGrenade, ArcHeight);
	DOREPLIFETIME(AVornGrenade, Radius);
	DOREPLIFETIME(AVornGrenade, Team);
}

void AVornGrenade::Launch(AVornUnitBase* InCaller, const FVector& Start, const FVector& Target, float InDamage, float InRadius,
	float InFlightSeconds, float InArcHeight)
{
	UWorld* World = GetWorld();
	if (!HasAuthority() || !World) return;
	Caller = InCaller;
	Team = InCaller ? InCaller->GetTeam() : EVornTeam::None;
	StartLocation = Start;
	FHitResult Hit;
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(this);
	// Looks for static ground from 300 above Target to 1500 below it, and lands 5 units over the
	// hit. With Target at height 100 and ground at 0, the trace runs from 400 to -1400 and the
	// landing height is 5. Without a hit, Target itself is the landing point.
	LandingPoint = World->LineTraceSingleByObjectType(Hit, Target + FVector(0.0, 0.0, 300.0), Target - FVector(0.0, 0.0, 1500.0),
					   FCollisionObjectQueryParams(ECC_WorldStatic), Params)
		? Hit.ImpactPoint + FVector(0.0, 0.0, 5.0)
		: Target;
	Radius = InRadius;
	Damage = InDamage;
	ArcHeight = InArcHeight;
	// The floor keeps the timer delay and the divisor in GetFlightAlpha above zero.
	FlightSeconds = std::max(InFlightSeconds, MinFlightSeconds);
	LaunchServerTime = static_cast<float>(AVornGameState::GetServerTime(this));
	World->GetTimerManager().SetTimer(ExplodeTimer, this, &AVornGrenade::Explode, FlightSeconds, false);
	// A backstop 3 seconds past the landing; Explode replaces it with a much shorter one.
	SetLifeSpan(FlightSeconds + 3.f);
	// The flight is announced: bots in the blast may step out of it.
	AVornBotController::NotifyBotsOfGrenade(this);
}

float AVornGrenade::GetFlightAlpha() const
{
	const double Now = AVornGameState::GetServerTime(this);
	// Launched at 100.0 with a flight of 0.6 s, a clock of 100.3 gives 0.5. The clamp holds the
	// grenade at its start if the clock reads earlier than the launch, and at the landing point
	// once the time is up.
	return std::clamp(static_cast<float>((Now - LaunchServerTime) / std::max(FlightSeconds, MinFlightSeconds)), 0.f, 1.f);
}

FVector AVornGrenade::GetArcPoint(float Alpha) const
{
	// The straight line plus a parabola: 4 * Alpha * (1 - Alpha) is 0 at both ends and 1 at the
	// middle. An ArcHeight of 250 adds 187.5 at a quarter of the flight and 250 at half.
	return StartLocation + (LandingPoint - StartLocation) * Alpha + FVector(0.0, 0.0, 4.0 * ArcHeight * Alpha * (1.0 - Alpha));
}

void AVornGrenade::EmitTrailUpTo(float Alpha)
{
	// One puff for about 35 units of a rough path length. A distance of 500 with an arc of 250
	// gives 1000 / 35, about 28.6 puffs, so a step near 0.035.
	const double Puffs = std::clamp(((LandingPoint - StartLocation).Size() + 2.0 * ArcHeight) / 35.0, 8.0, 40.0);
	const float Step = static_cast<float>(1.0 / Puffs);
	// TrailProgress persists between calls, so a long frame catches up with several puffs and a
	// repeated Alpha adds none.
	while (Alpha >= TrailProgress + Step)
	{
		TrailProgress += Step;
		UVornTracerLibrary::SpawnSmokePlume(this, GetArcPoint(TrailProgress), 22.f, 0.3f, 1.f);
	}
}

void AVornGrenade::BeginPlay()
{
	Super::BeginPlay();
	// Replaces the constructor's sphere, and its scale, only if the prop mesh loads. Team is read
	// once here, so it has to be set before play begins for the colour to match.
	if (UStaticMesh* Mesh = VornUnitUtil::LoadPropMesh("SM_Grenade"); Mesh && GrenadeMesh)
	{
		GrenadeMesh->SetStaticMesh(Mesh);
		GrenadeMesh->SetRelativeLocation(FVector::ZeroVector);
		VornUnitUtil::SetTeamSlotColor(GrenadeMesh.Get(), VornTeamUtil::GetTeamColor(Team));
		GrenadeMesh->SetRelativeScale3D(FVector(1.5, 1.5, 1.5));
	}
	SetActorLocation(StartLocation);
	UVornAudioLibrary::PlayGrenadeLaunch(this, StartLocation);
	UVornTracerLibrary::SpawnSmokePlume(this, StartLocation, 30.f, 0.3f, 1.2f);
}

void AVornGrenade::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (bExploded) return;
	const float A = GetFlightAlpha();
	// The nose points at the arc a little further on. At the end both points coincide and give no
	// direction, hence the zero rotation below.
	const float B = std::min(A + 0.02f, 1.f);
	const FVector Here = GetArcPoint(A);
	const FVector Ahead = GetArcPoint(B);
	SetActorLocationAndRotation(Here, Here == Ahead ? FRotator::ZeroRotator : (Ahead - Here).Rotation());
	EmitTrailUpTo(A);
}

void AVornGrenade::Explode()
{
	if (bExploded) return;
	// Set before the damage, so a call that returns here from a death handler stops at the check
	// above.
	bExploded = true;
	// The damage may kill units whose deaths re-enter game code; the library holds its targets weakly.
	const int32 Hits = UVornEffectLibrary::DealAreaDamage(this, LandingPoint, Radius, Damage, EVornDamageType::Explosive, Caller.Get(), false,
		Team, Label, LauncherSlot);
	// Two draws in two statements: the operands of '+' are taken in whatever order the compiler likes.
	const int32 MarkHigh = FVornRand::Rand15();
	const int32 MarkLow = FVornRand::Rand15();
	// Doubles the first draw and fills the lowest bit from the second: 20000 and 7 give 40001.
	const uint16 MarkSeed = static_cast<uint16>(MarkHigh * 2 + (MarkLow & 1));
	MulticastExplosionFX(LandingPoint, Radius, MarkSeed);
	const AVornUnitBase* Thrower = Caller.Get();
	VORN_LOG(LogVorn, Verbose, "Granada de %s explodiu em %s: %d atingidos (%.0f de dano)", Thrower ? Thrower->GetName().c_str() : "None",
		LandingPoint.ToString().c_str(), Hits, Damage);
	if (GrenadeMesh) GrenadeMesh->SetVisibility(false, true);
	SetActorTickEnabled(false);
	// The hidden actor outlives the multicast by a moment instead of going in the same frame.
	SetLifeSpan(0.3f);
}

void AVornGrenade::MulticastExplosionFX_Implementation(FVector Location, float InRadius, uint16 MarkSeed)
{
	// Tick emits nothing once bExploded is set, so the puffs between the last frame and the
	// landing are added here.
	EmitTrailUpTo(1.f);
	// Clients do not run the timer that leads to Explode, so this is where their Tick learns to
	// stop.
	bExploded = true;
	if (GrenadeMesh) GrenadeMesh->SetVisibility(false, true);
	UVornImpactFX::SpawnExplosion(this, Location, InRadius, true, EVornBlastMark::Grenade, MarkSeed, InRadius);
}
