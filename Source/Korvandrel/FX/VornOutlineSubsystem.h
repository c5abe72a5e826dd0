#pragma once
// Unit outlines of one drawing world: the hover outline around the unit under the mouse, the side
// outline around every unit coloured by its relation to the viewer, and the ink outline of the whole
// scene, all drawn by one post-process material in an unbound volume. Units mark themselves for it with
// a custom-depth stencil value that this subsystem hands out each frame:
//   0 none, 1 own unit, 2 ally, 3 enemy, 4 neutral or no side; plus 8 while hovered.
// It keeps the material's parameters and the volume's weight in step with the switches. Only a process
// with a client has one; a dedicated server never ticks it.
#include "Engine/Core/Math.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/TickableWorldSubsystem.h"
#include "Korvandrel/VornTypes.h"

#include <optional>

class APostProcessVolume;
class APlayerController;
class AVornPlayerState;
class AVornUnitBase;
class UMaterialInstanceDynamic;
class UPrimitiveComponent;

class UVornOutlineSubsystem : public UTickableWorldSubsystem
{
	VORN_CLASS(UVornOutlineSubsystem, UTickableWorldSubsystem)

public:
	static constexpr int32 HoverBit = 8;

	// None without a world or on a dedicated server.
	static UVornOutlineSubsystem* Get(const UObject* WorldContext);

	bool ShouldCreateSubsystem(UObject* Outer) const override;
	void Deinitialize() override;
	void Tick(float DeltaTime) override;
	bool IsTickable() const override;
	bool IsTickableWhenPaused() const override { return true; }

	// The unit under the mouse, or null; the player controller sets it every frame.
	void SetHoverTarget(AVornUnitBase* Unit) { HoverCandidate = Unit; }
	// vorn.Outline.Hover when 0 or above, else the setting bHoverOutline.
	static bool IsHoverOutlineOn();
	// vorn.Outline.TeamParts non-zero: side outlines only on the body and the weapon.
	static bool IsTeamOutlineBodyOnly();
	// A mesh may carry the outline: it has no material slots, an empty slot, or an opaque or masked one.
	static bool HasOpaqueMaterial(const UPrimitiveComponent* Component);
	// 0 without unit, 1 controlled by Player, 2 of Team, 3 of another side (not Neutral), else 4.
	static int32 GetUnitRelation(const AVornUnitBase* Unit, const AVornPlayerState* Player, EVornTeam Team);

	// The stencil value the unit carries now.
	int32 GetOutlineValue(const AVornUnitBase* Unit) const;
	// Hands every unit of the world its value; Force rewrites values above 0 that did not change.
	void RefreshAllUnits(bool bForce);
	// Sets (with a value) or removes (without) a run-time override of a scalar parameter and re-applies.
	void SetParamOverride(FName Parameter, std::optional<float> Value);
	void LogInfo() const;

	// What the last frame decided, for the debug commands and tests.
	AVornUnitBase* GetHoveredUnit() const { return HoveredUnit.Get(); }
	EVornTeam GetViewerTeam() const { return ViewerTeam; }
	UMaterialInstanceDynamic* GetMaterial() const;
	APostProcessVolume* GetVolume() const;
	float GetAppliedBlendWeight() const { return AppliedBlendWeight; }
	bool IsTeamColouringActive() const { return bTeamColouringActive; }

private:
	struct FSwitches
	{
		bool bHover = false, bTeam = false, bInk = false, bBodyOnly = false, bStructures = false, bAbsoluteColours = false;
		bool operator==(const FSwitches&) const = default;
	};

	APlayerController* GetFirstLocalPlayerController() const;
	// Whether the viewer or its side changed since the last frame.
	bool FindViewer(const APlayerController* Controller);
	FSwitches ReadSwitches() const;
	bool EnsureMaterial();
	void ApplyMaterialParams();
	void ApplySwitchesAndColors(bool bHover, bool bTeam, bool bInk);
	void UpdateBlendable(bool bOn);
	bool CreateOutlineVolume();
	void GiveValue(AVornUnitBase* Unit, bool bForce) const;

	TObjectPtr<UMaterialInstanceDynamic> Material;
	TWeakObjectPtr<APostProcessVolume> Volume;
	TWeakObjectPtr<AVornUnitBase> HoverCandidate;
	TWeakObjectPtr<AVornUnitBase> HoveredUnit;
	TWeakObjectPtr<AVornPlayerState> Viewer;
	EVornTeam ViewerTeam = EVornTeam::None;
	FSwitches Switches;
	bool bSwitchesValid = false;
	bool bTeamColouringActive = false;
	bool bMaterialTried = false;
	bool bVolumeMade = false;
	float RefreshTimer = 0.f;
	float AppliedBlendWeight = -1.f;
	float AppliedHoverOn = -1.f, AppliedTeamOn = -1.f, AppliedInkOn = -1.f;
	FLinearColor AppliedColours[4] = {FLinearColor(0, 0, 0, 0), FLinearColor(0, 0, 0, 0), FLinearColor(0, 0, 0, 0), FLinearColor(0, 0, 0, 0)};
	bool bColoursWritten = false;
	TMap<FName, float> ParamOverrides;
};
