#pragma once
// The local player's top-down camera: a pitched spring arm that pans over the map, zooms between two arm
// lengths, turns so that the player's own base lies behind the view, carries the fog-of-war material,
// blends into and out of the camera cuts of the director, shakes with explosions and bombs, and is the
// listener of the match's music and ambience. Everything it does runs on the machine of the player who
// controls it; the server's copy of a remote player's pawn does nothing.
//
// Rooms:
//   VornCameraPawn.cpp        components, pan, drag, zoom, clamp, team view, fog material, cut view
//   VornCameraPawnShake.cpp   the trauma shake of explosions and the heavy shake of bombs
//   VornCameraPawnAudio.cpp   ambience, rain and snow wind, match, pressure and end music, snowfall
#include "Engine/Framework/Pawn.h"
#include "Korvandrel/VornTypes.h"

class AVornGameState;
class AVornSnowfall;
class UAudioComponent;
class UCameraComponent;
class UMaterialInstanceDynamic;
class USceneComponent;
class USoundBase;
class USpringArmComponent;

class AVornCameraPawn : public APawn
{
	VORN_CLASS(AVornCameraPawn, APawn)

public:
	AVornCameraPawn();

	// Seconds between tries while the fog texture is not made yet.
	static constexpr float FogRetrySeconds = 0.5f;
	// How far beyond the playable square the view may go.
	static constexpr double ClampMargin = 1000.0;
	// A skip of a cut needs camera input this long after it began.
	static constexpr double CutSkipGraceSeconds = 0.3;

	TObjectPtr<USceneComponent> Root;
	TObjectPtr<USpringArmComponent> SpringArm;
	TObjectPtr<UCameraComponent> Camera;

	// ---- Tuning ----------------------------------------------------------------------------------------
	// Units per second of keyboard and edge panning.
	float PanSpeed = 3200.f;
	float MinArmLength = 1800.f;
	float MaxArmLength = 3400.f;
	float DefaultArmLength = 2600.f;
	// Arm length per zoom unit (one wheel notch).
	float ZoomStep = 150.f;
	// Degrees, looking down.
	float CameraPitch = -40.f;
	// Degrees, outside cuts.
	float FieldOfView = 45.f;
	// The pawn stays within plus or minus these; set from the map at BeginPlay.
	FVector2D MapHalfExtent = FVector2D(9000.0, 9000.0);

	UCameraComponent* GetCamera() const;

	// ---- Input (offsets are (forward, right) in the view's frame) -------------------------------------------
	// Keyboard and edge panning: only the direction counts; not manual input.
	void AddPanInput(const FVector2D& Offset);
	// Drag offsets move the view by exactly that much at the next tick.
	void AddDragInput(const FVector2D& Offset);
	// A positive value (wheel up) shortens the arm.
	void Zoom(float Value);
	// The player touched the camera: a running cut may end.
	void NoteManualInput();
	// To (X, Y) at once, pending pan and drag dropped.
	void JumpTo(double X, double Y);
	// Debug pan by an offset in the view's frame, clamped like the tick.
	void PanBy(const FVector2D& Offset);
	// Debug view: the arm's length (widening the zoom range to it), pitch (-89 to -1) and height.
	void SetDebugView(float ArmLength, float Pitch, float Height);
	// (X, Y, 0) turned by the view yaw.
	FVector RotateByViewYaw(const FVector& Vector) const;
	// The view yaw of the first local player's camera pawn of the context's world; 0 without one.
	static float GetLocalViewYaw(const UObject* WorldContext);
	// The fog material's weight on the camera.
	void SetBlendableWeight(float Weight);
	// The view turns so that the own base is behind the camera: 0 for West, 180 for East.
	void ApplyTeamView();
	// Puts the fog-of-war material on the camera once the fog texture exists.
	void ApplyFogMaterial();

	// The player's side: the pawn's player state, else its controller's.
	EVornTeam GetLocalTeam() const;
	// The pawn, or the cut's look-at point once a cut is more than half blended in.
	FVector GetFocusPoint() const;
	double GetNow() const;
	float GetDesiredArmLength() const { return DesiredArmLength; }
	FVector2D GetPendingPan() const { return PendingPan; }
	FVector2D GetPendingDrag() const { return PendingDrag; }
	float GetCineBlend() const { return CineBlend; }
	bool IsCutBlending() const { return CineBlend > 0.f; }

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

	// ---- Fields, in the order the view is built -----------------------------------------------------------
	FVector2D PendingPan = FVector2D::ZeroVector;
	FVector2D PendingDrag = FVector2D::ZeroVector;
	float DesiredArmLength = 2600.f;
	// Degrees: 0 for West, 180 for East.
	float ViewYaw = 0.f;
	bool bViewYawSet = false;

	// Music and ambience (VornCameraPawnAudio.cpp).
	TObjectPtr<UAudioComponent> WindComponent;
	TObjectPtr<UAudioComponent> ArtilleryComponent;
	TObjectPtr<UAudioComponent> RainComponent;
	TObjectPtr<UAudioComponent> MusicComponent;
	TObjectPtr<UAudioComponent> PressureComponent;
	bool bAmbienceStarted = false;
	bool bPressureMusicOn = false;
	bool bEndMusicPlayed = false;
	double NextMusicCheckTime = 0.0;
	double LastPressureTime = -1000.0;
	bool bRainSoundOn = false;
	bool bSnowWindOn = false;
	TWeakObjectPtr<AVornSnowfall> Snowfall;
	bool bSnowfallSpawnTried = false;

	TObjectPtr<UMaterialInstanceDynamic> FogInstance;

	// The cut view, written by the camera-cut director.
	FVector CineLocation = FVector::ZeroVector;
	FVector CineLookAt = FVector::ZeroVector;
	float CineFieldOfView = 40.f;
	bool bCineActive = false;
	bool bCineHasShot = false;
	bool bCineApplied = false;
	float CineBlend = 0.f;
	float CineBlendTime = 1.f;

	// World time of the last manual camera input.
	double LastManualInputTime = -1.0;

	// Shake (VornCameraPawnShake.cpp).
	float Trauma = 0.f;
	float ShakeClock = 0.f;
	float HeavyShake = 0.f;
	// In view widths: (sideways, vertical).
	FVector2D ShakeKick = FVector2D::ZeroVector;
	bool bShakeApplied = false;

	// ---- Shake entry points (static: they find the local camera pawn) --------------------------------------
	// Every explosion effect, with its radius.
	static void AddExplosionShake(const UObject* WorldContext, const FVector& Location, float Radius);
	// Each air-strike bomb, strength 0 to 1.
	static void AddBombShake(const UObject* WorldContext, const FVector& Location, float Strength);
	// The local player's camera pawn that may shake; none when shaking is off or nothing qualifies.
	static AVornCameraPawn* FindShakeTarget(const UObject* WorldContext);
	// The shake scale of the player's shake level: 0, 0.5 or 1.
	static float GetShakeLevelScale();
	// Spring arm length, or the default without an arm.
	float GetArmLength() const;

	// ---- Music and ambience -------------------------------------------------------------------------------
	// A command post below the pressure health, or a side's morale low.
	bool IsPressureCondition(const AVornGameState* GameState) const;

protected:
	void MoveStep(float DeltaSeconds);
	void ZoomStepTick(float DeltaSeconds);
	void UpdateCineView(float DeltaSeconds);
	void UpdateShake(float DeltaSeconds);
	void UpdateAmbience();
	void UpdateMusic(const AVornGameState* GameState);
	void UpdateSnowfall();
	// A 2D sound of this pawn at that volume; none without a sound.
	UAudioComponent* StartSound2D(USoundBase* Sound, float Volume);
	FVector ClampToMap(const FVector& Location) const;

	FTimerHandle FogRetryTimer;
};
