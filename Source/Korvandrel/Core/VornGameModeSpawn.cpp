// AVornGameMode: the units of every player on the server. The commander with its squad and courier when a
// player starts, the third soldier, the commander change of the preparation with its refund, the respawns
// of commanders, soldiers, couriers and the drone hangar with the search for a free spot, and trench
// segments.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornDroneBase.h"
#include "Korvandrel/Units/VornSquadSoldier.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
	// A uniform draw of the process-wide 15-bit generator over [Min, Max].
	float RandomIn(float Min, float Max)
	{
		return Min + static_cast<float>(FVornRand::Rand15()) * (Max - Min) / 32767.f;
	}

	double Distance2D(const FVector& A, const FVector& B)
	{
		return std::hypot(A.X - B.X, A.Y - B.Y);
	}

	// 495 to the left of the direction that faces the map centre, 380 above the base point.
	FVector CourierPoint(const FVector& Base)
	{
		return Base + AVornGameMode::GetBaseFacing(Base).RotateVector(FVector(0, -495, 0)) + FVector(0, 0, 380);
	}

	// What changing commander gives back for the items: slots by their total cost (a consumable by its
	// share of charges left), the stash in full. Upgrades applied on purchase stay with the player and
	// are not refunded, so nobody keeps an upgrade and its price.
	int32 RefundItemGold(const UVornInventoryComponent* Inventory)
	{
		if (!Inventory) return 0;
		int32 Gold = 0;
		for (int32 Slot = 0; Slot < UVornInventoryComponent::SlotCount; ++Slot)
		{
			const UVornItemDefinition* Item = Inventory->GetItem(Slot);
			if (!Item || Item->bAppliesOnPurchase) continue;
			float Value = static_cast<float>(Item->GetTotalCost());
			// Two of three charges left on an item costing 90 refund 60. A consumable without a
			// charge limit keeps its full value, and the test of MaxCharges also guards the
			// division.
			if (Item->bConsumable && Item->MaxCharges > 0)
				Value *= static_cast<float>(std::max(Inventory->GetCharges(Slot), 0)) / static_cast<float>(Item->MaxCharges);
			Gold += static_cast<int32>(std::floor(Value + 0.5f));
		}
		for (const UVornItemDefinition* Item : Inventory->GetStash())
			if (Item && !Item->bAppliesOnPurchase) Gold += Item->GetTotalCost();
		return Gold;
	}

	// Ranks of the four ability slots that can be learned, and one point per chosen talent.
	int32 RefundAbilityPoints(const AVornCommander& Commander)
	{
		// Ranks 3, 2, 1 and 0 with two chosen talents give back 8 points; passive and innate
		// abilities add nothing.
		int32 Points = 0;
		for (int32 Slot = 0; Slot < 4; ++Slot)
		{
			const UVornGameplayAbility* Ability = Commander.GetAbilityInSlot(Slot);
			if (Ability && !Ability->bPassive && !Ability->bInnate) Points += Commander.GetAbilityLevel(Slot);
		}
		for (int32 Row = 0; Row < Commander.GetTalentTierCount(); ++Row)
			if (Row < static_cast<int32>(Commander.ChosenTalents.size()) && Commander.ChosenTalents[Row] != -1) ++Points;
		return Points;
	}
}
// Creates the actor in two steps, so that team, owner and level are already set when
// FinishSpawning starts the unit. Returns null without a world or class; a blocked position moves
// the unit where possible rather than cancelling the spawn.
AVornUnitBase* AVornGameMode::SpawnUnit(const UObject* WorldContext, TSubclassOf<AVornUnitBase> UnitClass, const FTransform& Transform,
	EVornTeam Team, AVornPlayerState* OwningPlayerState, int32 Level)
{
	UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World || !UnitClass) return nullptr;
	// Bots' units have no actor owner: their controller is no player controller.
	AActor* Owner = OwningPlayerState ? Cast<APlayerController>(OwningPlayerState->GetOwningController()) : nullptr;
	AVornUnitBase* Unit = World->SpawnActorDeferred<AVornUnitBase>(UnitClass, Transform, Owner, nullptr,
		ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn);
	if (!Unit) return nullptr;
	Unit->SetTeam(Team);
	Unit->SetOwningPlayerState(OwningPlayerState);
	Unit->SetLevel(Level);
	Unit->MarkLifeStart();
	Unit->FinishSpawning(Transform);
	return Unit;
}
// Builds a player's commander, squad and courier, and does nothing for a player who has a
// commander. ChangeCommander must therefore clear the old one first.
void AVornGameMode::SpawnCommander(AVornPlayerState* PlayerState)
{
	if (!PlayerState || PlayerState->GetCommander()) return;
	TSubclassOf<AVornUnitBase> Class = PlayerState->CommanderClass ? PlayerState->CommanderClass : DefaultCommanderClass;
	// Checked before spawning: a unit of another class would fail the cast below and be left in
	// the world with no commander set.
	if (!Class || !Class->IsChildOf(AVornCommander::StaticClass()))
	{
		VORN_LOG(LogVorn, Error, "Sem classe de Comandante para %s", PlayerState->GetPlayerName().c_str());
		return;
	}
	const FVector Base = GetTeamBaseLocation(PlayerState->GetTeam());
	const float V = RandomIn(-200.f, 200.f);
	const float U = RandomIn(-200.f, 200.f);
	const FTransform Transform(GetBaseFacing(Base), FVector(Base.X + U, Base.Y + V, Base.Z + 100));
	AVornCommander* Commander = Cast<AVornCommander>(
		SpawnUnit(this, Class, Transform, PlayerState->GetTeam(), PlayerState, PlayerState->GetPlayerLevel()));
	if (!Commander) return;
	PlayerState->SetCommander(Commander);
	if (bSpawnSquad) SpawnSquad(PlayerState, Commander, UVornGameSettings::Get()->InitialSquadSize);
	SpawnCourier(PlayerState);
	if (AVornPlayerController* Controller = Cast<AVornPlayerController>(PlayerState->GetOwningController()))
		Controller->ClientCommanderSpawned(Commander);
	VORN_LOG(LogVorn, Log, "Comandante %s criado para %s (giro %.0f, de frente para o centro do mapa)", Commander->GetName().c_str(),
		PlayerState->GetPlayerName().c_str(), Commander->GetActorRotation().Yaw);
}

// Adds Count soldiers to the existing squad and links them to the commander, the player and the
// squad component. A soldier whose spawn fails is skipped, and the remaining ones are still tried.
void AVornGameMode::SpawnSquad(AVornPlayerState* PlayerState, AVornUnitBase* CommanderUnit, int32 Count)
{
	AVornCommander* Commander = Cast<AVornCommander>(CommanderUnit);
	if (!PlayerState || !Commander || !Commander->SoldierClass || Count < 1) return;
	const double Yaw = Commander->GetActorRotation().Yaw;
	// The term (I - (Count - 1) * 0.5) centres the arc: two soldiers stand 0.35 rad to either side
	// of the line straight behind, three at -0.7, 0 and 0.7.
	for (int32 I = 0; I < Count; ++I)
	{
		// On an arc behind the commander, 0.7 rad apart.
		const double Angle = (I - (Count - 1) * 0.5) * 0.7 + Yaw * std::numbers::pi / 180.0 + std::numbers::pi;
		const FVector Location = Commander->GetActorLocation() + FVector(std::cos(Angle) * 220.0, std::sin(Angle) * 220.0, 0);
		AVornUnitBase* Soldier = SpawnUnit(this, TSubclassOf<AVornUnitBase>(Commander->SoldierClass.Get()),
			FTransform(FRotator(0, Yaw, 0), Location), PlayerState->GetTeam(), PlayerState, PlayerState->GetPlayerLevel());
		if (!Soldier) continue;
		if (AVornSquadSoldier* SquadSoldier = Cast<AVornSquadSoldier>(Soldier)) SquadSoldier->SetCommander(Commander);
		// ChangeCommander finds the soldiers to destroy through this list, so one missing from it
		// would outlive the commander change.
		PlayerState->AddSquadMember(Soldier);
		if (UVornSquadComponent* Squad = Commander->GetSquadComponent()) Squad->AddSoldier(Soldier);
	}
}

// Spawns just the difference, so repeated calls do not overshoot. With an initial size of 2, a
// player at the required level who has 2 soldiers gets one more, and one with 3 gets none.
void AVornGameMode::TopUpSquad(AVornPlayerState* PlayerState)
{
	if (!PlayerState || !PlayerState->GetCommander() || !bSpawnSquad) return;
	const UVornGameSettings* GameSettings = UVornGameSettings::Get();
	const int32 Target = GameSettings->InitialSquadSize + 1;
	const int32 Size = static_cast<int32>(PlayerState->GetSquad().size());
	if (PlayerState->GetPlayerLevel() >= GameSettings->ThirdSoldierLevel && Size < Target)
		SpawnSquad(PlayerState, PlayerState->GetCommander(), Target - Size);
}

void AVornGameMode::SpawnCourier(AVornPlayerState* PlayerState)
{
	if (!PlayerState || !CourierClass || PlayerState->GetCourier()) return;
	const FVector Base = GetTeamBaseLocation(PlayerState->GetTeam());
	const FVector Wanted = CourierPoint(Base);
	const FVector Location = FindFreeDroneSpot(nullptr, Wanted);
	AVornUnitBase* Courier = SpawnUnit(this, CourierClass, FTransform(GetBaseFacing(Base), Location), PlayerState->GetTeam(), PlayerState, 1);
	if (!Courier) return;
	PlayerState->SetCourier(Courier);
	VORN_LOG(LogVorn, Verbose, "Drone pessoal %s nasce em %.0f %.0f (%.0f do ponto da base)", Courier->GetName().c_str(), Location.X,
		Location.Y, Distance2D(Location, Wanted));
}

// Looks for a point clear of living drones: first the wanted one, then 6 points at 120 and 12 at
// 240 around it. If they are all taken it returns the wanted point, so callers get a position even
// in a crowd.
FVector AVornGameMode::FindFreeDroneSpot(const AActor* Ignore, const FVector& Wanted) const
{
	TArray<FVector> Taken;
	for (TActorIterator<ADroneBase> It(GetWorld()); It; ++It)
	{
		if (*It == Ignore || !It->IsAlive()) continue;
		const FVector Location = It->GetActorLocation();
		// The farthest candidate lies 240 out and needs 100 clear, so drones beyond 340 cannot
		// matter and 400 covers them with a margin. A drone 200 or more above or below does not
		// block.
		if (Distance2D(Location, Wanted) <= 400.0 && std::abs(Location.Z - Wanted.Z) < 200.0) Taken.push_back(Location);
	}
	auto IsFree = [&Taken](const FVector& Point) {
		return std::none_of(Taken.begin(), Taken.end(), [&Point](const FVector& Other) { return Distance2D(Other, Point) <= 100.0; });
	};
	if (IsFree(Wanted)) return Wanted;
	// Neighbouring points on either ring are about 120 apart, more than the 100 needed, so a drone
	// on one point leaves the next one free.
	for (const auto& [Points, Radius] : {std::pair{6, 120.0}, std::pair{12, 240.0}})
	{
		for (int32 K = 0; K < Points; ++K)
		{
			const double Angle = K * 2.0 * std::numbers::pi / Points;
			const FVector Point(Wanted.X + std::cos(Angle) * Radius, Wanted.Y + std::sin(Angle) * Radius, Wanted.Z);
			if (IsFree(Point)) return Point;
		}
	}
	return Wanted;
}

// Swaps the commander and rebuilds the squad, refunding items and points to the player, who
// outlives both. Returns false when no class is found for the name or once the match time has
// reached 0, and true without a refund when the player already has that commander.
bool AVornGameMode::ChangeCommander(AVornPlayerState* PlayerState, FName CommanderName)
{
	const TSubclassOf<AVornUnitBase> NewClass = FindCommanderClass(CommanderName);
	if (!PlayerState || !NewClass) return false;
	// Only before the preparation ends.
	const AVornGameState* State = GetGameState<AVornGameState>();
	// The clock is below 0 during the preparation. A change is also accepted while the clock is
	// not running or no game state exists.
	if (State && State->IsMatchClockRunning() && State->GetMatchTime() >= 0.f) return false;
	if (NewClass == PlayerState->CommanderClass && PlayerState->GetCommander()) return true;

	for (AVornUnitBase* Soldier : PlayerState->GetSquad())
	{
		PlayerState->RemoveSquadMember(Soldier);
		Soldier->Destroy();
	}
	if (AVornUnitBase* Old = PlayerState->GetCommander())
	{
		const int32 Gold = RefundItemGold(Old->GetInventory());
		const AVornCommander* OldCommander = Cast<AVornCommander>(Old);
		const int32 Points = OldCommander ? RefundAbilityPoints(*OldCommander) : 0;
		PlayerState->AddGold(Gold, true);
		PlayerState->AddAbilityPoints(Points);
		if (Gold > 0 || Points > 0)
			VORN_LOG(LogVorn, Log, "%s trocou de Comandante: %d de ouro dos itens e %d ponto(s) devolvidos", PlayerState->GetPlayerName().c_str(),
				Gold, Points);
		// The courier stays: it belongs to the player.
		Old->Destroy();
	}
	// Both values feed SpawnCommander: a link still set would make it return at once, and an old
	// class would spawn the former commander again.
	PlayerState->SetCommander(nullptr);
	PlayerState->CommanderClass = NewClass;
	SpawnCommander(PlayerState);
	VORN_LOG(LogVorn, Log, "%s trocou para o Comandante %s", PlayerState->GetPlayerName().c_str(), CommanderName.ToString().c_str());
	return true;
}

// ---------------------------------------------------------------------------------------------------
// Respawns
// ---------------------------------------------------------------------------------------------------

void AVornGameMode::ArmRespawnTimer(AVornPlayerState* PlayerState, float Seconds)
{
	if (!PlayerState) return;
	const TWeakObjectPtr<AVornPlayerState> Weak(PlayerState);
	// The handle is kept in the player state, so a new call rearms the same timer. The floor of
	// 0.01 s keeps the delay positive if the respawn is already due.
	GetWorldTimerManager().SetTimer(PlayerState->RespawnTimerHandle, this, [this, Weak]() { RespawnCommander(Weak); },
		std::max(Seconds, 0.01f), false);
}

// Runs when the timer fires, and rearms instead of reviving while the due time is still ahead. A
// missing player or a commander already alive ends it.
void AVornGameMode::RespawnCommander(TWeakObjectPtr<AVornPlayerState> WeakPlayer)
{
	AVornPlayerState* PlayerState = WeakPlayer.Get();
	AVornUnitBase* Commander = PlayerState ? PlayerState->GetCommander() : nullptr;
	if (!Commander || Commander->IsAlive()) return;
	if (GetGameState<AVornGameState>())
	{
		// The respawn follows RespawnServerTime even when it moved after the timer was armed.
		const float Remaining = PlayerState->RespawnServerTime - static_cast<float>(AVornGameState::GetServerTime(this));
		// If the due time moved 5 s later, Remaining is about 5 and the timer is armed for that. A
		// rest of up to 0.1 s is ignored. A due time moved earlier is not noticed here until the
		// timer fires.
		if (Remaining > 0.1f)
		{
			ArmRespawnTimer(PlayerState, Remaining);
			return;
		}
	}
	PlayerState->RespawnServerTime = 0.f;
	const FVector Base = GetTeamBaseLocation(PlayerState->GetTeam());
	Commander->Revive(FindRespawnSpot(Commander, Base, 160.f), 1.f);
	Commander->SetActorRotation(GetBaseFacing(Base));
}

// Tries up to 17 points: the centre, then two rings of 8. The first one that is near walkable
// ground, unobstructed and connected to the centre wins; failing that, a free but unconnected one,
// and last an untested point beside the centre. The result is raised above the ground to where the
// capsule's centre belongs.
FVector AVornGameMode::FindRespawnSpot(const AVornUnitBase* Unit, const FVector& Centre, float Spacing) const
{
	UWorld* World = GetWorld();
	float Radius = 40.f, HalfHeight = 90.f;
	if (Unit) Unit->GetSimpleCollisionCylinder(Radius, HalfHeight);
	// The random start angle turns the rings, so units that share a centre do not all search the
	// same points in the same order.
	const double StartAngle = static_cast<double>(FVornRand::Rand15()) * 360.0 / 32767.0;
	FCollisionQueryParams Params(FName("VornRespawnSpot"), false, Unit);

	// A navigation system without a mesh answers no projection: it is treated as none.
	const UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(World);
	if (Navigation && !Navigation->GetMainNavData()) Navigation = nullptr;
	FNavLocation NavCentre;
	const bool bCentreOnNav = Navigation && Navigation->ProjectPointToNavigation(Centre, NavCentre, FVector(200, 200, 300));

	bool bHasFallback = false;
	FVector Fallback;
	for (int32 Ring = 0; Ring < 3; ++Ring)
	{
		// With a spacing of 160 the rings lie at 160 and 320; ring 0 has radius 0, so one point is
		// enough.
		const int32 Points = Ring == 0 ? 1 : 8;
		for (int32 I = 0; I < Points; ++I)
		{
			const double Angle = (StartAngle + I * 45.0) * std::numbers::pi / 180.0;
			FVector Point(Centre.X + std::cos(Angle) * Ring * Spacing, Centre.Y + std::sin(Angle) * Ring * Spacing, 0);
			Point.Z = World ? AVornGroundIndicators::TraceGroundZ(World, Point, static_cast<float>(Centre.Z)) : Centre.Z;
			if (Navigation)
			{
				FNavLocation Projected;
				// A mesh point more than 60 above or below the traced ground is taken to belong to
				// another level, and the candidate is dropped.
				if (!Navigation->ProjectPointToNavigation(Point, Projected, FVector(150, 150, 120))
					|| std::abs(Projected.Location.Z - Point.Z) > 60.0)
					continue;
				Point = Projected.Location;
			}
			// Lifted by half the capsule plus 5, so that its lower end does not touch the floor
			// and count as blocked; the test radius gets 20 extra for clearance.
			const FVector Test(Point.X, Point.Y, Point.Z + HalfHeight + 5.0);
			if (World && World->OverlapBlockingTestByChannel(Test, FQuat::Identity, ECC_Pawn,
					FCollisionShape::MakeCapsule(Radius + 20.f, HalfHeight), Params))
				continue;
			if (bCentreOnNav && FVector::Dist(Point, NavCentre.Location) > 1.0)
			{
				const FNavPathSharedPtr Path = UNavigationSystemV1::FindPathToLocationSynchronously(World, Point, NavCentre.Location);
				if (!Path || !Path->IsValid() || Path->IsPartial())
				{
					if (!bHasFallback) Fallback = Test;
					bHasFallback = true;
					continue;
				}
			}
			return Test;
		}
	}
	if (bHasFallback) return Fallback;
	// Nothing was free. A radius of 40 with a spacing of 160 gives 160, a radius of 60 gives 180.
	// This point is not tested for obstacles or ground.
	const double Away = std::max(3.0 * Radius, static_cast<double>(Spacing));
	const double Angle = StartAngle * std::numbers::pi / 180.0;
	return FVector(Centre.X + std::cos(Angle) * Away, Centre.Y + std::sin(Angle) * Away, Centre.Z + 100.0);
}

// Gives the soldier its own timer, stored under a weak pointer, so several can wait at once.
// Entries of destroyed soldiers are dropped at the next death, which keeps the map from growing.
void AVornGameMode::ScheduleSoldierRespawn(AVornUnitBase* Soldier)
{
	if (!Soldier) return;
	std::erase_if(SoldierRespawnTimers, [](const auto& Entry) { return !Entry.first.IsValid(); });
	const float Seconds = UVornGameSettings::Get()->SoldierRespawnSeconds;
	const TWeakObjectPtr<AVornUnitBase> Weak(Soldier);
	GetWorldTimerManager().SetTimer(SoldierRespawnTimers[Weak], this, [this, Weak]() { RespawnSoldier(Weak); }, Seconds, false);
	if (AVornSquadSoldier* SquadSoldier = Cast<AVornSquadSoldier>(Soldier))
		SquadSoldier->SetRespawnServerTime(static_cast<float>(AVornGameState::GetServerTime(this)) + Seconds);
}

// Brings the soldier back beside its commander if that one is alive, otherwise at the base and
// facing the map centre.
void AVornGameMode::RespawnSoldier(TWeakObjectPtr<AVornUnitBase> WeakSoldier)
{
	AVornUnitBase* Soldier = WeakSoldier.Get();
	if (!Soldier || Soldier->IsAlive()) return;
	const FVector Base = GetTeamBaseLocation(Soldier->GetTeam());
	FVector Centre = Base;
	FRotator Rotation = GetBaseFacing(Base);
	const AVornPlayerState* Owner = Soldier->GetOwningPlayerState();
	AVornCommander* Commander = Owner ? Cast<AVornCommander>(Owner->GetCommander()) : nullptr;
	if (Commander && Commander->IsAlive())
	{
		Centre = Commander->GetActorLocation();
		Rotation = FRotator(0, Commander->GetActorRotation().Yaw, 0);
	}
	Soldier->Revive(FindRespawnSpot(Soldier, Centre, 150.f), 1.f);
	Soldier->SetActorRotation(Rotation);
	if (AVornSquadSoldier* SquadSoldier = Cast<AVornSquadSoldier>(Soldier)) SquadSoldier->SetRespawnServerTime(0.f);
	if (UVornSquadComponent* Squad = Commander ? Commander->GetSquadComponent() : nullptr) Squad->OnSoldierRespawned(Soldier);
}

void AVornGameMode::RespawnCourier(TWeakObjectPtr<AVornUnitBase> WeakCourier)
{
	AVornUnitBase* Courier = WeakCourier.Get();
	if (!Courier || Courier->IsAlive()) return;
	if (AVornPlayerState* Owner = Courier->GetOwningPlayerState()) Owner->CourierRespawnServerTime = 0.f;
	const FVector Base = GetTeamBaseLocation(Courier->GetTeam());
	const ADroneBase* Drone = Cast<ADroneBase>(Courier);
	// A zero HomeLocation stands for no home, and the courier then heads for the same base point
	// used at its first spawn.
	const FVector Wanted = Drone && !Drone->HomeLocation.IsZero() ? Drone->HomeLocation : CourierPoint(Base);
	const FVector Spot = FindFreeDroneSpot(Courier, Wanted);
	Courier->Revive(Spot, 1.f);
	Courier->SetActorRotation(GetBaseFacing(Base));
	VORN_LOG(LogVorn, Verbose, "Drone pessoal %s renasce em %.0f %.0f (%.0f da casa)", Courier->GetName().c_str(), Spot.X, Spot.Y,
		Distance2D(Wanted, Spot));
}

// The hangar revives where it stands, with no search for a free spot; a timer that outlived the
// actor, or finds it alive, does nothing.
void AVornGameMode::ReviveHangar(TWeakObjectPtr<AVornUnitBase> WeakHangar)
{
	AVornUnitBase* Hangar = WeakHangar.Get();
	if (!Hangar || Hangar->IsAlive()) return;
	Hangar->Revive(Hangar->GetRootComponent() ? Hangar->GetActorLocation() : FVector::ZeroVector, 1.f);
	VORN_LOG(LogVorn, Log, "Hangar de Drones renasceu");
}

// Resolves the world from the context object and returns null without one; placing the segment is
// left to the segment class.
AVornTrenchSegment* AVornGameMode::SpawnTrenchSegment(const UObject* WorldContext, EVornTeam Team, const FVector& Location,
	const FRotator& Rotation, float DigSpeed, float HealthBonus, EVornTrenchSpawn Kind)
{
	UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return nullptr;
	// The segment keeps the side's cap itself: dug segments make room, trench-line sections never evict.
	return AVornTrenchSegment::SpawnSegment(World, Team, Location, Rotation, DigSpeed, HealthBonus, Kind);
}
