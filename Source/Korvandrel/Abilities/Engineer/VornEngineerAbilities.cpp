/*
 * Puts wire strips, mines, turrets and trench lines into the world for a caster. The four
 * activations test the caster and the reach, then commit, and only then remove old objects or
 * spawn new ones, so a refused cast changes nothing on the ground. Wire and trench share
 * VornStripDirection, which lays them across the line of aim. Mines and turrets have a cap, and
 * earlier ones make room before a new one is spawned. The turret may also shift to a nearby spot
 * that IsValidTurretSpot accepts. The fifth ability is a passive that supplies a radius and its
 * text.
 */
#include "Korvandrel/Abilities/Engineer/VornEngineerAbilities.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornBarbedWire.h"
#include "Korvandrel/Abilities/VornLandMine.h"
#include "Korvandrel/Abilities/VornTextUtil.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornTrenchRules.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Units/VornStructureQueries.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UGA_BarbedWire)
VORN_IMPLEMENT_CLASS(UGA_LandMine)
VORN_IMPLEMENT_CLASS(UGA_AutoTurret)
VORN_IMPLEMENT_CLASS(UGA_TrenchLine)
VORN_IMPLEMENT_CLASS(UGA_Fortification)

// The commander reads the passive's reach by name.
VORN_BEGIN_PROPERTIES(UGA_Fortification)
	VORN_PROPERTY(Radius);
VORN_END_PROPERTIES()

using VornTextUtil::FormatLevelValues;
using VornTextUtil::FormatNumber;

namespace
{
	constexpr float TurretSearchRadius = 360.f;
	// Distance between the centres of neighbouring trench segments. The segment count, their
	// positions and the telegraph length are all derived from it, so they change together.
	constexpr double TrenchSegmentSpacing = 200.0;
	// Mines are counted in the order they were laid, across every Engineer.
	uint64 NextMineOrder = 0;

	// Footprint radius of an actor on the ground, using the smaller horizontal scale: an unscaled
	// radius of 40 at scale (2, 1.5) gives 60. A missing actor or capsule counts as a point with
	// radius 0.
	float ScaledRadius(const AActor* Actor, const UCapsuleComponent* Capsule)
	{
		if (!Actor || !Capsule) return 0.f;
		const FVector Scale = Actor->GetActorScale3D();
		return Capsule->GetUnscaledCapsuleRadius() * static_cast<float>(std::min(Scale.X, Scale.Y));
	}

	// Structures and Ancients both count as buildings. Dead ones do not, so a wreck no longer
	// keeps a turret away.
	bool IsLivingBuilding(const AActor* Actor)
	{
		const AVornUnitBase* Unit = Cast<AVornUnitBase>(Actor);
		return Unit && Unit->IsAlive() && (Unit->GetUnitKind() == EVornUnitKind::Structure || Unit->GetUnitKind() == EVornUnitKind::Ancient);
	}
}

// Returns a unit vector on the ground at right angles to the aim, so a strip laid along it bars
// the way: a caster aiming along +X gets (0, 1, 0). Caster must not be null; the callers test it
// first.
FVector VornStripDirection(const AVornUnitBase* Caster, const FVector& Point)
{
	const FVector Delta = Point - Caster->GetActorLocation();
	FVector Aim = FVector(Delta.X, Delta.Y, 0.0).GetSafeNormal2D(1e-8);
	// A point on the caster's own position gives no direction, so the caster's facing stands in
	// for the aim.
	if (std::abs(Aim.X) <= 0.0001 && std::abs(Aim.Y) <= 0.0001)
	{
		const FVector Forward = Caster->GetActorForwardVector();
		Aim = FVector(Forward.X, Forward.Y, 0.0).GetSafeNormal();
	}
	return FVector(-Aim.Y, Aim.X, 0.0).GetSafeNormal();
}

// ---- Barbed wire ----------------------------------------------------------------------------------------------

UGA_BarbedWire::UGA_BarbedWire()
{
	DisplayName = "Arame Farpado";
	Targeting = EVornTargeting::Line;
	CastRange = {800.f, 800.f, 800.f, 800.f};
	EnergyCost = {70.f, 80.f, 90.f, 100.f};
	Cooldown = {16.f, 16.f, 16.f, 16.f};
	CastPoint = 0.3f;
	BotUse = EVornBotAbilityUse::Placement;
	WireClass = TSubclassOf<AVornBarbedWire>(AVornBarbedWire::StaticClass());
}

void UGA_BarbedWire::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	const FVector Target = GetCastLocation();
	if (!Caster || !WireClass || !VornPlacement::IsWithinReach(*this, Caster, Target)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);

	const FVector Along = VornStripDirection(Caster, Target);
	FActorSpawnParameters Parameters;
	Parameters.Owner = Caster;
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AVornBarbedWire* Wire = GetWorld()->SpawnActor<AVornBarbedWire>(WireClass.Get(), FTransform(Along.Rotation(), Target), Parameters);
	if (Wire)
	{
		Wire->DamagePerSecond = GetValueAtLevel(DamagePerSecond);
		Wire->Length = Length;
		// Along is zero only when the facing had no horizontal part either; the X axis then keeps
		// the strip's direction a unit vector.
		Wire->Direction = Along.IsNearlyZero() ? FVector(1.0, 0.0, 0.0) : Along;
		// The strip is centred on the target, so half its length is the radius that reaches both
		// ends: a length of 400 would need 200. The damage, length and direction are set before
		// the zone is started.
		Wire->InitZone(Caster, Length / 2.f, Duration);
	}
	VORN_LOG(LogVorn, Log, "Arame Farpado de %s: %s", Caster->GetName().c_str(), Wire ? Wire->GetName().c_str() : "falhou");
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FVornTelegraphShape UGA_BarbedWire::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const
{
	FVornTelegraphShape Shape;
	Shape.Shape = 3;
	Shape.Length = Length;
	// The same 160 stands as literal text in GetDescription, so the two must be changed together.
	Shape.Width = 160.f;
	return Shape;
}

FText UGA_BarbedWire::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	return Printf("Faixa de arame de %s x 160 a ate %s, por %s s: inimigos a pe que cruzam ficam 40%% mais lentos e levam %s de dano puro por "
				  "segundo. Drones passam por cima.",
		FormatNumber(Length).c_str(), FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(Duration).c_str(),
		FormatNumber(GetLevelValue(DamagePerSecond, Level)).c_str());
}

FText UGA_BarbedWire::GetLevelSummary() const { return Printf("Dano %s por segundo", FormatLevelValues(DamagePerSecond, -1).c_str()); }

FText UGA_BarbedWire::GetUsageTip() const { return "Atravesse no caminho de quem foge ou de quem quer entrar no bunker."; }

// ---- Land mine ----------------------------------------------------------------------------------------------

UGA_LandMine::UGA_LandMine()
{
	DisplayName = "Mina Terrestre";
	Targeting = EVornTargeting::Point;
	CastRange = {400.f, 400.f, 400.f, 400.f};
	EnergyCost = {60.f, 70.f, 80.f, 90.f};
	Cooldown = {20.f, 20.f, 20.f, 20.f};
	CastPoint = 0.4f;
	BotUse = EVornBotAbilityUse::Placement;
	MineClass = TSubclassOf<AVornLandMine>(AVornLandMine::StaticClass());
}

// Collects the caster's mines that still lie on the ground, oldest first. ActivateAbility relies
// on that order when it makes room. A null caster or one without a world gives an empty list.
TArray<AVornLandMine*> UGA_LandMine::FindMinesOf(const AVornUnitBase* Caster)
{
	TArray<AVornLandMine*> Mines;
	if (!Caster || !Caster->GetWorld()) return Mines;
	for (TActorIterator<AVornLandMine> It(Caster->GetWorld()); It; ++It)
		// A mine that went off is no longer on the ground, though it lingers a second.
		if (It->SourceUnit.Get() == Caster && !It->IsActorBeingDestroyed() && !It->HasExploded()) Mines.push_back(*It);
	// The actor iterator promises no laying order, so the mines are sorted by the number they got
	// when placed.
	std::sort(Mines.begin(), Mines.end(), [](const AVornLandMine* A, const AVornLandMine* B) { return A->PlacedOrder < B->PlacedOrder; });
	return Mines;
}

void UGA_LandMine::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	const FVector Target = GetCastLocation();
	if (!Caster || !MineClass || !VornPlacement::IsWithinReach(*this, Caster, Target)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);

	// Looked up after the commit, so a cast that is refused does not cost the player an old mine.
	TArray<AVornLandMine*> Mines = FindMinesOf(Caster);
	// Frees one place for the new mine: with a limit of 3 and three mines laid, the oldest goes,
	// two remain and the new one makes three. A limit of 0 or less skips the removal, which means
	// no cap.
	while (MaxMines > 0 && static_cast<int32>(Mines.size()) >= MaxMines)
	{
		Mines.front()->Destroy();
		// The list is a snapshot that Destroy does not shrink, so the entry must be erased by hand
		// or the loop would not end.
		Mines.erase(Mines.begin());
	}
	const UCapsuleComponent* Capsule = Caster->GetCapsuleComponent();
	// The mine takes its X and Y from the target but its height from the caster's feet: an actor
	// centre at Z 100 with a half height of 90 puts it at Z 10. The target's own Z is not used.
	const FVector Feet(Target.X, Target.Y, Caster->GetActorLocation().Z - (Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.f));
	const FTransform Transform(FRotator::ZeroRotator, Feet);
	// Spawning is deferred so that the owner, team, damage, radius and order are in place before
	// FinishSpawning lets the mine begin play.
	AVornLandMine* Mine = GetWorld()->SpawnActorDeferred<AVornLandMine>(MineClass.Get(), Transform, Caster, nullptr,
		ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
	if (Mine)
	{
		Mine->SourceUnit = Caster;
		Mine->Team = Caster->GetTeam();
		Mine->Damage = GetValueAtLevel(Damage);
		Mine->Radius = Radius;
		// Incremented before use, so the first mine gets 1 and a later one has a higher number,
		// whichever Engineer laid it.
		Mine->PlacedOrder = ++NextMineOrder;
		Mine->FinishSpawning(Transform);
	}
	VORN_LOG(LogVorn, Log, "Mina Terrestre de %s: %s", Caster->GetName().c_str(), Mine ? Mine->GetName().c_str() : "falhou");
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FVornTelegraphShape UGA_LandMine::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const
{
	FVornTelegraphShape Shape;
	Shape.Shape = 1;
	Shape.Radius = Radius;
	return Shape;
}

FText UGA_LandMine::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	return Printf("Mina invisivel a ate %s: arma em 1 s e explode com inimigo perto, %s de dano em %s de raio. Ate %d no chao (a mais antiga some).",
		FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(GetLevelValue(Damage, Level)).c_str(), FormatNumber(Radius).c_str(), MaxMines);
}

FText UGA_LandMine::GetLevelSummary() const { return Printf("Dano %s", FormatLevelValues(Damage, -1).c_str()); }

FText UGA_LandMine::GetUsageTip() const
{
	return "Nos caminhos da jungle, vaus e na entrada dos bunkers: o inimigo nao ve sem detector.";
}

// ---- Auto turret ----------------------------------------------------------------------------------------------

UGA_AutoTurret::UGA_AutoTurret()
{
	DisplayName = "Torreta Automatica";
	Targeting = EVornTargeting::Point;
	CastRange = {350.f, 350.f, 350.f, 350.f};
	EnergyCost = {90.f, 100.f, 110.f, 120.f};
	Cooldown = {25.f, 25.f, 25.f, 25.f};
	CastPoint = 0.5f;
	BotUse = EVornBotAbilityUse::Placement;
	TurretClass = TSubclassOf<AVornTurret>(AVornTurret::StaticClass());
}

// Judges one candidate spot for FindTurretPlacement. The caster's distance and the navigation mesh
// are tested first, then three overlap queries look for obstacles, for buildings within Clearance
// and for low props. One failed test rejects the spot.
bool UGA_AutoTurret::IsValidTurretSpot(const AVornUnitBase* Caster, const FVector& Point, float Clearance) const
{
	const UWorld* World = Caster ? Caster->GetWorld() : nullptr;
	// No turret exists yet, so its size is read from the class defaults. Without a class or
	// capsule there is nothing to measure and the spot is refused.
	const AVornTurret* Defaults = TurretClass.GetDefaultObject();
	const UCapsuleComponent* TurretCapsule = Defaults ? Defaults->GetCapsuleComponent() : nullptr;
	if (!World || !TurretCapsule) return false;
	const float R = TurretCapsule->GetUnscaledCapsuleRadius();
	const float H = TurretCapsule->GetUnscaledCapsuleHalfHeight();

	// Not on the Engineer's own toes.
	if (FVector::Dist2D(Caster->GetActorLocation(), Point) < ScaledRadius(Caster, Caster->GetCapsuleComponent()) + R + 20.f) return false;
	// A navigation system with nothing built cannot answer; the other tests still hold then.
	if (const UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(World); NavSys && NavSys->IsNavigationBuilt())
	{
		FNavLocation Projected;
		// The point may lie up to 60 units sideways and 250 up or down from the mesh. Projected is
		// not used afterwards; only the success of the projection matters.
		if (!NavSys->ProjectPointToNavigation(Point, Projected, FVector(60.0, 60.0, 250.0))) return false;
	}

	const FCollisionQueryParams Params{FName("VornTurretSpot")};
	// Raising the centre by 30 and cutting the half height by 30 leaves the top where it was and
	// lifts the bottom by 60: with H = 90 the capsule spans -30 to 90 instead of -90 to 90. This
	// keeps the ground itself from counting as an obstacle.
	const FVector Raised = Point + FVector(0.0, 0.0, 30.0);
	TArray<FOverlapResult> Overlaps;
	World->OverlapMultiByChannel(Overlaps, Raised, FQuat::Identity, ECC_Pawn, FCollisionShape::MakeCapsule(R, H - 30.f), Params);
	for (const FOverlapResult& Overlap : Overlaps)
	{
		if (!Overlap.bBlockingHit) continue;
		const AActor* Actor = Overlap.GetActor();
		// Soldiers and corpses may stand around a turret; walls and living buildings may not.
		if (!Actor || !Cast<AVornUnitBase>(Actor) || IsLivingBuilding(Actor)) return false;
	}
	// The wider capsule looks for living buildings alone, so a wall may stand closer than
	// Clearance as long as the turret itself fits. A clearance of 0 skips the query.
	if (Clearance > 0.f)
	{
		Overlaps.clear();
		World->OverlapMultiByChannel(Overlaps, Raised, FQuat::Identity, ECC_Pawn, FCollisionShape::MakeCapsule(R + Clearance, H - 30.f), Params);
		for (const FOverlapResult& Overlap : Overlaps)
			if (Overlap.bBlockingHit && IsLivingBuilding(Overlap.GetActor())) return false;
	}
	Overlaps.clear();
	// Nearly the full height is tested this time, raised by just 5, to catch low props that the
	// lifted capsule passes over. The ground is hit as well, so only actors tagged PropCollision
	// reject the spot.
	World->OverlapMultiByChannel(Overlaps, Point + FVector(0.0, 0.0, 5.0), FQuat::Identity, ECC_Pawn, FCollisionShape::MakeCapsule(R, H), Params);
	for (const FOverlapResult& Overlap : Overlaps)
	{
		const AActor* Actor = Overlap.GetActor();
		if (Overlap.bBlockingHit && Actor && Actor->ActorHasTag(FName("PropCollision"))) return false;
	}
	return true;
}

void UGA_AutoTurret::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	const FVector Wanted = GetCastLocation();
	if (!Caster || !TurretClass || !VornPlacement::IsWithinReach(*this, Caster, Wanted)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);

	UWorld* World = GetWorld();
	AVornPlayerState* Player = Caster->GetOwningPlayerState();
	// Makes room before the search, so a turret about to be replaced is gone first. A limit below
	// 1 is treated as 1, since one turret is about to be built. The loop relies on CountTurretsOf
	// no longer counting a turret once it is destroyed.
	while (VornUnitUtil::CountTurretsOf(World, Player) >= std::max(MaxTurrets, 1))
	{
		AVornTurret* Oldest = VornUnitUtil::FindTurretOf(World, Player);
		// Stops the loop if the count and the lookup disagree, which would otherwise repeat
		// without end.
		if (!Oldest) break;
		Oldest->Destroy();
	}

	// FindTurretPlacement runs the search around the wanted point and chooses the clearance; the
	// lambda adds this caster's verdict on each spot it tries.
	const FVector Placement = VornUnitUtil::FindTurretPlacement(World, Wanted, TurretSearchRadius,
		[this, Caster](const FVector& Point, float Clearance) { return IsValidTurretSpot(Caster, Point, Clearance); });
	const FVector Flat(Placement.X - Caster->GetActorLocation().X, Placement.Y - Caster->GetActorLocation().Y, 0.0);
	// The turret faces away from the caster: placed straight along +Y from it, the yaw is 90. When
	// both stand on one vertical there is no such direction, so the caster's own yaw is taken.
	const double Yaw = std::abs(Flat.X) <= 0.0001 && std::abs(Flat.Y) <= 0.0001 ? Caster->GetActorRotation().Yaw
																				: FMath::RadiansToDegrees(FMath::Atan2(Flat.Y, Flat.X));
	AVornTurret* Turret = Cast<AVornTurret>(AVornGameMode::SpawnUnit(Caster, TurretClass.Get(), FTransform(FRotator(0.0, Yaw, 0.0), Placement),
		Caster->GetTeam(), Player, Caster->GetUnitLevel()));
	if (!Turret)
	{
		VORN_LOG(LogVorn, Log, "Torreta Automatica de %s: falhou", Caster->GetName().c_str());
		// The cast was committed before the spawn, so a failure is reported as a completed
		// ability, not a cancelled one.
		return EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
	}
	Turret->InitDeployed(GetValueAtLevel(Health), Duration);

	// From here on the values serve the log line and do not affect the turret.
	const FVector At = Turret->GetActorLocation();
	const float TurretRadius = ScaledRadius(Turret, Turret->GetCapsuleComponent());
	// Free ground between the two footprints: centres 300 apart with radii of 40 and 60 leave 200.
	// A negative result means they overlap.
	const double CommanderRoom = FVector::Dist2D(Caster->GetActorLocation(), At) - ScaledRadius(Caster, Caster->GetCapsuleComponent()) - TurretRadius;
	const AVornStructure* Nearest = nullptr;
	double NearestRoom = -1.0;
	for (TActorIterator<AVornStructure> It(World); It; ++It)
	{
		// The new turret is in this iteration too and would otherwise be its own nearest
		// structure.
		if (*It == Turret || !It->IsAlive()) continue;
		const double Room = FVector::Dist2D(It->GetActorLocation(), At) - ScaledRadius(*It, It->GetCapsuleComponent()) - TurretRadius;
		if (!Nearest || Room < NearestRoom)
		{
			Nearest = *It;
			NearestRoom = Room;
		}
	}
	VORN_LOG(LogVorn, Log, "Torreta Automatica de %s: %s em %s (pedido %s, deslocada %.0f) | folga ate o Comandante %.0f | estrutura mais perto %s, folga %.0f",
		Caster->GetName().c_str(), Turret->GetName().c_str(), At.ToString().c_str(), Wanted.ToString().c_str(), FVector::Dist2D(Wanted, At),
		CommanderRoom, Nearest ? Nearest->GetName().c_str() : "None", NearestRoom);
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FText UGA_AutoTurret::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	return Printf("Constroi a ate %s uma torreta com %s de vida por %s s que atira sozinha nos inimigos perto (40 de dano por segundo). Ate %d. "
				  "Com o E em recarga e torreta viva, E + clique num inimigo ao alcance: as torretas atiram so nele por %s s.",
		FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(GetLevelValue(Health, Level)).c_str(), FormatNumber(Duration).c_str(),
		MaxTurrets, FormatNumber(FocusSeconds).c_str());
}

FText UGA_AutoTurret::GetLevelSummary() const { return Printf("Vida %s", FormatLevelValues(Health, -1).c_str()); }

FText UGA_AutoTurret::GetUsageTip() const
{
	return "Segure uma posicao; na luta, aperte E de novo e escolha o Comandante inimigo para as torretas focarem.";
}

// ---- Trench line ------------------------------------------------------------------------------------------------

UGA_TrenchLine::UGA_TrenchLine()
{
	DisplayName = "Linha de Trincheira";
	Targeting = EVornTargeting::Line;
	MaxLevel = 3;
	CastRange = {700.f, 700.f, 700.f};
	EnergyCost = {150.f, 200.f, 250.f};
	Cooldown = {100.f, 85.f, 70.f};
	CastPoint = 0.4f;
	BotUse = EVornBotAbilityUse::Placement;
	bBotCommandersOnly = true;
}

int32 UGA_TrenchLine::GetSegmentCount() const
{
	// Rounds Length to whole segments: 900 / 200 = 4.5 gives 5, while 850 gives 4. At least one
	// segment is laid, however short the length.
	return std::max(1, static_cast<int32>(std::floor(Length / TrenchSegmentSpacing + 0.5)));
}

void UGA_TrenchLine::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	AVornUnitBase* Caster = GetUnit();
	const FVector Target = GetCastLocation();
	if (!Caster || !AVornGameMode::Get(Caster) || !VornPlacement::IsWithinReach(*this, Caster, Target))
		return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
	if (!CommitAbility(Handle, ActorInfo, ActivationInfo)) return EndAbility(Handle, ActorInfo, ActivationInfo, true, true);

	const FVector Along = VornStripDirection(Caster, Target);
	const FRotator Rotation = Along.Rotation();
	const int32 Count = GetSegmentCount();
	const EVornTeam Team = Caster->GetTeam();
	int32 Spawned = 0;
	for (int32 i = 0; i < Count; ++i)
	{
		// Centres the row on the target: four segments sit at -300, -100, 100 and 300 along the
		// line, three at -200, 0 and 200. Dividing by 2.0 keeps the half steps that an even count
		// needs.
		const FVector Point = Target + Along * ((i - (Count - 1) / 2.0) * TrenchSegmentSpacing);
		// The line is laid where digging would be refused as well: only the ground point is taken.
		float SpeedFactor = 1.f;
		// Starts as the planned point so that it holds a usable place even if CanDigAt leaves it
		// untouched.
		FVector Ground = Point;
		UVornTrenchRules::CanDigAt(Caster, Point, Team, SpeedFactor, Ground);
		// A segment that cannot be spawned leaves a gap and the rest are still laid; Spawned
		// counts the successes for the log.
		if (AVornTrenchSegment* Segment = AVornGameMode::SpawnTrenchSegment(Caster, Team, Ground, Rotation, 1.f, 0.f,
				EVornTrenchSpawn::TrenchLine))
		{
			Segment->InitAsTrenchLine(Team, Duration, ArmorBonus);
			++Spawned;
		}
	}
	VORN_LOG(LogVorn, Log, "Linha de Trincheira de %s: %d segmento(s) por %.0f s", Caster->GetName().c_str(), Spawned, Duration);
	EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}

FVornTelegraphShape UGA_TrenchLine::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const
{
	FVornTelegraphShape Shape;
	Shape.Shape = 3;
	// Uses the rounded segment count rather than Length, so the preview matches what is dug: a
	// Length of 700 becomes four segments and shows as 800.
	Shape.Length = static_cast<float>(GetSegmentCount() * TrenchSegmentSpacing);
	Shape.Width = 120.f;
	return Shape;
}

FText UGA_TrenchLine::GetDescription(const AVornUnitBase* Unit, int32 Level) const
{
	return Printf("Cava na hora, a ate %s, uma linha de trincheira de %s por %s s: aliados dentro tem +%s de armadura e inimigos nao atravessam a pe.",
		FormatNumber(GetCastRangeFor(Unit, Level)).c_str(), FormatNumber(Length).c_str(), FormatNumber(Duration).c_str(), FormatNumber(ArmorBonus).c_str());
}

FText UGA_TrenchLine::GetLevelSummary() const { return FText(); }

FText UGA_TrenchLine::GetUsageTip() const
{
	return "Corte o caminho de quem foge ou de quem mergulha no seu time; a linha fica de lado para o Pa.";
}

// ---- Fortification (passive) ----------------------------------------------------------------------------------------

UGA_Fortification::UGA_Fortification()
{
	DisplayName = "Fortificacao";
	SetUpAsPassive();
}

FText UGA_Fortification::GetDescription(const AVornUnitBase* /*Unit*/, int32 /*Level*/) const
{
	// Only the radius is read from a property. The 15%, the 2 builders and the +200 are literal
	// text and must be edited here when those rules change.
	return Printf("Estruturas aliadas a ate %s do Pa recebem 15%% menos dano. Ele conta como 2 construtores ao cavar e suas trincheiras tem +200 de vida.",
		FormatNumber(Radius).c_str());
}

FText UGA_Fortification::GetLevelSummary() const { return FText(); }

FText UGA_Fortification::GetUsageTip() const
{
	return "Fique perto do bunker atacado: ele aguenta mais com o Pa do lado.";
}
