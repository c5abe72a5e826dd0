// The courier's delivery: speed from the flying courier upgrade, the trip from stash through shop and
// commander to home, manual control, and the cargo's way back to the stash when it is shot down.
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Economy/VornShop.h"
#include "Korvandrel/Economy/VornShopCatalog.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

// Runs the courier as a small state machine on the server: Tick calls DeliveryStep at a fixed
// pace, and each step looks at the current state, the stash and the commander, then either renews
// a flight or moves to the next state. Items pass from the stash to Cargo to the inventory, and
// what does not fit goes back to the stash. SetCargo keeps the item list and its replicated ids in
// line, and clients rebuild their list from those ids. An order from the player suspends the cycle
// until it has been carried out.
VORN_IMPLEMENT_CLASS(AVornCourierDrone)

VORN_BEGIN_PROPERTIES(AVornCourierDrone)
	VORN_PROPERTY(ArriveDistance);
	VORN_PROPERTY(State);
	VORN_PROPERTY(CargoItemIds);
VORN_END_PROPERTIES()

namespace
{
	constexpr float DeliveryStepSeconds = 0.25f;

	// A slot that a delivered item could take.
	bool HasFreeSlot(const UVornInventoryComponent* Inventory)
	{
		for (const FVornItemSlot& Slot : Inventory->GetSlots())
			if (!Slot.Item) return true;
		return false;
	}
}

AVornCourierDrone::AVornCourierDrone()
{
	DisplayName = "Drone pessoal";
	PlaceholderMesh->SetRelativeScale3D(FVector(0.5, 0.5, 0.5));
	// Large enough to outlast any match: a billion seconds is over thirty years.
	BatterySeconds = 1000000000.f;
	FlightAltitude = 380.f;
	Stats.MaxHealth = 150.f;
	Stats.Armor = 0.f;
	Stats.MoveSpeed = 380.f;
	Stats.GoldBounty = 150;
	Stats.XPBounty = 0.f;
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_DroneCourier"));
}

void AVornCourierDrone::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// ArriveDistance is registered as a property above but not listed here, so it does not
	// replicate; only the server's steps use it.
	DOREPLIFETIME(AVornCourierDrone, State);
	DOREPLIFETIME(AVornCourierDrone, CargoItemIds);
}

void AVornCourierDrone::BeginPlay()
{
	Super::BeginPlay();
	ApplyCourierSpeed();
}

void AVornCourierDrone::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// A jammed courier skips its delivery steps but keeps its state and cargo, so the trip goes on
	// from there once the jamming ends.
	if (!HasAuthority() || bIsDead || bJammed) return;
	ThinkTimer += DeltaSeconds;
	if (ThinkTimer < DeliveryStepSeconds) return;
	// Set to zero rather than reduced by the step, so one long frame leads to one delivery step
	// and not a burst of them.
	ThinkTimer = 0.f;
	// Repeated on every step so that an upgrade bought during the match takes hold within about a
	// quarter of a second.
	ApplyCourierSpeed();
	DeliveryStep();
}

// ---------------------------------------------------------------------------------------------------
// Cargo
// ---------------------------------------------------------------------------------------------------

TArray<UVornItemDefinition*> AVornCourierDrone::GetCargo() const
{
	TArray<UVornItemDefinition*> Items;
	for (const TObjectPtr<UVornItemDefinition>& Item : Cargo)
		if (UVornItemDefinition* Definition = Item.Get()) Items.push_back(Definition);
	return Items;
}

void AVornCourierDrone::SetCargo(const TArray<UVornItemDefinition*>& Items)
{
	// Both lists are emptied and refilled together, skipping null items, so entry n of one matches
	// entry n of the other. Changing Cargo directly on the server would leave clients with old
	// ids.
	Cargo.clear();
	CargoItemIds.clear();
	for (UVornItemDefinition* Item : Items)
	{
		if (!Item) continue;
		Cargo.push_back(Item);
		CargoItemIds.push_back(Item->ItemId);
	}
}

void AVornCourierDrone::OnRep_CargoItemIds()
{
	Cargo.clear();
	const FSoftObjectPath CatalogPath = UVornGameSettings::Get()->ShopCatalog;
	const UVornShopCatalog* Catalog = Cast<UVornShopCatalog>(FSoftObjectLoader::Load(CatalogPath, UVornShopCatalog::StaticClass()));
	// Without a catalog the client's cargo stays empty; an id the catalog does not know is
	// skipped.
	if (!Catalog) return;
	for (const FName& Id : CargoItemIds)
		if (UVornItemDefinition* Item = Catalog->FindItem(Id)) Cargo.push_back(Item);
}

// ---------------------------------------------------------------------------------------------------
// Server operations
// ---------------------------------------------------------------------------------------------------

void AVornCourierDrone::SetManualControl()
{
	if (!HasAuthority()) return;
	// Only the state changes: cargo stays aboard and is delivered once the courier is idle again.
	State = EVornCourierState::Manual;
}

void AVornCourierDrone::ReturnCargoToStash()
{
	if (!HasAuthority() || Cargo.empty()) return;
	// Copied first, because SetCargo empties the list these items come from.
	const TArray<UVornItemDefinition*> Items = GetCargo();
	if (UVornInventoryComponent* Inventory = GetCommanderInventory()) Inventory->AddToStash(Items);
	SetCargo({});
	State = EVornCourierState::Idle;
}

void AVornCourierDrone::ApplyCourierSpeed()
{
	if (!HasAuthority() || !AbilitySystem) return;
	const AVornPlayerState* Player = GetOwningPlayerState();
	const bool bFlying = Player && Player->GetPurchasedUpgradeTags().HasTag(TAG_Item_FlyingCourier);
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// Writes the base value, replacing the constructor's MoveSpeed as soon as play begins.
	AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetMoveSpeedAttribute(), bFlying ? Settings->FlyingCourierSpeed : Settings->CourierSpeed);
}

FVector AVornCourierDrone::GetShopLocation() const
{
	const AVornShop* Shop = AVornShop::FindMainShop(this, Team);
	// Without a main shop the pick-up takes place at home, so the cycle still works.
	return Shop ? Shop->GetActorLocation() : HomeLocation;
}

AVornUnitBase* AVornCourierDrone::GetCommander() const
{
	const AVornPlayerState* Player = GetOwningPlayerState();
	return Player ? Player->GetCommander() : nullptr;
}

UVornInventoryComponent* AVornCourierDrone::GetCommanderInventory() const
{
	const AVornUnitBase* Commander = GetCommander();
	return Commander ? Commander->GetInventory() : nullptr;
}

bool AVornCourierDrone::HasArrived(const FVector& Point) const
{
	// Squares are compared to spare a root: 260 becomes 67,600. Height is left out because the
	// courier flies well above its goals.
	return FVector::DistSquared2D(GetActorLocation(), Point) <= static_cast<double>(ArriveDistance) * ArriveDistance;
}

bool AVornCourierDrone::IsStillMoving() const
{
	const UVornOrderComponent* Orders = GetOrderComponent();
	// Without an order component this answers true, so the steps that ask it do not renew the
	// flight.
	return !Orders || Orders->IsMoving();
}

void AVornCourierDrone::StartTrip()
{
	if (!HasAuthority() || bIsDead) return;
	if (Cargo.empty())
	{
		State = EVornCourierState::ToShop;
		FlyTo(GetShopLocation());
		return;
	}
	// No flight is ordered here; the next delivery step sends the courier towards wherever the
	// commander is by then.
	State = EVornCourierState::ToCommander;
}

void AVornCourierDrone::DeliveryStep()
{
	AVornUnitBase* Commander = GetCommander();
	UVornInventoryComponent* Inventory = Commander ? Commander->GetInventory() : nullptr;
	// Stash items that the commander has room for: with a full inventory the courier waits at home
	// instead of shuttling between shop and commander.
	const bool bStashToDeliver = Inventory && !Inventory->GetStash().empty() && HasFreeSlot(Inventory);
	const bool bCommanderAlive = Commander && !Commander->bIsDead;
	switch (State)
	{
	case EVornCourierState::Idle:
		// Cargo kept from a trip whose commander died goes out as soon as the commander lives again.
		if (bStashToDeliver || (!Cargo.empty() && bCommanderAlive)) StartTrip();
		break;

	case EVornCourierState::ToShop:
	{
		const FVector Shop = GetShopLocation();
		if (!HasArrived(Shop))
		{
			// The shop stays put, so the order is renewed only when the courier has stopped short,
			// for example after its orders were cleared.
			if (!IsStillMoving()) FlyTo(Shop);
			break;
		}
		if (Inventory)
		{
			TArray<UVornItemDefinition*> Items = GetCargo();
			// Stash items are added to whatever is already aboard, since SetCargo replaces the
			// whole list and would drop the rest.
			for (UVornItemDefinition* Item : Inventory->TakeStash()) Items.push_back(Item);
			SetCargo(Items);
		}
		if (!Cargo.empty())
		{
			State = EVornCourierState::ToCommander;
			break;
		}
		// Nothing was picked up, because the stash was emptied meanwhile or there is no commander
		// inventory, so the courier turns back.
		State = EVornCourierState::Returning;
		FlyTo(HomeLocation);
		break;
	}

	case EVornCourierState::ToCommander:
	{
		if (!bCommanderAlive)
		{
			// The cargo stays aboard on the way home; the idle state sends it out again later.
			State = EVornCourierState::Returning;
			FlyTo(HomeLocation);
			break;
		}
		if (!HasArrived(Commander->GetActorLocation()))
		{
			// Renewed on every step, unlike the other flights, because the commander moves and the
			// old goal would be out of date.
			FlyTo(Commander->GetActorLocation());
			break;
		}
		TArray<UVornItemDefinition*> Left = GetCargo();
		const int32 Carried = static_cast<int32>(Left.size());
		// ReceiveItems leaves in Left what found no room, and the count of delivered items relies
		// on that: 3 carried and 1 left means 2 delivered.
		if (Inventory) Inventory->ReceiveItems(Left);
		const int32 Delivered = Carried - static_cast<int32>(Left.size());
		SetCargo(Left);
		VORN_LOG(LogVorn, Log, "Drone pessoal entregou %d item(ns) a %s (%d sem espaco)", Delivered, Commander->GetName().c_str(),
			static_cast<int32>(Left.size()));
		if (!Left.empty() && Inventory)
		{
			// Leftovers return to the stash and leave the cargo in the same step, so no item is in
			// both places. They go out again once a slot is free.
			Inventory->AddToStash(Left);
			SetCargo({});
		}
		State = EVornCourierState::Returning;
		FlyTo(HomeLocation);
		break;
	}

	case EVornCourierState::Returning:
		// New stash items turn an empty courier round in mid-flight. One with cargo aboard flies
		// home first, as StartTrip would send it straight back to a commander who may still be
		// dead.
		if (bStashToDeliver && Cargo.empty())
		{
			StartTrip();
			break;
		}
		if (HasArrived(HomeLocation))
		{
			State = EVornCourierState::Idle;
			break;
		}
		if (!IsStillMoving()) FlyTo(HomeLocation);
		break;

	case EVornCourierState::Manual:
	{
		const UVornOrderComponent* Orders = GetOrderComponent();
		// The player's orders have run out, so the next step may start a delivery by itself.
		if (Orders && !Orders->HasOrders()) State = EVornCourierState::Idle;
		break;
	}
	}
}

bool VornUnitUtil::IsCommanderOrCourier(const AVornUnitBase* Unit)
{
	if (!Unit) return false;
	// The type check also accepts classes derived from the courier.
	return Unit->IsCommander() || Unit->IsA<AVornCourierDrone>();
}
