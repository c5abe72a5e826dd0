#pragma once
// A supply crate that a rune spawner puts on the map. The first living commander who walks into it takes
// it: a timed effect by its type (double damage, haste, regeneration, armour, camouflage) or, for the
// bounty rune, gold for every player of his side. Decided on the server; clients see the crate spin in
// its type's colour.
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;
class UMaterialInstanceDynamic;
class USphereComponent;
class UStaticMeshComponent;

class AVornRune : public AActor
{
	VORN_CLASS(AVornRune, AActor)

public:
	AVornRune();

	static constexpr int32 BountyGold = 80;

	EVornRuneType GetRuneType() const { return Type; }
	// Server: sets the type and redraws at once (the server gets no notification of its own change).
	void SetRuneType(EVornRuneType NewType);
	// Server: the unit takes the rune's effect and the rune goes.
	void Take(AVornUnitBase* Unit);
	// The last redraw's colour.
	const FLinearColor& GetDisplayColor() const { return DisplayColor; }

	void OnRep_Type();

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

protected:
	TObjectPtr<USphereComponent> Zone;
	TObjectPtr<UStaticMeshComponent> CrateMesh;
	TObjectPtr<UMaterialInstanceDynamic> CrateMaterial;
	// Replicated.
	EVornRuneType Type = EVornRuneType::Haste;
	FLinearColor DisplayColor = FLinearColor(1.f, 1.f, 1.f, 1.f);
};
