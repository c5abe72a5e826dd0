/*
 * Decides where a team can trade and what each kind of shop offers, and runs the healing at main
 * shops. The finders walk the world's shops and combine the per-shop tests, so a change to one of
 * those tests changes the finders too. OnConstruction sizes the blocking box from ShopType, then
 * BeginPlay loads the model, colours the ring and turns ticking on where it is needed. From there
 * Tick drives ApplyFountain, which reuses the trading radius.
 */
#include "Korvandrel/Economy/VornShop.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Object/Property.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(AVornShop)

VORN_BEGIN_PROPERTIES(AVornShop)
	VORN_PROPERTY(ShopType);
	VORN_PROPERTY(Team);
	VORN_PROPERTY(Radius);
VORN_END_PROPERTIES()

namespace
{
	const FName ColorParameter("Color");
	// Below this on every axis the blocking box counts as missing.
	constexpr double MissingBoxExtent = 0.0001;

	struct FBlockerPlacement
	{
		FVector Location;
		FVector Extent;
	};

	FBlockerPlacement GetBlockerPlacement(EVornShopType Type)
	{
		switch (Type)
		{
		case EVornShopType::Side: return {FVector(-323.0, 0.0, 100.0), FVector(131.0, 84.0, 120.0)};
		case EVornShopType::Secret: return {FVector(-330.0, 0.0, 100.0), FVector(187.0, 71.0, 120.0)};
		default: return {FVector(-314.0, 0.0, 100.0), FVector(167.0, 126.0, 120.0)};
		}
	}

	void SetupUnblockingMesh(UStaticMeshComponent* Mesh)
	{
		// Neither mesh collides or affects navigation; Blocker alone does that, so a change of
		// model leaves movement around the shop as it was.
		Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Mesh->SetCanEverAffectNavigation(false);
	}
}

AVornShop::AVornShop()
{
	PrimaryActorTick.bCanEverTick = true;
	// Off until BeginPlay, which knows the shop's kind and authority. The half-second interval
	// does not set the healing rate, because ApplyFountain scales by the elapsed time.
	PrimaryActorTick.bStartWithTickEnabled = false;
	PrimaryActorTick.TickInterval = 0.5f;
	bReplicates = true;
	// A dormant actor sends no property updates until it is woken. That suits a shop whose kind,
	// team and radius stay as placed, but code that changes them during play would have to wake
	// it.
	NetDormancy = DORM_DormantAll;
	SetNetUpdateFrequency(1.f);

	Root = CreateDefaultSubobject<USceneComponent>("Root");
	SetRootComponent(Root.Get());

	UStaticMeshComponent* Placeholder = CreateDefaultSubobject<UStaticMeshComponent>("Placeholder");
	Placeholder->SetupAttachment(Root.Get());
	if (UStaticMesh* Cylinder = Cast<UStaticMesh>(FSoftObjectLoader::Load(FSoftObjectPath("/Engine/BasicShapes/Cylinder.Cylinder"), UStaticMesh::StaticClass())))
		Placeholder->SetStaticMesh(Cylinder);
	if (UMaterialInterface* Material = Cast<UMaterialInterface>(FSoftObjectLoader::Load(
			FSoftObjectPath("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"), UMaterialInterface::StaticClass())))
		Placeholder->SetMaterial(0, Material);
	Placeholder->SetRelativeScale3D(FVector(4.0, 4.0, 0.15));
	SetupUnblockingMesh(Placeholder);
	PlaceholderMesh = Placeholder;

	UStaticMeshComponent* Model = CreateDefaultSubobject<UStaticMeshComponent>("Model");
	Model->SetupAttachment(Root.Get());
	SetupUnblockingMesh(Model);
	ModelMesh = Model;

	UBoxComponent* Box = CreateDefaultSubobject<UBoxComponent>("Blocker");
	Box->SetupAttachment(Root.Get());
	// Zero size for now: a placed shop's own ShopType is not applied until after the constructor,
	// so OnConstruction gives the real location and extent.
	VornUnitUtil::SetupStaticProp(Box, FVector::ZeroVector, FVector::ZeroVector, false);
	Blocker = Box;
}

// ---- Queries -------------------------------------------------------------------------------------------------

bool AVornShop::IsInRange(const FVector& Location) const
{
	const FVector Origin = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
	const double DX = Location.X - Origin.X, DY = Location.Y - Origin.Y;
	// Compares squares to avoid a root, and the edge counts as inside: with Radius 900, an offset
	// of (540, 720) gives 810000 on both sides and is in range. Height is ignored.
	return DX * DX + DY * DY <= static_cast<double>(Radius) * Radius;
}

bool AVornShop::ServesTeam(EVornTeam InTeam) const
{
	return ShopType != EVornShopType::Main || Team == InTeam;
}

bool AVornShop::Sells(const UVornItemDefinition* Item) const
{
	if (!Item || Item->bNotForSale) return false;
	// An item with neither flag is sold at main shops alone. One with both bSideShop and
	// bSecretShop is sold at side and secret shops, but not at a main shop.
	switch (ShopType)
	{
	case EVornShopType::Main: return !Item->bSecretShop;
	case EVornShopType::Side: return Item->bSideShop;
	case EVornShopType::Secret: return Item->bSecretShop;
	}
	return false;
}

AVornShop* AVornShop::FindMainShop(const UObject* WorldContext, EVornTeam InTeam)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return nullptr;
	for (TActorIterator<AVornShop> It(World); It; ++It)
		if (It->ShopType == EVornShopType::Main && It->Team == InTeam) return *It;
	return nullptr;
}

AVornShop* AVornShop::FindShopForPurchase(const UWorld* World, const FVector& Location, EVornTeam InTeam, const UVornItemDefinition* Item)
{
	if (!World) return nullptr;
	// One shop must pass all three tests. Where shops overlap, one that does not sell the item is
	// passed over and the search goes on. A null Item finds nothing, since Sells refuses it.
	for (TActorIterator<AVornShop> It(World); It; ++It)
		if (It->ServesTeam(InTeam) && It->Sells(Item) && It->IsInRange(Location)) return *It;
	return nullptr;
}

AVornShop* AVornShop::FindServingShopInRange(const UWorld* World, const FVector& Location, EVornTeam InTeam)
{
	if (!World) return nullptr;
	// No item is asked about, so the shop returned may be one that would not sell a particular
	// item.
	for (TActorIterator<AVornShop> It(World); It; ++It)
		if (It->ServesTeam(InTeam) && It->IsInRange(Location)) return *It;
	return nullptr;
}

const char* AVornShop::GetModelName(EVornShopType Type)
{
	switch (Type)
	{
	case EVornShopType::Side: return "SM_TentSupply";
	case EVornShopType::Secret: return "SM_MerchantTruck";
	default: return "SM_TentHospital";
	}
}

FLinearColor AVornShop::GetRingColor(EVornShopType Type, EVornTeam InTeam)
{
	switch (Type)
	{
	case EVornShopType::Side: return FLinearColor(0.95f, 0.8f, 0.2f, 1.f);
	case EVornShopType::Secret: return FLinearColor(0.6f, 0.2f, 0.9f, 1.f);
	default:
	{
		// A brighter, warmer version of the team's colour.
		const FLinearColor C = VornTeamUtil::GetTeamColor(InTeam);
		// A team channel of 0.5 becomes 0.7 in red and green but 0.5 in blue, which gives the
		// warmth. Results are not clamped: a full red channel gives 1.1, and an alpha of 1 gives
		// 1.8.
		return FLinearColor(0.3f + 0.8f * C.R, 0.3f + 0.8f * C.G, 0.1f + 0.8f * C.B, 1.f + 0.8f * C.A);
	}
	}
}

// ---- Construction, begin play and the fountain ---------------------------------------------------------------

void AVornShop::OnConstruction(const FTransform& /*Transform*/)
{
	if (!Blocker) return;
	const FBlockerPlacement Placement = GetBlockerPlacement(ShopType);
	VornUnitUtil::SetupStaticProp(Blocker.Get(), Placement.Location, Placement.Extent, false);
}

void AVornShop::BeginPlay()
{
	Super::BeginPlay();
	// Clients, side shops and secret shops do not tick, as they have no fountain to run.
	SetActorTickEnabled(HasAuthority() && ShopType == EVornShopType::Main);

	if (Blocker)
	{
		const FVector Extent = Blocker->GetUnscaledBoxExtent();
		// All three axes must be near zero to warn, which is the state the constructor leaves when
		// OnConstruction has not sized the box. The shop still works for trading.
		if (Extent.X <= MissingBoxExtent && Extent.Y <= MissingBoxExtent && Extent.Z <= MissingBoxExtent)
			VORN_LOG(LogVorn, Warning, "%s: loja sem a caixa de colisao do modelo (mapa salvo antes dela): rode o script do mapa de novo",
				GetName().c_str());
	}

	if (ModelMesh)
		if (UStaticMesh* Mesh = VornUnitUtil::LoadPropMesh(GetModelName(ShopType)))
		{
			ModelMesh->SetStaticMesh(Mesh);
			// Sets the model to one side of the ring, over the box, whose centre lies between X
			// -314 and -330 depending on the kind. Moving one means moving the other.
			ModelMesh->SetRelativeLocation(FVector(-330.0, 0.0, -20.0));
			ModelMesh->SetRelativeScale3D(FVector(1.0, 1.0, 1.0));
			VornUnitUtil::SetTeamSlotColor(ModelMesh.Get(), VornTeamUtil::GetTeamColor(Team));
		}

	// The ground ring: without the indicator material the placeholder's own material carries the colour.
	RingColor = GetRingColor(ShopType, Team);
	// A dedicated server draws nothing, so it skips the material but still has RingColor set.
	if (PlaceholderMesh && GetNetMode() != NM_DedicatedServer)
		if (UMaterialInstanceDynamic* Material = PlaceholderMesh->CreateDynamicMaterialInstance(0))
		{
			Material->SetVectorParameterValue(ColorParameter, RingColor);
			RingMaterial = Material;
		}
}

void AVornShop::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// ApplyFountain checks neither authority nor kind, so this test has to stay in front of it.
	if (HasAuthority() && ShopType == EVornShopType::Main) ApplyFountain(DeltaSeconds);
}

void AVornShop::ApplyFountain(float DeltaSeconds)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// Leaves early only when healing, energy and grenades are all switched off; a single positive
	// setting keeps the loop running.
	if (Settings->FountainHealFraction <= 0.f && Settings->FountainEnergyFraction <= 0.f && Settings->GrenadeMaxCharges < 1) return;
	const FVector Center = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
	// The query is broad and takes units of all teams; the loop below narrows it. Its IsInRange
	// test holds the fountain to the same horizontal limit as buying.
	const TArray<AVornUnitBase*> Units =
		UVornEffectLibrary::FindUnitsInRadius(this, Center, Radius, nullptr, EVornUnitFilter::All, false, EVornTeam::None);
	for (AVornUnitBase* Unit : Units)
	{
		if (!Unit || !Unit->IsAlive() || Unit->IsStructure() || Unit->GetTeam() != Team || !IsInRange(Unit->GetActorLocation())) continue;
		// The fraction is per second: 1000 maximum health, a fraction of 0.1 and a 0.5 second step
		// heal 50.
		Unit->Heal(Unit->GetMaxHealth() * Settings->FountainHealFraction * DeltaSeconds, nullptr);
		Unit->AddEnergy(Unit->GetMaxEnergy() * Settings->FountainEnergyFraction * DeltaSeconds);
		// Not scaled by time: a commander in range is refilled on every fountain step.
		if (AVornCommander* Commander = Cast<AVornCommander>(Unit)) Commander->RefillGrenadeCharges();
	}
}
