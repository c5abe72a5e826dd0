/*
 * Runs a team's case as a state machine: at base, carried, dropped or cooling down. HandleTouch
 * starts a carry or sends a dropped case home, and Tick on the authority watches the carrier, the
 * delivery distance and the timed states. Leaving the carried state goes through ReleaseCarrier,
 * which undoes what TakeCase did to the unit. StateTimer is shared by the dropped and cooldown
 * states, so each change of state resets it. State changes end in OnRep_State, which the authority
 * calls by hand and clients run on replication.
 */
#include "Korvandrel/Map/VornIntelCase.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/TargetTagsGameplayEffectComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornMapObjects.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UGE_VornCarryingIntel)
VORN_IMPLEMENT_CLASS(AVornIntelCase)

VORN_BEGIN_PROPERTIES(AVornIntelCase)
	VORN_PROPERTY(OwnerTeam);
	VORN_PROPERTY(DroppedSeconds);
	VORN_PROPERTY(CooldownSeconds);
	VORN_PROPERTY(DeliverRadius);
	VORN_PROPERTY(CarrierEffect);
VORN_END_PROPERTIES()

UGE_VornCarryingIntel::UGE_VornCarryingIntel()
{
	// No duration ends this effect; it lasts until ReleaseCarrier removes it through the stored
	// handle.
	DurationPolicy = EGameplayEffectDurationType::Infinite;
	FGameplayModifierInfo Slow;
	Slow.Attribute = UVornAttributeSet::GetMoveSpeedAttribute();
	Slow.ModifierOp = EGameplayModOp::MultiplyAdditive;
	// A multiplier of 0.8 takes a fifth off the move speed when no other modifier acts on it.
	Slow.ModifierMagnitude = FGameplayEffectModifierMagnitude(FScalableFloat(0.8f));
	Modifiers.push_back(Slow);
	UTargetTagsGameplayEffectComponent* TargetTags = CreateDefaultSubobject<UTargetTagsGameplayEffectComponent>("TargetTags");
	FInheritedTagContainer GrantedTags;
	GrantedTags.AddTag(TAG_State_Carrying_Intel);
	GrantedTags.AddTag(TAG_State_Revealed);
	TargetTags->SetAndApplyTargetTagChanges(GrantedTags);
	GEComponents.push_back(TargetTags);
}

namespace
{
	FString TeamText(EVornTeam Team) { return VornTeamUtil::GetTeamDisplayName(Team); }

	bool IsLivingCommander(const AVornUnitBase* Unit)
	{
		return Unit && Unit->IsAlive() && Unit->GetUnitKind() == EVornUnitKind::Commander;
	}

	void SetCaseCollision(UStaticMeshComponent* Mesh, bool bOn)
	{
		// QueryOnly lets traces find the case without giving it a physical body that units could
		// bump into.
		Mesh->SetCollisionEnabled(bOn ? ECollisionEnabled::QueryOnly : ECollisionEnabled::NoCollision);
	}
}

AVornIntelCase::AVornIntelCase()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.TickInterval = 0.2f;
	bReplicates = true;
	SetReplicateMovement(true);
	bAlwaysRelevant = true;
	SetNetUpdateFrequency(5.f);
	CarrierEffect = UGE_VornCarryingIntel::StaticClass();

	CaseMesh = CreateDefaultSubobject<UStaticMeshComponent>("Case");
	VornMapObjects::SetupBasicShape(CaseMesh.Get(), "Cube");
	CaseMesh->SetRelativeScale3D(FVector(0.6, 0.4, 0.4));
	// Only the cursor's trace meets it.
	CaseMesh->SetCollisionResponseToAllChannels(ECR_Ignore);
	CaseMesh->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
	SetCaseCollision(CaseMesh.Get(), true);
	SetRootComponent(CaseMesh.Get());
}

void AVornIntelCase::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornIntelCase, State);
	DOREPLIFETIME(AVornIntelCase, Carrier);
}

AVornUnitBase* AVornIntelCase::GetCarrier() const
{
	return Carrier.Get();
}

// ---- Rules -----------------------------------------------------------------------------------------------

bool AVornIntelCase::CanInteract(const AVornUnitBase* Unit) const
{
	// Repeats the conditions of HandleTouch without acting on them; change both together, or what
	// is offered and what happens will differ.
	if (!IsLivingCommander(Unit)) return false;
	if (State == EIntelState::Dropped && Unit->GetTeam() == OwnerTeam) return true;
	if (State == EIntelState::Carried || State == EIntelState::Cooldown) return false;
	// Only the at-base and dropped states get this far, so an enemy commander can also pick the
	// case up from where it fell.
	return Unit->GetTeam() != EVornTeam::None && OwnerTeam != EVornTeam::None && Unit->GetTeam() != OwnerTeam;
}

void AVornIntelCase::HandleTouch(AVornUnitBase* Unit)
{
	if (!HasAuthority() || !IsLivingCommander(Unit)) return;
	// Tested before the enemy rule, since a commander of the owning team returns a dropped case
	// and never carries it.
	if (State == EIntelState::Dropped && Unit->GetTeam() == OwnerTeam)
	{
		VORN_LOG(LogVorn, Log, "Carga de Inteligencia do time %s devolvida por %s", TeamText(OwnerTeam).c_str(), Unit->GetName().c_str());
		ReturnToBase();
		return;
	}
	if (State == EIntelState::Carried || State == EIntelState::Cooldown) return;
	if (Unit->GetTeam() == EVornTeam::None || OwnerTeam == EVornTeam::None || Unit->GetTeam() == OwnerTeam) return;
	TakeCase(Unit);
}

void AVornIntelCase::TakeCase(AVornUnitBase* Unit)
{
	State = EIntelState::Carried;
	StateTimer = 0.f;
	Carrier = Unit;
	// The handle is kept so that exactly this effect can be removed later. A unit without an
	// ability system still carries the case, only without the slowdown and the tags.
	if (UAbilitySystemComponent* Abilities = Unit->GetAbilitySystemComponent(); Abilities && CarrierEffect)
		CarrierEffectHandle = Abilities->BP_ApplyGameplayEffectToSelf(CarrierEffect, 1.f, Abilities->MakeEffectContext());
	// While carried, the case must not block the cursor's trace above the unit's head.
	SetCaseCollision(CaseMesh.Get(), false);
	AttachToActor(Unit, FAttachmentTransformRules::SnapToTargetNotIncludingScale);
	// Has to follow the attachment: snapping puts the case at the carrier's origin, and this lifts
	// it 130 units above.
	CaseMesh->SetRelativeLocation(FVector(0.0, 0.0, 130.0));
	Unit->OnUnitDied.AddUObject(this, &AVornIntelCase::HandleCarrierDied);
	VORN_LOG(LogVorn, Log, "%s pegou a Carga de Inteligencia do time %s", Unit->GetName().c_str(), TeamText(OwnerTeam).c_str());
	OnRep_State();
}

void AVornIntelCase::HandleCarrierDied(AVornUnitBase* Victim, AVornUnitBase* /*Killer*/)
{
	// Ignores the death of a unit that isn't the current carrier, and a second report once the
	// case has dropped.
	if (State == EIntelState::Carried && Victim && Victim == Carrier.Get()) Drop();
}

void AVornIntelCase::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!HasAuthority()) return;
	switch (State)
	{
	case EIntelState::Dropped:
		StateTimer += DeltaSeconds;
		if (StateTimer >= DroppedSeconds)
		{
			VORN_LOG(LogVorn, Log, "Carga de Inteligencia do time %s voltou para a base", TeamText(OwnerTeam).c_str());
			ReturnToBase();
		}
		break;
	case EIntelState::Cooldown:
		StateTimer += DeltaSeconds;
		if (StateTimer >= CooldownSeconds) ReturnToBase();
		break;
	case EIntelState::Carried:
	{
		const AVornUnitBase* Unit = Carrier.Get();
		// Backs up the death event: a carrier that vanished or died without one still loses the
		// case on the next tick.
		if (!Unit || !Unit->IsAlive())
		{
			Drop();
			break;
		}
		const FVector Where = Unit->GetActorLocation();
		const UWorld* World = GetWorld();
		for (TActorIterator<AVornAncient> It(World); It; ++It)
		{
			const AVornAncient* Post = *It;
			if (Post->GetTeam() != Unit->GetTeam() || !Post->IsAlive()) continue;
			const FVector PostLocation = Post->GetActorLocation();
			// Only the horizontal distance counts, so a post on higher ground can still be
			// reached; exactly DeliverRadius is close enough.
			if (std::hypot(PostLocation.X - Where.X, PostLocation.Y - Where.Y) > DeliverRadius) continue;
			Deliver();
			// Deliver has cleared the carrier, so the search must stop here or a second post in
			// range would deliver again.
			break;
		}
		break;
	}
	case EIntelState::AtBase: break;
	}
}

void AVornIntelCase::Deliver()
{
	// Read before ReleaseCarrier clears Carrier; the game mode needs the team at the end.
	const EVornTeam CarrierTeam = Carrier ? Carrier->GetTeam() : EVornTeam::None;
	VORN_LOG(LogVorn, Log, "%s entregou a Carga de Inteligencia do time %s", Carrier ? Carrier->GetName().c_str() : "?",
		TeamText(OwnerTeam).c_str());
	ReleaseCarrier();
	State = EIntelState::Cooldown;
	StateTimer = 0.f;
	SetActorHiddenInGame(true);
	OnRep_State();
	// Told last, when the case is already released, hidden and in cooldown, so the game mode sees
	// the finished state.
	if (AVornGameMode* GameMode = AVornGameMode::Get(this)) GameMode->OnIntelCaptured(CarrierTeam, OwnerTeam);
}

float AVornIntelCase::FindGroundZ(const FVector& Location, float HintZ) const
{
	return AVornGroundIndicators::TraceGroundZ(this, Location, HintZ);
}

void AVornIntelCase::Drop()
{
	// A dead carrier's capsule stands above the ground: the case lands on the ground under his feet.
	FVector Where = Carrier ? Carrier->GetActorLocation() : GetActorLocation();
	// The ground search starts from the feet: with the actor at 100 and a half height of 88, the
	// hint is 12. Without a carrier, the case's own height serves.
	float FeetZ = static_cast<float>(Where.Z);
	if (Carrier)
		if (const UCapsuleComponent* Capsule = Carrier->GetCapsuleComponent()) FeetZ -= Capsule->GetScaledCapsuleHalfHeight();
	// Comes after the position is read, since it clears Carrier, and before the move, so the case
	// is placed as a detached actor.
	ReleaseCarrier();
	Where.Z = FindGroundZ(Where, FeetZ) + HeightAboveGround;
	SetActorLocation(Where);
	State = EIntelState::Dropped;
	StateTimer = 0.f;
	VORN_LOG(LogVorn, Log, "Carga de Inteligencia do time %s caiu no chao", TeamText(OwnerTeam).c_str());
	OnRep_State();
}

void AVornIntelCase::ReleaseCarrier()
{
	// Also runs when nobody carries the case, as when a dropped one goes home; the unit's part is
	// then skipped.
	if (AVornUnitBase* Unit = Carrier.Get())
	{
		if (CarrierEffectHandle.IsValid())
			if (UAbilitySystemComponent* Abilities = Unit->GetAbilitySystemComponent()) Abilities->RemoveActiveGameplayEffect(CarrierEffectHandle, -1);
		// Without this, a unit that takes the case twice would be subscribed twice.
		Unit->OnUnitDied.RemoveAll(this);
	}
	// Forgets the old handle, so a later carrier without an effect isn't released with a stale
	// one.
	CarrierEffectHandle = FActiveGameplayEffectHandle();
	DetachFromActor(FDetachmentTransformRules::KeepWorldTransform);
	SetCaseCollision(CaseMesh.Get(), true);
	Carrier = nullptr;
}

void AVornIntelCase::ReturnToBase()
{
	ReleaseCarrier();
	SetActorLocation(HomeLocation);
	SetActorHiddenInGame(false);
	State = EIntelState::AtBase;
	StateTimer = 0.f;
	OnRep_State();
}

// ---- Presentation ----------------------------------------------------------------------------------------

FLinearColor AVornIntelCase::GetStateColor(EVornTeam Team, EIntelState InState)
{
	// Carried and dropped look the same for both teams; at base and in cooldown the owner's colour
	// applies.
	if (InState == EIntelState::Carried) return FLinearColor(1.f, 0.9f, 0.2f, 1.f);
	if (InState == EIntelState::Dropped) return FLinearColor(1.f, 0.5f, 0.1f, 1.f);
	return VornTeamUtil::GetTeamColor(Team);
}

void AVornIntelCase::OnRep_State()
{
	// Derives visibility from State, so clients hide and show the case without a message of their
	// own.
	SetActorHiddenInGame(State == EIntelState::Cooldown);
	DisplayColor = GetStateColor(OwnerTeam, State);
	if (CaseMaterial) CaseMaterial->SetVectorParameterValue(FName("Color"), DisplayColor);
}

void AVornIntelCase::BeginPlay()
{
	Super::BeginPlay();
	// Taken before the case can move; ReturnToBase always comes back here. A home at 150 over
	// ground at 100 gives a height of 50, which Drop adds to the ground it finds, within the
	// limit.
	HomeLocation = GetActorLocation();
	// A case set on a crate or a table at home still lands on the ground when dropped.
	HeightAboveGround = std::clamp(static_cast<float>(HomeLocation.Z) - FindGroundZ(HomeLocation, static_cast<float>(HomeLocation.Z)),
		0.f, MaxHeightAboveGround);
	VornMapObjects::SetStaticMeshByName(CaseMesh.Get(), "SM_IntelCase", CaseMesh->GetRelativeLocation());
	// Made after the mesh is chosen, so the tint belongs to the mesh on show; the call below then
	// paints it, as an earlier OnRep_State had no material to colour.
	CaseMaterial = VornMapObjects::MakeTintMaterial(CaseMesh.Get());
	OnRep_State();
}
