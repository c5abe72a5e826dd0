#include "Engine/World/Components/PrimitiveComponent.h"

#include "Engine/Collision/CollisionProfile.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UPrimitiveComponent)

UPrimitiveComponent::UPrimitiveComponent() = default;

void UPrimitiveComponent::SetCollisionProfileName(FName InProfileName)
{
	CollisionProfileName = InProfileName;
	FCollisionResponseTemplate Template;
	if (!UCollisionProfile::GetProfileTemplate(InProfileName, Template)) return;
	CollisionEnabled = Template.CollisionEnabled;
	ObjectType = Template.ObjectType;
	CollisionResponses = Template.ResponseToChannels;
}

void UPrimitiveComponent::SetCustomDepthStencilValue(int32 Value)
{
	CustomDepthStencilValue = FMath::Clamp(Value, 0, 255);
}

void UPrimitiveComponent::SetMaterialByName(FName MaterialSlotName, UMaterialInterface* Material)
{
	const int32 Index = GetMaterialIndex(MaterialSlotName);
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
		SetMaterial(ElementIndex, SourceMaterial);
		Material = SourceMaterial;
	}
	if (UMaterialInstanceDynamic* Existing = Cast<UMaterialInstanceDynamic>(Material)) return Existing;
	if (!Material) return nullptr;
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, this, OptionalName);
	SetMaterial(ElementIndex, Instance);
	return GetMaterial(ElementIndex) == Instance ? Instance : nullptr;
}

bool UPrimitiveComponent::WasRecentlyRendered(float /*Tolerance*/) const
{
	const UWorld* World = GetWorld();
	return World && !World->IsDedicatedServer() && IsVisible();
}
