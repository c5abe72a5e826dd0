// Blood on every machine that renders: mists on hits, the spray of a fall, pools under corpses and the
// drops behind badly wounded soldiers. Only bodies that fall lying bleed (never buildings or units that
// explode), only where the local player sees them, and only with the player's violence option on.
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	using VornUnitHelpers::WorldNow;

	const FLinearColor BloodColour(0.95f, 0.07f, 0.05f, 1.f);
	const FName MistBudget("BloodMist");

	// Flattened and normalised; the unit's backward direction when it has no horizontal part.
	FVector BloodDirection(const AVornUnitBase& Unit, const FVector& Direction)
	{
		const FVector Flat = FVector(Direction.X, Direction.Y, 0.0).GetSafeNormal();
		return Flat.IsZero() ? -Unit.GetActorForwardVector() : Flat;
	}

	float ActorScale(const AVornUnitBase& Unit)
	{
		return static_cast<float>(Unit.GetActorScale3D().Z);
	}

	// Everything but the effects level that decides whether this unit bleeds on this machine.
	bool ShowsBlood(const AVornUnitBase& Unit)
	{
		return Unit.Visuals.bDeathAnimLying && Unit.bUsesSkeletalBody && !Unit.IsStructure() && !Unit.Visuals.bExplodeOnDeath && !Unit.bHiddenByFog &&
			VornInterfaceOptions::GetViolence();
	}

	bool KeepsBloodLong(const AVornUnitBase& Unit)
	{
		return Unit.IsCommander() || Unit.UnitKind == EVornUnitKind::SquadSoldier;
	}
}

void AVornUnitBase::SpawnBloodFX(int32 Kind, const FVector& Origin)
{
	if (Kind == 1)
	{
		SpawnDeathBloodSpray(GetActorLocation() - Origin);
		return;
	}
	LastMistTime = -100.f;
	const FVector Point = GetActorLocation() + FVector(0.0, 0.0, 30.0);
	SpawnBloodMist(Point, Point - Origin, true, true);
}

void AVornUnitBase::SpawnBloodMist(const FVector& Point, const FVector& Direction, bool bStrong, bool bForce)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(this);
	const int32 EffectsLevel = UVornTracerLibrary::GetEffectsLevel();
	if (!Subsystem || !ShowsBlood(*this) || EffectsLevel > 1) return;
	const float Now = WorldNow(this);
	if (Now - LastMistTime < 0.25f) return;

	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const bool bCommander = IsCommander();
	if (!bCommander && !bStrong && !bForce)
	{
		const float Chance = Settings->BloodMistTroopChance * (EffectsLevel == 1 ? 0.5f : 1.f);
		if (!(FVornFXRand::FRand() < Chance)) return;
	}
	// One budget for the whole battle: troops leave a reserve for commanders and forced mists.
	const float PerSecond = Settings->BloodMistPerSecond;
	const float Needed = bCommander || bForce ? 1.f : 0.3f * PerSecond + 1.f;
	if (!Subsystem->SpendEffectToken(MistBudget, Needed, PerSecond, PerSecond)) return;
	LastMistTime = Now;

	const FVector N = BloodDirection(*this, Direction);
	const float S = (bStrong ? 1.45f : 1.f) * ActorScale(*this);
	const int32 Salt = FVornFXRand::RandRange(0, 0x7fff);
	SpawnBloodBurst(Point + N * 12.0, 20.f * S, FVornFXRand::FRandRange(0.5f, 0.65f), N * (170.0 * S) + FVector(0.0, 0.0, 25.0), Salt);
	if (bStrong && EffectsLevel == 0)
		SpawnBloodBurst(Point + N * 32.0, 30.f * S, 0.75f, N * (230.0 * S) + FVector(0.0, 0.0, 10.0), Salt + 1);
	if (bStrong) UVornAudioLibrary::PlayGore(this, Point, true);
	VORN_LOG(LogVorn, VeryVerbose, "Sangue: nevoa em %s%s", GetName().c_str(), bStrong ? " (forte)" : "");
}

void AVornUnitBase::SpawnDeathBloodSpray(const FVector& Direction)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(this);
	if (!Subsystem || !ShowsBlood(*this)) return;
	const int32 EffectsLevel = UVornTracerLibrary::GetEffectsLevel();
	const FVector N = BloodDirection(*this, Direction);
	const float S = ActorScale(*this);
	const FVector Location = GetActorLocation();

	if (EffectsLevel <= 1)
	{
		const USkeletalMeshComponent* Body = GetMesh();
		const FName Chest("spine_03");
		const FVector From = Body && Body->GetBoneIndex(Chest) != INDEX_NONE ? Body->GetBoneLocation(Chest) : Location + FVector(0.0, 0.0, 35.0);
		const int32 Bursts = EffectsLevel == 0 ? 3 : 1;
		const int32 Salt = FVornFXRand::RandRange(0, 0x7fff);
		for (int32 Index = 0; Index < Bursts; ++Index)
		{
			const double Speed = (240.0 + 70.0 * Index) * S;
			SpawnBloodBurst(From + N * 15.0, (22.f + 5.f * static_cast<float>(Index)) * S, 0.6f + 0.1f * static_cast<float>(Index),
				FVector(N.X * Speed, N.Y * Speed, 70.0 - 45.0 * Index), Salt + Index);
		}
	}

	// The jet's splat lands beside the line of the fall, stretched along it.
	const double Turn = FMath::DegreesToRadians(FVornFXRand::RandSign() * FVornFXRand::FRandRange(18.f, 32.f));
	const FVector Along(N.X * std::cos(Turn) - N.Y * std::sin(Turn), N.X * std::sin(Turn) + N.Y * std::cos(Turn), 0.0);
	const float Radius = (34.f + FVornFXRand::FRand() * 10.f) * S;
	const float Stretch = UVornGameSettings::Get()->BloodJetAspect * FVornFXRand::FRandRange(0.85f, 1.1f);
	const FVector Spot = Location + Along * (Stretch * Radius * 0.8 + 130.0 * S);
	double Yaw = FMath::RadiansToDegrees(std::atan2(Along.Y, Along.X));
	if (Yaw < 0.0) Yaw += 360.0;
	const float Lifetime = KeepsBloodLong(*this) ? 30.f : std::max(UVornGameSettings::Get()->CorpseLifetimeSeconds - 0.3f, 3.f);
	Subsystem->AddBloodDecal(Spot, Radius, false, 0.35f, static_cast<float>(Yaw), Stretch, Lifetime, false);
	UVornAudioLibrary::PlayGore(this, Location, false);
	VORN_LOG(LogVorn, VeryVerbose, "Sangue: jato de %s para %s", GetName().c_str(), N.ToString().c_str());
}

void AVornUnitBase::SpawnBloodBurst(const FVector& Location, float Size, float Lifetime, const FVector& Velocity, int32 Salt)
{
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(this);
	if (!Subsystem) return;
	if (!Subsystem->HasFlipbook(UVornTracerSubsystem::FlipbookBlood))
	{
		Subsystem->SpawnSmokePuff(Location, Size, BloodColour, Lifetime, 0.8f, 0.9f, Velocity);
		return;
	}
	// The salt varies the sprite, so the bursts of one hit do not look alike.
	const uint32 Mixed = static_cast<uint32>(Salt) * 2654435761u;
	FVornFlipbookSettings Sprite;
	Sprite.Velocity = Velocity;
	Sprite.Tint = BloodColour;
	Sprite.Growth = 0.8f;
	Sprite.Variation = static_cast<float>(Mixed >> 24) / 255.f;
	Sprite.FirstFrame = static_cast<float>((Mixed >> 16) & 0xffu) / 255.f * 0.3f;
	Sprite.FrameSpan = 0.7f;
	Sprite.RollDegrees = static_cast<float>((Mixed >> 8) & 0xffu) / 255.f * 360.f;
	Sprite.FadeIn = 0.05f;
	Sprite.FadeOut = 0.5f;
	Sprite.Drag = 2.f;
	Subsystem->SpawnFlipbook(UVornTracerSubsystem::FlipbookBlood, Location, Size, Lifetime, Sprite);
}

void AVornUnitBase::LieStill()
{
	const USkeletalMeshComponent* Body = GetMesh();
	if (!bIsDead || !Body || !Body->GetSkeletalMeshAsset()) return;
	UVornTracerSubsystem* Subsystem = UVornTracerSubsystem::Get(this);
	if (Subsystem && !bHiddenByFog && VornInterfaceOptions::GetViolence())
	{
		// The pool spreads from under the hips and chest, wherever the fall left them.
		FVector Sum = FVector::ZeroVector;
		int32 Found = 0;
		for (const char* Bone : {"pelvis", "spine_03"})
			if (Body->GetBoneIndex(FName(Bone)) != INDEX_NONE)
			{
				Sum = Sum + Body->GetBoneLocation(FName(Bone));
				++Found;
			}
		const FVector Centre = Found > 0 ? Sum * (1.0 / Found) : GetActorLocation() + FallDirection * 70.0;
		const UVornGameSettings* Settings = UVornGameSettings::Get();
		const float Radius = (Settings->BloodPoolRadiusMin + FVornFXRand::FRand() * (Settings->BloodPoolRadiusMax - Settings->BloodPoolRadiusMin)) *
			ActorScale(*this);
		const float Lifetime = KeepsBloodLong(*this)
			? 30.f
			: std::max(Settings->BloodFadeSeconds + Settings->BloodPoolGrowSeconds + 0.5f, Settings->CorpseLifetimeSeconds - 1.2f);
		Subsystem->AddBloodDecal(Centre, Radius, true, Settings->BloodPoolGrowSeconds, -1.f, 1.f, Lifetime, false);
	}
	DisableCorpseShadows();
}

void AVornUnitBase::BloodDropStep()
{
	// Every unit asks every frame: the cheap tests go first, the health only for a living unit that bleeds.
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	bool bWounded = (IsCommander() || UnitKind == EVornUnitKind::SquadSoldier) && !bIsDead && Settings->bBloodDecals &&
		ShowsBlood(*this);
	if (bWounded)
	{
		const float Fraction = GetHealthFraction();
		bWounded = Fraction > 0.f && Fraction < Settings->BloodDropHealthFraction;
	}
	UVornTracerSubsystem* Subsystem = bWounded ? UVornTracerSubsystem::Get(this) : nullptr;
	if (!Subsystem)
	{
		bBloodDropAnchored = false;
		return;
	}
	const FVector Location = GetActorLocation();
	if (!bBloodDropAnchored)
	{
		BloodDropAnchor = Location;
		bBloodDropAnchored = true;
		return;
	}
	const double Spacing = Settings->BloodDropSpacing * (UVornTracerLibrary::GetEffectsLevel() >= 1 ? 1.6 : 1.0);
	const double Moved = FVector::Dist2D(Location, BloodDropAnchor);
	if (Moved < Spacing) return;
	// A teleport or a respawn is no trail.
	if (Moved <= 6.0 * Spacing)
	{
		const FVector Back = FVector(BloodDropAnchor.X - Location.X, BloodDropAnchor.Y - Location.Y, 0.0).GetSafeNormal();
		const FVector Side(-Back.Y, Back.X, 0.0);
		// Drawn one per statement (the side first, as the game has always drawn them), so that any compiler
		// takes them in the same order.
		const float SideDistance = FVornFXRand::FRandRange(-18.f, 18.f);
		const float BackDistance = FVornFXRand::FRandRange(15.f, 35.f);
		const FVector Spot = Location + Back * BackDistance + Side * SideDistance;
		double Yaw = FMath::RadiansToDegrees(std::atan2(-Back.Y, -Back.X));
		if (Yaw < 0.0) Yaw += 360.0;
		Subsystem->AddBloodDecal(Spot, FVornFXRand::FRandRange(9.f, 15.f) * ActorScale(*this), false, 0.06f, static_cast<float>(Yaw),
			FVornFXRand::FRandRange(1.f, 1.7f), 6.f, true);
	}
	BloodDropAnchor = Location;
}
