#pragma once
// A shop placed in the map. It tells the inventory whether a point is close enough to buy or sell, whether
// it serves a team and whether it sells an item. Three kinds: each team's main shop at its base (the
// Hospital, which also heals and restores energy of its team's units standing near it and refills
// grenades), side shops open to both teams, and the secret shop (the merchant's truck), open to both teams
// and the only place that sells secret-shop items. It draws a model by kind, a coloured ground ring, and
// has an invisible box around the model that units cannot walk through.
#include "Engine/Core/Enum.h"
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class UBoxComponent;
class UMaterialInstanceDynamic;
class USceneComponent;
class UStaticMeshComponent;
class UVornItemDefinition;

VORN_ENUM(EVornShopType, uint8, Main, Side, Secret)

class AVornShop : public AActor
{
	VORN_CLASS(AVornShop, AActor)

public:
	AVornShop();

	// Set per placed shop in the map; none changes at run time.
	EVornShopType ShopType = EVornShopType::Main;
	// Only a main shop's team matters for service; every shop's team tints its model.
	EVornTeam Team = EVornTeam::None;
	// Buy, sell and heal radius, measured horizontally from the root.
	float Radius = 900.f;
	TObjectPtr<USceneComponent> Root;
	// The ground marker; no collision.
	TObjectPtr<UStaticMeshComponent> PlaceholderMesh;
	// The shop's model; no collision.
	TObjectPtr<UStaticMeshComponent> ModelMesh;
	// Around the model: blocks pawns and shapes navigation.
	TObjectPtr<UBoxComponent> Blocker;

	// Presentation record (what the ring shows), set at begin play.
	FLinearColor RingColor = FLinearColor(1.f, 1.f, 1.f, 1.f);
	TObjectPtr<UMaterialInstanceDynamic> RingMaterial;

	// ---- Queries ------------------------------------------------------------------------------------------
	// Horizontal distance from the root to Location at most Radius (the world origin without a root).
	bool IsInRange(const FVector& Location) const;
	// Side and secret shops serve everyone; a main shop its own team.
	bool ServesTeam(EVornTeam InTeam) const;
	// Never an item that is not for sale; main: every non-secret item; side: side-shop items; secret:
	// secret-shop items.
	bool Sells(const UVornItemDefinition* Item) const;

	// ---- Finders (the world's actor order decides which is first) ------------------------------------------
	static AVornShop* FindMainShop(const UObject* WorldContext, EVornTeam InTeam);
	static AVornShop* FindShopForPurchase(const UWorld* World, const FVector& Location, EVornTeam InTeam, const UVornItemDefinition* Item);
	static AVornShop* FindServingShopInRange(const UWorld* World, const FVector& Location, EVornTeam InTeam);

	// Model short name by kind.
	static const char* GetModelName(EVornShopType Type);
	// Ring colour by kind (a main shop's from its team).
	static FLinearColor GetRingColor(EVornShopType Type, EVornTeam InTeam);

	// Server, main shops: heals and restores energy of the shop's team's living units in range, and
	// refills grenades.
	void ApplyFountain(float DeltaSeconds);

	// ---- Engine overrides ---------------------------------------------------------------------------------
	void OnConstruction(const FTransform& Transform) override;
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
};
