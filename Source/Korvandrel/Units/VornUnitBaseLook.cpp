// The looks that follow a unit's team and life state, the body built from its visuals, and the walk
// speed that follows its attributes. Nothing here changes gameplay state; a dedicated server skips the
// drawing parts.
#include "Korvandrel/Units/VornUnitBase.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"

namespace
{
	const FName ColorParameter("Color");

	bool Renders(const UObject* Context)
	{
		const UWorld* World = Context ? Context->GetWorld() : nullptr;
		return World && !World->IsDedicatedServer();
	}
}

void AVornUnitBase::ApplyTeamColors()
{
	if (!Renders(this) || !IsActorInitialized()) return;
	const FLinearColor Colour = VornTeamUtil::GetTeamColor(Team);
	if (UStaticMeshComponent* Placeholder = PlaceholderMesh.Get())
	{
		if (bUsesStaticModel)
		{
			SetTeamSlotColor(Placeholder, Colour);
		}
		else
		{
			if (!PlaceholderMaterial) PlaceholderMaterial = Placeholder->CreateDynamicMaterialInstance(0);
			const float Scale = UnitKind == EVornUnitKind::Commander ? 1.f : 0.65f;
			if (UMaterialInstanceDynamic* Material = PlaceholderMaterial.Get())
				Material->SetVectorParameterValue(ColorParameter, FLinearColor(Colour.R * Scale, Colour.G * Scale, Colour.B * Scale, Colour.A * Scale));
		}
	}
	UpdateSelectionRing();
}

void AVornUnitBase::RefreshLifeStateVisuals()
{
	if (bIsDead) Badge = EVornUnitBadge::None;
	if (bUsesSkeletalBody)
	{
		if (bIsDead) StartDeathPresentation();
		else ResetCorpseState();
	}
	else if (UStaticMeshComponent* Placeholder = PlaceholderMesh.Get())
	{
		if (bUsesStaticModel)
		{
			UStaticMesh* Model = bIsDead && StaticModelDestroyedMesh ? StaticModelDestroyedMesh.Get() : StaticModelMesh.Get();
			if (Model) Placeholder->SetStaticMesh(Model);
			FVector Scale = Visuals.StaticModelScale;
			if (bIsDead && !StaticModelDestroyedMesh) Scale.Z *= 0.2;
			Placeholder->SetRelativeScale3D(Scale);
		}
		else
		{
			Placeholder->SetRelativeScale3D(bIsDead ? FVector(1.2, 1.2, 0.15) : FVector(0.8, 0.8, 1.8));
			Placeholder->SetRelativeLocation(bIsDead ? FVector(0.0, 0.0, -80.0) : FVector::ZeroVector);
		}
	}
	if (SelectionRing) SelectionRing->SetVisibility(!bIsDead && bSelected);

	if (bIsDead)
	{
		OnDeathFX();
		return;
	}
	CorpseThrowStartTime = -1.f;
	if (!CorpseMeshOffset.IsZero())
	{
		CorpseMeshOffset = FVector::ZeroVector;
		UpdateMeshPlacement();
	}
	bBloodDropAnchored = false;
	UpdateFogHidden();
	DeployGlow();
	OnReviveFX();
}

void AVornUnitBase::UpdateSelectionRing()
{
	if (!Renders(this)) return;
	if (UMaterialInstanceDynamic* Material = SelectionRingMaterial.Get())
		Material->SetVectorParameterValue(ColorParameter, FLinearColor(0.2f, 1.0f, 0.3f, 1.0f));
}

void AVornUnitBase::BuildBodyFromVisuals()
{
	USkeletalMeshComponent* Body = GetMesh();
	if (!Body || Visuals.BodyMesh.IsNull()) return;
	if (USkeletalMesh* Mesh = Visuals.BodyMesh.LoadSynchronous())
	{
		Body->SetSkeletalMesh(Mesh);
		Body->SetRelativeLocationAndRotation(Visuals.MeshOffset, Visuals.MeshRotation);
		Body->SetRelativeScale3D(FVector(Visuals.MeshScale, Visuals.MeshScale, Visuals.MeshScale));
		bUsesSkeletalBody = true;
	}
}

void AVornUnitBase::ApplyStaticModelMesh()
{
	UStaticMeshComponent* Placeholder = PlaceholderMesh.Get();
	if (!Placeholder || !StaticModelMesh) return;
	Placeholder->SetStaticMesh(StaticModelMesh.Get());
	Placeholder->SetRelativeScale3D(Visuals.StaticModelScale);
}

void AVornUnitBase::UpdateMeshPlacement()
{
}

void AVornUnitBase::UpdateBlobShadow()
{
}

void AVornUnitBase::StartDeathPresentation()
{
}

void AVornUnitBase::ResetCorpseState()
{
	bRagdoll = false;
	bDissolving = false;
	DissolveAmount = 0.f;
}

void AVornUnitBase::PlayStructureDestruction()
{
	LocalDeathTime = static_cast<float>(GetWorld()->GetTimeSeconds());
}

void AVornUnitBase::RefreshMaxWalkSpeed()
{
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	if (!Movement || !Attributes) return;
	Movement->MaxWalkSpeed = Attributes->GetMoveSpeed() * MoveSpeedScale * TerrainSpeedFactor;
}
