// A trench segment's life as a dug trench: construction and look, digging, completion, occupants,
// damage and the side's cap. The trench-line wall mode is in VornTrenchSegmentWall.cpp.
#include "Korvandrel/Map/VornTrenchSegment.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornTrenchSegment)

namespace
{
	const FSoftObjectPath BasicCubePath("/Engine/BasicShapes/Cube.Cube");
	const FSoftObjectPath BasicShapeMaterialPath("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial");
	const FSoftObjectPath SandbagPath("/Game/MilitaryPropsPack/Meshes/Sandbag02.Sandbag02");
	const FName ColorParameter("Color");
	const FLinearColor EarthWallColor(0.55f, 0.48f, 0.32f, 1.f);
	// Entering or leaving a trench slows for this long by this factor.
	constexpr float PassageSlowSeconds = 0.5f;
	constexpr float PassageSlowMultiplier = 0.5f;

	// Builds one visual part of the trench. It neither collides nor affects navigation, so digging
	// and occupancy rest on Zone and the actor's location alone. A cube or material that failed to
	// load is skipped, and the component still exists for later code.
	UStaticMeshComponent* MakeTrenchMesh(AVornTrenchSegment& Segment, const char* Name, UBoxComponent* Parent, UStaticMesh* Cube,
		UMaterialInterface* Material, const FVector& Location, const FVector& Scale)
	{
		UStaticMeshComponent* Mesh = Segment.CreateDefaultSubobject<UStaticMeshComponent>(FName(Name));
		Mesh->SetupAttachment(Parent);
		if (Cube) Mesh->SetStaticMesh(Cube);
		if (Material) Mesh->SetMaterial(0, Material);
		Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Mesh->SetCanEverAffectNavigation(false);
		Mesh->SetRelativeLocation(Location);
		Mesh->SetRelativeScale3D(Scale);
		return Mesh;
	}

	// Tested only on entry: a unit that dies inside stays listed until it leaves the zone or the
	// segment ends.
	bool CanOccupy(const AVornUnitBase& Unit)
	{
		return !Unit.bIsDead && Unit.UnitKind != EVornUnitKind::Drone && !Unit.IsStructure();
	}

	// Visits the segments that count towards a side's cap: dug or still being dug, not fortified.
	// Those being destroyed are left out, so a count taken right after a Destroy is already lower,
	// which MakeRoomForDugSegment relies on to end its loop.
	template <class TVisit> void ForEachUnfortified(const UWorld* World, EVornTeam Team, TVisit&& Visit)
	{
		if (!World) return;
		for (TActorIterator<AVornTrenchSegment> It(World); It; ++It)
		{
			AVornTrenchSegment* Segment = *It;
			if (Segment->GetBuilderTeam() != Team || Segment->IsFortified() || Segment->IsActorBeingDestroyed()) continue;
			Visit(Segment);
		}
	}
}

AVornTrenchSegment::AVornTrenchSegment()
{
	// The trench volume: only queried, and only pawns overlap it (its occupants).
	Zone = CreateDefaultSubobject<UBoxComponent>(FName("Zone"));
	// Half sizes: the volume is 200 long, 120 wide and 200 high. The cube walls, 20 thick at 70
	// from the middle, begin just where it ends at 60.
	Zone->SetBoxExtent(FVector(100.0, 60.0, 100.0));
	Zone->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
	// World-dynamic keeps the zone out of the dig test's ground trace, which looks for
	// world-static objects only.
	Zone->SetCollisionObjectType(ECC_WorldDynamic);
	Zone->SetCollisionResponseToAllChannels(ECR_Ignore);
	Zone->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
	Zone->SetGenerateOverlapEvents(true);
	Zone->SetCanEverAffectNavigation(false);
	SetRootComponent(Zone.Get());

	UStaticMesh* Cube = Cast<UStaticMesh>(FSoftObjectLoader::Load(BasicCubePath, UStaticMesh::StaticClass()));
	UMaterialInterface* Material = Cast<UMaterialInterface>(FSoftObjectLoader::Load(BasicShapeMaterialPath, UMaterialInterface::StaticClass()));
	// The basic cube is 100 on a side, so scale 0.04 makes a floor 4 thick, centred at -58 and
	// resting at -60. SpawnSegment lifts the actor by 60, which puts that underside at the
	// requested location.
	FloorMesh = MakeTrenchMesh(*this, "Floor", Zone.Get(), Cube, Material, FVector(0.0, 0.0, -58.0), FVector(2.0, 1.2, 0.04));
	LeftWall = MakeTrenchMesh(*this, "LeftWall", Zone.Get(), Cube, Material, FVector(0.0, -70.0, -40.0), FVector(2.0, 0.2, 0.4));
	RightWall = MakeTrenchMesh(*this, "RightWall", Zone.Get(), Cube, Material, FVector(0.0, 70.0, -40.0), FVector(2.0, 0.2, 0.4));
	LeftWall->SetVisibility(false, true);
	RightWall->SetVisibility(false, true);
	if (UStaticMesh* Sandbag = Cast<UStaticMesh>(FSoftObjectLoader::Load(SandbagPath, UStaticMesh::StaticClass())))
	{
		bSandbagProps = true;
		for (UStaticMeshComponent* Side : {LeftWall.Get(), RightWall.Get()})
		{
			Side->SetStaticMesh(Sandbag);
			// Clearing the override lets the sandbag mesh show its own material instead of the
			// cube's.
			Side->SetMaterial(0, nullptr);
			Side->SetRelativeScale3D(FVector(0.6, 0.5, 0.45));
		}
		LeftWall->SetRelativeLocation(FVector(0.0, -70.0, -58.0));
		RightWall->SetRelativeLocation(FVector(0.0, 70.0, -58.0));
		RightWall->SetRelativeRotation(FRotator(0.0, 180.0, 0.0));
	}

	SetReplicates(true);
	bAlwaysRelevant = true;
	SetNetUpdateFrequency(2.f);
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.TickInterval = 0.25f;
}

void AVornTrenchSegment::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornTrenchSegment, Progress);
	DOREPLIFETIME(AVornTrenchSegment, State);
	DOREPLIFETIME(AVornTrenchSegment, BuilderTeam);
	DOREPLIFETIME(AVornTrenchSegment, Health);
	// Fortifying changes how the walls look, and Progress may already be 1 and stay so; the flag
	// therefore calls the redraw itself.
	DOREPLIFETIME_WITH_NOTIFY(AVornTrenchSegment, bFortified, COND_None, REPNOTIFY_OnChanged, OnRep_Progress);
}

// Called by SpawnSegment after the actor is spawned. The bonus is added to MaxHealth, so a second
// call would add it again.
void AVornTrenchSegment::InitSegment(EVornTeam Team, float SpeedFactor, float HealthBonus)
{
	TerrainSpeedFactor = SpeedFactor;
	BuilderTeam = Team;
	MaxHealth += HealthBonus;
	Health = MaxHealth;
}

void AVornTrenchSegment::BeginPlay()
{
	Super::BeginPlay();
	if (FloorMesh) FloorMaterial = FloorMesh->CreateDynamicMaterialInstance(0);
	if (!bSandbagProps)
		for (UStaticMeshComponent* Side : {LeftWall.Get(), RightWall.Get()})
			if (UMaterialInstanceDynamic* WallMaterial = Side ? Side->CreateDynamicMaterialInstance(0) : nullptr)
				WallMaterial->SetVectorParameterValue(ColorParameter, EarthWallColor);
	// The first redraw has to follow the creation of the floor's dynamic material; an earlier call
	// finds none and leaves the floor uncoloured.
	OnRep_Progress();
	if (const AGameStateBase* GameState = AGameStateBase::FindForWorld(GetWorld()))
		SpawnServerTime = static_cast<float>(GameState->GetServerWorldTimeSeconds());
}

void AVornTrenchSegment::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	if (HasAuthority())
	{
		// Released without the passage slow: the trench is gone, nobody climbed out.
		for (const TWeakObjectPtr<AVornUnitBase>& Weak : Occupants)
			if (AVornUnitBase* Unit = Weak.Get())
				if (UAbilitySystemComponent* Abilities = Unit->GetAbilitySystemComponent()) Abilities->RemoveReplicatedLooseGameplayTag(TAG_State_InTrench);
		// Cleared before the base class ends play, so a late end-overlap finds nobody in
		// RemoveOccupant: no second tag removal and no slow.
		Occupants.clear();
		UnshareWall();
	}
	Super::EndPlay(EndPlayReason);
}

void AVornTrenchSegment::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!HasAuthority()) return;
	if (bFortified)
	{
		PulseArmor(DeltaSeconds);
		return;
	}
	if (State == ETrenchState::Ready) return;
	AdvanceDig(DeltaSeconds);
}

// ---------------------------------------------------------------------------------------------------
// Digging
// ---------------------------------------------------------------------------------------------------

void AVornTrenchSegment::SetDigger(AVornUnitBase* Unit, float DigRate)
{
	if (!Unit || State == ETrenchState::Ready) return;
	// A unit already listed only has its rate changed; a second entry would count its power twice.
	// The entry lasts only while the unit's current order is to dig this segment, as
	// GatherDigPower checks on the next tick.
	for (FDigger& Digger : Diggers)
		if (Digger.Unit == Unit)
		{
			Digger.Rate = DigRate;
			return;
		}
	Diggers.push_back({Unit, DigRate});
}

void AVornTrenchSegment::RemoveDigger(const AVornUnitBase* Unit)
{
	std::erase_if(Diggers, [Unit](const FDigger& Digger) { return Digger.Unit.Get() == Unit; });
}

// Drops the diggers who no longer qualify, then sums the rates of the rest. Dropping is final: a
// digger who was stunned or stepped out of reach must be registered again through SetDigger before
// he counts. bOutHit is set when at least one remaining digger was damaged within the last second.
float AVornTrenchSegment::GatherDigPower(bool& bOutHit)
{
	bOutHit = false;
	const FVector Here = GetActorLocation();
	std::erase_if(Diggers, [&](const FDigger& Digger) {
		const AVornUnitBase* Unit = Digger.Unit.Get();
		if (!Unit || Unit->bIsDead || Unit->IsStunned()) return true;
		const UVornOrderComponent* Orders = Unit->GetOrderComponent();
		if (!Orders || Orders->GetCurrentOrderType() != EVornOrderType::Dig || Orders->GetCurrentOrder().TargetActor.Get() != this) return true;
		const FVector Delta = Unit->GetActorLocation() - Here;
		return Delta.X * Delta.X + Delta.Y * Delta.Y > DigReach * DigReach;
	});
	float Power = 0.f;
	for (const FDigger& Digger : Diggers)
	{
		Power += Digger.Rate;
		if (Digger.Unit->WasDamagedWithin(1.f)) bOutHit = true;
	}
	return Power;
}

// Speed from the summed rates, in steps rather than in proportion: 1.9 still gives 1, 2 gives
// about 1.71, 3 gives 2.4, and anything from 4 up stays at 3. Four diggers of rate 1 thus finish
// in a third of the base time.
float AVornTrenchSegment::GetCrowdFactor(float Power)
{
	if (Power >= 4.f) return 3.f;
	if (Power >= 3.f) return 2.4f;
	if (Power >= 2.f) return 12.f / 7.f;
	return 1.f;
}

void AVornTrenchSegment::AdvanceDig(float DeltaSeconds)
{
	bool bHit = false;
	const float Power = GatherDigPower(bHit);
	// No power: progress pauses, it never decays.
	if (!(Power > 0.f) || !(BaseBuildSeconds > 0.f)) return;
	State = ETrenchState::Digging;
	const AVornGameState* GameState = Cast<AVornGameState>(AGameStateBase::FindForWorld(GetWorld()));
	const float Bonus = GameState ? GameState->GetTrenchBuildBonus(BuilderTeam) : 1.f;
	// One damaged digger halves the whole crew's speed. Two diggers of rate 1 in deep mud (0.7),
	// one of them hit, with a side bonus of 1: 12/7 * 0.5 * 0.7 = 0.6, so the trench would need
	// BaseBuildSeconds / 0.6.
	Progress += DeltaSeconds / BaseBuildSeconds * GetCrowdFactor(Power) * ((bHit ? 0.5f : 1.f) * TerrainSpeedFactor * Bonus);
	if (Progress >= 1.f)
		CompleteDig();
	else
		OnRep_Progress();
}

void AVornTrenchSegment::CompleteDig()
{
	if (!HasAuthority() || State == ETrenchState::Ready) return;
	Progress = 1.f;
	State = ETrenchState::Ready;
	Diggers.clear();
	VORN_LOG(LogVorn, Log, "Trincheira %s pronta (time %s)", GetName().c_str(), VornTeamUtil::GetTeamDisplayName(BuilderTeam).c_str());
	// Units that walked in during the dig were ignored by NotifyActorBeginOverlap, and no new
	// overlap begins while they stay, so they are gathered here. They get the tag and the passage
	// slow like anyone entering.
	TArray<AActor*> Inside;
	GetOverlappingActors(Inside, AVornUnitBase::StaticClass());
	for (AActor* Actor : Inside) AddOccupant(Cast<AVornUnitBase>(Actor));
	OnRep_Progress();
}

// ---------------------------------------------------------------------------------------------------
// Damage and occupants
// ---------------------------------------------------------------------------------------------------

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

void AVornTrenchSegment::NotifyActorBeginOverlap(AActor* OtherActor)
{
	Super::NotifyActorBeginOverlap(OtherActor);
	if (HasAuthority() && State == ETrenchState::Ready) AddOccupant(Cast<AVornUnitBase>(OtherActor));
}

void AVornTrenchSegment::NotifyActorEndOverlap(AActor* OtherActor)
{
	Super::NotifyActorEndOverlap(OtherActor);
	if (HasAuthority()) RemoveOccupant(Cast<AVornUnitBase>(OtherActor));
}

// Adds one tag per listed unit, and RemoveOccupant or EndPlay takes one away. Units already listed
// and those without an ability system are turned away before anything changes, so the list and the
// tags stay in step.
void AVornTrenchSegment::AddOccupant(AVornUnitBase* Unit)
{
	if (!HasAuthority() || !Unit || !CanOccupy(*Unit)) return;
	for (const TWeakObjectPtr<AVornUnitBase>& Occupant : Occupants)
		if (Occupant == Unit) return;
	UAbilitySystemComponent* Abilities = Unit->GetAbilitySystemComponent();
	if (!Abilities) return;
	Occupants.push_back(Unit);
	Abilities->AddReplicatedLooseGameplayTag(TAG_State_InTrench);
	UVornEffectLibrary::ApplySlow(Unit, PassageSlowSeconds, PassageSlowMultiplier, nullptr);
}

void AVornTrenchSegment::RemoveOccupant(AVornUnitBase* Unit)
{
	if (!HasAuthority() || !Unit) return;
	const size_t Before = Occupants.size();
	std::erase_if(Occupants, [Unit](const TWeakObjectPtr<AVornUnitBase>& Occupant) { return Occupant.Get() == Unit; });
	// A unit that was never let in, such as a drone, had no tag added here, so none is removed.
	if (Occupants.size() == Before) return;
	UAbilitySystemComponent* Abilities = Unit->GetAbilitySystemComponent();
	if (!Abilities) return;
	Abilities->RemoveReplicatedLooseGameplayTag(TAG_State_InTrench);
	if (!Unit->bIsDead) UVornEffectLibrary::ApplySlow(Unit, PassageSlowSeconds, PassageSlowMultiplier, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The side's cap
// ---------------------------------------------------------------------------------------------------

int32 AVornTrenchSegment::CountUnfortified(const UWorld* World, EVornTeam Team)
{
	int32 Count = 0;
	ForEachUnfortified(World, Team, [&](AVornTrenchSegment*) { ++Count; });
	return Count;
}

AVornTrenchSegment* AVornTrenchSegment::FindOldestUnfortified(const UWorld* World, EVornTeam Team)
{
	AVornTrenchSegment* Oldest = nullptr;
	ForEachUnfortified(World, Team, [&](AVornTrenchSegment* Segment) {
		if (!Oldest || Segment->SpawnServerTime < Oldest->SpawnServerTime) Oldest = Segment;
	});
	return Oldest;
}

void AVornTrenchSegment::MakeRoomForDugSegment(const UWorld* World, EVornTeam Team)
{
	// Leaves one place free below the cap, since the new segment is not spawned yet: at the cap,
	// exactly one goes, the oldest. A Destroy that fails ends the loop, which would otherwise
	// never finish.
	while (CountUnfortified(World, Team) > MaxUnfortifiedPerTeam - 1)
	{
		AVornTrenchSegment* Oldest = FindOldestUnfortified(World, Team);
		if (!Oldest || !Oldest->Destroy()) break;
	}
}

AVornTrenchSegment* AVornTrenchSegment::SpawnSegment(UWorld* World, EVornTeam Team, const FVector& Location, const FRotator& Rotation,
	float SpeedFactor, float HealthBonus, EVornTrenchSpawn Kind)
{
	if (!World || World->IsNetMode(NM_Client)) return nullptr;
	// Runs before the spawn, so the newcomer cannot be picked as the oldest. Other kinds push
	// nothing out here.
	if (Kind == EVornTrenchSpawn::Dug) MakeRoomForDugSegment(World, Team);
	FActorSpawnParameters Parameters;
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AVornTrenchSegment* Segment =
		World->SpawnActor<AVornTrenchSegment>(FTransform(Rotation, Location + FVector(0.0, 0.0, 60.0)), Parameters);
	if (Segment) Segment->InitSegment(Team, SpeedFactor, HealthBonus);
	return Segment;
}

// ---------------------------------------------------------------------------------------------------
// The look
// ---------------------------------------------------------------------------------------------------

void AVornTrenchSegment::OnRep_Progress()
{
	// The floor darkens as the dig goes on, its red falling from 0.45 through 0.285 at half to
	// 0.12 when done. Server code calls this redraw directly after changing Progress.
	const float P = Progress;
	if (FloorMaterial) FloorMaterial->SetVectorParameterValue(ColorParameter, FLinearColor(0.45f - 0.33f * P, 0.38f - 0.29f * P, 0.28f - 0.22f * P, 1.f));
	const bool bFinished = Progress >= 1.f;
	for (UStaticMeshComponent* Side : {LeftWall.Get(), RightWall.Get()})
		if (Side) Side->SetVisibility(bFinished, true);
	if (!bFortified || !LeftWall || !RightWall) return;
	if (bSandbagProps)
	{
		LeftWall->SetRelativeScale3D(FVector(0.6, 0.65, 1.0));
		RightWall->SetRelativeScale3D(FVector(0.6, 0.65, 1.0));
		return;
	}
	// Ninety high and centred at -15, the cubes still rest at -60, like the low walls that were 40
	// high at -40; without the shift they would sink 25 into the ground.
	LeftWall->SetRelativeScale3D(FVector(2.0, 0.25, 0.9));
	RightWall->SetRelativeScale3D(FVector(2.0, 0.25, 0.9));
	LeftWall->SetRelativeLocation(FVector(0.0, -70.0, -15.0));
	RightWall->SetRelativeLocation(FVector(0.0, 70.0, -15.0));
}
