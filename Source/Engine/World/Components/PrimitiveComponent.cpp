/*
 * Passes changed collision settings on to the collision scene, answers overlap questions from the
 * list that scene keeps, and reads or replaces materials by slot name. The collision setters write
 * their fields first and then call OnCollisionSettingsChanged, so the scene is told once the new
 * values are in place. The overlap getters only read the stored list and never bring it up to
 * date; its entries are weak, so each one is checked before use. The material helpers go through
 * the virtual slot methods, which derived classes supply.
 */
#include "Engine/World/Components/PrimitiveComponent.h"

#include "Engine/Collision/CollisionProfile.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/World/Actor.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UPrimitiveComponent)

UPrimitiveComponent::UPrimitiveComponent() = default;

void UPrimitiveComponent::SetCollisionProfileName(FName InProfileName)
{
	CollisionProfileName = InProfileName;
	FCollisionResponseTemplate Template;
	// The name is already stored here, so an unknown profile keeps its name while the switch,
	// object type and responses stay as they were.
	if (!UCollisionProfile::GetProfileTemplate(InProfileName, Template)) return;
	CollisionEnabled = Template.CollisionEnabled;
	ObjectType = Template.ObjectType;
	CollisionResponses = Template.ResponseToChannels;
	// One notice after all three fields, so the scene never sees half a profile.
	OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled::Type NewType)
{
	// Setting the same value again returns early and asks for no overlap update.
	if (CollisionEnabled == NewType) return;
	CollisionEnabled = NewType;
	OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetCollisionObjectType(ECollisionChannel Channel)
{
	if (ObjectType == Channel) return;
	ObjectType = Channel;
	OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse)
{
	CollisionResponses.SetResponse(Channel, NewResponse);
	OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetCollisionResponseToAllChannels(ECollisionResponse NewResponse)
{
	CollisionResponses.SetAllChannels(NewResponse);
	OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetCollisionResponseToChannels(const FCollisionResponseContainer& NewResponses)
{
	CollisionResponses = NewResponses;
	OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetGenerateOverlapEvents(bool bInGenerate)
{
	if (bGenerateOverlapEvents == bInGenerate) return;
	bGenerateOverlapEvents = bInGenerate;
	OnCollisionSettingsChanged();
}

void UPrimitiveComponent::OnCollisionSettingsChanged()
{
	// Only a primitive the scene holds has overlaps; constructors and unregistered ones skip the lookup.
	if (!IsRegistered()) return;
	UCollisionScene* Scene = UCollisionScene::Get(GetWorld());
	if (!Scene) return;
	// The scene's record of the body keeps its object type.
	Scene->MarkPrimitiveDirty(this);
	Scene->RequestOverlapUpdate(this);
}

void UPrimitiveComponent::UpdateOverlaps()
{
	// Without a collision scene for the world this does nothing, and the stored list stays as it
	// is.
	if (UCollisionScene* Scene = UCollisionScene::Get(GetWorld())) Scene->UpdateOverlaps(this);
}

void UPrimitiveComponent::GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutComponents) const
{
	OutComponents.clear();
	for (const TWeakObjectPtr<UPrimitiveComponent>& Entry : OverlappingComponents)
		if (UPrimitiveComponent* Other = Entry.Get()) OutComponents.push_back(Other);
}

void UPrimitiveComponent::GetOverlappingActors(TArray<AActor*>& OutActors, TSubclassOf<AActor> ClassFilter) const
{
	OutActors.clear();
	for (const TWeakObjectPtr<UPrimitiveComponent>& Entry : OverlappingComponents)
	{
		const UPrimitiveComponent* Other = Entry.Get();
		AActor* Actor = Other ? Other->GetOwner() : nullptr;
		// An actor being destroyed is left out here, though GetOverlappingComponents may still
		// list its components.
		if (!Actor || Actor->IsActorBeingDestroyed() || (ClassFilter && !Actor->IsA(ClassFilter.Get()))) continue;
		// An actor met through two of its components is added once, at the place of the first.
		if (std::find(OutActors.begin(), OutActors.end(), Actor) == OutActors.end()) OutActors.push_back(Actor);
	}
}

bool UPrimitiveComponent::IsOverlappingComponent(const UPrimitiveComponent* Other) const
{
	if (!Other) return false;
	for (const TWeakObjectPtr<UPrimitiveComponent>& Entry : OverlappingComponents)
		if (Entry.Get() == Other) return true;
	return false;
}

bool UPrimitiveComponent::IsOverlappingActor(const AActor* Other) const
{
	if (!Other) return false;
	// One live component owned by the actor is enough. Unlike GetOverlappingActors, this does not
	// ask whether the actor is being destroyed.
	for (const TWeakObjectPtr<UPrimitiveComponent>& Entry : OverlappingComponents)
		if (const UPrimitiveComponent* Component = Entry.Get(); Component && Component->GetOwner() == Other) return true;
	return false;
}

void UPrimitiveComponent::SetCustomDepthStencilValue(int32 Value)
{
	// 300 is stored as 255 and -1 as 0.
	CustomDepthStencilValue = FMath::Clamp(Value, 0, 255);
}

void UPrimitiveComponent::SetMaterialByName(FName MaterialSlotName, UMaterialInterface* Material)
{
	const int32 Index = GetMaterialIndex(MaterialSlotName);
	// An unknown slot name changes nothing.
	if (Index != INDEX_NONE) SetMaterial(Index, Material);
}

UMaterialInterface* UPrimitiveComponent::GetMaterialByName(FName MaterialSlotName) const
{
	const int32 Index = GetMaterialIndex(MaterialSlotName);
	return Index != INDEX_NONE ? GetMaterial(Index) : nullptr;
}

UMaterialInstanceDynamic* UPrimitiveComponent::CreateDynamicMaterialInstance(int32 ElementIndex, UMaterialInterface* SourceMaterial, FName OptionalName)
{
	if (ElementIndex < 0) return nullptr;
	UMaterialInterface* Material = GetMaterial(ElementIndex);
	if (SourceMaterial)
	{
		// The source goes into the slot before the checks below, so it replaces what was there
		// even when it is itself a dynamic instance and no new one is made.
		SetMaterial(ElementIndex, SourceMaterial);
		Material = SourceMaterial;
	}
	// A second call without a source returns the instance the first call put in the slot, so
	// parameters set on it are kept.
	if (UMaterialInstanceDynamic* Existing = Cast<UMaterialInstanceDynamic>(Material)) return Existing;
	if (!Material) return nullptr;
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, this, OptionalName);
	SetMaterial(ElementIndex, Instance);
	// SetMaterial may refuse the index or, on a plain primitive, ignore it. Reading the slot back
	// means null is returned rather than an instance that the slot does not hold.
	return GetMaterial(ElementIndex) == Instance ? Instance : nullptr;
}

bool UPrimitiveComponent::WasRecentlyRendered(float /*Tolerance*/) const
{
	const UWorld* World = GetWorld();
	// The answer is taken from the present visibility, not from a draw time, so Tolerance has no
	// effect. Outside a world it is false.
	return World && !World->IsDedicatedServer() && IsVisible();
}
