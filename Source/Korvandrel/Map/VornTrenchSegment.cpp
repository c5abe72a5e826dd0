#include "Korvandrel/Map/VornTrenchSegment.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Korvandrel/Korvandrel.h"

VORN_IMPLEMENT_CLASS(AVornTrenchSegment)

AVornTrenchSegment::AVornTrenchSegment()
{
	// The trench volume: only queried, and only pawns overlap it (its occupants).
	Zone = CreateDefaultSubobject<UBoxComponent>(FName("Zone"));
	Zone->SetBoxExtent(FVector(100.0, 60.0, 100.0));
	Zone->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
	Zone->SetCollisionObjectType(ECC_WorldDynamic);
	Zone->SetCollisionResponseToAllChannels(ECR_Ignore);
	Zone->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
	Zone->SetGenerateOverlapEvents(true);
	Zone->SetCanEverAffectNavigation(false);
	SetRootComponent(Zone.Get());

	SetReplicates(true);
	bAlwaysRelevant = true;
	SetNetUpdateFrequency(2.f);
}

void AVornTrenchSegment::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornTrenchSegment, Progress);
	DOREPLIFETIME(AVornTrenchSegment, State);
	DOREPLIFETIME(AVornTrenchSegment, BuilderTeam);
	DOREPLIFETIME(AVornTrenchSegment, Health);
	DOREPLIFETIME(AVornTrenchSegment, bFortified);
}

void AVornTrenchSegment::InitSegment(EVornTeam Team, float SpeedFactor, float HealthBonus)
{
	TerrainSpeedFactor = SpeedFactor;
	BuilderTeam = Team;
	MaxHealth += HealthBonus;
	Health = MaxHealth;
}

void AVornTrenchSegment::ApplyDamage(float Damage)
{
	if (!HasAuthority() || IsActorBeingDestroyed()) return;
	// !(> 0) also turns away NaN, which would otherwise leave Health NaN and the segment indestructible.
	if (!(Damage > 0.f)) return;
	Health -= Damage;
	if (Health > 0.f) return;
	VORN_LOG(LogVorn, Log, "Trincheira %s destruida", GetName().c_str());
	Destroy();
}
