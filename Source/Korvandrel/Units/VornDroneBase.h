#pragma once
// Every flying drone: the personal courier, the kamikaze, the recon drone and the wards. A drone holds
// a fixed height above the ground, runs on a battery that kills it when empty, can be jammed (it stops
// obeying and flies home), shoots the nearest visible enemy with a small gun, and hovers and tilts as it
// flies. The server owns battery, jam, height and gun; every drawing machine poses the model itself.
#include "Korvandrel/Units/VornUnitBase.h"

class UAudioComponent;

class ADroneBase : public AVornUnitBase
{
	VORN_CLASS(ADroneBase, AVornUnitBase)

public:
	ADroneBase();

	bool UsesNavigation() const override { return false; }
	bool AcceptsOrders() const override;
	bool IsOrderJammed() const override;
	void RefreshLifeStateVisuals() override;
	// Deals the drone 99999 Pure damage of its own: it dies through the ordinary death road.
	virtual void OnBatteryDepleted();

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	// Height above the ground the drone holds.
	float FlightAltitude = 450.f;
	float BatterySeconds = 120.f;
	bool bHasThermal = false;
	bool bHoldAltitude = true;
	bool bHasGun = true;
	// Replicated: charge left in seconds.
	float BatteryRemaining = 0.f;
	// Replicated.
	bool bJammed = false;
	TObjectPtr<UAudioComponent> HumComponent;
	float HoverAmplitude = 6.f;
	float MaxTiltDegrees = 18.f;

	float GunCooldown = 0.f;
	// Where the drone began play; a jammed drone flies back here.
	FVector HomeLocation = FVector::ZeroVector;
	// The unit that sent the drone; the source of its marks and blows.
	TWeakObjectPtr<AVornUnitBase> LaunchedBy;
	float JamEndTime = 0.f;
	float HoverPhase = 0.f;
	float CurrentPitch = 0.f;
	float CurrentRoll = 0.f;
	float LastYaw = 0.f;
	FVector LastLocation = FVector::ZeroVector;
	bool bFlightPoseReady = false;
	// The last bob of the model, for the presentation record.
	float CurrentBob = 0.f;
	// Eased loudness of the hum, 0..1; below 0 until the first hum update.
	float HumLevel = -1.f;
	// Eased 1/sqrt of the drones humming nearby.
	float HumCrowdFactor = 1.f;
	// Seconds until the next count of the drones nearby.
	float HumCrowdTimer = 0.f;
	// The volume last given to the hum component.
	float LastHumVolume = -1.f;
	// Drones counted near this one, itself included.
	int32 HumCrowdCount = 1;

	float GetBatteryRemaining() const { return BatteryRemaining; }
	bool HasThermal() const { return bHasThermal; }
	void OnRep_Battery() {}

	// Server, living drones: jammed for Seconds (a later end wins), orders cleared, flying home.
	void ApplyJam(float Seconds);
	// Server: a move that replaces the current order, at the drone's own height.
	void FlyTo(const FVector& Point);
	// Server: both the full charge and the charge left.
	void SetBattery(float Seconds);

	// current + clamp(dt x speed, 0, 1) x (target - current); the target itself without a speed or once
	// the two are within 1e-4.
	static float Ease(float Current, float Target, float DeltaSeconds, float Speed);

protected:
	void HoldAltitude(float DeltaSeconds);
	void GunStep(float DeltaSeconds);
	void UpdateFlightPose(float DeltaSeconds);
	// Idle or flying loudness, eased, scaled down in a crowd of humming drones (VornDroneBaseHum.cpp).
	void UpdateHumVolume(float DeltaSeconds, float SpeedFraction);
	// A living drone without a hum gets one.
	void StartHum();
};
