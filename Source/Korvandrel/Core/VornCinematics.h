#pragma once
// The camera-cut director of the local player: a showcase of the own commander in the last seconds of
// the preparation, a death cut over the killer's shoulder, an ending cut around the fallen command post
// and tutorial cuts that frame a subject. Each frame it works out one shot (location, look-at point, field
// of view) and hands it to the camera pawn, which blends the real camera towards it. Using the camera
// more than 0.3 s into a cut skips it.
#include "Engine/Core/Enum.h"
#include "Engine/Core/Math.h"
#include "Engine/Object/Object.h"
#include "Engine/Object/WeakObjectPtr.h"

class AActor;
class AVornCameraPawn;
class AVornPlayerController;
class AVornUnitBase;

VORN_ENUM(EVornCinematic, uint8, None, Showcase, Death, Ending, Tutorial)

// One camera shot of a cut.
struct FVornCinematicShot
{
	FVector Location = FVector::ZeroVector;
	FVector LookAt = FVector::ZeroVector;
	float FieldOfView = 45.f;
};

class UVornCinematics : public UObject
{
	VORN_CLASS(UVornCinematics, UObject)

public:
	void Init(AVornPlayerController* InOwner);
	void Tick(float DeltaSeconds);

	// The own commander died: a cut of the killer (or an orbit of the place) until shortly before the respawn.
	void PlayDeathCut(AVornUnitBase* InKiller, const FString& InKillerName, const FVector& InDeathLocation, float RespawnSeconds);
	// A tutorial cut framing the subject (or the point without one), started by the next tick.
	void PlayTutorialCut(AActor* Subject, const FVector& Point, float Seconds, const FString& Title, const FString& Caption);
	// "morte", "fim", "vitrine", "tutorial" (any case); anything else ends the running cut.
	void PlayTestCut(const FString& Name);
	void StartCut(EVornCinematic InKind, float BlendSeconds);
	void EndCut(float BlendSeconds);
	// Camera input came more than 0.3 s after the cut began.
	bool WasSkipped() const;
	bool IsPlaying() const;
	float GetRespawnSecondsLeft() const;

	EVornCinematic GetKind() const { return Kind; }
	float GetClock() const { return Clock; }
	const FString& GetKillerName() const { return KillerName; }
	const FString& GetTutorialTitle() const { return TutorialTitle; }
	const FString& GetTutorialCaption() const { return TutorialCaption; }
	float GetDeathDuration() const { return DeathDuration; }
	float GetTutorialDuration() const { return TutorialDuration; }
	AActor* GetEndingSubject() const;

	// The shots, for the kinds that frame something; false when their subject is gone.
	bool MakeShowcaseShot(FVornCinematicShot& OutShot) const;
	bool MakeDeathShot(FVornCinematicShot& OutShot) const;
	bool MakeEndingShot(FVornCinematicShot& OutShot) const;
	bool MakeTutorialShot(FVornCinematicShot& OutShot) const;
	// Away from the own base towards the point, else the view's forward direction.
	FVector GetTeamForward(const FVector& Point) const;
	// An actor's location lowered by the half height of its collision cylinder.
	static FVector GetFeetPoint(const AActor* Actor);

private:
	AVornCameraPawn* GetCameraPawn() const;
	double GetNow() const;
	bool IsShowcaseAllowed() const;
	bool MakeShot(FVornCinematicShot& OutShot) const;
	void BeginDeathCut(AVornUnitBase* InKiller, const FString& InKillerName, const FVector& InDeathLocation, float Duration, float RespawnSeconds);

	TWeakObjectPtr<AVornPlayerController> Owner;
	EVornCinematic Kind = EVornCinematic::None;
	float Clock = 0.f;
	double StartTime = 0.0;
	bool bShowcaseDone = false;
	bool bEndingStarted = false;
	bool bForceShowcase = false;
	TWeakObjectPtr<AVornUnitBase> Killer;
	FString KillerName;
	FVector DeathLocation = FVector::ZeroVector;
	float DeathDuration = 4.5f;
	double RespawnTime = 0.0;
	TWeakObjectPtr<AActor> EndingSubject;
	TWeakObjectPtr<AActor> TutorialSubject;
	FVector TutorialFocus = FVector::ZeroVector;
	FVector TutorialDirection = FVector(1.0, 0.0, 0.0);
	float TutorialDuration = 3.f;
	bool bTutorialPending = false;
	FString TutorialTitle;
	FString TutorialCaption;
};
