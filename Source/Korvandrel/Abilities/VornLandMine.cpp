/*
 * Waits on the ground until an enemy unit that is not a drone comes close, then explodes once. The
 * server's Tick counts the arming time and searches for units; Explode deals the damage and
 * multicasts the blast with a seed. Apart from that, each machine decides for itself whether to
 * draw the mine, by comparing the local player's team with the mine's. bExploded guards both the
 * search and the blast against running again.
 */
#include "Korvandrel/Abilities/VornLandMine.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornImpactFX.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornMapObjects.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornLandMine)

VORN_BEGIN_PROPERTIES(AVornLandMine)
	VORN_PROPERTY(TriggerRadius);
	VORN_PROPERTY(ArmDelay);
	VORN_PROPERTY(Team);
VORN_END_PROPERTIES()

AVornLandMine::AVornLandMine()
{
	PrimaryActorTick.bCanEverTick = true;
	// The proximity search needs no per-frame precision, so the mine ticks about ten times a
	// second.
	PrimaryActorTick.TickInterval = 0.1f;
	bReplicates = true;
	SetNetUpdateFrequency(2.f);

	MineMesh = CreateDefaultSubobject<UStaticMeshComponent>("Mine");
	VornMapObjects::SetupBasicShape(MineMesh.Get(), "Cylinder");
	MineMesh->SetRelativeScale3D(FVector(0.35, 0.35, 0.12));
	SetRootComponent(MineMesh.Get());
}

void AVornLandMine::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornLandMine, Team);
}

void AVornLandMine::BeginPlay()
{
	Super::BeginPlay();
	ApplyVisibility();
	// The constructor's cylinder stays, uncoloured by this step, when the named mesh cannot be
	// set.
	if (VornMapObjects::SetStaticMeshByName(MineMesh.Get(), "SM_Mine", FVector::ZeroVector))
		VornUnitUtil::SetTeamSlotColor(MineMesh.Get(), VornTeamUtil::GetTeamColor(Team));
}

void AVornLandMine::OnRep_Team()
{
	// The team may arrive after the mine began play on a client.
	ApplyVisibility();
	VornUnitUtil::SetTeamSlotColor(MineMesh.Get(), VornTeamUtil::GetTeamColor(Team));
}

void AVornLandMine::ApplyVisibility()
{
	const UWorld* World = GetWorld();
	const AVornPlayerState* Local = nullptr;
	if (World)
		for (APlayerController* Controller : World->GetActorsOfClass<APlayerController>())
			if (Controller->IsLocalController())
			{
				Local = Controller->GetPlayerState<AVornPlayerState>();
				break;
			}
	// Seen by its own side only; a server without players and a spectator see nothing. The mesh is hidden,
	// not the actor: a hidden actor without collision would not replicate to anybody.
	const bool bOwnSide = Local && Team != EVornTeam::None && Local->GetTeam() == Team;
	if (MineMesh) MineMesh->SetHiddenInGame(bExploded || !bOwnSide, true);
}

bool AVornLandMine::IsShown() const
{
	return MineMesh && MineMesh->IsVisible();
}

void AVornLandMine::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!HasAuthority() || bExploded) return;
	Age += DeltaSeconds;
	// Age grows only on the server and in tick-sized steps, so arming comes with the first tick at
	// or past ArmDelay.
	if (Age < ArmDelay) return;
	// The search returns units of both sides; the loop below picks out those that set the mine
	// off.
	const TArray<AVornUnitBase*> Near =
		UVornEffectLibrary::FindUnitsInRadius(this, GetActorLocation(), TriggerRadius, nullptr, EVornUnitFilter::All, false, EVornTeam::None);
	for (const AVornUnitBase* Unit : Near)
	{
		const EVornTeam Other = Unit->GetTeam();
		// A mine without a team never goes off by itself, and neither teamless units, its own side
		// nor drones trigger it.
		if (Team == EVornTeam::None || Other == EVornTeam::None || Other == Team || Unit->GetUnitKind() == EVornUnitKind::Drone) continue;
		Explode();
		// Leaves the loop at once: the blast may have killed units that the list still holds as
		// raw pointers.
		return;
	}
}

void AVornLandMine::Explode()
{
	if (!HasAuthority() || bExploded) return;
	// Set first: the blast's deaths may reach back into this mine.
	bExploded = true;
	AVornUnitBase* Source = SourceUnit.Get();
	// The name is copied before the damage, because the blast may kill the source and the log line
	// comes after it.
	const FString SourceName = Source ? Source->GetName() : FString("None");
	const FVector Location = GetActorLocation();
	UVornEffectLibrary::DealAreaDamage(this, Location, Radius, Damage, EVornDamageType::Explosive, Source, false, Team, FName("Mina Terrestre"), -1);
	// Stretches the draw over the 16-bit range: 16384 becomes 32768 and 32767 becomes 65535 after
	// truncation. The clamp keeps the narrowing cast from wrapping.
	const uint16 Seed = static_cast<uint16>(std::clamp(static_cast<int32>(static_cast<double>(FVornRand::Rand15()) * 2.000061), 0, 65535));
	MulticastExplosionFX(Location, Radius, Seed);
	VORN_LOG(LogVorn, Verbose, "Mina de %s explodiu", SourceName.c_str());
	SetActorEnableCollision(false);
	SetActorTickEnabled(false);
	if (MineMesh) MineMesh->SetVisibility(false, true);
	// Keeps the actor around for the multicast just sent, rather than destroying it within this
	// call.
	SetLifeSpan(1.f);
}

void AVornLandMine::MulticastExplosionFX_Implementation(FVector Location, float InRadius, uint16 MarkSeed)
{
	// Stores exactly the values the effect is drawn with; Count tells a drawn blast from the
	// zeroed defaults.
	ExplosionRecord.Location = Location;
	ExplosionRecord.Radius = InRadius;
	ExplosionRecord.Seed = MarkSeed;
	++ExplosionRecord.Count;
	UVornImpactFX::SpawnExplosion(this, Location, InRadius, true, EVornBlastMark::Mine, MarkSeed, 0.f);
}
