/*
 * The server polls the pickup's zone on a slow tick, and the flag bAvailable drives everything
 * else. A successful poll applies the buff, clears the flag and starts a one-shot timer, whose
 * callback sets the flag again. Each change of the flag is followed by a direct call of
 * OnRep_Available, so the server's own mesh follows it too, while clients run the same function
 * when the replicated value changes.
 */
#include "Korvandrel/Map/VornVehiclePickup.h"

#include "Engine/Collision/SphereComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornMapObjects.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(AVornVehiclePickup)

VORN_BEGIN_PROPERTIES(AVornVehiclePickup)
	VORN_PROPERTY(SpeedMultiplier);
	VORN_PROPERTY(BuffSeconds);
	VORN_PROPERTY(RespawnSeconds);
VORN_END_PROPERTIES()

AVornVehiclePickup::AVornVehiclePickup()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.TickInterval = 0.15f;
	bReplicates = true;
	bAlwaysRelevant = true;
	SetNetUpdateFrequency(2.f);

	Zone = CreateDefaultSubobject<USphereComponent>("Zone");
	VornMapObjects::SetupPawnZone(Zone.Get(), 160.f);
	SetRootComponent(Zone.Get());

	BodyMesh = CreateDefaultSubobject<UStaticMeshComponent>("Body");
	BodyMesh->SetupAttachment(Zone.Get());
	VornMapObjects::SetupBasicShape(BodyMesh.Get(), "Cube");
	BodyMesh->SetRelativeLocation(FVector(0.0, 0.0, 30.0));
	BodyMesh->SetRelativeScale3D(FVector(1.8, 1.1, 0.6));
	BodyMesh->SetCastShadow(false);
}

void AVornVehiclePickup::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_WITH_PARAMS_IMPL(AVornVehiclePickup, bAvailable, COND_None, REPNOTIFY_OnChanged,
		VORN_REPNOTIFY_NAMED(AVornVehiclePickup, bAvailable, OnRep_Available));
}

void AVornVehiclePickup::BeginPlay()
{
	Super::BeginPlay();
	const FVector Art(0.0, 0.0, -30.0);
	// The sum X + Y decides the half: (-3000, 1000) gives -2000 and tries the west mesh first. If
	// that fails to load, the common mesh is tried, and the tint comes last.
	if (IsOnWestHalf(GetActorLocation()) && VornMapObjects::SetStaticMeshByName(BodyMesh.Get(), "SM_QuadBike_West", Art))
		BodyArt = "SM_QuadBike_West";
	else if (VornMapObjects::SetStaticMeshByName(BodyMesh.Get(), "SM_QuadBike", Art))
		BodyArt = "SM_QuadBike";
	else if (UMaterialInstanceDynamic* Tint = VornMapObjects::MakeTintMaterial(BodyMesh.Get()))
		Tint->SetVectorParameterValue(FName("Color"), FLinearColor(0.85f, 0.55f, 0.1f, 1.f));
	OnRep_Available();
}

void AVornVehiclePickup::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Clients stop here, so buff and timer come from the server alone.
	if (!HasAuthority() || !bAvailable) return;
	AVornUnitBase* Driver = VornMapObjects::FindLivingCommander(Zone.Get());
	if (!Driver) return;
	UVornEffectLibrary::ApplyMoveSpeedBuff(Driver, BuffSeconds, SpeedMultiplier);
	bAvailable = false;
	OnRep_Available();
	// Runs once per pickup. With the defaults the 20 s buff ends 70 s before the bike returns.
	GetWorldTimerManager().SetTimer(RespawnTimer, this, &AVornVehiclePickup::Respawn, RespawnSeconds, false);
	// A multiplier of 1.4 is logged as +40%.
	VORN_LOG(LogVorn, Log, "%s pegou o quadriciclo %s (+%.0f%% por %.0f s)", Driver->GetName().c_str(), GetName().c_str(),
		(SpeedMultiplier - 1.f) * 100.f, BuffSeconds);
}

void AVornVehiclePickup::Respawn()
{
	bAvailable = true;
	OnRep_Available();
}

void AVornVehiclePickup::OnRep_Available()
{
	// Only the mesh is hidden; the zone stays, so the flag check in Tick is what prevents a second
	// pickup.
	BodyMesh->SetVisibility(bAvailable, true);
}
