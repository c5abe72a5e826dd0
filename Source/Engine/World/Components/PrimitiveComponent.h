#pragma once
// A scene component that would be drawn and could collide. Headless it keeps the render and collision
// switches game code sets, so tests and tools can read them; the collision scene and a renderer read
// the same fields later.
#include "Engine/Collision/CollisionTypes.h"
#include "Engine/World/SceneComponent.h"

class UMaterialInterface;
class UMaterialInstanceDynamic;
struct FCollisionShape;
struct FCollisionQueryParams;
struct FHitResult;

namespace ECollisionEnabled
{
	enum Type : uint8
	{
		NoCollision,
		QueryOnly,
		PhysicsOnly,
		QueryAndPhysics,
	};
}

class UPrimitiveComponent : public USceneComponent
{
	VORN_CLASS(UPrimitiveComponent, USceneComponent)

public:
	UPrimitiveComponent();

	// Collision switches.
	void SetCollisionEnabled(ECollisionEnabled::Type NewType) { CollisionEnabled = NewType; }
	ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
	bool IsCollisionEnabled() const { return CollisionEnabled != ECollisionEnabled::NoCollision; }
	// Takes the profile's collision switch, object type and responses (UCollisionProfile); an unknown
	// name only changes the name.
	void SetCollisionProfileName(FName InProfileName);
	FName GetCollisionProfileName() const { return CollisionProfileName; }
	// Collision queries meet this primitive (its own switch and its actor's).
	bool IsQueryCollisionEnabled() const;

	// The channel this primitive is seen as, and its response to each channel (Engine/Collision).
	void SetCollisionObjectType(ECollisionChannel Channel) { ObjectType = Channel; }
	ECollisionChannel GetCollisionObjectType() const { return ObjectType; }
	void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse) { CollisionResponses.SetResponse(Channel, NewResponse); }
	void SetCollisionResponseToAllChannels(ECollisionResponse NewResponse) { CollisionResponses.SetAllChannels(NewResponse); }
	void SetCollisionResponseToChannels(const FCollisionResponseContainer& NewResponses) { CollisionResponses = NewResponses; }
	ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const { return CollisionResponses.GetResponse(Channel); }
	const FCollisionResponseContainer& GetCollisionResponseToChannels() const { return CollisionResponses; }

	// Actors and components this primitive passes through when it moves with a sweep.
	void IgnoreActorWhenMoving(AActor* Actor, bool bShouldIgnore);
	const TArray<TWeakObjectPtr<AActor>>& GetMoveIgnoreActors() const { return MoveIgnoreActors; }
	void ClearMoveIgnoreActors() { MoveIgnoreActors.clear(); }
	void IgnoreComponentWhenMoving(UPrimitiveComponent* Component, bool bShouldIgnore);
	const TArray<TWeakObjectPtr<UPrimitiveComponent>>& GetMoveIgnoreComponents() const { return MoveIgnoreComponents; }
	void ClearMoveIgnoreComponents() { MoveIgnoreComponents.clear(); }

	// The simple shape queries meet (grown by Inflation); a line for a primitive without one.
	virtual FCollisionShape GetCollisionShape(float Inflation = 0.f) const;
	// Moves by Delta and turns to NewRotation. With bSweep the shape sweeps against what blocks its object
	// type and stops just short of the first blocking hit (OutHit); false when it could not move at all.
	virtual bool MoveComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	// Queries against this primitive alone, whatever its responses.
	bool LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionQueryParams& Params) const;
	bool SweepComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& ShapeWorldRotation,
		const FCollisionShape& CollisionShape) const;
	bool OverlapComponent(const FVector& Position, const FQuat& Rotation, const FCollisionShape& CollisionShape) const;
	void SetGenerateOverlapEvents(bool bInGenerate) { bGenerateOverlapEvents = bInGenerate; }
	bool GetGenerateOverlapEvents() const { return bGenerateOverlapEvents; }
	void SetCanEverAffectNavigation(bool bRelevant) { bCanEverAffectNavigation = bRelevant; }
	bool CanEverAffectNavigation() const { return bCanEverAffectNavigation; }
	virtual void SetSimulatePhysics(bool bSimulate) { bSimulatePhysics = bSimulate; }
	virtual bool IsSimulatingPhysics(FName /*BoneName*/ = NAME_None) const { return bSimulatePhysics; }

	// Render switches.
	void SetCastShadow(bool bNewCastShadow) { CastShadow = bNewCastShadow; }
	bool GetCastShadow() const { return CastShadow; }
	void SetReceivesDecals(bool bNewReceivesDecals) { bReceivesDecals = bNewReceivesDecals; }
	bool GetReceivesDecals() const { return bReceivesDecals; }
	void SetRenderCustomDepth(bool bValue) { bRenderCustomDepth = bValue; }
	bool GetRenderCustomDepth() const { return bRenderCustomDepth; }
	// Clamped to 0..255, the stencil buffer's range.
	void SetCustomDepthStencilValue(int32 Value);
	int32 GetCustomDepthStencilValue() const { return CustomDepthStencilValue; }
	void SetRenderInMainPass(bool bValue) { bRenderInMainPass = bValue; }
	bool GetRenderInMainPass() const { return bRenderInMainPass; }
	void SetTranslucentSortPriority(int32 NewPriority) { TranslucencySortPriority = NewPriority; }
	int32 GetTranslucentSortPriority() const { return TranslucencySortPriority; }
	// Whether the primitive was drawn within the last Tolerance seconds. Headless nothing is drawn, so a
	// visible primitive of a world that renders (anything but a dedicated server) counts as drawn, as it
	// would be on a machine with a screen; a hidden one, or any on a dedicated server, does not.
	bool WasRecentlyRendered(float Tolerance = 0.2f) const;

	// Materials by slot; a plain primitive has none.
	virtual int32 GetNumMaterials() const { return 0; }
	virtual UMaterialInterface* GetMaterial(int32 /*ElementIndex*/) const { return nullptr; }
	virtual void SetMaterial(int32 /*ElementIndex*/, UMaterialInterface* /*Material*/) {}
	virtual int32 GetMaterialIndex(FName /*MaterialSlotName*/) const { return INDEX_NONE; }
	virtual TArray<FName> GetMaterialSlotNames() const { return {}; }
	void SetMaterialByName(FName MaterialSlotName, UMaterialInterface* Material);
	UMaterialInterface* GetMaterialByName(FName MaterialSlotName) const;
	// The slot's dynamic instance: the one already there, or a new one made from SourceMaterial (when
	// given) or from the slot's material, and set into the slot. Null when the slot has no material.
	UMaterialInstanceDynamic* CreateDynamicMaterialInstance(int32 ElementIndex, UMaterialInterface* SourceMaterial = nullptr, FName OptionalName = NAME_None);

protected:
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	FName CollisionProfileName;
	ECollisionChannel ObjectType = ECC_WorldStatic;
	FCollisionResponseContainer CollisionResponses;
	TArray<TWeakObjectPtr<AActor>> MoveIgnoreActors;
	TArray<TWeakObjectPtr<UPrimitiveComponent>> MoveIgnoreComponents;
	bool bGenerateOverlapEvents = true;
	bool bCanEverAffectNavigation = true;
	bool bSimulatePhysics = false;
	bool CastShadow = true;
	bool bReceivesDecals = true;
	bool bRenderCustomDepth = false;
	bool bRenderInMainPass = true;
	int32 CustomDepthStencilValue = 0;
	int32 TranslucencySortPriority = 0;
};
