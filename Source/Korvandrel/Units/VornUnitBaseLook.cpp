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
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornTracerLibrary.h"

#include <algorithm>
#include <cstdlib>

namespace
{
	const FName ColorParameter("Color");

	bool Renders(const UObject* Context)
	{
		const UWorld* World = Context ? Context->GetWorld() : nullptr;
		return World && !World->IsDedicatedServer();
	}

	float Random01()
	{
		return static_cast<float>(std::rand() & 0x7fff) / 32767.f;
	}

	// The engine's basic cylinder is 100 units across and tall, centred on its component.
	constexpr double PlaceholderHalfSize = 50.0;

	// A burnt-out building keeps smoking this long after its destruction.
	constexpr float DeadFireSeconds = 12.f;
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
			if (bIsDead && StaticModelDestroyedMesh && IsStructure() && !Visuals.bStaticModelDestroyedFinalSize)
			{
				// A ruin is sized by the building's footprint, never taller than 1.3 of it.
				const UCapsuleComponent* Capsule = GetCapsuleComponent();
				const double Footprint = (Capsule ? Capsule->GetScaledCapsuleRadius() : 130.0) / 130.0;
				Scale = FVector(Footprint, Footprint, std::min(Footprint, 1.3));
			}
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
		if (HasActorBegunPlay() && !bHiddenByFog) UVornAudioLibrary::PlayDeath(this, GetActorLocation());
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

void AVornUnitBase::UpdateBlobShadow()
{
}

void AVornUnitBase::RefreshMaxWalkSpeed()
{
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	if (!Movement || !Attributes) return;
	Movement->MaxWalkSpeed = Attributes->GetMoveSpeed() * MoveSpeedScale * TerrainSpeedFactor;
}

void AVornUnitBase::UpdateDamageFires(float DeltaSeconds)
{
	if (!Renders(this)) return;
	const float Now = static_cast<float>(GetWorld()->GetTimeSeconds());
	const float Fraction = bIsDead ? 0.f : GetHealthFraction();
	if (!bIsDead && Fraction >= 0.6f) return;
	if (bIsDead && Now - LocalDeathTime > DeadFireSeconds) return;

	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	const float Radius = Capsule ? Capsule->GetScaledCapsuleRadius() : 40.f;
	if (FirePoints.empty())
	{
		const UStaticMeshComponent* Placeholder = PlaceholderMesh.Get();
		if (!Placeholder) return;
		const FVector Origin = Placeholder->GetComponentLocation() - GetActorLocation();
		const FVector HalfExtent = Placeholder->GetComponentScale() * PlaceholderHalfSize;
		const float HalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 90.f;
		for (int32 Index = 0; Index < 3; ++Index)
		{
			FVector Point;
			Point.X = Origin.X + (-0.4 + Random01() * 0.8) * HalfExtent.X;
			Point.Y = Origin.Y + (-0.4 + Random01() * 0.8) * HalfExtent.Y;
			Point.Z = ImpactTopHeight > 0.f && !bIsDead ? -HalfHeight + 0.8 * ImpactTopHeight : Origin.Z + 0.8 * HalfExtent.Z;
			FirePoints.push_back(Point);
		}
	}

	const bool bHeavy = bIsDead || Fraction < 0.3f;
	const float Interval = bHeavy ? 0.3f : 0.55f;
	SmokeTimer = std::min(SmokeTimer + DeltaSeconds, Interval * 2.f);
	while (SmokeTimer >= Interval)
	{
		SmokeTimer -= Interval;
		const FVector& Point = FirePoints[static_cast<size_t>(std::rand()) % FirePoints.size()];
		UVornTracerLibrary::SpawnSmokePlume(this, GetActorLocation() + Point + FVector(0.0, 0.0, 30.0), (bHeavy ? 0.42f : 0.32f) * Radius,
			bHeavy ? 0.9f : 0.35f, bHeavy ? 3.2f : 2.4f);
	}
	if (!bHeavy) return;

	FlameNextTimes.resize(FirePoints.size(), 0.f);
	const size_t Burning = bIsDead ? FirePoints.size() : std::min(FirePoints.size(), static_cast<size_t>(Fraction >= 0.15f ? 1 : 2));
	const float FlameSize = std::clamp(0.3f * Radius, 14.f, 60.f);
	for (size_t Index = 0; Index < Burning; ++Index)
	{
		if (FlameNextTimes[Index] > Now) continue;
		const float Duration = UVornTracerLibrary::SpawnFlame(this, GetActorLocation() + FirePoints[Index], FlameSize);
		const float Chained = FlameNextTimes[Index] + Duration;
		FlameNextTimes[Index] = Chained >= Now ? Chained : Now + Duration;
	}
}

void AVornUnitBase::PlayDeployFXNow()
{
	const float Saved = LifeStartServerTime;
	LifeStartServerTime = static_cast<float>(GetServerTimeSeconds());
	DeployGlow();
	LifeStartServerTime = Saved;
}

void AVornUnitBase::UpdateAnimState(float)
{
}
