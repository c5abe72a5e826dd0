// The camera's shake: a trauma value that explosions raise and time lowers, drawn as smooth noise that
// grows with the square of the trauma, and a heavier channel with a rumble and a kick for air-strike bombs.
#include "Korvandrel/Core/VornCameraPawn.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	// Below this the arm is taken as this long, so a close zoom still shakes over a sensible area.
	constexpr double MinShakeScale = 500.0;

	double HorizontalDistance(const FVector& A, const FVector& B)
	{
		return FVector::Dist2D(A, B);
	}
}

float AVornCameraPawn::GetShakeLevelScale()
{
	switch (VornInterfaceOptions::GetCameraShakeLevel())
	{
	case 0: return 0.f;
	case 1: return 0.5f;
	// Every level other than 0 and 1 shakes in full; levels below 0 do not get this far, because
	// FindShakeTarget turns them away.
	default: return 1.f;
	}
}

AVornCameraPawn* AVornCameraPawn::FindShakeTarget(const UObject* WorldContext)
{
	if (!UVornGameSettings::Get()->bCameraShake || VornInterfaceOptions::GetCameraShakeLevel() <= 0) return nullptr;
	UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World || World->IsDedicatedServer()) return nullptr;
	for (TActorIterator<APlayerController> It(World); It; ++It)
	{
		if (!It->IsLocalController()) continue;
		AVornCameraPawn* Pawn = Cast<AVornCameraPawn>(It->GetPawn());
		// Only the first local controller is considered, even when its pawn is not a camera pawn.
		return Pawn && Pawn->IsLocallyControlled() ? Pawn : nullptr;
	}
	return nullptr;
}

void AVornCameraPawn::AddExplosionShake(const UObject* WorldContext, const FVector& Location, float Radius)
{
	AVornCameraPawn* Pawn = FindShakeTarget(WorldContext);
	if (!Pawn) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// Grows evenly from 0 at the minimum radius to 1 at the full one: with 200 and 1000, a radius
	// of 600 gives 0.5. The floor of 1 avoids a division by zero when both settings are equal.
	const double Size = FMath::Clamp(static_cast<double>((Radius - Settings->CameraShakeMinRadius) / FMath::Max(Settings->CameraShakeFullRadius - Settings->CameraShakeMinRadius, 1.f)), 0.0, 1.0);
	if (Size <= 0.0) return;
	// Distances are measured in arm lengths, so a view zoomed out, which shows more ground, also
	// feels explosions from farther away.
	const double Scale = FMath::Max(static_cast<double>(Pawn->GetArmLength()), MinShakeScale);
	const double Inner = Scale * Settings->CameraShakeInnerFraction;
	// The outer edge stays at least one unit beyond the inner one, so the falloff has a width to
	// run over.
	const double Outer = FMath::Max(Scale * Settings->CameraShakeOuterFraction, Inner + 1.0);
	const double Distance = HorizontalDistance(Location, Pawn->GetActorLocation());
	const double Falloff = 1.0 - FMath::SmoothStep(Inner, Outer, Distance);
	if (Falloff <= 0.0) return;
	// Explosions the own side cannot see must not give away where the fight is.
	if (Settings->bFogOfWarEnabled)
		if (const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(Pawn))
		{
			const EVornTeam Team = Vision->GetLocalTeam();
			// A viewer without a side feels every explosion in range.
			if ((Team == EVornTeam::West || Team == EVornTeam::East) && !Vision->IsVisibleToTeam(Location, Team)) return;
		}
	// Explosions add up and stop at 1, so a barrage cannot shake harder than the amplitude setting
	// allows.
	Pawn->Trauma = static_cast<float>(FMath::Clamp(Pawn->Trauma + GetShakeLevelScale() * Size * Falloff, 0.0, 1.0));
	VORN_LOG(LogVorn, VeryVerbose, "Tremor: explosao raio %.0f a %.0f do centro, forca %.2f x %.2f, trauma %.2f", Radius, Distance, Size, Falloff, Pawn->Trauma);
}

void AVornCameraPawn::AddBombShake(const UObject* WorldContext, const FVector& Location, float Strength)
{
	if (Strength <= 0.f) return;
	AVornCameraPawn* Pawn = FindShakeTarget(WorldContext);
	if (!Pawn) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const double Scale = FMath::Max(static_cast<double>(Pawn->GetArmLength()), MinShakeScale);
	const double Distance = HorizontalDistance(Location, Pawn->GetActorLocation());
	// Full strength within half an arm length, nothing from 1.6 on: with an arm of 2600 that is
	// 1300 and 4160. Unlike AddExplosionShake, this asks for no visibility.
	const double Falloff = 1.0 - FMath::SmoothStep(0.5 * Scale, 1.6 * Scale, Distance);
	if (Falloff <= 0.0) return;
	const double Value = GetShakeLevelScale() * FMath::Clamp(static_cast<double>(Strength), 0.0, 1.0) * Falloff;
	// One full bomb adds 0.7, so a second one right after it already reaches the cap.
	Pawn->HeavyShake = static_cast<float>(FMath::Clamp(Pawn->HeavyShake + 0.7 * Value, 0.0, 1.0));

	const FVector Delta = Location - Pawn->GetActorLocation();
	const FVector Forward = Pawn->RotateByViewYaw(FVector(1.0, 0.0, 0.0));
	const FVector Right = Pawn->RotateByViewYaw(FVector(0.0, 1.0, 0.0));
	// Splits the offset into the view's own axes. Both axes are flat, so the height of the bomb
	// drops out.
	const double Side = Delta | Right;
	const double Ahead = Delta | Forward;
	if (FMath::Abs(Side) > 0.0001 || FMath::Abs(Ahead) > 0.0001)
	{
		const double SizeSquared = Side * Side + Ahead * Ahead;
		const double Length = SizeSquared <= 1e-8 ? 0.0 : FMath::Sqrt(SizeSquared);
		// A bomb exactly at the centre has no direction to push in and gives only the shake.
		if (Length > 0.0)
		{
			// The view is pushed away from the bomb.
			Pawn->ShakeKick.X -= Settings->HeavyShakeKick * (Side / Length) * Value;
			// Ahead feeds the vertical kick because ground farther ahead lies higher on the
			// screen. A bomb 300 to the right and 400 ahead kicks by -0.6 and -0.8 of the full
			// amount.
			Pawn->ShakeKick.Y -= Settings->HeavyShakeKick * (Ahead / Length) * Value;
		}
	}
	VORN_LOG(LogVorn, VeryVerbose, "Tremor pesado: bomba a %.0f do centro, forca %.2f x %.2f, trauma %.2f", Distance, Strength, Falloff, Pawn->HeavyShake);
}

void AVornCameraPawn::UpdateShake(float DeltaSeconds)
{
	if (!Camera) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// The values fade even while a cut runs, so an old shake does not come back in full when the
	// cut ends.
	Trauma = FMath::Max(Trauma - DeltaSeconds * Settings->CameraShakeDecay, 0.f);
	HeavyShake = FMath::Max(HeavyShake - DeltaSeconds / FMath::Max(Settings->HeavyShakeSeconds, 0.1f), 0.f);
	// The exponential makes the decay independent of the frame rate: about 37% of a kick is left
	// after 0.1 s.
	ShakeKick = ShakeKick * FMath::Exp(-10.0 * DeltaSeconds);
	// The decay alone would not reach zero for a long time; the snap lets the test below end the
	// shake.
	if (ShakeKick.X * ShakeKick.X + ShakeKick.Y * ShakeKick.Y < 1e-8) ShakeKick = FVector2D::ZeroVector;
	ShakeClock += DeltaSeconds;
	const double Clock = ShakeClock;

	// A cut places the camera itself.
	if (IsCutBlending())
	{
		// No reset is needed here, as UpdateCineView puts the camera back on the arm once the
		// blend is over.
		bShakeApplied = false;
		return;
	}
	if (Trauma > 0.f || HeavyShake > 0.f || ShakeKick != FVector2D::ZeroVector)
	{
		// The width of the view at the focus point, so a shake covers the same share of the screen
		// at any zoom: an arm of 2600 and 45 degrees give about 2154 units.
		const double Width = 2.0 * GetArmLength() * FMath::Tan(FMath::DegreesToRadians(Camera->FieldOfView * 0.5));
		// Squared, so that weak shakes die away gently: a trauma of 0.5 moves the view by a
		// quarter of the amplitude.
		const double Ordinary = Width * Settings->CameraShakeAmplitude * Trauma * Trauma;
		const double Heavy = Width * Settings->HeavyShakeAmplitude * HeavyShake * HeavyShake;
		const double Frequency = Settings->CameraShakeFrequency;
		// The different offsets into the noise keep sideways and vertical from moving in step. The
		// rumble is a plain sine and only vertical.
		const double Sideways = Ordinary * FMath::PerlinNoise1D(Clock * Frequency) + 0.6 * Heavy * FMath::PerlinNoise1D(6.0 * Clock + 13.1) + Width * ShakeKick.X;
		const double Vertical = Ordinary * FMath::PerlinNoise1D(Clock * Frequency + 61.7)
			+ Heavy * (0.4 * FMath::PerlinNoise1D(6.0 * Clock + 41.3) + 0.8 * FMath::Sin(2.0 * FMath::Pi * Settings->HeavyShakeRumbleHz * Clock))
			+ Width * ShakeKick.Y;
		// Written as a whole offset from the arm's end, not added to the last one, so the shake
		// cannot drift.
		Camera->SetRelativeLocation(FVector(0.0, Sideways, Vertical));
		bShakeApplied = true;
		VORN_LOG(LogVorn, VeryVerbose, "Tremor: trauma %.2f, deslocamento %.1f x %.1f (%.2f%% da largura da tela)", Trauma, Sideways, Vertical,
			FMath::Max(FMath::Abs(Sideways), FMath::Abs(Vertical)) * 100.0 / FMath::Max(Width, 1.0));
		return;
	}
	// Moves the camera back once after the shake ends, then leaves it alone.
	if (!bShakeApplied) return;
	Camera->SetRelativeLocation(FVector::ZeroVector);
	bShakeApplied = false;
}
