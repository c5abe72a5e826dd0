#pragma once
// A scene component that would be drawn and could collide. Headless it keeps the render and collision
// switches game code sets, so tests and tools can read them; the collision scene and a renderer read
// the same fields later.
#include "Engine/Collision/CollisionTypes.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/World/SceneComponent.h"

#include <algorithm>

class UMaterialInterface;
class UMaterialInstanceDynamic;
struct FCollisionShape;
struct FCollisionQueryParams;
class UCollisionScene;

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

// (this component, the other actor, the other component, the other's body index, whether a sweep found
// it, the sweep's hit). Overlaps found by placing rather than sweeping pass false and an empty hit.
using FComponentBeginOverlapSignature = TMulticastDelegate<void(UPrimitiveComponent*, AActor*, UPrimitiveComponent*, int32, bool, const FHitResult&)>;
// (this component, the other actor, the other component, the other's body index).
using FComponentEndOverlapSignature = TMulticastDelegate<void(UPrimitiveComponent*, AActor*, UPrimitiveComponent*, int32)>;

class UPrimitiveComponent : public USceneComponent
{
	VORN_CLASS(UPrimitiveComponent, USceneComponent)
	friend class UCollisionScene;

public:
	UPrimitiveComponent();

	// Overlap events. Two primitives of different actors overlap when both generate overlap events,
	// both have query collision, each one's response to the other's object type is Overlap or Block,
	// and their shapes meet. A pair that blocks each other counts too: a wall that stops a unit does
	// not overlap it (moves stop short of contact), but a unit put inside it does. The set is kept by
	// the collision scene and brought up to date when either side moves, resizes, changes its
	// collision, registers, unregisters or is destroyed; each change broadcasts these on both sides.
	FComponentBeginOverlapSignature OnComponentBeginOverlap;
	FComponentEndOverlapSignature OnComponentEndOverlap;
	// The primitives this one overlaps now (each once), of actors that still exist.
	void GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutComponents) const;
	// Their actors, each once; with a filter only actors of that class.
	void GetOverlappingActors(TArray<AActor*>& OutActors, TSubclassOf<AActor> ClassFilter = nullptr) const;
	bool IsOverlappingComponent(const UPrimitiveComponent* Other) const;
	bool IsOverlappingActor(const AActor* Other) const;
	// Brings this primitive's overlaps up to date now (the scene does it by itself after changes).
	void UpdateOverlaps();

	// Collision switches.
	void SetCollisionEnabled(ECollisionEnabled::Type NewType);
	ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
	bool IsCollisionEnabled() const { return CollisionEnabled != ECollisionEnabled::NoCollision; }
	// Takes the profile's collision switch, object type and responses (UCollisionProfile); an unknown
	// name only changes the name.
	void SetCollisionProfileName(FName InProfileName);
	FName GetCollisionProfileName() const { return CollisionProfileName; }
	// Collision queries meet this primitive (its own switch and its actor's).
	bool IsQueryCollisionEnabled() const;

	// The channel this primitive is seen as, and its response to each channel (Engine/Collision).
	void SetCollisionObjectType(ECollisionChannel Channel);
	ECollisionChannel GetCollisionObjectType() const { return ObjectType; }
	void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse);
	void SetCollisionResponseToAllChannels(ECollisionResponse NewResponse);
	void SetCollisionResponseToChannels(const FCollisionResponseContainer& NewResponses);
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
	// A blocked move stops this far short of the contact, so the next move does not start touching.
	static constexpr double MovePullBack = 0.1;
	// Moves by Delta and turns to NewRotation. With bSweep the shape sweeps against what blocks its object
	// type and stops just short of the first blocking hit (OutHit); false when it could not move at all.
	virtual bool MoveComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	// Whether a swept move by Delta, turned to NewRotation, would be stopped at once by Body alone: Body
	// is met within the distance a blocked move stops short of its contact, from outside it. OutHit is
	// then the hit such a move hands back (no time, no distance). Body's responses are not asked.
	bool IsMoveStoppedAtOnceBy(const UPrimitiveComponent& Body, const FVector& Delta, const FQuat& NewRotation, FHitResult& OutHit) const;
	// Queries against this primitive alone, whatever its responses.
	bool LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionQueryParams& Params) const;
	bool SweepComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& ShapeWorldRotation,
		const FCollisionShape& CollisionShape) const;
	bool OverlapComponent(const FVector& Position, const FQuat& Rotation, const FCollisionShape& CollisionShape) const;
	void SetGenerateOverlapEvents(bool bInGenerate);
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

	// The collision changed in a way that can start or end overlaps.
	void OnCollisionSettingsChanged();

private:
	// Kept by the collision scene; both primitives of a pair list each other.
	TArray<TWeakObjectPtr<UPrimitiveComponent>> OverlappingComponents;
	bool bOverlapUpdatePending = false;
	// A requested overlap update that must not be skipped as a mere move.
	bool bOverlapFullUpdateWanted = true;

	// Whether the last swept move met something: a character pressing into a crowd is likely to again.
	bool bLastSweptMoveBlocked = false;
	// The share of a move of Length that a blocked move keeps, its first blocking hit met at HitTime.
	static double TimeShortOfHit(double HitTime, double Length) { return std::max(0.0, HitTime - MovePullBack / Length); }
};
