/*
 * Drives the player's camera pawn through short staged cuts: a showcase before the match, the
 * commander's death, the end of the match and tutorial pictures. Requests store their targets and
 * either start a cut at once or, for the tutorial, leave it pending. Tick then moves the clock,
 * starts or ends cuts, and has the shot function for the current Kind work out a position, a
 * target and a field of view, which it writes to the pawn. One cut runs at a time, and manual
 * camera input can end it. Init has to come first, because the world, the pawn and the clock are
 * all reached through Owner.
 */
#include "Korvandrel/Core/VornCinematics.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornCameraPawn.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(UVornCinematics)

namespace
{
	// Read afresh at every use, so turning the option off in the middle of a cut ends it at the
	// next Tick.
	bool CinematicCamerasOn()
	{
		return UVornGameSettings::Get()->bCinematicCameras;
	}

	// Z is dropped before normalising, so the result is level with length 1. A vector pointing
	// straight up or down yields zero, which callers have to allow for.
	FVector Horizontal(const FVector& Vector)
	{
		return FVector(Vector.X, Vector.Y, 0.0).GetSafeNormal(1e-8);
	}

	// Turns X toward Y by the angle.
	FVector TurnAboutVertical(const FVector& Vector, double Radians)
	{
		// A quarter turn takes (1, 0) to (0, 1); Z passes through unchanged.
		const double C = FMath::Cos(Radians), S = FMath::Sin(Radians);
		return FVector(Vector.X * C - Vector.Y * S, Vector.X * S + Vector.Y * C, Vector.Z);
	}
}

void UVornCinematics::Init(AVornPlayerController* InOwner)
{
	Owner = InOwner;
}

AVornCameraPawn* UVornCinematics::GetCameraPawn() const
{
	const AVornPlayerController* Controller = Owner.Get();
	return Controller ? Controller->GetCameraPawn() : nullptr;
}

// World seconds, the clock shared by StartTime and RespawnTime. The 0 returned without a world is
// not a real time, so GetRespawnSecondsLeft checks for the world itself.
double UVornCinematics::GetNow() const
{
	const AVornPlayerController* Controller = Owner.Get();
	const UWorld* World = Controller ? Controller->GetWorld() : nullptr;
	return World ? World->GetTimeSeconds() : 0.0;
}

AActor* UVornCinematics::GetEndingSubject() const
{
	return EndingSubject.Get();
}

// The actor's location is taken as the middle of its collision cylinder: centre at Z 100 with half
// height 90 gives Z 10. An actor that is no pawn has half height 0 here and gives its plain
// location.
FVector UVornCinematics::GetFeetPoint(const AActor* Actor)
{
	if (!Actor) return FVector::ZeroVector;
	float Radius = 0.f, HalfHeight = 0.f;
	if (const APawn* Pawn = Cast<APawn>(Actor)) Pawn->GetSimpleCollisionCylinder(Radius, HalfHeight);
	return Actor->GetActorLocation() - FVector(0.0, 0.0, HalfHeight);
}

// ---- Start and end -----------------------------------------------------------------------------------------

void UVornCinematics::StartCut(EVornCinematic InKind, float BlendSeconds)
{
	// A cut already running is simply replaced, without EndCut. Clock adds up frame times to drive
	// the shots, while StartTime is kept in world seconds so that WasSkipped can compare it with
	// the time of the last manual input.
	Kind = InKind;
	Clock = 0.f;
	StartTime = GetNow();
	if (AVornCameraPawn* Pawn = GetCameraPawn())
	{
		Pawn->bCineActive = true;
		// The floor keeps the blend time above zero whatever the caller passes.
		Pawn->CineBlendTime = FMath::Max(BlendSeconds, 0.05f);
	}
	VORN_LOG(LogVorn, Log, "Cinematica: %s", EnumToString(InKind).c_str());
}

void UVornCinematics::EndCut(float BlendSeconds)
{
	// Logged before Kind is cleared, or the line would name None as the cut that ended.
	VORN_LOG(LogVorn, Log, "Cinematica: fim de %s aos %.1f s%s", EnumToString(Kind).c_str(), Clock, WasSkipped() ? " (pulada)" : "");
	Kind = EVornCinematic::None;
	if (AVornCameraPawn* Pawn = GetCameraPawn())
	{
		Pawn->bCineActive = false;
		Pawn->CineBlendTime = FMath::Max(BlendSeconds, 0.05f);
	}
}

// Input from before the cut or within the grace period does not count, so a player who was still
// moving the camera when the cut began does not cancel it by accident.
bool UVornCinematics::WasSkipped() const
{
	const AVornCameraPawn* Pawn = GetCameraPawn();
	return Pawn && Pawn->LastManualInputTime > StartTime + AVornCameraPawn::CutSkipGraceSeconds;
}

// False for the first moments of a cut, until the blend passes 5 percent, and false again as soon
// as EndCut clears Kind, even though the camera is still blending back.
bool UVornCinematics::IsPlaying() const
{
	const AVornCameraPawn* Pawn = GetCameraPawn();
	return Kind != EVornCinematic::None && Pawn && Pawn->GetCineBlend() > 0.05f;
}

float UVornCinematics::GetRespawnSecondsLeft() const
{
	// Without this check a lost world would make GetNow return 0 and the whole RespawnTime would
	// show as seconds left.
	if (!Owner.IsValid() || !Owner->GetWorld()) return 0.f;
	return static_cast<float>(FMath::Max(0.0, RespawnTime - GetNow()));
}

// ---- Requests ----------------------------------------------------------------------------------------------

void UVornCinematics::PlayDeathCut(AVornUnitBase* InKiller, const FString& InKillerName, const FVector& InDeathLocation, float RespawnSeconds)
{
	if (!Owner.IsValid() || !CinematicCamerasOn() || Kind == EVornCinematic::Ending) return;
	// Normally the cut ends a second before the respawn, matching the one-second blend back: 5 s
	// to wait gives a 4 s cut. The limits take over at the edges, so 2 s gives 2.5 and 30 s gives
	// 5.
	BeginDeathCut(InKiller, InKillerName, InDeathLocation, FMath::Clamp(RespawnSeconds - 1.f, 2.5f, 5.f), RespawnSeconds);
}

// Replaces whatever is playing; keeping the ending from being displaced is left to the callers.
// InKiller may be null, in which case the shot circles the place of death.
void UVornCinematics::BeginDeathCut(AVornUnitBase* InKiller, const FString& InKillerName, const FVector& InDeathLocation, float Duration, float RespawnSeconds)
{
	Killer = InKiller;
	KillerName = InKillerName;
	DeathLocation = InDeathLocation;
	DeathDuration = Duration;
	// Stored as a moment, not a duration, so the countdown goes on after the cut has ended or been
	// skipped.
	RespawnTime = GetNow() + RespawnSeconds;
	StartCut(EVornCinematic::Death, 0.9f);
	VORN_LOG(LogVorn, Log, "Cinematica: morte por %s (%s), %.1f s de corte, volta em %.1f s", KillerName.empty() ? "?" : KillerName.c_str(),
		InKiller ? InKiller->GetName().c_str() : "fora de vista", DeathDuration, RespawnSeconds);
}

void UVornCinematics::PlayTutorialCut(AActor* Subject, const FVector& Point, float Seconds, const FString& Title, const FString& Caption)
{
	if (!Owner.IsValid() || !CinematicCamerasOn())
	{
		VORN_LOG(LogVorn, Log, "Cinematica: corte do tutorial '%s' ignorado (cortes desligados)", Title.c_str());
		return;
	}
	TutorialSubject = Subject;
	// Taken now as well as at the start of the cut, so that a subject destroyed while the request
	// waits still leaves a point to look at.
	TutorialFocus = Subject ? GetFeetPoint(Subject) : Point;
	TutorialDuration = FMath::Clamp(Seconds, 1.5f, 6.f);
	TutorialTitle = Title;
	TutorialCaption = Caption;
	// Only Tick starts the cut, once nothing or another tutorial cut is playing. There is one
	// slot: a second request before that overwrites the first.
	bTutorialPending = true;
	VORN_LOG(LogVorn, Log, "Cinematica: corte do tutorial '%s' em %s (%.1f s)", Title.c_str(), Subject ? Subject->GetName().c_str() : Point.ToString().c_str(),
		TutorialDuration);
}

// Starts a cut by name for trying it out. A name that matches nothing, or one that needs a
// commander when there is none, falls through to the end and stops the current cut.
void UVornCinematics::PlayTestCut(const FString& Name)
{
	AVornPlayerController* Controller = Owner.Get();
	if (!Controller) return;
	AVornUnitBase* Commander = Controller->GetCommander();
	if (StringUtil::EqualsIgnoreCase(Name, "morte") && Commander)
	{
		AVornUnitBase* Nearest = nullptr;
		double Best = 0.0;
		for (TActorIterator<AVornUnitBase> It(Controller->GetWorld()); It; ++It)
		{
			AVornUnitBase* Unit = *It;
			if (!Unit->IsAlive() || !Commander->IsEnemyOf(Unit) || !Unit->IsVisibleToLocalPlayer()) continue;
			const double Distance = FVector::DistSquared2D(Unit->GetActorLocation(), Commander->GetActorLocation());
			// Best means something only once Nearest is set, hence the first half of the test.
			// Squared distances are enough for comparing.
			if (Nearest && Distance >= Best) continue;
			Nearest = Unit;
			Best = Distance;
		}
		if (!CinematicCamerasOn() || Kind == EVornCinematic::Ending) return;
		// Calls BeginDeathCut directly, so the 5 s cut and 8 s countdown do not pass through the
		// clamp in PlayDeathCut.
		BeginDeathCut(Nearest, Nearest ? Nearest->GetDisplayName() : FString(), GetFeetPoint(Commander), 5.f, 8.f);
		return;
	}
	if (StringUtil::EqualsIgnoreCase(Name, "fim"))
	{
		AVornAncient* Subject = nullptr;
		for (TActorIterator<AVornAncient> It(Controller->GetWorld()); It; ++It)
			if (It->GetTeam() != Controller->GetTeam()) Subject = *It;
		if (!Subject) return;
		// bEndingStarted stays untouched, so the real end of the match still starts its own cut
		// afterwards.
		EndingSubject = Subject;
		StartCut(EVornCinematic::Ending, 2.2f);
		return;
	}
	if (StringUtil::EqualsIgnoreCase(Name, "vitrine") && Commander)
	{
		bShowcaseDone = false;
		// Keeps Tick from ending the showcase for being outside the preparation time; a skip
		// clears it again.
		bForceShowcase = true;
		StartCut(EVornCinematic::Showcase, 1.4f);
		return;
	}
	if (StringUtil::EqualsIgnoreCase(Name, "tutorial") && Commander)
	{
		// Takes the normal request path and therefore has to wait for Tick like a real tutorial
		// cut.
		PlayTutorialCut(Commander, Commander->GetActorLocation(), 3.5f, "TESTE", "Corte do tutorial");
		return;
	}
	bForceShowcase = false;
	EndCut(0.8f);
}

// ---- Tick --------------------------------------------------------------------------------------------------

bool UVornCinematics::IsShowcaseAllowed() const
{
	const AVornPlayerController* Controller = Owner.Get();
	const AVornGameState* GameState = Controller ? AVornGameState::Get(Controller) : nullptr;
	// Match time is negative before the start. Together with the -4.5 limit in Tick this leaves a
	// showcase at least about 3 s before it is called off at -1.5.
	if (!GameState || GameState->GetMatchStartServerTime() < 0.0 || GameState->GetMatchTime() >= -1.5f) return false;
	const AVornUnitBase* Commander = Controller->GetCommander();
	if (!Commander || !Commander->IsAlive()) return false;
	// The tutorial opens with its own pictures.
	return !Cast<AVornTutorialGameMode>(AVornGameMode::Get(Controller));
}

void UVornCinematics::Tick(float DeltaSeconds)
{
	AVornPlayerController* Controller = Owner.Get();
	AVornCameraPawn* Pawn = GetCameraPawn();
	const AVornGameState* GameState = Controller ? AVornGameState::Get(Controller) : nullptr;
	if (!Controller || !Pawn || !GameState || !CinematicCamerasOn())
	{
		// Hands the camera back when the option is switched off or the game state is gone;
		// otherwise the pawn would stay in the cut, as no later step of Tick runs.
		if (Kind != EVornCinematic::None && Pawn) EndCut(0.5f);
		return;
	}
	Clock += DeltaSeconds;
	const bool bShowcaseAllowed = IsShowcaseAllowed();

	// The flag lets this happen once, so an ending that was skipped does not start over on the
	// next frame while the phase is still Ended.
	if (!bEndingStarted && GameState->GetPhase() == EVornMatchPhase::Ended)
	{
		bEndingStarted = true;
		// Clears a subject left by a test cut; it would otherwise pass the validity check below
		// and hide the fallback to the winner.
		EndingSubject = nullptr;
		AVornAncient* Winner = nullptr;
		for (TActorIterator<AVornAncient> It(Controller->GetWorld()); It; ++It)
		{
			if (!It->IsAlive()) EndingSubject = *It;
			else if (It->GetTeam() == GameState->GetWinnerTeam()) Winner = *It;
		}
		// A match ended by abandonment has no fallen command post: the winner's is framed.
		if (!EndingSubject.IsValid()) EndingSubject = Winner;
		// Takes over from any other cut, a death included.
		if (EndingSubject.IsValid()) StartCut(EVornCinematic::Ending, 2.2f);
	}

	if (bTutorialPending)
	{
		// Dropped rather than kept, or the request would play as soon as the ending was skipped.
		if (bEndingStarted)
			bTutorialPending = false;
		else if (Kind == EVornCinematic::None || Kind == EVornCinematic::Tutorial)
		{
			const bool bFollowsTutorial = Kind == EVornCinematic::Tutorial;
			bTutorialPending = false;
			if (TutorialSubject.IsValid()) TutorialFocus = GetFeetPoint(TutorialSubject.Get());
			// Fixed once per cut. If the subject walks, the camera moves along with it but does
			// not swing around it.
			TutorialDirection = GetTeamForward(TutorialFocus);
			// A tutorial cut that follows another blends faster, since the camera is already away
			// from the player's view.
			StartCut(EVornCinematic::Tutorial, bFollowsTutorial ? 0.6f : 0.9f);
		}
	}

	switch (Kind)
	{
	case EVornCinematic::None:
		if (!bShowcaseDone && bShowcaseAllowed && GameState->GetMatchTime() < -4.5f) StartCut(EVornCinematic::Showcase, 1.4f);
		break;
	case EVornCinematic::Showcase:
		if ((!bShowcaseAllowed && !bForceShowcase) || WasSkipped())
		{
			// Once shown or skipped, the showcase does not come back by itself; PlayTestCut resets
			// the flag.
			bShowcaseDone = true;
			bForceShowcase = false;
			EndCut(1.2f);
		}
		break;
	case EVornCinematic::Death:
		if (Clock >= DeathDuration || WasSkipped()) EndCut(1.f);
		break;
	case EVornCinematic::Ending:
		// No time limit: the ending holds the camera until the player moves it.
		if (WasSkipped()) EndCut(1.f);
		break;
	case EVornCinematic::Tutorial:
		if (Clock >= TutorialDuration || WasSkipped()) EndCut(1.f);
		break;
	}

	// Follows a moving subject every frame; if it is destroyed, the last known point stays in use.
	if (Kind == EVornCinematic::Tutorial && TutorialSubject.IsValid()) TutorialFocus = GetFeetPoint(TutorialSubject.Get());

	FVornCinematicShot Shot;
	// Runs after the switch, so a cut started above gets its first shot in the same frame. False
	// means no cut, or one whose commander or ending subject is gone; the pawn's last shot is then
	// left as it was.
	if (!MakeShot(Shot))
	{
		if (Kind != EVornCinematic::None) EndCut(0.8f);
		return;
	}
	Pawn->bCineHasShot = true;
	Pawn->CineLocation = Shot.Location;
	Pawn->CineLookAt = Shot.LookAt;
	Pawn->CineFieldOfView = Shot.FieldOfView;
}

// ---- Shots -------------------------------------------------------------------------------------------------

bool UVornCinematics::MakeShot(FVornCinematicShot& OutShot) const
{
	switch (Kind)
	{
	case EVornCinematic::Showcase: return MakeShowcaseShot(OutShot);
	case EVornCinematic::Death: return MakeDeathShot(OutShot);
	case EVornCinematic::Ending: return MakeEndingShot(OutShot);
	case EVornCinematic::Tutorial: return MakeTutorialShot(OutShot);
	default: return false;
	}
}

bool UVornCinematics::MakeShowcaseShot(FVornCinematicShot& OutShot) const
{
	const AVornPlayerController* Controller = Owner.Get();
	const AVornUnitBase* Commander = Controller ? Controller->GetCommander() : nullptr;
	if (!Commander) return false;
	const FVector C = Commander->GetActorLocation();
	const FVector Forward = Commander->GetRootComponent() ? Horizontal(Commander->GetActorForwardVector()) : FVector(1.0, 0.0, 0.0);
	const double Feet = GetFeetPoint(Commander).Z;
	// Radians: about 22 degrees off the facing direction, swaying 14 to either side, so between 8
	// and 36 degrees. One full sway takes about 28.6 s.
	const double Angle = 0.38397244 + 0.2443461 * FMath::Sin(0.22 * Clock);
	const FVector R = TurnAboutVertical(Forward, Angle);
	// A slow push in, from 640 units down to 560 after 20 s, then steady.
	const double Distance = 640.0 - 4.0 * FMath::Min(static_cast<double>(Clock), 20.0);
	OutShot.Location = FVector(C.X + Distance * R.X, C.Y + Distance * R.Y, Feet + 150.0 + Distance * R.Z);
	// Behind the commander and to the side, so it stands off-centre.
	OutShot.LookAt = FVector(C.X - 40.0 * Forward.X - 110.0 * R.Y, C.Y - 40.0 * Forward.Y + 110.0 * R.X, Feet + 100.0 - 40.0 * Forward.Z);
	OutShot.FieldOfView = 42.f;
	return true;
}

bool UVornCinematics::MakeDeathShot(FVornCinematicShot& OutShot) const
{
	const FVector P = DeathLocation;
	OutShot.FieldOfView = 45.f;
	const AVornUnitBase* Unit = Killer.Get();
	// The squared limit stands for 4000 units on the ground. Visibility is checked every frame, so
	// the view changes to the orbit if the killer slips into the fog during the cut.
	if (Unit && Unit->IsVisibleToLocalPlayer() && FVector::DistSquared2D(Unit->GetActorLocation(), P) < 16000000.0)
	{
		float Radius = 0.f, HalfHeight = 0.f;
		Unit->GetSimpleCollisionCylinder(Radius, HalfHeight);
		const FVector K = Unit->GetActorLocation();
		const double Feet = K.Z - HalfHeight;
		FVector U = Horizontal(P - K);
		// A killer standing right on the place of death gives no direction, so its own facing is
		// used.
		if (U.IsNearlyZero()) U = Horizontal(Unit->GetActorForwardVector());
		// For a radius of 40 the camera starts 300 units behind the killer and closes in to 240
		// over 5 s, with Side at 110.
		const double Back = 1.5 * Radius + 240.0 - 12.0 * FMath::Min(static_cast<double>(Clock), 5.0);
		const double Side = Radius + 70.0;
		OutShot.Location = FVector(K.X - Back * U.X - Side * U.Y, K.Y - Back * U.Y + Side * U.X, Feet - Back * U.Z + 2.0 * HalfHeight + 70.0);
		// Feet plus half the height is the middle of the cylinder, the same height as K.Z.
		const double Head = Feet + HalfHeight;
		// Aims 65 percent of the way from the killer to the place of death: with 1000 units
		// between them, 650 from the killer. Both ends stay in the picture that way.
		OutShot.LookAt = FVector(K.X + 0.65 * (P.X - K.X), K.Y + 0.65 * (P.Y - K.Y), Head + 0.65 * ((P.Z + 30.0) - Head));
		return true;
	}
	// Killer gone or hidden in the fog: an orbit of the place of death gives nothing away.
	const double Angle = 3.4906585 + 0.27925268 * Clock;
	// Clock turns the circle by about 16 degrees a second, so a 5 s cut covers some 80 degrees.
	OutShot.Location = FVector(P.X + 520.0 * FMath::Cos(Angle), P.Y + 520.0 * FMath::Sin(Angle), P.Z + 300.0);
	OutShot.LookAt = P + FVector(0.0, 0.0, 20.0);
	return true;
}

bool UVornCinematics::MakeEndingShot(FVornCinematicShot& OutShot) const
{
	const AActor* Subject = EndingSubject.Get();
	if (!Subject) return false;
	const FVector E = Subject->GetActorLocation();
	const double Base = GetFeetPoint(Subject).Z;
	// The orbit starts on the side that faces the map's centre.
	const double Start = (E.X == 0.0 && E.Y == 0.0) ? 0.0 : FMath::Atan2(-E.Y, -E.X);
	// About 7 degrees a second. For a subject at (3000, 0) the starting angle points back to the
	// origin, which puts the camera at X 2000.
	const double Angle = Start + 0.12217305 * Clock;
	// Runs from 0 to 1 in 16 s and then holds: the radius shrinks from 1000 to 650 and the height
	// from 820 to 500, while the turning goes on. After 8 s they are 825 and 660.
	const double K = FMath::Min(Clock / 16.0, 1.0);
	const double Radius = 1000.0 - 350.0 * K;
	const double Height = 820.0 - 320.0 * K;
	OutShot.Location = FVector(E.X + Radius * FMath::Cos(Angle), E.Y + Radius * FMath::Sin(Angle), Base + Height);
	OutShot.LookAt = FVector(E.X, E.Y, Base + 20.0);
	OutShot.FieldOfView = 48.f;
	return true;
}

bool UVornCinematics::MakeTutorialShot(FVornCinematicShot& OutShot) const
{
	FVector D = TutorialDirection;
	// GetTeamForward can return a zero vector, which would put the camera almost above the focus;
	// the X axis stands in for it.
	if (FMath::Abs(D.X) <= 0.0001 && FMath::Abs(D.Y) <= 0.0001 && FMath::Abs(D.Z) <= 0.0001) D = FVector(1.0, 0.0, 0.0);
	// Progress from 0 to 1 over the cut; the floor of 0.1 prevents a division by zero.
	const double S = FMath::Clamp(static_cast<double>(Clock / FMath::Max(TutorialDuration, 0.1f)), 0.0, 1.0);
	const double Back = 950.0 - 170.0 * S;
	const FVector& F = TutorialFocus;
	// Behind the focus as seen from the team's base, and 170 to one side. Halfway through, the
	// camera is 865 back and 520 up, on its way from 950 and 560 to 780 and 480.
	OutShot.Location = FVector(F.X - Back * D.X - 170.0 * D.Y, F.Y - Back * D.Y + 170.0 * D.X, F.Z - Back * D.Z + 560.0 - 80.0 * S);
	OutShot.LookAt = F + FVector(0.0, 0.0, 80.0);
	OutShot.FieldOfView = 55.f;
	return true;
}

FVector UVornCinematics::GetTeamForward(const FVector& Point) const
{
	const AVornPlayerController* Controller = Owner.Get();
	if (const AVornGameMode* GameMode = Controller ? AVornGameMode::Get(Controller) : nullptr)
	{
		const FVector Base = GameMode->GetTeamBaseLocation(Controller->GetTeam());
		// Squared, so 400 units on the ground. Nearer to the base the direction would say little,
		// and the camera's own yaw is used, as it is without a game mode.
		if (FVector::DistSquared2D(Base, Point) > 160000.0)
		{
			const FVector Delta = Point - Base;
			return Delta.SizeSquared() < 1e-8 ? FVector::ZeroVector : Delta.GetSafeNormal(0.0);
		}
	}
	return TurnAboutVertical(FVector(1.0, 0.0, 0.0), FMath::DegreesToRadians(AVornCameraPawn::GetLocalViewYaw(Controller)));
}
