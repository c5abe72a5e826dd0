/*
 * Answers what the vision subsystem asks of a source on each update: whether it is active, for
 * which side, from where and how far. Values come from the overrides or from the owner unit at the
 * moment of the call, so only the owner cast is cached.
 */
#include "Korvandrel/Vision/VornVisionComponent.h"

#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameplayTags.h"

VORN_IMPLEMENT_CLASS(UVornVisionComponent)

namespace
{
	// The subsystem stamps every side but West into East's grids, so a source of no side has to be
	// stopped here.
	bool IsPlayingSide(EVornTeam Team)
	{
		return Team == EVornTeam::West || Team == EVornTeam::East;
	}
}

UVornVisionComponent::UVornVisionComponent()
{
	PrimaryComponentTick.bCanEverTick = false;
}

const AVornUnitBase* UVornVisionComponent::GetOwnerUnit() const
{
	const AActor* Owner = GetOwner();
	if (Owner != CastOwner)
	{
		CastOwner = Owner;
		OwnerUnit = Cast<AVornUnitBase>(Owner);
	}
	return OwnerUnit;
}

float UVornVisionComponent::GetRadius(bool bNight, bool bRaining) const
{
	const AVornUnitBase* Unit = GetOwnerUnit();
	const float Day = DayRadiusOverride > 0.f ? DayRadiusOverride : (Unit ? Unit->Stats.VisionRadiusDay : DayRadiusOverride);
	const float Night = NightRadiusOverride > 0.f ? NightRadiusOverride : (Unit ? Unit->Stats.VisionRadiusNight : NightRadiusOverride);
	// A thermal source keeps its day radius at night, even where its night radius is larger.
	float Radius = bNight && !bThermal ? Night : Day;
	if (Unit && Unit->HasStateTag(TAG_Talent_Vision)) Radius += 300.f;
	// Rain shortens what is seen from the air, the talent's reach included; a trench's lookout is not.
	if (bRaining && bFlying) Radius *= 0.8f;
	// Added after the rain factor: a flying source of 1600 with the talent has (1600 + 300) x 0.8
	// = 1520 in rain, and 1670 in a trench.
	if (Unit && Unit->HasStateTag(TAG_State_InTrench)) Radius += 150.f;
	return Radius;
}

bool UVornVisionComponent::IsActiveSource() const
{
	if (bUseTeamOverride) return IsPlayingSide(TeamOverride) && DayRadiusOverride > 0.f;
	const AVornUnitBase* Unit = GetOwnerUnit();
	return Unit && !Unit->bIsDead && IsPlayingSide(Unit->GetTeam());
}

EVornTeam UVornVisionComponent::GetSourceTeam() const
{
	if (bUseTeamOverride) return TeamOverride;
	const AVornUnitBase* Unit = GetOwnerUnit();
	return Unit ? Unit->GetTeam() : EVornTeam::None;
}

FVector UVornVisionComponent::GetSourceLocation() const
{
	const AActor* Owner = GetOwner();
	return (Owner ? Owner->GetActorLocation() : FVector::ZeroVector) + LocationOffset;
}

void UVornVisionComponent::BeginPlay()
{
	Super::BeginPlay();
	// Registering stamps the source's disc at once, so settings made later show only from the next
	// update.
	if (UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this)) Vision->RegisterSource(this);
}

void UVornVisionComponent::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	if (UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this)) Vision->UnregisterSource(this);
	Super::EndPlay(EndPlayReason);
}
