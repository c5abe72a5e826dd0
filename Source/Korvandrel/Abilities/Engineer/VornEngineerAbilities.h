#pragma once
// The Engineer ("Pa") shapes the battlefield: Q lays a barbed-wire strip across the aim line, W lays land mines only its team sees (six at most, the
// oldest goes), E builds a turret on a free spot near the click (two at most, the oldest goes), R raises a
// line of finished trench walls across the aim line, and the passive fortifies allied structures near it.
// Every placement is checked again on the server: a point that is not a finite number or lies beyond the
// cast range is refused before anything is paid.
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Abilities/VornPlacement.h"

class AVornBarbedWire;
class AVornLandMine;
class AVornTurret;


class UGA_BarbedWire : public UVornGameplayAbility
{
	VORN_CLASS(UGA_BarbedWire, UVornGameplayAbility)

public:
	UGA_BarbedWire();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	TSubclassOf<AVornBarbedWire> WireClass;
	TArray<float> DamagePerSecond{30.f, 50.f, 70.f, 90.f};
	float Length = 600.f;
	// Seconds.
	float Duration = 6.f;
};

class UGA_LandMine : public UVornGameplayAbility
{
	VORN_CLASS(UGA_LandMine, UVornGameplayAbility)

public:
	UGA_LandMine();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// Caster's mines still on the ground, oldest first.
	static TArray<AVornLandMine*> FindMinesOf(const AVornUnitBase* Caster);

	TSubclassOf<AVornLandMine> MineClass;
	TArray<float> Damage{150.f, 225.f, 300.f, 375.f};
	float Radius = 250.f;
	int32 MaxMines = 6;
};

class UGA_AutoTurret : public UVornGameplayAbility
{
	VORN_CLASS(UGA_AutoTurret, UVornGameplayAbility)

public:
	UGA_AutoTurret();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// Whether a turret of TurretClass fits at the grounded Point with Clearance of room to structures, for
	// Caster: away from the caster's body, on the navigation mesh, clear of living structures and props.
	bool IsValidTurretSpot(const AVornUnitBase* Caster, const FVector& Point, float Clearance) const;

	TSubclassOf<AVornTurret> TurretClass;
	TArray<float> Health{400.f, 550.f, 700.f, 850.f};
	// Seconds.
	float Duration = 30.f;
	int32 MaxTurrets = 2;
	// Seconds the player's turret focus order lasts (the order itself belongs to the controls).
	static constexpr int32 FocusSeconds = 8;
};

class UGA_TrenchLine : public UVornGameplayAbility
{
	VORN_CLASS(UGA_TrenchLine, UVornGameplayAbility)

public:
	UGA_TrenchLine();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// Length / 200 to the nearest integer, at least 1.
	int32 GetSegmentCount() const;

	float Length = 900.f;
	// Seconds each segment stands.
	float Duration = 10.f;
	float ArmorBonus = 10.f;
};

class UGA_Fortification : public UVornGameplayAbility
{
	VORN_CLASS(UGA_Fortification, UVornGameplayAbility)

public:
	UGA_Fortification();
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// Read by the commander by name.
	float Radius = 900.f;
};

// The direction a strip (wire, trench line) lies along: across the horizontal aim from Caster to Point,
// or across the caster's facing when the point lies straight above or below it.
FVector VornStripDirection(const AVornUnitBase* Caster, const FVector& Point);
