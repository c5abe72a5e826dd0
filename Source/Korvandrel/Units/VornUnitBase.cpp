// Construction, components and defaults, the replication list, fog-aware relevancy, the connection
// rule, the begin-play sequence and the plain queries of a unit.
#include "Korvandrel/Units/VornUnitBase.h"

#include "Engine/Abilities/GameplayEffectTypes.h"
#include "Engine/Assets/JsonText.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Net/NetConnection.h"
#include "Engine/Object/Property.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/FX/VornStatusFXComponent.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAIController.h"
#include "Korvandrel/Units/VornCharacterMovement.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornUnitBase)

VORN_BEGIN_PROPERTIES(AVornUnitBase)
	VORN_PROPERTY(DisplayName);
	VORN_PROPERTY(Team);
	VORN_PROPERTY(UnitKind);
	VORN_PROPERTY(Stats);
	VORN_PROPERTY(Visuals);
	VORN_PROPERTY(bHidePlaceholderWhenSkeletalMeshSet);
	VORN_PROPERTY(DeathServerTime);
	VORN_PROPERTY(DeathBlow);
	VORN_PROPERTY(LifeStartServerTime);
	VORN_PROPERTY(VisualSeed);
	VORN_PROPERTY(OwningPlayerState);
	VORN_PROPERTY(bIsDead);
	VORN_PROPERTY(Level);
	// Content may not make a unit that never dies, or whose hits heal.
	JsonText::SetFieldRange(StaticClass(), "Stats.MaxHealth", 1.0, 1e9);
	JsonText::SetFieldRange(StaticClass(), "Stats.AttackDamage", 0.0, 1e9);
VORN_END_PROPERTIES()

namespace
{
	const FSoftObjectPath BasicCylinderPath("/Engine/BasicShapes/Cylinder.Cylinder");
	const FName TeamColorParameter("Color");
	// SetTeamSlotColor and GetTeamSlotMaterial find the tinted slot by this name, so a mesh takes
	// the team colour only where its material slot is called "Team".
	const FName TeamSlotName("Team");

	// The attribute set cannot name the unit class, so the unit class tells it what a unit is and where
	// damage goes.
	const bool bAttributeHooksInstalled = []() {
		// An actor that is not a unit gives nullopt, so the attribute set can tell "no unit" apart
		// from every real kind.
		UVornAttributeSet::SetUnitKindResolver([](const AActor* Actor) -> std::optional<EVornUnitKind> {
			const AVornUnitBase* Unit = Cast<AVornUnitBase>(Actor);
			if (!Unit) return std::nullopt;
			return Unit->GetUnitKind();
		});
		// The damage arrives as a const reference, so it is copied before the source is filled in.
		// A target that is not a unit takes nothing here, and a source that is not a unit becomes
		// null.
		UVornAttributeSet::SetIncomingDamageHandler([](AActor& Target, const FVornDamageInfo& Damage, AActor* SourceUnit) {
			AVornUnitBase* Unit = Cast<AVornUnitBase>(&Target);
			if (!Unit) return;
			FVornDamageInfo Info = Damage;
			Info.Source = Cast<AVornUnitBase>(SourceUnit);
			Unit->ReceiveDamage(Info);
		});
		// The value itself says nothing: initialising the constant is what runs the lambda, once,
		// during static initialisation.
		return true;
	}();

	// Three 15-bit draws of the presentation stream: a look choice must never shift a combat roll.
	int32 RandomPositiveInt()
	{
		// Taken by reference, so that the draws advance the shared stream; a copy would hand the
		// same numbers to the next caller.
		FRandomStream& Rand = FVornFXRand::Stream();
		// In three statements: the operands of one expression are drawn in the compiler's order.
		const uint64 High = Rand.Rand15();
		const uint64 Middle = Rand.Rand15();
		const uint64 Low = Rand.Rand15();
		// The three draws fill bits 30 to 44, 15 to 29 and 0 to 14 without overlap, so the XOR
		// simply joins them. Draws of 1, 2 and 3 give 1073741824 + 65536 + 3 = 1073807363.
		const uint64 Bits = (High << 30) ^ (Middle << 15) ^ Low;
		// The remainder runs from 0 to 2147483645, so the result lies between 1 and 2147483646. It
		// fits an int32 and is never 0, which BeginPlay reads as "no seed yet".
		return 1 + static_cast<int32>(Bits % 2147483646ull);
	}

	// Used for the placeholder and the selection ring, which are display only: the capsule answers
	// traces and collisions, and neither mesh may affect the navigation data.
	void SetupFlatPrimitive(UStaticMeshComponent* Mesh)
	{
		Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Mesh->SetCanEverAffectNavigation(false);
		Mesh->SetReceivesDecals(false);
	}
}

// Units walk with their own movement: server-driven, smoothed facing, commanders passing their troops.
AVornUnitBase::AVornUnitBase() : ACharacter(UVornCharacterMovement::StaticClass())
{
	PrimaryActorTick.bCanEverTick = true;
	SetReplicates(true);
	// Starting rates only: on the server, ApplyNetRatesByKind replaces the update frequency at
	// begin play, while the minimum of 2 stays for every kind.
	NetUpdateFrequency = 20.f;
	MinNetUpdateFrequency = 2.f;
	AIControllerClass = AVornAIController::StaticClass();
	AutoPossessAI = EAutoPossessAI::PlacedInWorldOrSpawned;
	// The controller's rotation is not copied onto the unit; its facing comes from the movement
	// component, which turns it towards its path at the turn rate.
	bUseControllerRotationPitch = false;
	bUseControllerRotationYaw = false;
	bUseControllerRotationRoll = false;

	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(40.f, 90.f);
	// Visibility traces stop at the capsule, so a trace on that channel can find the unit, while
	// camera traces pass through it.
	Capsule->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
	Capsule->SetCollisionResponseToChannel(ECC_Camera, ECR_Ignore);

	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		Movement->bOrientRotationToMovement = true;
		Movement->bUseControllerDesiredRotation = false;
		// Stats still holds the class's construction values here. BeginPlay writes the turn rate
		// again, once content and any balance override have had their say.
		Movement->RotationRate = FRotator(0.0, Stats.TurnRate, 0.0);
		Movement->MaxWalkSpeed = Stats.MoveSpeed;
		// Drones fly at their move speed from the start; the attribute only reports later changes.
		Movement->MaxFlySpeed = Stats.MoveSpeed;
		Movement->MaxAcceleration = 4096.f;
		Movement->BrakingDecelerationWalking = 4096.f;
		Movement->SetWalkableFloorAngle(50.f);
		Movement->MaxStepHeight = 55.f;
		Movement->bUseRVOAvoidance = false;
		Movement->bCanWalkOffLedges = true;
	}
	// The capsule alone collides; a colliding body mesh would answer the same traces a second time
	// with an animated shape.
	if (USkeletalMeshComponent* Body = GetMesh()) Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);

	AbilitySystem = CreateDefaultSubobject<UVornAbilitySystemComponent>("AbilitySystem");
	Attributes = NewObject<UVornAttributeSet>(this, nullptr, "Attributes");
	// The attribute set is a plain object, not a component, so it has to be registered with the
	// ability system, which must therefore be created first.
	AbilitySystem->AddAttributeSetSubobject(Attributes.Get());
	OrderComponent = CreateDefaultSubobject<UVornOrderComponent>("OrderComponent");
	VisionComponent = CreateDefaultSubobject<UVornVisionComponent>("Vision");

	// One load serves both the placeholder and the ring. If it fails, both components are still
	// created, just without a mesh.
	UStaticMesh* Cylinder = Cast<UStaticMesh>(FSoftObjectLoader::Load(BasicCylinderPath, UStaticMesh::StaticClass()));

	UStaticMeshComponent* Placeholder = CreateDefaultSubobject<UStaticMeshComponent>("PlaceholderMesh");
	Placeholder->SetupAttachment(Capsule);
	if (Cylinder) Placeholder->SetStaticMesh(Cylinder);
	// The engine cylinder is 100 units wide and high, so this scale gives a radius of 40 and a
	// height of 180, the same as the capsule's 40 and twice 90.
	Placeholder->SetRelativeScale3D(FVector(0.8, 0.8, 1.8));
	SetupFlatPrimitive(Placeholder);
	PlaceholderMesh = Placeholder;

	UStaticMeshComponent* Ring = CreateDefaultSubobject<UStaticMeshComponent>("SelectionRing");
	Ring->SetupAttachment(Capsule);
	if (Cylinder) Ring->SetStaticMesh(Cylinder);
	// The capsule's bottom is at -90. The ring is 2 units thick (0.02 of 100), so centred at -88
	// it spans -89 to -87, just above the feet, with a radius of 70.
	Ring->SetRelativeLocation(FVector(0.0, 0.0, -88.0));
	Ring->SetRelativeScale3D(FVector(1.4, 1.4, 0.02));
	SetupFlatPrimitive(Ring);
	Ring->SetCastShadow(false);
	// Hidden until SetSelected shows it.
	Ring->SetVisibility(false);
	SelectionRing = Ring;
}

AVornUnitBase::~AVornUnitBase() = default;

// ---------------------------------------------------------------------------------------------------
// Replication, relevancy and connection
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornUnitBase, Team);
	DOREPLIFETIME(AVornUnitBase, UnitKind);
	DOREPLIFETIME(AVornUnitBase, OwningPlayerState);
	// The notify runs only when the value really changes, so OnRep_IsDead does not replay a death
	// for a repeated value.
	DOREPLIFETIME_WITH_NOTIFY(AVornUnitBase, bIsDead, COND_None, REPNOTIFY_OnChanged, OnRep_IsDead);
	DOREPLIFETIME(AVornUnitBase, Level);
	DOREPLIFETIME(AVornUnitBase, DeathServerTime);
	DOREPLIFETIME(AVornUnitBase, DeathBlow);
	DOREPLIFETIME(AVornUnitBase, LifeStartServerTime);
	// Sent with the unit's first replication only. A seed changed later on the server would not
	// reach clients that already know the unit, and the two would then draw different looks.
	DOREPLIFETIME_CONDITION(AVornUnitBase, VisualSeed, COND_InitialOnly);
	// Every machine decides for itself whether a unit is drawn (fog of war).
	DISABLE_REPLICATED_PROPERTY(AActor, bHidden);
}

// With fog on, a viewer who has a player state gets units by team vision instead of the engine's
// own relevancy rule. Units marked always relevant, and viewers without such a state, fall through
// to the base class.
bool AVornUnitBase::IsNetRelevantFor(const AActor* RealViewer, const AActor* ViewTarget, const FVector& SrcLocation) const
{
	const APlayerController* ViewerController = Cast<APlayerController>(RealViewer);
	const AVornPlayerState* ViewerState = ViewerController ? ViewerController->GetPlayerState<AVornPlayerState>() : nullptr;
	if (ViewerState && !bAlwaysRelevant && UVornGameSettings::Get()->bFogOfWarEnabled)
	{
		const EVornTeam ViewerTeam = ViewerState->GetTeam();
		if (ViewerTeam != EVornTeam::None && Team == ViewerTeam) return true;
		// Buildings are sent even when out of sight, so a client knows of them through the fog;
		// whether they are drawn is decided locally by UpdateFogHidden.
		if (IsStructure()) return true;
		const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this);
		// Without a vision subsystem the unit is withheld, the opposite of CanSee, which then
		// answers true.
		return Vision && Vision->IsUnitVisibleToTeam(this, ViewerTeam);
	}
	return Super::IsNetRelevantFor(RealViewer, ViewTarget, SrcLocation);
}

// A unit is normally possessed by an AI controller, which has no connection. On the server the
// owning player's connection is therefore used, and the base class answers when there is no such
// player or connection.
UNetConnection* AVornUnitBase::GetNetConnection() const
{
	const UWorld* World = GetWorld();
	if (World && World->IsServer())
	{
		const AVornPlayerState* Owner = OwningPlayerState.Get();
		if (const APlayerController* Controller = Owner ? Owner->GetPlayerController() : nullptr)
			if (UNetConnection* Connection = Controller->GetNetConnection()) return Connection;
	}
	return Super::GetNetConnection();
}

void AVornUnitBase::OnRep_Team()
{
	ApplyTeamColors();
	// Visibility depends on the team, so it is decided again. Before begin play this can wait,
	// because BeginPlay makes its own fog update.
	if (HasActorBegunPlay()) UpdateFogHidden();
}

void AVornUnitBase::OnRep_Level(int32 OldLevel)
{
	// The one-second wait keeps quiet the levels a commander already had when it appeared on this
	// machine: one that arrives at level 7 shows no level-up, but a rise to 8 later does.
	if (Level > OldLevel && IsCommander() && StatusFX && HasActorBegunPlay() && GetExistedSeconds() > 1.f)
		StatusFX->PlayLevelUp();
}

void AVornUnitBase::OnRep_IsDead()
{
	// The visuals are refreshed in both directions, death and return to life; the destruction
	// effect belongs to death alone.
	RefreshLifeStateVisuals();
	if (bIsDead && ShouldPlayDestruction()) PlayStructureDestruction();
}

void AVornUnitBase::OnRep_OwningPlayerState()
{
	// The selection ring is coloured by who the unit is to the local player, so the owner's arrival
	// restyles it.
	UpdateSelectionRing();
}

// A wreck that was already dead when it reached this machine must not blow up again, so the unit
// has to have existed here for more than two seconds. One hidden by fog shows nothing either.
bool AVornUnitBase::ShouldPlayDestruction() const
{
	return (IsStructure() || Visuals.bExplodeOnDeath) && HasActorBegunPlay() && GetExistedSeconds() > 2.f && !bHiddenByFog;
}

// ---------------------------------------------------------------------------------------------------
// Begin play and possession
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::BeginPlay()
{
	Super::BeginPlay();
	UWorld* World = GetWorld();
	const bool bRenders = World && !World->IsDedicatedServer();
	// The zero point for GetExistedSeconds, in this machine's own world time. A negative value
	// there means that play has not begun.
	if (World) BeganPlayWorldTime = World->GetTimeSeconds();

	if (AbilitySystem)
	{
		// The unit is both owner and avatar of its ability system. PossessedBy repeats this call
		// when a controller arrives.
		AbilitySystem->InitAbilityActorInfo(this, this);
		MoveSpeedChangedHandle = AbilitySystem->GetGameplayAttributeValueChangeDelegate(UVornAttributeSet::GetMoveSpeedAttribute())
			.AddUObject(this, &AVornUnitBase::OnMoveSpeedAttributeChanged);
		if (!StateTagsChangedHandle.IsValid())
			StateTagsChangedHandle = AbilitySystem->RegisterGenericGameplayTagEvent().AddUObject(this, &AVornUnitBase::OnStateTagsChanged);
		// Tags granted before the handler was bound raised no event here, so the mark is read once
		// from the set itself. If it were left false, HasStateTag could miss a tag the unit
		// already holds.
		bMayHoldStateTags = !AbilitySystem->GetOwnedGameplayTags().IsEmpty();
	}

	// Comes before Stats is read for the turn rate and before InitAttributes, so that an override
	// which changes Stats is taken into account.
	if (UVornGameSettings::Get()->bLegacyBalance) ApplyLegacyBalance();

	if (UCharacterMovementComponent* Movement = GetCharacterMovement()) Movement->RotationRate = FRotator(0.0, Stats.TurnRate, 0.0);

	if (HasAuthority())
	{
		InitAttributes();
		GrantAbilities();
		ApplyNetRatesByKind();
		// Drawn before BuildBodyFromVisuals, so the server's body is built with the final seed. A
		// seed set beforehand is kept.
		if (VisualSeed == 0) VisualSeed = RandomPositiveInt();
		// Buildings sleep on the network; a health change of their own wakes them (effects included).
		if (AbilitySystem && IsStructure())
			AbilitySystem->GetGameplayAttributeValueChangeDelegate(UVornAttributeSet::GetHealthAttribute())
				.AddWeakLambda(this, [this](const FOnAttributeChangeData&) { UpdateStructureHealthPush(); });
	}

	// The static model below is tried only if neither body flag is set, so the body must be built
	// first.
	BuildBodyFromVisuals();

	if (bRenders && !Visuals.StaticModel.IsNull() && !bUsesSkeletalBody && !bUsesStaticModel)
	{
		StaticModelMesh = Visuals.StaticModel.LoadSynchronous();
		if (StaticModelMesh)
		{
			StaticModelDestroyedMesh = Visuals.StaticModelDestroyed.LoadSynchronous();
			bUsesStaticModel = true;
			PlaceholderMaterial = nullptr;
			ApplyStaticModelMesh();
		}
		else
		{
			// The unit carries on with the body it has, so missing content costs the look and not
			// the unit.
			VORN_LOG(LogVorn, Warning, "%s: modelo nao encontrado (%s)", GetName().c_str(), Visuals.StaticModel.ToString().c_str());
		}
	}

	USkeletalMeshComponent* Body = GetMesh();
	// The placeholder is hidden only when a skeletal mesh is really set; a unit without that
	// content would otherwise be invisible.
	if (bHidePlaceholderWhenSkeletalMeshSet && Body && Body->GetSkeletalMeshAsset() && PlaceholderMesh) PlaceholderMesh->SetVisibility(false);

	if (bRenders)
	{
		// Created only where something is drawn, so StatusFX stays null on a dedicated server and
		// every use has to test it.
		UVornStatusFXComponent* Status = NewObject<UVornStatusFXComponent>(this, nullptr, "StatusFX");
		Status->RegisterComponent();
		StatusFX = Status;
		if (SelectionRing && !SelectionRingMaterial)
		{
			// The ring is a ground-indicator plane when that content exists, else the tinted cylinder.
			SelectionRingMaterial = AVornGroundIndicators::SetupIndicatorMesh(SelectionRing.Get());
			if (!SelectionRingMaterial) SelectionRingMaterial = SelectionRing->CreateDynamicMaterialInstance(0);
		}
		if (AbilitySystem)
		{
			// Both tags feed the same handler, which reads neither the tag nor the count and
			// simply decides visibility again. Further stacks of a tag already held raise no
			// event.
			InvisibleTagHandle = AbilitySystem->RegisterGameplayTagEvent(TAG_State_Invisible, EGameplayTagEventType::NewOrRemoved)
				.AddUObject(this, &AVornUnitBase::OnVisibilityTagChanged);
			RevealedTagHandle = AbilitySystem->RegisterGameplayTagEvent(TAG_State_Revealed, EGameplayTagEventType::NewOrRemoved)
				.AddUObject(this, &AVornUnitBase::OnVisibilityTagChanged);
		}
		UpdateFogHidden();
	}

	// Comes after the body, the static model and the ring material are in place, so the colours go
	// to the materials actually in use.
	ApplyTeamColors();

	// A living unit is finished here; what follows deals with a unit that is already dead as it
	// begins play.
	if (!bIsDead)
	{
		DeployGlow();
		return;
	}
	// A client that joins late sees a corpse at rest instead of a fresh fall.
	if (!HasAuthority() && AVornGameState::Get(this) && DeathServerTime > 0.f)
		DeathAgeAtBeginPlay = std::max(0.f, static_cast<float>(GetServerTimeSeconds() - DeathServerTime));
	// The age is set before this call so that it is known when the corpse is drawn. A death at 100
	// s met at 112.5 s gives 12.5, and a clock still behind the death time gives 0.
	RefreshLifeStateVisuals();
}

void AVornUnitBase::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	// A timer left running would call into a unit that is no longer in play.
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearAllTimersForObject(this);
	Super::EndPlay(EndPlayReason);
}

void AVornUnitBase::PossessedBy(AController* NewController)
{
	Super::PossessedBy(NewController);
	// The actor info keeps the controller it found when it was filled, so it has to be rebuilt for
	// the new one.
	if (AbilitySystem) AbilitySystem->InitAbilityActorInfo(this, this);
}

// Runs on the server at begin play, since only the server decides how often and in which order
// units are sent. The kind must be set by then: a later change of UnitKind does not come back
// here.
void AVornUnitBase::ApplyNetRatesByKind()
{
	switch (UnitKind)
	{
	case EVornUnitKind::Commander:
		NetUpdateFrequency = 30.f;
		NetPriority = 3.f;
		SetNetDormancy(DORM_Never);
		break;
	case EVornUnitKind::SquadSoldier:
	case EVornUnitKind::Drone:
		NetUpdateFrequency = 20.f;
		NetPriority = 2.f;
		SetNetDormancy(DORM_Never);
		break;
	case EVornUnitKind::Structure:
	case EVornUnitKind::Ancient:
		// Buildings change rarely; damage wakes them with forced updates.
		NetUpdateFrequency = 2.f;
		// A dormant building sends nothing by itself. UpdateStructureHealthPush forces an update
		// when its health has moved far enough.
		SetNetDormancy(DORM_DormantAll);
		break;
	// Lane creeps are not named above, so they land here, at half a squad soldier's rate and
	// priority.
	default:
		NetUpdateFrequency = 10.f;
		NetPriority = 1.f;
		SetNetDormancy(DORM_Never);
		break;
	}
}

void AVornUnitBase::OnMoveSpeedAttributeChanged(const FOnAttributeChangeData& /*Data*/)
{
	RefreshMaxWalkSpeed();
}

void AVornUnitBase::OnVisibilityTagChanged(const FGameplayTag /*Tag*/, int32 /*NewCount*/)
{
	const UWorld* World = GetWorld();
	// A tag can change before the world has begun play; that change is not lost, because BeginPlay
	// updates the fog itself.
	if (World && World->HasBegunPlay() && !World->IsDedicatedServer()) UpdateFogHidden();
}

void AVornUnitBase::DeployGlow()
{
	const UWorld* World = GetWorld();
	if (!bDeployFXOnSpawn || !StatusFX || !World || World->IsDedicatedServer() || bHiddenByFog || bIsDead) return;
	// Zero or less means that no start of life has been recorded, so there is no moment to compare
	// with.
	if (LifeStartServerTime <= 0.f) return;
	const double Now = GetServerTimeSeconds();
	// Only a fresh arrival glows. With a life start of 60 s the effect plays from 59.5 to 60.75:
	// the early half second allows for a client clock that runs behind, and a unit first seen
	// later stays plain.
	if (Now < LifeStartServerTime - 0.5 || Now > LifeStartServerTime + 0.75) return;
	if (!UVornGameSettings::Get()->bDeployFX || !VornInterfaceOptions::GetDeployFX()) return;

	// Gold is what remains when no relation is known: no local player, or either side without a
	// team.
	FLinearColor Colour(1.0f, 0.82f, 0.3f, 1.0f);
	const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this);
	const EVornTeam LocalTeam = Vision ? Vision->GetLocalTeam() : EVornTeam::None;
	const AVornPlayerState* LocalPlayer = nullptr;
	for (APlayerController* Controller : World->GetActorsOfClass<APlayerController>())
		if (Controller->IsLocalController())
		{
			LocalPlayer = Controller->GetPlayerState<AVornPlayerState>();
			break;
		}
	// Ownership is tested before the team, because a player's own unit would also pass as an ally:
	// blue for own, green for allied, red for hostile.
	if (LocalPlayer && OwningPlayerState.Get() == LocalPlayer)
		Colour = FLinearColor(0.25f, 0.6f, 1.0f, 1.0f);
	else if (LocalPlayer && LocalTeam != EVornTeam::None && Team == LocalTeam)
		Colour = FLinearColor(0.3f, 0.9f, 0.4f, 1.0f);
	else if (LocalPlayer && LocalTeam != EVornTeam::None && Team != EVornTeam::None)
		Colour = FLinearColor(1.0f, 0.25f, 0.2f, 1.0f);
	StatusFX->PlayDeployFX(Colour, IsCommander() ? 1.4f : 1.0f);
}

void AVornUnitBase::UpdateFogHidden()
{
	const UWorld* World = GetWorld();
	if (!World || World->IsDedicatedServer()) return;
	// Shown unless proven hidden: with fog off, without a vision subsystem, or for a local viewer
	// on neither side, every unit is drawn.
	bool bHide = false;
	if (UVornGameSettings::Get()->bFogOfWarEnabled)
		if (const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this))
		{
			const EVornTeam LocalTeam = Vision->GetLocalTeam();
			if (LocalTeam == EVornTeam::West || LocalTeam == EVornTeam::East) bHide = !Vision->IsUnitVisibleToTeam(this, LocalTeam);
		}
	// The second test catches a hidden flag that was changed elsewhere, so that the actor and
	// bHiddenByFog cannot drift apart. A visible unit with nothing to change returns without
	// touching its sounds.
	if (bHide != bHiddenByFog || IsHidden() != bHide)
	{
		bHiddenByFog = bHide;
		SetActorHiddenInGame(bHide);
	}
	else if (!bHide)
		return;
	// A unit in the fog is heard no more than it is seen: its sounds pause (again at every call while
	// hidden, for sounds started since) and go on when it comes back.
	TArray<UAudioComponent*> Sounds;
	GetComponents(Sounds);
	for (UAudioComponent* Sound : Sounds) Sound->SetPaused(bHide);
}

// Wakes a dormant building when its health has moved by at least one percent of the maximum since
// the last push, or has just become full, so a stream of tiny hits does not send an update each
// time.
void AVornUnitBase::UpdateStructureHealthPush()
{
	if (!HasAuthority() || !IsStructure()) return;
	const float Fraction = GetHealthFraction();
	// The cache holds the last pushed value, not the last seen one, so small steps add up: from
	// 0.80, a drop to 0.795 is skipped, and a further drop to 0.788 is sent.
	const bool bMoved = std::fabs(Fraction - CachedHealthFraction) >= 0.01f;
	// The last bit of a repair can be under one percent: 0.995 to 1 would be skipped above, and
	// clients would keep showing a damaged building.
	const bool bBackToFull = Fraction >= 1.f && CachedHealthFraction < 1.f;
	if (!bMoved && !bBackToFull) return;
	CachedHealthFraction = Fraction;
	ForceNetUpdate();
}

// ---------------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------------

UAbilitySystemComponent* AVornUnitBase::GetAbilitySystemComponent() const
{
	return AbilitySystem.Get();
}

AVornPlayerState* AVornUnitBase::GetOwningPlayerState() const
{
	return OwningPlayerState.Get();
}

UVornOrderComponent* AVornUnitBase::GetOrderComponent() const
{
	return OrderComponent.Get();
}

UVornInventoryComponent* AVornUnitBase::GetInventory() const
{
	return InventoryComponent.Get();
}

UVornVisionComponent* AVornUnitBase::GetVision() const
{
	return VisionComponent.Get();
}

// A unit is not its own ally, and units without a team have neither allies nor enemies, so
// IsAllyOf and IsEnemyOf can both be false.
bool AVornUnitBase::IsAllyOf(const AVornUnitBase* Other) const
{
	return Other && Other != this && Team != EVornTeam::None && Other->Team == Team;
}

bool AVornUnitBase::IsEnemyOf(const AVornUnitBase* Other) const
{
	return Other && Other != this && Team != EVornTeam::None && Other->Team != EVornTeam::None && Other->Team != Team;
}

bool AVornUnitBase::IsControlledBy(const AVornPlayerState* InPlayerState) const
{
	// The null test matters: without it a missing player state would count as the controller of
	// every unowned unit.
	return InPlayerState && InPlayerState == OwningPlayerState.Get();
}

bool AVornUnitBase::CanSee(const AVornUnitBase* Other) const
{
	// Units of neither side have no team vision to ask, so the fog does not limit them.
	if (Team != EVornTeam::West && Team != EVornTeam::East) return true;
	// The subsystem is kept after the first lookup, as this is asked often, and looked up again
	// whenever the kept pointer yields null.
	const UVornVisionSubsystem* Vision = KeptVision.Get();
	if (!Vision)
	{
		Vision = UVornVisionSubsystem::Get(this);
		if (!Vision) return true;
		KeptVision = Vision;
	}
	return Vision->IsUnitVisibleToTeam(Other, Team);
}

bool AVornUnitBase::HasHeldStateTag(FGameplayTag Tag) const
{
	// Every count comes from a tag the unit holds itself (a parent counts through its children), and most
	// units hold none most of the time: an empty set answers first, without a lookup or a look at the tag
	// (HasStateTag's mark has answered before for a set known to be empty).
	const UVornAbilitySystemComponent* System = AbilitySystem.Get();
	return System && !System->GetOwnedGameplayTags().IsEmpty() && Tag.IsValid() && System->HasMatchingGameplayTag(Tag);
}

void AVornUnitBase::OnStateTagsChanged(const FGameplayTag, int32 NewCount)
{
	// Every tag that comes to be held has some count rise from none (its own, at least, while the set was
	// empty), which tells this at once; the set is looked at only when a count fell to none. A set emptied
	// without telling only leaves the mark on, which costs the look it would have saved.
	if (NewCount > 0)
	{
		bMayHoldStateTags = true;
		return;
	}
	const UVornAbilitySystemComponent* System = AbilitySystem.Get();
	bMayHoldStateTags = System && !System->GetOwnedGameplayTags().IsEmpty();
}

bool AVornUnitBase::IsStunned() const { return HasStateTag(TAG_State_Stunned); }
bool AVornUnitBase::IsSilenced() const { return HasStateTag(TAG_State_Silenced); }
bool AVornUnitBase::IsRooted() const { return HasStateTag(TAG_State_Rooted); }
bool AVornUnitBase::IsDisarmed() const { return HasStateTag(TAG_State_Disarmed); }
bool AVornUnitBase::IsChanneling() const { return HasStateTag(TAG_State_Channeling); }

float AVornUnitBase::GetHealth() const { return Attributes ? Attributes->GetHealth() : 0.f; }
// Without attributes the health is 0 but the maximum is 1, so a caller that divides the two gets
// an empty bar and no division by zero.
float AVornUnitBase::GetMaxHealth() const { return Attributes ? Attributes->GetMaxHealth() : 1.f; }
float AVornUnitBase::GetEnergy() const { return Attributes ? Attributes->GetEnergy() : 0.f; }
float AVornUnitBase::GetMaxEnergy() const { return Attributes ? Attributes->GetMaxEnergy() : 1.f; }
float AVornUnitBase::GetArmor() const { return Attributes ? Attributes->GetArmor() : 0.f; }
float AVornUnitBase::GetAttackDamage() const { return Attributes ? Attributes->GetAttackDamage() : 0.f; }
float AVornUnitBase::GetMoveSpeed() const { return Attributes ? Attributes->GetMoveSpeed() : Stats.MoveSpeed; }

float AVornUnitBase::GetHealthFraction() const
{
	if (!Attributes) return 0.f;
	const float Max = Attributes->GetMaxHealth();
	if (Max <= 0.f) return 0.f;
	// Health above the maximum, as when the maximum has just dropped, still reads as 1.
	return std::clamp(Attributes->GetHealth() / Max, 0.f, 1.f);
}

double AVornUnitBase::GetServerTimeSeconds() const
{
	return AVornGameState::GetServerTime(this);
}

// Counts from when the unit began play on this machine, so a client that has only just received an
// old unit gets a small number. GetLifeSeconds measures the life itself on the server's clock.
float AVornUnitBase::GetExistedSeconds() const
{
	const UWorld* World = GetWorld();
	if (!World || BeganPlayWorldTime < 0.0) return 0.f;
	return std::max(0.f, static_cast<float>(World->GetTimeSeconds() - BeganPlayWorldTime));
}

float AVornUnitBase::GetLifeSeconds() const
{
	return std::max(0.f, static_cast<float>(GetServerTimeSeconds() - LifeStartServerTime));
}

// Gives 0 for the viewer's own unit, 1 for an ally, 2 for an enemy and 3 when either side has no
// team. Ownership comes first, so an own unit without a team is still 0.
int32 AVornUnitBase::GetRelationForMinimap(const AVornPlayerState* ViewerPlayerState, EVornTeam ViewerTeam) const
{
	if (IsControlledBy(ViewerPlayerState)) return 0;
	if (ViewerTeam == EVornTeam::None || Team == EVornTeam::None) return 3;
	return ViewerTeam == Team ? 1 : 2;
}

// Gives 0 or 1 for West, 2 or 3 for East, and -1 when no team uniform applies. It depends only on
// the team, the seed and the settings, so machines that share these pick the same variant.
int32 AVornUnitBase::GetUniformIndex() const
{
	if (!Visuals.bTeamUniform || !UVornGameSettings::Get()->bTeamUniforms) return -1;
	if (Team != EVornTeam::West && Team != EVornTeam::East) return -1;
	// Unsigned arithmetic wraps on overflow by definition; the same steps on signed integers would
	// be undefined.
	const uint32 X = (static_cast<uint32>(VisualSeed) ^ 0x2545f491u) * 196314165u + 907633515u;
	// The top 23 bits become a fraction from 0 up to but not including 1, so doubling and
	// truncating gives 0 or 1. For X = 0xC0000000 the fraction is 0.75, doubled 1.5, truncated 1:
	// variant 3 for East.
	const double Fraction = static_cast<double>(X >> 9) / static_cast<double>(1u << 23);
	return (Team == EVornTeam::West ? 0 : 2) + static_cast<int32>(2.0 * Fraction);
}

AVornUnitBase* AVornUnitBase::GetOwnerCommander() const
{
	const AVornPlayerState* Owner = OwningPlayerState.Get();
	return Owner ? Owner->GetCommander() : nullptr;
}

// The items sit on the player's commander, so any unit of that player reaches them through it;
// null without an owner or a commander.
UVornInventoryComponent* AVornUnitBase::GetOwnerInventory() const
{
	const AVornUnitBase* Commander = GetOwnerCommander();
	return Commander ? Commander->InventoryComponent.Get() : nullptr;
}

bool AVornUnitBase::IsEnemyTargetWithin(const AVornUnitBase* Other, float Radius) const
{
	if (bIsDead || !Other || Other == this || Other->bIsDead || !IsEnemyOf(Other) || Other->IsStructure()) return false;
	// The server asks team vision. A client uses the flag that UpdateFogHidden keeps, which tells
	// what the local player's side sees, not this unit's side.
	const bool bVisible = HasAuthority() ? CanSee(Other) : !Other->bHiddenByFog;
	if (!bVisible) return false;
	// Height is left out, so a target on a ridge is as near as its place on the map, and one
	// exactly at the radius still counts.
	return FVector::Dist2D(GetActorLocation(), Other->GetActorLocation()) <= Radius;
}

bool AVornUnitBase::IsAlliedTroop(const AVornUnitBase* Other) const
{
	if (!Other || Other == this || Other->bIsDead || !IsAllyOf(Other)) return false;
	// Commanders, drones and buildings of the same side are allies but not troops.
	return Other->UnitKind == EVornUnitKind::LaneCreep || Other->UnitKind == EVornUnitKind::SquadSoldier;
}

bool AVornUnitBase::IsFacingPoint(const FVector& Point, float Angle) const
{
	const FVector Location = GetActorLocation();
	const FVector Delta = Point - Location;
	// A point on the unit's own spot has no direction, so it counts as faced; otherwise a unit
	// could go on turning towards nothing.
	if (std::fabs(Delta.X) <= 0.0001 && std::fabs(Delta.Y) <= 0.0001) return true;
	const double Yaw = FMath::RadiansToDegrees(FMath::Atan2(Delta.Y, Delta.X));
	// The difference is taken the short way round: from 170 to -170 degrees is 20, not 340. Angle
	// is allowed to each side, so 30 accepts a cone of 60.
	return std::fabs(FMath::FindDeltaAngleDegrees(GetActorRotation().Yaw, Yaw)) <= Angle;
}

void AVornUnitBase::GetMissFactorsAgainst(const AVornUnitBase* Target, bool& bOutSmoke, bool& bOutHighGround) const
{
	// Cleared before any return, so the caller never reads leftovers. Attacks that are not bullets
	// leave both false.
	bOutSmoke = false;
	bOutHighGround = false;
	if (!Target || Stats.AttackDamageType != EVornDamageType::Bullet) return;
	bOutSmoke = Target->HasStateTag(TAG_State_InSmoke);
	// Drones and buildings shoot without a high-ground penalty, though smoke on the target still
	// counts for them.
	if (UnitKind == EVornUnitKind::Drone || IsStructure()) return;
	if (const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this))
		bOutHighGround = Vision->GetGroundHeightAt(Target->GetActorLocation()) - Vision->GetGroundHeightAt(GetActorLocation()) > 80.f;
}

AVornUnitBase* AVornUnitBase::GetRecentCommanderShooter() const
{
	if (bIsDead) return nullptr;
	AVornUnitBase* Shooter = LastReceivedShooter.Get();
	if (!Shooter || Shooter->bIsDead || !Shooter->IsCommander()) return nullptr;
	const UWorld* World = GetWorld();
	// A shot counts as recent for 1.2 seconds of this machine's world time, after which the
	// shooter is no longer reported.
	if (!World || World->GetTimeSeconds() - LastReceivedShotTime > 1.2) return nullptr;
	return Shooter;
}

int32 AVornUnitBase::GetCommandPostWarmStacks() const
{
	// Turns the warm-up effects into stages 1 to 5, which relies on their enumerators following
	// one another without gaps. Any other effect falls outside that range and gives 0.
	const int32 Stage = static_cast<int32>(LastReceivedShotFX) - static_cast<int32>(EVornShotFX::CommandPostWarm1) + 1;
	if (Stage < 1 || Stage > 5) return 0;
	const UWorld* World = GetWorld();
	// The stage is read from the last shot received, so it lapses by itself once the configured
	// pause has passed without a new one.
	if (!World || World->GetTimeSeconds() - LastReceivedShotTime > UVornGameSettings::Get()->CommandPostWarmupResetSeconds) return 0;
	return Stage;
}

// ---------------------------------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::SetTeam(EVornTeam NewTeam)
{
	// Clients do not set the team themselves; it reaches them by replication, and OnRep_Team then
	// takes the same two steps.
	if (!HasAuthority()) return;
	Team = NewTeam;
	ApplyTeamColors();
	if (HasActorBegunPlay()) UpdateFogHidden();
}

void AVornUnitBase::SetOwningPlayerState(AVornPlayerState* NewPlayerState)
{
	if (!HasAuthority()) return;
	OwningPlayerState = NewPlayerState;
	if (!AbilitySystem) return;
	// Only the owning player's machine needs the unit's active effects (cooldowns, statuses).
	const bool bPlayerOwned = NewPlayerState && Cast<APlayerController>(GetOwner());
	AbilitySystem->SetReplicationMode(bPlayerOwned ? EGameplayEffectReplicationMode::Mixed : EGameplayEffectReplicationMode::Minimal);
}

void AVornUnitBase::SetSelected(bool bNewSelected, bool bByOwner)
{
	if (bNewSelected != bSelected)
	{
		bSelected = bNewSelected;
		bSelectedByOwner = bByOwner;
		UpdateSelectionRing();
		// A dead unit can keep its selected mark, but its ring stays hidden.
		if (SelectionRing) SelectionRing->SetVisibility(bSelected && !bIsDead);
		OnSelectionChanged(bSelected);
		return;
	}
	// Still selected, or still not, but by a different kind of holder: the ring is restyled and no
	// selection change is reported.
	if (bByOwner != bSelectedByOwner)
	{
		bSelectedByOwner = bByOwner;
		UpdateSelectionRing();
	}
}

void AVornUnitBase::SetOutlineStencil(int32 NewValue, bool bForce)
{
	const bool bChanged = NewValue != OutlineStencil;
	OutlineStencil = NewValue;
	// Forcing writes an unchanged value again, which a mesh put in place since the last call would
	// otherwise lack.
	if (bChanged || bForce) ApplyOutlineStencil();
}

void AVornUnitBase::SetMoveSpeedScale(float NewScale)
{
	// Callers may set the same scale over and over; only a real change recomputes the speed,
	// through the same refresh that the speed attribute uses.
	if (std::fabs(NewScale - MoveSpeedScale) <= 1e-8f) return;
	MoveSpeedScale = NewScale;
	RefreshMaxWalkSpeed();
}

void AVornUnitBase::SetFacingYaw(float Yaw)
{
	// A corpse keeps the facing it fell with.
	if (bIsDead) return;
	SetActorRotation(FRotator(0.0, Yaw, 0.0));
}

void AVornUnitBase::ShowTimedBadge(EVornUnitBadge InBadge, float Seconds)
{
	// Written as a negated comparison so that a NaN duration is refused along with zero and
	// negative ones.
	if (!HasAuthority() || bIsDead || InBadge == EVornUnitBadge::None || !(Seconds > 0.f)) return;
	MulticastTimedBadge(InBadge, Seconds);
}

// ---------------------------------------------------------------------------------------------------
// Base behaviour of the unit's own virtual operations
// ---------------------------------------------------------------------------------------------------

bool AVornUnitBase::IsInvulnerable(const FVornDamageInfo& /*Info*/) const { return false; }
bool AVornUnitBase::IsTargetable() const { return true; }
bool AVornUnitBase::CanAttack() const { return true; }
// A factor of 1 leaves the damage as it is; a unit kind with its own protection overrides this.
float AVornUnitBase::GetDamageTakenMultiplier(const FVornDamageInfo& /*Info*/) const { return 1.f; }
void AVornUnitBase::OnDeath(AVornUnitBase* /*Killer*/) {}
void AVornUnitBase::ApplyLegacyBalance() {}
void AVornUnitBase::OnAttackHit(AVornUnitBase* /*Target*/, float /*Damage*/) {}
// Hands the damage back unchanged and leaves bCritical as the caller set it, so an override has to
// raise the flag itself.
float AVornUnitBase::ModifyAttackDamage(AVornUnitBase* /*Target*/, float Damage, bool& /*bCritical*/) { return Damage; }
bool AVornUnitBase::TryPrecisionShot(AVornUnitBase* /*Target*/, bool /*bHindered*/) { return false; }
void AVornUnitBase::ResetPrecision() {}
void AVornUnitBase::OnAttackTargetChanged(AVornUnitBase* /*Target*/) {}
EVornShotFX AVornUnitBase::GetShotFX(const AVornUnitBase* /*Target*/) const { return EVornShotFX::Normal; }
AVornUnitBase* AVornUnitBase::FindReplacementTarget() const { return nullptr; }
bool AVornUnitBase::UsesNavigation() const { return true; }
float AVornUnitBase::GetDigRate() const { return 1.f; }
float AVornUnitBase::GetTrenchHealthBonus() const { return 0.f; }
// Any living unit can be selected, hostile ones and buildings included; whether it takes commands
// is answered separately by AcceptsOrders.
bool AVornUnitBase::CanBeSelectedBy(const AVornPlayerController* /*Player*/) const { return !bIsDead; }
bool AVornUnitBase::AcceptsOrders() const { return !bIsDead && !IsStructure(); }
bool AVornUnitBase::IsOrderJammed() const { return false; }
bool AVornUnitBase::HandleShotImpactFX(const FVector& /*Point*/, const FVector& /*Direction*/) { return false; }
void AVornUnitBase::OnWeaponFired(AVornUnitBase* /*Target*/) {}

// ---------------------------------------------------------------------------------------------------
// Team material slots
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::SetTeamSlotColor(UMeshComponent* Mesh, const FLinearColor& Color)
{
	if (!Mesh) return;
	const int32 Slot = Mesh->GetMaterialIndex(TeamSlotName);
	// A mesh without the slot is left as it is, rather than having some other material tinted.
	if (Slot == INDEX_NONE) return;
	if (UMaterialInstanceDynamic* Material = Mesh->CreateDynamicMaterialInstance(Slot))
		Material->SetVectorParameterValue(TeamColorParameter, Color);
}

// Null stands for both a missing mesh and a mesh without a team slot; unlike the setter, this
// creates no material instance.
UMaterialInterface* AVornUnitBase::GetTeamSlotMaterial(UMeshComponent* Mesh)
{
	if (!Mesh) return nullptr;
	const int32 Slot = Mesh->GetMaterialIndex(TeamSlotName);
	return Slot == INDEX_NONE ? nullptr : Mesh->GetMaterial(Slot);
}
