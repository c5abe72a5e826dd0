#pragma once
// A flat circular area an ability puts on the ground: it lives LifeSeconds, belongs to the side of the unit
// that placed it and, on the server, acts on the units inside every PulseInterval (Pulse). Every machine
// that renders draws it as a coloured disc. Subclasses give the pulse and the look (jammer, smoke, field
// hospital, barbed wire).
#include "Engine/Core/Math.h"
#include "Engine/World/Actor.h"
#include "Korvandrel/FX/VornGroundIndicators.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;
class UMaterialInstanceDynamic;
class USceneComponent;
class UStaticMeshComponent;

class AVornZoneActor : public AActor
{
	VORN_CLASS(AVornZoneActor, AActor)

public:
	AVornZoneActor();

	// Server, right after the spawn: source, its team (None without one), radius and life.
	void InitZone(AVornUnitBase* Source, float InRadius, float InLifeSeconds);
	float GetRadius() const { return Radius; }
	EVornTeam GetTeam() const { return Team; }

	// ---- What subclasses give ---------------------------------------------------------------------------
	// Server only, every PulseInterval.
	virtual void Pulse() {}
	virtual FColor GetZoneColor() const;
	virtual FVornIndicatorStyle GetIndicatorStyle() const;
	// Every machine but a dedicated server, every frame.
	virtual void UpdateClientVisuals(float /*DeltaSeconds*/) {}
	// Resizes and recolours the disc; also the handler of Radius.
	virtual void OnRep_Radius();

	// Seconds between pulses.
	float PulseInterval = 0.25f;
	float Radius = 400.f;
	EVornTeam Team = EVornTeam::None;
	TObjectPtr<USceneComponent> Root;
	TObjectPtr<UStaticMeshComponent> DiscMesh;
	TObjectPtr<UMaterialInstanceDynamic> DiscMaterial;
	float LifeSeconds = 5.f;
	float PulseElapsed = 0.f;
	// The source of the zone's effects and damage; the zone keeps working without it.
	TWeakObjectPtr<AVornUnitBase> SourceUnit;
	// Time gathered by the subclasses' presentation timers.
	float VisualElapsed = 0.f;
	// Presentation record of the plain disc: the colour last written to its "Color" parameter.
	FLinearColor DiscColor = FLinearColor(0.f, 0.f, 0.f, 0.f);

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

protected:
	// Living units within Radius, buildings excluded, without a team filter: the pulses decide by team.
	TArray<AVornUnitBase*> FindUnitsInside() const;
	// A unit of another real team than the zone's (both not None).
	bool IsEnemyTeam(const AVornUnitBase* Unit) const;
};
