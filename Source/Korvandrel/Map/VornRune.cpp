/*
 * Runs a pickup that spins, watches its zone and gives itself to the first living commander found
 * there. On the server Tick polls the overlaps every 0.1 s and passes the unit to Take, which
 * applies the effect for Type and destroys the rune. Type is replicated, and OnRep_Type turns it
 * into the crate's colour; server code reaches that redraw through SetRuneType and BeginPlay.
 */
#include "Korvandrel/Map/VornRune.h"

#include "Engine/Collision/SphereComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornMapObjects.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(AVornRune)

VORN_BEGIN_PROPERTIES(AVornRune)
	VORN_PROPERTY(Type);
VORN_END_PROPERTIES()

AVornRune::AVornRune()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.TickInterval = 0.1f;
	bReplicates = true;
	SetNetUpdateFrequency(2.f);

	Zone = CreateDefaultSubobject<USphereComponent>("Zone");
	VornMapObjects::SetupPawnZone(Zone.Get(), 140.f);
	SetRootComponent(Zone.Get());

	CrateMesh = CreateDefaultSubobject<UStaticMeshComponent>("Crate");
	CrateMesh->SetupAttachment(Zone.Get());
	VornMapObjects::SetupBasicShape(CrateMesh.Get(), "Cube");
	CrateMesh->SetRelativeScale3D(FVector(0.7, 0.7, 0.7));
}

void AVornRune::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornRune, Type);
}

void AVornRune::SetRuneType(EVornRuneType NewType)
{
	Type = NewType;
	OnRep_Type();
}

void AVornRune::BeginPlay()
{
	Super::BeginPlay();
	// The mesh is swapped before the redraw because OnRep_Type builds its tint material from
	// whatever mesh the crate has then. Without the content the cube stays.
	VornMapObjects::SetStaticMeshByName(CrateMesh.Get(), "SM_SupplyCrate", FVector(0.0, 0.0, -70.0));
	OnRep_Type();
}

void AVornRune::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Runs on clients too, above the authority check: 90 degrees a second, a full turn in four.
	CrateMesh->AddLocalRotation(FRotator(0.0, 90.0 * DeltaSeconds, 0.0));
	if (!HasAuthority() || IsActorBeingDestroyed()) return;
	if (AVornUnitBase* Taker = VornMapObjects::FindLivingCommander(Zone.Get())) Take(Taker);
}

void AVornRune::Take(AVornUnitBase* Unit)
{
	// Destroying is the last step of a pickup, so this check keeps a rune from paying out twice.
	if (!Unit || IsActorBeingDestroyed()) return;
	switch (Type)
	{
	case EVornRuneType::DoubleDamage:
		UVornEffectLibrary::ApplyTimedEffect(Unit, UGE_VornDamageBuff::StaticClass(), 45.f, 2.f, Unit);
		break;
	case EVornRuneType::Haste: UVornEffectLibrary::ApplyMoveSpeedBuff(Unit, 25.f, 1.6f); break;
	case EVornRuneType::Regeneration:
		// Read now: what the unit can hold at the moment it takes the rune.
		UVornEffectLibrary::ApplyTimedEffect(Unit, UGE_VornHealOverTime::StaticClass(), 12.f, Unit->GetMaxHealth() * 0.06f, Unit);
		UVornEffectLibrary::ApplyTimedEffect(Unit, UGE_VornEnergyOverTime::StaticClass(), 12.f, Unit->GetMaxEnergy() * 0.06f, Unit);
		break;
	case EVornRuneType::Shield: UVornEffectLibrary::ApplyArmorBonus(Unit, 30.f, 15.f); break;
	case EVornRuneType::Camouflage:
		UVornEffectLibrary::ApplyTimedEffect(Unit, UGE_VornInvisible::StaticClass(), 30.f, 0.f, Unit);
		break;
	case EVornRuneType::Bounty:
		// Each player of the taker's side gets the full 80, not a share: a side of three gains
		// 240.
		if (AVornGameMode* GameMode = AVornGameMode::Get(this))
			for (AVornPlayerState* Player : GameMode->GetPlayersOfTeam(Unit->GetTeam()))
			{
				if (!Player) continue;
				Player->AddGold(BountyGold, true);
				AVornGameMode::SendRewardPopup(Player, GetActorLocation(), BountyGold, EVornRewardKind::Team);
			}
		break;
	}
	VORN_LOG(LogVorn, Log, "%s pegou a runa %s", Unit->GetName().c_str(), VornEnumText::GetRuneTypeText(Type).c_str());
	Destroy();
}

void AVornRune::OnRep_Type()
{
	DisplayColor = VornEnumText::GetRuneTypeColor(Type);
	// The tint material is made once and kept; later type changes only set its colour. Without
	// one, DisplayColor still holds the type's colour.
	if (!CrateMaterial) CrateMaterial = VornMapObjects::MakeTintMaterial(CrateMesh.Get());
	if (CrateMaterial) CrateMaterial->SetVectorParameterValue(FName("Color"), DisplayColor);
}
