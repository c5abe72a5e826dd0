#pragma once
// A small automatic gun emplacement ("Torreta"), placed on the map or built by the Engineer's ability. A
// player or a bot can tell it to focus one enemy for a few seconds: it then prefers that enemy over its
// ordinary choice and marks its shots. No path crosses it while it stands.
#include "Korvandrel/Units/VornStructure.h"

class UCapsuleComponent;

class AVornTurret : public AVornStructure
{
	VORN_CLASS(AVornTurret, AVornStructure)

public:
	AVornTurret();

	void OnDeath(AVornUnitBase* Killer) override;
	EVornShotFX GetShotFX(const AVornUnitBase* Target) const override;
	AVornUnitBase* FindBestTarget(float Radius) const override;
	AVornUnitBase* FindReplacementTarget() const override;
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	TObjectPtr<UCapsuleComponent> NavBlocker;
	// When the ability placed it; 0 for map turrets.
	float PlacedTime = 0.f;
	// Replicated.
	TObjectPtr<AVornUnitBase> FocusedTarget;
	// Server.
	float FocusEndTime = 0.f;

	// Server: focus Unit for Seconds (a repeat extends it). Nothing for no unit or no time.
	void SetFocusedTarget(AVornUnitBase* Unit, float Seconds);
	// The living focus of a living turret; on the server only until the focus runs out.
	AVornUnitBase* GetFocusedTarget() const;
	void ClearFocusedTarget();
	// Server, right after the ability spawned it: its health and its life span.
	void InitDeployed(float MaxHealth, float LifeSpanSeconds);
	// The switch rule with its inputs: the focus when valid within Radius (none when it already is
	// Current), else the structure's rule.
	AVornUnitBase* FindReplacementTargetWithFocus(const AVornUnitBase* Current, float Radius) const;

private:
	float GetFocusRadius() const;
};
